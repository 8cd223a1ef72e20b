/*
 * Reads and writes the player's options as a flat sequence of little-endian fields. SaveSettings
 * and LoadSettings visit the fields in the same order, so the two lists must change together. The
 * per-character tables are visited through OrderOf, which turns a table's codes into the index
 * order given by SettingsTableOrder's name map. LoadSettings stops at the first field that is not
 * whole and still reports success, leaving the later fields as they were.
 */
#include "scenario/ConfigSettings.h"

#include "base/NameMap.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"

namespace velmora {

using platform::FieldReader;
using platform::PutField;

namespace {

// Collects the table's codes in table order so that SettingsTableOrder can return, for each file
// slot, the index of the table entry it belongs to.
template <typename Entry>
std::vector<size_t> OrderOf(const std::vector<Entry>& table) {
  std::vector<std::string> codes;
  for (const Entry& e : table) codes.push_back(e.code);
  return SettingsTableOrder(codes);
}

}  // namespace

std::string ConfigSettings::DefaultFontFace() {
  // "ＭＳ ゴシック" in Shift-JIS.
  return "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
}

void ConfigSettings::RestoreDefaults() {
  // The tables are moved out first because assigning a default ConfigSettings would leave them
  // empty; moving them back keeps their codes while the loops reset the values.
  std::vector<CharacterVoiceVolume> voices = std::move(voiceVolumes);
  std::vector<CharacterTextColour> colours = std::move(textColours);
  *this = ConfigSettings{};
  for (auto& v : voices) v.volume = 0;
  for (auto& c : colours) {
    c.colour = c.defaultColour;
    c.enabled = 1;
  }
  voiceVolumes = std::move(voices);
  textColours = std::move(colours);
}

std::vector<size_t> SettingsTableOrder(const std::vector<std::string>& codes) {
  CNameMap<size_t> map(64, true);
  // Each code's position in `codes` is stored under its name, so walking the map yields those
  // positions in the map's iteration order rather than in creation order.
  for (size_t i = 0; i < codes.size(); ++i) map.Insert(codes[i], new size_t(i));
  std::vector<size_t> order;
  map.ForEach([&](std::string_view, const size_t* index) { order.push_back(*index); });
  return order;
}

bool LoadSettings(const std::string& path, ConfigSettings& s) {
  auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return false;
  FieldReader in(*bytes);
  int32_t* ints[] = {&s.rightClickAction, &s.fullScreen, &s.effectSkip,       &s.autoSpeed,   &s.textSpeed,
                     &s.skipReadOnly,     &s.voiceCut,   &s.quickLoadConfirm, &s.nameColours, &s.musicVolume,
                     &s.voiceVolume,      &s.seVolume,   &s.systemVolume};
  for (int32_t* field : ints) {
    if (!in.Int(*field)) return true;
  }
  uint32_t byte;
  // The window-buttons field is one byte rather than an int32, so it is read with width 1 and
  // narrowed.
  if (!in.Unsigned(byte, 1)) return true;
  s.windowButtons = static_cast<uint8_t>(byte);
  for (int32_t* field : {&s.windowOpacity, &s.lastSaveSlot, &s.fontSize, &s.systemVoice}) {
    if (!in.Int(*field)) return true;
  }
  uint32_t faceLength;
  std::string face;
  if (!in.Unsigned(faceLength, 2) || !in.Bytes(faceLength, face)) return true;
  // The length field is two bytes, so a file can hold up to 65535 face bytes; only the first 255
  // are kept.
  s.fontFace = face.substr(0, 255);
  if (!in.Unsigned(byte, 1)) return true;  // global state: written, not read back
  for (size_t i : OrderOf(s.voiceVolumes)) {
    if (!in.Int(s.voiceVolumes[i].volume)) return true;
  }
  for (size_t i : OrderOf(s.textColours)) {
    uint32_t colour;
    int32_t enabled;
    if (!in.Unsigned(colour, 4) || !in.Int(enabled)) return true;
    s.textColours[i].colour = colour;
    s.textColours[i].enabled = enabled;
  }
  return true;
}

bool SaveSettings(const std::string& path, const ConfigSettings& s) {
  std::vector<uint8_t> out;
  for (int32_t v :
       {s.rightClickAction, s.fullScreen, s.effectSkip, s.autoSpeed, s.textSpeed, s.skipReadOnly, s.voiceCut,
        s.quickLoadConfirm, s.nameColours, s.musicVolume, s.voiceVolume, s.seVolume, s.systemVolume})
    PutField(out, static_cast<uint32_t>(v), 4);
  PutField(out, s.windowButtons, 1);
  for (int32_t v : {s.windowOpacity, s.lastSaveSlot, s.fontSize, s.systemVoice})
    PutField(out, static_cast<uint32_t>(v), 4);
  // Truncating to 255 here keeps what is written equal to what LoadSettings would keep.
  std::string face = s.fontFace.substr(0, 255);
  PutField(out, static_cast<uint32_t>(face.size()), 2);
  out.insert(out.end(), face.begin(), face.end());
  PutField(out, s.globalState, 1);
  for (size_t i : OrderOf(s.voiceVolumes)) PutField(out, static_cast<uint32_t>(s.voiceVolumes[i].volume), 4);
  for (size_t i : OrderOf(s.textColours)) {
    PutField(out, s.textColours[i].colour, 4);
    PutField(out, static_cast<uint32_t>(s.textColours[i].enabled), 4);
  }
  return platform::WriteFileAtomic(path, out.data(), out.size());
}

}  // namespace velmora
