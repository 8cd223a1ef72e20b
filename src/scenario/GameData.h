// The game data the program hard-codes and a game's data has to match: the
// cast (speaker table, the two per-character tables of Config.dat, the
// settings pages), the heroines with their route variables and music-room
// globals, the save banners, the scene list, the system-voice events and
// list items, and the sample voices. Everything here is defined once; the
// screens and `velmora-tool data` (which a game's build uses to check its
// tables) read these lists and never spell a code of their own.
//
// Names are Shift-JIS, as the scenario and the tables hold them. The lists
// are constant data; any thread may read them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ConfigSettings;

struct CastMember {
  std::string_view code;         // two ASCII letters: voice folders, tables, banners
  std::string_view displayName;  // Shift-JIS, the speaker name the scenario writes after '#'
  bool voiced;                   // has a voice-volume entry of its own
  uint32_t textColour;           // default name colour, 0xRRGGBB
};

inline constexpr size_t kCastSize = 14;
inline constexpr size_t kHeroineCount = 4;  // the first four members

// In the order of the settings pages; the heroines first.
inline constexpr std::array<CastMember, kCastSize> kCast = {{
    {"ha", "\x83\x71\x83\x8D\x83\x43\x83\x93\x82\x60", true, 0xFF9EBB},  // ヒロインＡ
    {"hb", "\x83\x71\x83\x8D\x83\x43\x83\x93\x82\x61", true, 0x9ED8FF},  // ヒロインＢ
    {"hc", "\x83\x71\x83\x8D\x83\x43\x83\x93\x82\x62", true, 0xB8F0A0},  // ヒロインＣ
    {"hd", "\x83\x71\x83\x8D\x83\x43\x83\x93\x82\x63", true, 0xFFE08A},  // ヒロインＤ
    {"pc", "\x8E\xE5\x90\x6C\x8C\xF6", true, 0xD0D0FF},                  // 主人公
    {"na", "\x83\x4C\x83\x83\x83\x89\x82\x60", true, 0xFFC890},          // キャラＡ
    {"nb", "\x83\x4C\x83\x83\x83\x89\x82\x61", true, 0xC8A0FF},          // キャラＢ
    {"nc", "\x83\x4C\x83\x83\x83\x89\x82\x62", true, 0xA0FFE0},          // キャラＣ
    {"nd", "\x83\x4C\x83\x83\x83\x89\x82\x63", true, 0xFFA0A0},          // キャラＤ
    {"ne", "\x83\x4C\x83\x83\x83\x89\x82\x64", true, 0xE0E0A0},          // キャラＥ
    {"nf", "\x83\x4C\x83\x83\x83\x89\x82\x65", true, 0xA0C8C8},          // キャラＦ
    {"ng", "\x83\x4C\x83\x83\x83\x89\x82\x66", true, 0xE0B0E0},          // キャラＧ
    {"nh", "\x83\x4C\x83\x83\x83\x89\x82\x67", true, 0xB0B0B0},          // キャラＨ
    {"ni", "\x83\x4C\x83\x83\x83\x89\x82\x68", false, 0xC0A080},         // キャラＩ
}};

// The code of every speaker that is no cast member, and of the colour used
// when name colours are off.
inline constexpr std::string_view kOtherCode = "other";
inline constexpr std::string_view kDefaultCode = "default";
inline constexpr uint32_t kOtherTextColour = 0xFFFFFF;
// "デフォルト": the last sample of the text page.
inline constexpr std::string_view kDefaultSampleName = "\x83\x66\x83\x74\x83\x48\x83\x8B\x83\x67";

// The member whose code is `code` (ASCII case ignored), or null.
const CastMember* FindCastByCode(std::string_view code);
// The member whose display name is exactly `displayName` (Shift-JIS), or null.
const CastMember* FindCastByName(std::string_view displayName);
// The speaker table: a display name's code, "other" for any other name.
std::string_view SpeakerCode(std::string_view displayName);

// Keys of the voice-volume table of Config.dat: the voiced codes, then
// "other" (14).
std::vector<std::string> VoiceVolumeCodes();
// Keys of the colour table of Config.dat: every code, "other", "default" (16).
std::vector<std::string> TextColourCodes();
// Default colour of a colour-table key.
uint32_t DefaultTextColour(std::string_view code);
// Gives `settings` the two per-character tables of Config.dat with these
// keys, at their default volumes and colours.
void SetCharacterTables(ConfigSettings& settings);
// Samples of the text page: every display name, then "デフォルト" (15).
std::vector<std::string> TextPageSampleNames();

// Heroine i (i < kHeroineCount): the cast member, the route variable that unlocks the
// extras ("g_route_" + code) and the music-room global ("g_" + code). Both
// are global variables, so they outlive a restart.
const CastMember& Heroine(size_t i);
std::string RouteVariable(size_t heroine);
std::string MusicRoomGlobal(size_t heroine);

// Save banners: a scene title (Shift-JIS) and the banner picture it selects.
struct SceneBanner {
  std::string_view sceneTitle;
  std::string_view banner;
};
// The six chapter titles ＯＰ, １章 … ５章, then each heroine's display name.
std::vector<SceneBanner> SceneBanners();
// The banner of a scene title; empty for a title with no banner.
std::string BannerForSceneTitle(std::string_view sceneTitle);

// Scene replay: four groups of one common and three heroine scenes, scene j
// of group g named "s<g><j>" (s00 ... s33). A scene's replay source is
// Screen.pak|Extra|Scene|Scene|<name>.txt.
inline constexpr size_t kSceneGroups = 4;
inline constexpr size_t kScenesPerGroup = 4;
std::vector<std::string> SceneNames();

// Events the settings layer plays a system voice for (SystemVoice.csv, 12).
std::vector<std::string> SystemVoiceEvents();
// Items of the system-voice list of the sound page: "random", the ten codes
// whose voices can be chosen, "none" (12). The list maps item k to a setting
// value with SystemVoiceSetting.
std::vector<std::string> SystemVoiceItems();
// Setting value of list item k: -1 random, 0-9 an entry of an event's list,
// 1000 none.
int32_t SystemVoiceSetting(size_t item);

// Sample voices of the voice page, three per voice-volume key: the voice
// folder and file name inside ADV\Sound.pak|Voice| ("other" uses the folder
// "ot") (42).
struct SampleVoice {
  std::string folder;
  std::string file;
};
std::vector<SampleVoice> SampleVoices();

}  // namespace velmora
