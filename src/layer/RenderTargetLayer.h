// CRenderTargetLayer: draws its subtree into an off-screen 1024x576 texture
// and then that texture as one quad, which allows zooming, panning and
// masking a whole subtree.
//
// The target's device objects exist only while the layer is visible: showing
// the layer (or broadcast 0) builds them, hiding it (or broadcast 1) drops
// them. Messages: 0x100000 resets the view, 0x100001 (a1 = percent) zooms,
// 0x100002 (a1 = x, a2 = y) pans; zoom and pan animate over the animation
// time with phase 0x100000.
//
// Frame thread only.
#pragma once

#include <memory>
#include <string>

#include "layer/FrameLayer.h"
#include "layer/LayerGraphics.h"

namespace velmora {

inline constexpr int kMsgResetView = kLayerMsgNotify;
inline constexpr int kMsgZoomTo = 0x100001;
inline constexpr int kMsgPanTo = 0x100002;
inline constexpr int kPhaseZoomPan = 0x100000;

// One corner of the quad: pre-transformed position, colour, two texture
// coordinate pairs (the target and the mask).
struct QuadVertex {
  float x = 0, y = 0, z = 0, rhw = 1.0f;
  uint32_t colour = 0;
  float u0 = 0, v0 = 0;
  float u1 = 0, v1 = 0;
};

struct RenderQuad {
  QuadVertex corner[4];
};

class CRenderTargetLayer : public CFrameLayer {
 public:
  CRenderTargetLayer(CFrameLayer* parent, int id);
  ~CRenderTargetLayer() override;

  void Draw(const DrawContext& context) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnPhase(CLayerPhase& phase) override;
  int OnVisibleChanged(bool visible) override;
  int GetDebugText(char* buffer, int size) override;
  void DrawTree(const DrawContext& parentContext) override;

  virtual void FillQuad(const DrawContext& context, RenderQuad& quad);
  virtual void DrawQuad(const RenderQuad& quad);
  virtual void ResetView();

  // Creates the target of that name and drops its device objects at once;
  // they are built when the layer becomes active.
  void SetTarget(const char* name);
  const std::string& GetTargetName() const { return targetName_; }
  bool HasTarget() const { return target_ != nullptr; }
  layergfx::LayerTarget* GetTarget() const { return target_.get(); }
  // Replaces the mask picture; returns whether a mask is set.
  bool SetMask(const char* path);
  bool HasMask() const { return mask_ != nullptr; }

  void ZoomTo(int percent);
  void PanTo(int x, int y);
  int GetZoom() const { return zoom_; }
  void SetCombineMode(int mode) { combineMode_ = mode; }
  int GetCombineMode() const { return combineMode_; }
  void SetAnimationTime(int ms) { animationTime_ = ms; }
  void SetEasing(int easing) { easing_ = easing; }

 protected:
  // The rectangle the quad covers (the context's bounds; the root uses its
  // output rectangle).
  virtual LayerRect QuadRect(const DrawContext& context) const;

  std::unique_ptr<layergfx::LayerTarget> target_;
  std::unique_ptr<layergfx::LayerImage> mask_;
  float maskLeft_ = 0, maskTop_ = 0, maskRight_ = 1.0f, maskBottom_ = 1.0f;
  LayerRect startRect_{};
  LayerRect viewRect_{};
  int centreX_ = kScreenCentreX;
  int centreY_ = kScreenCentreY;
  int previousZoom_ = 100;
  int zoom_ = 100;
  int combineMode_ = 0;
  int animationTime_ = 500;
  int easing_ = 2;
  RenderQuad quad_{};
  std::string targetName_;
};

}  // namespace velmora
