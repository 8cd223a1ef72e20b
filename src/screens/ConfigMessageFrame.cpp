/*
 * Binds the message tab's bars and buttons to the shared settings. Refresh copies the settings
 * into the widgets, and OnBar and OnClick copy widget changes back. Only a text-speed change is
 * forwarded to the story screen at once.
 */
#include "screens/ConfigMessageFrame.h"

#include "adv/InfoLayer.h"
#include "adv/MessageStringLayer.h"
#include "res/CsvTable.h"

namespace velmora {

Velmora_Config_MessageFrame::Velmora_Config_MessageFrame(CFrameLayer* parent, const CCsvTable& table)
    : Velmora_CBaseConfigFrame(parent, kId) {
  SetName("Velmora_Config_MessageFrame");
  BuildSprites(table, 76, 80);
  BuildBar(table, kTextSpeedBar, 0, 10, 1, kThumb2);
  BuildBar(table, kAutoSpeedBar, 0, 10, 1, kThumb2);
  BuildButtons(table, 83, 84);
  highlights_ = {77, 78};
  HideHighlights();
  Refresh();
}

// Button 83 lights 77 and button 84 lights 78. Any other button has no highlight (0).
int Velmora_Config_MessageFrame::HighlightOf(int button) const { return button == 83 || button == 84 ? button - 6 : 0; }

void Velmora_Config_MessageFrame::Refresh() {
  ConfigSettings* s = Settings();
  if (!s) return;
  // The bar holds the inverse: text speed 3 shows as position 7, and TextSpeedOf turns 7 back into
  // 3.
  SetBar(kTextSpeedBar, 10 - s->textSpeed);
  SetBar(kAutoSpeedBar, s->autoSpeed);
  // Passes 79 first while read-text-only skipping is on, and 80 first otherwise.
  ShowChoice(s->skipReadOnly ? 79 : 80, s->skipReadOnly ? 80 : 79);
}

void Velmora_Config_MessageFrame::OnBar(int bar, int position) {
  ConfigSettings* s = Settings();
  if (!s) return;
  if (bar == kTextSpeedBar) {
    s->textSpeed = TextSpeedOf(position);
    // The story screen gets the new speed as soon as the bar moves. The automatic speed is only
    // stored.
    SendToStory(ADVMSG_TEXT_SPEED, s->textSpeed, 0);
  } else if (bar == kAutoSpeedBar) {
    s->autoSpeed = position;
  }
}

void Velmora_Config_MessageFrame::OnClick(int button) {
  ConfigSettings* s = Settings();
  if (!s || (button != 83 && button != 84)) return;
  s->skipReadOnly = button == 83 ? 1 : 0;
  ShowChoice(s->skipReadOnly ? 79 : 80, s->skipReadOnly ? 80 : 79);
}

}  // namespace velmora
