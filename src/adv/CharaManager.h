// CCharaManager: the characters of a stage (child id 2 of CAdvStageLayer).
//
// Up to ten characters stand in a small 3D scene in front of the background:
// each frame (ids 0-9) shows a composite picture chosen by the character's
// name, two words of the command, the time of day and the script variable
// "tn_shirt", at a position (x, y, z) seen through the stage camera. The
// depth rule scales and lifts every character by its distance from the
// camera and orders them for drawing; it runs every tick while a frame
// fades or moves (phase 0), after each camera change and after a save is
// read.
//
// Messages (a2 is the argument text, or the CharWordRecord of CHAR and
// CHAR_PRELOAD): ADVMSG_CHAR, CHAR_PRELOAD, CHARMOVE, CHAR_ET, CHARCLEAR,
// HURRY, WAIT_CLICK (nothing to do), 0x10028 filter (a1 = 0), DAY, EVENING,
// NIGHT, the emotion messages and 0x101 (reset).
//
// Frame thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layer/FrameLayer.h"
#include "layer/LayerGraphics.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CCharaFrame;
class CInfoLayer;

class CCharaManager : public CFrameLayer {
 public:
  static constexpr int kFrameCount = 10;
  static constexpr int kMsgReset = 0x101;
  static constexpr int kMsgFilter = 0x10028;
  static constexpr int kPhaseDepth = 0;
  static constexpr const char* kPicturePrefix = ".\\ADV\\Chara.pak|";
  static constexpr const char* kYOffsetTable = ".\\Screen.pak|adv|charayoffset.csv";
  static constexpr const char* kShirtVariable = "tn_shirt";
  // Longest filter name a save may carry.
  static constexpr uint32_t kMaxFilterLength = 260;

  CCharaManager(CFrameLayer* parent, int id);
  ~CCharaManager() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
  // Draws the characters through the stage camera, then puts the device's
  // camera back as it was.
  void DrawTree(const DrawContext& parentContext) override;

  // The stage camera; the depth rule is applied at once.
  void SetCamera(float x, float y, float zoom);
  // A frame fades or moves (the depth phase runs).
  bool IsBusy() const;

  // The character part of a stage save (little-endian). ReadBlock reads a
  // block written by WriteBlock from `data` at `pos`; with `apply` false it
  // only checks it. A block cut short or damaged changes nothing and
  // returns false; on success `pos` moves past it.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink = nullptr);

  // The depth rule for one character.
  struct Depth {
    bool visible = false;
    float scale = 0;         // both axes
    float depthYOffset = 0;  // lift of the picture
    float emotionYOffset = 0;
  };
  static Depth DepthRule(float z, bool closeUp, float cameraY, float zoom);
  // Applies the depth rule to every frame and sorts them for drawing.
  void ApplyDepthRule();
  // Draw order: farther (larger z) first; at equal z close-ups after the
  // others, else the frame taken earlier first. Negative: a before b.
  static int CompareDrawOrder(const CFrameLayer* a, const CFrameLayer* b);

  // The picture path of a record under a time of day and a tn_shirt value.
  static std::string PicturePath(std::string_view timeOfDay, const CharWordRecord& record, int shirt);
  // The same with this manager's time of day and the script's tn_shirt.
  std::string PicturePath(const CharWordRecord& record) const;

  // The target of a CHARMOVE text: name x y z time type. False when the
  // text has no name or more than six words.
  struct MoveCommand {
    std::string name;
    float x = 512.0f, y = 519.0f, z = -400.0f;
    int time = 500;
    int type = 2;
  };
  static bool ParseMove(const char* text, MoveCommand& out);
  // A word that is a whole number (an optional '-', then digits only).
  static bool IsWholeNumber(std::string_view word);
  // Words of a text cut at spaces (empty words skipped).
  static std::vector<std::string_view> SplitWords(std::string_view text);

  CCharaFrame* Frame(int id) const { return id >= 0 && id < kFrameCount ? frames_[id] : nullptr; }
  // The frame whose record's name is `name` (case ignored), or null.
  CCharaFrame* FindByName(std::string_view name) const;
  // The table offset of a character (0 when it has none).
  int YOffsetOf(std::string_view name) const;

  float GetCameraX() const { return cameraX_; }
  float GetCameraY() const { return cameraY_; }
  float GetCameraZoom() const { return cameraZoom_; }
  int GetNextFadeTime() const { return nextFadeTime_; }
  const std::string& GetFilter() const { return filter_; }
  const std::string& GetTimeOfDay() const { return timeOfDay_; }
  // The settings layer's effect-skip option (0 without a settings layer).
  int EffectSkip() const;
  // Pictures held by CHAR_PRELOAD.
  size_t PreloadCount() const { return preloads_.size(); }
  // Starts decoding the picture a character command will show, taking
  // the words it leaves out from the character's frame as it is now.
  void PrefetchCharacter(const CharWordRecord& command) const;

 private:
  void ShowCharacter(const CharWordRecord& command);
  void PreloadCharacter(const CharWordRecord& command);
  void MoveCharacter(const char* text);
  void ClearCharacters(const char* text);
  void ShowEmotion(int kind, const char* text);
  void DeleteEmotion(const char* text);
  void Reset();
  void StartDepthPhase();
  void LoadYOffsets();
  CInfoLayer* Settings() const;

  CCharaFrame* frames_[kFrameCount] = {};
  float cameraX_ = 512.0f;
  float cameraY_ = 288.0f;
  float cameraZoom_ = 800.0f;
  int nextFadeTime_ = 250;
  std::string filter_;
  std::string timeOfDay_ = "day";
  std::vector<std::pair<std::string, int>> yOffsets_;
  std::vector<std::unique_ptr<layergfx::LayerImage>> preloads_;
  uint32_t useSerial_ = 0;
};

}  // namespace velmora
