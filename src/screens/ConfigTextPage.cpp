/*
 * Builds the text-colour tab: fifteen sample names, a colour picker, one choice button and marker
 * per entry, and a flag sprite with its toggle button. Each entry index maps to a code, and the
 * code to a record in the settings' textColours, found by a fresh linear search on every use.
 * Choosing an entry moves the marker, loads its colour into the picker and shows its flag. Picker
 * changes and flag toggles write into that record and redraw the samples.
 */
#include "screens/ConfigTextPage.h"

#include "adv/InfoLayer.h"
#include "layer/LayoutCells.h"
#include "layer/StringLayer.h"
#include "res/CsvTable.h"
#include "scenario/GameData.h"
#include "screens/ColorPicker.h"

namespace velmora {

std::string_view Velmora_Config_TextPage::CodeOf(int entry) {
  // Indices inside the cast table give a cast code; every other index, negative ones included,
  // gives the default code.
  if (entry >= 0 && entry < static_cast<int>(kCastSize)) return kCast[static_cast<size_t>(entry)].code;
  return kDefaultCode;
}

Velmora_Config_TextPage::Velmora_Config_TextPage(CFrameLayer* parent, const CCsvTable& table)
    : Velmora_CBaseConfigFrame(parent, kId) {
  SetName("Velmora_Config_TextPage");
  BuildSprites(table, 143, 189);
  // Without row 190 there is no picker; Choose tolerates the null.
  if (table.RowCount() >= kPicker) {
    picker_ = new CColorPicker(this, kPicker);
    const LayoutCells cells = ReadLayoutCells(table, kPicker);
    picker_->Move(cells.x, cells.y);
    picker_->SetVisible(true);
  }
  const std::vector<std::string> names = TextPageSampleNames();
  // A short table yields fewer samples; Sample then returns null for the rest, and DrawSample
  // skips them.
  for (int f = 0; f < kEntries && kFirstSample + f <= table.RowCount(); ++f) {
    CStringLayer* sample = CStringLayer::CreateFromLayout(table, kFirstSample + f, this);
    // Cells are half as wide as tall: 11 by 22.
    sample->SetCellSize(kSampleSize / 2, kSampleSize);
    if (CInfoLayer* info = Info()) sample->SetFace(info->Settings().fontFace.c_str());
    sample->SetShadowColour(0xFF000000);
    // Samples beyond the name list keep no text.
    if (static_cast<size_t>(f) < names.size()) sample->SetText(names[static_cast<size_t>(f)].c_str());
    sample->SetVisible(true);
  }
  BuildButtons(table, kFirstChoice, kFirstChoice + kEntries - 1);
  BuildSprites(table, 221, 224);
  BuildButtons(table, kFlagButton, kFlagButton);
  // Every marker starts hidden so that Choose, reached through Refresh, shows exactly one.
  for (int f = 0; f < kEntries; ++f) ShowChild(kFirstMarker + f, false);
  Refresh();
}

CStringLayer* Velmora_Config_TextPage::Sample(int entry) const {
  return dynamic_cast<CStringLayer*>(FindChild(kFirstSample + entry));
}

CharacterTextColour* Velmora_Config_TextPage::Entry(int entry) const {
  ConfigSettings* s = Settings();
  if (!s) return nullptr;
  const std::string_view code = CodeOf(entry);
  for (CharacterTextColour& colour : s->textColours) {
    // Takes the first record with a matching code; null when none matches, which makes DrawSample,
    // Choose and ToggleFlag skip the entry.
    if (colour.code == code) return &colour;
  }
  return nullptr;
}

void Velmora_Config_TextPage::DrawSample(int entry) {
  CStringLayer* sample = Sample(entry);
  const CharacterTextColour* colour = Entry(entry);
  if (!sample || !colour) return;
  // Only the low 24 bits are used and alpha is forced opaque; for example, 0x12345678 draws as
  // 0xFF345678.
  const uint32_t argb = 0xFF000000u | (colour->colour & 0xFFFFFF);
  sample->SetFillColour(argb);
  sample->SetUpperColour(argb);
  if (colour->enabled) {
    sample->SetLowerColour(0xFFFFFFFF);
    sample->SetStyle(kStringShadow | kStringTwoColourFill);
  } else {
    sample->SetLowerColour(argb);
    sample->SetStyle(kStringShadow | kStringFlatFill);
  }
}

void Velmora_Config_TextPage::Refresh() {
  for (int f = 0; f < kEntries; ++f) DrawSample(f);
  // Re-applies the current choice so the picker and flag sprite follow settings that may have
  // changed.
  Choose(chosen_);
}

void Velmora_Config_TextPage::Choose(int entry) {
  if (entry < 0 || entry >= kEntries) return;
  // An out-of-range entry changes nothing; otherwise the old marker is hidden before chosen_
  // moves.
  ShowChild(kFirstMarker + chosen_, false);
  chosen_ = entry;
  ShowChild(kFirstMarker + chosen_, true);
  const CharacterTextColour* colour = Entry(chosen_);
  if (picker_ && colour) picker_->SetColour(colour->colour);
  ShowChild(kFlagSprite, colour && colour->enabled);
}

void Velmora_Config_TextPage::ToggleFlag() {
  CharacterTextColour* colour = Entry(chosen_);
  if (!colour) return;
  colour->enabled = colour->enabled ? 0 : 1;
  ShowChild(kFlagSprite, colour->enabled != 0);
  for (int f = 0; f < kEntries; ++f) DrawSample(f);
}

int Velmora_Config_TextPage::OnMessage(int code, LayerParam a1, LayerParam a2) {
  if (code == CColorPicker::kMsgColourChanged) {
    if (CharacterTextColour* colour = Entry(chosen_)) {
      // The picker's top byte is dropped, so only RGB is stored.
      colour->colour = static_cast<uint32_t>(a1) & 0xFFFFFF;
      DrawSample(chosen_);
    }
    return 1;
  }
  return Velmora_CBaseConfigFrame::OnMessage(code, a1, a2);
}

void Velmora_Config_TextPage::OnClick(int button) {
  if (button >= kFirstChoice && button < kFirstChoice + kEntries) {
    Choose(button - kFirstChoice);
  } else if (button == kFlagButton) {
    ToggleFlag();
  }
}

}  // namespace velmora
