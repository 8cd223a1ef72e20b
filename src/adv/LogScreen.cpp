/*
 * Shows a backlog store three entries at a time. The constructor builds the layout-table sprites
 * and step buttons, the scroll bar and, per slot, a text layer, name plate, two voice pictures, a
 * voice hit area and a hover fill, all hidden or disabled. The story screen's messages drive it:
 * kMsgCount sizes the bar, and every bar move comes back as command kScrollBar, which calls
 * ShowEntries with the new top and passes that top on to the parent. Voice buttons play their
 * entry's voice, and the key focus is held while the screen is shown.
 */
#include "adv/LogScreen.h"

#include <algorithm>

#include "adv/AdvVoice.h"
#include "adv/InfoLayer.h"
#include "adv/NamePlate.h"
#include "base/AppContext.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "layer/LayoutCells.h"
#include "layer/PushButtonLayer.h"
#include "layer/ScrollBarLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"
#include "scenario/AdvMessage.h"
#include "scenario/GameData.h"

namespace velmora {

namespace {

// Indexed by code - kFirstStepButton: button 6 moves the bar by -4, button 9 by +4.
constexpr int kStepDeltas[] = {-4, -1, 1, 4};  // buttons 6-9

}  // namespace

// Any null list gives 0 entries; otherwise the shortest list decides, so three lists of 5, 4 and 6
// give 4.
int CBacklogListsView::Count() const {
  if (!texts_ || !speakers_ || !voices_) return 0;
  return static_cast<int>(std::min({texts_->size(), speakers_->size(), voices_->size()}));
}

Velmora_LogScreen::Velmora_LogScreen(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_LogScreen");
  textSettings_.textSpeed = 0;

  const std::string folder = kFolder;
  CCsvTable table(folder + "layout.csv");
  // Rows past 9 are not built here: rows 1-5 become sprites (2-5 hidden), rows 6-9 step buttons,
  // disabled until kMsgCount turns them on.
  const int rows = std::min(table.RowCount(), kLastStepButton);
  for (int n = 1; n <= rows; ++n) {
    if (n < kFirstStepButton) {
      CSpriteLayer* sprite = CSpriteLayer::CreateFromLayout(table, n, this, folder.c_str());
      if (sprite && n >= kFirstStepPicture) sprite->SetVisible(false);
    } else if (CPushButtonLayer* step = CPushButtonLayer::CreateButtonFromLayout(table, n, this)) {
      step->SetEnable(false);
    }
  }
  // The bar exists even when the table has no row 10; it then keeps its default rect, and it
  // starts with range 0-0, hidden and disabled.
  bar_ = new CHScrollBarLayer(this);
  if (table.RowCount() >= kScrollBar) {
    const LayoutCells cells = ReadLayoutCells(table, kScrollBar);
    bar_->SetRectXYWH(cells.x, cells.y, cells.width, cells.height);
  }
  bar_->SetRange(0, 0);
  bar_->SetVisible(false);
  bar_->SetEnable(false);

  // All text layers share textSettings_, whose speed 0 makes every laid-out entry appear at once.
  for (int k = 0; k < kSlots; ++k) {
    auto* text = new CMessageStringLayer(this, kFirstText + k, &textSettings_);
    text->SetOwner(this);
    text->PushFontSize(kFontSize);
    text->SetShowImmediately(true);
    text->SetTextSpeed(0);
    text->SetRectXYWH(kTextLeft, SlotTop(k), kTextWidth, kTextHeight);
    text->SetVisible(false);
    texts_[k] = text;
  }
  for (int k = 0; k < kSlots; ++k) {
    auto* plate = new Velmora_CNamePlate(this, kFirstPlate + k);
    plate->SetStacking(Velmora_CNamePlate::kStackRight);
    plate->SetVisible(false);
  }
  // The hit-area size comes from Voice_Off; if no load succeeds it stays 0 x 0.
  for (int k = 0; k < kSlots; ++k) {
    auto* off = new CSpriteLayer(this, kFirstVoiceOff + k);
    if (off->LoadImage(kVoiceOffPicture, true)) {
      voiceWidth_ = off->GetWidth();
      voiceHeight_ = off->GetHeight();
    }
    off->SetVisible(false);
  }
  for (int k = 0; k < kSlots; ++k) {
    auto* on = new CSpriteLayer(this, kFirstVoiceOn + k);
    on->LoadImage(kVoiceOnPicture, true);
    on->SetVisible(false);
  }
  for (int k = 0; k < kSlots; ++k) {
    // Visible but disabled; ShowEntries enables only the buttons of entries that have a voice.
    auto* voice = new CPushButtonLayer(this, kFirstVoiceButton + k);
    voice->SetRectXYWH(kVoiceLeft, SlotTop(k), voiceWidth_, voiceHeight_);
    voice->SetVisible(true);
    voice->SetEnable(false);
  }
  for (int k = 0; k < kSlots; ++k) {
    auto* fill = new CFillLayer(this, kFirstFill + k);
    fill->SetColour(0xFF0000);
    fill->SetOpacity(kFillOpacity);
    fill->SetRectXYWH(kTextLeft, SlotTop(k), kTextWidth, kTextHeight);
    fill->SetVisible(false);
  }
}

Velmora_LogScreen::~Velmora_LogScreen() = default;

// Passes the face to every slot's text layer; the face string itself is not copied here.
void Velmora_LogScreen::SetFace(const char* face) {
  for (CMessageStringLayer* text : texts_) text->SetOwner(this, face);
}

// The layer set with SetInfo wins, then the running program's; both missing leaves the text white.
CInfoLayer* Velmora_LogScreen::Info() const { return info_ ? info_ : FindAdvInfoLayer(); }

void Velmora_LogScreen::Show(int id, bool visible) {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(visible);
}

void Velmora_LogScreen::ShowEntries(int top) {
  // Negative tops become 0; there is no upper clamp, so slots past the last entry just stay empty.
  top_ = std::max(top, 0);
  // Every slot starts empty, so a slot without an entry keeps nothing of an
  // earlier opening (the store may have been emptied since).
  for (int k = 0; k < kSlots; ++k) {
    texts_[k]->SendMessage(ADVMSG_CLEAR_TEXT, 0, 0);
    // A tag one entry left open must not reach the next.
    texts_[k]->ResetTagStacks();
    texts_[k]->PushFontSize(kFontSize);
    texts_[k]->SetColours(0xFFFFFF, 0xFFFFFF);
    texts_[k]->SetVisible(false);
    if (CFrameLayer* voice = FindChild(kFirstVoiceButton + k)) voice->SetEnable(false);
    Show(kFirstVoiceOff + k, false);
    Show(kFirstVoiceOn + k, false);
    Show(kFirstFill + k, false);
    if (auto* plate = dynamic_cast<Velmora_CNamePlate*>(FindChild(kFirstPlate + k))) {
      plate->SetSpeaker(nullptr);
      plate->SetVisible(false);
    }
  }
  const int count = source_ ? source_->Count() : 0;
  const CInfoLayer* info = Info();
  // With count 5 and top 3, slots 0 and 1 show entries 3 and 4 and slot 2 stays cleared.
  for (int k = 0; k < kSlots && top_ + k < count; ++k) {
    const int entry = top_ + k;
    const int y = SlotTop(k);
    CMessageStringLayer* text = texts_[k];
    text->SetRectXYWH(kTextLeft, y, kTextWidth, kTextHeight);
    if (CFrameLayer* fill = FindChild(kFirstFill + k)) fill->SetRectXYWH(kTextLeft, y, kTextWidth, kTextHeight);
    if (CFrameLayer* off = FindChild(kFirstVoiceOff + k)) off->Move(kVoiceLeft, y);
    if (CFrameLayer* on = FindChild(kFirstVoiceOn + k)) on->Move(kVoiceLeft, y);
    CFrameLayer* voice = FindChild(kFirstVoiceButton + k);
    if (voice) voice->SetRectXYWH(kVoiceLeft, y, voiceWidth_, voiceHeight_);

    const std::string& speaker = source_->Speaker(entry);
    if (info) {
      // Narration takes the "default" entry, as on the story screen.
      const CharacterTextColour* narration = speaker.empty() ? info->TextColour(kDefaultCode) : nullptr;
      const CharacterTextColour& colour = narration ? *narration : info->SpeakerColour(speaker);
      const int c1 = static_cast<int>(colour.colour & 0xFFFFFF);
      text->SetColours(c1, colour.enabled ? 0xFFFFFF : c1);
    }
    text->AppendText(source_->Text(entry).c_str());
    // With text speed 0 the fade time is 0, so this lays out and reports the text as shown at
    // once.
    text->SendMessage(ADVMSG_WAIT_CLICK, 0, 0);
    text->SetVisible(true);

    if (!source_->Voice(entry).empty()) {
      if (voice) voice->SetEnable(true);
      Show(kFirstVoiceOff + k, true);
    }
    // Narration gets no plate. A speaker's plate is centred kPlateAbove above the slot top, e.g.
    // slot 1 at (180, 230).
    if (auto* plate = dynamic_cast<Velmora_CNamePlate*>(FindChild(kFirstPlate + k)); plate && !speaker.empty()) {
      plate->SetCentre(kPlateCentreX, y - kPlateAbove);
      plate->SetSpeaker(speaker.c_str());
      plate->SetVisible(true);
    }
  }
}

void Velmora_LogScreen::SetBarPosition(int position) { bar_->SetPosition(position); }

int Velmora_LogScreen::OnMessage(int code, LayerParam a1, LayerParam) {
  const int value = static_cast<int>(a1);
  switch (code) {
    // A hidden bar does not clamp, so the value goes to ShowEntries directly.
    case kMsgShowFrom:
      // The bar reports its clamped position, which shows the entries.
      if (bar_->IsVisible()) {
        SetBarPosition(value);
      } else {
        ShowEntries(value);
      }
      return 0;
    case kMsgCount: {
      // Four or more entries scroll. With 4 the range is 0-1, so the last top shows entries 1-3;
      // with 3 or fewer everything fits in the slots.
      const bool scrolls = value >= 4;
      bar_->SetVisible(scrolls);
      bar_->SetEnable(scrolls);
      for (int id = kFirstStepButton; id <= kLastStepButton; ++id) {
        if (CFrameLayer* step = FindChild(id)) step->SetEnable(scrolls);
      }
      if (scrolls) {
        bar_->SetRange(0, value - 3);
        // quiet_ makes the bar's report of its re-clamped position skip ShowEntries and the parent
        // notice.
        quiet_ = true;
        SetBarPosition(bar_->GetPosition());
        quiet_ = false;
      }
      return 0;
    }
    case kMsgDown:
      if (bar_->IsVisible()) SetBarPosition(bar_->GetPosition() + 1);
      return 0;
    case kMsgUp:
      if (bar_->IsVisible()) SetBarPosition(bar_->GetPosition() - 1);
      return 0;
    case kMsgPosition:
      // kNoPosition tells the caller there is no bar position while the bar is hidden.
      return bar_->IsVisible() ? bar_->GetPosition() : kNoPosition;
    default:
      return 0;
  }
}

// Slot k shows entry top_ + k; slots without an entry or without a voice play nothing.
void Velmora_LogScreen::PlayVoice(int slot) {
  const int entry = top_ + slot;
  if (!source_ || entry >= source_->Count()) return;
  const std::string& voice = source_->Voice(entry);
  if (voice.empty()) return;
  // An installed player takes every voice; the default path stays silent while fast-forward is
  // held.
  if (voicePlayer_) {
    voicePlayer_(voice);
  } else if (!IsFastForwardHeld()) {
    PlayAdvVoice(voice, FindAdvSoundLayer(), Info());
  }
}

int Velmora_LogScreen::OnCommand(int code, LayerParam a1, LayerParam) {
  // Every bar move lands here, so the shown entries and the parent's top follow the bar.
  if (code == kScrollBar) {
    if (quiet_) return 0;
    ShowEntries(static_cast<int>(a1));
    SendLayerCommand(parent_, kCmdBacklogPos, a1, 0);
    return 0;
  }
  if (code >= kFirstStepButton && code <= kLastStepButton) {
    // Button 6 maps to picture 2 and button 9 to picture 5.
    const int picture = code - (kFirstStepButton - kFirstStepPicture);
    if (a1 == kButtonPressed) Show(picture, true);
    if (a1 == kButtonReleased) Show(picture, false);
    // Without the bar (fewer than four entries) the steps do nothing.
    if (a1 == kButtonClicked && bar_->IsVisible()) {
      SetBarPosition(bar_->GetPosition() + kStepDeltas[code - kFirstStepButton]);
    }
    return 0;
  }
  if (code >= kFirstVoiceButton && code < kFirstVoiceButton + kSlots) {
    const int k = code - kFirstVoiceButton;
    // Hovering shows the red fill and Voice_On over Voice_Off; leaving reverses both.
    if (a1 == kButtonEntered || a1 == kButtonLeft) {
      const bool over = a1 == kButtonEntered;
      Show(kFirstFill + k, over);
      Show(kFirstVoiceOn + k, over);
      Show(kFirstVoiceOff + k, !over);
    } else if (a1 == kButtonClicked) {
      PlayVoice(k);
    }
  }
  return 0;
}

int Velmora_LogScreen::OnVisibleChanged(bool visible) {
  CScreenLayer::OnVisibleChanged(visible);
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return 0;
  if (visible) {
    // Keeps the focus holder to hand back later, never itself, so hiding cannot leave the focus on
    // a hidden screen.
    previousFocus_ = manager->GetKeyFocus();
    if (previousFocus_ == this) previousFocus_ = nullptr;
    TakeKeyFocus();
  } else if (manager->GetKeyFocus() == this) {
    manager->SetKeyFocus(previousFocus_);
    previousFocus_ = nullptr;
  }
  return 0;
}

int Velmora_LogScreen::OnKey(int code, LayerParam wParam, LayerParam lParam) {
  if (CScreenLayer::OnKey(code, wParam, lParam)) return 1;
  // Page Up / Down, Escape and the rest stay the story screen's while the
  // backlog holds the focus.
  return parent_ ? parent_->DispatchKey(code, wParam, lParam) : 0;
}

}  // namespace velmora
