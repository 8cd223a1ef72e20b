// The system report: Shift-JIS, its sections in order, rewritten from
// scratch each time, capabilities the device lacks left out, and an
// unwritable place reported to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SystemReport.h"
#include "gfx/GraphicsDevice.h"
#include "platform/TextEncoding.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// The software renderer runs headless on a 1024×576 desktop. softPowerOfTwoOnly decides whether
// the device claims textures whose sides are not powers of two.
GraphicsOptions ReferenceDevice(bool powerOfTwoOnly) {
  GraphicsOptions o;
  o.headless = true;
  o.renderer = "soft";
  o.desktopWidth = 1024;
  o.desktopHeight = 576;
  o.softTuning.softPowerOfTwoOnly = powerOfTwoOnly;
  return o;
}

TEST(SystemReportTest, SectionsInOrderInShiftJisRewrittenEachTime) {
  test::TempDir dir;
  const std::string path = dir / "debug.txt";
  // A longer older report must not leave a tail behind.
  test::WriteFile(path, std::string(1 << 20, 'x'));
  CGraphicsDevice device(ReferenceDevice(false));
  ASSERT_TRUE(device.HasDevice());
  ASSERT_TRUE(WriteSystemReport(device, path));

  const std::string bytes = test::ReadFile(path);
  ASSERT_LT(bytes.size(), 1u << 20);
  // No run of 65 'x' may survive from the old file.
  EXPECT_EQ(bytes.find('x' + std::string(64, 'x')), std::string::npos);
  // Converting to UTF-8 and back gives the same bytes only when they are all valid Shift-JIS.
  auto roundTrip = platform::Utf8ToSjis(platform::SjisToUtf8(bytes));
  ASSERT_TRUE(roundTrip.has_value());
  EXPECT_EQ(*roundTrip, bytes) << "not clean Shift-JIS";
  const std::string text = platform::SjisToUtf8(bytes);

  const std::vector<std::string> headings = {
      "[このコンピュータの情報]",
      "[情報表示時刻]：",
      "[保持ドライブの情報]",
      "/ : ",
      "[CPUに関する情報]",
      "BenderID:[",
      "Stepping ID    :[",
      "\nCPU Information",
      "[ＯＳの情報]",
      "Install Directory(Folder):[",
      "[メモリ情報]",
      "全メモリ：",
      "[Direct Graphicsに関する情報]",
      "[ハードウェアの使用状態]\n\tREF",
      "使用しているデバイスドライバ：soft",
      "テクスチャの最大のサイズ：",
      "\nメモリ配置可能な場所",
      "\nDevCaps Information",
      "\nDevCaps2 Information",
      "\nPrimitiveMiscCaps Information",
      "\nRasterCaps Information",
      "\nSRC_BLEND Information",
      "\nDEST_BLEND Information",
      "\nTextureCaps Information",
      "\nTextureFilterCaps Information",
      "\nTextureAddressCaps Information",
      "\nLineCaps Information",
      "\nTextureOpCaps Information",
      "\nNumbers Information.",
  };
  // The search for each heading starts after the end of the one before, so a heading that is
  // present but out of order also fails.
  size_t at = 0;
  for (const std::string& h : headings) {
    size_t found = text.find(h, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << h;
    at = found + h.size();
  }
  // With the power-of-two limit off, the line for non-power-of-two textures appears.
  EXPECT_NE(text.find("2の累乗でない大きさのテクスチャを作れる。"), std::string::npos);
}

TEST(SystemReportTest, LackingCapabilityHasNoLineAndUnwritablePlaceFails) {
  test::TempDir dir;
  CGraphicsDevice device(ReferenceDevice(true));
  ASSERT_TRUE(device.HasDevice());
  // With the limit on, that capability's line is left out entirely.
  EXPECT_EQ(BuildSystemReport(device).find("2の累乗でない大きさのテクスチャを作れる。"), std::string::npos);
  // A missing parent folder makes the write fail, and the caller sees false.
  EXPECT_FALSE(WriteSystemReport(device, dir / "no-such-folder/debug.txt"));
}

}  // namespace
}  // namespace velmora
