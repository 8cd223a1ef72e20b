// Velmora_ExtraScene: the scene replay screen (id 14). Four groups of four
// scenes (the game data's scene list); a scene is unlocked once the reader
// has passed more than one message of its source file in the main story
// (the label "name@name" of the main image has readCount above 1). A click
// compiles the scene's source into the main context's nested context and
// switches to the story screen, which runs it and comes back here at its
// end.
//
// Frame thread only.
#pragma once

#include <string>

#include "screens/ExtraBase.h"

namespace velmora {

class Velmora_ExtraScene : public Velmora_ExtraBase {
 public:
  static constexpr int kGroups = 4;
  static constexpr int kScenes = 4;
  static constexpr int kIdHeading2 = 106;
  static constexpr int kIdFirstGroupTab = 107;
  static constexpr int kIdFirstGroupHl = 111;
  static constexpr int kIdFirstGroupMark = 115;
  static constexpr int kIdFirstLocked = 119;
  static constexpr int kIdFirstTitle = 123;  // + 8 g + j; highlights + 4
  static constexpr int kIdFirstGroupButton = 155;
  static constexpr int kIdFirstSceneButton = 159;
  static constexpr int kSwitchMs = 1000;
  static constexpr int kMusicFadeMs = 2000;
  static constexpr const char* kSourceFolder = ".\\Screen.pak|Extra|Scene|Scene|";
  static constexpr const char* kMask = ".\\ADV\\Mask.pak|mask10.png";
  // Drops the context a finished replay left nested in the main context.
  static constexpr int kMsgEndReplay = 0x7E02;

  explicit Velmora_ExtraScene(CFrameLayer* parent, int id = kIdExtraScene);

  void ShowGroup(int group);
  int CurrentGroup() const { return group_; }
  bool IsUnlocked(int group, int scene) const;
  // Starts scene j of the current group; false (the screen stays) when its
  // source is missing or does not compile.
  bool StartScene(int scene);
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;

 protected:
  void OnPrepare() override;
  void OnShown() override;
  int OnControl(int id, int notification) override;
  void ItemsIn(uint32_t t) override;
  void ItemsOut(uint32_t t) override;

 private:
  static std::string SceneName(int group, int scene);
  void PoseItems(uint32_t t, bool in);

  int group_ = 0;
};

}  // namespace velmora
