// velmora-tool data: prints the game data the program hard-codes (the cast,
// the heroines' variables, banners, scenes, system voices), so that a game's
// build can check that its tables and scenario use only names the program
// knows. One list per call, one entry per line, fields separated by TAB,
// text in UTF-8.
#include <cstdio>
#include <string>

#include "platform/TextEncoding.h"
#include "scenario/GameData.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage =
    "cast|voice-volumes|colours|heroines|banners|scenes|system-voice-events|"
    "system-voice-items|sample-voices|text-samples";

std::string Utf8(std::string_view sjis) { return platform::SjisToUtf8(sjis); }

std::string Hex(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
  return text;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
}

// code, display name, "voiced" or "unvoiced", default colour
std::vector<std::string> CastLines() {
  std::vector<std::string> lines;
  for (const auto& m : kCast) {
    lines.push_back(std::string(m.code) + '\t' + Utf8(m.displayName) + '\t' + (m.voiced ? "voiced" : "unvoiced") +
                    '\t' + Hex(m.textColour));
  }
  return lines;
}

std::vector<std::string> ColourLines() {
  std::vector<std::string> lines;
  for (const auto& code : TextColourCodes()) lines.push_back(code + '\t' + Hex(DefaultTextColour(code)));
  return lines;
}

// code, display name, route variable, music-room global
std::vector<std::string> HeroineLines() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kHeroineCount; ++i) {
    lines.push_back(std::string(Heroine(i).code) + '\t' + Utf8(Heroine(i).displayName) + '\t' + RouteVariable(i) +
                    '\t' + MusicRoomGlobal(i));
  }
  return lines;
}

std::vector<std::string> BannerLines() {
  std::vector<std::string> lines;
  for (const auto& b : SceneBanners()) lines.push_back(Utf8(b.sceneTitle) + '\t' + std::string(b.banner));
  return lines;
}

// list item, setting value
std::vector<std::string> SystemVoiceItemLines() {
  std::vector<std::string> lines;
  auto items = SystemVoiceItems();
  for (size_t i = 0; i < items.size(); ++i) lines.push_back(items[i] + '\t' + std::to_string(SystemVoiceSetting(i)));
  return lines;
}

std::vector<std::string> SampleVoiceLines() {
  std::vector<std::string> lines;
  for (const auto& v : SampleVoices()) lines.push_back(v.folder + '\t' + v.file);
  return lines;
}

std::vector<std::string> TextSampleLines() {
  std::vector<std::string> lines;
  for (const auto& name : TextPageSampleNames()) lines.push_back(Utf8(name));
  return lines;
}

struct DataList {
  const char* name;
  std::vector<std::string> (*lines)();
};

constexpr DataList kLists[] = {
    {"cast", &CastLines},
    {"voice-volumes", &VoiceVolumeCodes},
    {"colours", &ColourLines},
    {"heroines", &HeroineLines},
    {"banners", &BannerLines},
    {"scenes", &SceneNames},
    {"system-voice-events", &SystemVoiceEvents},
    {"system-voice-items", &SystemVoiceItemLines},
    {"sample-voices", &SampleVoiceLines},
    {"text-samples", &TextSampleLines},
};

int RunData(int argc, char** argv) {
  if (argc == 2) {
    for (const auto& list : kLists) {
      if (argv[1] == std::string_view(list.name)) {
        PrintLines(list.lines());
        return std::fflush(stdout) == 0 ? 0 : ToolError(1, "data: write failed");
      }
    }
  }
  return ToolError(2, std::string("usage: velmora-tool data ") + kUsage);
}

ToolRegistration registration{"data", kUsage, "print the game data the program hard-codes (cast, variables, scenes)",
                              &RunData};

}  // namespace

}  // namespace velmora::tools
