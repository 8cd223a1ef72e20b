// Drawing only what changed: which changes of a layer tree damage which
// part of the screen, and that a frame drawn only there shows exactly what
// drawing it whole shows.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx/DamageTracker.h"
#include "gfx/GraphicsDevice.h"
#include "layer/FillLayer.h"
#include "layer/LayerTestSupport.h"
#include "layer/RenderTargetLayer.h"

namespace velmora::test {
namespace {

using platform::RenderRect;

struct Frame {
  bool changed = false;
  RenderRect damage;
  std::vector<uint32_t> pixels;
};

// One frame as the frame thread draws it: recorded, then drawn where it
// changed; the picture is the logical screen afterwards.
Frame TrackedFrame(ScopedLayerScene& scene) {
  Frame f;
  CGraphicsDevice& g = scene.Graphics();
  CDamageTracker* tracker = g.Tracker();
  EXPECT_NE(tracker, nullptr);
  if (!tracker) return f;
  tracker->BeginRecord();
  g.BeginFrame();
  scene.Manager().DrawLayers();
  f.changed = tracker->EndRecord();
  if (f.changed) {
    tracker->BeginDraw();
    g.BeginFrame();
    scene.Manager().DrawLayers();
    f.damage = tracker->EndDraw();
    g.GetDevice()->EndScene();
  }
  f.pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  EXPECT_TRUE(g.GetDevice()->ReadPixels(nullptr, {0, 0, kScreenWidth, kScreenHeight}, f.pixels.data()));
  return f;
}

CFillLayer* Fill(CFrameLayer* parent, int id, const LayerRect& r, uint32_t colour) {
  auto* fill = new CFillLayer(parent, id);
  fill->SetRectXYWH(r.left, r.top, r.right - r.left, r.bottom - r.top);
  fill->SetColour(colour);
  fill->SetVisible(true);
  return fill;
}

bool Contains(const RenderRect& outer, const LayerRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The damage covers `changed` and stays within it but for a margin (a few
// pixels for each render target the change shows through).
void ExpectDamageAround(const RenderRect& damage, const LayerRect& changed) {
  EXPECT_TRUE(Contains(damage, changed)) << damage.left << "," << damage.top << "," << damage.right << ","
                                         << damage.bottom;
  const LayerRect grown{changed.left - 8, changed.top - 8, changed.right + 8, changed.bottom + 8};
  EXPECT_TRUE(damage.left >= grown.left && damage.top >= grown.top && damage.right <= grown.right &&
              damage.bottom <= grown.bottom)
      << damage.left << "," << damage.top << "," << damage.right << "," << damage.bottom;
}

class DamageTrackerTest : public ::testing::Test {
 protected:
  DamageTrackerTest() : clockScope_(clock_) {}

  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_;
};

// Boxes A (100,100)-(200,150) and B (150,120)-(260,200) overlapping on a
// backdrop; a render-target layer shows its 1024x576 target scaled into
// (512,288)-(768,432), a box C (0,0)-(400,200) inside it.
struct Scene {
  ScopedLayerScene scene{0x203040};
  CFillLayer* a;
  CFillLayer* b;
  CRenderTargetLayer* rt;
  CFillLayer* c;
  Scene() {
    a = Fill(scene.Root(), 10, {100, 100, 200, 150}, 0xFF0000);
    b = Fill(scene.Root(), 11, {150, 120, 260, 200}, 0x00FF00);
    rt = new CRenderTargetLayer(scene.Root(), 12);
    rt->SetTarget("DamageTrackerTarget");
    Fill(rt, 1, {0, 0, kScreenWidth, kScreenHeight}, 0x101010);
    c = Fill(rt, 2, {0, 0, 400, 200}, 0x0000FF);
    rt->SetVisible(true);
    rt->SetRect({512, 288, 768, 432});
  }
};

TEST_F(DamageTrackerTest, EachChangeDamagesWhatItTouchesAndTheFrameEqualsAFullOne) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    LayerRect damage;  // what must be redrawn
  } cases[] = {
      {"move", [](Scene& s) { s.a->Move(300, 300); }, {100, 100, 400, 350}},
      {"opacity", [](Scene& s) { s.a->SetOpacity(100); }, {100, 100, 200, 150}},
      {"hide", [](Scene& s) { s.b->SetVisible(false); }, {150, 120, 260, 200}},
      {"colour", [](Scene& s) { s.b->SetColour(0xFFFF00); }, {150, 120, 260, 200}},
      {"resize", [](Scene& s) { s.a->Resize(50, 20); }, {100, 100, 200, 150}},
      {"order",
       [](Scene& s) {
         s.a->SetZOrder(2);
         s.b->SetZOrder(1);
         s.rt->SetZOrder(3);  // stays on top
         s.scene.Root()->SortChildren(nullptr);
       },
       {100, 100, 260, 200}},
      // A quarter of the target's (0,0)-(400,200) shows at (512,288).
      {"inside a render target", [](Scene& s) { s.c->SetColour(0xFFFFFF); }, {512, 288, 612, 338}},
      {"render target moved",
       [](Scene& s) {
         s.rt->SetRect({600, 288, 856, 432});
       },
       {512, 288, 856, 432}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Scene s;
    TrackedFrame(s.scene);  // the first frame is drawn whole
    const Frame still = TrackedFrame(s.scene);
    EXPECT_FALSE(still.changed) << "an unchanged frame draws nothing";
    k.change(s);
    const Frame f = TrackedFrame(s.scene);
    ASSERT_TRUE(f.changed);
    ExpectDamageAround(f.damage, k.damage);
    // The same tree drawn whole.
    s.scene.Graphics().Tracker()->Invalidate();
    const Frame whole = TrackedFrame(s.scene);
    EXPECT_EQ(whole.damage.Width(), s.scene.Graphics().GetDevice()->BackBufferWidth());
    EXPECT_TRUE(f.pixels == whole.pixels) << "the partly drawn frame differs from the whole one";
  }
}

TEST_F(DamageTrackerTest, DrawingBetweenFramesOrAResetDrawsTheNextFrameWhole) {
  Scene s;
  TrackedFrame(s.scene);
  EXPECT_FALSE(TrackedFrame(s.scene).changed);
  // Drawn outside a tracked frame (as a test or a movie window does).
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(s.scene.Render(pixels));
  Frame f = TrackedFrame(s.scene);
  EXPECT_TRUE(f.changed);
  EXPECT_EQ(f.damage.Width(), s.scene.Graphics().GetDevice()->BackBufferWidth());
  EXPECT_FALSE(TrackedFrame(s.scene).changed);
  ASSERT_TRUE(s.scene.Graphics().Reset());
  f = TrackedFrame(s.scene);
  EXPECT_TRUE(f.changed);
  EXPECT_EQ(f.damage.Height(), s.scene.Graphics().GetDevice()->BackBufferHeight());
  EXPECT_EQ(f.pixels, pixels);
}

}  // namespace
}  // namespace velmora::test
