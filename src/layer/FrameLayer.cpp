/*
 * Implements the base node of the layer tree: geometry, ownership, deferred deletion, phases,
 * input and drawing. Each layer keeps rect_ relative to its parent and absRect_ on screen; SetRect
 * refreshes both and pushes the new origin down the subtree. Deleting is two-step: MarkForDeletion
 * flags the layer and sets markedBelow_ up its ancestors, and a later PurgeDeleted walk destroys
 * it, its destructor unlinking it from the parent. Phases follow the same pattern with
 * phasesBelow_: TickPhases calls OnPhase on running records and PurgeStoppedPhases drops stopped
 * ones. DrawTree builds each layer's context from its parent's bounds, opacity and clip.
 */
#include "layer/FrameLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/AppContext.h"
#include "base/AppTime.h"
#include "layer/LayerGraphics.h"
#include "layer/LayerManager.h"

namespace velmora {

LayerRect IntersectRect(const LayerRect& a, const LayerRect& b) {
  LayerRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  // Empty overlaps collapse at the larger corner: {0,0,10,10} with {20,5,30,8} gives {20,5,10,8},
  // then right rises to 20, so {20,5,20,8}.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

CFrameLayer::CFrameLayer(CFrameLayer* parent, int id) : id_(id), parent_(parent) {
  SetName("Default Layer Name");
  if (parent_) parent_->AddChild(this);
  UpdateAbsRect();
  SetName("CFrameLayer");
}

// Adds every ancestor's relative position, the root's included: a layer at {10,20,60,40} under a
// parent at (100,50) whose root sits at (0,0) gets {110,70,160,90}.
void CFrameLayer::UpdateAbsRect() {
  int dx = 0;
  int dy = 0;
  for (const CFrameLayer* p = parent_; p; p = p->GetParent()) {
    LayerPoint pos;
    p->GetPos(pos);
    dx += pos.x;
    dy += pos.y;
  }
  absRect_ = {rect_.left + dx, rect_.top + dy, rect_.right + dx, rect_.bottom + dy};
}

// Recomputes the absolute rectangle from the parent's absolute corner and recurses, so a move
// carries the whole subtree while each rect_ stays relative.
void CFrameLayer::SetOrigin(int parentAbsLeft, int parentAbsTop) {
  absRect_ = {rect_.left + parentAbsLeft, rect_.top + parentAbsTop, rect_.right + parentAbsLeft,
              rect_.bottom + parentAbsTop};
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->SetOrigin(absRect_.left, absRect_.top);
}

void CFrameLayer::Draw(const DrawContext&) {}
int CFrameLayer::OnCommand(int, LayerParam, LayerParam) { return 0; }
int CFrameLayer::OnMessage(int, LayerParam, LayerParam) { return 0; }
int CFrameLayer::OnBroadcast(int, LayerParam, LayerParam) { return 0; }
int CFrameLayer::OnPhase(CLayerPhase&) { return 0; }
int CFrameLayer::OnMouse(int, LayerParam, int, int) { return 0; }
int CFrameLayer::ReservedHook(int) { return 0; }
int CFrameLayer::OnResize(int, int) { return 0; }
int CFrameLayer::OnVisibleChanged(bool) { return 0; }
int CFrameLayer::OnKey(int, LayerParam, LayerParam) { return 0; }

// Takes the parent's first child with that id, which need not be this layer, out of the list
// without deleting it; parent_ is left unchanged.
bool CFrameLayer::RemoveFromParent(int id) {
  if (!parent_) return false;
  int index = parent_->IndexOfChild(id);
  if (index < 0) return false;
  parent_->RemoveChildAt(index);
  return true;
}

// Only marks the child; the next PurgeDeleted walk destroys it, so handlers may call this.
bool CFrameLayer::DeleteChildAt(int index) {
  CFrameLayer* child = GetChildAt(index);
  if (!child) return false;
  child->MarkForDeletion();
  return true;
}

// The child's destructor unlinks it, so the following children shift down one index.
bool CFrameLayer::DestroyChildIfMarked(int index) {
  CFrameLayer* child = GetChildAt(index);
  if (!child || !child->IsMarkedForDeletion()) return false;
  delete child;  // its destructor takes it out of children_
  return true;
}

// Erasing shifts later records down, so a caller that gets true must look at the same index again.
bool CFrameLayer::RemovePhaseIfStopped(int index) {
  if (index < 0 || index >= static_cast<int>(phases_.size()) || !phases_[index]->stopped) return false;
  phases_.erase(phases_.begin() + index);
  return true;
}

void CFrameLayer::MarkForDeletion() {
  markedForDeletion_ = true;
  // The walk up stops at the first ancestor already flagged, because its own ancestors are flagged
  // too.
  for (CFrameLayer* p = parent_; p && !p->markedBelow_; p = p->parent_) p->markedBelow_ = true;
}

CFrameLayer::~CFrameLayer() {
  if (CLayerManager* manager = AppContext().layerManager) manager->ForgetLayer(this);
  while (!children_.empty()) {
    CFrameLayer* child = children_.front();
    // Each child's destructor erases its own entry through its parent_, so front() moves on to the
    // next child.
    child->MarkForDeletion();
    size_t before = children_.size();
    delete child;
    // A child always leaves the list (it removes its own entry), but never
    // loop forever should a subclass have kept it there.
    if (children_.size() == before && !children_.empty() && children_.front() == child) {
      children_.erase(children_.begin());
    }
  }
  phases_.clear();
  children_.clear();
  name_.reset();
  // Take out our own entry. Looking it up by id alone would remove an earlier
  // sibling with the same id and leave a dangling entry behind, so the entry
  // must also be this layer.
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
  }
}

// Offers the event to the active child, then to the children from last (drawn on top) to first,
// then to the layer itself; the first nonzero return ends it. A hidden or disabled layer shuts out
// its whole subtree.
int CFrameLayer::DispatchMouse(int code, LayerParam a1, int x, int y) {
  if (!IsEnabled() || !IsVisible()) return 0;
  if (activeChildId_ >= 0) {
    if (CFrameLayer* active = FindChild(activeChildId_)) {
      if (active->DispatchMouse(code, a1, x, y)) return 1;
    }
  }
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    // A handler may have removed children meanwhile.
    if (i >= GetChildCount()) continue;
    if (children_[i]->DispatchMouse(code, a1, x, y)) return 1;
  }
  return OnMouse(code, a1, x, y);
}

int CFrameLayer::AppendDebugText(char* buffer, int size, int length, const char* format, ...) {
  if (!buffer || size <= 0) return 0;
  if (length < 0) length = 0;
  // A full buffer is left untouched at size - 1.
  if (length >= size) return size - 1;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer + length, static_cast<size_t>(size - length), format, args);
  va_end(args);
  if (n < 0) return length;
  // Example: size 16, length 10, nine characters to add: vsnprintf writes five plus the terminator
  // and returns 9, so the result is min(19, 15) = 15.
  return std::min(length + n, size - 1);
}

int CFrameLayer::GetDebugText(char* buffer, int size) {
  return AppendDebugText(buffer, size, 0,
                         "address = %08" PRIxPTR
                         "\r\nid = %d\r\r\nisVisible = %s\r\nisEnable = %s\r\nOpacity = %d\r\nTabIndex = "
                         "%d\r\nRect = {%d %d %d %d}\r\nABSRect = {%d %d %d %d}\r\nZOrder = %d\r\nChildCount = %d\r\n",
                         reinterpret_cast<uintptr_t>(this), id_, IsVisible() ? "true" : "false",
                         IsEnabled() ? "true" : "false", opacity_, tabIndex_, rect_.left, rect_.top, rect_.right,
                         rect_.bottom, absRect_.left, absRect_.top, absRect_.right, absRect_.bottom, zOrder_,
                         GetChildCount());
}

void CFrameLayer::SetName(const char* text) {
  if (!text || !*text) {
    name_.reset();
    return;
  }
  size_t n = std::strlen(text);
  auto copy = std::make_unique<char[]>(n + 1);
  std::memcpy(copy.get(), text, n + 1);
  name_ = std::move(copy);  // text may have pointed into the old name
}

const char* CFrameLayer::GetName() const { return name_.get(); }

int CFrameLayer::SendMessage(int code, LayerParam a1, LayerParam a2) { return OnMessage(code, a1, a2); }
int CFrameLayer::SendCommand(int code, LayerParam a1, LayerParam a2) { return OnCommand(code, a1, a2); }

int CFrameLayer::DispatchKey(int code, LayerParam wParam, LayerParam lParam) {
  // Keys ignore visibility and go to this layer alone, never to its children.
  if (!IsEnabled()) return 0;
  return OnKey(code, wParam, lParam);
}

bool CFrameLayer::Broadcast(int code, LayerParam a1, LayerParam a2) {
  // The no-broadcast flag cuts off the layer and its subtree and is the only false return;
  // otherwise the layer hears the code before its children.
  if (flags_ & kLayerNoBroadcast) return false;
  OnBroadcast(code, a1, a2);
  for (int i = 0; i < GetChildCount(); ++i) children_[i]->Broadcast(code, a1, a2);
  return true;
}

DrawContext CFrameLayer::MakeChildContext(const DrawContext& parentContext) const {
  DrawContext context;
  int dx = parentContext.bounds.left;
  int dy = parentContext.bounds.top;
  context.bounds = {rect_.left + dx, rect_.top + dy, rect_.right + dx, rect_.bottom + dy};
  // Opacities multiply on a 255 scale: 128 under 200 gives 128 * 200 / 255 = 100.
  context.opacity = opacity_ * parentContext.opacity / 255;
  // Without the clip flag the parent's clip passes through, so the layer may draw outside its own
  // rectangle.
  context.clip = (flags_ & kLayerClip) ? IntersectRect(parentContext.clip, context.bounds) : parentContext.clip;
  return context;
}

void CFrameLayer::DrawTree(const DrawContext& parentContext) {
  // A hidden layer or one at opacity 0 skips its whole subtree.
  if (!IsVisible() || opacity_ == 0) return;
  DrawContext context = MakeChildContext(parentContext);
  LayerRect savedClip{};
  bool clip = (flags_ & kLayerClip) != 0;
  if (clip) {
    // The graphics clip changes only for clipping layers and is restored after Draw so later
    // siblings get the parent's clip back.
    savedClip = layergfx::GetClipRect();
    layergfx::SetClipRect(&context.clip);
  }
  for (int i = 0; i < GetChildCount(); ++i) children_[i]->DrawTree(context);
  Draw(context);
  if (clip) layergfx::SetClipRect(&savedClip);
}

CFrameLayer* CFrameLayer::GetParent() const { return parent_; }
void CFrameLayer::AddChild(CFrameLayer* layer) {
  if (layer) children_.push_back(layer);
}
int CFrameLayer::GetChildCount() const { return static_cast<int>(children_.size()); }

bool CFrameLayer::DeleteChildById(int id) {
  CFrameLayer* child = FindChild(id);
  if (!child) return false;
  child->MarkForDeletion();
  return true;
}

void CFrameLayer::DeleteAllChildren() {
  for (CFrameLayer* child : children_) child->MarkForDeletion();
}

void CFrameLayer::PurgeDeleted() {
  // Most frames nothing was marked: the walk stops at the root.
  if (!markedBelow_) return;
  markedBelow_ = false;
  for (int i = 0; i < GetChildCount();) {
    if (DestroyChildIfMarked(i)) continue;  // the next child moved into this index
    // Surviving children are walked too, each returning at once unless its own markedBelow_ is
    // set.
    children_[i]->PurgeDeleted();
    ++i;
  }
}

void CFrameLayer::RemoveChildAt(int index) {
  if (index < 0 || index >= GetChildCount()) return;
  children_.erase(children_.begin() + index);
}

int CFrameLayer::IndexOfChild(int id) const {
  for (int i = 0; i < GetChildCount(); ++i) {
    if (children_[i]->GetId() == id) return i;
  }
  return -1;
}

CFrameLayer* CFrameLayer::FindChild(int id) const {
  int index = IndexOfChild(id);
  return index < 0 ? nullptr : children_[index];
}

CFrameLayer* CFrameLayer::GetChildAt(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[index];
}

int CompareZOrder(const CFrameLayer* a, const CFrameLayer* b) {
  int za = a->GetZOrder();
  int zb = b->GetZOrder();
  return za < zb ? -1 : (za > zb ? 1 : 0);
}

void CFrameLayer::SortChildren(LayerCompare compare) {
  if (children_.size() < 2) return;
  // Every layer starts at z -1, so with the default order layers of equal z keep their insertion
  // order.
  if (!compare) compare = &CompareZOrder;
  // A merge sort stays inside the list even with an inconsistent compare, and
  // keeps equal keys in their order (the newest of equals stays on top).
  std::stable_sort(children_.begin(), children_.end(),
                   [compare](const CFrameLayer* a, const CFrameLayer* b) { return compare(a, b) < 0; });
}

int CFrameLayer::StartPhase(int id) {
  // The flag goes up the chain even for a restart, so TickPhases reaches this layer.
  for (CFrameLayer* p = parent_; p && !p->phasesBelow_; p = p->parent_) p->phasesBelow_ = true;
  // A restart resets the clock and tick count and revives a stopped record not yet purged; 0 for a
  // restart, 1 for a new record.
  if (CLayerPhase* phase = FindPhase(id)) {
    phase->startTime = GetTimeMs();
    phase->tickCount = 0;
    phase->stopped = false;
    return 0;
  }
  auto phase = std::make_unique<CLayerPhase>();
  phase->owner = this;
  phase->id = id;
  phase->startTime = GetTimeMs();
  phases_.push_back(std::move(phase));
  return 1;
}

bool CFrameLayer::StopPhase(int id) {
  CLayerPhase* phase = FindPhase(id);
  // Stopping only flags the record: it stays in phases_, and FindPhase still returns it, until
  // PurgeStoppedPhases.
  if (!phase) return false;
  phase->stopped = true;
  return true;
}

void CFrameLayer::StopAllPhases() {
  for (auto& phase : phases_) phase->stopped = true;
}

void CFrameLayer::PurgeStoppedPhases() {
  for (int i = 0; i < static_cast<int>(phases_.size());) {
    if (!RemovePhaseIfStopped(i)) ++i;
  }
  // Children are visited only under the flag; phasesBelow_ is then recomputed from what remains,
  // so once no child has records or flagged descendants, later walks stop here.
  if (!phasesBelow_) return;
  bool below = false;
  for (int i = 0; i < GetChildCount(); ++i) {
    children_[i]->PurgeStoppedPhases();
    below = below || children_[i]->HasPhases() || children_[i]->phasesBelow_;
  }
  phasesBelow_ = below;
}

CLayerPhase* CFrameLayer::FindPhase(int id) const {
  for (const auto& phase : phases_) {
    if (phase->id == id) return phase.get();
  }
  return nullptr;
}

void CFrameLayer::TickPhases() {
  // Indexing with a fresh size check lets OnPhase start phases mid-loop; new records are ticked in
  // the same pass, and existing ones keep their address behind unique_ptr.
  for (size_t i = 0; i < phases_.size(); ++i) {
    CLayerPhase* phase = phases_[i].get();
    if (phase->stopped) continue;
    ++phase->tickCount;
    OnPhase(*phase);
  }
  if (!phasesBelow_) return;
  for (int i = 0; i < GetChildCount(); ++i) children_[i]->TickPhases();
}

void CFrameLayer::GetRect(LayerRect& out) const { out = rect_; }
void CFrameLayer::GetAbsRect(LayerRect& out) const { out = absRect_; }
void CFrameLayer::GetPos(LayerPoint& out) const { out = {rect_.left, rect_.top}; }
void CFrameLayer::GetAbsPos(LayerPoint& out) const { out = {absRect_.left, absRect_.top}; }

void CFrameLayer::SetRect(const LayerRect& rect) {
  rect_ = rect;
  UpdateAbsRect();
  LayerPoint origin;
  // Without a parent the origin is (0,0), so absRect_ equals rect_; SetOrigin then refreshes every
  // descendant.
  if (parent_) parent_->GetAbsPos(origin);
  SetOrigin(origin.x, origin.y);
}

int CFrameLayer::Move(int x, int y) {
  SetRectXYWH(x, y, GetWidth(), GetHeight());
  return 1;
}

int CFrameLayer::Resize(int width, int height) {
  SetRectXYWH(rect_.left, rect_.top, width, height);
  return 1;
}

void CFrameLayer::SetRectXYWH(int x, int y, int width, int height) {
  SetRect({x, y, x + width, y + height});
  // OnResize follows every rectangle change, moves included, and sees the new rectangle already in
  // place.
  OnResize(width, height);
}

int CFrameLayer::GetOpacity() const { return opacity_; }

int CFrameLayer::SetOpacity(int value) {
  opacity_ = value >= 256 ? 255 : value;
  return opacity_;
}

void CFrameLayer::SetEnable(bool on) {
  if (on) {
    flags_ |= kLayerEnabled;
    return;
  }
  flags_ &= ~kLayerEnabled;
  // Disabling also clears the parent's active child when it is this layer, so DispatchMouse stops
  // sending it events first.
  if (parent_ && parent_->GetActiveChildId() == id_) parent_->SetActiveChildId(-1);
}

bool CFrameLayer::SetVisible(bool on) {
  // No change means a false return and no OnVisibleChanged call.
  if (IsVisible() == on) return false;
  if (on) {
    flags_ |= kLayerVisible;
  } else {
    flags_ &= ~kLayerVisible;
  }
  OnVisibleChanged(on);
  return true;
}

void CFrameLayer::TakeKeyFocus() {
  if (CLayerManager* manager = AppContext().layerManager) manager->SetKeyFocus(this);
}

CFrameLayer* CFrameLayer::GetKeyFocus() const {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? manager->GetKeyFocus() : nullptr;
}

bool CFrameLayer::IsVisible() const { return (flags_ & kLayerVisible) != 0; }
bool CFrameLayer::IsEnabled() const { return (flags_ & kLayerEnabled) != 0; }
void CFrameLayer::SetActiveChildId(int id) { activeChildId_ = id; }
int CFrameLayer::GetActiveChildId() const { return activeChildId_; }
int CFrameLayer::GetId() const { return id_; }
bool CFrameLayer::ReservedQuery() { return true; }
void CFrameLayer::SetTabIndex(int value) { tabIndex_ = value; }
int CFrameLayer::GetTabIndex() const { return tabIndex_; }
uint32_t CFrameLayer::AddFlags(uint32_t mask) {
  flags_ |= mask;
  return flags_;
}
uint32_t CFrameLayer::GetFlags() const { return flags_; }
void CFrameLayer::SetZOrder(int value) { zOrder_ = value; }
int CFrameLayer::GetZOrder() const { return zOrder_; }
bool CFrameLayer::IsMarkedForDeletion() const { return markedForDeletion_; }

int SendLayerMessage(CFrameLayer* layer, int code, LayerParam a1, LayerParam a2) {
  return layer ? layer->SendMessage(code, a1, a2) : 0;
}

int SendLayerCommand(CFrameLayer* layer, int code, LayerParam a1, LayerParam a2) {
  return layer ? layer->SendCommand(code, a1, a2) : 0;
}

}  // namespace velmora
