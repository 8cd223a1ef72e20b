/*
 * Runs the voice tab: fourteen volume bars that read and write voiceVolumes by index, and fourteen
 * sample buttons. Each sample button plays one of three sample voices, picked at random, through
 * the top-level sound layer. Entries past the end of the stored volume list are neither shown nor
 * written.
 */
#include "screens/ConfigVoicePage.h"

#include "adv/InfoLayer.h"
#include "layer/LayerIds.h"
#include "res/CsvTable.h"
#include "scenario/GameData.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

constexpr int kSamplesPerEntry = 3;

}  // namespace

Velmora_Config_VoicePage::Velmora_Config_VoicePage(CFrameLayer* parent, const CCsvTable& table)
    : Velmora_CBaseConfigFrame(parent, kId) {
  SetName("Velmora_Config_VoicePage");
  BuildSprites(table, 85, 114);
  // Entries 0-9 use kThumb1 and entries 10-13 use kThumb2.
  for (int j = 0; j < kEntries; ++j) BuildBar(table, kFirstBar + j, -9999, 0, 100, j < 10 ? kThumb1 : kThumb2);
  BuildButtons(table, kFirstSample, kFirstSample + kEntries - 1);
  for (int j = 0; j < kEntries; ++j) highlights_.push_back(101 + j);
  HideHighlights();
  Refresh();
}

int Velmora_Config_VoicePage::HighlightOf(int button) const {
  // Shifts by 28: button 129 uses highlight 101, and button 142 uses highlight 114.
  return button >= kFirstSample && button < kFirstSample + kEntries ? button - 28 : 0;
}

void Velmora_Config_VoicePage::Refresh() {
  ConfigSettings* s = Settings();
  if (!s) return;
  for (int j = 0; j < kEntries && j < static_cast<int>(s->voiceVolumes.size()); ++j)
    SetBar(kFirstBar + j, s->voiceVolumes[j].volume);
}

void Velmora_Config_VoicePage::OnBar(int bar, int position) {
  ConfigSettings* s = Settings();
  const int j = bar - kFirstBar;
  if (!s || j < 0 || j >= kEntries || j >= static_cast<int>(s->voiceVolumes.size())) return;
  s->voiceVolumes[j].volume = position;
}

std::string Velmora_Config_VoicePage::PlaySample(int entry) {
  const std::vector<SampleVoice> samples = SampleVoices();
  // Entry j needs samples 3j to 3j+2, so entry 13 needs at least 42 samples or nothing plays.
  if (entry < 0 || (entry + 1) * kSamplesPerEntry > static_cast<int>(samples.size())) return {};
  const SampleVoice& voice = samples[entry * kSamplesPerEntry + CInfoLayer::DrawRandom() % kSamplesPerEntry];
  auto* sound = dynamic_cast<CSoundLayer*>(FindTopLevelScreen(this, kIdSoundLayer));
  CInfoLayer* info = Info();
  if (!sound) return {};
  // The factor of the folder's code; a folder that is no code ("ot") falls
  // back to "other".
  sound->SetVoiceFactor(info ? info->VoiceVolume(voice.folder.substr(0, 2)) : 0);
  // The path joins the voice folder, the sample's folder, "|" and the file name.
  const std::string path = std::string(kVoiceFolder) + voice.folder + "|" + voice.file;
  sound->Play(CSoundLayer::kVoice, path, false);
  return path;
}

void Velmora_Config_VoicePage::OnClick(int button) {
  if (button >= kFirstSample && button < kFirstSample + kEntries) PlaySample(button - kFirstSample);
}

}  // namespace velmora
