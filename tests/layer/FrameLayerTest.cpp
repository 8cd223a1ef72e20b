/*
 * Covers the base layer and the layer manager that drives a tree of them. A layer's rectangle is
 * stored relative to its parent. Children keep creation order until sorted by z-order. Deletion
 * marks a layer first, and a later purge or manager tick destroys it. Phases are per-layer tick
 * records that the manager's TickLayers advances. Input and messages are queued on the manager and
 * routed by DeliverMessages to the capture, modal or focus layer. The fixture supplies Root(),
 * manager_ and a manual clock_; a RecordingLayer logs each call it receives as one string, so
 * routing order is checked through that log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layer/LayerGraphics.h"
#include "layer/LayerHost.h"
#include "layer/LayerTestSupport.h"
#include "layer/ScreenLayer.h"
#include "layer/TopRenderLayer.h"

namespace velmora::test {
namespace {

using Log = std::vector<std::string>;

class FrameLayerTest : public LayerTest {};

// A new layer covers the whole 1024x576 logical screen and starts hidden and disabled. Its opacity
// is 255, and its tab index, active child and z-order are all -1. Setting an empty name makes
// GetName return nullptr rather than an empty string.
TEST_F(FrameLayerTest, NewLayerDefaults) {
  CFrameLayer layer(nullptr, 7);
  LayerRect r;
  layer.GetRect(r);
  EXPECT_EQ(r, (LayerRect{0, 0, 1024, 576}));
  EXPECT_FALSE(layer.IsVisible());
  EXPECT_FALSE(layer.IsEnabled());
  EXPECT_EQ(layer.GetOpacity(), 255);
  EXPECT_EQ(layer.GetTabIndex(), -1);
  EXPECT_EQ(layer.GetActiveChildId(), -1);
  EXPECT_EQ(layer.GetZOrder(), -1);
  EXPECT_STREQ(layer.GetName(), "CFrameLayer");
  layer.SetName("");
  EXPECT_EQ(layer.GetName(), nullptr);

  // A screen layer differs from a plain layer by starting enabled. Created with Root() as parent,
  // it can be found there by its id.
  CScreenLayer screen(Root(), 5);
  EXPECT_TRUE(screen.IsEnabled());
  EXPECT_FALSE(screen.IsVisible());
  EXPECT_STREQ(screen.GetName(), "CScreenLayer");
  EXPECT_EQ(Root()->FindChild(5), &screen);
  EXPECT_STREQ(Root()->GetName(), "Parent Layer");
  EXPECT_TRUE(Root()->IsVisible() && Root()->IsEnabled());
  Root()->GetRect(r);
  EXPECT_EQ(r, (LayerRect{0, 0, 1024, 576}));  // message 0x100000 reset the view
}

// SetOpacity returns the value it stored: values above 255 become 255, but values below 0 are
// kept, so -5 stays -5.
TEST_F(FrameLayerTest, OpacityIsStoredClampedOnlyFromAbove) {
  struct Case {
    int in, stored;
  } cases[] = {{300, 255}, {256, 255}, {255, 255}, {254, 254}, {0, 0}, {-5, -5}};
  CFrameLayer layer(nullptr, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(layer.SetOpacity(c.in), c.stored) << c.in;
    EXPECT_EQ(layer.GetOpacity(), c.stored) << c.in;
  }
}

// SetVisible returns true only when the flag changes, and the layer is told only then; repeating
// the current value neither logs nor reports.
TEST_F(FrameLayerTest, SetVisibleReportsChangesOnly) {
  Log log;
  RecordingLayer layer(nullptr, 1, &log, "L");  // starts visible
  struct Case {
    bool set, result;
    size_t logSize;
  } cases[] = {{true, false, 0}, {false, true, 1}, {false, false, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(layer.SetVisible(c.set), c.result) << c.set;
    EXPECT_EQ(log.size(), c.logSize);
  }
  EXPECT_EQ(log, (Log{"L visible 0 0", "L visible 1 0"}));
}

// Disabling a child clears the parent's active child only if that child is the active one.
// Disabling child 4 leaves 5 in place; disabling child 5 resets it to -1.
TEST_F(FrameLayerTest, SetEnableOffClearsParentsActiveChild) {
  CFrameLayer parent(nullptr, 1);
  CFrameLayer child(&parent, 4);
  CFrameLayer other(&parent, 5);
  parent.SetActiveChildId(5);
  child.SetEnable(false);
  EXPECT_EQ(parent.GetActiveChildId(), 5);
  other.SetEnable(true);
  other.SetEnable(false);
  EXPECT_EQ(parent.GetActiveChildId(), -1);
}

// Absolute positions add up every parent's offset. Here left is 100+10+1 = 111 and top is 50+20+2
// = 72; right and bottom add the width 3 and height 4. Move shifts a layer's children with it, and
// Resize keeps the origin.
TEST_F(FrameLayerTest, RectanglesFollowTheParent) {
  CFrameLayer a(nullptr, 1);
  a.SetRectXYWH(100, 50, 400, 300);
  CFrameLayer b(&a, 2);
  b.SetRectXYWH(10, 20, 30, 40);
  CFrameLayer c(&b, 3);
  c.SetRectXYWH(1, 2, 3, 4);
  LayerRect r;
  c.GetAbsRect(r);
  EXPECT_EQ(r, (LayerRect{111, 72, 114, 76}));
  a.Move(0, 0);
  c.GetAbsRect(r);
  EXPECT_EQ(r, (LayerRect{11, 22, 14, 26}));
  b.Resize(5, 5);
  b.GetRect(r);
  EXPECT_EQ(r, (LayerRect{10, 20, 15, 25}));
  LayerPoint p;
  c.GetAbsPos(p);
  EXPECT_EQ(p, (LayerPoint{11, 22}));
}

// Lookups with an unknown id or an index out of range return nullptr, -1 or false and change
// nothing.
TEST_F(FrameLayerTest, ChildListOperations) {
  CFrameLayer parent(nullptr, 1);
  for (int id : {10, 11, 12}) new CFrameLayer(&parent, id);
  EXPECT_EQ(parent.GetChildCount(), 3);
  EXPECT_EQ(parent.IndexOfChild(12), 2);
  EXPECT_EQ(parent.IndexOfChild(99), -1);
  EXPECT_EQ(parent.FindChild(99), nullptr);
  EXPECT_EQ(parent.GetChildAt(3), nullptr);
  EXPECT_EQ(parent.GetChildAt(-1), nullptr);
  EXPECT_FALSE(parent.DeleteChildById(99));
  EXPECT_FALSE(parent.DeleteChildAt(5));
  EXPECT_FALSE(parent.DestroyChildIfMarked(0));  // not marked

  CFrameLayer* middle = parent.FindChild(11);
  // RemoveFromParent detaches without destroying, so the same layer can be added again with
  // AddChild, which appends it at the end.
  EXPECT_TRUE(middle->RemoveFromParent(11));
  EXPECT_EQ(parent.GetChildCount(), 2);
  EXPECT_FALSE(middle->RemoveFromParent(11));
  parent.RemoveChildAt(7);  // ignored
  parent.AddChild(middle);
  EXPECT_EQ(parent.GetChildAt(2), middle);

  // Marked children go at the next purge; the purge re-examines each index.
  parent.DeleteAllChildren();
  // DeleteAllChildren only marks; the count drops to 0 only after this purge.
  parent.PurgeDeleted();
  EXPECT_EQ(parent.GetChildCount(), 0);
}

// A purge started at the root also removes marked grandchildren; the unmarked child a stays.
TEST_F(FrameLayerTest, PurgeReachesGrandchildren) {
  CFrameLayer root(nullptr, 1);
  CFrameLayer* a = new CFrameLayer(&root, 2);
  new CFrameLayer(a, 3);
  new CFrameLayer(a, 4);
  a->DeleteChildById(3);
  a->DeleteChildById(4);
  root.PurgeDeleted();
  EXPECT_EQ(a->GetChildCount(), 0);
  EXPECT_EQ(root.GetChildCount(), 1);
}

// The sort keeps equal z-orders in insertion order. With z {3,1,2,1} for ids 10 to 13, the order
// is 11 (1), 13 (1), 12 (2), 10 (3).
TEST_F(FrameLayerTest, SortChildrenByZOrderKeepsEqualsInOrder) {
  CFrameLayer parent(nullptr, 1);
  int z[] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) (new CFrameLayer(&parent, 10 + i))->SetZOrder(z[i]);
  parent.SortChildren(nullptr);
  std::vector<int> ids;
  for (int i = 0; i < parent.GetChildCount(); ++i) ids.push_back(parent.GetChildAt(i)->GetId());
  EXPECT_EQ(ids, (std::vector<int>{11, 13, 12, 10}));
  // Descending order by a caller's compare.
  parent.SortChildren([](const CFrameLayer* a, const CFrameLayer* b) { return b->GetId() - a->GetId(); });
  EXPECT_EQ(parent.GetChildAt(0)->GetId(), 13);
}

// StartPhase returns 1 for a new record. Each TickPhases raises tickCount and tells the layer,
// logged as "phase id count". A stopped phase is skipped by ticks but kept until purged.
TEST_F(FrameLayerTest, PhasesStartStopReviveAndPurge) {
  Log log;
  RecordingLayer layer(nullptr, 1, &log, "L");
  EXPECT_EQ(layer.StartPhase(7), 1);
  clock_.Advance(30);
  layer.TickPhases();
  layer.TickPhases();
  EXPECT_EQ(layer.FindPhase(7)->tickCount, 2);
  EXPECT_TRUE(layer.StopPhase(7));
  EXPECT_FALSE(layer.StopPhase(8));
  layer.TickPhases();  // stopped: not ticked, still found
  ASSERT_NE(layer.FindPhase(7), nullptr);
  EXPECT_EQ(layer.FindPhase(7)->tickCount, 2);

  // Revival of a stopped, unpurged record: same record, count 0, result 0.
  clock_.Advance(5);
  CLayerPhase* record = layer.FindPhase(7);
  // Restarting a stopped record that has not been purged returns 0 and reuses it: the count goes
  // back to 0 and startTime takes the clock, 1000+30+5 = 1035.
  EXPECT_EQ(layer.StartPhase(7), 0);
  EXPECT_EQ(layer.FindPhase(7), record);
  EXPECT_EQ(record->tickCount, 0);
  EXPECT_FALSE(record->stopped);
  EXPECT_EQ(record->startTime, 1035u);
  EXPECT_EQ(record->owner, &layer);

  layer.StopAllPhases();
  layer.PurgeStoppedPhases();
  EXPECT_EQ(layer.FindPhase(7), nullptr);
  EXPECT_EQ(log, (Log{"L phase 7 1", "L phase 7 2"}));
}

// Phases started from inside a phase callback tick in the same TickLayers pass. This holds for a
// later phase on the same layer and for a sibling not yet visited, and each logs a count of 1.
TEST_F(FrameLayerTest, PhasesStartedDuringTheWalkRunInTheSamePass) {
  Log log;
  auto* a = new RecordingLayer(Root(), 1, &log, "A");
  auto* b = new RecordingLayer(Root(), 2, &log, "B");
  a->onPhase = [&](CLayerPhase& phase) {
    if (phase.id == 1) {
      a->StartPhase(2);  // later in the same list
      b->StartPhase(3);  // a layer not yet visited
    }
  };
  a->StartPhase(1);
  manager_->TickLayers();
  EXPECT_EQ(log, (Log{"A phase 1 1", "A phase 2 1", "B phase 3 1"}));
}

// The walks of every iteration skip branches where nothing runs or was
// marked; whatever starts or is marked later, however deep, still counts.
TEST_F(FrameLayerTest, QuietBranchesAreSkippedButNewPhasesAndMarksAreFound) {
  Log log;
  auto* branch = new CFrameLayer(Root(), 1);
  auto* mid = new CFrameLayer(branch, 2);
  manager_->TickLayers();  // everything quiet now
  EXPECT_FALSE(manager_->HasRunningPhases());
  // A layer made under the quiet branch, and a child of it, start later.
  auto* late = new RecordingLayer(mid, 3, &log, "L");
  auto* deep = new RecordingLayer(late, 4, &log, "D");
  manager_->TickLayers();
  // Starting a phase under a branch that was quiet counts as running at once, before any tick
  // reaches it.
  deep->StartPhase(9);
  EXPECT_TRUE(manager_->HasRunningPhases());
  manager_->TickLayers();
  manager_->TickLayers();
  EXPECT_EQ(log, (Log{"D phase 9 1", "D phase 9 2"}));
  deep->StopPhase(9);
  // Once its last phase is stopped, a tick leaves the manager with nothing running.
  manager_->TickLayers();
  EXPECT_FALSE(manager_->HasRunningPhases());
  // A mark deep in the quiet branch is purged.
  late->DeleteChildById(4);
  manager_->TickLayers();
  EXPECT_EQ(late->GetChildCount(), 0);
  mid->DeleteChildById(3);
  manager_->TickLayers();
  EXPECT_EQ(mid->GetChildCount(), 0);
}

// A layer that marks itself inside its own phase callback is destroyed only after every phase of
// the pass has ticked. B's callback therefore still finds it, and once the tick ends only B
// remains.
TEST_F(FrameLayerTest, LayerDeletedInsideOnPhaseGoesAfterAllTicks) {
  Log log;
  auto* a = new RecordingLayer(Root(), 1, &log, "A");
  auto* b = new RecordingLayer(Root(), 2, &log, "B");
  a->onPhase = [&](CLayerPhase&) { a->MarkForDeletion(); };
  b->onPhase = [&](CLayerPhase&) { EXPECT_EQ(Root()->FindChild(1), a) << "deleted before all phases ticked"; };
  a->StartPhase(1);
  b->StartPhase(1);
  manager_->TickLayers();
  EXPECT_EQ(log, (Log{"A phase 1 1", "B phase 1 1"}));
  EXPECT_EQ(Root()->FindChild(1), nullptr);
  EXPECT_EQ(Root()->GetChildCount(), 1);
}

// Broadcast visits layers depth first, each parent before its children. A layer flagged
// kLayerNoBroadcast is skipped along with its whole subtree, even when the broadcast starts at
// that layer, which then returns false. Hidden layers still receive it.
TEST_F(FrameLayerTest, BroadcastSkipsExcludedSubtrees) {
  Log log;
  auto* a = new RecordingLayer(Root(), 1, &log, "A");
  auto* a1 = new RecordingLayer(a, 1, &log, "A1");
  new RecordingLayer(a1, 1, &log, "A11");
  auto* b = new RecordingLayer(Root(), 2, &log, "B");
  new RecordingLayer(b, 1, &log, "B1");
  new RecordingLayer(Root(), 3, &log, "C");
  b->AddFlags(kLayerNoBroadcast);
  a->SetVisible(false);  // visibility plays no part
  log.clear();
  EXPECT_TRUE(Root()->Broadcast(5, 9, 0));
  EXPECT_FALSE(b->Broadcast(5, 9, 0));
  EXPECT_EQ(log, (Log{"A bc 5 9", "A1 bc 5 9", "A11 bc 5 9", "C bc 5 9"}));
}

TEST_F(FrameLayerTest, MouseGoesToActiveChildThenLastToFirst) {
  Log log;
  auto* parent = new RecordingLayer(Root(), 1, &log, "P");
  auto* first = new RecordingLayer(parent, 1, &log, "1");
  new RecordingLayer(parent, 2, &log, "2");
  auto* third = new RecordingLayer(parent, 3, &log, "3");
  // The active child is offered the event first; it is offered again in the reverse walk if nobody
  // took it.
  parent->SetActiveChildId(1);

  struct Case {
    int handledBy;  // 0 none, else the child id that answers
    Log expected;
    int result;
  } cases[] = {
      {0, {"1 mouse 16 50006", "3 mouse 16 50006", "2 mouse 16 50006", "1 mouse 16 50006", "P mouse 16 50006"}, 0},
      {1, {"1 mouse 16 50006"}, 1},
      {3, {"1 mouse 16 50006", "3 mouse 16 50006"}, 1},
  };
  for (const Case& c : cases) {
    first->mouseResult = c.handledBy == 1;
    third->mouseResult = c.handledBy == 3;
    log.clear();
    EXPECT_EQ(parent->DispatchMouse(kMouseMove, 0, 5, 6), c.result);
    EXPECT_EQ(log, c.expected) << c.handledBy;
  }
  // Disabled or invisible layers take no mouse at all.
  parent->SetEnable(false);
  log.clear();
  EXPECT_EQ(parent->DispatchMouse(kMouseMove, 0, 5, 6), 0);
  parent->SetEnable(true);
  parent->SetVisible(false);
  EXPECT_EQ(log, (Log{"P visible 0 0"}));
  EXPECT_EQ(parent->DispatchMouse(kMouseMove, 0, 5, 6), 0);
  EXPECT_EQ(log.size(), 1u);
}

// A queued key goes to the modal layer when one is set, otherwise to the key-focus layer. A
// disabled modal layer receives nothing and still blocks the focus layer, and a disabled focus
// layer receives nothing.
TEST_F(FrameLayerTest, KeyRoutingPrefersModalAndSkipsDisabled) {
  Log log;
  auto* focus = new RecordingLayer(Root(), 1, &log, "F");
  auto* modal = new RecordingLayer(Root(), 2, &log, "M");
  struct Case {
    bool setFocus, setModal, modalEnabled, focusEnabled;
    Log expected;
  } cases[] = {
      {false, false, true, true, {}},
      {true, false, true, true, {"F key 0 65"}},
      {true, true, true, true, {"M key 0 65"}},
      {true, true, false, true, {}},  // the disabled modal layer swallows nothing and passes nothing
      {true, false, true, false, {}},
  };
  for (const Case& c : cases) {
    focus->SetEnable(c.focusEnabled);
    modal->SetEnable(c.modalEnabled);
    manager_->SetKeyFocus(nullptr);
    if (c.setFocus) focus->TakeKeyFocus();
    manager_->SetModalLayer(c.setModal ? modal : nullptr);
    log.clear();
    manager_->QueueMessage(nullptr, kInputKeyDown, 'A', 0);
    manager_->DeliverMessages();
    EXPECT_EQ(log, c.expected);
  }
  // GetKeyFocus on a layer reports the manager's focus, which the last case set to focus.
  EXPECT_EQ(focus->GetKeyFocus(), focus);
}

TEST_F(FrameLayerTest, InputRoutingOfWheelAndOtherCodes) {
  Log log;
  auto* capture = new RecordingLayer(Root(), 1, &log, "C");
  auto* modal = new RecordingLayer(Root(), 2, &log, "M");
  manager_->SetModalLayer(modal);
  manager_->SetCaptureLayer(capture);
  // The second parameter packs the position, x in the low 16 bits and y in the high: 200 and 300
  // appear in the log as 2000300. A capture layer takes the wheel ahead of the modal layer.
  manager_->QueueMessage(nullptr, kMouseWheel, 0x780000, (300 << 16) | 200);
  manager_->QueueMessage(nullptr, kMouseMove, 0, 0);  // not routed from the queue
  manager_->QueueMessage(nullptr, 26, 0, 0);          // above 25: dropped
  manager_->DeliverMessages();
  EXPECT_EQ(log, (Log{"C mouse 17 2000300"}));
  manager_->SetCaptureLayer(nullptr);
  log.clear();
  // Without a capture layer the modal layer is the mouse target; with no modal layer either,
  // Root() is.
  manager_->QueueMessage(nullptr, kMouseExtraDown, 1, (3 << 16) | 2);
  manager_->DeliverMessages();
  EXPECT_EQ(log, (Log{"M mouse 24 20003"}));
  EXPECT_EQ(manager_->GetMouseTarget(), modal);
  manager_->SetModalLayer(nullptr);
  EXPECT_EQ(manager_->GetMouseTarget(), Root());
}

// A message queued during delivery is delivered in the same DeliverMessages call, after the ones
// already waiting, so the queue is empty when it returns.
TEST_F(FrameLayerTest, MessagesPostedDuringDeliveryArriveInTheSamePass) {
  Log log;
  struct Poster : RecordingLayer {
    using RecordingLayer::RecordingLayer;
    int OnMessage(int code, LayerParam a1, LayerParam a2) override {
      if (code == 1) AppContext().layerManager->QueueMessage(this, 2, 0, 0);
      return RecordingLayer::OnMessage(code, a1, a2);
    }
  };
  auto* p = new Poster(Root(), 1, &log, "P");
  manager_->QueueMessage(p, 1, 0, 0);
  manager_->QueueMessage(BroadcastTarget(), 6, 4, 0);
  manager_->DeliverMessages();
  EXPECT_EQ(log, (Log{"P msg 1 0", "P bc 6 4", "P msg 2 0"}));
  EXPECT_EQ(manager_->PendingMessageCount(), 0u);
}

// Destroying a layer clears the manager's key focus and capture if they pointed at it, and drops
// messages still queued for it.
TEST_F(FrameLayerTest, DestroyedLayerLeavesNoReferenceBehind) {
  Log log;
  auto* a = new RecordingLayer(Root(), 1, &log, "A");
  a->TakeKeyFocus();
  manager_->SetCaptureLayer(a);
  manager_->QueueMessage(a, 1, 0, 0);
  a->MarkForDeletion();
  manager_->TickLayers();
  EXPECT_EQ(manager_->GetKeyFocus(), nullptr);
  EXPECT_EQ(manager_->GetCaptureLayer(), nullptr);
  manager_->DeliverMessages();  // the message to the destroyed layer is gone
  EXPECT_TRUE(log.empty());
}

// With two children sharing id 5, deleting the second removes that exact pointer, not the first
// child found by id.
TEST_F(FrameLayerTest, SiblingWithDuplicateIdDoesNotStealAnEntry) {
  CFrameLayer parent(nullptr, 1);
  CFrameLayer* first = new CFrameLayer(&parent, 5);
  CFrameLayer* second = new CFrameLayer(&parent, 5);
  delete second;
  ASSERT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(parent.GetChildAt(0), first);
}

// The send helpers return 0 for a null target; otherwise they return what the layer's handler
// returned.
TEST_F(FrameLayerTest, SendOnNullReturnsZero) {
  EXPECT_EQ(SendLayerMessage(nullptr, 1, 2, 3), 0);
  EXPECT_EQ(SendLayerCommand(nullptr, 1, 2, 3), 0);
  Log log;
  RecordingLayer layer(nullptr, 1, &log, "L");
  layer.commandResult = 7;
  EXPECT_EQ(SendLayerCommand(&layer, 3, 4, 0), 7);
  EXPECT_EQ(log, (Log{"L cmd 3 4"}));
}

// A has no parent, so it is deleted by hand at the end. B's line comes before A's. B's absolute
// rect is 250,110 to 350,160, yet its clip is A's rect because A has kLayerClip. Opacity 128 under
// 128 gives 64, and H with opacity 0 draws nothing.
TEST_F(FrameLayerTest, DrawTreeOrderOpacityAndClip) {
  Log log;
  auto* a = new RecordingLayer(nullptr, 1, &log, "A");
  a->SetRectXYWH(100, 100, 200, 200);
  a->SetOpacity(128);
  a->AddFlags(kLayerClip);
  auto* b = new RecordingLayer(a, 2, &log, "B");
  b->SetRectXYWH(150, 10, 100, 50);
  b->SetOpacity(128);
  auto* hidden = new RecordingLayer(a, 3, &log, "H");
  hidden->SetOpacity(0);

  DrawContext screen;
  layergfx::SetClipRect(nullptr);
  a->DrawTree(screen);
  EXPECT_EQ(log, (Log{"B draw 250,110,350,160 op 64 clip 100,100,300,300",
                      "A draw 100,100,300,300 op 128 clip "
                      "100,100,300,300"}));
  EXPECT_EQ(layergfx::GetClipRect(), kScreenRect);  // restored after the subtree
  delete a;
}

// Lines end in CRLF, rectangles print as left top right bottom, and the return value is the length
// written. A 16-byte buffer truncates the text to 15 characters.
TEST_F(FrameLayerTest, DebugTextFormat) {
  CFrameLayer layer(nullptr, 42);
  layer.SetRectXYWH(1, 2, 3, 4);
  char buffer[512];
  int n = layer.GetDebugText(buffer, sizeof buffer);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  std::string text(buffer);
  EXPECT_EQ(text.substr(0, 10), "address = ");
  EXPECT_NE(text.find("\r\nid = 42\r\r\nisVisible = false\r\nisEnable = false\r\nOpacity = 255\r\nTabIndex = "
                      "-1\r\nRect = {1 2 4 6}\r\nABSRect = {1 2 4 6}\r\nZOrder = -1\r\nChildCount = 0\r\n"),
            std::string::npos);
  char small[16];
  EXPECT_EQ(layer.GetDebugText(small, sizeof small), 15);
}

// StopAllAnimations covers every layer, root included, and removes the phases rather than only
// stopping them, so FindPhase returns nullptr.
TEST_F(FrameLayerTest, StopAllAnimationsStopsEveryPhase) {
  Log log;
  auto* a = new RecordingLayer(Root(), 1, &log, "A");
  auto* b = new RecordingLayer(a, 1, &log, "B");
  a->StartPhase(1);
  b->StartPhase(2);
  Root()->StartPhase(3);
  manager_->StopAllAnimations();
  EXPECT_EQ(a->FindPhase(1), nullptr);
  EXPECT_EQ(b->FindPhase(2), nullptr);
  EXPECT_EQ(Root()->FindPhase(3), nullptr);
}

// FindScreen matches only screen layers; a plain layer with the asked id is not returned.
TEST_F(FrameLayerTest, FindScreenOnlyFindsScreens) {
  new CFrameLayer(Root(), 3);
  auto* screen = new CScreenLayer(Root(), 4);
  EXPECT_EQ(manager_->FindScreen(3), nullptr);
  EXPECT_EQ(manager_->FindScreen(4), screen);
  EXPECT_EQ(manager_->FindScreen(5), nullptr);
}

// Without a layer host, posting fails and nothing is queued on the manager.
TEST_F(FrameLayerTest, PostingWithoutAFrameThreadFails) {
  ASSERT_EQ(AppContext().layerHost, nullptr);
  EXPECT_FALSE(PostLayerMessage(Root(), 1, 0, 0));
  EXPECT_EQ(manager_->PendingMessageCount(), 0u);
}

}  // namespace
}  // namespace velmora::test
