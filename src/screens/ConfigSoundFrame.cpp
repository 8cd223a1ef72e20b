/*
 * Builds the sound tab from layout rows: four volume bars tied to the four channel volume fields
 * of the settings, a list of system-voice choices, and a button that opens or closes that list.
 * Moving a bar stores the value through a member pointer and sends it to the story screen with the
 * matching channel. Picking an item stores the choice by item index. Refresh copies the stored
 * settings back into every control, and CloseList lets the screen shut the list without losing the
 * stored choice.
 */
#include "screens/ConfigSoundFrame.h"

#include "adv/AdvCommands.h"
#include "adv/InfoLayer.h"
#include "layer/ComboLayer.h"
#include "layer/LayoutCells.h"
#include "res/CsvTable.h"
#include "scenario/GameData.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

// The text of a list item: the cast member's name, or "ランダム" / "なし".
std::string ItemText(const std::string& item) {
  if (item == "random") return "\x83\x89\x83\x93\x83\x5F\x83\x80";
  if (const CastMember* member = FindCastByCode(item)) return std::string(member->displayName);
  return "\x82\xC8\x82\xB5";
}

using VolumeField = int32_t ConfigSettings::*;

// Any bar other than 70-72 maps to the system volume, so bar 73 lands here; OnBar filters the
// range before calling.
VolumeField VolumeOf(int bar) {
  switch (bar) {
    case 70:
      return &ConfigSettings::musicVolume;
    case 71:
      return &ConfigSettings::seVolume;
    case 72:
      return &ConfigSettings::voiceVolume;
    default:
      return &ConfigSettings::systemVolume;
  }
}

}  // namespace

// Uses the same bar order as VolumeOf, so the field a bar writes and the channel sent with it stay
// paired.
int Velmora_Config_SoundFrame::ChannelOf(int bar) {
  switch (bar) {
    case 70:
      return CSoundLayer::kMusic;
    case 71:
      return CSoundLayer::kEffect;
    case 72:
      return CSoundLayer::kVoice;
    default:
      return CSoundLayer::kSystem;
  }
}

// Linear search for the item whose setting equals the choice; a choice that no item produces falls
// back to item 0.
int Velmora_Config_SoundFrame::ItemOf(int choice) {
  const size_t count = SystemVoiceItems().size();
  for (size_t i = 0; i < count; ++i) {
    if (SystemVoiceSetting(i) == choice) return static_cast<int>(i);
  }
  return 0;
}

Velmora_Config_SoundFrame::Velmora_Config_SoundFrame(CFrameLayer* parent, const CCsvTable& table)
    : Velmora_CBaseConfigFrame(parent, kId) {
  SetName("Velmora_Config_SoundFrame");
  BuildSprites(table, 67, 69);
  for (int bar = kFirstBar; bar < kFirstBar + 4; ++bar) BuildBar(table, bar, -9999, 0, 100, kThumb1);
  // The list exists only when the table reaches row 74; otherwise list_ stays null and every list
  // path returns early.
  if (table.RowCount() >= kComboId) {
    list_ = new CComboLayer(this);
    const LayoutCells cells = ReadLayoutCells(table, kComboId);
    list_->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
    for (const std::string& item : SystemVoiceItems()) {
      ComboItem record{0, ItemText(item)};
      list_->AddItem(&record);
    }
    list_->SetVisible(true);
  }
  BuildButtons(table, kListButton, kListButton);
  Refresh();
}

int Velmora_Config_SoundFrame::OnCommand(int code, LayerParam a1, LayerParam a2) {
  if (code == kComboId && list_ && a2 == reinterpret_cast<LayerParam>(list_)) {
    if (ConfigSettings* s = Settings()) {
      const int index = static_cast<int>(a1);
      // A negative index, meaning no item, is stored as item 0's setting.
      s->systemVoice = SystemVoiceSetting(index < 0 ? 0 : static_cast<size_t>(index));
    }
    return 1;
  }
  return Velmora_CBaseConfigFrame::OnCommand(code, a1, a2);
}

void Velmora_Config_SoundFrame::Refresh() {
  ConfigSettings* s = Settings();
  if (!s) return;
  for (int bar = kFirstBar; bar < kFirstBar + 4; ++bar) SetBar(bar, s->*VolumeOf(bar));
  if (list_) list_->SelectItem(ItemOf(s->systemVoice));
}

void Velmora_Config_SoundFrame::OnBar(int bar, int position) {
  ConfigSettings* s = Settings();
  if (!s || bar < kFirstBar || bar >= kFirstBar + 4) return;
  s->*VolumeOf(bar) = position;
  SendToStory(ADVMSG_SET_VOLUME, ChannelOf(bar), position);
}

void Velmora_Config_SoundFrame::CloseList() {
  if (!list_) return;
  const CLayerPhase* opening = list_->FindPhase(kComboPhaseOpen);
  // Returns when the list is neither open nor in a running opening phase.
  if (!list_->IsOpen() && !(opening && opening->stopped == false)) return;
  // Leaving the screen chooses nothing: a list closed with no item under the
  // pointer would report item 0 (random) and lose the player's choice.
  ConfigSettings* s = Settings();
  // Snapshot taken before closing, because closing can report an item through OnCommand and
  // overwrite systemVoice.
  const int32_t kept = s ? s->systemVoice : 0;
  const bool chosen = list_->GetSelectedIndex() >= 0;
  list_->StopPhase(kComboPhaseOpen);
  list_->CloseList(true);
  // With no item selected, the kept choice is written back and the list shows its item again.
  if (s && !chosen) {
    s->systemVoice = kept;
    list_->SelectItem(ItemOf(kept));
  }
}

void Velmora_Config_SoundFrame::OnClick(int button) {
  if (button != kListButton || !list_) return;
  const CLayerPhase* opening = list_->FindPhase(kComboPhaseOpen);
  // Open or still opening closes the list; otherwise it opens, so the one button toggles.
  if (list_->IsOpen() || (opening && !opening->stopped)) {
    list_->StopPhase(kComboPhaseOpen);
    list_->CloseList(false);
  } else {
    list_->OpenList();
  }
}

}  // namespace velmora
