/*
 * Draws a subtree into an off-screen target, then puts that picture on screen as one quad,
 * optionally combined with a mask picture. ZoomTo and PanTo record the starting rectangle and end
 * values, then start a phase that OnPhase advances each iteration by easing the view's centre and
 * zoom. Visibility changes drop or rebuild the target's device objects and the mask's textures.
 * DrawTree draws the children into the target, then Draw fills quad_ with FillQuad and sends it
 * with DrawQuad.
 */
#include "layer/RenderTargetLayer.h"

#include <cmath>
#include <numbers>
#include <utility>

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
  target_ = layergfx::LayerTarget::Create(targetName_.c_str());
  // Device objects are dropped at once and rebuilt later, when the layer is shown or when binding
  // fails in DrawTree.
  if (target_) target_->DropDeviceObjects();
}

bool CRenderTargetLayer::SetMask(const char* path) {
  mask_.reset();
  if (path && *path) {
    mask_ = layergfx::LayerImage::FromMask(path);
    if (mask_) {
      maskLeft_ = maskTop_ = 0;
      // The mask's coordinates span 0 up to its own scales; FillQuad uses them for the second
      // texture stage.
      maskRight_ = mask_->UScale();
      maskBottom_ = mask_->VScale();
    }
  }
  return mask_ != nullptr;
}

void CRenderTargetLayer::ResetView() {
  SetRect(kScreenRect);
  zoom_ = previousZoom_ = 100;
  centreX_ = kScreenCentreX;
  centreY_ = kScreenCentreY;
  SetMask(nullptr);
}

void CRenderTargetLayer::ZoomTo(int percent) {
  // Interpolation starts from the current rectangle's centre and the current zoom.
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
  // A negative animation time counts as 0, which finishes the phase on its first call with t = 1.
  uint32_t time = animationTime_ > 0 ? static_cast<uint32_t>(animationTime_) : 0;
  bool done = elapsed >= time;
  if (done) {
    StopPhase(kPhaseZoomPan);
    elapsed = time;
  }
  double t = time ? static_cast<double>(elapsed) / time : 1.0;
  double p;
  // Easing 0 is linear, 1 starts slowly (1 - cos) and 2 ends slowly (sin); any other value returns
  // without moving the view.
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
  // Example: 200 of 400 ms with linear easing gives p = 0.5; a start centre x of 400 heading for
  // 600 gives 500, and zoom 100 heading for 200 gives 150.
  int cx = startCx + static_cast<int>(p * (centreX_ - startCx));
  int cy = startCy + static_cast<int>(p * (centreY_ - startCy));
  int zoom = previousZoom_ + static_cast<int>(p * (zoom_ - previousZoom_));
  // Zoom is a percentage of the screen size: at 200 the view rectangle is twice the screen's width
  // and height, around the centre.
  int halfW = kScreenWidth / 2 * zoom / 100;
  int halfH = kScreenHeight / 2 * zoom / 100;
  viewRect_ = {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
  SetRect(viewRect_);
  if (done) previousZoom_ = zoom_;
  return 0;
}

int CRenderTargetLayer::OnVisibleChanged(bool visible) {
  // Showing or hiding the layer runs the same code as the shown and hidden broadcasts.
  OnBroadcast(visible ? kBroadcastShown : kBroadcastHidden, 0, 0);
  return 0;
}

int CRenderTargetLayer::OnBroadcast(int code, LayerParam, LayerParam) {
  if (code == kBroadcastShown) {
    // A hidden layer gets its target when it is made visible (or drawn):
    // the story's second stage is hidden most of the time.
    if (!IsVisible()) return 0;
    if (mask_) mask_->ReloadTextures();
    if (target_) target_->RebuildDeviceObjects();
  } else if (code == kBroadcastHidden) {
    if (mask_) mask_->ReleaseTextures();
    if (target_) target_->DropDeviceObjects();
  }
  return 0;
}

int CRenderTargetLayer::GetDebugText(char* buffer, int size) { return CFrameLayer::GetDebugText(buffer, size); }

LayerRect CRenderTargetLayer::QuadRect(const DrawContext& context) const { return context.bounds; }

void CRenderTargetLayer::FillQuad(const DrawContext& context, RenderQuad& quad) {
  uint32_t colour = (static_cast<uint32_t>(context.opacity & 0xFF) << 24) | 0xFFFFFFu;
  LayerRect r = QuadRect(context);
  float hu = target_ ? target_->HalfU() : 0;
  float hv = target_ ? target_->HalfV() : 0;
  float su = target_ ? target_->UScale() : 0;
  float sv = target_ ? target_->VScale() : 0;
  float ml = mask_ ? maskLeft_ : 0, mt = mask_ ? maskTop_ : 0;
  float mr = mask_ ? maskRight_ : 0, mb = mask_ ? maskBottom_ : 0;
  // Corners run top-left, bottom-left, bottom-right, top-right, the order DrawFan receives them
  // in. Stage 0 spans the target from its half offsets to its scales and stage 1 spans the mask's
  // rectangle; each is 0 when the target or mask is absent.
  const float xs[4] = {float(r.left), float(r.left), float(r.right), float(r.right)};
  const float ys[4] = {float(r.top), float(r.bottom), float(r.bottom), float(r.top)};
  const float u0[4] = {hu, hu, su, su};
  const float v0[4] = {hv, sv, sv, hv};
  const float u1[4] = {ml, ml, mr, mr};
  const float v1[4] = {mt, mb, mb, mt};
  for (int i = 0; i < 4; ++i) {
    QuadVertex& v = quad.corner[i];
    v = {xs[i], ys[i], 0, 1.0f, colour, u0[i], v0[i], u1[i], v1[i]};
  }
}

void CRenderTargetLayer::DrawQuad(const RenderQuad& quad) {
  if (!target_ || !target_->Texture()) return;
  const QuadVertex* c = quad.corner;
  // Corners 0 and 2 are top-left and bottom-right; a quad exactly the screen's size is drawn with
  // point filtering, and any other size is filtered linearly.
  bool oneToOne = c[2].x - c[0].x == kScreenWidth && c[2].y - c[0].y == kScreenHeight;
  auto f = oneToOne ? layergfx::Filter::Point : layergfx::Filter::Linear;
  layergfx::SetSamplerFilters(0, f, f, f);
  layergfx::SetSamplerFilters(1, layergfx::Filter::Linear, layergfx::Filter::Linear, layergfx::Filter::Linear);
  layergfx::SetBlendMode(0);
  layergfx::LayerVertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = {c[i].x, c[i].y, c[i].z, c[i].rhw, c[i].colour, c[i].u0, c[i].v0, c[i].u1, c[i].v1};
  platform::RenderTexture* mask = mask_ && !mask_->Tiles().empty() ? mask_->Tiles().front().texture : nullptr;
  if (combineMode_ == 1 && mask) {
    // The mask on stage 0, the target on stage 1.
    for (auto& vertex : v) {
      // Swapping puts the mask's coordinates on stage 0, matching the texture order passed to this
      // setup.
      std::swap(vertex.u0, vertex.u1);
      std::swap(vertex.v0, vertex.v1);
    }
    layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskThreshold, mask, target_->Texture());
  } else if (mask) {
    layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskMultiply, target_->Texture(), mask);
  } else {
    layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, target_->Texture(), nullptr);
  }
  layergfx::RestoreSamplerFilters(0);
}

void CRenderTargetLayer::Draw(const DrawContext& context) {
  FillQuad(context, quad_);
  DrawQuad(quad_);
}

void CRenderTargetLayer::DrawTree(const DrawContext& parentContext) {
  if (!target_ || !IsVisible() || opacity_ == 0) return;
  // A failed bind is retried once after rebuilding the device objects; a second failure skips the
  // layer for this frame.
  if (!target_->Bind()) {
    target_->DropDeviceObjects();
    target_->RebuildDeviceObjects();
    if (!target_->Bind()) return;
  }
  DrawContext full;
  // Children draw into the target with a default context rather than the parent's; the target's
  // picture is then drawn with this layer's own context.
  for (int i = 0; i < GetChildCount(); ++i) GetChildAt(i)->DrawTree(full);
  target_->Unbind();
  Draw(MakeChildContext(parentContext));
  if (flags_ & kLayerClip) layergfx::SetClipRect(nullptr);
}

}  // namespace velmora
