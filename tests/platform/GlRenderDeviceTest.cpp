// The OpenGL backend on the same picture cases as the reference device,
// within a tolerance. Needs a display: without DISPLAY the fixture starts
// its own Xvfb on a free display number; where none can be had the tests
// are skipped with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/GraphicsDevice.h"
#include "platform/GlRenderDevice.h"
#include "platform/Thread.h"
#include "platform/ThreadAffinity.h"
#include "support/GfxScenes.h"
#include "support/Golden.h"

// SDL's video start-up opens a D-Bus connection whose library keeps one
// block it never frees; it is not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace velmora {
namespace {

using namespace platform;

// A display for the whole test program; Xvfb is stopped at exit.
class DisplayGuard {
 public:
  static DisplayGuard& Get() {
    static DisplayGuard guard;
    return guard;
  }
  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  ~DisplayGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  DisplayGuard() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      available_ = true;
      return;
    }
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      reason_ = "no DISPLAY and no Xvfb installed";
      return;
    }
    for (int n = 91; n < 140; ++n) {
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      struct stat st;
      if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0) continue;
      std::string display = ":";
      display += std::to_string(n);
      pid_t pid = fork();
      if (pid == 0) {
        int devnull = open("/dev/null", 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid < 0) break;
      for (int i = 0; i < 100; ++i) {  // up to 5 s
        if (stat(socket.c_str(), &st) == 0) {
          pid_ = pid;
          setenv("DISPLAY", display.c_str(), 1);
          available_ = true;
          return;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it gave up (display taken)
        usleep(50000);
      }
      if (!available_) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    reason_ = "Xvfb could not be started";
  }
  pid_t pid_ = -1;
  bool available_ = false;
  std::string reason_;
};

struct GlTest : ::testing::Test {
  void SetUp() override {
    if (!DisplayGuard::Get().Available()) GTEST_SKIP() << "OpenGL tests skipped: " << DisplayGuard::Get().Reason();
    unsetenv("VELMORA_RENDERER");
    GraphicsOptions o;
    o.renderer = "gl";
    o.desktopWidth = 1024;
    o.desktopHeight = 576;
    gd = std::make_unique<CGraphicsDevice>(o);
    if (!gd->HasDevice()) {
      std::string why;
      CreateGlRenderDevice({}, &why);
      GTEST_SKIP() << "OpenGL tests skipped: no OpenGL 3.3 context (" << why << ")";
    }
  }
  std::unique_ptr<CGraphicsDevice> gd;
};

// Edges of triangles may fall on the other side of a pixel centre and
// filters round differently: a small difference, on few pixels.
const test::GoldenTolerance kGlTolerance{6, 0.02};

TEST_F(GlTest, SamePicturesAsTheReferenceDevice) {
  EXPECT_EQ(gd->BackendName(), "gl");
  struct Case {
    const char* golden;
    test::ScenePicture (*draw)(CGraphicsDevice&);
  } cases[] = {{"blend_modes", test::DrawBlendModes},
               {"clip_rect", test::DrawClipRect},
               {"camera_3d", test::DrawCamera3D},
               {"rotated_sprite", test::DrawRotatedSprite}};
  for (const Case& c : cases) {
    test::ScenePicture pic = c.draw(*gd);
    ASSERT_GT(pic.width, 0) << c.golden;
    EXPECT_TRUE(test::MatchesGoldenArgb("gfx", c.golden, pic.argb.data(), pic.width, pic.height, kGlTolerance))
        << "on gl: " << c.golden;
  }
}

TEST_F(GlTest, TexturesRoundTripAndPresent) {
  RenderDevice& dev = *gd->GetDevice();
  EXPECT_FALSE(dev.Caps().name.empty());
  auto pattern = test::TestPattern(40, 24);
  auto tex = test::MakeFilledTexture(dev, 40, 24, pattern);
  auto target = gd->MakeImageTexture(40, 24, true);
  ASSERT_TRUE(tex && target);
  dev.SetRenderTarget(target.get());
  dev.SetZEnable(false);
  dev.SetAlphaBlendEnable(false);
  dev.SetTextureStage(0, TextureStage::Modulate());
  dev.SetTexture(0, tex.get());
  dev.SetSamplerFilter(0, TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
  TransformedVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                            {39.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                            {39.5f, 23.5f, 0, 1, 0xFFFFFFFF, 1, 1, 0, 0},
                            {-0.5f, 23.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0, 0}};
  ASSERT_TRUE(dev.Draw(PrimitiveType::TriangleFan, v, 4));
  std::vector<uint32_t> px(40 * 24);
  ASSERT_TRUE(dev.ReadPixels(target.get(), {0, 0, 40, 24}, px.data()));
  EXPECT_EQ(px, pattern);
  dev.SetTexture(0, nullptr);
  dev.SetRenderTarget(nullptr);
  EXPECT_TRUE(gd->BeginFrame());
  EXPECT_TRUE(gd->Present());
  target.reset();
  EXPECT_TRUE(dev.Reset(640, 360));
  EXPECT_EQ(dev.BackBufferWidth(), 640);
}

// The device is made on this thread and drawn with on another, as start-up
// and the frame thread do, then handed back: each side hands off before
// the other takes the context, and the pictures are the same.
TEST_F(GlTest, DrawsOnAThreadOtherThanItsCreator) {
  HandOffThread();  // start-up is done with the device
  test::ScenePicture onFrameThread;
  Thread frameThread;  // frees the window library's per-thread data when it ends
  frameThread.Start([&] {
    onFrameThread = test::DrawBlendModes(*gd);
    EXPECT_TRUE(gd->Present());
    HandOffThread();  // parked: the creator may use it again
  });
  frameThread.Join();
  ASSERT_GT(onFrameThread.width, 0);
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "blend_modes", onFrameThread.argb.data(), onFrameThread.width,
                                      onFrameThread.height, kGlTolerance))
      << "drawn on a second thread";
  test::ScenePicture back = test::DrawClipRect(*gd);
  ASSERT_GT(back.width, 0);
  EXPECT_TRUE(test::MatchesGoldenArgb("gfx", "clip_rect", back.argb.data(), back.width, back.height, kGlTolerance))
      << "drawn on the creator again";
}

TEST_F(GlTest, SoftwareOpenGlMakesTheReferenceDeviceTheChoice) {
  int messages = 0;
  GraphicsOptions o;
  o.desktopWidth = 1024;
  o.desktopHeight = 576;
  o.showMessage = [&](const std::string&, const std::string&) { ++messages; };
  CGraphicsDevice chosen(o);
  ASSERT_TRUE(chosen.HasDevice());
  if (IsOpenGlSoftwareRenderer()) {
    EXPECT_EQ(chosen.BackendName(), "soft");
    EXPECT_EQ(messages, 0);
  } else {
    EXPECT_EQ(chosen.BackendName(), "gl");
  }
}

}  // namespace
}  // namespace velmora
