// SDL2 window backend.
//
// [x] one resizable window; full screen as one borderless window over the
//     monitor (the render device draws the bars, see GetNativeClientArea)
// [x] keys as virtual-key codes (WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP with Alt or
//     F10), characters as Shift-JIS bytes (WM_CHAR), wheel, extra buttons,
//     close, sizing (WM_SIZING after the fact), maximize (WM_SYSCOMMAND)
// [x] the menu strip: two pop-up windows (strip and open submenu) drawn
//     with the system's Japanese Gothic face through fontconfig and FreeType
// [x] message boxes: a small window of our own with its modal loop
// [ ] native menus, display-mode changes: there are none here
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/WindowKeys.h"

namespace velmora::platform {

// WindowSdlDisplay.cpp: the connection's descriptor, -1 when there is none
// this code knows how to wait on.
int DisplayConnectionFd(SDL_Window* window);

namespace {

const char kWindowDataKey[] = "velmora.window";
// The longest idle wait while another thread shares the connection:
// events it read on the way are taken within this time.
constexpr uint32_t kSharedConnectionWaitMs = 10;

// Decodes one UTF-8 sequence; returns its code point and advances `i`.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  ++i;
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The face the menu strip is drawn with.
class StripFont {
 public:
  StripFont() {
    if (FT_Init_FreeType(&library_) != 0) return;
    std::string file = FindFontFile();
    if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    FT_Set_Pixel_Sizes(face_, 0, kPixelSize);
  }
  ~StripFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  StripFont(const StripFont&) = delete;
  StripFont& operator=(const StripFont&) = delete;

  int Measure(const std::string& text) {
    if (!face_) return static_cast<int>(text.size()) * kPixelSize / 2;
    int width = 0;
    for (size_t i = 0; i < text.size();) {
      if (FT_Load_Char(face_, NextCodePoint(text, i), FT_LOAD_DEFAULT) == 0) width += face_->glyph->advance.x >> 6;
    }
    return width;
  }

  // Draws text with its baseline-box top at (x, y) onto an ARGB8888 surface.
  void Draw(SDL_Surface* surface, const std::string& text, int x, int y, uint32_t color) {
    if (!face_ || SDL_LockSurface(surface) != 0) return;
    int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
    for (size_t i = 0; i < text.size();) {
      if (FT_Load_Char(face_, NextCodePoint(text, i), FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face_->glyph->bitmap;
      int gx = x + face_->glyph->bitmap_left;
      int gy = y + ascent - face_->glyph->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        int py = gy + static_cast<int>(row);
        if (py < 0 || py >= surface->h) continue;
        auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + py * surface->pitch);
        for (unsigned col = 0; col < bm.width; ++col) {
          int px = gx + static_cast<int>(col);
          if (px < 0 || px >= surface->w) continue;
          unsigned a = bm.buffer[row * bm.pitch + col];
          if (a == 0) continue;
          uint32_t d = line[px];
          auto mix = [&](int shift) {
            unsigned dc = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
            return ((sc * a + dc * (255 - a)) / 255) << shift;
          };
          line[px] = 0xFF000000u | mix(16) | mix(8) | mix(0);
        }
      }
      x += face_->glyph->advance.x >> 6;
    }
    SDL_UnlockSurface(surface);
  }

 private:
  static constexpr int kPixelSize = 13;

  static std::string FindFontFile() {
    std::string result;
    if (!FcInit()) return result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    if (!pattern) return result;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pattern, &res);
    if (match) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        result = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

class SdlWindow final : public Window {
 public:
  SdlWindow() = default;
  ~SdlWindow() override {
    DestroyStrip();
    bool usedFonts = font_ != nullptr;
    font_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (wakeFd_ >= 0) close(wakeFd_);
    // The video subsystem stays initialised to the end of the process: its
    // libraries stay loaded, so that what they keep is still theirs when
    // the process ends. The font configuration goes with the window, its
    // only user at this point of the shutdown.
    if (usedFonts) FcFini();
  }

  bool Create(const WindowOptions& options, std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Window surfaces are plain memory put on the screen by the window
    // system: otherwise the library would draw them through an OpenGL
    // renderer of its own and recreate the window for it, under the render
    // device's feet.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (options.openGl) flags |= SDL_WINDOW_OPENGL;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.clientWidth, options.clientHeight, flags);
    if (!window_) {
      if (error) *error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    displayFd_ = DisplayConnectionFd(window_);
    SDL_SetWindowData(window_, kWindowDataKey, static_cast<Window*>(this));
    windowId_ = SDL_GetWindowID(window_);
    SetClientAreaState({0, 0, options.clientWidth, options.clientHeight});
    lastWidth_ = options.clientWidth;
    lastHeight_ = options.clientHeight;
    return true;
  }

  void SetTitle(const std::string& utf8) override {
    if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
  }
  std::string GetTitle() const override { return window_ ? SDL_GetWindowTitle(window_) : ""; }

  void Show() override {
    if (!window_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }

  // Only hides: a render device may still present into the window until
  // shutdown deletes it, after which the destructor frees the window.
  void Destroy() override {
    DestroyStrip();
    if (window_) SDL_HideWindow(window_);
    foreground_ = false;
  }

  WindowRect GetMonitorRect() const override {
    SDL_Rect r{0, 0, kScreenWidth, kScreenHeight};
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &r) != 0) r = {0, 0, kScreenWidth, kScreenHeight};
    return {r.x, r.y, r.w, r.h};
  }

  bool SetFullScreen(bool on, const WindowRect& picture) override {
    if (!window_ || on == fullScreen_.load()) return on == fullScreen_.load();
    if (on) {
      SDL_GetWindowPosition(window_, &savedRect_.x, &savedRect_.y);
      SDL_GetWindowSize(window_, &savedRect_.width, &savedRect_.height);
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
      fullScreen_ = true;
      SetClientAreaState(picture);
    } else {
      if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
      fullScreen_ = false;
      SDL_SetWindowSize(window_, savedRect_.width, savedRect_.height);
      SDL_SetWindowPosition(window_, savedRect_.x, savedRect_.y);
      SetClientAreaState({0, 0, savedRect_.width, savedRect_.height});
      lastWidth_ = savedRect_.width;
      lastHeight_ = savedRect_.height;
    }
    PlaceStrip();
    return true;
  }

  void SetClientSize(int width, int height) override {
    if (!window_ || fullScreen_.load() || width <= 0 || height <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w == width && h == height) return;
    SDL_SetWindowSize(window_, width, height);
    // The size reported back by the system arrives as a size event.
  }

  void SetMenu(const Menu& menu) override {
    menu_ = menu;
    openIndex_ = -1;
    Redraw();
  }

  void ShowMenuStrip(bool show) override {
    if (show == stripShown_.load()) return;
    if (show) {
      if (!strip_) CreateStrip();
      if (!strip_) return;
      stripShown_ = true;
      PlaceStrip();
      SDL_ShowWindow(strip_);
      Redraw();
    } else {
      CloseMenu();
      stripShown_ = false;
      if (strip_) SDL_HideWindow(strip_);
    }
  }

  // The box is a small window of its own, drawn like the menu strip (this
  // system's SDL has no message box of its own that works everywhere). It
  // runs a modal loop on the window thread; the main window takes no input
  // meanwhile. Asked from another thread, the box is handed to the window
  // thread to show and the first button is the answer.
  int ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                     MessageBoxIcon icon, bool owned) override {
    (void)icon;
    const int first = buttons == MessageBoxButtons::YesNo ? IDYES : IDOK;
    if (std::this_thread::get_id() != windowThread_) {
      {
        std::lock_guard lock(boxMutex_);
        pendingBoxes_.push_back({text, caption, owned});
      }
      WakeUp();
      return first;
    }
    return RunBox(text, caption, buttons, owned);
  }

  bool SetClipboardText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }

  void* NativeHandle() const override { return window_; }

  void SetCursorPos(int x, int y) override {
    SetCursorState(x, y);
    {
      std::lock_guard lock(warpMutex_);
      warpPending_ = true;
      warpX_ = x;
      warpY_ = y;
    }
    WakeUp();
  }

  void WaitForMessage(uint32_t timeoutMs) override {
    if (displayFd_ < 0 || wakeFd_ < 0) {
      SleepMs(1);
      return;
    }
    // Until the window system sends something or WakeUp writes.
    if (connectionShared_.load()) timeoutMs = std::min(timeoutMs, kSharedConnectionWaitMs);
    pollfd fds[2] = {{displayFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(timeoutMs));
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    }
  }

 protected:
  void WakeUp() override {
    // The window thread sees what it posts itself at its next look. (The
    // library's own wake-up is not used: it sends to whichever window is
    // newest over a second connection and ends the process when that
    // window has just gone.)
    if (wakeFd_ < 0 || std::this_thread::get_id() == windowThread_) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  }

  void PumpEvents() override {
    {
      std::unique_lock lock(warpMutex_);
      if (warpPending_ && window_) {
        warpPending_ = false;
        WindowRect area = GetClientArea();
        int x = warpX_ + area.x, y = warpY_ + area.y;
        lock.unlock();
        SDL_WarpMouseInWindow(window_, x, y);
      }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    ShowPicture(false);
    std::vector<PendingBox> boxes;
    {
      std::lock_guard lock(boxMutex_);
      boxes.swap(pendingBoxes_);
    }
    for (const PendingBox& b : boxes) RunBox(b.text, b.caption, MessageBoxButtons::Ok, b.owned);
  }

 private:
  // ---- events ----

  void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.windowID == windowId_ || e.key.windowID == 0) HandleKey(e.key);
        break;
      case SDL_TEXTINPUT:
        if (e.text.windowID == windowId_ && !(SDL_GetModState() & KMOD_ALT) && !keyboardMenu_) HandleText(e.text);
        break;
      case SDL_MOUSEMOTION:
        HandleMotion(e.motion.windowID, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        HandleButton(e.button);
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.windowID == windowId_ && e.wheel.y != 0) {
          int cx = 0, cy = 0;
          GetCursorPos(cx, cy);
          uintptr_t w = (static_cast<uintptr_t>(static_cast<uint16_t>(e.wheel.y * WHEEL_DELTA)) << 16) | KeyFlags();
          PostMessage(WM_MOUSEWHEEL, w, MakeLParam(cx, cy));
        }
        break;
      default:
        break;
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& w) {
    if (w.windowID != windowId_) {
      if (strip_ && w.windowID == SDL_GetWindowID(strip_) && w.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
      if (drop_ && w.windowID == SDL_GetWindowID(drop_) && w.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
      return;
    }
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        PostMessage(WM_CLOSE);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        ShowPicture(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        foreground_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        foreground_ = false;
        // Keys released while away never arrive: forget them.
        for (int vk = 1; vk < 256; ++vk) SetKeyState(vk, false);
        CloseMenu();
        break;
      case SDL_WINDOWEVENT_MAXIMIZED:
        // Maximizing toggles full screen, as the game's maximize command does.
        SDL_RestoreWindow(window_);
        PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        HandleResize(w.data1, w.data2);
        break;
      case SDL_WINDOWEVENT_MOVED:
        PlaceStrip();
        break;
      case SDL_WINDOWEVENT_LEAVE: {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        WindowRect area = GetClientArea();
        SetCursorState(gx - wx - area.x, gy - wy - area.y);
        break;
      }
      default:
        break;
    }
  }

  // Shows the picture the render device posted last (or, with `again`,
  // the one shown before when nothing new came) in the client area, black
  // around it. A picture of which only a part changed updates only the
  // window pixels that part is scaled to.
  void ShowPicture(bool again) {
    if (!window_) return;
    WindowRect dirty;
    const bool taken = TakePostedPicture(shown_, shownWidth_, shownHeight_, dirty);
    if (!taken && !again) return;
    if (shown_.empty() || shownWidth_ <= 0 || shownHeight_ <= 0) return;
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    WindowRect area = GetClientArea();
    SDL_Rect to{area.x, area.y, area.width, area.height};
    const bool whole = again || screen != shownSurface_ ||
                       !(to.x == shownTo_.x && to.y == shownTo_.y && to.w == shownTo_.w && to.h == shownTo_.h);
    if (whole) dirty = {0, 0, shownWidth_, shownHeight_};
    if (whole && (to.x > 0 || to.y > 0 || to.w < screen->w || to.h < screen->h)) {
      SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    }
    SDL_Rect changed{};
    if (!ScalePicture(screen, to, dirty, changed)) return;
    shownSurface_ = screen;
    shownTo_ = to;
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else if (changed.w > 0 && changed.h > 0) {
      SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
  }

  // Scales `dirty` of the shown picture into `to` of the window surface,
  // nearest pixel: window pixel X of the area shows picture column
  // X * width / to.w, whichever part is drawn, so parts meet without seams.
  // `changed` is the window rectangle written.
  bool ScalePicture(SDL_Surface* screen, const SDL_Rect& to, const WindowRect& dirty, SDL_Rect& changed) {
    if (to.w <= 0 || to.h <= 0) return false;
    const int64_t sw = shownWidth_, sh = shownHeight_;
    // The window columns whose source column lies in [dirty.x, dirty.x + width).
    auto first = [](int64_t src, int64_t dst, int64_t s) { return static_cast<int>((src * dst + s - 1) / s); };
    int x0 = first(dirty.x, to.w, sw), x1 = first(dirty.x + dirty.width, to.w, sw);
    int y0 = first(dirty.y, to.h, sh), y1 = first(dirty.y + dirty.height, to.h, sh);
    // Cut to the surface.
    x0 = std::max(x0, -to.x);
    y0 = std::max(y0, -to.y);
    x1 = std::min(x1, screen->w - to.x);
    y1 = std::min(y1, screen->h - to.y);
    changed = {to.x + x0, to.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (x0 >= x1 || y0 >= y1) return true;
    const bool direct = screen->format->BytesPerPixel == 4 && screen->format->Rmask == 0x00FF0000u &&
                        screen->format->Gmask == 0x0000FF00u && screen->format->Bmask == 0x000000FFu;
    if (!direct) {
      // Another surface format: the library converts, the whole picture.
      SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(shown_.data(), shownWidth_, shownHeight_, 32,
                                                                shownWidth_ * 4, SDL_PIXELFORMAT_ARGB8888);
      if (!picture) return false;
      SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
      SDL_Rect all = to;
      SDL_BlitScaled(picture, nullptr, screen, &all);
      SDL_FreeSurface(picture);
      changed = to;
      return true;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
    columns_.resize(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) columns_[x - x0] = static_cast<int>(x * sw / to.w);
    for (int y = y0; y < y1; ++y) {
      const uint32_t* src = shown_.data() + static_cast<size_t>(y * sh / to.h) * shownWidth_;
      auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) +
                                              static_cast<ptrdiff_t>(to.y + y) * screen->pitch) +
                  to.x + x0;
      // The back buffer's alpha is not a transparency of the window.
      for (int x = x0; x < x1; ++x) dst[x - x0] = src[columns_[x - x0]] | 0xFF000000u;
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    return true;
  }

  void HandleResize(int width, int height) {
    if (fullScreen_.load()) {
      // The picture keeps its place; the bars fill the rest.
      return;
    }
    // The system sized the window already; report the edge that changed so
    // that the game can keep the picture at 16:9.
    uintptr_t edge = 8;                                          // bottom-right
    if (width != lastWidth_ && height == lastHeight_) edge = 2;  // right
    if (width == lastWidth_ && height != lastHeight_) edge = 6;  // bottom
    lastWidth_ = width;
    lastHeight_ = height;
    SetClientAreaState({0, 0, width, height});
    PlaceStrip();
    PostMessage(WM_SIZING, edge, MakeLParam(width, height));
  }

  uintptr_t KeyFlags() const {
    uintptr_t f = 0;
    if (IsKeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (IsKeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (IsKeyDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (IsKeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL)) f |= MK_CONTROL;
    if (IsKeyDown(VK_XBUTTON1)) f |= MK_XBUTTON1;
    if (IsKeyDown(VK_XBUTTON2)) f |= MK_XBUTTON2;
    return f;
  }

  void HandleKey(const SDL_KeyboardEvent& k) {
    KeyTranslation t = TranslateSdlScancode(k.keysym.scancode);
    if (t.vk == 0) return;
    bool down = k.type == SDL_KEYDOWN;
    // Sided state for the modifiers, the generic code is held while either is.
    int sided = 0;
    switch (k.keysym.scancode) {
      case SDL_SCANCODE_LSHIFT:
        sided = VK_LSHIFT;
        break;
      case SDL_SCANCODE_RSHIFT:
        sided = VK_RSHIFT;
        break;
      case SDL_SCANCODE_LCTRL:
        sided = VK_LCONTROL;
        break;
      case SDL_SCANCODE_RCTRL:
        sided = VK_RCONTROL;
        break;
      case SDL_SCANCODE_LALT:
        sided = VK_LMENU;
        break;
      case SDL_SCANCODE_RALT:
        sided = VK_RMENU;
        break;
      default:
        break;
    }
    bool wasDown = IsKeyDown(t.vk);
    if (sided) {
      SetKeyState(sided, down);
      int other = sided ^ 1;  // the pairs differ in their lowest bit
      SetKeyState(t.vk, down || IsKeyDown(other));
    } else {
      SetKeyState(t.vk, down);
    }
    if (keyboardMenu_ || menuOpen_.load()) {
      if (down) MenuKey(t.vk);
      return;
    }
    bool alt = IsKeyDown(VK_MENU);
    intptr_t lParam = MakeKeyLParam(t.scanCode, t.extended, down ? (wasDown || k.repeat) : true, !down);
    if (alt || t.vk == VK_F10 || t.vk == VK_MENU) {
      if (down && t.vk == VK_F10) {
        OpenKeyboardMenu();
        return;
      }
      PostMessage(down ? WM_SYSKEYDOWN : WM_SYSKEYUP, static_cast<uintptr_t>(t.vk), lParam);
      return;
    }
    PostMessage(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(t.vk), lParam);
    // The characters that text input does not report.
    if (down && (t.vk == VK_RETURN || t.vk == VK_BACK || t.vk == VK_TAB || t.vk == VK_ESCAPE)) {
      PostMessage(WM_CHAR, static_cast<uintptr_t>(t.vk == VK_ESCAPE ? 0x1B : t.vk), lParam);
    }
  }

  void HandleText(const SDL_TextInputEvent& t) {
    auto sjis = Utf8ToSjis(t.text);
    if (!sjis) return;
    for (unsigned char c : *sjis) {
      if (c >= 0x20) PostMessage(WM_CHAR, c, 1);
    }
  }

  void HandleMotion(Uint32 windowId, int x, int y) {
    if (windowId == windowId_) {
      WindowRect area = GetClientArea();
      SetCursorState(x - area.x, y - area.y);
      return;
    }
    if (strip_ && windowId == SDL_GetWindowID(strip_)) {
      int hot = layout_.TopItemAt(x, y);
      if (openIndex_ >= 0 && hot >= 0 && hot != openIndex_ && menu_.items[hot].IsSubmenu()) OpenSubmenu(hot);
      if (hot != hotTop_) {
        hotTop_ = hot;
        Redraw();
      }
      // Keep the game's idea of the cursor in the strip at the top edge.
      int wx = 0, wy = 0, sx = 0, sy = 0;
      SDL_GetWindowPosition(window_, &wx, &wy);
      SDL_GetWindowPosition(strip_, &sx, &sy);
      WindowRect area = GetClientArea();
      SetCursorState(sx + x - wx - area.x, sy + y - wy - area.y);
      return;
    }
    if (drop_ && windowId == SDL_GetWindowID(drop_)) {
      int row = layout_.DropRowAt(layout_.dropBox.x + x, layout_.dropBox.y + y);
      if (row != hotRow_) {
        hotRow_ = row;
        Redraw();
      }
    }
  }

  void HandleButton(const SDL_MouseButtonEvent& b) {
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    if (strip_ && b.windowID == SDL_GetWindowID(strip_)) {
      if (down && b.button == SDL_BUTTON_LEFT) ClickStrip(b.x, b.y);
      return;
    }
    if (drop_ && b.windowID == SDL_GetWindowID(drop_)) {
      if (!down && b.button == SDL_BUTTON_LEFT) ClickDrop(b.x, b.y);
      return;
    }
    if (b.windowID != windowId_) return;
    if (down && (menuOpen_.load() || keyboardMenu_)) {
      // A click outside an open menu closes it and is not a game click.
      CloseMenu();
      return;
    }
    int vk = 0;
    switch (b.button) {
      case SDL_BUTTON_LEFT:
        vk = VK_LBUTTON;
        break;
      case SDL_BUTTON_RIGHT:
        vk = VK_RBUTTON;
        break;
      case SDL_BUTTON_MIDDLE:
        vk = VK_MBUTTON;
        break;
      case SDL_BUTTON_X1:
        vk = VK_XBUTTON1;
        break;
      case SDL_BUTTON_X2:
        vk = VK_XBUTTON2;
        break;
      default:
        return;
    }
    WindowRect area = GetClientArea();
    SetCursorState(b.x - area.x, b.y - area.y);
    SetKeyState(vk, down);
    if (vk == VK_XBUTTON1 || vk == VK_XBUTTON2) {
      uintptr_t which = vk == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2;
      PostMessage(down ? WM_XBUTTONDOWN : WM_XBUTTONUP, (which << 16) | KeyFlags(),
                  MakeLParam(b.x - area.x, b.y - area.y));
    }
  }

  // ---- message boxes ----

  int RunBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons, bool owned) {
    struct Button {
      const char* label;
      int result;
      SDL_Rect rect;
    };
    std::vector<Button> list;
    switch (buttons) {
      case MessageBoxButtons::Ok:
        list = {{"OK", IDOK, {}}};
        break;
      case MessageBoxButtons::OkCancel:
        list = {{"OK", IDOK, {}}, {"キャンセル", IDCANCEL, {}}};
        break;
      case MessageBoxButtons::YesNo:
        list = {{"はい", IDYES, {}}, {"いいえ", IDNO, {}}};
        break;
    }
    const int escapeResult = list.back().result;
    if (!font_) font_ = std::make_unique<StripFont>();
    std::vector<std::string> lines;
    for (size_t pos = 0;;) {
      size_t nl = text.find('\n', pos);
      lines.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    const int kLine = 18, kMargin = 20, kButtonW = 90, kButtonH = 26, kGap = 10;
    int width = static_cast<int>(list.size()) * (kButtonW + kGap);
    for (const std::string& line : lines) width = std::max(width, font_->Measure(line));
    width += 2 * kMargin;
    int height = kMargin + static_cast<int>(lines.size()) * kLine + kMargin + kButtonH + kMargin;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (owned && window_ && SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) {
      int wx = 0, wy = 0, ww = 0, wh = 0;
      SDL_GetWindowPosition(window_, &wx, &wy);
      SDL_GetWindowSize(window_, &ww, &wh);
      x = wx + (ww - width) / 2;
      y = wy + (wh - height) / 2;
    }
    SDL_Window* box = SDL_CreateWindow(caption.c_str(), x, y, width, height,
                                       SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY);
    if (!box) {
      LogWarning("[%s] %s", caption.c_str(), text.c_str());
      return list.front().result;
    }
    Uint32 boxId = SDL_GetWindowID(box);
    int bx = width - kMargin - static_cast<int>(list.size()) * (kButtonW + kGap) + kGap;
    for (Button& b : list) {
      b.rect = {bx, height - kMargin - kButtonH, kButtonW, kButtonH};
      bx += kButtonW + kGap;
    }
    int focus = 0, hot = -1, result = 0;
    auto draw = [&] {
      SDL_Surface* s = SDL_GetWindowSurface(box);
      if (!s) return;
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0xF0, 0xF0, 0xF0));
      for (size_t i = 0; i < lines.size(); ++i) {
        DrawText(s, lines[i], kMargin, kMargin + static_cast<int>(i) * kLine, 0xFF000000);
      }
      for (size_t i = 0; i < list.size(); ++i) {
        const Button& b = list[i];
        bool lit = static_cast<int>(i) == hot;
        SDL_FillRect(s, &b.rect,
                     static_cast<int>(i) == focus ? SDL_MapRGB(s->format, 0x33, 0x99, 0xFF)
                                                  : SDL_MapRGB(s->format, 0xA0, 0xA0, 0xA0));
        SDL_Rect inner{b.rect.x + 2, b.rect.y + 2, b.rect.w - 4, b.rect.h - 4};
        SDL_FillRect(s, &inner,
                     lit ? SDL_MapRGB(s->format, 0xE5, 0xF1, 0xFB) : SDL_MapRGB(s->format, 0xFF, 0xFF, 0xFF));
        int tw = font_->Measure(b.label);
        DrawText(s, b.label, b.rect.x + (b.rect.w - tw) / 2, b.rect.y + 6, 0xFF000000);
      }
      SDL_UpdateWindowSurface(box);
    };
    SDL_RaiseWindow(box);
    // Keys go to the box even without a window manager to hand it the focus.
    SDL_SetWindowInputFocus(box);
    draw();
    while (result == 0) {
      SDL_Event e;
      // The game goes on drawing behind the box.
      ShowPicture(false);
      if (!SDL_PollEvent(&e)) {
        // Not the library's own waiting: for every event that comes in
        // while it waits, it sends a wake-up to the newest window (the box)
        // over a second connection, and when the box has gone by the time
        // that arrives, the window system's error ends the process.
        WaitForMessage(15);
        continue;
      }
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.windowID == boxId && e.window.event == SDL_WINDOWEVENT_CLOSE) result = escapeResult;
          if (e.window.windowID == boxId && e.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
          break;
        case SDL_KEYDOWN:
          // Any key while the box is up is the box's, like a modal dialog.
          if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER || e.key.keysym.sym == SDLK_SPACE) {
            result = list[focus].result;
          } else if (e.key.keysym.sym == SDLK_ESCAPE) {
            result = escapeResult;
          } else if (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_RIGHT || e.key.keysym.sym == SDLK_TAB) {
            focus = (focus + 1) % static_cast<int>(list.size());
            draw();
          }
          break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
          if ((e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID) == boxId) {
            int px = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int py = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            int over = -1;
            for (size_t i = 0; i < list.size(); ++i) {
              SDL_Point p{px, py};
              if (SDL_PointInRect(&p, &list[i].rect)) over = static_cast<int>(i);
            }
            if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && over >= 0) {
              result = list[over].result;
            } else if (over != hot) {
              hot = over;
              draw();
            }
          }
          break;
        default:
          break;
      }
    }
    SDL_DestroyWindow(box);
    // Buttons and keys held into the box were released there.
    for (int vk = 1; vk < 256; ++vk) SetKeyState(vk, false);
    return result;
  }

  // ---- menu strip ----

  void CreateStrip() {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                   SDL_WINDOW_POPUP_MENU;
    strip_ = SDL_CreateWindow("", 0, 0, kScreenWidth, MenuLayout::kStripHeight, flags);
    if (!font_) font_ = std::make_unique<StripFont>();
  }

  void DestroyStrip() {
    if (drop_) SDL_DestroyWindow(drop_);
    if (strip_) SDL_DestroyWindow(strip_);
    drop_ = strip_ = nullptr;
    stripShown_ = false;
    menuOpen_ = false;
  }

  void PlaceStrip() {
    if (!strip_ || !window_) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    WindowRect area = GetClientArea();
    SDL_SetWindowPosition(strip_, wx + area.x, wy + area.y);
    SDL_SetWindowSize(strip_, std::max(area.width, 1), MenuLayout::kStripHeight);
    if (drop_) {
      SDL_SetWindowPosition(drop_, wx + area.x + layout_.dropBox.x, wy + area.y + layout_.dropBox.y);
    }
  }

  void ClickStrip(int x, int y) {
    int hit = layout_.TopItemAt(x, y);
    if (hit < 0) {
      CloseMenu();
      return;
    }
    const MenuItem& item = menu_.items[hit];
    if (item.IsSubmenu()) {
      if (openIndex_ == hit) {
        CloseMenu();
      } else {
        OpenSubmenu(hit);
      }
      return;
    }
    CloseMenu();
    PostMessage(WM_COMMAND, item.commandId, 0);
  }

  void ClickDrop(int x, int y) {
    if (openIndex_ < 0) return;
    int row = layout_.DropRowAt(layout_.dropBox.x + x, layout_.dropBox.y + y);
    if (row < 0) return;
    const MenuItem& item = menu_.items[openIndex_].items[row];
    if (item.IsSeparator()) return;
    CloseMenu();
    PostMessage(WM_COMMAND, item.commandId, 0);
  }

  void EnterMenuLoop() {
    if (menuOpen_.load()) return;
    menuOpen_ = true;
    PostMessage(WM_ENTERMENULOOP, 0, 0);
  }

  void OpenSubmenu(int index) {
    EnterMenuLoop();
    openIndex_ = index;
    hotRow_ = -1;
    Relayout();
    if (!drop_) {
      Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                     SDL_WINDOW_POPUP_MENU;
      drop_ =
          SDL_CreateWindow("", 0, 0, std::max(layout_.dropBox.width, 1), std::max(layout_.dropBox.height, 1), flags);
    }
    if (drop_) {
      SDL_SetWindowSize(drop_, std::max(layout_.dropBox.width, 1), std::max(layout_.dropBox.height, 1));
      PlaceStrip();
      SDL_ShowWindow(drop_);
    }
    Redraw();
  }

  void OpenKeyboardMenu() {
    ShowMenuStrip(true);
    if (!strip_) return;
    keyboardMenu_ = true;
    EnterMenuLoop();
    Redraw();
  }

  void CloseMenu() {
    bool wasOpen = menuOpen_.load();
    openIndex_ = -1;
    hotRow_ = -1;
    keyboardMenu_ = false;
    if (drop_) SDL_HideWindow(drop_);
    if (wasOpen) {
      menuOpen_ = false;
      PostMessage(WM_EXITMENULOOP, 0, 0);
    }
    Redraw();
  }

  void MenuKey(int vk) {
    if (vk == VK_ESCAPE || vk == VK_F10) {
      CloseMenu();
      ShowMenuStrip(false);
      return;
    }
    const std::vector<MenuItem>& items = openIndex_ >= 0 ? menu_.items[openIndex_].items : menu_.items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (MenuMnemonic(items[i].label) != vk) continue;
      if (items[i].IsSubmenu()) {
        OpenSubmenu(static_cast<int>(i));
      } else if (!items[i].IsSeparator()) {
        CloseMenu();
        ShowMenuStrip(false);
        PostMessage(WM_COMMAND, items[i].commandId, 0);
      }
      return;
    }
  }

  void Relayout() {
    StripFont* font = font_.get();
    layout_ = MenuLayout::Compute(menu_, openIndex_, [font](const std::string& text) {
      return font ? font->Measure(text) : static_cast<int>(text.size()) * 7;
    });
  }

  void Redraw() {
    if (!strip_ || !stripShown_.load()) return;
    Relayout();
    const uint32_t kText = 0xFF000000, kHotText = 0xFFFFFFFF;
    if (SDL_Surface* s = SDL_GetWindowSurface(strip_)) {
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0xF0, 0xF0, 0xF0));
      for (size_t i = 0; i < layout_.topBoxes.size(); ++i) {
        const MenuBox& b = layout_.topBoxes[i];
        bool hot = static_cast<int>(i) == hotTop_ || static_cast<int>(i) == openIndex_;
        SDL_Rect r{b.x, b.y, b.width, b.height};
        if (hot) SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0x33, 0x99, 0xFF));
        DrawText(s, MenuDisplayText(menu_.items[i].label), b.x + MenuLayout::kItemPadding, b.y + 3,
                 hot ? kHotText : kText);
      }
      SDL_UpdateWindowSurface(strip_);
    }
    if (drop_ && openIndex_ >= 0) {
      if (SDL_Surface* s = SDL_GetWindowSurface(drop_)) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0xF0, 0xF0, 0xF0));
        const auto& items = menu_.items[openIndex_].items;
        for (size_t i = 0; i < layout_.dropRows.size() && i < items.size(); ++i) {
          MenuBox b = layout_.dropRows[i];
          b.x -= layout_.dropBox.x;
          b.y -= layout_.dropBox.y;
          if (items[i].IsSeparator()) {
            SDL_Rect line{b.x + 4, b.y + b.height / 2, b.width - 8, 1};
            SDL_FillRect(s, &line, SDL_MapRGB(s->format, 0xA0, 0xA0, 0xA0));
            continue;
          }
          bool hot = static_cast<int>(i) == hotRow_;
          SDL_Rect r{b.x, b.y, b.width, b.height};
          if (hot) SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0x33, 0x99, 0xFF));
          DrawText(s, MenuDisplayText(items[i].label), b.x + 2 * MenuLayout::kItemPadding, b.y + 3,
                   hot ? kHotText : kText);
        }
        SDL_UpdateWindowSurface(drop_);
      }
    }
  }

  void DrawText(SDL_Surface* s, const std::string& text, int x, int y, uint32_t color) {
    if (!font_ || s->format->BytesPerPixel != 4) return;
    font_->Draw(s, text, x, y, color);
  }

  struct PendingBox {
    std::string text;
    std::string caption;
    bool owned;
  };

  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  int wakeFd_ = -1;     // written by WakeUp, waited on with the connection
  int displayFd_ = -1;  // the window system's connection; -1: none to wait on
  std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex boxMutex_;
  std::vector<PendingBox> pendingBoxes_;
  WindowRect savedRect_;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::vector<uint32_t> shown_;  // the picture on the window, for exposes
  int shownWidth_ = 0, shownHeight_ = 0;
  // Where the shown picture went: a new surface or area redraws it whole.
  SDL_Surface* shownSurface_ = nullptr;
  SDL_Rect shownTo_{};
  std::vector<int> columns_;  // source column of each window column being drawn

  std::mutex warpMutex_;
  bool warpPending_ = false;
  int warpX_ = 0, warpY_ = 0;

  Menu menu_;
  MenuLayout layout_;
  SDL_Window* strip_ = nullptr;
  SDL_Window* drop_ = nullptr;
  std::unique_ptr<StripFont> font_;
  int openIndex_ = -1;
  int hotTop_ = -1;
  int hotRow_ = -1;
  bool keyboardMenu_ = false;
};

}  // namespace

std::unique_ptr<Window> CreateSdlWindow(const WindowOptions& options, std::string* error) {
  auto window = std::make_unique<SdlWindow>();
  if (!window->Create(options, error)) return nullptr;
  return window;
}

bool GetNativeClientArea(void* nativeWindow, WindowRect& area) {
  if (!nativeWindow) return false;
  auto* self = static_cast<Window*>(SDL_GetWindowData(static_cast<SDL_Window*>(nativeWindow), kWindowDataKey));
  if (!self) return false;
  area = self->GetClientArea();
  return true;
}

}  // namespace velmora::platform
