// CDamageTracker: the render device layers draw with, standing in front of
// the real one, so that a frame draws only what changed.
//
// A tracked frame is drawn twice. The first pass records: states reach the
// real device, but each draw and clear only leaves a key (everything that
// decides its pixels: states, vertices, the textures and their content
// versions) and the rectangle it may touch, per target. Comparing a
// target's keys with the last frame's gives its damage: the rectangles of
// the operations between the longest common beginning and end of the two
// lists. A render target keeps its pixels between frames, so a draw that
// samples one whose content changed damages only where that change shows
// through the draw's texture mapping (the whole tree is drawn into the
// root's target, so this is what keeps a swinging cursor small). No damage
// anywhere: the frame ends there, nothing drawn, nothing presented.
// Otherwise the second pass draws each target's operations that meet its
// damage, scissored to it; the back buffer also keeps its pixels, so the
// result is the picture a full redraw would give.
//
// Between frames the tracker passes everything through; drawing there into
// the back buffer (a movie window) makes the next frame a full one, drawing
// into a render target makes that target's next frame whole. A device
// reset, a new output rectangle or an expose also asks for a full frame
// (Invalidate).
//
// Threads: as the device it wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/RenderStateDevice.h"

namespace velmora {

class CDamageTracker final : public platform::RenderStateDevice {
 public:
  explicit CDamageTracker(std::unique_ptr<platform::RenderDevice> device);
  ~CDamageTracker() override;

  platform::RenderDevice& Inner() const { return *inner_; }

  // The passes of a tracked frame. EndRecord returns whether anything
  // changed; only then come BeginDraw, the same drawing again and EndDraw,
  // which returns the back-buffer rectangle that changed.
  void BeginRecord();
  bool EndRecord();
  void BeginDraw();
  platform::RenderRect EndDraw();
  // Whether drawing inside `rect` (pixels of the current target) can change
  // anything: false only in the second pass, outside the target's damage.
  // A layer with many draws may ask first to save their preparation.
  bool MayDraw(const platform::RenderRect& rect) const;
  // The next frame draws everything.
  void Invalidate() { fullFrame_ = true; }
  // The back-buffer damage the last EndRecord found (empty when nothing
  // there changed).
  const platform::RenderRect& Damage() const { return backDamage_; }

  // RenderDevice.
  const platform::RenderCaps& Caps() const override { return inner_->Caps(); }
  platform::TextureFormat BackBufferFormat() const override { return inner_->BackBufferFormat(); }
  std::unique_ptr<platform::RenderTexture> CreateTexture(int width, int height, platform::TextureFormat format,
                                                         platform::TexturePool pool,
                                                         platform::TextureUsage usage) override;
  bool SetRenderTarget(platform::RenderTexture* target) override;
  platform::RenderTexture* GetRenderTarget() const override { return inner_->GetRenderTarget(); }
  bool Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) override;
  bool BeginScene() override;
  bool EndScene() override;
  void SetAlphaBlendEnable(bool on) override;
  void SetBlend(platform::BlendOp op, platform::BlendFactor src, platform::BlendFactor dst) override;
  void SetTexture(int stage, platform::RenderTexture* texture) override;
  void SetTextureStage(int stage, const platform::TextureStage& setup) override;
  void SetSamplerFilter(int stage, platform::TextureFilter min, platform::TextureFilter mag,
                        platform::TextureFilter mip) override;
  void SetZEnable(bool on) override;
  void SetZWriteEnable(bool on) override;
  void SetFillMode(platform::FillMode mode) override;
  void SetClipPlane(int index, platform::Vec4 plane) override;
  void SetClipPlaneEnable(unsigned mask) override;
  void SetViewport(const platform::Viewport& viewport) override;
  platform::Viewport GetViewport() const override { return inner_->GetViewport(); }
  void SetTransform(platform::TransformKind kind, const platform::Matrix4& m) override;
  platform::Matrix4 GetTransform(platform::TransformKind kind) const override { return inner_->GetTransform(kind); }
  bool Draw(platform::PrimitiveType type, const platform::TransformedVertex* vertices, int vertexCount) override;
  bool Draw(platform::PrimitiveType type, const platform::Vertex* vertices, int vertexCount) override;
  bool ReadPixels(platform::RenderTexture* target, const platform::RenderRect& rect, uint32_t* out) override;
  bool Present(const platform::RenderRect& source) override { return inner_->Present(source); }
  bool PresentPart(const platform::RenderRect& source, const platform::RenderRect& dirty) override {
    return inner_->PresentPart(source, dirty);
  }
  platform::CooperativeLevel TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  bool Reset(int backBufferWidth, int backBufferHeight) override;
  bool SimulateDeviceLoss() override { return inner_->SimulateDeviceLoss(); }

 private:
  enum class Mode { Pass, Record, Draw };
  // Where a draw puts a sampled render target: its corners' positions and
  // the coordinates (in the target's pixels) of the stage that samples it.
  struct Mapping {
    int count = 0;
    float x[8], y[8], u[8], v[8];
  };
  // One draw or clear of a frame.
  struct Op {
    uint64_t key;
    platform::RenderRect bounds;
    uint64_t sampled[platform::kStageCount];  // render targets read, by serial
    int mapping[platform::kStageCount];       // into mappings_, or -1
    bool operator==(const Op& o) const { return key == o.key; }
  };
  using OpList = std::vector<Op>;

  uint64_t StateKey(uint64_t seed) const;
  platform::RenderRect TargetArea() const;
  platform::RenderRect Whole(uint64_t serial) const;
  platform::RenderRect Bounds(const platform::TransformedVertex* v, int count) const;
  platform::RenderRect Bounds(const platform::Vertex* v, int count) const;
  // Records (first pass) or decides whether to draw (second pass); false
  // when the draw or clear must not reach the device.
  bool Admit(Op op);
  void Record(uint64_t key, const platform::RenderRect& bounds, const platform::TransformedVertex* v, int count);
  // The damage of a target this frame, with what shows through from the
  // render targets it samples.
  platform::RenderRect TargetDamage(uint64_t serial);
  platform::RenderRect MapDamage(const Op& op, int stage, const platform::RenderRect& damage) const;
  void ApplyScissor();

  std::unique_ptr<platform::RenderDevice> inner_;
  Mode mode_ = Mode::Pass;
  bool fullFrame_ = true;
  platform::RenderTexture* target_ = nullptr;  // only used while bound
  uint64_t targetSerial_ = 0;
  uint64_t textureSerials_[platform::kStageCount] = {};
  uint64_t textureVersions_[platform::kStageCount] = {};
  bool textureIsTarget_[platform::kStageCount] = {};
  // This frame's and the last frame's operations, per target serial (0: the
  // back buffer).
  std::unordered_map<uint64_t, OpList> ops_, lastOps_;
  std::vector<Mapping> mappings_;
  // Sizes of the render targets seen this frame.
  std::unordered_map<uint64_t, std::pair<int, int>> sizes_;
  // Render targets drawn into between frames.
  std::unordered_set<uint64_t> drawnBetween_;
  // Each target's damage, and how far its computation is (1 running, 2 done).
  std::unordered_map<uint64_t, platform::RenderRect> damage_;
  std::unordered_map<uint64_t, int> damageState_;
  platform::RenderRect backDamage_;
  Op pendingOp_{};
  // The hash of the drawing states, until a setter changes one.
  mutable uint64_t stateHash_ = 0;
  mutable bool stateDirty_ = true;
};

}  // namespace velmora
