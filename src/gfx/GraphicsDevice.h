// CGraphicsDevice: the render device of the whole program on the 1024x576
// logical screen.
//
// Created once at start-up by the device set (window thread), before any
// layer exists; destroyed at shutdown after the layer tree and the texture
// cache. Between BeginFrame and Present only the frame thread uses it; Reset
// and SetOutputRect run on the window thread while the frame thread is
// paused; debug builds check this at those four entry points
// (platform::ThreadAffinity). The render device it owns is handed out to
// layers for drawing (GetDevice); it stays the same object for the device's
// life, and a Reset returns its states to those of RestoreState.
//
// Backend choice: the backend named in GraphicsOptions::renderer, alone;
// a headless run that names none takes the reference device. Otherwise the
// render backends of the platform are tried best first (the creation
// table's entries 1 to 3, from 1 with bTAndL or else from 3, are the
// hardware device "gl", entry 4 the reference device "soft"); falling back
// to the reference device is announced with the emulation-mode message.
// Where the OpenGL reports that it rasterizes in software, "soft" is faster
// and is chosen silently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"
#include "platform/ScreenSize.h"
#include "platform/ThreadAffinity.h"

namespace velmora {

class CDamageTracker;

struct GdRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const GdRect&) const = default;
};

// Objects that hold default-pool textures: told to drop them before a reset
// and to rebuild them after (the texture cache, movie textures).
class IDeviceResetListener {
 public:
  virtual ~IDeviceResetListener() = default;
  virtual void DropDeviceObjects() = 0;
  virtual void RestoreDeviceObjects() = 0;
};

// What the device takes from the start-up settings and the window.
struct GraphicsOptions {
  // DXConfig.ini values the graphics subsystem reads.
  bool bTAndL = false;
  bool b16BitTexture = false;
  bool bHarfSizeTexture = false;
  bool bIsPow2Conditional = false;
  bool bNoVRamCache = false;
  bool bTextureManaged = true;
  int iD3DTEXF = 0;
  int iMultiSampleType = 0;

  // "" chooses by the rules above; "soft" or "gl" forces a backend.
  std::string renderer;
  // No window: the reference device, no message, nothing shown.
  bool headless = false;
  // The desktop size; the back buffer is the largest 16:9 rectangle in it.
  int desktopWidth = 1920, desktopHeight = 1080;
  // The main window, as the window layer hands it to the render device.
  void* nativeWindow = nullptr;
  // Where the reference device shows its pictures (a window's PostPicture).
  std::function<void(const uint32_t* pixels, int width, int height, int stride)> showPicture;
  // The same for a picture of which only `dirty` changed.
  std::function<void(const uint32_t* pixels, int width, int height, int stride, const platform::RenderRect& dirty)>
      showPicturePart;
  // Reference-device tuning for tests (see RenderDeviceParams).
  platform::RenderDeviceParams softTuning;

  // Shows a system-modal message box (Shift-JIS text and caption); null
  // shows nothing.
  std::function<void(const std::string& text, const std::string& caption)> showMessage;
  // The system report, written as the last step of creation.
  std::function<void(class CGraphicsDevice&)> writeSystemReport;
};

class CGraphicsDevice {
 public:
  explicit CGraphicsDevice(const GraphicsOptions& options);
  ~CGraphicsDevice();
  CGraphicsDevice(const CGraphicsDevice&) = delete;
  CGraphicsDevice& operator=(const CGraphicsDevice&) = delete;

  // Whether creation succeeded; without a device every operation fails.
  bool HasDevice() const { return device_ != nullptr; }
  platform::RenderDevice* GetDevice() const { return device_.get(); }
  const GraphicsOptions& Options() const { return options_; }
  // "soft" or "gl".
  const std::string& BackendName() const { return backend_; }

  // Clears stencil, depth and target, begins the scene, sets view and
  // projection from the camera. False when the scene could not begin.
  bool BeginFrame();
  // Ends the scene and presents the output rectangle of the back buffer to
  // the whole window. False when the device is lost.
  bool Present();
  // The same when only `dirty` (back-buffer pixels) changed since the last
  // present.
  bool PresentPart(const GdRect& dirty);
  // What decides which part of a frame must be drawn (null without a
  // device); it is also the device GetDevice hands out.
  CDamageTracker* Tracker() const { return device_ ? tracker_ : nullptr; }

  // Blend modes 0-6 (normal, additive by destination alpha, subtractive,
  // multiply, add, multiply-add, screen-like); other values are ignored.
  void SetBlendMode(int mode);
  // Clips drawing of untransformed geometry to a logical rectangle through
  // four user clip planes; null switches clipping off.
  void SetClipRect(const GdRect* rect);
  GdRect GetClipRect() const { return clipRect_; }
  // Null: the whole logical screen.
  void SetViewport(const GdRect* rect);

  void SetCameraEye(float x, float y, float z);
  void SetCameraTarget(float x, float y, float z);
  void SetCameraUp(float x, float y, float z);
  const platform::Vec3& GetCameraEye() const { return eye_; }
  const platform::Vec3& GetCameraTarget() const { return target_; }
  const platform::Matrix4& GetViewMatrix() const { return view_; }
  const platform::Matrix4& GetProjectionMatrix() const { return projection_; }

  // Texture creation with the program's size rules; null on failure.
  std::unique_ptr<platform::RenderTexture> MakeTexture(int width, int height, platform::TextureUsage usage,
                                                       platform::TextureFormat format, platform::TexturePool pool);
  std::unique_ptr<platform::RenderTexture> MakeImageTexture(int width, int height, bool renderTarget);

  // The back-buffer region that is presented: (left, top, min(right, back
  // buffer width), min(bottom, back buffer height)). The root layer reads
  // it back with GetOutputRect.
  void SetOutputRect(const GdRect& rect);
  GdRect GetOutputRect() const { return outputRect_; }

  // Drops default-pool objects through the listeners, resets the device
  // while it is not usable (a bounded number of tries), restores the states
  // and the listeners' objects. Returns whether the last reset succeeded.
  bool Reset();
  // The state setup of creation (also after every reset).
  void RestoreState();

  void AddResetListener(IDeviceResetListener* listener);
  void RemoveResetListener(IDeviceResetListener* listener);
  void DropDeviceObjects();
  void RestoreDeviceObjects();

  // The sampler filter the iD3DTEXF setting stands for (0 none, 2 linear,
  // 3 anisotropic, anything else point).
  static platform::TextureFilter FilterFromSetting(int value);
  // Sets minification, magnification and mip filter of a stage from the
  // setting.
  void ApplyFilterSetting(int stage);

  int BackBufferWidth() const { return backBufferWidth_; }
  int BackBufferHeight() const { return backBufferHeight_; }
  platform::TextureFormat BackBufferFormat() const;
  uint32_t GetTextureBudget() const { return textureBudget_; }
  int GetCreationAttempt() const { return creationAttempt_; }
  bool IsNonSquareSupported() const { return nonSquare_; }
  bool IsNonPow2Supported() const { return nonPow2_; }
  bool Is16BitColor() const { return color16_; }

  // The largest 16:9 rectangle that fits a desktop (integer arithmetic).
  static void BackBufferSizeForDesktop(int desktopWidth, int desktopHeight, int* width, int* height);
  // The budget for a texture-memory estimate: 64 MiB above 256 MiB, else a
  // quarter.
  static uint32_t TextureBudgetFor(uint64_t textureMemory);

 private:
  void RebuildView();
  void ShowMessage(const char* utf8Text, const char* utf8Caption);
  bool CreateBackend(const std::string& name);

  GraphicsOptions options_;
  std::unique_ptr<platform::RenderDevice> device_;
  CDamageTracker* tracker_ = nullptr;  // device_, when there is one
  std::string backend_;
  platform::Vec3 eye_{kScreenCentreX, kScreenCentreY, -kScreenWidth}, target_{kScreenCentreX, kScreenCentreY, 0},
      up_{0, -1, 0};
  platform::Matrix4 view_, projection_;
  uint32_t textureBudget_ = 0;
  int creationAttempt_ = 0;
  bool nonSquare_ = false;
  bool color16_ = false;
  bool nonPow2_ = false;
  GdRect clipRect_{0, 0, kScreenWidth, kScreenHeight};
  GdRect outputRect_{0, 0, kScreenWidth, kScreenHeight};
  int backBufferWidth_ = 0, backBufferHeight_ = 0;
  platform::ThreadAffinity thread_;
  std::vector<IDeviceResetListener*> listeners_;
};

}  // namespace velmora
