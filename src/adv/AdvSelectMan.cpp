/*
 * Gathers announced choices as CAdvSelect children, shows them at the next click wait and reports
 * the chosen target to the story screen. The sequence is: begin, items, wait-click (fade in,
 * SET_RUN 0), click (target sent), close (fade out), then Clear and SET_RUN 1. shown_ and Hiding()
 * decide when clicks, saves and re-enabling are allowed. A save block holds the raw records and
 * rebuilds the buttons through the item message.
 */
#include "adv/AdvSelectMan.h"

#include <algorithm>
#include <cstring>

#include "adv/AdvSelect.h"
#include "adv/AdvVoice.h"
#include "adv/InfoLayer.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "platform/ByteOrder.h"
#include "platform/ScreenSize.h"

namespace velmora {

CAdvSelectMan::CAdvSelectMan(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CAdvSelectMan");
  flags_ |= kLayerVisible;
  SetOpacity(0);
  SetEnable(false);
}

CAdvSelectMan::~CAdvSelectMan() = default;

bool CAdvSelectMan::Hiding() const {
  const CLayerPhase* phase = FindPhase(kHidePhase);
  return phase && !phase->stopped;
}

CAdvSelect* CAdvSelectMan::Button(int index) const { return index >= 0 && index < count_ ? buttons_[index] : nullptr; }

std::string CAdvSelectMan::CaptionFace() const {
  if (!face_.empty()) return face_;
  const CInfoLayer* info = FindAdvInfoLayer();
  return info ? info->Settings().fontFace : std::string();
}

void CAdvSelectMan::AddButton(int slot, const ChoiceRecord& record) {
  // The button's id and tab order come from count_, not from slot, so ids stay 0 to count_-1 even
  // when empty items are skipped.
  if (slot < 0 || slot >= kMaxButtons || count_ >= kMaxButtons || record.text[0] == '\0') return;
  const std::string face = CaptionFace();
  auto* button = new CAdvSelect(this, count_, record, face.c_str());
  button->SetTabIndex(count_ + 1);
  const int width = button->ButtonWidth();
  const int pitch = button->ButtonHeight() + kButtonGap;
  // Placed for the announced number, but never for more than fit the column.
  const int n = std::clamp(expected_, 0, kMaxButtons);
  // For example, with 3 announced 40 px buttons the pitch is 45 and the column is 135 px high.
  // Button i then sits at 45i + (kScreenHeight - 135) / 2.
  button->SetRectXYWH(kScreenWidth / 2 - width / 2, pitch * count_ + (kScreenHeight - n * pitch) / 2, width, pitch);
  buttons_[count_++] = button;
}

void CAdvSelectMan::Clear() {
  // Buttons are retired instead of deleted, because the frame frees its children at its purge.
  for (int i = 0; i < count_; ++i) buttons_[i]->Retire();
  buttons_.fill(nullptr);
  count_ = 0;
  expected_ = 0;
  shown_ = false;
  StopPhase(kShowPhase);
  StopPhase(kHidePhase);
  SetActiveChildId(-1);
  SetOpacity(0);
  SetEnable(false);
}

void CAdvSelectMan::EnableIfReady() {
  const CLayerPhase* showing = FindPhase(kShowPhase);
  if (shown_ && !Hiding() && !(showing && !showing->stopped)) SetEnable(true);
}

int CAdvSelectMan::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case ADVMSG_CHOICE_BEGIN:
      expected_ = static_cast<int>(a1);
      break;
    case ADVMSG_CHOICE_ITEM:
      if (a2) AddButton(static_cast<int>(a1), *reinterpret_cast<const ChoiceRecord*>(a2));
      break;
    case ADVMSG_WAIT_CLICK:
      // Only the first click wait after an announcement shows the choices.
      if (expected_ == 0 || shown_) break;
      if (count_ == 0) {
        // Nothing to choose from: forget the announcement and let the story go on.
        Clear();
        break;
      }
      StartPhase(kShowPhase);
      shown_ = true;
      SetActiveChildId(-1);
      SendLayerMessage(parent_, ADVMSG_SET_RUN, 0, 0);
      break;
    case kMsgClose:
      if (!shown_) break;
      StopPhase(kShowPhase);
      StartPhase(kHidePhase);
      SetEnable(false);
      break;
    default:
      break;
  }
  return 0;
}

int CAdvSelectMan::OnCommand(int code, LayerParam a1, LayerParam a2) {
  if (code >= 0 && code < 16) {
    // A keyboard press of the screen, handed to the button as its hit area's event.
    return SendLayerCommand(FindChild(code), CAdvSelect::kHitArea, a1, a2);
  }
  if (code == CAdvSelect::kCmdClicked) {
    SetActiveChildId(-1);
    const CAdvSelect* button = Button(static_cast<int>(a1));
    // Clicks during the fade-out or after Clear are ignored, so only one selection is reported.
    if (!button || !shown_ || Hiding()) return 0;
    SendLayerMessage(parent_, ADVMSG_CHOICE_SELECTED, 0, reinterpret_cast<LayerParam>(button->Record().target));
    return 1;
  }
  return 0;
}

int CAdvSelectMan::OnPhase(CLayerPhase& phase) {
  if (phase.id != kShowPhase && phase.id != kHidePhase) return 0;
  const uint32_t t = GetTimeMs() - phase.startTime;
  // Holding fast-forward ends either fade on this frame. For example, t = 500 gives a show opacity
  // of 127.
  const bool done = t >= static_cast<uint32_t>(kFadeMs) || IsFastForwardHeld();
  const int rise = done ? 255 : static_cast<int>(t * 255 / kFadeMs);
  if (phase.id == kShowPhase) {
    SetOpacity(rise);
    if (done) {
      StopPhase(kShowPhase);
      SetEnable(true);
    }
    return 0;
  }
  SetOpacity(255 - rise);
  if (done) {
    StopPhase(kHidePhase);
    // Clear stops this phase and retires the buttons before the interpreter is told to run again.
    Clear();
    SendLayerMessage(parent_, ADVMSG_SET_RUN, 1, 0);
  }
  return 0;
}

bool CAdvSelectMan::OfferKey(int key) {
  if (!shown_ || !IsEnabled() || !IsVisible()) return false;
  return OnKey(kInputKeyDown, key, 0) != 0;
}

void CAdvSelectMan::WriteBlock(std::vector<uint8_t>& out) const {
  // Choices already made (fading out) are not restored.
  if (!shown_ || Hiding()) {
    out.push_back(0);
    return;
  }
  // The layout is a flag byte 1, then expected and count as 4-byte fields, then count raw records.
  out.push_back(1);
  platform::PutField(out, static_cast<uint32_t>(expected_), 4);
  platform::PutField(out, static_cast<uint32_t>(count_), 4);
  for (int i = 0; i < count_; ++i) {
    const ChoiceRecord& record = buttons_[i]->Record();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof record);
  }
}

bool CAdvSelectMan::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink) {
  // A position past the end is refused before subspan is called.
  if (pos > data.size()) return false;
  platform::FieldReader reader(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "choices");
  uint32_t flag = 0;
  if (!reader.Unsigned(flag, 1, "shown") || flag > 1) return false;
  int32_t expected = 0;
  int32_t count = 0;
  const uint8_t* records = nullptr;
  if (flag == 1) {
    // A count outside 0 to 10 is refused before it sizes the record read.
    if (!reader.Int(expected, "expected") || !reader.Int(count, "count") || count < 0 || count > kMaxButtons)
      return false;
    if (!reader.Bytes(static_cast<size_t>(count) * sizeof(ChoiceRecord), records)) return false;
    for (int32_t i = 0; sink && i < count; ++i) {
      platform::ScopedFieldPrefix entry(sink, "choice", i);
      const auto* record =
          reinterpret_cast<const ChoiceRecord*>(records + static_cast<size_t>(i) * sizeof(ChoiceRecord));
      sink->Text("text", std::string_view(record->text, strnlen(record->text, sizeof record->text)));
      sink->Text("target", std::string_view(record->target, strnlen(record->target, sizeof record->target)));
    }
  }
  const size_t end = pos + (data.size() - pos - reader.Remaining());
  if (!apply) {
    pos = end;
    return true;
  }
  // Nothing changes until every field has been read, so a failed read leaves the choices
  // untouched.
  Clear();
  pos = end;
  if (flag == 0) return true;
  expected_ = expected;
  for (int32_t i = 0; i < count; ++i) {
    ChoiceRecord record;
    std::memcpy(&record, records + static_cast<size_t>(i) * sizeof record, sizeof record);
    record.text[sizeof record.text - 1] = '\0';
    record.target[sizeof record.target - 1] = '\0';
    // Replaying the item message skips empty captions and renumbers ids, just as when the story
    // sent them.
    SendMessage(ADVMSG_CHOICE_ITEM, i, reinterpret_cast<LayerParam>(&record));
  }
  if (count_ == 0) {
    // A block of empty captions: nothing to wait for.
    Clear();
    return true;
  }
  // A restored column appears at once without a fade and takes clicks immediately.
  shown_ = true;
  SetOpacity(255);
  SetEnable(true);
  return true;
}

}  // namespace velmora
