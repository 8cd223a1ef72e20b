// The game with a real window on a virtual X server of its own: the title,
// the single instance and closing the window. Skipped when Xvfb cannot run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Window.h"
#include "support/TestSupport.h"

// Last: the X headers define macros (None, Bool, Status) that clash with
// names of the test framework.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// A child process started with an argument vector and extra environment.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      // Never outlive the test, whatever ends it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, 0);
        if (keepFd != 1) dup2(devnull, 1);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(5));
    }
  }
  bool Started() const { return pid_ > 0; }
  // The exit code, or -1 when it has not ended within `limit`.
  int Wait(Clock::duration limit) {
    auto end = Clock::now() + limit;
    while (!done_) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        done_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return code_;
  }
  void Terminate() {
    if (pid_ > 0 && !done_) kill(pid_, SIGTERM);
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int code_ = -1;
};

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", "1280x800x24", "-nolisten", "tcp"},
                                      std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    // Xvfb writes its display number when it is ready.
    std::string number;
    char c;
    auto end = Clock::now() + std::chrono::seconds(10);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (Clock::now() < end) {
      ssize_t n = read(fds[0], &c, 1);
      if (n == 1) {
        if (c == '\n') break;
        number += c;
      } else if (n == 0) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    close(fds[0]);
    if (number.empty()) GTEST_SKIP() << "Xvfb could not start here; the window tests need it";
    display_ = ":" + number;
    // A window may vanish between listing and asking about it; that is not
    // an error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    dpy_ = XOpenDisplay(display_.c_str());
    if (!dpy_) GTEST_SKIP() << "cannot connect to Xvfb on " << display_;
    mkdir((dir_ / "run").c_str(), 0700);
  }

  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
    if (server_) server_->Terminate();
  }

  std::unique_ptr<Child> StartGame(const std::string& renderer = "soft") {
    std::vector<std::string> env = {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + dir_ / "run",
                                    "XDG_DATA_HOME=" + dir_ / "data", "SDL_AUDIODRIVER=dummy",
                                    "LSAN_OPTIONS=suppressions=" + test::TestsDir() + "/app/lsan_window.supp"};
    return std::make_unique<Child>(std::vector<std::string>{test::GamePath(), "--renderer", renderer}, env);
  }

  // Every viewable top-level window named `title`.
  std::vector<Window> FindWindows(const std::string& title) {
    std::vector<Window> found;
    std::function<void(Window)> visit = [&](Window w) {
      char* name = nullptr;
      if (XFetchName(dpy_, w, &name) && name) {
        XWindowAttributes attrs;
        if (title == name && XGetWindowAttributes(dpy_, w, &attrs) && attrs.map_state == IsViewable) {
          found.push_back(w);
        }
        XFree(name);
      }
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(dpy_, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) visit(children[i]);
        if (children) XFree(children);
      }
    };
    visit(DefaultRootWindow(dpy_));
    return found;
  }

  Window WaitForWindow(const std::string& title, Window except, Clock::duration limit) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      for (Window w : FindWindows(title)) {
        if (w != except) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  void SendClose(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    XFlush(dpy_);
  }

  void SendKey(Window w, KeySym sym) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = dpy_;
      e.xkey.window = w;
      e.xkey.root = DefaultRootWindow(dpy_);
      e.xkey.same_screen = True;
      e.xkey.keycode = XKeysymToKeycode(dpy_, sym);
      XSendEvent(dpy_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(dpy_);
  }

  // Presses a key in the box until it closes; false when it stays.
  bool Answer(Window box, KeySym sym) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      SendKey(box, sym);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      auto open = FindWindows("Velmora");
      if (std::find(open.begin(), open.end(), box) == open.end()) return true;
    }
    return false;
  }

  // Title, single instance, the exit question and global.sav.
  void TitleSecondCopyAndClose(const std::string& renderer);

  test::TempDir dir_;
  std::unique_ptr<Child> server_;
  std::string display_;
  Display* dpy_ = nullptr;
};

void XvfbTest::TitleSecondCopyAndClose(const std::string& renderer) {
  auto game = StartGame(renderer);
  ASSERT_TRUE(game->Started());
  Window main = WaitForWindow("Velmora", 0, std::chrono::seconds(15));
  ASSERT_NE(main, 0u) << "no window titled Velmora appeared";
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy_, main, &attrs));
  EXPECT_EQ(attrs.width, 1024);
  EXPECT_EQ(attrs.height, 576);

  // A second copy leaves at once with 0 and shows nothing.
  auto second = StartGame(renderer);
  EXPECT_EQ(second->Wait(std::chrono::seconds(10)), 0);
  EXPECT_EQ(FindWindows("Velmora").size(), 1u);

  // The close button asks first; "No" (Escape) keeps the game running. The
  // box takes keys once the server has given it the focus, so the answer is
  // repeated until the box is gone.
  SendClose(main);
  Window box = WaitForWindow("Velmora", main, std::chrono::seconds(10));
  ASSERT_NE(box, 0u) << "the exit question did not appear";
  EXPECT_TRUE(Answer(box, XK_Escape)) << "the box did not take Escape";
  EXPECT_EQ(game->Wait(std::chrono::milliseconds(500)), -1) << "answering no ended the game";

  // "Yes" (Return) ends it with exit code 0.
  SendClose(main);
  box = WaitForWindow("Velmora", main, std::chrono::seconds(10));
  ASSERT_NE(box, 0u) << "the exit question did not appear again";
  EXPECT_TRUE(Answer(box, XK_Return)) << "the box did not take Return";
  EXPECT_EQ(game->Wait(std::chrono::seconds(15)), 0);
  struct stat st;
  EXPECT_EQ(stat((dir_ / "data/Corvasse/Velmora/global.sav").c_str(), &st), 0) << "global.sav was not written";
}

TEST_F(XvfbTest, WindowIsTitledSecondCopyLeavesAndClosingEndsWithZero) { TitleSecondCopyAndClose("soft"); }

// The same with the OpenGL device, which presents from the frame thread
// through the window system's connection.
TEST_F(XvfbTest, WithOpenGlTooClosingEndsWithZero) { TitleSecondCopyAndClose("gl"); }

// The picture a render device posts from another thread shows in the window
// at the window thread's next pump, scaled to the client area; a message
// posted from another thread ends the loop's idle wait. Run in a
// child process: the window library stays loaded to the end of a process.
TEST_F(XvfbTest, PostedPictureShowsScaledInTheWindow) {
  std::string display = display_;
  auto pixelAt = [this](Window w, int x, int y) -> uint32_t {
    XImage* image = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  };
  auto child = [&] {
    // The parent's connection is not the child's to use.
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) _exit(5);
    setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    platform::WindowOptions options;
    options.title = "Picture";
    auto window = platform::CreateSdlWindow(options, &error);
    if (!window) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      _exit(2);
    }
    window->Show();
    // Half the client size: left half red, right half blue, drawn from
    // a thread of its own with a row stride wider than the picture.
    std::vector<uint32_t> pixels(600 * 288, 0xFF00FF00u);
    for (int y = 0; y < 288; ++y)
      for (int x = 0; x < 512; ++x) pixels[y * 600 + x] = x < 256 ? 0x80FF0000u : 0xFF0000FFu;
    std::thread([&] { window->PostPicture(pixels.data(), 512, 288, 600); }).join();
    Window shown = 0;
    for (int i = 0; i < 200 && !shown; ++i) {
      platform::WindowMessage msg;
      window->PeekMessage(msg, true);
      for (Window w : FindWindows("Picture")) {
        if (pixelAt(w, 10, 10) == 0xFF0000) shown = w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!shown) _exit(3);
    // Scaled by two: the colour boundary lies at x = 512 of 1024.
    uint32_t a = pixelAt(shown, 510, 500), b = pixelAt(shown, 514, 500), c = pixelAt(shown, 1023, 575);
    std::fprintf(stderr, "pixels %06x %06x %06x\n", a, b, c);
    if (a != 0xFF0000 || b != 0x0000FF || c != 0x0000FF) _exit(4);
    // The idle wait of the message loop ends when another thread posts.
    platform::WindowMessage msg;
    while (window->PeekMessage(msg, true)) {
    }
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window->PostMessage(0x8123, 7, 0);
    });
    // Only a wait that was not woken lasts the whole 20 s.
    auto began = Clock::now();
    window->WaitForMessage(20000);
    if (Clock::now() - began > std::chrono::seconds(10)) _exit(7);
    poster.join();
    bool posted = false;
    while (window->PeekMessage(msg, true)) posted = posted || (msg.message == 0x8123 && msg.wParam == 7);
    _exit(posted ? 0 : 6);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora
