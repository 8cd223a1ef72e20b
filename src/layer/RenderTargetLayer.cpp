#include "layer/RenderTargetLayer.h"

#include <cmath>
#include <numbers>

#include "base/AppTime.h"

namespace velmora {

CRenderTargetLayer::CRenderTargetLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  flags_ |= kLayerClip;
  ResetView();
  SetName("CRenderTargetLayer");
}

CRenderTargetLayer::~CRenderTargetLayer() = default;

void CRenderTargetLayer::SetTarget(const char* name) {
  targetName_ = name ? name : "";
  hasTarget_ = !targetName_.empty();
}

bool CRenderTargetLayer::SetMask(const char* path) {
  hasMask_ = false;
  maskLeft_ = maskTop_ = 0;
  maskRight_ = maskBottom_ = 1.0f;
  (void)path;
  return hasMask_;
}

void CRenderTargetLayer::ResetView() {
  SetRect(kScreenRect);
  zoom_ = previousZoom_ = 100;
  centreX_ = 512;
  centreY_ = 288;
  SetMask(nullptr);
}

void CRenderTargetLayer::ZoomTo(int percent) {
  startRect_ = rect_;
  previousZoom_ = zoom_;
  zoom_ = percent;
  StartPhase(kPhaseZoomPan);
}

void CRenderTargetLayer::PanTo(int x, int y) {
  startRect_ = rect_;
  centreX_ = x;
  centreY_ = y;
  StartPhase(kPhaseZoomPan);
}

int CRenderTargetLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kMsgResetView:
      ResetView();
      return 1;
    case kMsgZoomTo:
      ZoomTo(static_cast<int>(a1));
      return 1;
    case kMsgPanTo:
      PanTo(static_cast<int>(a1), static_cast<int>(a2));
      return 1;
    default:
      return 0;
  }
}

int CRenderTargetLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != kPhaseZoomPan) return 0;
  uint32_t elapsed = GetTimeMs() - phase.startTime;
  uint32_t time = animationTime_ > 0 ? static_cast<uint32_t>(animationTime_) : 0;
  bool done = elapsed >= time;
  if (done) {
    StopPhase(kPhaseZoomPan);
    elapsed = time;
  }
  double t = time ? static_cast<double>(elapsed) / time : 1.0;
  double p;
  switch (easing_) {
    case 0:
      p = t;
      break;
    case 1:
      p = 1.0 - std::cos(std::numbers::pi / 2 * t);
      break;
    case 2:
      p = std::sin(std::numbers::pi / 2 * t);
      break;
    default:
      return 0;
  }
  int startCx = (startRect_.left + startRect_.right) / 2;
  int startCy = (startRect_.top + startRect_.bottom) / 2;
  int cx = startCx + static_cast<int>(p * (centreX_ - startCx));
  int cy = startCy + static_cast<int>(p * (centreY_ - startCy));
  int zoom = previousZoom_ + static_cast<int>(p * (zoom_ - previousZoom_));
  int halfW = kScreenWidth / 2 * zoom / 100;
  int halfH = kScreenHeight / 2 * zoom / 100;
  viewRect_ = {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
  SetRect(viewRect_);
  if (done) previousZoom_ = zoom_;
  return 0;
}

int CRenderTargetLayer::OnVisibleChanged(bool visible) {
  OnBroadcast(visible ? kBroadcastShown : kBroadcastHidden, 0, 0);
  return 0;
}

int CRenderTargetLayer::OnBroadcast(int, LayerParam, LayerParam) { return 0; }

int CRenderTargetLayer::GetDebugText(char* buffer, int size) { return CFrameLayer::GetDebugText(buffer, size); }

LayerRect CRenderTargetLayer::QuadRect(const DrawContext& context) const { return context.bounds; }

void CRenderTargetLayer::FillQuad(const DrawContext& context, RenderQuad& quad) {
  uint32_t colour = (static_cast<uint32_t>(context.opacity) << 24) | 0xFFFFFFu;
  LayerRect r = QuadRect(context);
  const float xs[4] = {float(r.left), float(r.left), float(r.right), float(r.right)};
  const float ys[4] = {float(r.top), float(r.bottom), float(r.bottom), float(r.top)};
  for (int i = 0; i < 4; ++i) {
    QuadVertex& v = quad.corner[i];
    v.x = xs[i];
    v.y = ys[i];
    v.z = 0;
    v.rhw = 1.0f;
    v.colour = colour;
  }
}

void CRenderTargetLayer::DrawQuad(const RenderQuad&) {}

void CRenderTargetLayer::Draw(const DrawContext& context) {
  FillQuad(context, quad_);
  DrawQuad(quad_);
}

void CRenderTargetLayer::DrawTree(const DrawContext& parentContext) {
  if (!hasTarget_ || !IsVisible() || opacity_ == 0) return;
  DrawContext full;
  for (int i = 0; i < GetChildCount(); ++i) GetChildAt(i)->DrawTree(full);
  Draw(MakeChildContext(parentContext));
}

}  // namespace velmora
