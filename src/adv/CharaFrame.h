// CCharaFrame: one of the ten character slots of a character manager.
//
// Children: the previous-picture sprite (id 2, hidden; it holds the old
// picture during a change, masked by the new one, and is drawn beneath the
// others), the two picture sprites (ids 0 and 1, of which one is active),
// and at most one emotion mark (id 10). Phase 0 is the picture fade, phase 1
// a move.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "adv/CharaSpriteLayer.h"
#include "layer/FrameLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora {

class CCharaBaseEmotion;
class CCharaManager;

class CCharaFrame : public CFrameLayer {
 public:
  static constexpr int kMsgStartFade = 16;
  static constexpr int kMsgFadeOut = 17;
  static constexpr int kPhaseFade = 0;
  static constexpr int kPhaseMove = 1;
  static constexpr int kDefaultFadeTime = 250;
  static constexpr float kDefaultX = 512.0f;
  static constexpr float kDefaultY = 519.0f;
  static constexpr float kDefaultZ = -400.0f;

  CCharaFrame(CCharaManager* manager, int id);
  ~CCharaFrame() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  const CharWordRecord& Record() const { return record_; }
  // The record's name (at most 15 bytes).
  std::string Name() const;
  // Either picture sprite holds a picture.
  bool HoldsPicture() const;
  // A fade or a move runs.
  bool IsBusy() const;

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetZ() const { return z_; }
  float GetScaleX() const { return scaleX_; }
  float GetScaleY() const { return scaleY_; }
  float GetDepthYOffset() const { return depthYOffset_; }
  int GetTableYOffset() const { return tableYOffset_; }
  bool IsCloseUp() const { return closeUp_; }
  int GetFadeTime() const { return fadeTime_; }
  int GetEmotionKind() const { return emotionKind_; }
  float GetEmotionOffsetX() const { return emotionOffsetX_; }
  float GetEmotionOffsetY() const { return emotionOffsetY_; }
  uint32_t GetFirstUse() const { return firstUse_; }
  uint32_t GetUseSerial() const { return useSerial_; }
  const std::string& GetFilter() const { return filter_; }
  int GetActiveSprite() const { return active_; }
  CCharaSpriteLayer* Sprite(int id) const { return sprites_[id]; }
  CCharaBaseEmotion* Emotion() const { return emotion_; }

  void SetFadeTime(int ms) { fadeTime_ = ms; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  void SetHurry(bool on) { hurry_ = on; }
  void SetRestoring(bool on) { restoring_ = on; }
  // Marks the slot as taken now (draw order among equal depths).
  void TakeSlot(uint32_t now, uint32_t serial) {
    firstUse_ = now;
    useSerial_ = serial;
  }

  // The record with the words of a command merged in: name, word 3 and
  // word 2 replaced when given, the flag copied; x, y, z are read separately.
  static CharWordRecord MergeRecord(const CharWordRecord& current, const CharWordRecord& command);
  // A record word that gives a coordinate: it starts with a digit or '-'.
  static bool IsCoordinateWord(const char* word);

  // Show or change: loads the picture of the merged record and starts the
  // cross-fade. False (and the frame as it was) when the picture cannot be
  // loaded; `failedPath` then holds the path.
  bool ShowRecord(const CharWordRecord& command, std::string* failedPath);
  // Starts a fade out that empties the frame at its end.
  void FadeOut();
  // Starts a move; a time <= 0 or a type outside 0-2 is handled at the end.
  void StartMove(float x, float y, float z, int timeMs, int type);
  // Ends a running fade and move at once.
  void FinishAll();
  // Empty: no picture, no mark, zero record, default place.
  void Empty();

  // The depth rule's results for this frame.
  void SetDepth(float scale, float depthYOffset);
  // Puts the sprites and the mark at (x, y, z).
  void Place(float x, float y, float z);
  void PlaceAgain() { Place(x_, y_, z_); }

  // Emotion marks.
  void RemoveEmotion();
  void SetEmotion(int kind, float offsetX, float offsetY);

  // Restoring from a save: the record's picture without a fade, at a place.
  bool RestoreRecord(const CharWordRecord& record, const std::string& filter, float x, float y, float z);

 private:
  bool EffectSkip() const;
  void EndFade();
  void EndMove();
  int IncomingSprite() const { return active_ == 0 ? 1 : 0; }
  float ActivePictureHeight() const;

  CCharaManager* manager_;
  CharWordRecord record_{};
  float x_ = kDefaultX, y_ = kDefaultY, z_ = kDefaultZ;
  float moveFrom_[3] = {kDefaultX, kDefaultY, kDefaultZ};
  float moveTo_[3] = {kDefaultX, kDefaultY, kDefaultZ};
  int moveTime_ = 500;
  int moveType_ = 2;
  float scaleX_ = 0.5f, scaleY_ = 0.5f;
  float depthYOffset_ = 0;
  int tableYOffset_ = 0;
  int active_ = 0;
  bool removeAfterFade_ = false;
  bool closeUp_ = false;
  bool hurry_ = false;
  bool restoring_ = false;
  int fadeTime_ = kDefaultFadeTime;
  int emotionKind_ = -1;
  float emotionOffsetX_ = 0, emotionOffsetY_ = 0;
  uint32_t firstUse_ = 0;
  uint32_t useSerial_ = 0;
  std::string filter_;
  CCharaSpriteLayer* sprites_[3] = {};
  CCharaBaseEmotion* emotion_ = nullptr;
};

}  // namespace velmora
