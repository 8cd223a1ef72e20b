// ConfigSettings: the player's options as stored in "Config.dat" in the
// save root. The settings layer owns one, builds the per-character tables
// with their codes in a fixed order (game data), loads the file when it is
// created and saves it when it is destroyed.
//
// Config.dat, little-endian, in this order: 13 int32 options (right-click
// action ... system-sound volume), window buttons (1 byte), window opacity,
// last save slot, font size, system-voice choice (int32 each), font face
// {uint16 length, Shift-JIS bytes}, one byte of global state, one int32
// volume per voice-table entry and {int32 0xRRGGBB, int32 switch} per
// colour-table entry. Both tables are written in the iteration order of a
// 64-bucket name map of their codes, which the reader relies on.
//
// A shorter file is fine: fields are read while whole ones remain and the
// rest keep their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct CharacterVoiceVolume {
  std::string code;
  int32_t volume = 0;  // -10000 (silent) .. 0
};

struct CharacterTextColour {
  std::string code;
  uint32_t defaultColour = 0xFFFFFF;
  uint32_t colour = 0xFFFFFF;  // 0xRRGGBB
  int32_t enabled = 1;
};

struct ConfigSettings {
  int32_t rightClickAction = 0;
  int32_t fullScreen = 0;
  int32_t effectSkip = 0;
  int32_t autoSpeed = 5;
  int32_t textSpeed = 5;
  int32_t skipReadOnly = 1;
  int32_t voiceCut = 1;
  int32_t quickLoadConfirm = 1;
  int32_t nameColours = 1;
  int32_t musicVolume = -4000;
  int32_t voiceVolume = 0;
  int32_t seVolume = -2000;
  int32_t systemVolume = 0;
  uint8_t windowButtons = 1;
  int32_t windowOpacity = 128;
  int32_t lastSaveSlot = -1;
  int32_t fontSize = 26;
  int32_t systemVoice = -1;
  std::string fontFace = DefaultFontFace();  // Shift-JIS, at most 255 bytes
  uint8_t globalState = 0;
  // In the order their codes were created.
  std::vector<CharacterVoiceVolume> voiceVolumes;
  std::vector<CharacterTextColour> textColours;

  // The default face name in Shift-JIS.
  static std::string DefaultFontFace();
  // Every option back to its default; tables keep their codes.
  void RestoreDefaults();
};

// Reads `path` (a path on this system) over `settings`. False when the file
// cannot be read (the settings are untouched).
bool LoadSettings(const std::string& path, ConfigSettings& settings);
bool SaveSettings(const std::string& path, const ConfigSettings& settings);

// Indexes into a table of codes in the order the file stores them.
std::vector<size_t> SettingsTableOrder(const std::vector<std::string>& codes);

}  // namespace velmora
