/*
 * Owns the render device used for drawing. It picks a backend from the table, puts a
 * CDamageTracker in front of it, and keeps the camera, projection, clip planes, blend and filter
 * states. The constructor sizes the back buffer from the desktop, starts a backend, places the
 * camera, probes which texture sizes are made exactly and applies default states; without a
 * device, the other methods do nothing or fail. A frame runs BeginFrame, the drawing, then Present
 * or PresentPart, each checked against thread_. Reset drops the listeners' device objects, waits
 * until the device accepts a reset, then restores states and objects and invalidates the tracker.
 */
#include "gfx/GraphicsDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "gfx/DamageTracker.h"
#include "platform/BackendTable.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"

namespace velmora {

using namespace platform;

namespace {

// Shown through ShowMessage when no device could be made, or when another backend was taken
// instead of the one asked for.
const char kVersionErrorText[] =
    "インストールされているDirectXのバージョンが古い可能性があります。\nMicrosoftのページより、最新版をダウンロード、"
    "インストールしてください。";
const char kVersionErrorCaption[] = "DirectX Version error.";
const char kEmulationText[] = "DirectXをエミュレーションモードで生成しました。";
const char kEmulationCaption[] = "Function Error.";

// Reset and texture creation give up after this many tries rather than
// block the window thread.
constexpr int kResetTries = 100;
// At most 100 waits of 10 ms, about a second.
constexpr uint32_t kResetWaitMs = 10;
constexpr int kTextureTries = 3;

struct DVec3 {
  double x = 0, y = 0, z = 0;
};

// The smallest power of two not below v, capped at 2^30 so the shift cannot overflow: 300 gives
// 512, and 0 or 1 give 1.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

void CGraphicsDevice::BackBufferSizeForDesktop(int desktopWidth, int desktopHeight, int* width, int* height) {
  if (desktopWidth <= 0 || desktopHeight <= 0) {
    *width = kScreenWidth;
    *height = kScreenHeight;
    return;
  }
  // A desktop whose height-to-width ratio is at least 0.5625 keeps its width, and the height is
  // derived from it; a wider one keeps its height. For example, 1920x1200 gives 0.625, so the
  // width stays 1920. The products go through int64_t so they cannot overflow before the division.
  if (static_cast<double>(desktopHeight) / desktopWidth >= 0.5625) {
    *width = desktopWidth;
    *height = static_cast<int>(static_cast<int64_t>(desktopWidth) * kScreenHeight / kScreenWidth);
  } else {
    *width = static_cast<int>(static_cast<int64_t>(desktopHeight) * kScreenWidth / kScreenHeight);
    *height = desktopHeight;
  }
}

uint32_t CGraphicsDevice::TextureBudgetFor(uint64_t textureMemory) {
  // A quarter of the reported texture memory, capped: above 0x10000000 bytes (256 MiB) the budget
  // is 0x4000000 (64 MiB), while 128 MiB gives 32 MiB.
  uint64_t m = textureMemory & ~uint64_t{3};
  if (m > 0x10000000u) return 0x4000000u;
  return static_cast<uint32_t>(textureMemory / 4);
}

TextureFilter CGraphicsDevice::FilterFromSetting(int value) {
  switch (value) {
    case 0:
      return TextureFilter::None;
    case 2:
      return TextureFilter::Linear;
    case 3:
      return TextureFilter::Anisotropic;
    // Setting 1 and any unknown value give point filtering.
    default:
      return TextureFilter::Point;
  }
}

CGraphicsDevice::CGraphicsDevice(const GraphicsOptions& options) : options_(options) {
  BackBufferSizeForDesktop(options_.desktopWidth, options_.desktopHeight, &backBufferWidth_, &backBufferHeight_);

  // A headless run that names no backend of the table takes the reference
  // device: it has no window for a hardware one.
  std::string asked = options_.renderer;
  const auto backends = RenderBackends();
  if (std::none_of(backends.begin(), backends.end(), [&](const RenderBackend& b) { return asked == b.name; })) {
    asked = options_.headless ? "soft" : "";
  }
  bool chosen = false, fellBack = false, silent = false;
  // The callback returns false when the backend fails to create, or when it is not the one asked
  // for, reports a software rasterizer and is not the table's last entry. Otherwise it keeps the
  // backend.
  const RenderBackend* started = StartBackend(backends, asked, [&](const RenderBackend& backend) {
    if (!CreateBackend(backend.name)) {
      fellBack = true;
      return false;
    }
    chosen = asked == backend.name;
    if (!chosen && device_->Caps().softwareRasterizer && &backend != &backends.back()) {
      device_.reset();
      tracker_ = nullptr;
      silent = true;  // the software OpenGL is slower than our own
      return false;
    }
    return true;
  });
  if (started) {
    // The hardware entries of the creation table differ only in vertex
    // processing, which OpenGL does not distinguish: one attempt stands for
    // all of them, entry 4 is the reference device.
    creationAttempt_ = backend_ == "soft" ? 4 : (options_.bTAndL ? 1 : 3);
    // Only when some backend failed, the one finally taken was not the one asked for, and no
    // software backend was skipped.
    if (!chosen && fellBack && !silent) ShowMessage(kEmulationText, kEmulationCaption);
  }
  // No backend started: the object stays without a device.
  if (!device_) {
    ShowMessage(kVersionErrorText, kVersionErrorCaption);
    return;
  }

  // The eye sits one screen width before the screen centre, looking at it, with y pointing down.
  SetCameraEye(kScreenCentreX, kScreenCentreY, -kScreenWidth);
  SetCameraTarget(kScreenCentreX, kScreenCentreY, 0);
  SetCameraUp(0, -1, 0);

  // Capability probes: does the device make textures at exactly these sizes?
  if (auto probe = device_->CreateTexture(31, 15, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::None)) {
    nonPow2_ = probe->Width() == 31 && probe->Height() == 15;
  }
  if (auto probe = device_->CreateTexture(32, 16, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::None)) {
    nonSquare_ = probe->Width() == 32 && probe->Height() == 16;
  }

  RestoreState();
  clipRect_ = {0, 0, kScreenWidth, kScreenHeight};
  outputRect_ = {0, 0, kScreenWidth, kScreenHeight};
  textureBudget_ = TextureBudgetFor(device_->Caps().textureMemory);
  if (options_.writeSystemReport) options_.writeSystemReport(*this);
}

CGraphicsDevice::~CGraphicsDevice() = default;

bool CGraphicsDevice::CreateBackend(const std::string& name) {
  RenderDeviceParams params = options_.softTuning;
  params.backBufferWidth = backBufferWidth_;
  params.backBufferHeight = backBufferHeight_;
  // Headless runs get no window and no picture callbacks.
  params.nativeWindow = options_.headless ? nullptr : options_.nativeWindow;
  if (!options_.headless) params.showPicture = options_.showPicture;
  if (!options_.headless) params.showPicturePart = options_.showPicturePart;
  std::unique_ptr<RenderDevice> inner = CreateRenderDevice(name, params);
  if (!inner) return false;
  // device_ owns the tracker; tracker_ is a plain pointer to it for the tracker-only calls and
  // lives exactly as long as device_.
  auto tracker = std::make_unique<CDamageTracker>(std::move(inner));
  tracker_ = tracker.get();
  device_ = std::move(tracker);
  backend_ = name;
  return true;
}

void CGraphicsDevice::ShowMessage(const char* utf8Text, const char* utf8Caption) {
  if (!options_.showMessage) return;
  // Converted with Utf8ToSjis; when that gives no value, the UTF-8 text is passed as it is.
  options_.showMessage(Utf8ToSjis(utf8Text).value_or(utf8Text), Utf8ToSjis(utf8Caption).value_or(utf8Caption));
}

TextureFormat CGraphicsDevice::BackBufferFormat() const {
  return device_ ? device_->BackBufferFormat() : TextureFormat::X8R8G8B8;
}

void CGraphicsDevice::RestoreState() {
  if (!device_) return;
  // Other back-buffer formats leave color16_ as it was.
  switch (device_->BackBufferFormat()) {
    case TextureFormat::X8R8G8B8:
      color16_ = false;
      break;
    case TextureFormat::R5G6B5:
      color16_ = true;
      break;
    default:
      break;
  }
  // The default states, set again after every reset.
  device_->SetFillMode(FillMode::Solid);
  device_->SetZEnable(true);
  device_->SetZWriteEnable(true);
  device_->SetAlphaBlendEnable(true);
  device_->SetBlend(BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
  for (int stage = 0; stage < kStageCount; ++stage) ApplyFilterSetting(stage);
}

void CGraphicsDevice::ApplyFilterSetting(int stage) {
  if (!device_) return;
  TextureFilter f = FilterFromSetting(options_.iD3DTEXF);
  device_->SetSamplerFilter(stage, f, f, f);
}

bool CGraphicsDevice::BeginFrame() {
  thread_.Check("the graphics device");
  if (!device_) return false;
  // Three separate clears before the scene begins; through the tracker, each one is an op of its
  // own.
  device_->Clear(kClearStencil, 0, 1.0f, 0);
  device_->Clear(kClearDepth, 0, 1.0f, 0);
  device_->Clear(kClearTarget, 0x00000000u, 1.0f, 0);
  if (!device_->BeginScene()) return false;
  // View and projection are re-sent to the device every frame.
  RebuildView();
  projection_ = Matrix4::PerspectiveFovRH(2 * std::atan(0.36f), 1.7777778f, 1.0f, 1000.0f);
  device_->SetTransform(TransformKind::View, view_);
  device_->SetTransform(TransformKind::Projection, projection_);
  return true;
}

bool CGraphicsDevice::Present() {
  thread_.Check("the graphics device");
  if (!device_) return false;
  device_->EndScene();
  return device_->Present({outputRect_.left, outputRect_.top, outputRect_.right, outputRect_.bottom});
}

bool CGraphicsDevice::PresentPart(const GdRect& dirty) {
  thread_.Check("the graphics device");
  if (!device_) return false;
  device_->EndScene();
  return device_->PresentPart({outputRect_.left, outputRect_.top, outputRect_.right, outputRect_.bottom},
                              {dirty.left, dirty.top, dirty.right, dirty.bottom});
}

void CGraphicsDevice::SetBlendMode(int mode) {
  if (!device_) return;
  struct Mode {
    BlendOp op;
    BlendFactor src, dst;
  };
  static const Mode kModes[7] = {
      {BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
      {BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::DestAlpha},
      {BlendOp::RevSubtract, BlendFactor::SrcAlpha, BlendFactor::DestAlpha},
      {BlendOp::Add, BlendFactor::DestColor, BlendFactor::Zero},
      {BlendOp::Add, BlendFactor::One, BlendFactor::One},
      {BlendOp::Add, BlendFactor::DestColor, BlendFactor::One},
      {BlendOp::Add, BlendFactor::SrcAlpha, BlendFactor::InvSrcColor},
  };
  // Modes outside 0..6 leave the blend unchanged.
  if (mode < 0 || mode > 6) return;
  device_->SetBlend(kModes[mode].op, kModes[mode].src, kModes[mode].dst);
}

void CGraphicsDevice::SetClipRect(const GdRect* rect) {
  if (!device_) return;
  if (!rect) {
    device_->SetClipPlaneEnable(0);
    clipRect_ = {0, 0, kScreenWidth, kScreenHeight};
    return;
  }
  // In double precision: the planes must cut at the pixel edges exactly.
  const double l = rect->left * 2.0 / kScreenWidth - 1, r = rect->right * 2.0 / kScreenWidth - 1;
  const double t = -(rect->top * 2.0 / kScreenHeight - 1), b = -(rect->bottom * 2.0 / kScreenHeight - 1);
  platform::MatrixD vp, inv;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      vp[i][j] = 0;
      // vp is view times projection in doubles; its inverse takes a -1..1 point with depth back to
      // the space the view matrix starts from.
      for (int k = 0; k < 4; ++k) vp[i][j] += static_cast<double>(view_.m[i][k]) * projection_.m[k][j];
    }
  }
  // A singular matrix leaves the planes and clipRect_ as they were.
  if (!platform::InverseDouble(vp, &inv, 1e-300)) return;
  auto world = [&](double x, double y, double z) {
    DVec3 p;
    // The point is a row vector times inv, divided by w.
    double w = x * inv[0][3] + y * inv[1][3] + z * inv[2][3] + inv[3][3];
    p.x = (x * inv[0][0] + y * inv[1][0] + z * inv[2][0] + inv[3][0]) / w;
    p.y = (x * inv[0][1] + y * inv[1][1] + z * inv[2][1] + inv[3][1]) / w;
    p.z = (x * inv[0][2] + y * inv[1][2] + z * inv[2][2] + inv[3][2]) / w;
    return p;
  };
  // The rectangle's centre at mid depth, which decides the inside of every plane.
  const DVec3 inside = world((l + r) / 2, (t + b) / 2, 0.5);
  auto plane = [&](DVec3 a, DVec3 b2, DVec3 c) {
    DVec3 u{b2.x - a.x, b2.y - a.y, b2.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    DVec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    double d = -(n.x * a.x + n.y * a.y + n.z * a.z);
    // Negating both n and d keeps the same plane but puts the inside on its positive side.
    if (n.x * inside.x + n.y * inside.y + n.z * inside.z + d < 0) n = {-n.x, -n.y, -n.z}, d = -d;
    return Vec4{static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), static_cast<float>(d)};
  };
  // Each edge plane passes through two corners at depth 0 and one at depth 1.
  const DVec3 lt0 = world(l, t, 0), lb0 = world(l, b, 0), rt0 = world(r, t, 0), rb0 = world(r, b, 0);
  const DVec3 lt1 = world(l, t, 1), rb1 = world(r, b, 1);
  device_->SetClipPlane(0, plane(lt0, lb0, lt1));  // left
  device_->SetClipPlane(1, plane(rt0, rb0, rb1));  // right
  device_->SetClipPlane(2, plane(lt0, rt0, lt1));  // top
  device_->SetClipPlane(3, plane(lb0, rb0, rb1));  // bottom
  // Mask 15 enables planes 0 to 3.
  device_->SetClipPlaneEnable(15);
  clipRect_ = *rect;
}

void CGraphicsDevice::SetViewport(const GdRect* rect) {
  if (!device_) return;
  Viewport vp{0, 0, kScreenWidth, kScreenHeight, 0.0f, 1.0f};
  // A null rectangle gives the full screen; depth always spans 0 to 1.
  if (rect) vp = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0.0f, 1.0f};
  device_->SetViewport(vp);
}

void CGraphicsDevice::RebuildView() { view_ = Matrix4::LookAtRH(eye_, target_, up_); }

void CGraphicsDevice::SetCameraEye(float x, float y, float z) {
  eye_ = {x, y, z};
  RebuildView();
  // Sent at once, so the new camera reaches the next draw.
  if (device_) device_->SetTransform(TransformKind::View, view_);
}

void CGraphicsDevice::SetCameraTarget(float x, float y, float z) {
  target_ = {x, y, z};
  RebuildView();
  if (device_) device_->SetTransform(TransformKind::View, view_);
}

void CGraphicsDevice::SetCameraUp(float x, float y, float z) {
  up_ = {x, y, z};
  RebuildView();
  if (device_) device_->SetTransform(TransformKind::View, view_);
}

std::unique_ptr<RenderTexture> CGraphicsDevice::MakeTexture(int width, int height, TextureUsage usage,
                                                            TextureFormat format, TexturePool pool) {
  if (!device_ || width <= 0 || height <= 0) return nullptr;
  // Without non-square support, 300x100 becomes 300x300; where powers of two are needed, it then
  // becomes 512x512.
  if (!nonSquare_) width = height = std::max(width, height);
  if (!nonPow2_ || options_.bIsPow2Conditional) width = height = NextPowerOfTwo(std::max(width, height));
  // Render targets take the back-buffer format, whatever format was asked for.
  if (usage == TextureUsage::RenderTarget) format = device_->BackBufferFormat();
  return device_->CreateTexture(width, height, format, pool, usage);
}

std::unique_ptr<RenderTexture> CGraphicsDevice::MakeImageTexture(int width, int height, bool renderTarget) {
  // Each try repeats the same request; after kTextureTries failures the result is null.
  for (int attempt = 0; attempt < kTextureTries; ++attempt) {
    std::unique_ptr<RenderTexture> t;
    if (renderTarget) {
      t = MakeTexture(width, height, TextureUsage::RenderTarget, TextureFormat::A8R8G8B8, TexturePool::Default);
    } else {
      t = MakeTexture(width, height, TextureUsage::None,
                      options_.b16BitTexture ? TextureFormat::A4R4G4B4 : TextureFormat::A8R8G8B8,
                      options_.bTextureManaged ? TexturePool::Managed : TexturePool::Default);
    }
    if (t) return t;
  }
  return nullptr;
}

void CGraphicsDevice::SetOutputRect(const GdRect& rect) {
  thread_.Check("the graphics device");
  // Only right and bottom are clamped to the back buffer.
  outputRect_ = {rect.left, rect.top, std::min(rect.right, backBufferWidth_), std::min(rect.bottom, backBufferHeight_)};
  if (tracker_) tracker_->Invalidate();
}

void CGraphicsDevice::AddResetListener(IDeviceResetListener* listener) {
  // Null and duplicate listeners are ignored.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void CGraphicsDevice::RemoveResetListener(IDeviceResetListener* listener) {
  // Removes every occurrence; removing an unknown listener does nothing.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void CGraphicsDevice::DropDeviceObjects() {
  for (IDeviceResetListener* l : listeners_) l->DropDeviceObjects();
}

void CGraphicsDevice::RestoreDeviceObjects() {
  for (IDeviceResetListener* l : listeners_) l->RestoreDeviceObjects();
}

bool CGraphicsDevice::Reset() {
  thread_.Check("the graphics device");
  if (!device_) return false;
  // Listeners let go of their device objects before any reset, and get them back only after the
  // states are restored.
  DropDeviceObjects();
  bool ok = true;
  for (int tries = 0; tries < kResetTries; ++tries) {
    CooperativeLevel level = device_->TestCooperativeLevel();
    // Ok ends the loop. NotReset tries a reset and, on success, checks again without waiting. Any
    // other level, or a failed reset, waits 10 ms.
    if (level == CooperativeLevel::Ok) break;
    if (level == CooperativeLevel::NotReset) {
      ok = device_->Reset(backBufferWidth_, backBufferHeight_);
      if (ok) continue;
    }
    SleepMs(kResetWaitMs);
  }
  RestoreState();
  clipRect_ = {0, 0, kScreenWidth, kScreenHeight};  // the reset switched the planes off
  RestoreDeviceObjects();
  // Whatever the back buffer holds now, the next frame draws it all.
  if (tracker_) tracker_->Invalidate();
  // The result of the last reset attempt, or true when none was needed; states and objects are
  // restored even after all tries run out.
  return ok;
}

}  // namespace velmora
