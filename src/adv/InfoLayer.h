// CInfoLayer: the settings layer (layer id 990), the one owner of the
// player's options, and the player of the system voices.
//
// Made once at start-up, hidden, and destroyed at shutdown. Construction
// gives the settings the two per-character tables (voice volume, text
// colour) with their codes in the fixed order of the game data, reads the
// system-voice table, restores the defaults and then reads "Config.dat" from
// the save root over them; destruction writes the file back. A missing file
// keeps the defaults; volumes, speeds and the opacity read outside their
// ranges are clamped into them, the other fields go back to their defaults.
// Every write goes to a temporary file renamed over the old one, so a crash
// never leaves half a file.
//
// System voices: ".\screen.pak|SystemVoice|SystemVoice.csv", column 0 the
// event, column 1 a voice name; the rows of one event form its list in row
// order. A missing table leaves every event silent.
//
// Threads: the frame thread, or the window thread while it is paused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameMap.h"
#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"
#include "scenario/ConfigSettings.h"

namespace velmora {

class CSoundLayer;

class CInfoLayer : public CScreenLayer {
 public:
  static constexpr const char* kSystemVoiceTable = ".\\screen.pak|SystemVoice|SystemVoice.csv";
  static constexpr const char* kSystemVoiceFolder = ".\\screen.pak|SystemVoice|";
  static constexpr const char* kConfigFileName = "Config.dat";
  // The system-voice choice that plays no voice.
  static constexpr int32_t kNoSystemVoice = 1000;

  // `id` is for a screen factory's signature; the layer is always kIdInfoLayer.
  explicit CInfoLayer(CFrameLayer* parent, int id = kIdInfoLayer);
  ~CInfoLayer() override;

  ConfigSettings& Settings() { return settings_; }
  const ConfigSettings& Settings() const { return settings_; }
  // Every option back to its default: volumes 0, colours and switches to
  // the game data's. The text layers re-apply the colours at once (the root
  // broadcasts 2 with the font face).
  void RestoreDefaults();
  // Gives the sound layer the four channel volumes of the settings (music 0,
  // voice 1, effects 2, system sounds 3); start-up calls it before the first
  // sound plays.
  void ApplyVolumes(CSoundLayer& sound) const;
  // The file screen records the last used slot; the settings are written at
  // once, so a crash loses nothing.
  void SetLastSaveSlot(int32_t slot);
  // A draw of the program's random generator (one of this file's own without
  // a system object).
  static uint32_t DrawRandom();
  // The file the settings are read from and written to.
  static std::string ConfigPath();
  // Writes the settings now (destruction does it too). False on a write error.
  bool Save() const;

  // Replaces the system-voice lists by those of the table at `path`.
  void LoadSystemVoices(std::string_view path);
  // The voice list of an event (empty when it has none).
  std::vector<std::string> SystemVoices(std::string_view event) const;
  // The voice an event plays under the current choice: an entry of its list
  // (a random one when the choice is negative); "" when the event is unknown
  // or the choice lies beyond its list (as 1000 does).
  std::string ChooseSystemVoice(std::string_view event) const;
  // Plays the chosen voice of `event` on the voice channel with voice factor
  // 0. False when nothing plays.
  bool PlaySystemVoice(std::string_view event);

  // The speaker table. Colour of a colour-table code, of a speaker's
  // display name (the "default" entry when name colours are off), and the
  // voice volume factor of a code ("other" for a code without an entry).
  const CharacterTextColour* TextColour(std::string_view code) const;
  const CharacterTextColour& SpeakerColour(std::string_view displayName) const;
  int32_t VoiceVolume(std::string_view code) const;

 private:
  CSoundLayer* FindSoundLayer() const;
  void ClampLoadedSettings();

  ConfigSettings settings_;
  CNameMap<std::vector<std::string>> systemVoices_{256, true};
};

}  // namespace velmora
