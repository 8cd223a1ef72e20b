// The pipeline state that both render devices keep the same way: the
// setters only record it, and each device reads the fields when it draws.
#pragma once

#include "platform/RenderDevice.h"

namespace velmora::platform {

class RenderStateDevice : public RenderDevice {
 public:
  using RenderDevice::RenderDevice;

  void SetAlphaBlendEnable(bool on) override { blendEnable_ = on; }
  void SetBlend(BlendOp op, BlendFactor src, BlendFactor dst) override {
    blendOp_ = op;
    srcBlend_ = src;
    dstBlend_ = dst;
  }
  void SetTexture(int stage, RenderTexture* texture) override {
    if (stage >= 0 && stage < kStageCount) textures_[stage] = texture;
  }
  void SetTextureStage(int stage, const TextureStage& setup) override {
    if (stage >= 0 && stage < kStageCount) stages_[stage] = setup;
  }
  void SetSamplerFilter(int stage, TextureFilter min, TextureFilter mag, TextureFilter /*mip*/) override {
    if (stage < 0 || stage >= kStageCount) return;
    minFilter_[stage] = min;
    magFilter_[stage] = mag;
  }
  void SetZEnable(bool on) override { zEnable_ = on; }
  void SetZWriteEnable(bool on) override { zWrite_ = on; }
  void SetFillMode(FillMode mode) override { fillMode_ = mode; }
  void SetClipPlane(int index, Vec4 plane) override {
    if (index >= 0 && index < kClipPlaneCount) clipPlanes_[index] = plane;
  }
  void SetClipPlaneEnable(unsigned mask) override { clipMask_ = mask & 15u; }
  void SetViewport(const Viewport& viewport) override { viewport_ = viewport; }
  Viewport GetViewport() const override { return viewport_; }
  void SetTransform(TransformKind kind, const Matrix4& m) override { Transform(kind) = m; }
  Matrix4 GetTransform(TransformKind kind) const override { return Transform(kind); }

 protected:
  // The states of a new or reset device: blending off, stage 0 modulating
  // its texture, the depth test on, the viewport over the whole back
  // buffer, identity transforms, no texture bound. Clip planes keep their
  // equations (only their mask is cleared).
  void ResetRecordedStates(int backBufferWidth, int backBufferHeight) {
    blendEnable_ = false;
    blendOp_ = BlendOp::Add;
    srcBlend_ = BlendFactor::One;
    dstBlend_ = BlendFactor::Zero;
    for (int s = 0; s < kStageCount; ++s) {
      textures_[s] = nullptr;
      stages_[s] = TextureStage::Disabled();
      minFilter_[s] = magFilter_[s] = TextureFilter::Point;
    }
    stages_[0] = {StageOp::Modulate,   StageArg::Texture, StageArg::Current,
                  StageOp::SelectArg1, StageArg::Texture, StageArg::Current};
    zEnable_ = zWrite_ = true;
    fillMode_ = FillMode::Solid;
    clipMask_ = 0;
    viewport_ = {0, 0, backBufferWidth, backBufferHeight, 0, 1};
    world_ = view_ = projection_ = Matrix4::Identity();
  }
  // Unbinds a texture that is going away.
  void Unbind(const RenderTexture* texture) {
    for (auto& t : textures_) {
      if (t == texture) t = nullptr;
    }
  }
  Matrix4& Transform(TransformKind kind) {
    return kind == TransformKind::World ? world_ : kind == TransformKind::View ? view_ : projection_;
  }
  const Matrix4& Transform(TransformKind kind) const {
    return kind == TransformKind::World ? world_ : kind == TransformKind::View ? view_ : projection_;
  }

  bool blendEnable_ = false;
  BlendOp blendOp_ = BlendOp::Add;
  BlendFactor srcBlend_ = BlendFactor::One, dstBlend_ = BlendFactor::Zero;
  RenderTexture* textures_[kStageCount] = {};
  TextureStage stages_[kStageCount];
  TextureFilter minFilter_[kStageCount] = {}, magFilter_[kStageCount] = {};
  bool zEnable_ = true, zWrite_ = true;
  FillMode fillMode_ = FillMode::Solid;
  Vec4 clipPlanes_[kClipPlaneCount];
  unsigned clipMask_ = 0;
  Viewport viewport_;
  Matrix4 world_, view_, projection_;
};

}  // namespace velmora::platform
