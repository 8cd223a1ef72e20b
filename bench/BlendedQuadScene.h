// The frame that both render-device benchmarks draw: a 1024x576 render
// target and a texture of pseudo-random pixels, set up for point-sampled
// alpha blending, and a full-size textured quad (one layer).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/RenderDevice.h"

namespace velmora::bench {

constexpr int kSceneWidth = 1024, kSceneHeight = 576;

// kSceneWidth x kSceneHeight pseudo-random A8R8G8B8 pixels.
inline std::vector<uint32_t> ScenePicture(uint32_t seed) {
  std::vector<uint32_t> p(kSceneWidth * kSceneHeight);
  uint32_t s = seed;
  for (auto& px : p) {
    // A 32-bit linear congruential step that wraps modulo 2^32, so every byte of each pixel, alpha
    // included, varies; seed 1 gives 1015568748 as the first pixel.
    s = s * 1664525u + 1013904223u;
    px = s;
  }
  return p;
}

struct BlendedQuadScene {
  explicit BlendedQuadScene(platform::RenderDevice& device) : dev(device) {
    using namespace platform;
    target = dev.CreateTexture(kSceneWidth, kSceneHeight, TextureFormat::X8R8G8B8, TexturePool::Default,
                               TextureUsage::RenderTarget);
    texture =
        dev.CreateTexture(kSceneWidth, kSceneHeight, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None);
    uint8_t* bits;
    int pitch;
    texture->Lock(&bits, &pitch);
    auto pic = ScenePicture(1);
    // Copies 1024*576*4 = 2359296 bytes as one contiguous block starting at the locked bits.
    std::memcpy(bits, pic.data(), pic.size() * 4);
    texture->Unlock();
    dev.SetRenderTarget(target.get());
    dev.SetZEnable(false);
    dev.SetAlphaBlendEnable(true);
    // Result is source times its alpha plus destination times one minus that alpha, so the random
    // alpha channel decides each pixel's mix.
    dev.SetBlend(BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    dev.SetTextureStage(0, TextureStage::Modulate());
    dev.SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
    dev.SetTexture(0, texture.get());
  }
  // Unbinds the texture and target before the members' destructors release them, so the device
  // never keeps pointers to freed textures.
  ~BlendedQuadScene() {
    dev.SetTexture(0, nullptr);
    dev.SetRenderTarget(nullptr);
  }
  BlendedQuadScene(const BlendedQuadScene&) = delete;
  BlendedQuadScene& operator=(const BlendedQuadScene&) = delete;

  void Layer() {
    constexpr float w = kSceneWidth, h = kSceneHeight;
    // The -0.5 offsets line texel centres up with pixel centres, so point sampling maps each texel
    // to exactly one target pixel.
    platform::TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                        {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                                        {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1, 0, 0},
                                        {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0, 0}};
    dev.Draw(platform::PrimitiveType::TriangleFan, v, 4);
  }

  // Held by reference, so the device must outlive the scene.
  platform::RenderDevice& dev;
  std::unique_ptr<platform::RenderTexture> target, texture;
};

}  // namespace velmora::bench
