// CBackGroundManager: the picture behind everything on a stage (layer id 0
// inside its stage). It shows a background picture, an event picture, a
// background movie or a solid colour and switches between them with one of
// eleven transitions.
//
// Children: picture slots 0 and 1 (CBackGroundSprite) and fill slots 2 and
// 3 (CFillLayer); one slot is current, a second one comes in during a
// transition. At most one transition phase runs (phases 0-4); a command
// during a transition replaces the incoming slot and restarts it.
//
// Messages (a2 is the data text): ADVMSG_CG, ADVMSG_CG_BG, ADVMSG_BGMOVIE
// (words: name or colour name, transition word, mask name), ADVMSG_PRELOAD
// (a1 1 background, 0 event), ADVMSG_CG_ET (a1 = time of the next
// transition), ADVMSG_HURRY, 0x10028 (filter name for later pictures) and
// 0x100 (reset to black). The stage sets the camera with SetCamera.
//
// The settings layer (id 990) is looked up for effect skip and the music
// volume; without it effect skip is off and the volume is the default. A
// background movie starts at the music volume and follows its changes.
//
// Frame thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layer/FrameLayer.h"
#include "layer/LayerGraphics.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CBackGroundSprite;

class CBackGroundManager : public CFrameLayer {
 public:
  static constexpr const char* kEventFolder = ".\\ADV\\Picture.pak|event|";
  static constexpr const char* kBgFolder = ".\\ADV\\Picture.pak|BG|";
  static constexpr const char* kMovieFolder = ".\\ADV\\Picture.pak|movie|";
  static constexpr const char* kMaskFolder = ".\\ADV\\Mask.pak|";
  static constexpr int kDefaultTransitionTime = 250;
  static constexpr int kMsgReset = 0x100;
  static constexpr int kMsgFilter = 0x10028;
  // Longest picture path or filter name kept in a saved block.
  static constexpr size_t kMaxSavedPath = 260;

  // Transition kinds.
  enum Kind {
    kFade = 0,
    kCut = 1,
    kMaskFade = 2,
    kScrollTopDown = 3,
    kScrollDownTop = 4,
    kSlideFromTop = 5,
    kSlideFromBottom = 6,
    kSlideFromLeft = 7,
    kSlideFromRight = 8,
    kScaleDown = 9,
    kUpDownScaleDown = 10,
  };

  CBackGroundManager(CFrameLayer* parent, int id);
  ~CBackGroundManager() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  // Starts decoding the picture a background (or else event picture)
  // command naming `name` will show, with the current filter; colour
  // names show no picture.
  void PrefetchPicture(bool background, const std::string& name) const;

  // The stage camera; ApplyCamera places the pictures of both slots by it.
  void SetCamera(float x, float y, float zoom);
  void ApplyCamera();

  // Any transition phase runs.
  bool IsBusy() const;
  // Drops the picture kept by the last ADVMSG_PRELOAD.
  void ReleasePreload();

  // The block's background part (filter, base scale, picture path or fill
  // colour). ReadBlock with apply false only checks it; a damaged part
  // changes nothing and returns false.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink = nullptr);

  int GetCurrent() const { return current_; }
  int GetIncoming() const { return incoming_; }
  int GetTransition() const { return transition_; }
  int GetTransitionTime() const { return transitionTime_; }
  float GetBaseScale() const { return baseScale_; }
  const std::string& GetPicturePath() const { return picture_; }
  const std::string& GetFilter() const { return filter_; }
  int32_t GetFillColour() const { return fillColour_; }
  CBackGroundSprite* GetSlot(int id) const;

  // The transition kind of a command's words (see the class comment).
  static int TransitionKind(const std::vector<std::string>& words);
  // The phase a transition kind runs in.
  static int PhaseOfKind(int kind);
  // A colour name (black, white, blue, red, green, yellow, cyan; any case)
  // as 0xRRGGBB; false for any other text.
  static bool ColourFromName(std::string_view name, uint32_t& rgb);

 private:
  void Command(int code, const char* data);
  // Brings in a picture (or movie) of a full path; false when it cannot be
  // loaded (a box says so, nothing changes).
  bool ShowPicture(const std::string& path, float baseScale, const std::string& maskName, int kind);
  void ShowFill(uint32_t rgb, int kind);
  // Starts the transition into `incoming` (the slot exists).
  void StartTransition(int incoming, int kind);
  void EndTransition();
  // Deletes a slot at once (not only marked, so that the id is free again).
  void DestroySlot(int id);
  void Reset();
  bool EffectSkip() const;
  int MusicVolume() const;
  // Gives every movie slot the music volume; stops its phase once no movie
  // is shown.
  void FollowMusicVolume();

  int current_ = 2;
  int incoming_ = -1;
  bool busy_ = false;
  bool hurry_ = false;
  bool restoring_ = false;
  int transition_ = kFade;
  int runningKind_ = kFade;
  int transitionTime_ = kDefaultTransitionTime;
  int runningTime_ = kDefaultTransitionTime;
  float baseScale_ = 0.5f;
  float cameraX_ = 512.0f;
  float cameraY_ = 288.0f;
  float cameraZoom_ = 800.0f;
  int scrollDx_ = 0;
  int scrollDy_ = 0;
  int scrollFromY_ = 0;
  std::string picture_;
  std::string mask_;
  std::string filter_;
  int32_t fillColour_ = 0;
  std::unique_ptr<layergfx::LayerImage> preload_;
};

}  // namespace velmora
