// The game data the program hard-codes: the properties the screens, the
// progress files and a game's data rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/TextEncoding.h"
#include "scenario/ConfigSettings.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioContext.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

std::string Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8).value(); }

bool IsIdentifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

TEST(GameData, CastCodesAndNamesAreDistinctAndUsable) {
  std::set<std::string> codes;
  std::set<std::string_view> names;
  for (const auto& m : kCast) {
    EXPECT_EQ(m.code.size(), 2u) << m.code;
    EXPECT_TRUE(std::all_of(m.code.begin(), m.code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << m.code;
    EXPECT_TRUE(codes.insert(std::string(m.code)).second) << "twice: " << m.code;
    EXPECT_TRUE(names.insert(m.displayName).second) << "twice: " << platform::SjisToUtf8(m.displayName);
    // A display name survives the trip through UTF-8 (scenario sources, tables written by hand).
    EXPECT_EQ(Sjis(platform::SjisToUtf8(m.displayName)), m.displayName);
  }
  // The sample voices of "other" lie in "ot", which must not be anybody's folder.
  EXPECT_EQ(codes.count("ot"), 0u);
}

TEST(GameData, SpeakerTableAndLookups) {
  struct Case {
    const char* speaker;  // UTF-8
    std::string_view code;
  };
  const Case cases[] = {{"ヒロインＡ", "ha"}, {"ヒロインＤ", "hd"},    {"主人公", "pc"},
                        {"キャラＩ", "ni"},   {"ヒロインＥ", "other"}, {"", "other"}};
  for (const auto& c : cases) EXPECT_EQ(SpeakerCode(Sjis(c.speaker)), c.code) << c.speaker;
  ASSERT_NE(FindCastByCode("HB"), nullptr);
  EXPECT_EQ(FindCastByCode("HB")->code, "hb");
  EXPECT_EQ(FindCastByCode("other"), nullptr);
}

TEST(GameData, ConfigTablesHoldEveryCodeOnce) {
  ConfigSettings settings;
  SetCharacterTables(settings);
  ASSERT_EQ(settings.voiceVolumes.size(), 14u);
  ASSERT_EQ(settings.textColours.size(), 16u);
  EXPECT_EQ(settings.voiceVolumes.back().code, "other");
  EXPECT_EQ(settings.textColours.back().code, "default");
  // The file is written in the order of a name map of the codes: a code that
  // the map took twice, or lost, would shift every later record.
  for (const auto& codes : {VoiceVolumeCodes(), TextColourCodes()}) {
    auto order = SettingsTableOrder(codes);
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), codes.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  }

  test::TempDir dir;
  for (size_t i = 0; i < settings.voiceVolumes.size(); ++i) settings.voiceVolumes[i].volume = -100 * int32_t(i);
  for (size_t i = 0; i < settings.textColours.size(); ++i) settings.textColours[i].colour = 0x10101 * uint32_t(i);
  ASSERT_TRUE(SaveSettings(dir / "Config.dat", settings));
  ConfigSettings loaded;
  SetCharacterTables(loaded);
  ASSERT_TRUE(LoadSettings(dir / "Config.dat", loaded));
  for (size_t i = 0; i < loaded.voiceVolumes.size(); ++i) EXPECT_EQ(loaded.voiceVolumes[i].volume, -100 * int32_t(i));
  for (size_t i = 0; i < loaded.textColours.size(); ++i) EXPECT_EQ(loaded.textColours[i].colour, 0x10101 * uint32_t(i));
  loaded.RestoreDefaults();
  EXPECT_EQ(loaded.textColours[0].colour, kCast[0].textColour);
  EXPECT_EQ(loaded.textColours[15].colour, 0xFFFFFFu);
}

TEST(GameData, HeroineVariablesAreGlobalIdentifiers) {
  std::set<std::string> seen;
  for (size_t i = 0; i < kHeroineCount; ++i) {
    for (const auto& name : {RouteVariable(i), MusicRoomGlobal(i)}) {
      EXPECT_TRUE(IsIdentifier(name)) << name;
      EXPECT_TRUE(CScenarioContext::IsGlobalName(name)) << name;
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
  }
  EXPECT_EQ(RouteVariable(1), "g_route_hb");
  EXPECT_EQ(MusicRoomGlobal(2), "g_hc");
}

TEST(GameData, BannersOfSceneTitles) {
  struct Case {
    const char* title;  // UTF-8
    const char* banner;
  };
  const Case cases[] = {{"ＯＰ", "op"},       {"１章", "1st"}, {"３章", "3rd"},  {"５章", "5th"},
                        {"ヒロインＢ", "hb"}, {"６章", ""},    {"キャラＡ", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(BannerForSceneTitle(Sjis(c.title)), c.banner) << c.title;
}

TEST(GameData, ScenesAreSixteenFileNames) {
  auto scenes = SceneNames();
  ASSERT_EQ(scenes.size(), 16u);
  EXPECT_EQ(scenes.front(), "s00");
  EXPECT_EQ(scenes.back(), "s33");
  EXPECT_EQ(std::set<std::string>(scenes.begin(), scenes.end()).size(), 16u);
  // A scene is unlocked by its label "<name>@<name>", so the name must be an identifier.
  for (const auto& s : scenes) EXPECT_TRUE(IsIdentifier(s)) << s;
}

TEST(GameData, SystemVoiceItemsCoverEveryEntryOnce) {
  auto items = SystemVoiceItems();
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(SystemVoiceSetting(0), -1);
  EXPECT_EQ(SystemVoiceSetting(11), 1000);
  std::set<int32_t> entries;
  for (size_t i = 1; i <= 10; ++i) {
    EXPECT_NE(FindCastByCode(items[i]), nullptr) << items[i];
    entries.insert(SystemVoiceSetting(i));
  }
  EXPECT_EQ(entries, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(SystemVoiceEvents().size(), 12u);
}

TEST(GameData, SampleVoicesLieInTheFolderTheirNameSays) {
  auto voices = SampleVoices();
  ASSERT_EQ(voices.size(), 42u);
  for (const auto& v : voices) {
    // The story screen takes a voice's folder from its 3rd and 4th characters.
    EXPECT_EQ(v.file.substr(2, 2), v.folder) << v.file;
    EXPECT_LE(v.file.size(), 31u);
  }
  EXPECT_EQ(voices[0].file, "v_ha0001.ogg");
  EXPECT_EQ(voices[41].file, "v_ot0003.ogg");
  EXPECT_EQ(TextPageSampleNames().size(), 15u);
  EXPECT_EQ(TextPageSampleNames().back(), Sjis("デフォルト"));
}

}  // namespace
}  // namespace velmora
