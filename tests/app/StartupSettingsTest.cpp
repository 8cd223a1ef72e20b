// DXConfig.ini: every key with its default, flags by their low byte.
#include <gtest/gtest.h>

#include "base/StartupSettings.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// With no file, only vertical sync, managed textures and the fixed display mode are on, and FPS is
// 60.
TEST(StartupSettingsTest, MissingFileGivesEveryDefault) {
  test::TempDir dir;
  StartupSettings s = LoadStartupSettings(dir / "DXConfig.ini");
  EXPECT_FALSE(s.bTAndL);
  EXPECT_FALSE(s.b16BitTexture);
  EXPECT_FALSE(s.bHarfSizeTexture);
  EXPECT_TRUE(s.bIsVSync);
  EXPECT_FALSE(s.bNonMovieTexture);
  EXPECT_FALSE(s.bIsPow2Conditional);
  EXPECT_FALSE(s.bNoVRamCache);
  EXPECT_TRUE(s.bTextureManaged);
  EXPECT_TRUE(s.bNonChangeDisplay);
  EXPECT_EQ(s.iD3DTEXF, 0);
  EXPECT_EQ(s.FPS, 60);
  EXPECT_EQ(s.iMultiSampleType, 0);
}

// Each flag is read as a number and judged only by its low byte. So 2 turns a flag on, while 256
// and 512 turn it off. CRLF line endings are accepted, and FPS=0 is kept rather than replaced.
TEST(StartupSettingsTest, EveryKeyIsReadAndFlagsKeepTheirLowByte) {
  test::TempDir dir;
  test::WriteFile(dir / "DXConfig.ini",
                  "[DXConfig]\r\nbTAndL=1\r\nb16BitTexture=1\r\nbHarfSizeTexture=2\r\nbIsVSync=256\r\n"
                  "bNonMovieTexture=1\r\nbIsPow2Conditional=1\r\nbNoVRamCache=1\r\nbTextureManaged=0\r\n"
                  "bNonChangeDisplay=512\r\niD3DTEXF=3\r\nFPS=0\r\niMultiSampleType=4\r\n");
  StartupSettings s = LoadStartupSettings(dir / "DXConfig.ini");
  EXPECT_TRUE(s.bTAndL);
  EXPECT_TRUE(s.b16BitTexture);
  EXPECT_TRUE(s.bHarfSizeTexture);
  EXPECT_FALSE(s.bIsVSync) << "256 has a zero low byte";
  EXPECT_TRUE(s.bNonMovieTexture);
  EXPECT_TRUE(s.bIsPow2Conditional);
  EXPECT_TRUE(s.bNoVRamCache);
  EXPECT_FALSE(s.bTextureManaged);
  EXPECT_FALSE(s.bNonChangeDisplay);
  EXPECT_EQ(s.iD3DTEXF, 3);
  EXPECT_EQ(s.FPS, 0);
  EXPECT_EQ(s.iMultiSampleType, 4);
}

// A key under another section is ignored. An empty or non-numeric value keeps its default, and a
// line of stray bytes does not stop the reading.
TEST(StartupSettingsTest, OtherSectionsAndBrokenValuesLeaveDefaults) {
  test::TempDir dir;
  test::WriteFile(dir / "DXConfig.ini", "[Other]\nFPS=10\n[dxconfig]\nFPS=\niD3DTEXF=abc\n\x01\xff=\n");
  StartupSettings s = LoadStartupSettings(dir / "DXConfig.ini");
  EXPECT_EQ(s.FPS, 60);
  EXPECT_EQ(s.iD3DTEXF, 0);
}

}  // namespace
}  // namespace velmora
