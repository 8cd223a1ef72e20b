// The name plate: speaker names (single, joined with the full-width plus,
// unknown, empty) to plate pictures and their places in both stackings.
// Fixture pictures: np_a 40x20, np_b 30x10, np_c 24x16, np_d 16x8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adv/NamePlate.h"
#include "layer/LayerTestSupport.h"
#include "layer/SpriteLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora::test {
namespace {

// Shift-JIS names of the fixture table.
const std::string kA = "\x83\x41";         // ア -> np_a
const std::string kI = "\x83\x43";         // イ -> np_b
const std::string kU = "\x83\x45";         // ウ -> np_c
const std::string kE = "\x83\x47";         // エ -> np_d
const std::string kO = "\x83\x49";         // オ -> np_a
const std::string kUnknown = "\x83\x4A";   // カ, not in the table
const std::string kMeBrace = "\x83\x81{";  // メ{ -> np_d; bytes 2-3 read as the plus
const std::string kPlus = "\x81\x7B";      // ＋

// "picture x,y wxh" of each plate that shows a picture.
std::vector<std::string> Plates(const Velmora_CNamePlate& plate) {
  std::vector<std::string> out;
  for (int i = 0; i < Velmora_CNamePlate::kPlateCount; ++i) {
    const CSpriteLayer* sprite = plate.Plate(i);
    if (!sprite->HasImage()) {
      EXPECT_EQ(plate.PlatePicture(i), "") << "plate " << i;
      continue;
    }
    LayerRect r;
    sprite->GetRect(r);
    EXPECT_TRUE(sprite->IsVisible()) << "plate " << i;
    EXPECT_EQ(sprite->GetOpacity(), 255) << "plate " << i;
    out.push_back(plate.PlatePicture(i) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                  std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  }
  return out;
}

class NamePlateTest : public ::testing::Test {
 protected:
  ScopedGameFolder game_;
  ScopedSoftGraphics graphics_;  // outlives the plates: their pictures are its textures
};

TEST_F(NamePlateTest, SpeakerNamesGivePlatePicturesInPlace) {
  ASSERT_TRUE(game_.ok());
  struct Case {
    std::string name;
    int stacking;
    int opacity;
    std::vector<std::string> plates;
  };
  const int down = Velmora_CNamePlate::kStackDown;
  const int right = Velmora_CNamePlate::kStackRight;
  const Case cases[] = {
      {"", down, 0, {}},
      {kUnknown, down, 255, {}},
      {kA, down, 255, {"np_a 100,390 40x20"}},
      {kE, right, 255, {"np_d 112,396 16x8"}},
      {kA + kPlus + kI, down, 255, {"np_a 100,390 40x20", "np_b 100,405 30x10"}},
      {kA + kPlus + kI, right, 255, {"np_a 100,390 40x20", "np_b 140,390 30x10"}},
      {kI + kPlus + kA, down, 255, {"np_b 105,395 30x10", "np_a 105,400 40x20"}},
      // Five parts: the first four show.
      {kA + kPlus + kI + kPlus + kU + kPlus + kE + kPlus + kO,
       down,
       255,
       {"np_a 100,390 40x20", "np_b 100,405 30x10", "np_c 100,410 24x16", "np_d 100,421 16x8"}},
      {kA + kPlus + kI + kPlus + kU + kPlus + kE + kPlus + kO,
       right,
       255,
       {"np_a 100,390 40x20", "np_b 140,390 30x10", "np_c 170,390 24x16", "np_d 194,390 16x8"}},
      // An unknown part takes no plate; the next one follows the last shown.
      {kA + kPlus + kUnknown + kPlus + kU, down, 255, {"np_a 100,390 40x20", "np_c 100,405 24x16"}},
      {kUnknown + kPlus + kUnknown, down, 255, {}},
      // The second byte of メ and '{' look like the plus but are no character.
      {kMeBrace, down, 255, {"np_d 112,396 16x8"}},
      {kMeBrace + kPlus + kA, down, 255, {"np_d 112,396 16x8", "np_a 112,399 40x20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    auto plate = std::make_unique<Velmora_CNamePlate>(nullptr);
    plate->SetCentre(120, 400);
    plate->SetStacking(c.stacking);
    plate->SetSpeaker(c.name.c_str());
    EXPECT_EQ(plate->GetOpacity(), c.opacity);
    EXPECT_EQ(plate->Speaker(), c.name);
    EXPECT_EQ(Plates(*plate), c.plates);
  }
}

TEST_F(NamePlateTest, ANewNameReplacesThePlatesAndMessagesReachThePlate) {
  ASSERT_TRUE(game_.ok());
  Velmora_CNamePlate plate(nullptr);
  plate.SetCentre(120, 400);
  const std::string two = kA + kPlus + kI;
  plate.SendMessage(ADVMSG_SPEAKER, 0, reinterpret_cast<LayerParam>(two.c_str()));
  EXPECT_EQ(Plates(plate), (std::vector<std::string>{"np_a 100,390 40x20", "np_b 100,405 30x10"}));

  plate.SendMessage(ADVMSG_SPEAKER, 0, reinterpret_cast<LayerParam>(kU.c_str()));
  EXPECT_EQ(Plates(plate), std::vector<std::string>{"np_c 108,392 24x16"});

  plate.SendMessage(0x800, 0xFF0000, 0);  // pictures take no colour
  EXPECT_EQ(Plates(plate), std::vector<std::string>{"np_c 108,392 24x16"});
  EXPECT_EQ(plate.GetOpacity(), 255);

  plate.SendMessage(0x20, 0, 0);
  EXPECT_FALSE(plate.IsEnabled());
  plate.SendMessage(0x21, 0, 0);
  EXPECT_TRUE(plate.IsEnabled());

  plate.SendMessage(ADVMSG_SPEAKER, 0, 0);
  EXPECT_EQ(plate.GetOpacity(), 0);
  EXPECT_EQ(plate.Speaker(), "");
  EXPECT_TRUE(Plates(plate).empty());
}

TEST(NamePlateWithoutDataTest, NoNameShowsAPlate) {
  TempDir empty;  // a game folder without Screen.pak
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  {
    ScopedSoftGraphics graphics;
    Velmora_CNamePlate plate(nullptr);
    plate.SetSpeaker(kA.c_str());
    EXPECT_TRUE(Plates(plate).empty());
    plate.SetSpeaker((kA + kPlus + kI).c_str());
    EXPECT_TRUE(Plates(plate).empty());
    EXPECT_EQ(plate.GetOpacity(), 255);
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
}

}  // namespace
}  // namespace velmora::test
