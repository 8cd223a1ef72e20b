#include "adv/EffectScreenFrameLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/AppContext.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "layer/LayerManager.h"
#include "platform/RenderDevice.h"
#include "platform/ScreenSize.h"

namespace velmora {

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

uint32_t WhiteWithAlpha(int alpha) { return (static_cast<uint32_t>(alpha & 0xFF) << 24) | 0xFFFFFFu; }

// The far corner's distance from the screen's centre, which weights the tiles.
const double kCornerDistance = std::sqrt(512.0 * 512.0 + 288.0 * 288.0);

// Corners of a rectangle in fan order: (left, top), (right, top), (right,
// bottom), (left, bottom), with one colour and the first coordinate pair
// spanning (u0, v0)-(u1, v1).
void QuadCorners(float left, float top, float right, float bottom, uint32_t colour, float u0, float v0, float u1,
                 float v1, layergfx::LayerVertex (&v)[4]) {
  const float xs[4] = {left, right, right, left};
  const float ys[4] = {top, top, bottom, bottom};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    v[i] = {};
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].colour = colour;
    v[i].u0 = us[i];
    v[i].v0 = vs[i];
  }
}

// Filters of both stages from the iD3DTEXF setting and blend mode 0, before
// every quad.
void PrepareQuad() {
  layergfx::RestoreSamplerFilters(0);
  layergfx::RestoreSamplerFilters(1);
  layergfx::SetBlendMode(0);
}

platform::RenderTexture* MaskTexture(const layergfx::LayerImage* mask) {
  if (!mask) return nullptr;
  const auto& tiles = mask->Tiles();
  return tiles.empty() ? nullptr : tiles.front().texture;
}

// Rotation about a unit axis by `angle` (row vectors, as the device takes
// them), about the point (cx, cy, 0).
void RotationAbout(float cx, float cy, float ax, float ay, float az, float angle, float (&m)[4][4]) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1 - c;
  const float r[3][3] = {{t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay},
                         {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax},
                         {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    m[i][3] = 0;
  }
  // translate(-c) * R * translate(c)
  m[3][0] = -(cx * r[0][0] + cy * r[1][0]) + cx;
  m[3][1] = -(cx * r[0][1] + cy * r[1][1]) + cy;
  m[3][2] = -(cx * r[0][2] + cy * r[1][2]);
  m[3][3] = 1;
}

}  // namespace

CEffectScreenFrameLayer::CEffectScreenFrameLayer(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CEffectScreenFrameLayer");
  before_ = layergfx::LayerTarget::Create("Screen_Before");
  after_ = layergfx::LayerTarget::Create("Screen_After");
  // No video memory is held between transitions.
  if (before_) before_->DropDeviceObjects();
  if (after_) after_->DropDeviceObjects();
}

CEffectScreenFrameLayer::~CEffectScreenFrameLayer() = default;

void CEffectScreenFrameLayer::SetEffectKind(int kind) {
  effectKind_ = kind;
  maskPath_.clear();
}

void CEffectScreenFrameLayer::SetMaskPath(const char* path) { maskPath_ = path ? path : ""; }

bool CEffectScreenFrameLayer::StartTransition() {
  // A second start while one runs (even one whose phase the exit stopped)
  // first gives that one its end steps; otherwise its screens would stay
  // disabled. An end whose 0x10002 starts the next transition is already
  // under way and finishes by itself.
  if (running_ && !ending_) EndTransition();

  CLayerManager* manager = AppContext().layerManager;
  CScreenLayer* from = from_;
  if (!from && manager) from = dynamic_cast<CScreenLayer*>(manager->GetCurrentScreen());
  // Nothing to leave: fail before touching the history.
  if (!from) return false;
  CScreenLayer* to = to_;
  bool back = false;
  if (!to && manager && manager->IsHistoryEnabled() && !manager->ScreenHistory().empty()) {
    to = dynamic_cast<CScreenLayer*>(manager->ScreenHistory().back());
    if (to) {
      manager->ScreenHistory().pop_back();
      back = true;
    }
  }
  if (!to) return false;
  wentBack_ = back;

  if (before_) before_->RebuildDeviceObjects();
  if (after_) after_->RebuildDeviceObjects();
  elapsed_ = 0;

  const auto self = reinterpret_cast<LayerParam>(this);
  fromEnabled_ = from->IsEnabled();
  toEnabled_ = to->IsEnabled();
  from->SetEnable(false);
  to->SetEnable(false);
  from->Broadcast(kBroadcastShown, 0, self);
  to->Broadcast(kBroadcastShown, 0, self);
  to->SendCommand(kScreenCmdPrepare, 0, self);

  if (before_ && before_->Bind()) {
    from->RenderContent();
    before_->Unbind();
  }
  if (after_ && after_->Bind()) {
    to->RenderContent();
    after_->Unbind();
  }

  mask_.reset();
  if (!maskPath_.empty()) mask_ = layergfx::LayerImage::FromMask(maskPath_.c_str());

  if (effectKind_ == 3) {
    for (int j = 0; j < kTileRows; ++j) {
      for (int i = 0; i < kTileColumns; ++i) {
        const double dx = 16.0 + kTileSize * i - kScreenCentreX;
        const double dy = 12.0 + kTileSize * j - kScreenCentreY;
        tileWeights_[j][i] = static_cast<float>(1.0 - std::sqrt(dx * dx + dy * dy) / kCornerDistance);
      }
    }
  }

  runFrom_ = from;
  runTo_ = to;
  runKeepFromVisible_ = keepFromVisible_;
  running_ = true;
  ++startCount_;
  // The screens and keep-visible belong to this start now.
  from_ = nullptr;
  to_ = nullptr;
  keepFromVisible_ = false;

  from->SendCommand(kScreenCmdLeave, 0, self);
  SetVisible(true);
  StartPhase(0);

  if (manager) {
    CFrameLayer* previous = manager->GetCurrentScreen();
    if (wentBack_) {
      wentBack_ = false;
    } else if (manager->IsHistoryEnabled() && previous) {
      manager->ScreenHistory().push_back(previous);
    }
    manager->SetCurrentScreen(to);
  }
  return true;
}

void CEffectScreenFrameLayer::EndTransition() {
  if (!running_ || ending_) return;
  ending_ = true;
  const unsigned start = startCount_;
  CScreenLayer* from = runFrom_;
  CScreenLayer* to = runTo_;
  from->SetEnable(fromEnabled_);
  to->SetEnable(toEnabled_);
  from->SetVisible(runKeepFromVisible_);
  to->SetVisible(true);
  runKeepFromVisible_ = false;
  to->SendCommand(kScreenCmdShown, 0, reinterpret_cast<LayerParam>(this));
  ending_ = false;
  // The shown screen started the next transition: the captures, the mask and
  // phase 0 are that one's now.
  if (startCount_ != start) return;
  if (before_) before_->DropDeviceObjects();
  if (after_) after_->DropDeviceObjects();
  runFrom_ = nullptr;
  runTo_ = nullptr;
  running_ = false;
  mask_.reset();
  SetVisible(false);
  StopPhase(0);
}

int CEffectScreenFrameLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0) return 0;
  const int64_t passed = static_cast<int64_t>(GetTimeMs() - phase.startTime);
  int elapsed = static_cast<int>(std::min<int64_t>(passed, INT32_MAX));
  if (passed >= duration_ || IsFastForwardHeld()) {
    elapsed = duration_;
    elapsed_ = elapsed;
    EndTransition();
    return 0;
  }
  elapsed_ = elapsed;
  return 0;
}

double CEffectScreenFrameLayer::Progress() const {
  if (duration_ <= 0) return 1.0;
  return std::clamp(static_cast<double>(elapsed_) / duration_, 0.0, 1.0);
}

void CEffectScreenFrameLayer::Draw(const DrawContext&) {
  if (!running_ || !before_ || !after_ || !before_->Texture() || !after_->Texture()) return;
  layergfx::SetZEnable(false);
  switch (effectKind_) {
    case 1:
      DrawFade(true);
      break;
    case 3:
      DrawTiles();
      break;
    case 6:
      DrawIris();
      break;
    default:
      DrawFade(false);
      break;
  }
  layergfx::SetZEnable(true);
}

void CEffectScreenFrameLayer::DrawPicture(layergfx::LayerTarget& picture, uint32_t colour) {
  layergfx::LayerVertex v[4];
  QuadCorners(0, 0, kScreenWidth, kScreenHeight, colour, 0, 0, picture.UScale() + picture.HalfU(),
              picture.VScale() + picture.HalfV(), v);
  PrepareQuad();
  layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, picture.Texture(), nullptr);
}

void CEffectScreenFrameLayer::DrawFade(bool oldOffNew) {
  layergfx::LayerTarget& first = oldOffNew ? *after_ : *before_;
  layergfx::LayerTarget& second = oldOffNew ? *before_ : *after_;
  // a as an 8-bit value; the end state when the duration is 0 or less.
  const int a = duration_ > 0 ? static_cast<int>(static_cast<int64_t>(elapsed_) * 255 / duration_) & 0xFF : 255;
  const int alpha = oldOffNew ? 255 - a : a;
  DrawPicture(first, kOpaqueWhite);

  platform::RenderTexture* mask = MaskTexture(mask_.get());
  if (!mask) {
    DrawPicture(second, WhiteWithAlpha(alpha));
    return;
  }
  // The mask on stage 0, the picture on stage 1: the mask's grey level is a
  // threshold that alpha moves.
  layergfx::LayerVertex v[4];
  QuadCorners(0, 0, kScreenWidth, kScreenHeight, WhiteWithAlpha(alpha), 0, 0, mask_->UScale() + mask_->HalfU(),
              mask_->VScale() + mask_->HalfV(), v);
  const float pu = second.UScale() + second.HalfU();
  const float pv = second.VScale() + second.HalfV();
  const float us[4] = {0, pu, pu, 0};
  const float vs[4] = {0, 0, pv, pv};
  for (int i = 0; i < 4; ++i) {
    v[i].u1 = us[i];
    v[i].v1 = vs[i];
  }
  PrepareQuad();
  layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskThreshold, mask, second.Texture());
}

void CEffectScreenFrameLayer::DrawTiles() {
  DrawPicture(*before_, kOpaqueWhite);
  platform::RenderTexture* texture = after_->Texture();
  const float textureWidth = static_cast<float>(texture->Width());
  const float textureHeight = static_cast<float>(texture->Height());
  const double progress = Progress();
  const float axis = static_cast<float>(1.0 / std::sqrt(2.0));
  // The tiles are seen from 800 in front of the screen's centre, where one
  // unit of the plane z = 0 is one pixel (the resting camera, 1024 in front,
  // would put that plane beyond the far plane). The turned corners are
  // projected here; across a 25-pixel tile the picture is mapped linearly.
  constexpr float kEyeDistance = 800.0f;
  for (int j = 0; j < kTileRows; ++j) {
    const float y = static_cast<float>(kTileSize * j);
    // Tiles that lie flat are a plain rectangle of the after picture on
    // screen; a run of them in a row is drawn as one quad.
    int runStart = -1;
    auto flushRun = [&](int end) {
      if (runStart < 0) return;
      const float x0 = static_cast<float>(kTileSize * runStart);
      const float x1 = static_cast<float>(kTileSize * end);
      layergfx::LayerVertex v[4];
      QuadCorners(x0, y, x1, y + kTileSize, kOpaqueWhite, x0 / textureWidth, y / textureHeight, x1 / textureWidth,
                  (y + kTileSize) / textureHeight, v);
      PrepareQuad();
      layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, texture, nullptr);
      runStart = -1;
    };
    for (int i = 0; i < kTileColumns; ++i) {
      const float x = static_cast<float>(kTileSize * i);
      const double e = 2.0 * progress - 1.0 + tileWeights_[j][i];
      if (e <= 0) {
        flushRun(i);
        continue;
      }
      const double g = std::min(1.0, 2.0 * e);
      if (g >= 1.0) {
        if (runStart < 0) runStart = i;
        continue;
      }
      flushRun(i);
      const float angle = static_cast<float>((1.0 - g) * std::numbers::pi / 2);
      layergfx::LayerVertex v[4];
      QuadCorners(x, y, x + kTileSize, y + kTileSize, kOpaqueWhite, x / textureWidth, y / textureHeight,
                  (x + kTileSize) / textureWidth, (y + kTileSize) / textureHeight, v);
      float m[4][4];
      RotationAbout(x + kTileSize * 0.5f, y + kTileSize * 0.5f, axis, axis, 0, angle, m);
      for (auto& corner : v) {
        const float px = corner.x, py = corner.y;
        const float wx = px * m[0][0] + py * m[1][0] + m[3][0];
        const float wy = px * m[0][1] + py * m[1][1] + m[3][1];
        const float wz = px * m[0][2] + py * m[1][2] + m[3][2];
        const float scale = kEyeDistance / (kEyeDistance + wz);
        corner.x = kScreenCentreX + (wx - kScreenCentreX) * scale;
        corner.y = kScreenCentreY + (wy - kScreenCentreY) * scale;
      }
      PrepareQuad();
      layergfx::DrawFan(v, 4, layergfx::StageSetup::Texture, texture, nullptr);
    }
    flushRun(kTileColumns);
  }
}

void CEffectScreenFrameLayer::DrawIris() {
  DrawPicture(*after_, kOpaqueWhite);
  platform::RenderTexture* mask = MaskTexture(mask_.get());
  if (!mask) return;
  const double progress = Progress();
  const double m = 50.0 - 50.0 * std::cos(std::numbers::pi / 2 * progress);
  const double n = m * kScreenHeight / kScreenWidth;
  // Mask coordinates run from 0.5 - m to 0.5 + m across the screen; outside
  // the mask's texture the sampler's border (transparent) shows nothing of
  // the old picture, so the quad covers only the part inside it.
  auto span = [](double half, int size, double& lo, double& hi) {
    lo = 0;
    hi = size;
    if (half <= 0) return;
    lo = std::max(0.0, (half - 0.5) / (2 * half) * size);
    hi = std::min(static_cast<double>(size), (half + 0.5) / (2 * half) * size);
  };
  double x0, x1, y0, y1;
  span(m, kScreenWidth, x0, x1);
  span(n, kScreenHeight, y0, y1);
  if (x1 <= x0 || y1 <= y0) return;
  auto maskU = [&](double x) { return static_cast<float>(0.5 - m + 2 * m * x / kScreenWidth); };
  auto maskV = [&](double y) { return static_cast<float>(0.5 - n + 2 * n * y / kScreenHeight); };
  const float pu = before_->UScale() + before_->HalfU();
  const float pv = before_->VScale() + before_->HalfV();
  layergfx::LayerVertex v[4];
  QuadCorners(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
              kOpaqueWhite, static_cast<float>(x0 / kScreenWidth * pu), static_cast<float>(y0 / kScreenHeight * pv),
              static_cast<float>(x1 / kScreenWidth * pu), static_cast<float>(y1 / kScreenHeight * pv), v);
  const float mu[4] = {maskU(x0), maskU(x1), maskU(x1), maskU(x0)};
  const float mv[4] = {maskV(y0), maskV(y0), maskV(y1), maskV(y1)};
  for (int i = 0; i < 4; ++i) {
    v[i].u1 = mu[i];
    v[i].v1 = mv[i];
  }
  PrepareQuad();
  layergfx::DrawFan(v, 4, layergfx::StageSetup::MaskMultiply, before_->Texture(), mask);
}

}  // namespace velmora
