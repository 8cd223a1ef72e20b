/*
 * Wraps a render device so that a frame can be recorded, compared with the last one and redrawn
 * only where it changed. Every setter updates the state kept by RenderStateDevice, drops the
 * cached state hash when a hashed value changes, and forwards to the inner device. Draws and
 * clears go through Record and Admit. In the record pass these file an Op, made of a key and a
 * pixel rectangle, under the current target's serial and keep the call from the device. In the
 * draw pass they let through only ops that meet that target's damage. EndRecord turns the filed
 * lists into damage with TargetDamage, which compares them against last frame's lists and follows
 * sampled render targets through MapDamage.
 */
#include "gfx/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora {

using namespace platform;

namespace {

// A 64-bit running hash: eight bytes at a time, then the rest.
uint64_t Mix(uint64_t h, uint64_t v) {
  // Folds v into h, then multiplies and xors in the high bits; the result depends on the order of
  // calls, so keys built from the same values in the same order are equal.
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// Reads eight bytes at a time through memcpy, so no alignment is needed. The last 0 to 7 bytes are
// packed into one word tagged with their count in the top byte; for example, 13 bytes give one
// full word and a 5-byte tail xored with 5 << 56.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = Mix(h, v);
    p += 8;
    size -= 8;
  }
  uint64_t rest = 0;
  std::memcpy(&rest, p, size);
  return Mix(h, rest ^ (static_cast<uint64_t>(size) << 56));
}

template <typename T>
uint64_t HashOf(uint64_t h, const T& value) {
  // Two values hash alike only when their bytes match one for one.
  return HashBytes(h, &value, sizeof value);
}

RenderRect Unite(const RenderRect& a, const RenderRect& b) {
  // An empty rectangle is the identity, so damage can start from an empty RenderRect and grow;
  // otherwise the result is the bounding box of both.
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RenderRect Intersect(const RenderRect& a, const RenderRect& b) {
  RenderRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Disjoint or merely touching rectangles give the empty rectangle rather than an inverted one:
  // {0,0,10,10} and {10,0,20,10} meet at left = right = 10.
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

bool IsEmpty(const RenderRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The pixels a shape with these extremes may touch: pixel centres lie at
// integers, and a margin covers rounding and lines.
RenderRect Around(double minX, double minY, double maxX, double maxY) {
  // Clamping to plus or minus 2^20 keeps the int casts and the margins in range. Example: x from
  // 10.2 to 19.7 gives columns 8 up to 23.
  static constexpr double kLimit = 1 << 20;
  auto clamp = [](double v) { return std::clamp(v, -kLimit, kLimit); };
  return {static_cast<int>(std::floor(clamp(minX))) - 2, static_cast<int>(std::floor(clamp(minY))) - 2,
          static_cast<int>(std::ceil(clamp(maxX))) + 3, static_cast<int>(std::ceil(clamp(maxY))) + 3};
}

}  // namespace

CDamageTracker::CDamageTracker(std::unique_ptr<RenderDevice> device)
    : RenderStateDevice(device->Params()), inner_(std::move(device)) {
  // The kept states start as the inner device's current ones, so the first keys describe what the
  // device really holds.
  ResetRecordedStates(inner_->BackBufferWidth(), inner_->BackBufferHeight());
  viewport_ = inner_->GetViewport();
  for (int k = 0; k < 3; ++k)
    Transform(static_cast<TransformKind>(k)) = inner_->GetTransform(static_cast<TransformKind>(k));
}

// Leaves the inner device unscissored, so a draw-pass scissor cannot outlive the tracker.
CDamageTracker::~CDamageTracker() { inner_->SetScissor(nullptr); }

std::unique_ptr<RenderTexture> CDamageTracker::CreateTexture(int width, int height, TextureFormat format,
                                                             TexturePool pool, TextureUsage usage) {
  return inner_->CreateTexture(width, height, format, pool, usage);
}

RenderRect CDamageTracker::TargetArea() const {
  // The current target's size (the back buffer when none is set), cut by the viewport. A 256x256
  // target with viewport {200,200,100,100} gives {200,200,256,256}.
  const RenderTexture* t = target_;
  const int w = t ? t->Width() : inner_->BackBufferWidth();
  const int h = t ? t->Height() : inner_->BackBufferHeight();
  return Intersect({0, 0, w, h},
                   {viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height});
}

RenderRect CDamageTracker::Whole(uint64_t serial) const {
  // Serial 0 is the back buffer. A serial whose size was never seen gets a 2^20 square, standing
  // for all of it.
  if (serial == 0) return {0, 0, inner_->BackBufferWidth(), inner_->BackBufferHeight()};
  auto size = sizes_.find(serial);
  if (size == sizes_.end()) return {0, 0, 1 << 20, 1 << 20};
  return {0, 0, size->second.first, size->second.second};
}

void CDamageTracker::ApplyScissor() {
  // Only in the draw pass, and only for a target with damage, is the device scissored. A target
  // without a damage entry is left unscissored, but Admit then lets none of its ops through.
  if (mode_ == Mode::Draw) {
    auto it = damage_.find(targetSerial_);
    if (it != damage_.end()) {
      inner_->SetScissor(&it->second);
      return;
    }
  }
  inner_->SetScissor(nullptr);
}

bool CDamageTracker::SetRenderTarget(RenderTexture* target) {
  // The target serial and the viewport are hashed in StateKey, so the cache is dropped even when
  // the switch fails.
  stateDirty_ = true;
  const bool ok = inner_->SetRenderTarget(target);
  if (ok) {
    target_ = target;
    targetSerial_ = target ? target->Serial() : 0;
    // Noted so that Whole and Record can work in this target's pixels after it is unbound.
    if (target) sizes_[targetSerial_] = {target->Width(), target->Height()};
  }
  // Read back rather than kept, so TargetArea and the key use what the inner device reports after
  // the switch.
  viewport_ = inner_->GetViewport();
  ApplyScissor();
  return ok;
}

// Hashes the drawing states apart from vertices, transforms and clip planes, which the Draw
// overloads add themselves. The hash is cached in stateHash_ until a setter sets stateDirty_, and
// each call mixes the cached hash with the seed, which names the kind of operation.
uint64_t CDamageTracker::StateKey(uint64_t seed) const {
  // Layers set states far more often than they change them between draws.
  if (!stateDirty_) return Mix(seed, stateHash_);
  uint64_t h = 0x5EED;
  h = HashOf(h, blendEnable_);
  h = HashOf(h, blendOp_);
  h = HashOf(h, srcBlend_);
  h = HashOf(h, dstBlend_);
  for (int s = 0; s < kStageCount; ++s) {
    h = HashOf(h, stages_[s]);
    h = HashOf(h, textureSerials_[s]);
    // What changes in a render target is found through its own operations.
    if (!textureIsTarget_[s]) h = HashOf(h, textureVersions_[s]);
    // Filters left over from an earlier draw matter only with a texture.
    if (textureSerials_[s]) {
      h = HashOf(h, minFilter_[s]);
      h = HashOf(h, magFilter_[s]);
    }
  }
  h = HashOf(h, zEnable_);
  h = HashOf(h, zWrite_);
  h = HashOf(h, fillMode_);
  // The same draw through another viewport or into another target must not match.
  h = HashOf(h, viewport_);
  stateHash_ = HashOf(h, targetSerial_);
  stateDirty_ = false;
  return Mix(seed, stateHash_);
}

RenderRect CDamageTracker::Bounds(const TransformedVertex* v, int count) const {
  // Pretransformed vertices are already in target pixels. A non-finite coordinate spreads the draw
  // over the whole target area. count is at least 1 here, because Draw passes null and empty lists
  // through before this.
  double minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
  for (int i = 1; i < count; ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return TargetArea();
    minX = std::min<double>(minX, v[i].x);
    maxX = std::max<double>(maxX, v[i].x);
    minY = std::min<double>(minY, v[i].y);
    maxY = std::max<double>(maxY, v[i].y);
  }
  if (!std::isfinite(minX) || !std::isfinite(minY)) return TargetArea();
  return Intersect(Around(minX, minY, maxX, maxY), TargetArea());
}

RenderRect CDamageTracker::Bounds(const Vertex* v, int count) const {
  // Each corner is projected with world, view and projection, then mapped from the -1..1 range to
  // viewport pixels, with y flipped.
  const Matrix4 m = world_ * view_ * projection_;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < count; ++i) {
    const Vec4 p = platform::Transform(Vec3{v[i].x, v[i].y, v[i].z}, m);
    // A corner at or behind the eye spreads over the whole view.
    if (!(p.w > 1e-6f) || !std::isfinite(p.x) || !std::isfinite(p.y)) return TargetArea();
    // With viewport {0,0,640,480}, a corner at x/w = 0.5 and y/w = 0.5 lands at x = 1.5 * 320 =
    // 480 and y = 0.5 * 240 = 120.
    const double x = viewport_.x + (p.x / p.w + 1.0) * viewport_.width * 0.5;
    const double y = viewport_.y + (1.0 - p.y / p.w) * viewport_.height * 0.5;
    if (i == 0) {
      minX = maxX = x;
      minY = maxY = y;
    } else {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  return Intersect(Around(minX, minY, maxX, maxY), TargetArea());
}

bool CDamageTracker::Admit(Op op) {
  // Pass draws everything and remembers what it touched, Record files the op and keeps it from the
  // device, and Draw lets it through only where it meets the target's damage.
  switch (mode_) {
    case Mode::Pass:
      if (targetSerial_ == 0) {
        fullFrame_ = true;
      } else {
        if (target_) target_->MarkContentChanged();
        // Drawn outside a frame: the next frame draws it whole again.
        lastOps_.erase(targetSerial_);
        drawnBetween_.insert(targetSerial_);
      }
      return true;
    case Mode::Record:
      ops_[targetSerial_].push_back(op);
      return false;
    case Mode::Draw: {
      auto it = damage_.find(targetSerial_);
      return it != damage_.end() && !IsEmpty(Intersect(op.bounds, it->second));
    }
  }
  return true;
}

// Builds the pending op. In the record pass it notes which render target each reading stage
// samples. For pretransformed draws of up to eight corners into a target of known size, it also
// stores a Mapping of corner positions against texture coordinates. Admit files the op afterwards.
void CDamageTracker::Record(uint64_t key, const RenderRect& bounds, const TransformedVertex* v, int count) {
  Op op{key, bounds, {0, 0}, {-1, -1}};
  if (mode_ == Mode::Record) {
    for (int s = 0; s < kStageCount; ++s) {
      if (!textureIsTarget_[s]) continue;
      // Stages from the first disabled one on read nothing.
      bool read = true;
      // With stage 0 disabled, a target bound to stage 1 is not read, so its damage cannot reach
      // this draw.
      for (int k = 0; k <= s; ++k) read = read && stages_[k].colorOp != StageOp::Disable;
      if (!read) continue;
      op.sampled[s] = textureSerials_[s];
      // Without a mapping, MapDamage uses the draw's whole bounds.
      if (!v || count > 8) continue;
      const auto size = sizes_.find(textureSerials_[s]);
      if (size == sizes_.end()) continue;
      Mapping m;
      m.count = count;
      for (int i = 0; i < count; ++i) {
        m.x[i] = v[i].x;
        m.y[i] = v[i].y;
        // Scaled to the sampled target's pixels so its damage maps directly: u = 0.5 on a 256-wide
        // target becomes 128.
        m.u[i] = (s == 0 ? v[i].u0 : v[i].u1) * static_cast<float>(size->second.first);
        m.v[i] = (s == 0 ? v[i].v0 : v[i].v1) * static_cast<float>(size->second.second);
      }
      op.mapping[s] = static_cast<int>(mappings_.size());
      mappings_.push_back(m);
    }
  }
  pendingOp_ = op;
}

bool CDamageTracker::Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) {
  uint64_t key = 0;
  if (mode_ == Mode::Record) {
    // A clear depends on none of the drawing states.
    key = HashOf(HashOf(HashOf(HashOf(HashOf(HashOf(1, flags), color), z), stencil), viewport_), targetSerial_);
  }
  // A clear may touch the whole target area; when Admit refuses it, the caller still sees success.
  if (!Admit({key, TargetArea(), {0, 0}, {-1, -1}})) return true;
  return inner_->Clear(flags, color, z, stencil);
}

// Nothing is drawn in the record pass, so the inner scene is neither begun nor ended there.
bool CDamageTracker::BeginScene() { return mode_ == Mode::Record ? true : inner_->BeginScene(); }
bool CDamageTracker::EndScene() { return mode_ == Mode::Record ? true : inner_->EndScene(); }

void CDamageTracker::SetAlphaBlendEnable(bool on) {
  // Compared before the base setter stores the new value; only a real change drops the cache.
  stateDirty_ |= blendEnable_ != on;
  RenderStateDevice::SetAlphaBlendEnable(on);
  inner_->SetAlphaBlendEnable(on);
}

void CDamageTracker::SetBlend(BlendOp op, BlendFactor src, BlendFactor dst) {
  stateDirty_ |= blendOp_ != op || srcBlend_ != src || dstBlend_ != dst;
  RenderStateDevice::SetBlend(op, src, dst);
  inner_->SetBlend(op, src, dst);
}

void CDamageTracker::SetTexture(int stage, RenderTexture* texture) {
  // Only what identifies the picture is kept: a texture may go away while
  // it is still bound.
  if (stage >= 0 && stage < kStageCount) {
    const uint64_t serial = texture ? texture->Serial() : 0;
    const uint64_t version = texture ? texture->ContentVersion() : 0;
    stateDirty_ |= textureSerials_[stage] != serial || textureVersions_[stage] != version;
    textureSerials_[stage] = serial;
    textureVersions_[stage] = version;
    textureIsTarget_[stage] = texture && texture->IsRenderTarget();
    // Sampled targets' sizes let Record scale coordinates and let Whole size their damage.
    if (textureIsTarget_[stage]) sizes_[texture->Serial()] = {texture->Width(), texture->Height()};
  }
  // Out-of-range stages still reach the inner device, untracked.
  inner_->SetTexture(stage, texture);
}

void CDamageTracker::SetTextureStage(int stage, const TextureStage& setup) {
  stateDirty_ |= stage < 0 || stage >= kStageCount || !(stages_[stage] == setup);
  RenderStateDevice::SetTextureStage(stage, setup);
  inner_->SetTextureStage(stage, setup);
}

void CDamageTracker::SetSamplerFilter(int stage, TextureFilter min, TextureFilter mag, TextureFilter mip) {
  // The mip filter is neither compared nor hashed.
  stateDirty_ |= stage < 0 || stage >= kStageCount || minFilter_[stage] != min || magFilter_[stage] != mag;
  RenderStateDevice::SetSamplerFilter(stage, min, mag, mip);
  inner_->SetSamplerFilter(stage, min, mag, mip);
}

void CDamageTracker::SetZEnable(bool on) {
  stateDirty_ |= zEnable_ != on;
  RenderStateDevice::SetZEnable(on);
  inner_->SetZEnable(on);
}

void CDamageTracker::SetZWriteEnable(bool on) {
  stateDirty_ |= zWrite_ != on;
  RenderStateDevice::SetZWriteEnable(on);
  inner_->SetZWriteEnable(on);
}

void CDamageTracker::SetFillMode(FillMode mode) {
  stateDirty_ |= fillMode_ != mode;
  RenderStateDevice::SetFillMode(mode);
  inner_->SetFillMode(mode);
}

void CDamageTracker::SetClipPlane(int index, Vec4 plane) {
  // Clip planes and transforms leave stateDirty_ alone: they are not part of StateKey, and the
  // untransformed Draw hashes them itself.
  RenderStateDevice::SetClipPlane(index, plane);
  inner_->SetClipPlane(index, plane);
}

void CDamageTracker::SetClipPlaneEnable(unsigned mask) {
  RenderStateDevice::SetClipPlaneEnable(mask);
  inner_->SetClipPlaneEnable(mask);
}

void CDamageTracker::SetViewport(const Viewport& viewport) {
  // Always dropped, because the kept viewport is whatever the inner device reports after the call.
  stateDirty_ = true;
  inner_->SetViewport(viewport);
  viewport_ = inner_->GetViewport();
}

void CDamageTracker::SetTransform(TransformKind kind, const Matrix4& m) {
  RenderStateDevice::SetTransform(kind, m);
  inner_->SetTransform(kind, m);
}

bool CDamageTracker::Draw(PrimitiveType type, const TransformedVertex* vertices, int vertexCount) {
  // Null or empty lists go straight through, untracked, in every mode.
  if (!vertices || vertexCount <= 0) return inner_->Draw(type, vertices, vertexCount);
  uint64_t key = 0;
  if (mode_ != Mode::Pass) {
    // State key seeded with kind 2 and the primitive type, then the raw vertex bytes, so any
    // changed vertex byte gives a new key.
    key = HashBytes(StateKey(HashOf(2, type)), vertices, sizeof *vertices * static_cast<size_t>(vertexCount));
  }
  Record(key, mode_ == Mode::Pass ? RenderRect{} : Bounds(vertices, vertexCount), vertices, vertexCount);
  if (!Admit(pendingOp_)) return true;
  return inner_->Draw(type, vertices, vertexCount);
}

bool CDamageTracker::Draw(PrimitiveType type, const Vertex* vertices, int vertexCount) {
  if (!vertices || vertexCount <= 0) return inner_->Draw(type, vertices, vertexCount);
  uint64_t key = 0;
  if (mode_ != Mode::Pass) {
    // The transforms and the enabled planes decide where these vertices land. Disabled planes are
    // left out, so their stale values do not split keys.
    uint64_t h = StateKey(HashOf(3, type));
    h = HashOf(h, world_);
    h = HashOf(h, view_);
    h = HashOf(h, projection_);
    h = HashOf(h, clipMask_);
    for (int i = 0; i < kClipPlaneCount; ++i) {
      if (clipMask_ & (1u << i)) h = HashOf(h, clipPlanes_[i]);
    }
    key = HashBytes(h, vertices, sizeof *vertices * static_cast<size_t>(vertexCount));
  }
  // Seen in perspective, a sampled target's change is not followed through
  // the mapping: the draw's whole rectangle counts.
  Record(key, mode_ == Mode::Pass ? RenderRect{} : Bounds(vertices, vertexCount), nullptr, 0);
  if (!Admit(pendingOp_)) return true;
  return inner_->Draw(type, vertices, vertexCount);
}

bool CDamageTracker::ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) {
  return inner_->ReadPixels(target, rect, out);
}

bool CDamageTracker::Reset(int backBufferWidth, int backBufferHeight) {
  // After a reset, the kept states, bound textures and target are re-read or forgotten. The last
  // lists are dropped, so each target's next frame is whole and the back buffer is drawn in full.
  stateDirty_ = true;
  const bool ok = inner_->Reset(backBufferWidth, backBufferHeight);
  params_ = inner_->Params();
  ResetRecordedStates(inner_->BackBufferWidth(), inner_->BackBufferHeight());
  textureSerials_[0] = textureSerials_[1] = 0;
  textureVersions_[0] = textureVersions_[1] = 0;
  textureIsTarget_[0] = textureIsTarget_[1] = false;
  target_ = nullptr;
  targetSerial_ = 0;
  viewport_ = inner_->GetViewport();
  lastOps_.clear();
  fullFrame_ = true;
  ApplyScissor();
  return ok;
}

void CDamageTracker::BeginRecord() {
  mode_ = Mode::Record;
  // lastOps_ and drawnBetween_ survive, since TargetDamage compares against them. With damage_
  // empty, ApplyScissor turns the scissor off.
  ops_.clear();
  mappings_.clear();
  damage_.clear();
  damageState_.clear();
  backDamage_ = {};
  ApplyScissor();
}

RenderRect CDamageTracker::MapDamage(const Op& op, int stage, const RenderRect& damage) const {
  // No mapping (a perspective draw, more than eight corners, or an unknown size): the draw's whole
  // rectangle counts.
  if (op.mapping[stage] < 0) return op.bounds;
  const Mapping& m = mappings_[static_cast<size_t>(op.mapping[stage])];
  // x and y as affine functions of u and v, from three corners that span
  // the texture; every other corner must agree (no perspective).
  for (int a = 0; a + 2 < m.count; ++a) {
    const int b = a + 1, c = a + 2;
    const double du1 = m.u[b] - m.u[a], dv1 = m.v[b] - m.v[a];
    const double du2 = m.u[c] - m.u[a], dv2 = m.v[c] - m.v[a];
    // Near zero when corners a, b and c are collinear in texture space; the next triple is tried.
    const double det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) < 1e-6) continue;
    auto solve = [&](const float* p, double& k0, double& ku, double& kv) {
      const double d1 = p[b] - p[a], d2 = p[c] - p[a];
      // Cramer's rule for p = k0 + ku*u + kv*v through the three corners. A quad showing a target
      // 1:1 at (100,50) gives x0 = 100, xu = 1, xv = 0.
      ku = (d1 * dv2 - d2 * dv1) / det;
      kv = (du1 * d2 - du2 * d1) / det;
      k0 = p[a] - ku * m.u[a] - kv * m.v[a];
    };
    double x0, xu, xv, y0, yu, yv;
    solve(m.x, x0, xu, xv);
    solve(m.y, y0, yu, yv);
    for (int i = 0; i < m.count; ++i) {
      // A corner more than 0.01 pixel off the affine map means the draw is not affine, so the
      // whole bounds count.
      if (std::fabs(x0 + xu * m.u[i] + xv * m.v[i] - m.x[i]) > 0.01 ||
          std::fabs(y0 + yu * m.u[i] + yv * m.v[i] - m.y[i]) > 0.01) {
        return op.bounds;
      }
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double us[2] = {static_cast<double>(damage.left), static_cast<double>(damage.right)};
    const double vs[2] = {static_cast<double>(damage.top), static_cast<double>(damage.bottom)};
    for (int k = 0; k < 4; ++k) {
      // The damage corners, taken as texture coordinates, are mapped to target pixels. In the 1:1
      // example, {10,10,20,20} lands on x 110..120 and y 60..70, and Around widens this to
      // {108,58,123,73}.
      const double x = x0 + xu * us[k & 1] + xv * vs[k >> 1];
      const double y = y0 + yu * us[k & 1] + yv * vs[k >> 1];
      if (k == 0 || x < minX) minX = x;
      if (k == 0 || x > maxX) maxX = x;
      if (k == 0 || y < minY) minY = y;
      if (k == 0 || y > maxY) maxY = y;
    }
    return Intersect(Around(minX, minY, maxX, maxY), op.bounds);
  }
  return op.bounds;
}

RenderRect CDamageTracker::TargetDamage(uint64_t serial) {
  // A state of 0 (operator[]'s default) means not yet computed; results are memoised in damage_.
  const int state = damageState_[serial];
  if (state == 2) return damage_[serial];
  // A target that samples itself, through others: only all of it is sure.
  if (state == 1) return Whole(serial);
  damageState_[serial] = 1;
  RenderRect d;
  auto now = ops_.find(serial);
  if (now == ops_.end()) {
    // Not drawn this frame: unchanged, unless drawn between frames.
    if (drawnBetween_.count(serial)) d = Whole(serial);
  } else if (fullFrame_) {
    // Invalidate, Reset and back-buffer drawing between frames make every drawn target whole.
    d = Whole(serial);
  } else {
    auto last = lastOps_.find(serial);
    if (last == lastOps_.end()) {
      // Drawn now but not last frame: whole.
      d = Whole(serial);
    } else {
      const OpList& a = now->second;
      const OpList& b = last->second;
      size_t head = 0;
      const size_t shorter = std::min(a.size(), b.size());
      while (head < shorter && a[head] == b[head]) ++head;
      size_t tail = 0;
      while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
      for (size_t i = head; i < a.size() - tail; ++i) d = Unite(d, a[i].bounds);
      // Removed old ops count too, since what they drew must be painted over.
      for (size_t i = head; i < b.size() - tail; ++i) d = Unite(d, b[i].bounds);
    }
    // What changed in a sampled target shows through the draws that read it.
    for (const Op& op : now->second) {
      for (int s = 0; s < kStageCount; ++s) {
        if (!op.sampled[s]) continue;
        const RenderRect inner = TargetDamage(op.sampled[s]);
        if (!IsEmpty(inner)) d = Unite(d, MapDamage(op, s, inner));
      }
    }
    // Old and mapped bounds may reach past the target, so the result is cut to its size.
    d = Intersect(d, Whole(serial));
  }
  // Memoised, so other ops that sample this target reuse the result.
  damageState_[serial] = 2;
  damage_[serial] = d;
  return d;
}

bool CDamageTracker::EndRecord() {
  bool changed = false;
  std::vector<uint64_t> serials;
  serials.reserve(ops_.size());
  for (const auto& entry : ops_) serials.push_back(entry.first);
  // Targets that are only sampled are computed along the way, and they count only through the
  // targets that draw them.
  for (uint64_t serial : serials) changed |= !IsEmpty(TargetDamage(serial));
  // Only targets with something to draw stay in the table.
  std::erase_if(damage_, [](const auto& entry) { return IsEmpty(entry.second); });
  auto back = damage_.find(0);
  // Stays empty when the back buffer was not drawn or did not change.
  backDamage_ = back != damage_.end() ? back->second : RenderRect{};
  // This frame's lists become the base for comparison; the old lists swapped out are cleared by
  // the next BeginRecord.
  lastOps_.swap(ops_);
  drawnBetween_.clear();
  fullFrame_ = false;
  // Until BeginDraw or BeginRecord, drawing goes straight through and counts as drawing between
  // frames.
  mode_ = Mode::Pass;
  ApplyScissor();
  return changed;
}

// Admit's draw-pass test, applied to a rectangle the caller gives.
bool CDamageTracker::MayDraw(const RenderRect& rect) const {
  if (mode_ != Mode::Draw) return true;
  auto it = damage_.find(targetSerial_);
  return it != damage_.end() && !IsEmpty(Intersect(rect, it->second));
}

void CDamageTracker::BeginDraw() {
  mode_ = Mode::Draw;
  ApplyScissor();
}

RenderRect CDamageTracker::EndDraw() {
  mode_ = Mode::Pass;
  ApplyScissor();
  return backDamage_;
}

}  // namespace velmora
