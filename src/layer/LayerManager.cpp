/*
 * Owns the root of the layer tree and a message queue that any thread may fill. Delivery, ticking
 * and drawing check that they run on the manager's thread. Queued messages go to their target
 * layer, to the whole tree by broadcast, or, for input, to the mouse capture, the modal layer or
 * the key focus. ForgetLayer must run before a layer goes away, so that no pointer to it survives
 * in the routing fields, the history or the queue.
 */
#include "layer/LayerManager.h"

#include <algorithm>

#include "base/AppContext.h"
#include "layer/BoundingLayer.h"
#include "layer/LayerHost.h"
#include "layer/ScreenLayer.h"
#include "layer/ScrollBarLayer.h"
#include "layer/TopRenderLayer.h"

namespace velmora {

CLayerManager::CLayerManager() {
  // The root is made visible, enabled and fully opaque from the start, so nothing above it has to
  // switch it on.
  root_ = new CTopRenderLayer();
  root_->SetName("Parent Layer");
  root_->SetOpacity(255);
  root_->SetVisible(true);
  root_->SetEnable(true);
  root_->SetRectXYWH(0, 0, kScreenWidth / 2, kScreenHeight / 2);  // until the reset below makes it the screen
  root_->SendMessage(kMsgResetView, 0, 0);
}

CLayerManager::~CLayerManager() {
  {
    // The queue is emptied under the lock before the root is deleted, so no queued message
    // outlives the layers it points to.
    std::lock_guard lock(queueMutex_);
    queue_.clear();
  }
  delete root_;
  root_ = nullptr;
}

CFrameLayer* CLayerManager::GetRootLayer() const { return root_; }

CScreenLayer* CLayerManager::FindScreen(int id) const {
  if (!root_) return nullptr;
  return dynamic_cast<CScreenLayer*>(root_->FindChild(id));
}

void CLayerManager::StopAllAnimations() {
  thread_.Check("the layer manager");
  if (!root_) return;
  // Walks the whole tree breadth-first. Stopped phases are purged once from the root at the end,
  // not layer by layer.
  std::deque<CFrameLayer*> pending{root_};
  while (!pending.empty()) {
    CFrameLayer* layer = pending.front();
    pending.pop_front();
    layer->StopAllPhases();
    for (int i = 0; i < layer->GetChildCount(); ++i) pending.push_back(layer->GetChildAt(i));
  }
  root_->PurgeStoppedPhases();
}

void CLayerManager::QueueMessage(CFrameLayer* target, int code, LayerParam a1, LayerParam a2) {
  std::function<void()> listener;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({target, code, a1, a2});
    listener = queueListener_;
  }
  // The listener runs after the lock is released, so it may call back into the manager
  // (PendingMessageCount, for example) without deadlocking on the non-recursive mutex.
  if (listener) listener();
}

void CLayerManager::SetQueueListener(std::function<void()> listener) {
  std::lock_guard lock(queueMutex_);
  queueListener_ = std::move(listener);
}

bool CLayerManager::HasRunningPhases() const { return root_ && (root_->HasPhases() || root_->MayHavePhasesBelow()); }

size_t CLayerManager::PendingMessageCount() const {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

void CLayerManager::DeliverMessages() {
  thread_.Check("the layer manager");
  for (;;) {
    LayerMessage message;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      // One message is taken at a time and delivered without the lock, so handlers may queue more;
      // those are delivered in this same call before it returns.
      message = queue_.front();
      queue_.pop_front();
    }
    ILayerHost* host = AppContext().layerHost;
    // While a movie plays, messages are popped and thrown away, not kept for later.
    if (host && host->IsMovieWindowPlaying()) continue;
    if (message.target == BroadcastTarget()) {
      if (root_) root_->Broadcast(message.code, message.a1, message.a2);
    } else if (message.target) {
      message.target->SendMessage(message.code, message.a1, message.a2);
    } else {
      RouteInput(message.code, message.a1, message.a2);
    }
  }
}

void CLayerManager::RouteInput(int code, LayerParam a1, LayerParam a2) {
  // Among the codes up to 25, only keys, the wheel and the extra buttons are handled here; the
  // rest fall through and are dropped.
  if (code > kLastInputCode) return;
  switch (code) {
    case kInputKeyDown:
    case kInputKeyUp:
    case kInputChar:
      // Keys go to the modal layer while there is one, even if another layer has key focus. With
      // neither, the key is dropped.
      if (modal_) {
        modal_->DispatchKey(code, a1, a2);
      } else if (keyFocus_) {
        keyFocus_->DispatchKey(code, a1, a2);
      }
      return;
    case kMouseWheel:
    case kMouseExtraDown:
    case kMouseExtraUp: {
      CFrameLayer* target = GetMouseTarget();
      if (!target) return;
      // a2 packs the logical point: 0x00C80064 gives x 100 from the low word and y 200 from the
      // high word.
      uint32_t l = static_cast<uint32_t>(a2);
      target->DispatchMouse(code, a1, static_cast<int>(l & 0xFFFF), static_cast<int>(l >> 16));
      return;
    }
    default:
      return;
  }
}

CFrameLayer* CLayerManager::GetMouseTarget() const {
  // Capture comes before the modal layer, which comes before the root.
  if (capture_) return capture_;
  if (modal_) return modal_;
  return root_;
}

int CLayerManager::RouteMouse(int code, LayerParam a1, int x, int y) {
  thread_.Check("the layer manager");
  CFrameLayer* target = GetMouseTarget();
  return target ? target->DispatchMouse(code, a1, x, y) : 0;
}

void CLayerManager::TickLayers() {
  thread_.Check("the layer manager");
  if (!root_) return;
  root_->TickPhases();
  root_->PurgeDeleted();
  root_->PurgeStoppedPhases();
}

void CLayerManager::DrawLayers() {
  thread_.Check("the layer manager");
  if (!root_) return;
  DrawContext context;  // the whole screen, opacity 255
  root_->DrawTree(context);
}

void CLayerManager::ForgetLayer(CFrameLayer* layer) {
  if (!layer) return;
  if (keyFocus_ == layer) keyFocus_ = nullptr;
  if (capture_ == layer) capture_ = nullptr;
  if (modal_ == layer) modal_ = nullptr;
  if (currentScreen_ == layer) currentScreen_ = nullptr;
  if (advManager_ == layer) advManager_ = nullptr;
  // Every history entry for the layer is removed, not just the first.
  std::erase(history_, layer);
  CScrollBarBase::ForgetLayer(layer);
  if (root_ && layer != root_) {
    // 998 is kIdBoundingLayer. The check skips the root, so the root is never untracked.
    if (auto* bounding = dynamic_cast<CBoundingLayer*>(root_->FindChild(998))) bounding->Untrack(layer);
  }
  std::lock_guard lock(queueMutex_);
  // Only messages addressed to this layer are dropped; broadcast and input messages stay queued.
  std::erase_if(queue_, [layer](const LayerMessage& m) { return m.target == layer; });
}

}  // namespace velmora
