// CAdvStageLayer: one of the story screen's two stages, a render-target
// layer that draws the background manager (child 0), the character manager
// (child 2), the outside layer (child 3: flashes, chips, the end mark) and
// the effect layer (child 4), with a camera and a mask over the whole stage.
//
// The story screen sends stage commands to the active stage; what the stage
// does not handle itself goes up to the story screen.
//
// Camera: (x, y, zoom), (512, 288, 800) at rest; ADVMSG_CAMERA moves it in
// phase 258 and each tick hands it to both managers. Mask scale: phases 256
// (out) and 257 (in) grow or shrink the mask over the stage in 2000 ms. The
// mask fade switch makes the quad use the mask as a threshold that the
// opacity moves (combine mode 1) instead of multiplying its alpha.
//
// Frame thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layer/RenderTargetLayer.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CAdvOutside3DLayer;
class CBackGroundManager;
class CCharaManager;

class CAdvStageLayer : public CRenderTargetLayer {
 public:
  static constexpr int kIdBackGroundManager = 0;
  static constexpr int kIdCharaManager = 2;
  static constexpr int kIdOutsideLayer = 3;
  static constexpr int kIdEffectLayer = 4;
  static constexpr int kPhaseMaskScaleOut = 256;
  static constexpr int kPhaseMaskScaleIn = 257;
  static constexpr int kPhaseCamera = 258;
  static constexpr int kMaskScaleTime = 2000;
  static constexpr int kDefaultMoveTime = 500;
  static constexpr int kDefaultMoveType = 2;
  static constexpr int kMsgResetBackGround = 0x100;
  static constexpr int kMsgResetChara = 0x101;
  static constexpr const char* kMaskFolder = ".\\ADV\\Mask.pak|";

  CAdvStageLayer(CFrameLayer* parent, int id, const char* name);
  ~CAdvStageLayer() override;

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;

  CFrameLayer* GetBackGroundManager() const;
  CFrameLayer* GetCharaManager() const;
  CBackGroundManager* GetBackGround() const { return backGroundManager_; }
  CFrameLayer* GetOutsideLayer() const { return outsideLayer_; }
  CAdvOutside3DLayer* GetOutside() const { return outside_; }
  CFrameLayer* GetEffectLayer() const { return effectLayer_; }
  // The layer that receives the emotion messages.
  CFrameLayer* GetEmotionOwner() const;

  // A transition, fade, camera move, mask scale or chip animation runs.
  bool IsBusy() const;

  // The mask of a stage fade: loaded from a game path (empty clears it);
  // false when the picture cannot be loaded (no mask then).
  bool LoadStageMask(const char* path);
  // Whether the stage's opacity fades through its mask.
  void SetMaskFade(bool on);
  bool IsMaskFade() const { return maskFade_; }

  // Drops the picture kept by the last preload.
  void ReleasePreload();

  // The stage's part of a save (little-endian), ending with the outside
  // layer's chip block. ReadBlock reads a block
  // written by WriteBlock from `data` at `pos`; with `apply` false it only
  // checks the block. A block cut short or damaged changes nothing and
  // returns false; on success `pos` moves past it. A sink hears every field
  // of the checking pass.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink = nullptr);

  float GetCameraX() const { return cameraX_; }
  float GetCameraY() const { return cameraY_; }
  float GetCameraZoom() const { return cameraZoom_; }
  int GetMoveTime() const { return moveTime_; }
  int GetMoveType() const { return moveType_; }
  bool IsHurry() const { return hurry_; }
  // The mask rectangle in mask-texture units (left, top, right, bottom).
  void GetMaskRect(float out[4]) const;

  // The words of ADVMSG_CAMERA: x, y, zoom (0 unless a whole number), time
  // and type (-1 unless a whole number).
  struct CameraWords {
    int x = 0, y = 0, zoom = 0, time = -1, type = -1;
  };
  static CameraWords ParseCameraWords(const char* text);
  // A camera target kept inside the picture: x within 512 +- 512 h and y
  // within 288 +- 288 h, h = 1 - zoom / 800 (bounds in order whatever zoom).
  static void ClampCamera(float& x, float& y, float zoom);

 private:
  void StartCameraMove(const char* text);
  void StartMaskScale(const char* name, bool out);
  void EndMaskScale(bool out);
  void ResetCamera();
  // Gives the camera to both managers and places the backgrounds by it.
  void ApplyCamera();
  void ForwardToChildren(int code, LayerParam a1, LayerParam a2);

  CBackGroundManager* backGroundManager_ = nullptr;
  CCharaManager* charaManager_ = nullptr;
  CFrameLayer* outsideLayer_ = nullptr;
  CAdvOutside3DLayer* outside_ = nullptr;
  CFrameLayer* effectLayer_ = nullptr;
  bool maskFade_ = false;
  float cameraX_ = 512.0f;
  float cameraY_ = 288.0f;
  float cameraZoom_ = 800.0f;
  float fromX_ = 512.0f, fromY_ = 288.0f, fromZoom_ = 800.0f;
  float toX_ = 512.0f, toY_ = 288.0f, toZoom_ = 800.0f;
  int moveTime_ = kDefaultMoveTime;
  int moveType_ = kDefaultMoveType;
  bool hurry_ = false;
  bool restoring_ = false;
};

}  // namespace velmora
