/*
 * Runs the system tab: an opacity bar and six two-button options. Each pair writes one of two
 * values into a settings field through the kOptions table. A click stores the value and moves the
 * pair's marker; for full screen it also requests the window mode, and for name colours it
 * broadcasts the font face from the root layer. A window-mode broadcast from elsewhere writes the
 * setting back and redraws the first pair.
 */
#include "screens/ConfigSystemFrame.h"

#include "adv/InfoLayer.h"
#include "adv/MessageFrame.h"
#include "adv/WindowMode.h"
#include "layer/ScrollBarLayer.h"
#include "res/CsvTable.h"

namespace velmora {

namespace {

// Entry p serves buttons 55+2p and 56+2p; first and second are the values those two buttons store.
const Velmora_Config_SystemFrame::Option kOptions[] = {
    {&ConfigSettings::fullScreen, 0, 1},  {&ConfigSettings::voiceCut, 1, 0},
    {&ConfigSettings::effectSkip, 0, 1},  {&ConfigSettings::quickLoadConfirm, 1, 0},
    {&ConfigSettings::nameColours, 1, 0}, {&ConfigSettings::rightClickAction, 1, 0},
};

// Example: buttons 61 and 62 both give (61-55)/2 = 3, the quick-load entry.
int PairOf(int button) { return (button - Velmora_Config_SystemFrame::kFirstOption) / 2; }

}  // namespace

const Velmora_Config_SystemFrame::Option& Velmora_Config_SystemFrame::OptionOf(int button) {
  return kOptions[PairOf(button)];
}

Velmora_Config_SystemFrame::Velmora_Config_SystemFrame(CFrameLayer* parent, const CCsvTable& table)
    : Velmora_CBaseConfigFrame(parent, kId) {
  SetName("Velmora_Config_SystemFrame");
  BuildSprites(table, 29, 53);
  BuildBar(table, kOpacityBar, 0, 255, 5, kThumb1);
  BuildButtons(table, kFirstOption, kLastOption);
  for (int id = 30; id <= 41; ++id) highlights_.push_back(id);
  HideHighlights();
  Refresh();
}

int Velmora_Config_SystemFrame::HighlightOf(int button) const {
  // Shifts by 25: button 55 uses highlight 30, and button 66 uses highlight 41.
  return button >= kFirstOption && button <= kLastOption ? button - 25 : 0;
}

void Velmora_Config_SystemFrame::ShowOption(int pair) {
  ConfigSettings* s = Settings();
  if (!s) return;
  const Option& o = kOptions[pair];
  // When the field holds the second value, marker 43+2p is passed first; otherwise 42+2p is.
  // Example: pair 1 with voiceCut 0 gives ShowChoice(45, 44).
  const bool second = s->*o.field == o.second;
  ShowChoice(42 + 2 * pair + (second ? 1 : 0), 42 + 2 * pair + (second ? 0 : 1));
}

void Velmora_Config_SystemFrame::Refresh() {
  ConfigSettings* s = Settings();
  if (!s) return;
  // The bar runs inverted: opacity 200 puts the thumb at 55, and position 0 means fully opaque.
  SetBar(kOpacityBar, 255 - s->windowOpacity);
  for (int pair = 0; pair < 6; ++pair) ShowOption(pair);
}

void Velmora_Config_SystemFrame::OnBar(int bar, int position) {
  ConfigSettings* s = Settings();
  if (bar != kOpacityBar || !s) return;
  s->windowOpacity = 255 - position;
  SendToStory(ADVMSG_FRAME_OPACITY, s->windowOpacity, 0);
}

void Velmora_Config_SystemFrame::OnClick(int button) {
  ConfigSettings* s = Settings();
  if (button < kFirstOption || button > kLastOption || !s) return;
  const int pair = PairOf(button);
  const Option& o = kOptions[pair];
  // An even offset from 55 is the pair's first button. Example: 58 has offset 3, which is odd, so
  // voiceCut gets 0.
  const int32_t value = (button - kFirstOption) % 2 == 0 ? o.first : o.second;
  s->*o.field = value;
  ShowOption(pair);
  if (o.field == &ConfigSettings::fullScreen) {
    RequestWindowMode(value != 0);
  } else if (o.field == &ConfigSettings::nameColours) {
    // Climbs to the topmost parent so the broadcast covers the whole layer tree.
    CFrameLayer* root = this;
    while (root->GetParent()) root = root->GetParent();
    root->Broadcast(kBroadcastFontFace, 0, reinterpret_cast<LayerParam>(s->fontFace.c_str()));
  }
}

int Velmora_Config_SystemFrame::OnBroadcast(int code, LayerParam a1, LayerParam a2) {
  if (code == kBroadcastWindowMode) {
    if (ConfigSettings* s = Settings()) s->fullScreen = a1 ? 1 : 0;
    ShowOption(0);
  }
  return Velmora_CBaseConfigFrame::OnBroadcast(code, a1, a2);
}

}  // namespace velmora
