/*
 * Owns the player's settings and the system-voice lists. The constructor fills in the defaults,
 * reads the config file over them and repairs out-of-range fields, and the destructor writes the
 * settings back. The system voices map an event name to a list of voice names read from a
 * two-column table. An event plays a fixed entry of its list or a random one, on the voice channel
 * of the sound layer. The lookups of colour and voice volume search the settings' tables by code,
 * falling back to the "other" entry.
 */
#include "adv/InfoLayer.h"

#include <algorithm>

#include "adv/WindowMode.h"
#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "base/MersenneTwister.h"
#include "layer/LayerManager.h"
#include "res/CsvTable.h"
#include "scenario/GameData.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

// The program's generator; without a system object (tools, tests) one of
// this file's own.
CMersenneTwister& Generator() {
  // With a system object its generator is used; otherwise one static generator of this file serves
  // every call.
  if (CAppSystem* system = AppContext().system) return system->Random();
  static CMersenneTwister own;
  return own;
}

void KeepInRange(int32_t& value, int32_t low, int32_t high, int32_t fallback) {
  // A value out of range is replaced by the default rather than clamped to the nearest bound.
  if (value < low || value > high) value = fallback;
}

void Clamp(int32_t& value, int32_t low, int32_t high) { value = std::clamp(value, low, high); }

}  // namespace

// The `id` argument is ignored; the layer always takes kIdInfoLayer.
CInfoLayer::CInfoLayer(CFrameLayer* parent, int /*id*/) : CScreenLayer(parent, kIdInfoLayer) {
  SetName("CInfoLayer");
  SetCharacterTables(settings_);
  LoadSystemVoices(kSystemVoiceTable);
  settings_.RestoreDefaults();  // nothing to re-apply yet
  // When the file cannot be read, the defaults stay, and neither the repair nor the switch to full
  // screen runs.
  if (!LoadSettings(ConfigPath(), settings_)) return;
  ClampLoadedSettings();
  // A file of full screen puts the window there; the window thread
  // switches once its message loop runs.
  if (settings_.fullScreen == 1) RequestWindowMode(true);
}

// The result of the write is ignored here.
CInfoLayer::~CInfoLayer() { Save(); }

std::string CInfoLayer::ConfigPath() { return GetSaveRoot() + kConfigFileName; }

bool CInfoLayer::Save() const { return SaveSettings(ConfigPath(), settings_); }

void CInfoLayer::ClampLoadedSettings() {
  // A default-constructed ConfigSettings supplies the fallback value of each field.
  const ConfigSettings d;
  ConfigSettings& s = settings_;
  KeepInRange(s.rightClickAction, 0, 1, d.rightClickAction);
  KeepInRange(s.fullScreen, 0, 1, d.fullScreen);
  KeepInRange(s.effectSkip, 0, 1, d.effectSkip);
  KeepInRange(s.skipReadOnly, 0, 1, d.skipReadOnly);
  KeepInRange(s.voiceCut, 0, 1, d.voiceCut);
  KeepInRange(s.quickLoadConfirm, 0, 1, d.quickLoadConfirm);
  KeepInRange(s.nameColours, 0, 1, d.nameColours);
  // The speeds index the story screen's tables; volumes and the opacity go
  // to the sound channels and the frame as they are.
  Clamp(s.autoSpeed, 0, 10);
  Clamp(s.textSpeed, 0, 10);
  Clamp(s.musicVolume, -10000, 0);
  Clamp(s.voiceVolume, -10000, 0);
  Clamp(s.seVolume, -10000, 0);
  Clamp(s.systemVolume, -10000, 0);
  if (s.windowButtons > 1) s.windowButtons = d.windowButtons;
  Clamp(s.windowOpacity, 0, 255);
  KeepInRange(s.lastSaveSlot, -1, 999, d.lastSaveSlot);  // 999: the quick-save slot
  KeepInRange(s.fontSize, 8, 96, d.fontSize);
  // 1000, the choice that plays no voice, is kept even though it lies outside -1 to 9.
  if (s.systemVoice != kNoSystemVoice) KeepInRange(s.systemVoice, -1, 9, d.systemVoice);
  // An empty font face, or one with an embedded NUL, goes back to the default.
  if (s.fontFace.empty() || s.fontFace.find('\0') != std::string::npos) s.fontFace = d.fontFace;
  for (auto& v : s.voiceVolumes) Clamp(v.volume, -10000, 0);
  for (auto& c : s.textColours) {
    // A colour above 24 bits goes back to its entry's default; an enabled flag other than 0 or 1
    // becomes 1.
    if (c.colour > 0xFFFFFF) c.colour = c.defaultColour;
    if (c.enabled != 0 && c.enabled != 1) c.enabled = 1;
  }
}

void CInfoLayer::RestoreDefaults() {
  settings_.RestoreDefaults();
  CFrameLayer* root = this;
  while (root->GetParent()) root = root->GetParent();
  // The root tells every layer the font face, but only when this layer has a parent.
  if (root != this) root->Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>(settings_.fontFace.c_str()));
}

void CInfoLayer::ApplyVolumes(CSoundLayer& sound) const {
  sound.SetChannelVolume(CSoundLayer::kMusic, settings_.musicVolume);
  sound.SetChannelVolume(CSoundLayer::kVoice, settings_.voiceVolume);
  sound.SetChannelVolume(CSoundLayer::kEffect, settings_.seVolume);
  sound.SetChannelVolume(CSoundLayer::kSystem, settings_.systemVolume);
}

void CInfoLayer::SetLastSaveSlot(int32_t slot) {
  settings_.lastSaveSlot = slot;
  Save();
}

uint32_t CInfoLayer::DrawRandom() { return Generator().Next(); }

void CInfoLayer::LoadSystemVoices(std::string_view path) {
  systemVoices_.Clear();
  CCsvTable table(path);
  for (int row = 0; row < table.RowCount(); ++row) {
    std::string_view event = table.CellText(row, 0);
    std::string_view voice = table.CellText(row, 1);
    // Rows with an empty event or voice cell are skipped.
    if (event.empty() || voice.empty()) continue;
    std::vector<std::string>* list = systemVoices_.Find(event);
    // The first row of an event creates its list, and later rows append to it in row order.
    if (!list) {
      list = new std::vector<std::string>;
      systemVoices_.Insert(event, list);
    }
    list->emplace_back(voice);
  }
}

std::vector<std::string> CInfoLayer::SystemVoices(std::string_view event) const {
  const std::vector<std::string>* list = systemVoices_.Find(event);
  // Returns a copy, so later table loads do not affect the caller's list.
  return list ? *list : std::vector<std::string>{};
}

std::string CInfoLayer::ChooseSystemVoice(std::string_view event) const {
  const std::vector<std::string>* list = systemVoices_.Find(event);
  if (!list || list->empty()) return {};
  size_t index;
  if (settings_.systemVoice >= 0) {
    index = static_cast<size_t>(settings_.systemVoice);
    // A fixed choice past the end of the list plays nothing.
    if (index >= list->size()) return {};
  } else {
    // A negative choice picks at random: a draw of 17 over 3 voices gives index 2.
    index = DrawRandom() % list->size();
  }
  return (*list)[index];
}

bool CInfoLayer::PlaySystemVoice(std::string_view event) {
  std::string voice = ChooseSystemVoice(event);
  if (voice.empty()) return false;
  CSoundLayer* sound = FindSoundLayer();
  if (!sound) return false;
  sound->SetVoiceFactor(0);
  // The file is the voice name with ".ogg" under the system-voice folder; the voice channel plays
  // it with looping off.
  return sound->Play(CSoundLayer::kVoice, kSystemVoiceFolder + voice + ".ogg", false);
}

CSoundLayer* CInfoLayer::FindSoundLayer() const {
  if (CLayerManager* manager = AppContext().layerManager) {
    if (auto* sound = dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer))) return sound;
  }
  CFrameLayer* parent = GetParent();
  // When the manager has no sound layer, a sibling under this layer's parent is tried.
  return parent ? dynamic_cast<CSoundLayer*>(parent->FindChild(kIdSoundLayer)) : nullptr;
}

const CharacterTextColour* CInfoLayer::TextColour(std::string_view code) const {
  for (const auto& entry : settings_.textColours) {
    if (NameEquals(entry.code, code)) return &entry;
  }
  return nullptr;
}

const CharacterTextColour& CInfoLayer::SpeakerColour(std::string_view displayName) const {
  // With name colours off, every speaker takes the default entry.
  std::string_view code = settings_.nameColours ? SpeakerCode(displayName) : kDefaultCode;
  if (const CharacterTextColour* entry = TextColour(code)) return *entry;
  return *TextColour(kOtherCode);
}

int32_t CInfoLayer::VoiceVolume(std::string_view code) const {
  for (const auto& entry : settings_.voiceVolumes) {
    if (NameEquals(entry.code, code)) return entry.volume;
  }
  // The fallback to "other" compares by exact equality; 0 is returned when neither entry exists.
  for (const auto& entry : settings_.voiceVolumes) {
    if (entry.code == kOtherCode) return entry.volume;
  }
  return 0;
}

}  // namespace velmora
