// ILayerHost: what the layer framework needs from the application shell.
//
// The layer framework sits below the application shell, which owns the frame
// thread, the modal loops and the main window. The shell implements this
// interface and enters it in the program context (CAppContext::layerHost)
// once the frame thread exists, and takes it out before destroying the frame
// thread. Without a host, posting a layer message fails and queues nothing,
// pausing and resuming do nothing and a modal loop returns at once.
//
// The free functions below are what layers call; they go through the host
// of the context.
#pragma once

#include "layer/FrameLayer.h"

namespace velmora {

class ILayerHost {
 public:
  virtual ~ILayerHost() = default;

  // Counted pause and resume of the frame thread. On the window thread a
  // pause returns only once the frame thread is parked at the top of its
  // loop; on the frame thread itself it only counts.
  virtual void PauseFrameThread() = 0;
  virtual void ResumeFrameThread() = 0;

  // Runs a nested loop on the calling thread with `modal` as the layer
  // manager's modal layer until EndModalLoop: a nested message loop on the
  // window thread, a nested frame loop on the frame thread. Returns at once
  // while another modal loop runs. The host sets and clears the manager's
  // modal layer (CLayerManager::SetModalLayer).
  virtual int RunModalLoop(CFrameLayer* modal) = 0;
  virtual void EndModalLoop() = 0;

  // True while a movie plays in the movie window; queued layer messages are
  // then dropped instead of delivered.
  virtual bool IsMovieWindowPlaying() const { return false; }
  // Frame thread: it has posted the window thread work that pauses it (a
  // movie for the movie window) and goes no further until that pause comes.
  virtual void AwaitWindowPause() {}

  // Moves the system cursor to a point of the logical 1024x576 screen
  // (keyboard navigation of screens). Called on the frame thread.
  virtual void SetCursorPos(int logicalX, int logicalY) { (void)logicalX, (void)logicalY; }

  // Whether a key (virtual-key code) is held now (Shift+Tab navigation).
  virtual bool IsKeyHeld(int virtualKey) const { return (void)virtualKey, false; }

  // A system message box with an OK button and no owner (the player must
  // see it even when the layer tree cannot draw). Text and caption are
  // Shift-JIS.
  virtual void ShowSystemMessage(const char* text, const char* caption);
};

// Shows a system message through the host; without one it goes to standard
// error (as UTF-8).
void ShowSystemMessage(const char* text, const char* caption);

// Queues {target, code, a1, a2} for the frame thread: pauses, appends to the
// layer manager's queue, resumes. Callable from both threads. Returns false
// and queues nothing when there is no host (no frame thread) or no layer
// manager. Target: a layer, BroadcastTarget() (broadcast from the root) or
// null (input routing).
bool PostLayerMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2);

void PauseFrameThread();
void ResumeFrameThread();
int RunModalLoop(CFrameLayer* modal);
void EndModalLoop();

// Pauses the frame thread for the lifetime of a scope.
class ScopedFramePause {
 public:
  ScopedFramePause() { PauseFrameThread(); }
  ~ScopedFramePause() { ResumeFrameThread(); }
  ScopedFramePause(const ScopedFramePause&) = delete;
  ScopedFramePause& operator=(const ScopedFramePause&) = delete;
};

// Plays a system sound effect (a resource path such as
// ".\Screen.pak|SystemSE|Click.wav") through the sound layer. The sound layer
// enters itself as the player (CAppContext::systemSoundPlayer) while it
// exists; until then system sounds are silent.
class ISystemSoundPlayer {
 public:
  virtual ~ISystemSoundPlayer() = default;
  virtual void PlaySystemSound(const char* path) = 0;
};

void PlaySystemSound(const char* path);

}  // namespace velmora
