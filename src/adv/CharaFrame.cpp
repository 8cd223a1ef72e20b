/*
 * Runs one character slot. ShowRecord checks the new picture, loads it into the idle picture
 * sprite and starts phase 0, whose ticks in OnPhase cross-fade it over the active one until
 * EndFade swaps the two and clears the old. StartMove and phase 1 glide the frame between places
 * along one of three curves. Place is the one path that puts all three sprites and the emotion
 * mark, so depth values from SetDepth and the table offset reach them only through it. hurry_,
 * restoring_ or the manager's effect skip cut any running phase short through FinishAll, and Empty
 * or RestoreRecord put the frame back into a known state.
 */
#include "adv/CharaFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

#include "adv/CharaBaseEmotion.h"
#include "adv/CharaManager.h"
#include "base/AppTime.h"
#include "layer/LayerGraphics.h"

namespace velmora {

namespace {

// Index of the previous-picture sprite in sprites_; 0 and 1 are the picture sprites that trade the
// active role.
constexpr int kPrevious = 2;

// A phase counts as running only when it exists and has not been stopped; FindPhase can give null
// for a phase never started.
bool IsLive(const CLayerPhase* phase) { return phase && !phase->stopped; }

}  // namespace

CCharaFrame::CCharaFrame(CCharaManager* manager, int id) : CFrameLayer(manager, id), manager_(manager) {
  SetName("CCharaFrame");
  SetOpacity(255);
  SetVisible(true);
  // The previous picture is made first so that it is drawn beneath the two
  // picture sprites: the incoming picture fades in over it.
  sprites_[kPrevious] = new CCharaSpriteLayer(this, kPrevious);
  sprites_[kPrevious]->SetOpacity(255);
  for (int i = 0; i < 2; ++i) {
    sprites_[i] = new CCharaSpriteLayer(this, i);
    sprites_[i]->SetOpacity(0);
    sprites_[i]->SetVisible(true);
  }
  // All three sprites start at the default 0.5 magnification; Place sets it again from scaleX_ and
  // scaleY_ every time.
  for (CCharaSpriteLayer* sprite : sprites_) sprite->SetMagnification(scaleX_, scaleY_);
}

CCharaFrame::~CCharaFrame() = default;

std::string CCharaFrame::Name() const { return std::string(record_.slots[0], strnlen(record_.slots[0], 15)); }

bool CCharaFrame::HoldsPicture() const { return sprites_[0]->HasImage() || sprites_[1]->HasImage(); }

bool CCharaFrame::IsBusy() const { return IsLive(FindPhase(kPhaseFade)) || IsLive(FindPhase(kPhaseMove)); }

bool CCharaFrame::IsCoordinateWord(const char* word) {
  // An empty word fails because its first byte is the terminator, so an empty coordinate slot
  // never moves the frame.
  return word && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-');
}

CharWordRecord CCharaFrame::MergeRecord(const CharWordRecord& current, const CharWordRecord& command) {
  CharWordRecord merged = current;
  for (int slot = 0; slot < 6; ++slot) {
    // Words are replaced when given; coordinates only when they are numbers.
    const bool given = slot < 3 ? command.slots[slot][0] != '\0' : IsCoordinateWord(command.slots[slot]);
    if (given) {
      std::memcpy(merged.slots[slot], command.slots[slot], sizeof merged.slots[slot]);
      // The forced terminator keeps each merged word at 15 bytes even when the command's slot was
      // full.
      merged.slots[slot][15] = '\0';
    }
  }
  // The animated flag is always taken from the command, with no test for being given.
  merged.animated = command.animated;
  return merged;
}

bool CCharaFrame::ShowRecord(const CharWordRecord& command, std::string* failedPath) {
  const CharWordRecord merged = MergeRecord(record_, command);
  const std::string path = manager_->PicturePath(merged);
  const char* filter = filter_.empty() ? nullptr : filter_.c_str();
  // Check the picture first: a character that cannot be loaded leaves the
  // frame exactly as it was (picture, record and place).
  // The reference is held until the sprite has taken the same picture.
  const std::unique_ptr<layergfx::LayerImage> probe = layergfx::LayerImage::FromPicture(path.c_str(), filter);
  if (!probe) {
    if (failedPath) *failedPath = path;
    return false;
  }
  // The previous sprite gets the picture of the record as it was before the merge, so the old look
  // shows under the incoming one; with no picture on either sprite it stays empty.
  CCharaSpriteLayer* previous = sprites_[kPrevious];
  previous->ClearImage();
  previous->SetMaskImage(nullptr);
  if (HoldsPicture()) {
    previous->SetFilterName(filter);
    previous->LoadImage(manager_->PicturePath(record_).c_str(), false);
  }
  // Words like "9e999" are held to a range the scene can still draw.
  auto number = [](const char* word) { return static_cast<float>(std::clamp(std::atof(word), -1.0e6, 1.0e6)); };
  float x = x_, y = y_, z = z_;
  // Coordinates come from the command, not the merged record: slot 3 "100" gives x = 612, slot 5
  // "200" gives z = -600, and a slot that is no number keeps the current place.
  if (IsCoordinateWord(command.slots[3])) x = number(command.slots[3]) + 512.0f;
  if (IsCoordinateWord(command.slots[4])) y = number(command.slots[4]) + 519.0f;
  if (IsCoordinateWord(command.slots[5])) z = -400.0f - number(command.slots[5]);
  // Only now, with the picture known to load, does the frame's own state change.
  record_ = merged;
  // A name containing "_b" marks a close-up, which the manager's depth rule scales and offsets
  // differently.
  closeUp_ = std::strstr(record_.slots[0], "_b") != nullptr;

  // The incoming picture goes into the sprite that is not active, starting at opacity 0 for the
  // fade to raise.
  CCharaSpriteLayer* incoming = sprites_[IncomingSprite()];
  incoming->ClearImage();
  incoming->SetFilterName(filter);
  incoming->SetOpacity(0);
  incoming->LoadImage(path.c_str(), false);
  if (previous->HasImage()) {
    previous->SetMaskMode(0);
    previous->SetMaskImage(path.c_str());
  }
  SetRectXYWH(0, 0, incoming->GetWidth(), incoming->GetHeight());

  // A new show cancels a fade out still pending here, so the frame is not emptied when this fade
  // ends.
  removeAfterFade_ = false;
  tableYOffset_ = manager_->YOffsetOf(Name());
  x_ = x;
  y_ = y;
  z_ = z;
  PlaceAgain();
  OnMessage(kMsgStartFade, 0, 0);
  return true;
}

void CCharaFrame::FadeOut() { OnMessage(kMsgFadeOut, 0, 0); }

int CCharaFrame::OnMessage(int code, LayerParam a1, LayerParam) {
  switch (code) {
    case kMsgFadeOut:
      // An empty frame starts no fade and reports the message as unhandled.
      if (!HoldsPicture()) return 0;
      removeAfterFade_ = true;
      [[fallthrough]];
    case kMsgStartFade: {
      if (sprites_[0]->HasImage() && sprites_[1]->HasImage()) sprites_[kPrevious]->SetVisible(true);
      StartPhase(kPhaseFade);
      CCharaSpriteLayer* incoming = sprites_[IncomingSprite()];
      // After a finished fade the incoming sprite holds nothing, so a fade out only lowers the
      // active sprite and the frame fades to empty.
      if (incoming->HasImage()) incoming->SetOpacity(0);
      sprites_[active_]->SetOpacity(255);
      return 1;
    }
    case ADVMSG_HURRY:
      hurry_ = a1 != 0;
      return 1;
    default:
      return 0;
  }
}

bool CCharaFrame::EffectSkip() const { return manager_->EffectSkip() == 1; }

int CCharaFrame::OnPhase(CLayerPhase& phase) {
  if (phase.id != kPhaseFade && phase.id != kPhaseMove) return 0;
  // Any of the three skips ends both phases at once; the manager's effect skip counts only when
  // its setting is exactly 1.
  if (hurry_ || restoring_ || EffectSkip()) {
    FinishAll();
    return 0;
  }
  // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock.
  const uint32_t t = GetTimeMs() - phase.startTime;
  if (phase.id == kPhaseFade) {
    const int total = fadeTime_;
    // A fade time of zero or less ends the fade on its first tick.
    if (total <= 0 || t >= static_cast<uint32_t>(total)) {
      EndFade();
      return 0;
    }
    // The product is taken in 64 bits so a long elapsed time cannot overflow; with total 250 and t
    // 125 the level is 127, so incoming shows at 127 and active at 128.
    const int level = static_cast<int>(uint64_t{t} * 255 / static_cast<uint32_t>(total));
    CCharaSpriteLayer* incoming = sprites_[IncomingSprite()];
    if (incoming->HasImage()) incoming->SetOpacity(level);
    sprites_[active_]->SetOpacity(255 - level);
    return 0;
  }
  const int total = moveTime_;
  if (total <= 0 || t >= static_cast<uint32_t>(total)) {
    EndMove();
    return 0;
  }
  const float q = static_cast<float>(t) / static_cast<float>(total);
  float p = 0;  // other types keep the start until the end, then jump
  // Type 0 is linear, type 1 eases in with 1 - cos, type 2 eases out with sin; at q = 0.5 they
  // give 0.5, 0.29 and 0.71.
  if (moveType_ == 0) {
    p = q;
  } else if (moveType_ == 1) {
    p = 1.0f - std::cos(std::numbers::pi_v<float> / 2 * q);
  } else if (moveType_ == 2) {
    p = std::sin(std::numbers::pi_v<float> / 2 * q);
  }
  // Each tick places the frame at from + (to - from) * p, so moveFrom_ must hold the place at
  // StartMove.
  Place(moveFrom_[0] + (moveTo_[0] - moveFrom_[0]) * p, moveFrom_[1] + (moveTo_[1] - moveFrom_[1]) * p,
        moveFrom_[2] + (moveTo_[2] - moveFrom_[2]) * p);
  return 0;
}

void CCharaFrame::FinishAll() {
  // The move ends first so that the fade's closing PlaceAgain already uses the target place.
  if (IsLive(FindPhase(kPhaseMove))) EndMove();
  if (IsLive(FindPhase(kPhaseFade))) EndFade();
  hurry_ = false;
  restoring_ = false;
}

void CCharaFrame::EndFade() {
  StopPhase(kPhaseFade);
  const int outgoing = active_;
  // The incoming sprite becomes active; the outgoing one is cleared so the next show can load into
  // it.
  active_ = IncomingSprite();
  sprites_[outgoing]->ClearImage();
  sprites_[outgoing]->SetOpacity(0);
  sprites_[active_]->SetOpacity(255);
  sprites_[kPrevious]->ClearImage();
  sprites_[kPrevious]->SetMaskImage(nullptr);
  sprites_[kPrevious]->SetVisible(false);
  hurry_ = false;
  restoring_ = false;
  PlaceAgain();
  if (removeAfterFade_) Empty();
  // A fade time set by the manager is used for one fade only; later fades fall back to 250 ms.
  fadeTime_ = kDefaultFadeTime;
}

void CCharaFrame::StartMove(float x, float y, float z, int timeMs, int type) {
  // A move always starts from the current place, even during another move, since x_, y_, z_ follow
  // each tick.
  moveFrom_[0] = x_;
  moveFrom_[1] = y_;
  moveFrom_[2] = z_;
  moveTo_[0] = x;
  moveTo_[1] = y;
  moveTo_[2] = z;
  moveTime_ = timeMs;
  moveType_ = type;
  StartPhase(kPhaseMove);
}

void CCharaFrame::EndMove() {
  StopPhase(kPhaseMove);
  Place(moveTo_[0], moveTo_[1], moveTo_[2]);
}

void CCharaFrame::Empty() {
  RemoveEmotion();
  StopPhase(kPhaseFade);
  StopPhase(kPhaseMove);
  for (CCharaSpriteLayer* sprite : sprites_) {
    sprite->ClearImage();
    sprite->SetMaskImage(nullptr);
  }
  sprites_[0]->SetOpacity(0);
  sprites_[1]->SetOpacity(0);
  sprites_[kPrevious]->SetVisible(false);
  // A zero record gives an empty name, which the manager's FindByName never looks up.
  record_ = CharWordRecord{};
  fadeTime_ = kDefaultFadeTime;
  removeAfterFade_ = false;
  closeUp_ = false;
  hurry_ = false;
  restoring_ = false;
  tableYOffset_ = 0;
  Place(kDefaultX, kDefaultY, kDefaultZ);
}

void CCharaFrame::SetDepth(float scale, float depthYOffset) {
  scaleX_ = scale;
  scaleY_ = scale;
  depthYOffset_ = depthYOffset;
  PlaceAgain();
}

float CCharaFrame::ActivePictureHeight() const {
  // During the first fade the active sprite may still be empty, so the incoming picture's height
  // is used; with neither the height is 0.
  const CCharaSpriteLayer* sprite = sprites_[active_]->HasImage() ? sprites_[active_] : sprites_[IncomingSprite()];
  return sprite->HasImage() ? static_cast<float>(sprite->GetImage()->Height()) : 0.0f;
}

void CCharaFrame::Place(float x, float y, float z) {
  x_ = x;
  y_ = y;
  z_ = z;
  for (CCharaSpriteLayer* sprite : sprites_) {
    sprite->SetPosition3D(x, y, z);
    sprite->SetYOffsets(depthYOffset_, tableYOffset_);
    sprite->SetMagnification(scaleX_, scaleY_);
    if (sprite->IsFlat()) sprite->PlaceFlat(manager_->GetCameraX(), manager_->GetCameraY());
  }
  if (emotion_) {
    emotion_->SetYOffset(depthYOffset_ * 0.5f);
    // The mark sits above the picture's middle by half its scaled height: a picture 800 px high at
    // scale 0.5 puts it 200 above y, then the offsets are added.
    emotion_->SetPosition(x + emotionOffsetX_, y - ActivePictureHeight() * scaleY_ / 2 + emotionOffsetY_, z);
  }
}

void CCharaFrame::RemoveEmotion() {
  // Never called from the mark's own handlers, so it can go at once.
  delete emotion_;
  emotion_ = nullptr;
  emotionKind_ = -1;
}

void CCharaFrame::SetEmotion(int kind, float offsetX, float offsetY) {
  RemoveEmotion();
  // The offsets are kept even when the kind creates no mark, in which case emotionKind_ stays -1.
  emotionOffsetX_ = offsetX;
  emotionOffsetY_ = offsetY;
  emotion_ = CreateCharaEmotion(this, kind);
  if (!emotion_) return;
  emotionKind_ = kind;
  emotion_->SetOpacity(255);
  emotion_->SetVisible(true);
  // The mark is placed before it starts, so its first frame already sits on the character.
  PlaceAgain();
  emotion_->Start();
}

bool CCharaFrame::RestoreRecord(const CharWordRecord& record, const std::string& filter, float x, float y, float z) {
  // Emptying first means a failed load leaves the frame empty, with only the filter set.
  Empty();
  filter_ = filter;
  const std::string path = manager_->PicturePath(record);
  active_ = 0;
  sprites_[0]->SetFilterName(filter_.empty() ? nullptr : filter_.c_str());
  if (!sprites_[0]->LoadImage(path.c_str(), false)) return false;
  // The picture shows at full opacity at once; no fade phase is started.
  sprites_[0]->SetOpacity(255);
  record_ = record;
  closeUp_ = std::strstr(record_.slots[0], "_b") != nullptr;
  tableYOffset_ = manager_->YOffsetOf(Name());
  SetRectXYWH(0, 0, sprites_[0]->GetWidth(), sprites_[0]->GetHeight());
  Place(x, y, z);
  return true;
}

}  // namespace velmora
