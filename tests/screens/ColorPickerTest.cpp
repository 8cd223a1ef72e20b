// The colour picker: HSV <-> RGB with its clockwise hue, the pure-hue ramp,
// the triangle that turns with the hue, and dragging the hue and the
// saturation/value point with the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layer/LayerManager.h"
#include "layer/LayerTestSupport.h"
#include "layer/PoligonLayer.h"
#include "screens/ColorPicker.h"

namespace velmora::test {
namespace {

// Hue runs clockwise, so hue 300 is yellow and hue 60 is magenta. The first table goes from HSV to
// RGB, and the second goes from RGB to HSV and back.
TEST(ColorPickerColourTest, HsvToRgbAndBack) {
  struct Case {
    float hue;  // clockwise
    float s, v;
    uint32_t rgb;
  };
  const Case cases[] = {
      {0, 1, 1, 0xFF0000},    {300, 1, 1, 0xFFFF00},       {240, 1, 1, 0x00FF00}, {180, 1, 1, 0x00FFFF},
      {120, 1, 1, 0x0000FF},  {60, 1, 1, 0xFF00FF},        {0, 0, 0, 0x000000},   {0, 0, 1, 0xFFFFFF},
      {0, 0, 0.5f, 0x808080}, {0, 0.004f, 0.5f, 0x808080},  // below 0.005: grey
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HsvToRgb({c.hue, c.s, c.v}), c.rgb) << c.hue << " " << c.s << " " << c.v;
  }
  struct Back {
    uint32_t rgb;
    float hue, s, v;
  };
  const Back backs[] = {
      {0xFF0000, 0, 1, 1},
      {0xFFFF00, 300, 1, 1},
      {0x00FF00, 240, 1, 1},
      {0x00FFFF, 180, 1, 1},
      {0x0000FF, 120, 1, 1},
      {0xFF00FF, 60, 1, 1},
      {0x000000, 0, 0, 0},
      {0xFFFFFF, 0, 0, 1},
      {0x808080, 0, 0, 128 / 255.0f},
      {0x804040, 0, 0.5f, 128 / 255.0f},
  };
  // Each colour must come back exactly after RgbToHsv and then HsvToRgb. Greys report hue 0 and
  // saturation 0. For 0x804040 the largest channel is 128 and the smallest 64, which gives
  // saturation 0.5 and value 128/255.
  for (const Back& b : backs) {
    const HsvColour hsv = RgbToHsv(b.rgb);
    EXPECT_NEAR(hsv.hue, b.hue, 0.01f) << std::hex << b.rgb;
    EXPECT_NEAR(hsv.saturation, b.s, 0.01f) << std::hex << b.rgb;
    EXPECT_NEAR(hsv.value, b.v, 0.01f) << std::hex << b.rgb;
    EXPECT_EQ(HsvToRgb(hsv), b.rgb) << std::hex << b.rgb;
  }
}

// Inside each 60-degree sector one channel moves while the others stay fixed. Clockwise hue 330 is
// standard hue 30, half way from red to yellow, so green is 0x7F. A rising channel gives 0x7F and
// a falling one gives 0x80, because 0x80 is 255 minus the rising value.
TEST(ColorPickerColourTest, PureHueRisesAndFallsBySector) {
  struct Case {
    float hue;  // clockwise; the standard hue is 360 - hue
    uint32_t rgb;
  };
  const Case cases[] = {
      {360 - 30, 0xFF7F00},  // red -> yellow: green rises
      {360 - 90, 0x80FF00},  // yellow -> green: red falls (255 - 127)
      {360 - 150, 0x00FF7F}, {360 - 210, 0x0080FF}, {360 - 270, 0x7F00FF},
      {360 - 330, 0xFF0080}, {0, 0xFF0000},         {360 - 60, 0xFFFF00},
  };
  for (const Case& c : cases) EXPECT_EQ(PureHueColour(c.hue), c.rgb) << c.hue;
}

class ColorPickerTest : public LayerTest {
 protected:
  ColorPickerTest() {
    // The parent is a Recorder, so every colour the picker reports is kept for the tests to check.
    parent_ = new Recorder(Root(), 5);
    parent_->SetVisible(true);
    parent_->SetEnable(true);
    picker_ = new CColorPicker(parent_, 190);
    picker_->Move(100, 50);
    picker_->SetVisible(true);
  }
  class Recorder : public CFrameLayer {
   public:
    using CFrameLayer::CFrameLayer;
    // a1 carries the reported RGB value; the recorder returns 1 for every message.
    int OnMessage(int code, LayerParam a1, LayerParam) override {
      if (code == CColorPicker::kMsgColourChanged) colours.push_back(static_cast<uint32_t>(a1));
      return 1;
    }
    std::vector<uint32_t> colours;
  };
  // The picker's centre is 150 pixels in from its top-left corner, which Move places at 100,50.
  float Cx() const { return 100 + 150.0f; }
  float Cy() const { return 50 + 150.0f; }

  Recorder* parent_ = nullptr;
  CColorPicker* picker_ = nullptr;
};

TEST_F(ColorPickerTest, TheTriangleHueCornerPointsAtTheHuesPlaceOnTheRing) {
  EXPECT_STREQ(picker_->GetName(), "CColorPicker");
  for (float hue : {0.0f, 45.0f, 180.0f, 270.0f, 359.0f}) {
    picker_->SetColour(HsvToRgb({hue, 1, 1}));
    float xs[3], ys[3];
    picker_->Corners(xs, ys);
    // On screen y grows downward, so atan2 turns clockwise. Adding 180 puts hue 0 on the left of
    // the centre: a corner straight below the centre gives atan2 = 90, and so hue 270.
    float angle = std::atan2(ys[0] - Cy(), xs[0] - Cx()) * 180.0f / 3.14159265f + 180.0f;
    // Adding 720 keeps fmod's argument positive, and the fold below maps the difference into
    // (-180, 180]. For example, angle 0.5 against hue 359 gives a difference of 1.5.
    float diff = std::fmod(angle - picker_->GetHsv().hue + 720.0f, 360.0f);
    if (diff > 180) diff -= 360;
    EXPECT_NEAR(diff, 0.0f, 1.0f) << hue;
    EXPECT_NEAR(std::hypot(xs[0] - Cx(), ys[0] - Cy()), 100.0f, 0.5f);
    // Corner 0 holds the pure hue, corner 1 white and corner 2 black.
    EXPECT_EQ(picker_->Triangle()->colours[0], PureHueColour(picker_->GetHsv().hue)) << hue;
    EXPECT_EQ(picker_->Triangle()->colours[1], 0xFFFFFFu);
    EXPECT_EQ(picker_->Triangle()->colours[2], 0x000000u);
  }
  EXPECT_TRUE(parent_->colours.empty());  // setting a colour reports nothing
}

TEST_F(ColorPickerTest, DraggingTheHueFollowsThePointerAndReportsEachChange) {
  picker_->SetColour(0xFF0000);
  // The press is 130 pixels right of the centre, past the triangle's corners at radius 100, so it
  // lands on the hue ring. The picker captures the mouse there, and the press alone reports no
  // colour.
  manager_->RouteMouse(kMouseLeftDown, 0, static_cast<int>(Cx()) + 130, static_cast<int>(Cy()));
  EXPECT_EQ(manager_->GetCaptureLayer(), picker_);
  EXPECT_TRUE(parent_->colours.empty());
  struct Case {
    int dx, dy;
    float hue;
  };
  // Each move is measured from the centre: below gives 270, left 0, above 90 and right 180, as in
  // the angle rule above. Every move reports the new pure hue.
  for (const Case& c : {Case{0, 130, 270}, Case{-130, 0, 0}, Case{0, -130, 90}, Case{130, 0, 180}}) {
    manager_->RouteMouse(kMouseMove, 0, static_cast<int>(Cx()) + c.dx, static_cast<int>(Cy()) + c.dy);
    EXPECT_NEAR(picker_->GetHsv().hue, c.hue, 0.01f) << c.dx << "," << c.dy;
    ASSERT_FALSE(parent_->colours.empty());
    EXPECT_EQ(parent_->colours.back(), HsvToRgb({c.hue, 1, 1}));
  }
  // After the release the capture ends, so a later move reports nothing.
  manager_->RouteMouse(kMouseLeftUp, 0, 0, 0);
  EXPECT_EQ(manager_->GetCaptureLayer(), nullptr);
  const size_t reported = parent_->colours.size();
  manager_->RouteMouse(kMouseMove, 0, static_cast<int>(Cx()), static_cast<int>(Cy()) + 130);
  EXPECT_EQ(parent_->colours.size(), reported);
}

TEST_F(ColorPickerTest, DraggingInTheTriangleSetsSaturationAndValueFromTheCorners) {
  // 0x00FF00 is clockwise hue 240, which the triangle keeps while only saturation and value
  // change.
  picker_->SetColour(0x00FF00);
  float xs[3], ys[3];
  picker_->Corners(xs, ys);
  manager_->RouteMouse(kMouseLeftDown, 0, static_cast<int>(Cx()), static_cast<int>(Cy()));
  struct Case {
    int corner;
    uint32_t rgb;
  };
  // Corner 1 gives white, corner 2 gives black, and corner 0 gives the pure hue back.
  for (const Case& c : {Case{1, 0xFFFFFF}, Case{2, 0x000000}, Case{0, 0x00FF00}}) {
    // A little beyond the corner: the point is projected onto the triangle.
    const float x = xs[c.corner] + (xs[c.corner] - Cx()) * 0.1f;
    const float y = ys[c.corner] + (ys[c.corner] - Cy()) * 0.1f;
    manager_->RouteMouse(kMouseMove, 0, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    ASSERT_FALSE(parent_->colours.empty());
    EXPECT_EQ(parent_->colours.back(), c.rgb) << c.corner;
  }
  EXPECT_NEAR(picker_->GetHsv().hue, 240.0f, 0.01f);  // the hue stays
  manager_->RouteMouse(kMouseLeftUp, 0, 0, 0);
  // A press outside the layer starts nothing.
  manager_->RouteMouse(kMouseLeftDown, 0, 10, 10);
  EXPECT_FALSE(picker_->IsDragging());
  EXPECT_EQ(manager_->GetCaptureLayer(), nullptr);
}

}  // namespace
}  // namespace velmora::test
