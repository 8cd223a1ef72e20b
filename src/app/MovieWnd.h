// CMovieWnd: the movie window, where movies play when they are not drawn as
// textures (bNonMovieTexture).
//
// kMsgMovieWndPlay starts a movie: the frame thread is paused, every
// sound held, the movie opened without a texture and run, and the playing
// flag set (the main window then ignores its close button and the layers
// get no input). The pictures are shown by this window over the whole
// screen, through the graphics device the paused frame thread leaves to
// this thread. A key press, a left-button press or the movie's end stops
// it: the player closes, the sounds go on, the story screen gets
// ADVCMD_MOVIE_END, the flag is cleared and the frame thread resumed.
//
// While a movie plays the message loop calls Step every iteration it would
// otherwise idle; on a manual clock that step also keeps the clock, the
// scripted input and the pictures of a headless run going (see
// CFrameThread::StepWhilePaused).
//
// Threads: the window thread; IsPlaying from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Window.h"

namespace velmora {

class CFrameThread;
class CMoviePlayer;
class CMovieTexture;

class CMovieWnd {
 public:
  explicit CMovieWnd(platform::Window& window);
  ~CMovieWnd();
  CMovieWnd(const CMovieWnd&) = delete;
  CMovieWnd& operator=(const CMovieWnd&) = delete;

  void SetFrameThread(CFrameThread* frameThread) { frameThread_ = frameThread; }
  bool IsPlaying() const { return playing_.load(); }

  // The messages of the movie window (the play request always; the
  // movie's events, keys and the stop only while playing); false for any
  // other, which the main window handles.
  bool WindowProc(const platform::WindowMessage& msg);
  // One pass while playing: a left-button press stops the movie, the
  // player's events become kMsgMovieWndEvent, a new picture is shown.
  void Step();
  // Shutdown: closes the movie without telling anyone (before the devices
  // go).
  void Close();

 private:
  void Play(const std::string& path);
  void Stop();
  void ReleaseMovie();

  platform::Window& window_;
  CFrameThread* frameThread_ = nullptr;
  std::unique_ptr<CMoviePlayer> player_;
  std::unique_ptr<CMovieTexture> texture_;
  std::atomic<bool> playing_{false};
  bool leftDown_ = false;
};

}  // namespace velmora
