/*
 * Tests scroll bars, a combo list, string layers and sprite debug text, each built as a child of a
 * recording parent whose log holds what the layers send upward. The fixture makes a game folder
 * and a software graphics device first, then adds the parent under the root. On teardown it drops
 * the layer manager before the device goes. Tests drive layers directly or through the manager's
 * mouse routing and ticks. They then check positions, rectangles, picture source rects and the
 * parent's logged commands.
 */
#include <gtest/gtest.h>

#include "layer/ComboLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/ScreenLayer.h"
#include "layer/ScrollBarLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/KeyCodes.h"

namespace velmora::test {
namespace {

using Log = std::vector<std::string>;

// Sliders and lists with pictures from the fixture archive; they need the
// graphics device for their pictures.
class SlidersTest : public LayerTest {
 protected:
  // Made in the body, after every member, so the folder, device and log already exist; its log
  // lines start with "P".
  SlidersTest() { parent_ = new RecordingLayer(Root(), 1, &log_, "P"); }
  // The tree holds textures, which must go before their device.
  ~SlidersTest() override {
    // The destructor body runs before members are destroyed, so the tree and its textures go while
    // graphics_ is still alive.
    manager_.reset();
    // Keeps the shared context from pointing at the manager just destroyed.
    AppContext().layerManager = nullptr;
  }
  // Keeps only command lines such as "P cmd 74 1" and drops the parent's other recorded events.
  Log Commands() const {
    Log out;
    for (const auto& line : log_) {
      if (line.find(" cmd ") != std::string::npos) out.push_back(line);
    }
    return out;
  }

  // Declared before graphics_ so it is built first and destroyed last.
  ScopedGameFolder game_;
  ScopedSoftGraphics graphics_;
  Log log_;
  RecordingLayer* parent_;
};

TEST_F(SlidersTest, ScrollBarPositionAndDrag) {
  // A 220-wide bar with a 20-wide thumb: a track of 200 for 0..100.
  auto* bar = new CScrollBarLayer(parent_, ".\\Screen.pak|Title|thumb.png", 30, 0, 100);
  bar->SetRectXYWH(100, 50, 220, 8);
  bar->SetVisible(true);
  bar->SetEnable(true);
  ASSERT_NE(bar->GetThumb()->GetImage(), nullptr) << "the thumb picture did not load";
  EXPECT_EQ(bar->GetThumb()->GetWidth(), 20);
  EXPECT_EQ(bar->GetThumb()->GetHeight(), 8);
  // The 20x16 picture is split in two: the normal state shows its upper 8 rows, and the dragged
  // state (checked below) shows the lower 8.
  EXPECT_EQ(bar->GetThumb()->GetSourceRect(), (LayerRect{0, 0, 20, 8}));

  // The clamped value is also reported upward as "P cmd 30 100".
  EXPECT_EQ(bar->SetPosition(150), 100);  // above the maximum: the maximum, reported
  EXPECT_EQ(log_, (Log{"P cmd 30 100"}));
  LayerRect r;
  bar->GetThumb()->GetRect(r);
  // The thumb's rect is relative to the bar: 100 of 100 puts it at the end of the 200-pixel track.
  EXPECT_EQ(r.left, 200);
  // Below the minimum clamps to 0.
  EXPECT_EQ(bar->SetPosition(-3), 0);

  // Grab the thumb at its left edge and drag it beyond either end.
  EXPECT_EQ(manager_->RouteMouse(kMouseLeftDown, 0, 100, 54), 0);
  // The press captures the mouse, so the moves below reach the bar even outside it.
  EXPECT_TRUE(bar->IsDragging());
  EXPECT_EQ(manager_->GetCaptureLayer(), bar);
  EXPECT_EQ(bar->GetThumb()->GetSourceRect(), (LayerRect{0, 8, 20, 16}));
  // The values fit a thumb centred on the pointer rather than kept at the grab point: (210 - 100 -
  // 10) / 2 = 50, 211 gives 101 / 2 = 50, and 213 gives 103 / 2 = 51. Points beyond either end
  // clamp.
  struct Case {
    int x, position;
  } cases[] = {{1000, 100}, {-50, 0}, {210, 50}, {211, 50}, {213, 51}};
  for (const Case& c : cases) {
    manager_->RouteMouse(kMouseMove, 0, c.x, 54);
    EXPECT_EQ(bar->GetPosition(), c.position) << c.x;
  }
  // Releasing ends the drag, frees the capture and restores the normal half of the picture.
  manager_->RouteMouse(kMouseLeftUp, 0, 213, 54);
  EXPECT_FALSE(bar->IsDragging());
  EXPECT_EQ(manager_->GetCaptureLayer(), nullptr);
  EXPECT_EQ(bar->GetThumb()->GetSourceRect(), (LayerRect{0, 0, 20, 8}));

  // Wheel and keys move the position without clamping or notifying.
  log_.clear();
  bar->SetStep(7);
  bar->OnMouse(kMouseWheel, static_cast<LayerParam>(0xFF880000u), 0, 0);  // negative delta
  // 51 after the drag, minus the step of 7.
  EXPECT_EQ(bar->GetPosition(), 44);
  bar->DispatchKey(kInputKeyDown, platform::VK_RIGHT, 0);
  bar->DispatchKey(kInputKeyDown, platform::VK_NEXT, 0);
  // Each key moved one unit, 44 to 45 to 46, not a whole step.
  EXPECT_EQ(bar->GetPosition(), 46);
  EXPECT_TRUE(log_.empty());
}

// The default-constructed bar takes id and tab index 10.
TEST_F(SlidersTest, VerticalBarAndEmptyRange) {
  auto* bar = new CHScrollBarLayer(parent_);
  bar->SetEnable(true);
  ASSERT_NE(bar->GetThumb()->GetImage(), nullptr);
  EXPECT_EQ(bar->GetId(), 10);
  EXPECT_EQ(bar->GetTabIndex(), 10);
  bar->SetRectXYWH(0, 0, 16, 120);  // thumb 16x20: track 100
  bar->SetRange(0, 0);
  EXPECT_EQ(bar->SetPosition(5), 0);  // an empty range places the thumb at the start
  bar->SetRange(10, 20);
  EXPECT_EQ(bar->SetPosition(15), 15);
  LayerRect r;
  bar->GetThumb()->GetRect(r);
  // Position 15 is halfway through 10..20, so the top is 100 / 2 = 50 and the bottom is 50 + 20.
  EXPECT_EQ(r, (LayerRect{0, 50, 16, 70}));
  bar->DispatchKey(kInputKeyDown, platform::VK_UP, 0);
  EXPECT_EQ(bar->GetPosition(), 14);
}

TEST_F(SlidersTest, ComboOpensOverTheSumOfItemHeightsAndReportsOnClose) {
  auto* combo = new CComboLayer(parent_);
  combo->SetRectXYWH(100, 100, 120, 20);
  combo->SetVisible(true);
  // A null item is refused with -1; each accepted item returns 1, not its index.
  EXPECT_EQ(combo->AddItem(nullptr), -1);
  for (const char* picture : {"arrow.png", "arrow.png", "thumb.png"}) {
    ComboItem item{1, std::string(".\\Screen.pak|Title|") + picture};
    EXPECT_EQ(combo->AddItem(&item), 1);
  }
  ASSERT_EQ(combo->GetItemCount(), 3);
  // arrow.png is 80x40, thumb.png 20x16: heights 40, 40, 16.
  manager_->RouteMouse(kMouseLeftUp, 0, 110, 110);
  EXPECT_TRUE(Commands().empty()) << "the parent hears nothing while the list opens";
  struct Step {
    int advance, height;
  } steps[] = {{0, 20}, {125, 20 + static_cast<int>(76 * 0.70710678)}, {125, 96}};
  for (const Step& s : steps) {
    clock_.Advance(s.advance);
    manager_->TickLayers();
    EXPECT_EQ(combo->GetHeight(), s.height) << s.advance;
  }
  EXPECT_TRUE(combo->IsOpen());
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  manager_->RouteMouse(kMouseMove, 0, 110, 150);  // over item 1
  EXPECT_EQ(combo->GetSelectedIndex(), 1);
  EXPECT_TRUE(combo->FindChild(1)->IsVisible());
  manager_->RouteMouse(kMouseLeftUp, 0, 600, 500);  // a click anywhere closes
  // Closing sends command 74 with the hovered index.
  EXPECT_EQ(Commands(), (Log{"P cmd 74 1"}));
  clock_.Advance(300);
  manager_->TickLayers();
  EXPECT_EQ(combo->GetHeight(), 20);
  EXPECT_FALSE(combo->IsOpen());
  // After closing, only the selected item's layer stays visible.
  EXPECT_TRUE(combo->GetItemLayer(1)->IsVisible());
  EXPECT_FALSE(combo->GetItemLayer(0)->IsVisible());
}

TEST_F(SlidersTest, ClosingWithNothingHoveredSelectsTheFirstItem) {
  auto* combo = new CComboLayer(parent_);
  combo->SetRectXYWH(0, 0, 100, 20);
  ComboItem item{1, ".\\Screen.pak|Title|thumb.png"};
  combo->AddItem(&item);
  combo->AddItem(&item);
  combo->OpenList();
  // The height is back to 20 with no tick, and the unhovered list reports index 0.
  combo->CloseList(true);
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(combo->GetHeight(), 20);
  EXPECT_EQ(Commands(), (Log{"P cmd 74 0"}));
}

TEST_F(SlidersTest, StringLayerRebuildsOnlyWhenItsTextOrFaceChanges) {
  auto* keep = new CStringLayer(parent_, 2);
  auto* follow = new CStringLayer(parent_, 3);
  // This alignment makes the layer ignore font-face broadcasts; follow keeps the default and
  // rebuilds.
  keep->SetAlignment(kStringKeepFace);
  EXPECT_STREQ(keep->GetName(), "CStringLayer");
  keep->Broadcast(kBroadcastShown, 0, 0);
  EXPECT_EQ(keep->GetRebuildCount(), 0) << "the default name is no text";
  for (CStringLayer* layer : {keep, follow}) {
    layer->SetText("abc");
    // Setting the same text again does not rebuild.
    layer->SetText("abc");
    EXPECT_EQ(layer->GetRebuildCount(), 1);
    EXPECT_NE(layer->GetImage(), nullptr);
  }
  const char face[] = "IPAGothic";
  // Sent to the parent, it reaches both children.
  parent_->Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>(face));
  EXPECT_EQ(keep->GetRebuildCount(), 1);
  EXPECT_EQ(follow->GetRebuildCount(), 2);
  EXPECT_STREQ(follow->GetDescriptor().face, face);
  follow->Broadcast(kBroadcastHidden, 0, 0);
  // Hiding releases the picture; empty text then builds none.
  EXPECT_EQ(follow->GetImage(), nullptr);
  follow->SetText("");
  EXPECT_EQ(follow->GetImage(), nullptr);
}

TEST_F(SlidersTest, RenderLayerPropertyTextNamesItsPicture) {
  auto* bar = new CScrollBarLayer(parent_, ".\\Screen.pak|Title|thumb.png", 30, 0, 100);
  char text[1024];
  bar->GetThumb()->GetDebugText(text, sizeof text);
  std::string s(text);
  // The thumb was loaded with its textures released at once.
  EXPECT_NE(s.find("ImageFilePath = .\\Screen.pak|Title|thumb.png\r\nImageFileLost = true\r\n"
                   "MagnificationX = 1.000000\r\nMagnificationY = 1.000000\r\nRotation = 0.000000\r\nDrawType = 0\r\n"),
            std::string::npos)
      << s;
  bar->GetThumb()->Broadcast(kBroadcastShown, 0, 0);
  EXPECT_TRUE(bar->GetThumb()->IsImageLoaded());
  // With no parent and no picture, both fields read NONE.
  CSpriteLayer empty(nullptr, 1);
  empty.GetDebugText(text, sizeof text);
  EXPECT_NE(std::string(text).find("ImageFilePath = NONE\r\nImageFileLost = NONE\r\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
