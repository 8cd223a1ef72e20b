/*
 * Runs a story stage's outside layer, which drives a full-screen flash, a fading end mark and
 * numbered chips (pictures or animated frames) from the text that story messages carry in a2. Each
 * timed effect is a phase keyed by an id: the chip id while showing, kPhaseHide plus the id while
 * hiding, plus the flash and the three end-mark ids. OnPhase sends each tick to TickChip,
 * TickFlash or TickEndMark. These read the milliseconds since the phase started and end early on a
 * hurry or a held fast-forward. The flash and the end mark send kCmdResume when they finish, and
 * OnCommand turns that into ADVMSG_SET_RUN for the stage's parent. Chips in the saved range go out
 * and come back through WriteChipBlock and ReadChipBlock.
 */
#include "adv/AdvOutside3DLayer.h"

#include <climits>
#include <cmath>
#include <numbers>
#include <string>

#include "adv/BackGroundManager.h"
#include "adv/SDFrame.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerGraphics.h"
#include "layer/SpriteLayer.h"
#include "platform/ByteOrder.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace {

// A saved chip path longer than a file path is damage.
constexpr uint32_t kMaxSavedPath = 260;

// A word that is a whole base-10 number (optional sign, digits only).
bool IsNumberWord(std::string_view word) {
  // The sign is skipped first, so the next check rejects an empty word and a lone "+" or "-";
  // "12a" fails on its letter, while "-0" passes.
  size_t i = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  if (i >= word.size()) return false;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  return true;
}

// The size a chip's placement uses: its picture's, 0 x 0 for anything else.
void ChipSize(CFrameLayer* chip, double& w, double& h) {
  // Animation frames and sprites without a picture count as 0 x 0, so TickChip's centre for them
  // is half the screen.
  w = h = 0;
  auto* sprite = dynamic_cast<CSpriteLayer*>(chip);
  if (sprite && sprite->GetImage()) {
    w = sprite->GetImage()->Width();
    h = sprite->GetImage()->Height();
  }
}

// p = 0 gives a and p = 1 gives b; values of p in between blend the two linearly.
double Lerp(double a, double b, double p) { return a + (b - a) * p; }

// The casts truncate toward zero, so -0.7 lands on 0 and 10.9 on 10.
void MoveTo(CFrameLayer* chip, double x, double y) { chip->Move(static_cast<int>(x), static_cast<int>(y)); }

}  // namespace

CAdvOutside3DLayer::CAdvOutside3DLayer(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CAdvOutside3DLayer");
  SetVisible(true);
}

// Only spaces separate words, and runs of them collapse: "  3 a  b " gives "3", "a", "b". The
// views point into text and last only as long as it does; a null text gives no words.
std::vector<std::string_view> CAdvOutside3DLayer::SplitWords(const char* text) {
  std::vector<std::string_view> words;
  if (!text) return words;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    words.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return words;
}

// Reading stops at the first non-digit, so "12x" gives 12 and "x" gives 0. Pinning the running
// value just above INT_MAX keeps long digit runs from overflowing, after which the result clamps:
// a long positive run gives INT_MAX and a long negative one gives -(INT_MAX + 1), which is
// INT_MIN.
int CAdvOutside3DLayer::WordNumber(std::string_view word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  long long value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void CAdvOutside3DLayer::LoadPlace(int w, int h, int& x, int& y) {
  // A full-screen picture sits at the origin. Any other picture is centred across and raised 80
  // above the vertical centre; a 400 x 300 picture, for example, gets x = (kScreenWidth - 400) /
  // 2.
  if (w == kScreenWidth && h == kScreenHeight) {
    x = y = 0;
    return;
  }
  x = (kScreenWidth - w) / 2;
  y = (kScreenHeight - h) / 2 - 80;
}

int CAdvOutside3DLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  const char* text = reinterpret_cast<const char*>(a2);
  switch (code) {
    case ADVMSG_HURRY:
      // The flag is cleared again in TickChip once no chip phase is left running.
      hurry_ = a1 != 0;
      return hurry_ ? 1 : 0;
    case ADVMSG_FLASH:
      return Flash(text);
    case ADVMSG_CHIPIMAGELOAD:
      return LoadPictureChip(text);
    case ADVMSG_CHIPIMAGEANIMATIONLOAD:
      return LoadAnimationChip(text);
    case ADVMSG_CHIPIMAGEANIMATIONSET:
      return ChipAction(text);
    case ADVMSG_CHIPIMAGESHOW:
      return ShowChip(text);
    case ADVMSG_CHIPIMAGEHIDE:
      return HideChip(text);
    case ADVMSG_CHIPIMAGEMOVE:
      // Chip moves are accepted and do nothing.
      return 1;
    case ADVMSG_OTARGET: {
      // The target is only checked, for exactly three whole numbers, and nothing is kept.
      const std::vector<std::string_view> words = SplitWords(text);
      if (words.size() != 3) return 0;
      for (std::string_view word : words) {
        if (!IsNumberWord(word)) return 0;
      }
      return 1;
    }
    case ADVMSG_FIN:
      return EndMark();
    default:
      return 0;
  }
}

int CAdvOutside3DLayer::OnCommand(int code, LayerParam, LayerParam) {
  // Only this layer's own flash and end-mark ticks send kCmdResume. The stage is the parent and
  // the story screen is the grandparent, which gets this layer as a2.
  if (code != kCmdResume) return 0;
  CFrameLayer* stage = GetParent();
  CFrameLayer* screen = stage ? stage->GetParent() : nullptr;
  SendLayerMessage(screen, ADVMSG_SET_RUN, 1, reinterpret_cast<LayerParam>(this));
  return 1;
}

int CAdvOutside3DLayer::OnBroadcast(int code, LayerParam, LayerParam) {
  // Saving and loading go through the stage's block (WriteChipBlock and
  // ReadChipBlock), so that each stage's chips follow its own block.
  if (code == kBroadcastClear) {
    DropFlashAndEndMark();
    for (int id = 0; id < kSavedChips; ++id) DestroyChip(id);
  }
  return 0;
}

// --- Flash and end mark ---

int CAdvOutside3DLayer::Flash(const char* name) {
  // An unknown or null name falls back to white. A flash fill that already exists keeps its colour
  // and is not recreated.
  uint32_t colour = 0xFFFFFF;
  if (!name || !CBackGroundManager::ColourFromName(name, colour)) colour = 0xFFFFFF;
  if (!FindChild(kIdFlash)) {
    auto* fill = new CFillLayer(this, kIdFlash);
    fill->SetColour(colour);
    fill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
    fill->SetOpacity(255);
    fill->SetVisible(true);
  }
  StartPhase(kPhaseFlash);
  return 1;
}

int CAdvOutside3DLayer::EndMark() {
  // A second end mark starts over with a fresh picture.
  while (CFrameLayer* old = FindChild(kIdEndMark)) delete old;
  auto* mark = new CSpriteLayer(this, kIdEndMark);
  mark->LoadImage(kEndMarkPath, false);
  mark->Move(kEndMarkX, kEndMarkY);
  mark->SetVisible(true);
  mark->SetOpacity(0);
  // Stopping the hold and fade-out leaves the fade-in as the only end-mark phase for the new mark.
  StopPhase(kPhaseEndHold);
  StopPhase(kPhaseEndFadeOut);
  StartPhase(kPhaseEndFadeIn);
  return 1;
}

void CAdvOutside3DLayer::DropFlashAndEndMark() {
  // The phases go before the children, and no kCmdResume is sent, so a clear or a restore drops
  // these effects without resuming the screen.
  for (int id : {kPhaseFlash, kPhaseEndFadeIn, kPhaseEndHold, kPhaseEndFadeOut}) StopPhase(id);
  for (int id : {kIdFlash, kIdEndMark}) {
    while (CFrameLayer* child = FindChild(id)) delete child;
  }
}

void CAdvOutside3DLayer::TickFlash(CLayerPhase& phase) {
  const uint32_t t = GetTimeMs() - phase.startTime;
  // The fill holds for kFlashTime ms, and a hurry or a held fast-forward removes it at the next
  // tick.
  if (t < static_cast<uint32_t>(kFlashTime) && !hurry_ && !IsFastForwardHeld()) return;
  StopPhase(kPhaseFlash);
  while (CFrameLayer* fill = FindChild(kIdFlash)) delete fill;
  SendCommand(kCmdResume, 0, 0);
}

void CAdvOutside3DLayer::TickEndMark(CLayerPhase& phase) {
  // The steps are a fade-in over kEndFadeTime, a hold of kEndHoldTime and a fade-out over
  // kEndFadeTime. Then the mark is deleted and the screen resumed; fast-forward jumps each step at
  // its next tick.
  const uint32_t t = GetTimeMs() - phase.startTime;
  const bool fast = IsFastForwardHeld();
  CFrameLayer* mark = FindChild(kIdEndMark);
  const int id = phase.id;
  if (id == kPhaseEndFadeIn) {
    if (t >= static_cast<uint32_t>(kEndFadeTime) || fast) {
      if (mark) mark->SetOpacity(255);
      StopPhase(kPhaseEndFadeIn);
      StartPhase(kPhaseEndHold);
    } else if (mark) {
      // Opacity is linear in time, so half of kEndFadeTime gives 127.
      mark->SetOpacity(static_cast<int>(t * 255 / kEndFadeTime));
    }
  } else if (id == kPhaseEndHold) {
    if (t >= static_cast<uint32_t>(kEndHoldTime) || fast) {
      StopPhase(kPhaseEndHold);
      StartPhase(kPhaseEndFadeOut);
    }
  } else if (t >= static_cast<uint32_t>(kEndFadeTime) || fast) {
    StopPhase(kPhaseEndFadeOut);
    while (CFrameLayer* old = FindChild(kIdEndMark)) delete old;
    SendCommand(kCmdResume, 0, 0);
  } else if (mark) {
    mark->SetOpacity(255 - static_cast<int>(t * 255 / kEndFadeTime));
  }
}

// --- Chips ---

void CAdvOutside3DLayer::DestroyChip(int id) {
  // Ids outside the range are ignored. Every child with the id goes, and both its show and hide
  // phases stop before the flags are recomputed.
  if (!InRange(id)) return;
  while (CFrameLayer* chip = FindChild(id)) delete chip;  // its destructor leaves the list
  StopPhase(id);
  StopPhase(kPhaseHide + id);
  UpdateFlags();
}

void CAdvOutside3DLayer::UpdateFlags() {
  showing_ = hiding_ = false;
  // Over the running phases, not every chip id: a story-screen reset
  // clears each saved chip and lands here each time.
  for (const auto& phase : phases_) {
    // Stopped phases can still sit in the list, so they are skipped.
    if (phase->stopped) continue;
    if (InRange(phase->id)) showing_ = true;
    if (InRange(phase->id - kPhaseHide)) hiding_ = true;
  }
}

int CAdvOutside3DLayer::LoadPictureChip(const char* text) {
  const std::vector<std::string_view> words = SplitWords(text);
  // The words are the id and the picture's name; any further words are ignored.
  if (words.size() < 2) return 0;
  const int id = WordNumber(words[0]);
  if (!InRange(id)) return 0;
  // A load onto an id that already has a chip removes the old chip and fails, so only a second
  // load creates the new one.
  if (FindChild(id)) {
    DestroyChip(id);
    return 0;
  }
  auto* chip = new CSpriteLayer(this, id);
  // The chip stays hidden and transparent until ShowChip starts its phase.
  chip->SetOpacity(0);
  chip->SetVisible(false);
  const std::string path = std::string(kChipFolder) + std::string(words[1]) + ".png";
  if (!chip->LoadImage(path.c_str(), false)) return 0;
  int x, y;
  LoadPlace(chip->GetImage()->Width(), chip->GetImage()->Height(), x, y);
  chip->Move(x, y);
  return 1;
}

int CAdvOutside3DLayer::LoadAnimationChip(const char* text) {
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.size() < 2) return 0;
  const int id = WordNumber(words[0]);
  if (!InRange(id)) return 0;
  if (FindChild(id)) {
    DestroyChip(id);
    return 0;
  }
  auto* frame = new Velmora_SDFrame(this, id);
  // The frame gets the name word as it stands and the fixed kFrameX, kFrameY position rather than
  // LoadPlace.
  frame->StartAnimation(std::string(words[1]).c_str());
  frame->SetOpacity(0);
  frame->SetVisible(false);
  frame->Move(kFrameX, kFrameY);
  return 1;
}

int CAdvOutside3DLayer::ChipAction(const char* text) {
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.size() != 2) return 0;
  const int id = WordNumber(words[0]);
  if (!InRange(id)) return 0;
  // The second word goes as a1 of kMsgChipAction, and the result is 1 even when no chip has the
  // id.
  SendLayerMessage(FindChild(id), kMsgChipAction, WordNumber(words[1]), 0);
  return 1;
}

int CAdvOutside3DLayer::ShowChip(const char* text) {
  const std::vector<std::string_view> words = SplitWords(text);
  // The words are the id, an unread word, the kind and the time. Kind and time are stored before
  // the chip lookup, so they stick even when it fails.
  if (words.empty() || words.size() > 4) return 0;
  const int id = WordNumber(words[0]);
  if (!InRange(id)) return 0;
  kinds_[id] = words.size() >= 3 ? WordNumber(words[2]) : 0;
  times_[id] = words.size() >= 4 ? WordNumber(words[3]) : kDefaultChipTime;
  CFrameLayer* chip = FindChild(id);
  if (!chip) return 0;
  chip->SetOpacity(0);
  chip->SetVisible(true);
  // The show phase's id is the chip id itself, which OnPhase's first range relies on.
  StartPhase(id);
  showing_ = true;
  return 1;
}

int CAdvOutside3DLayer::HideChip(const char* text) {
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.empty() || words.size() > 3) return 0;
  const int id = WordNumber(words[0]);
  if (!InRange(id)) return 0;
  kinds_[id] = words.size() >= 2 ? WordNumber(words[1]) : 0;
  times_[id] = words.size() >= 3 ? WordNumber(words[2]) : kDefaultChipTime;
  CFrameLayer* chip = FindChild(id);
  if (!chip) return 0;
  chip->SetOpacity(255);
  chip->SetVisible(true);
  // The hide phase is kPhaseHide plus the chip id, which TickChip subtracts again.
  StartPhase(kPhaseHide + id);
  hiding_ = true;
  return 1;
}

int CAdvOutside3DLayer::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  // Phases outside the four ranges are ignored, and the result is always 0.
  if (phase.id >= 0 && phase.id < kChipCount) {
    TickChip(phase, false);
  } else if (phase.id >= kPhaseHide && phase.id < kPhaseHide + kChipCount) {
    TickChip(phase, true);
  } else if (phase.id == kPhaseFlash) {
    TickFlash(phase);
  } else if (phase.id >= kPhaseEndFadeIn && phase.id <= kPhaseEndFadeOut) {
    TickEndMark(phase);
  }
  return 0;
}

void CAdvOutside3DLayer::TickChip(CLayerPhase& phase, bool hide) {
  const int id = hide ? phase.id - kPhaseHide : phase.id;
  const int64_t time = times_[id];
  const int kind = kinds_[id];
  int64_t e = GetTimeMs() - phase.startTime;
  CFrameLayer* chip = FindChild(id);
  // The animation ends when the chip is gone, the time is up, a hurry is on or fast-forward is
  // held. A hide then destroys the chip, while a show draws one last frame.
  const bool ends = !chip || e >= time || hurry_ || IsFastForwardHeld();
  if (ends) {
    StopPhase(phase.id);
    UpdateFlags();
    // Every running chip animation ends on a hurry, not just the first.
    if (!showing_ && !hiding_) hurry_ = false;
    if (!chip) return;
    if (hide) {
      DestroyChip(id);
      return;
    }
    // Forcing e to time makes done true, so p and q are 1 and the chip lands on its final values.
    e = time;
  }
  double w, h;
  ChipSize(chip, w, h);
  const double sw = kScreenWidth, sh = kScreenHeight;
  // mx and my are the top-left corner that centres the chip on the screen.
  const double mx = (sw - w) / 2, my = (sh - h) / 2;
  // The angle runs from 0 to pi / 2 over the time: p = sin starts fast and slows, while q = 1 -
  // cos starts slow. Halfway through, p is about 0.707 and q about 0.293.
  const double angle = time > 0 ? std::numbers::pi / 2 * static_cast<double>(e) / static_cast<double>(time) : 0;
  // Time 0 (or less) ends at once, on the final values.
  const bool done = e >= time;
  const double p = done ? 1.0 : std::sin(angle);
  const double q = done ? 1.0 : 1.0 - std::cos(angle);
  // These two are linear in time: with time 1000 and e 500, share is 127 and hundred is 50.
  const int64_t share = time > 0 ? e * 255 / time : 255;    // e x 255 / T
  const int64_t hundred = time > 0 ? e * 100 / time : 100;  // e x 100 / T
  auto* sprite = dynamic_cast<CSpriteLayer*>(chip);
  if (!hide) {
    // Kind 0 fades in. Kinds 1-4 slide in at full opacity from the left, the right (staying at y
    // 288), y 288 toward -h, and (sw + w) / 2. Kind 5 grows and turns at the centre, and kind 6
    // drops from -h with a wobble. Other kinds leave the chip as it is.
    switch (kind) {
      case 0:
        chip->SetOpacity(static_cast<int>(std::floor(255 * p)));
        break;
      case 1:
        MoveTo(chip, Lerp(-w, mx, p), Lerp(288, my, p));
        chip->SetOpacity(255);
        break;
      case 2:
        MoveTo(chip, Lerp(sw + w, mx, p), 288);
        chip->SetOpacity(255);
        break;
      case 3:
        MoveTo(chip, mx, Lerp(288, -h, p));
        chip->SetOpacity(255);
        break;
      case 4:
        MoveTo(chip, Lerp((sw + w) / 2, mx, p), my);
        chip->SetOpacity(255);
        break;
      case 5:
        MoveTo(chip, mx, my);
        if (sprite) {
          sprite->SetMagnification(static_cast<float>(p), static_cast<float>(p));
          sprite->SetRotation(static_cast<float>(2 * p));
        }
        chip->SetOpacity(static_cast<int>(share));
        break;
      case 6: {
        // The wobble makes four full swings over the time, and its amplitude shrinks from 100
        // pixels to 0 as hundred rises.
        const double wobble = done ? 0.0 : std::sin(8 * std::numbers::pi * e / static_cast<double>(time));
        MoveTo(chip, (sw + w) / 2 + wobble * static_cast<double>(100 - hundred), Lerp(-h, my, p));
        chip->SetOpacity(static_cast<int>(share));
        break;
      }
      default:
        break;
    }
    return;
  }
  // Kind 0 fades out, and kinds 1-4 slide off at full opacity to sh + h, -h / 2, sw + w and -w.
  // Kind 5 drifts right by 200q and up by 200p while turning and fading. Kind 6 fades while
  // falling toward sh + h.
  switch (kind) {
    case 0:
      chip->SetOpacity(255 - static_cast<int>(std::floor(255 * p)));
      break;
    case 1:
      MoveTo(chip, mx, Lerp(my, sh + h, p));
      chip->SetOpacity(255);
      break;
    case 2:
      MoveTo(chip, mx, Lerp(my, -h / 2, p));
      chip->SetOpacity(255);
      break;
    case 3:
      MoveTo(chip, Lerp(mx, sw + w, p), my);
      chip->SetOpacity(255);
      break;
    case 4:
      MoveTo(chip, Lerp(mx, -w, p), my);
      chip->SetOpacity(255);
      break;
    case 5:
      MoveTo(chip, mx + 200 * q, my - 200 * p);
      if (sprite) sprite->SetRotation(static_cast<float>(2 * p));
      chip->SetOpacity(255 - static_cast<int>(share));
      break;
    case 6:
      MoveTo(chip, (sw + w) / 2 + p * static_cast<double>(hundred), my + q * (sh + h - my));
      chip->SetOpacity(255 - static_cast<int>(share));
      break;
    default:
      break;
  }
}

// --- Saved block ---

void CAdvOutside3DLayer::WriteChipBlock(std::vector<uint8_t>& out) const {
  // Chips go out in ascending id, as ReadChipBlock requires. Animation frames fail the cast and
  // are never saved.
  std::vector<std::pair<int, std::string>> chips;
  for (int id = 0; id < kSavedChips; ++id) {
    auto* sprite = dynamic_cast<CSpriteLayer*>(FindChild(id));
    // A chip whose textures were dropped while its screen is hidden (the save
    // screen is up) still has its picture and is saved.
    if (!sprite || sprite->IsMarkedForDeletion() || !sprite->HasImage()) continue;
    const std::string& path = sprite->GetImage()->Name();
    // Empty paths and paths over kMaxSavedPath are left out, since ReadChipBlock rejects them.
    if (path.empty() || path.size() > kMaxSavedPath) continue;
    chips.emplace_back(id, path);
  }
  // The layout is a 4-byte count, then for each chip a 4-byte id, a 4-byte length and the path
  // bytes.
  platform::PutField(out, static_cast<uint32_t>(chips.size()), 4);
  for (const auto& [id, path] : chips) {
    platform::PutField(out, static_cast<uint32_t>(id), 4);
    platform::PutField(out, static_cast<uint32_t>(path.size()), 4);
    out.insert(out.end(), path.begin(), path.end());
  }
}

bool CAdvOutside3DLayer::ReadChipBlock(std::span<const uint8_t> data, size_t& pos, bool apply,
                                       platform::FieldSink* sink) {
  // A pos past the end fails; otherwise the reader sees only the bytes from pos on.
  if (pos > data.size()) return false;
  platform::FieldReader reader(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "chips");
  uint32_t count;
  if (!reader.Unsigned(count, 4, "count") || count > static_cast<uint32_t>(kSavedChips)) return false;
  std::vector<std::pair<int, std::string>> chips;
  int last = -1;
  for (uint32_t i = 0; i < count; ++i) {
    platform::ScopedFieldPrefix entry(sink, "chip", i);
    uint32_t id, length;
    if (!reader.Unsigned(id, 4, "id") || !reader.Unsigned(length, 4)) return false;
    // Ids ascend inside 0-9 as they were written.
    if (id >= static_cast<uint32_t>(kSavedChips) || static_cast<int>(id) <= last) return false;
    // The Remaining check comes before the bytes are taken, so a length past the data fails the
    // block.
    if (length == 0 || length > kMaxSavedPath || reader.Remaining() < length) return false;
    std::string path;
    // A path with a NUL is rejected because it is later handed to LoadImage as a C string.
    if (!reader.Bytes(length, path, "path") || path.find('\0') != std::string::npos) return false;
    last = static_cast<int>(id);
    chips.emplace_back(static_cast<int>(id), std::move(path));
  }
  // end is the offset in data just past the block.
  const size_t end = data.size() - reader.Remaining();
  // Without apply the block is only checked and pos advanced. On any failure above, pos and the
  // current chips stay as they were.
  if (!apply) {
    pos = end;
    return true;
  }
  // Parsing is complete before anything is dropped, so only a block that parsed in full replaces
  // the flash, the end mark and every saved chip.
  DropFlashAndEndMark();
  for (int id = 0; id < kSavedChips; ++id) DestroyChip(id);
  for (const auto& [id, path] : chips) {
    auto* chip = new CSpriteLayer(this, id);
    if (!chip->LoadImage(path.c_str(), false)) {
      delete chip;  // skipped; the records after it still read
      continue;
    }
    int x, y;
    LoadPlace(chip->GetImage()->Width(), chip->GetImage()->Height(), x, y);
    chip->Move(x, y);
    // Restored chips appear at once, fully opaque at their LoadPlace spot, with no phase.
    chip->SetOpacity(255);
    chip->SetVisible(true);
  }
  pos = end;
  return true;
}

}  // namespace velmora
