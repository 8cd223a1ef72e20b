// CFrameLayer: the base class of every node of the layer tree.
//
// A layer has an id (unique among its siblings), a rectangle relative to its
// parent, visibility, enabled state, opacity, an ordered list of owned
// children (drawing order = list order) and a list of running phases. Input,
// commands and messages arrive through the virtual handlers; drawing is the
// depth-first DrawTree traversal; the layer's own picture (Draw) is drawn
// after its children.
//
// Threads: the frame thread only, or the window thread while it holds the
// frame thread paused. Ownership: a parent owns its children; a layer is
// destroyed by its parent's PurgeDeleted after MarkForDeletion, by its owner,
// or with its parent. Never delete a layer from inside one of its own
// handlers: mark it instead.
//
// Message arguments are pointer-sized so that a layer can pass itself (the
// a2 of a control notification or of broadcast 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/DrawContext.h"
#include "layer/LayerCodes.h"
#include "layer/LayerPhase.h"

namespace velmora {

using LayerParam = intptr_t;

// Flag bits of a layer.
inline constexpr uint32_t kLayerVisible = 0x1;
inline constexpr uint32_t kLayerEnabled = 0x80;
inline constexpr uint32_t kLayerClip = 0x400;
inline constexpr uint32_t kLayerNoBroadcast = 0x20000;

class CFrameLayer;
// qsort-style comparison for SortChildren: negative, zero or positive.
using LayerCompare = int (*)(const CFrameLayer* a, const CFrameLayer* b);

class CFrameLayer {
 public:
  CFrameLayer(CFrameLayer* parent, int id);
  CFrameLayer(const CFrameLayer&) = delete;
  CFrameLayer& operator=(const CFrameLayer&) = delete;

  // The operations keep the order of their design; subclasses add theirs after.
  virtual void UpdateAbsRect();
  virtual void SetOrigin(int parentAbsLeft, int parentAbsTop);
  virtual void Draw(const DrawContext& context);
  virtual int OnCommand(int code, LayerParam a1, LayerParam a2);
  virtual int OnMessage(int code, LayerParam a1, LayerParam a2);
  virtual int OnBroadcast(int code, LayerParam a1, LayerParam a2);
  virtual int OnPhase(CLayerPhase& phase);
  virtual int OnMouse(int code, LayerParam a1, int x, int y);
  virtual int ReservedHook(int value);
  virtual int OnResize(int width, int height);
  virtual int OnVisibleChanged(bool visible);
  virtual int OnKey(int code, LayerParam wParam, LayerParam lParam);
  virtual bool RemoveFromParent(int id);
  virtual bool DeleteChildAt(int index);
  virtual bool DestroyChildIfMarked(int index);
  virtual bool RemovePhaseIfStopped(int index);
  virtual void MarkForDeletion();
  virtual ~CFrameLayer();
  virtual int DispatchMouse(int code, LayerParam a1, int x, int y);
  virtual int GetDebugText(char* buffer, int size);
  virtual void SetName(const char* text);
  virtual const char* GetName() const;
  virtual int SendMessage(int code, LayerParam a1, LayerParam a2);
  virtual int SendCommand(int code, LayerParam a1, LayerParam a2);
  virtual int DispatchKey(int code, LayerParam wParam, LayerParam lParam);
  virtual bool Broadcast(int code, LayerParam a1, LayerParam a2);
  virtual void DrawTree(const DrawContext& parentContext);
  virtual CFrameLayer* GetParent() const;
  virtual void AddChild(CFrameLayer* layer);
  virtual int GetChildCount() const;
  virtual bool DeleteChildById(int id);
  virtual void DeleteAllChildren();
  virtual void PurgeDeleted();
  virtual void RemoveChildAt(int index);
  virtual int IndexOfChild(int id) const;
  virtual CFrameLayer* FindChild(int id) const;
  virtual CFrameLayer* GetChildAt(int index) const;
  virtual void SortChildren(LayerCompare compare);
  virtual int StartPhase(int id);
  virtual bool StopPhase(int id);
  virtual void StopAllPhases();
  virtual void PurgeStoppedPhases();
  virtual CLayerPhase* FindPhase(int id) const;
  virtual void TickPhases();
  virtual void GetRect(LayerRect& out) const;
  virtual void GetAbsRect(LayerRect& out) const;
  virtual void GetPos(LayerPoint& out) const;
  virtual void GetAbsPos(LayerPoint& out) const;
  virtual void SetRect(const LayerRect& rect);
  virtual int Move(int x, int y);
  virtual int Resize(int width, int height);
  virtual void SetRectXYWH(int x, int y, int width, int height);
  virtual int GetOpacity() const;
  virtual int SetOpacity(int value);
  virtual void SetEnable(bool on);
  virtual bool SetVisible(bool on);
  virtual void TakeKeyFocus();
  virtual CFrameLayer* GetKeyFocus() const;
  virtual bool IsVisible() const;
  virtual bool IsEnabled() const;
  virtual void SetActiveChildId(int id);
  virtual int GetActiveChildId() const;
  virtual int GetId() const;
  virtual bool ReservedQuery();
  virtual void SetTabIndex(int value);
  virtual int GetTabIndex() const;
  virtual uint32_t AddFlags(uint32_t mask);
  virtual uint32_t GetFlags() const;
  virtual void SetZOrder(int value);
  virtual int GetZOrder() const;
  virtual bool IsMarkedForDeletion() const;

  // Convenience (not virtual): the rectangle's size, and removing flag bits,
  // which the design does by writing the flags directly.
  int GetWidth() const { return rect_.right - rect_.left; }
  int GetHeight() const { return rect_.bottom - rect_.top; }
  void RemoveFlags(uint32_t mask) { flags_ &= ~mask; }
  // Whether the layer has phase records (running, or stopped and not yet
  // purged).
  bool HasPhases() const { return !phases_.empty(); }
  // Whether a descendant may have phase records: false only when none has
  // started one since the last PurgeStoppedPhases found none.
  bool MayHavePhasesBelow() const { return phasesBelow_; }

 protected:
  // Appends printf-style text to a property-text buffer that already holds
  // `length` bytes; returns the new length (never more than size - 1).
  static int AppendDebugText(char* buffer, int size, int length, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // The context of this layer inside its parent's context (drawing steps 2).
  DrawContext MakeChildContext(const DrawContext& parentContext) const;

  int id_;
  LayerRect rect_{0, 0, kScreenWidth, kScreenHeight};
  LayerRect absRect_{0, 0, kScreenWidth, kScreenHeight};
  int opacity_ = 255;
  int tabIndex_ = -1;
  uint32_t flags_ = 0;
  std::unique_ptr<char[]> name_;
  int activeChildId_ = -1;
  int zOrder_ = -1;
  bool markedForDeletion_ = false;
  // Walks of the whole tree every iteration skip the quiet branches: a
  // started phase sets phasesBelow_ up the parent chain, a mark for
  // deletion markedBelow_; the walks clear them. A set flag has every
  // ancestor's set too (a new layer has no children, so it starts clear).
  bool phasesBelow_ = false;
  bool markedBelow_ = false;
  int user_ = 0;  // free for subclasses
  CFrameLayer* parent_;
  std::vector<CFrameLayer*> children_;                // owned
  std::vector<std::unique_ptr<CLayerPhase>> phases_;  // owned; records keep their address
};

// SendMessage / SendCommand on a layer that may be null: 0 for null.
int SendLayerMessage(CFrameLayer* layer, int code, LayerParam a1, LayerParam a2);
int SendLayerCommand(CFrameLayer* layer, int code, LayerParam a1, LayerParam a2);

// The default order of SortChildren: ascending z-order.
int CompareZOrder(const CFrameLayer* a, const CFrameLayer* b);

}  // namespace velmora
