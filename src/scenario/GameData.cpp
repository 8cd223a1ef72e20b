/*
 * Builds the game-data lists from the constant cast table and a few private tables. Lookups scan
 * kCast linearly, either by code ignoring ASCII case or by exact Shift-JIS display name. The table
 * keys, sample names, heroine banners and sample voices are each built from kCast in its order.
 * The voice-volume key list also drives the sample voices. The system-voice functions tie a list
 * item to the value stored in ConfigSettings::systemVoice.
 */
#include "scenario/GameData.h"

#include <cassert>
#include <cstdio>

#include "platform/TextEncoding.h"
#include "scenario/ConfigSettings.h"

namespace velmora {

namespace {

// The ten voices the system-voice list offers, in list order.
constexpr std::array<std::string_view, 10> kSystemVoiceCodes = {"ha", "hb", "hc", "hd", "pc",
                                                                "na", "nb", "nc", "nd", "ne"};
// The list shows the ten voices in cast order but the events' voice lists
// keep two pairs the other way round.
constexpr std::array<int32_t, 10> kSystemVoiceEntry = {0, 1, 2, 3, 4, 6, 5, 7, 9, 8};
constexpr int32_t kSystemVoiceRandom = -1;
constexpr int32_t kSystemVoiceNone = 1000;

constexpr std::array<std::string_view, 12> kSystemVoiceEvents = {
    "maker",       "sys_title", "sys_config",  "sys_qsaverun", "sys_qloadrun", "sys_overwrite",
    "sys_saverun", "sys_loadq", "sys_loadrun", "sys_gameendq", "sys_save",     "sys_load",
};

// ＯＰ, １章 … ５章 and the banners they select.
constexpr std::array<SceneBanner, 6> kChapterBanners = {{
    {"\x82\x6E\x82\x6F", "op"},
    {"\x82\x50\x8F\xCD", "1st"},
    {"\x82\x51\x8F\xCD", "2nd"},
    {"\x82\x52\x8F\xCD", "3rd"},
    {"\x82\x53\x8F\xCD", "4th"},
    {"\x82\x54\x8F\xCD", "5th"},
}};

constexpr std::string_view kOtherVoiceFolder = "ot";
// Each voice-volume key gets this many numbered samples, so SampleVoices returns 14 × 3 = 42
// entries.
constexpr int kSamplesPerVoice = 3;

}  // namespace

const CastMember* FindCastByCode(std::string_view code) {
  for (const auto& member : kCast) {
    // Only ASCII case is ignored, so "HA" finds the "ha" member; FindCastByName compares display
    // names byte for byte.
    if (platform::EqualsAsciiNoCase(member.code, code)) return &member;
  }
  return nullptr;
}

const CastMember* FindCastByName(std::string_view displayName) {
  for (const auto& member : kCast) {
    if (member.displayName == displayName) return &member;
  }
  return nullptr;
}

std::string_view SpeakerCode(std::string_view displayName) {
  const CastMember* member = FindCastByName(displayName);
  // Any name not in kCast, including an empty one, falls back to kOtherCode.
  return member ? member->code : kOtherCode;
}

std::vector<std::string> VoiceVolumeCodes() {
  std::vector<std::string> codes;
  for (const auto& member : kCast) {
    if (member.voiced) codes.emplace_back(member.code);
  }
  // kCast has 13 voiced members, so with "other" appended the table has 14 keys; the unvoiced
  // member gets no entry of its own.
  codes.emplace_back(kOtherCode);
  return codes;
}

std::vector<std::string> TextColourCodes() {
  std::vector<std::string> codes;
  for (const auto& member : kCast) codes.emplace_back(member.code);
  codes.emplace_back(kOtherCode);
  // The 14 cast codes plus "other" and "default" give 16 keys.
  codes.emplace_back(kDefaultCode);
  return codes;
}

uint32_t DefaultTextColour(std::string_view code) {
  const CastMember* member = FindCastByCode(code);
  // "other" and "default" are not cast codes, so both get kOtherTextColour.
  return member ? member->textColour : kOtherTextColour;
}

void SetCharacterTables(ConfigSettings& settings) {
  settings.voiceVolumes.clear();
  // The tables are cleared and rebuilt, so a second call still leaves one entry per key. Volumes
  // start at 0, and each colour goes into both the current and the default field so that
  // RestoreDefaults can return to it.
  for (auto& code : VoiceVolumeCodes()) settings.voiceVolumes.push_back({std::move(code), 0});
  settings.textColours.clear();
  for (auto& code : TextColourCodes()) {
    uint32_t colour = DefaultTextColour(code);
    settings.textColours.push_back({std::move(code), colour, colour, 1});
  }
}

std::vector<std::string> TextPageSampleNames() {
  std::vector<std::string> names;
  for (const auto& member : kCast) names.emplace_back(member.displayName);
  names.emplace_back(kDefaultSampleName);
  return names;
}

const CastMember& Heroine(size_t i) {
  // The assert guards only debug builds; kHeroineCount is 4 and the heroines are the first four
  // members of kCast.
  assert(i < kHeroineCount);
  return kCast[i];
}

// For heroine 0 this gives "g_route_ha", and MusicRoomGlobal gives "g_ha".
std::string RouteVariable(size_t heroine) { return "g_route_" + std::string(Heroine(heroine).code); }

std::string MusicRoomGlobal(size_t heroine) { return "g_" + std::string(Heroine(heroine).code); }

std::vector<SceneBanner> SceneBanners() {
  std::vector<SceneBanner> banners(kChapterBanners.begin(), kChapterBanners.end());
  // After the six chapter entries, each heroine's display name selects a banner named by her code,
  // ten entries in all.
  for (size_t i = 0; i < kHeroineCount; ++i) banners.push_back({kCast[i].displayName, kCast[i].code});
  return banners;
}

std::string BannerForSceneTitle(std::string_view sceneTitle) {
  // The banner list is rebuilt on every call and scanned in order; the first exact title match
  // wins.
  for (const auto& b : SceneBanners()) {
    if (b.sceneTitle == sceneTitle) return std::string(b.banner);
  }
  return {};
}

std::vector<std::string> SceneNames() {
  std::vector<std::string> names;
  for (size_t g = 0; g < kSceneGroups; ++g) {
    for (size_t j = 0; j < kScenesPerGroup; ++j) {
      // Group and scene indexes stay single digits because both counts are 4, so g = 2 and j = 3
      // give "s23".
      names.push_back({'s', static_cast<char>('0' + g), static_cast<char>('0' + j)});
    }
  }
  return names;
}

std::vector<std::string> SystemVoiceEvents() { return {kSystemVoiceEvents.begin(), kSystemVoiceEvents.end()}; }

std::vector<std::string> SystemVoiceItems() {
  std::vector<std::string> items{"random"};
  items.insert(items.end(), kSystemVoiceCodes.begin(), kSystemVoiceCodes.end());
  items.emplace_back("none");
  return items;
}

// Item 0 is random. Items 1 to 10 go through kSystemVoiceEntry, so item 6 ("na",
// kSystemVoiceCodes[5]) gives entry 6 and item 7 ("nb") gives 5. Item 11 and anything larger give
// kSystemVoiceNone.
int32_t SystemVoiceSetting(size_t item) {
  if (item == 0) return kSystemVoiceRandom;
  if (item <= kSystemVoiceEntry.size()) return kSystemVoiceEntry[item - 1];
  return kSystemVoiceNone;
}

std::vector<SampleVoice> SampleVoices() {
  std::vector<SampleVoice> voices;
  for (const auto& code : VoiceVolumeCodes()) {
    // The "other" key's voices live in kOtherVoiceFolder; every other key's folder is its own
    // code.
    std::string folder = code == kOtherCode ? std::string(kOtherVoiceFolder) : code;
    for (int k = 1; k <= kSamplesPerVoice; ++k) {
      char file[32];
      // For "ha" and k = 2 this writes "v_ha0002.ogg"; %04d pads the sample number to four digits.
      std::snprintf(file, sizeof file, "v_%s%04d.ogg", folder.c_str(), k);
      voices.push_back({folder, file});
    }
  }
  return voices;
}

}  // namespace velmora
