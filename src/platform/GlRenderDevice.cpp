/*
 * Implements the render device on an OpenGL 3.3 core context through SDL. RenderStateDevice
 * records the game's states, and ApplyStates turns them into GL state and shader uniforms before
 * every draw. One shader pair handles both transformed and untransformed vertices and up to two
 * texture stages. Plain textures keep a CPU copy that Lock hands out and Unlock uploads. Render
 * targets, the back buffer among them, get a framebuffer with a depth-stencil buffer, and Present
 * scales the back buffer onto the window. Methods make the context current as they enter, and a
 * hand-off hook releases it when a thread lets go.
 */
#include "platform/GlRenderDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/RenderStateDevice.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadAffinity.h"
#include "platform/Window.h"

namespace velmora::platform {

namespace {

// Mesa's and others' drivers that rasterize on the processor name themselves
// so.
bool IsSoftwareRasterizerName(const std::string& deviceName) {
  // Compares in lower case, so any capitalisation of the device name matches.
  const std::string name = ToLowerAscii(deviceName);
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

// For transformed vertices, x and y map into NDC with a half-pixel shift. In a 640-wide viewport
// at 0, x = 0 gives 0.5 * 2 / 640 - 1 ≈ -0.998, the centre of the first column. Multiplying by w
// and passing w as clip w keeps that position after GL's divide while interpolating with
// perspective. For untransformed vertices, adding d.w / width shifts by half a pixel in clip
// space. Clip planes that are off get distance 1, so they never cut.
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex0;
layout(location = 3) in vec2 aTex1;
uniform bool uTransformed;
uniform mat4 uWvp;        // world * view * projection for row vectors, transposed
uniform vec4 uViewport;   // x, y, width, height
uniform vec2 uDepthRange; // minZ, maxZ
uniform vec4 uPlanes[4];  // clip space
uniform int uPlaneMask;
out vec4 vColor;
out vec2 vTex0;
out vec2 vTex1;
out float gl_ClipDistance[4];
void main() {
  vec4 c;
  if (uTransformed) {
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    // Pixel centres lie at integer screen coordinates, GL's at half-integers.
    float x = (aPos.x + 0.5 - uViewport.x) * 2.0 / uViewport.z - 1.0;
    float y = (aPos.y + 0.5 - uViewport.y) * 2.0 / uViewport.w - 1.0;
    float z = (aPos.z - uDepthRange.x) / max(uDepthRange.y - uDepthRange.x, 1e-6);
    c = vec4(x * w, y * w, (2.0 * z - 1.0) * w, w);
    for (int i = 0; i < 4; ++i) gl_ClipDistance[i] = 1.0;
  } else {
    vec4 d = uWvp * vec4(aPos.xyz, 1.0);
    for (int i = 0; i < 4; ++i) gl_ClipDistance[i] = ((uPlaneMask >> i) & 1) != 0 ? dot(uPlanes[i], d) : 1.0;
    // Rows are stored top first, so screen y runs with GL's y; depth 0..w.
    c = vec4(d.x + d.w / uViewport.z, -d.y + d.w / uViewport.w, 2.0 * d.z - d.w, d.w);
  }
  gl_Position = c;
  vColor = aColor;
  vTex0 = aTex0;
  vTex1 = aTex1;
}
)";

// Each stage combines two arguments. Argument 0 is the stage's texture, 1 the vertex colour, and
// any other value the running result. Ops: 1 first argument, 2 second, 3 product, 4 saturated sum,
// 5 sum less 128/255, 6 doubled sum less one. Alpha op 0 keeps the running alpha. A stage without
// a texture samples white. ApplyStates sends the StageOp and argument values cast to int, so those
// enums must agree with these numbers.
const char kFragmentShader[] = R"(#version 330 core
in vec4 vColor;
in vec2 vTex0;
in vec2 vTex1;
out vec4 fragColor;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform bool uHasTex[2];
uniform int uStages;       // stages in use
uniform ivec3 uColorOp[2]; // op, arg1, arg2
uniform ivec3 uAlphaOp[2];
vec4 Arg(int a, vec4 tex, vec4 cur) { return a == 0 ? tex : (a == 1 ? vColor : cur); }
vec4 Op(int op, vec4 a, vec4 b) {
  if (op == 1) return a;
  if (op == 2) return b;
  if (op == 3) return a * b;
  if (op == 4) return min(a + b, 1.0);
  if (op == 5) return clamp(a + b - 128.0 / 255.0, 0.0, 1.0);
  if (op == 6) return clamp(2.0 * (a + b) - 1.0, 0.0, 1.0);
  return a;
}
void main() {
  vec4 cur = vColor;
  for (int s = 0; s < uStages; ++s) {
    vec4 tex = vec4(1.0);
    if (uHasTex[s]) tex = s == 0 ? texture(uTex0, vTex0) : texture(uTex1, vTex1);
    vec4 c = Op(uColorOp[s].x, Arg(uColorOp[s].y, tex, cur), Arg(uColorOp[s].z, tex, cur));
    float a = uAlphaOp[s].x == 0 ? cur.a : Op(uAlphaOp[s].x, Arg(uAlphaOp[s].y, tex, cur), Arg(uAlphaOp[s].z, tex, cur)).a;
    cur = vec4(c.rgb, a);
  }
  fragColor = cur;
}
)";

struct GlFormat {
  GLint internal;
  GLenum format, type;
};

// Each format names its channels from the top bit of a 32- or 16-bit pixel value. A8R8G8B8
// therefore lies in little-endian memory as B, G, R, A bytes, which GL reads as BGRA. X8R8G8B8
// gets an RGB internal format, so its top byte is ignored. Any other value falls back to the
// 32-bit layout.
GlFormat FormatOf(TextureFormat f) {
  switch (f) {
    case TextureFormat::A8R8G8B8:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::X8R8G8B8:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::A4R4G4B4:
      return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case TextureFormat::R5G6B5:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
  }
  return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
}

GLenum BlendFactorOf(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcColor:
      return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor:
      return GL_DST_COLOR;
    case BlendFactor::InvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

// Values outside the enum fall back to adding, as BlendFactorOf falls back to GL_ONE.
GLenum BlendOpOf(BlendOp op) {
  switch (op) {
    case BlendOp::Add:
      return GL_FUNC_ADD;
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

class GlRenderDevice;

class GlTexture final : public RenderTexture {
 public:
  GlTexture(GlRenderDevice* device, int w, int h, TextureFormat format, TexturePool pool, TextureUsage usage);
  ~GlTexture() override;
  bool Lock(uint8_t** bits, int* pitch) override;
  void Unlock() override;

  GLuint texture = 0;
  // Both stay 0 for textures that are not render targets.
  GLuint fbo = 0, depth = 0;  // render targets
  GlRenderDevice* device;
  // The CPU copy of a plain texture's pixels, with tightly packed rows. It is kept between locks.
  std::vector<uint8_t> shadow;
  bool locked = false;
  // -1 means not yet set, so the first draw that uses the texture sets both filters.
  GLint minFilter = -1, magFilter = -1;  // as last set on the texture object
};

class GlRenderDevice final : public RenderStateDevice {
 public:
  explicit GlRenderDevice(const RenderDeviceParams& params) : RenderStateDevice(params) {}
  ~GlRenderDevice() override;

  bool Init(std::string* error);
  // Switches only when another context is current, which keeps the many calls cheap. Every method
  // that issues GL calls starts here, because a hand-off may have released the context.
  void MakeCurrent() const {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
  }

  const RenderCaps& Caps() const override { return caps_; }
  std::unique_ptr<RenderTexture> CreateTexture(int width, int height, TextureFormat format, TexturePool pool,
                                               TextureUsage usage) override;
  bool SetRenderTarget(RenderTexture* target) override;
  RenderTexture* GetRenderTarget() const override { return target_; }
  bool Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) override;
  bool BeginScene() override {
    if (inScene_) return false;
    inScene_ = true;
    return true;
  }
  bool EndScene() override {
    if (!inScene_) return false;
    inScene_ = false;
    return true;
  }
  bool Draw(PrimitiveType type, const TransformedVertex* vertices, int vertexCount) override {
    return DrawRaw(type, vertices, vertexCount, true);
  }
  bool Draw(PrimitiveType type, const Vertex* vertices, int vertexCount) override {
    return DrawRaw(type, vertices, vertexCount, false);
  }
  bool ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) override;
  bool Present(const RenderRect& source) override;
  CooperativeLevel TestCooperativeLevel() override { return CooperativeLevel::Ok; }
  bool Reset(int backBufferWidth, int backBufferHeight) override;

  // Runs from a texture's destructor. It keeps the Default-pool count that gates Reset in step,
  // passes the texture to Unbind, and sends drawing back to the back buffer if the texture was the
  // target.
  void Forget(GlTexture* t) {
    if (t->Pool() == TexturePool::Default) --defaultPoolCount_;
    Unbind(t);
    if (target_ == t) SetRenderTarget(nullptr);
  }

 private:
  bool MakeBackBuffer(int w, int h);
  void ResetStates();
  // A null target_ stands for the back buffer.
  GlTexture* CurrentTarget() const { return target_ ? static_cast<GlTexture*>(target_) : backBuffer_.get(); }
  bool DrawRaw(PrimitiveType type, const void* vertices, int count, bool transformed);
  void ApplyStates(bool transformed);

  SDL_Window* window_ = nullptr;
  bool ownWindow_ = false;
  SDL_GLContext context_ = nullptr;
  int handOffHook_ = 0;
  RenderCaps caps_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  std::unique_ptr<GlTexture> backBuffer_;
  RenderTexture* target_ = nullptr;
  int defaultPoolCount_ = 0;
  bool inScene_ = false;

  struct Uniforms {
    GLint transformed, wvp, viewport, depthRange, planes, planeMask, tex0, tex1, hasTex, stages, colorOp, alphaOp;
  } u_{};
};

GlTexture::GlTexture(GlRenderDevice* dev, int w, int h, TextureFormat format, TexturePool pool, TextureUsage usage)
    : RenderTexture(w, h, format, pool, usage), device(dev) {}

GlTexture::~GlTexture() {
  // A null device marks the back buffer, whose GL objects the device deletes itself.
  if (!device) return;
  device->MakeCurrent();
  device->Forget(this);
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (texture) glDeleteTextures(1, &texture);
}

bool GlTexture::Lock(uint8_t** bits, int* pitch) {
  // Render targets cannot be locked, and a second Lock before Unlock fails. The pitch is width
  // times bytes per pixel, with no row padding.
  if (IsRenderTarget() || locked) return false;
  locked = true;
  shadow.resize(static_cast<size_t>(Width()) * Height() * BytesPerPixel(Format()));
  *bits = shadow.data();
  *pitch = Width() * BytesPerPixel(Format());
  return true;
}

void GlTexture::Unlock() {
  if (!locked) return;
  locked = false;
  device->MakeCurrent();
  GlFormat f = FormatOf(Format());
  glBindTexture(GL_TEXTURE_2D, texture);
  // Alignment 1 because rows of 2-byte formats need not be a multiple of four bytes: a 3-pixel
  // R5G6B5 row is 6 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The whole texture is uploaded, however little was changed.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width(), Height(), f.format, f.type, shadow.data());
  MarkContentChanged();
  // The copy is kept: a later Lock hands back the same pixels.
}

GlRenderDevice::~GlRenderDevice() {
  // The hook is removed first so that it cannot run once the context is gone.
  if (handOffHook_) RemoveHandOffHook(handOffHook_);
  if (context_) {
    MakeCurrent();
    // Deleting objects needs the context current. The back buffer's destructor makes no GL calls,
    // since its device is null.
    backBuffer_.reset();
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (ownWindow_ && window_) SDL_DestroyWindow(window_);
  // SDL's video stays up once started: shutting it down unloads the OpenGL
  // driver while it still holds memory, which then shows up as leaks.
}

// When compilation fails, the driver's log goes to *log, the shader is deleted and 0 is returned.
GLuint Compile(GLenum kind, const char* source, std::string* log) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
    *log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool GlRenderDevice::Init(std::string* error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("no video: ") + SDL_GetError();
      return false;
    }
  }
  // These attributes affect contexts created afterwards, so they are set before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = static_cast<SDL_Window*>(params_.nativeWindow);
  // Without a caller's window, a small hidden window is made only to carry the context; the device
  // destroys it later.
  if (!window_) {
    window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 36,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ownWindow_ = window_ != nullptr;
  }
  if (!window_) {
    *error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    *error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    return false;
  }
  MakeCurrent();
  // A context is current on one thread at a time: a thread that hands off
  // lets it go, so that the next user can make it current.
  handOffHook_ = AddHandOffHook([this] {
    if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
  });
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, &log);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, &log) : 0;
  if (!vs || !fs) {
    *error = "shader: " + log;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // The linked program keeps the compiled code, so the shader objects can be deleted at once.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    *error = "shader link failed";
    return false;
  }
  // The Uniforms fields are filled by position, so this order must match their declaration. A
  // uniform the linker dropped has location -1, which glUniform calls ignore.
  u_ = {glGetUniformLocation(program_, "uTransformed"), glGetUniformLocation(program_, "uWvp"),
        glGetUniformLocation(program_, "uViewport"),    glGetUniformLocation(program_, "uDepthRange"),
        glGetUniformLocation(program_, "uPlanes"),      glGetUniformLocation(program_, "uPlaneMask"),
        glGetUniformLocation(program_, "uTex0"),        glGetUniformLocation(program_, "uTex1"),
        glGetUniformLocation(program_, "uHasTex"),      glGetUniformLocation(program_, "uStages"),
        glGetUniformLocation(program_, "uColorOp"),     glGetUniformLocation(program_, "uAlphaOp")};
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  caps_.maxTextureWidth = caps_.maxTextureHeight = maxSize;
  caps_.nonPowerOfTwo = caps_.nonSquare = true;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  caps_.name = renderer ? renderer : "OpenGL";
  caps_.driver = version ? version : "";
  caps_.softwareRasterizer = IsSoftwareRasterizerName(caps_.name);
  // 256ull << 20 is 268,435,456 bytes. The vendor queries below replace it only with a positive
  // answer, converted from KiB.
  caps_.textureMemory = 256ull << 20;  // no portable query; a middling card
  GLint kb[4] = {};
  const char* exts = nullptr;
  GLint extCount = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extCount);
  for (GLint i = 0; i < extCount; ++i) {
    exts = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (exts && std::strcmp(exts, "GL_NVX_gpu_memory_info") == 0) {
      glGetIntegerv(0x9048, kb);  // total available memory, KiB
      if (kb[0] > 0) caps_.textureMemory = static_cast<uint64_t>(kb[0]) * 1024;
    } else if (exts && std::strcmp(exts, "GL_ATI_meminfo") == 0) {
      glGetIntegerv(0x87FC, kb);  // texture free memory, KiB
      if (kb[0] > 0) caps_.textureMemory = static_cast<uint64_t>(kb[0]) * 1024;
    }
  }
  // Clears any error the queries above raised, so that building the back buffer, which tests
  // glGetError, is judged on its own calls.
  glGetError();
  if (!MakeBackBuffer(params_.backBufferWidth, params_.backBufferHeight)) {
    *error = "cannot make the back buffer";
    return false;
  }
  // Points drawing at the back buffer and resets the recorded states to its size.
  ResetStates();
  return true;
}

bool GlRenderDevice::MakeBackBuffer(int w, int h) {
  backBuffer_.reset();
  auto t = CreateTexture(w, h, TextureFormat::X8R8G8B8, TexturePool::Default, TextureUsage::RenderTarget);
  if (!t) return false;
  --defaultPoolCount_;  // the back buffer does not block a reset
  backBuffer_.reset(static_cast<GlTexture*>(t.release()));
  backBuffer_->device = nullptr;  // destroyed by hand below, not through Forget
  // The size is recorded so that ResetStates and later code use the new dimensions.
  params_.backBufferWidth = w;
  params_.backBufferHeight = h;
  return true;
}

void GlRenderDevice::ResetStates() {
  target_ = nullptr;
  ResetRecordedStates(params_.backBufferWidth, params_.backBufferHeight);
}

std::unique_ptr<RenderTexture> GlRenderDevice::CreateTexture(int width, int height, TextureFormat format,
                                                             TexturePool pool, TextureUsage usage) {
  // Sizes outside 1 to the maximum texture size fail. Render targets must be 32-bit and always go
  // in the Default pool.
  if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return nullptr;
  if (usage == TextureUsage::RenderTarget) {
    if (format != TextureFormat::A8R8G8B8 && format != TextureFormat::X8R8G8B8) return nullptr;
    pool = TexturePool::Default;
  }
  MakeCurrent();
  auto t = std::make_unique<GlTexture>(this, width, height, format, pool, usage);
  GlFormat f = FormatOf(format);
  glGenTextures(1, &t->texture);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, f.internal, width, height, 0, f.format, f.type, nullptr);
  // With a single level the texture is complete without mipmaps, whatever the min filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Clamps to a transparent black border, so texels sampled past the edge read as 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float border[4] = {0, 0, 0, 0};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  if (usage == TextureUsage::RenderTarget) {
    glGenFramebuffers(1, &t->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
    glGenRenderbuffers(1, &t->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Rebinds the framebuffer that drawing was using. While MakeBackBuffer rebuilds the back
    // buffer there is no current target, and framebuffer 0 is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentTarget() ? CurrentTarget()->fbo : 0);
    if (!complete) return nullptr;
  } else {
    // New textures read as transparent black until filled.
    t->shadow.assign(static_cast<size_t>(width) * height * BytesPerPixel(format), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.format, f.type, t->shadow.data());
  }
  // Any GL error from the calls above, such as running out of memory, fails the creation.
  if (glGetError() != GL_NO_ERROR) return nullptr;
  // Counted only once creation has succeeded; Reset refuses while the count is above zero.
  if (pool == TexturePool::Default) ++defaultPoolCount_;
  return t;
}

bool GlRenderDevice::SetRenderTarget(RenderTexture* target) {
  if (target && !target->IsRenderTarget()) return false;
  target_ = target;
  GlTexture* t = CurrentTarget();
  // Changing the target resets the viewport to the whole of the new target, with depth 0..1.
  viewport_ = {0, 0, t->Width(), t->Height(), 0, 1};
  return true;
}

bool GlRenderDevice::Clear(unsigned flags, uint32_t color, float z, uint32_t stencil) {
  MakeCurrent();
  GlTexture* t = CurrentTarget();
  // glClear ignores the viewport but obeys the scissor and write masks. So the scissor is set to
  // the draw area, and each mask the clear needs is opened and left open.
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  glEnable(GL_SCISSOR_TEST);
  const RenderRect area = DrawArea(viewport_, t->Width(), t->Height());
  glScissor(area.left, area.top, area.Width(), area.Height());
  GLbitfield bits = 0;
  if (flags & kClearTarget) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Example: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255.
    glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                 (color >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearDepth) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kClearStencil) {
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(stencil));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(bits);
  return true;
}

// Re-sends the state every draw needs, so a draw does not rely on what Clear or a texture call
// left bound.
void GlRenderDevice::ApplyStates(bool transformed) {
  GlTexture* t = CurrentTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glEnable(GL_SCISSOR_TEST);
  const RenderRect area = DrawArea(viewport_, t->Width(), t->Height());
  glScissor(area.left, area.top, area.Width(), area.Height());
  glDepthRange(viewport_.minZ, viewport_.maxZ);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (zEnable_) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(zWrite_ ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (blendEnable_) {
    glEnable(GL_BLEND);
    glBlendEquation(BlendOpOf(blendOp_));
    glBlendFunc(BlendFactorOf(srcBlend_), BlendFactorOf(dstBlend_));
  } else {
    glDisable(GL_BLEND);
  }
  glPolygonMode(GL_FRONT_AND_BACK, fillMode_ == FillMode::Wireframe ? GL_LINE : GL_FILL);
  glUseProgram(program_);
  glUniform1i(u_.transformed, transformed ? 1 : 0);
  glUniform4f(u_.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
              static_cast<float>(std::max(1, viewport_.width)), static_cast<float>(std::max(1, viewport_.height)));
  glUniform2f(u_.depthRange, viewport_.minZ, viewport_.maxZ);
  const Matrix4 viewProj = view_ * projection_;
  const Matrix4 wvp = world_ * viewProj;
  glUniformMatrix4fv(u_.wvp, 1, GL_FALSE, &wvp.m[0][0]);  // read column-major: the transpose, as row vectors need
  int mask = 0;
  float planes[16] = {};
  Matrix4 inv;
  // Clip planes apply only to untransformed vertices, and only when view * projection can be
  // inverted. Each plane p is multiplied by that inverse so it can be tested against clip-space
  // positions: for a point x with c = x · VP, p · x equals (VP⁻¹ p) · c.
  if (!transformed && clipMask_ && Inverse(viewProj, &inv)) {
    for (int i = 0; i < kClipPlaneCount; ++i) {
      if (!(clipMask_ & (1u << i))) continue;
      const Vec4& p = clipPlanes_[i];
      for (int k = 0; k < 4; ++k) {
        planes[i * 4 + k] = inv.m[k][0] * p.x + inv.m[k][1] * p.y + inv.m[k][2] * p.z + inv.m[k][3] * p.w;
      }
      mask |= 1 << i;
    }
  }
  // Planes the mask leaves out are switched off, so planes from an earlier draw do not linger.
  for (int i = 0; i < kClipPlaneCount; ++i) {
    if (mask & (1 << i)) {
      glEnable(GL_CLIP_DISTANCE0 + i);
    } else {
      glDisable(GL_CLIP_DISTANCE0 + i);
    }
  }
  glUniform4fv(u_.planes, 4, planes);
  glUniform1i(u_.planeMask, mask);

  // Stages run up to the first disabled one. A disabled stage 0 sends zero stages, which leaves
  // the plain vertex colour.
  int stages = 0;
  GLint hasTex[2] = {0, 0}, colorOp[6] = {}, alphaOp[6] = {};
  for (int s = 0; s < kStageCount; ++s) {
    if (stages_[s].colorOp == StageOp::Disable) break;
    stages = s + 1;
    colorOp[s * 3] = static_cast<GLint>(stages_[s].colorOp);
    colorOp[s * 3 + 1] = static_cast<GLint>(stages_[s].colorArg1);
    colorOp[s * 3 + 2] = static_cast<GLint>(stages_[s].colorArg2);
    alphaOp[s * 3] = static_cast<GLint>(stages_[s].alphaOp);
    alphaOp[s * 3 + 1] = static_cast<GLint>(stages_[s].alphaArg1);
    alphaOp[s * 3 + 2] = static_cast<GLint>(stages_[s].alphaArg2);
    glActiveTexture(GL_TEXTURE0 + s);
    GlTexture* tex = static_cast<GlTexture*>(textures_[s]);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->texture : 0);
    if (tex) {
      hasTex[s] = 1;
      // Anisotropic filtering is drawn as linear; only nearest and linear are ever set.
      auto filter = [](TextureFilter f) {
        return f == TextureFilter::Linear || f == TextureFilter::Anisotropic ? GL_LINEAR : GL_NEAREST;
      };
      GLint minF = filter(minFilter_[s]), magF = filter(magFilter_[s]);
      // The per-texture copy skips parameter calls that would change nothing; the assignment
      // inside each call keeps the copy up to date.
      if (tex->minFilter != minF) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tex->minFilter = minF);
      if (tex->magFilter != magF) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->magFilter = magF);
    }
  }
  // Samplers are fixed to units 0 and 1, matching the GL_TEXTURE0 + s bindings above.
  glUniform1i(u_.tex0, 0);
  glUniform1i(u_.tex1, 1);
  glUniform1iv(u_.hasTex, 2, hasTex);
  glUniform1i(u_.stages, stages);
  glUniform3iv(u_.colorOp, 2, colorOp);
  glUniform3iv(u_.alphaOp, 2, alphaOp);
}

bool GlRenderDevice::DrawRaw(PrimitiveType type, const void* vertices, int count, bool transformed) {
  // A null pointer or a negative count fails. Fewer than three vertices make no triangle, so
  // nothing is drawn and true is returned.
  if (!vertices || count < 0) return false;
  if (count < 3) return true;
  MakeCurrent();
  ApplyStates(transformed);
  const GLsizei stride = transformed ? sizeof(TransformedVertex) : sizeof(Vertex);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertices are copied into the one shared buffer on every draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * count, vertices, GL_STREAM_DRAW);
  const size_t colorOffset = transformed ? offsetof(TransformedVertex, diffuse) : offsetof(Vertex, diffuse);
  const size_t tex0 = transformed ? offsetof(TransformedVertex, u0) : offsetof(Vertex, u0);
  const size_t tex1 = transformed ? offsetof(TransformedVertex, u1) : offsetof(Vertex, u1);
  glEnableVertexAttribArray(0);
  // Transformed vertices carry four position floats and untransformed ones carry three.
  glVertexAttribPointer(0, transformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  // GL_BGRA as the size takes the colour's bytes as B, G, R, A and hands them to the shader as
  // RGBA in 0..1.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(colorOffset));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(tex0));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(tex1));
  // Any type other than a list or a strip is drawn as a fan.
  GLenum mode = type == PrimitiveType::TriangleList    ? GL_TRIANGLES
                : type == PrimitiveType::TriangleStrip ? GL_TRIANGLE_STRIP
                                                       : GL_TRIANGLE_FAN;
  glDrawArrays(mode, 0, count);
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderDevice::ReadPixels(RenderTexture* target, const RenderRect& rect, uint32_t* out) {
  // A null target reads the back buffer.
  GlTexture* t = target ? static_cast<GlTexture*>(target) : backBuffer_.get();
  if (!t->IsRenderTarget() || !out) return false;
  // The rectangle must be non-empty and inside the target. out needs room for Width() * Height()
  // values.
  if (rect.left < 0 || rect.top < 0 || rect.right > t->Width() || rect.bottom > t->Height() ||
      rect.left >= rect.right || rect.top >= rect.bottom) {
    return false;
  }
  MakeCurrent();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // rect.top goes straight to GL as y, which matches because rows are stored top first. BGRA bytes
  // make each value 0xAARRGGBB on a little-endian machine.
  glReadPixels(rect.left, rect.top, rect.Width(), rect.Height(), GL_BGRA, GL_UNSIGNED_BYTE, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // A target without alpha reads back as opaque.
  if (t->Format() == TextureFormat::X8R8G8B8) {
    for (int i = 0; i < rect.Width() * rect.Height(); ++i) out[i] |= 0xFF000000u;
  }
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderDevice::Present(const RenderRect& source) {
  MakeCurrent();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A drawable with no area, such as a minimised window's, presents nothing and returns false.
  if (w <= 0 || h <= 0) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  // The picture goes into the client area (centred between black bars in
  // full screen); the drawable may be larger than the window on dense
  // screens, so the area is scaled to it.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  WindowRect area{0, 0, ww, wh};
  if (!GetNativeClientArea(window_, area) || ww <= 0 || wh <= 0) area = {0, 0, ww, wh};
  // Scales the client area from window units to drawable pixels. With an 800-wide window, a
  // 1600-pixel drawable and an area at x 100 that is 600 wide, x0 = 200 and x1 = 1400.
  int x0 = ww > 0 ? area.x * w / ww : 0, x1 = ww > 0 ? (area.x + area.width) * w / ww : w;
  int y0 = wh > 0 ? area.y * h / wh : 0, y1 = wh > 0 ? (area.y + area.height) * h / wh : h;
  // Black is cleared only when the area leaves part of the drawable uncovered.
  if (x0 > 0 || y0 > 0 || x1 < w || y1 < h) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Rows are stored top first; the window's first row is its bottom.
  glBlitFramebuffer(source.left, source.top, source.right, source.bottom, x0, h - y0, x1, h - y1, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderDevice::Reset(int backBufferWidth, int backBufferHeight) {
  // Refused while any Default-pool texture other than the back buffer exists.
  if (defaultPoolCount_ > 0) return false;
  MakeCurrent();
  GlTexture* old = backBuffer_.release();
  // The back buffer's destructor makes no GL calls, so its objects are deleted here first.
  if (old) {
    glDeleteFramebuffers(1, &old->fbo);
    glDeleteRenderbuffers(1, &old->depth);
    glDeleteTextures(1, &old->texture);
    delete old;
  }
  if (!MakeBackBuffer(backBufferWidth, backBufferHeight)) return false;
  // A reset ends any scene in progress and returns the target and states to their defaults.
  inScene_ = false;
  ResetStates();
  return true;
}

}  // namespace

std::unique_ptr<RenderDevice> CreateGlRenderDevice(const RenderDeviceParams& params, std::string* error) {
  auto device = std::make_unique<GlRenderDevice>(params);
  std::string reason;
  if (!device->Init(&reason)) {
    // The reason is passed on only when the caller asked for it.
    if (error) *error = reason;
    return nullptr;
  }
  return device;
}

bool IsOpenGlSoftwareRenderer() {
  // Builds a throwaway device with a 16x9 back buffer only to read its renderer name, and destroys
  // it on return. Gives false when no device can be made.
  RenderDeviceParams params;
  params.backBufferWidth = 16;
  params.backBufferHeight = 9;
  auto device = CreateGlRenderDevice(params, nullptr);
  return device && device->Caps().softwareRasterizer;
}

}  // namespace velmora::platform
