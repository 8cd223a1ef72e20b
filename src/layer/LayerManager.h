// CLayerManager: owner of the layer tree, the input routing state and the
// queue of layer messages.
//
// One instance, created by start-up after the texture cache and reachable as
// AppContext().layerManager. It owns the root (a CTopRenderLayer). Layer
// messages are queued by PostLayerMessage (either thread, under the frame
// thread's pause) and delivered by DeliverMessages on the frame thread once
// per iteration. The frame thread's loop also calls RouteMouse with the mouse
// step's events and TickLayers.
//
// Threads: frame thread, or the window thread while the frame thread is
// paused; debug builds check this at the entry points of the frame loop
// (platform::ThreadAffinity). The queue itself also takes a lock, so a post
// can never tear it, and the message-box flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "layer/FrameLayer.h"
#include "platform/ThreadAffinity.h"

namespace velmora {

class CTopRenderLayer;
class CScreenLayer;

// The target of a layer message that broadcasts from the root.
inline CFrameLayer* BroadcastTarget() { return reinterpret_cast<CFrameLayer*>(kLayerBroadcastTarget); }

struct LayerMessage {
  CFrameLayer* target = nullptr;  // a layer, BroadcastTarget() or null (input)
  int code = 0;
  LayerParam a1 = 0;
  LayerParam a2 = 0;
};

// The mouse as the frame thread's mouse step sees it (logical coordinates).
struct MouseState {
  int x = 0;
  int y = 0;
  bool moved = false;
  bool held[3] = {false, false, false};      // left, right, middle
  bool pressed[3] = {false, false, false};   // went down since the last step
  bool released[3] = {false, false, false};  // went up since the last step
};

class CLayerManager {
 public:
  CLayerManager();
  // Discards pending messages, then destroys the whole tree from the root.
  ~CLayerManager();
  CLayerManager(const CLayerManager&) = delete;
  CLayerManager& operator=(const CLayerManager&) = delete;

  CTopRenderLayer* GetRoot() const { return root_; }
  CFrameLayer* GetRootLayer() const;

  CFrameLayer* GetKeyFocus() const { return keyFocus_; }
  void SetKeyFocus(CFrameLayer* layer) { keyFocus_ = layer; }
  CFrameLayer* GetCaptureLayer() const { return capture_; }
  void SetCaptureLayer(CFrameLayer* layer) { capture_ = layer; }
  CFrameLayer* GetModalLayer() const { return modal_; }
  void SetModalLayer(CFrameLayer* layer) { modal_ = layer; }
  CFrameLayer* GetCurrentScreen() const { return currentScreen_; }
  void SetCurrentScreen(CFrameLayer* layer) { currentScreen_ = layer; }
  CFrameLayer* GetAdvManager() const { return advManager_; }
  void SetAdvManager(CFrameLayer* layer) { advManager_ = layer; }

  // The screen history of transitions.
  std::vector<CFrameLayer*>& ScreenHistory() { return history_; }
  bool IsHistoryEnabled() const { return historyEnabled_; }
  void SetHistoryEnabled(bool on) { historyEnabled_ = on; }

  MouseState& Mouse() { return mouse_; }
  // Whether a modal message box is shown. Any thread may ask (the window
  // thread does for the fast-forward input). Of two threads that try to open
  // a box at once exactly one gets true from TryOpenMsgbox; it calls
  // CloseMsgbox when its box is gone.
  bool IsMsgboxOpen() const { return msgboxOpen_.load(); }
  bool TryOpenMsgbox() {
    bool closed = false;
    return msgboxOpen_.compare_exchange_strong(closed, true);
  }
  void CloseMsgbox() { msgboxOpen_.store(false); }
  bool IsMenuStripShown() const { return menuStripShown_; }
  void SetMenuStripShown(bool shown) { menuStripShown_ = shown; }

  // The root's direct child with that id when it is a CScreenLayer.
  CScreenLayer* FindScreen(int id) const;

  // Every layer, breadth-first from the root, gets StopAllPhases; then the
  // root purges the stopped records.
  void StopAllAnimations();

  // Appends a message to the queue (no pause; PostLayerMessage pauses).
  void QueueMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2);
  size_t PendingMessageCount() const;
  // Called (on the posting thread) after each message queued: the frame
  // thread sleeps until then.
  void SetQueueListener(std::function<void()> listener);
  // Whether some layer has a phase that has not been purged.
  bool HasRunningPhases() const;

  // Delivers queued messages until the queue is empty, including messages
  // posted during delivery. Messages are dropped while the host says a movie
  // plays in the movie window.
  void DeliverMessages();

  // Input routing of a message with a null target.
  void RouteInput(int code, LayerParam a1, LayerParam a2);

  // The layer that receives mouse events: capture, else modal, else root.
  CFrameLayer* GetMouseTarget() const;
  // Delivers a mouse event to GetMouseTarget()'s DispatchMouse.
  int RouteMouse(int code, LayerParam a1, int x, int y);

  // One frame-thread step of the tree: ticks every phase, destroys marked
  // layers, then frees stopped phase records.
  void TickLayers();

  // Draws the tree into the root's target and that picture onto the output
  // rectangle (the render step between begin and end of the frame).
  void DrawLayers();

  // Called by a layer's destructor: every reference the manager holds to it
  // (focus, capture, modal, current screen, history, queued messages) is
  // dropped, so nothing can reach a destroyed layer.
  void ForgetLayer(CFrameLayer* layer);

 private:
  CTopRenderLayer* root_ = nullptr;
  CFrameLayer* keyFocus_ = nullptr;
  CFrameLayer* capture_ = nullptr;
  CFrameLayer* modal_ = nullptr;
  CFrameLayer* currentScreen_ = nullptr;
  CFrameLayer* advManager_ = nullptr;
  mutable std::mutex queueMutex_;
  std::function<void()> queueListener_;  // under queueMutex_ to set, copied to call
  std::deque<LayerMessage> queue_;
  std::vector<CFrameLayer*> history_;
  bool historyEnabled_ = true;
  MouseState mouse_;
  std::atomic<bool> msgboxOpen_{false};
  bool menuStripShown_ = false;
  platform::ThreadAffinity thread_;
};

}  // namespace velmora
