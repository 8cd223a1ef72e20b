/*
 * Shows the stage's background in one of four child slots: ids 0 and 1 hold pictures or movies,
 * and ids 2 and 3 hold colour fills. Each command builds the new slot beside current_, marks it
 * incoming_ and starts one of the transition phases 0..6. OnPhase steps that phase each tick, and
 * EndTransition makes the new slot current_ and drops the old one. The camera set by the stage is
 * applied to the picture slots, and phase 16 keeps movie volume in step with the settings.
 * WriteBlock and ReadBlock save the filter, the scale and the picture path or fill colour, and a
 * restore shows them with no transition.
 */
#include "adv/BackGroundManager.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "adv/BackGroundSprite.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "base/AppTime.h"
#include "gfx/TextureCache.h"
#include "input/Input.h"
#include "layer/FillLayer.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/ByteOrder.h"
#include "platform/ScreenSize.h"
#include "platform/TextEncoding.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace {

// "背景のロードに失敗", "背景ムービーのロードに失敗" (Shift-JIS).
constexpr const char kPictureFailed[] = "\x94\x77\x8c\x69\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73";
constexpr const char kMovieFailed[] =
    "\x94\x77\x8c\x69\x83\x80\x81\x5b\x83\x72\x81\x5b\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73";

constexpr int kPhaseFade = 0;
constexpr int kPhaseSlide = 1;
constexpr int kPhaseScaleDown = 2;
constexpr int kPhaseUpDownScaleDown = 3;
constexpr int kPhaseScroll = 4;
constexpr int kLastBusyPhase = 6;
// Not a busy phase: keeps background movies at the settings' music volume
// while one is shown.
constexpr int kPhaseMovieVolume = 16;

// Splits on spaces and drops empty words, so "bg01  mf circle" gives three words. A null text
// gives none.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text; p && *p; ++p) {
    if (*p == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(*p);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsSlot(int id) { return id >= 0 && id <= 3; }

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  platform::PutField(out, bits, 4);
}

void PutString(std::vector<uint8_t>& out, const std::string& text) {
  // Text longer than kMaxSavedPath is cut, so the length field never exceeds what ReadName and
  // ReadBlock accept.
  const size_t n = std::min(text.size(), CBackGroundManager::kMaxSavedPath);
  platform::PutField(out, static_cast<uint32_t>(n), 4);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(n));
}

// A length-prefixed name of 1..kMaxSavedPath bytes without NUL.
bool ReadName(platform::FieldReader& reader, std::string& out, std::string_view name) {
  // Rejects a zero, negative or too large length before reading any bytes, and rejects a name with
  // a NUL inside.
  int32_t length;
  if (!reader.Int(length) || length < 1 || static_cast<size_t>(length) > CBackGroundManager::kMaxSavedPath)
    return false;
  if (!reader.Bytes(static_cast<size_t>(length), out, name)) return false;
  return out.find('\0') == std::string::npos;
}

}  // namespace

CBackGroundManager::CBackGroundManager(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {
  SetName("CBackGroundManager");
  SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  SetOpacity(255);
  SetVisible(true);
  Reset();
}

CBackGroundManager::~CBackGroundManager() = default;

CBackGroundSprite* CBackGroundManager::GetSlot(int id) const {
  // Only ids 0 and 1 can hold a sprite. Ids 2 and 3, or a child of another type, give null.
  return id == 0 || id == 1 ? dynamic_cast<CBackGroundSprite*>(FindChild(id)) : nullptr;
}

int CBackGroundManager::TransitionKind(const std::vector<std::string>& words) {
  // words[0] is the picture name and words[1] the transition. A missing or unknown word means a
  // fade, and words are matched without regard to case.
  if (words.size() < 2) return kFade;
  const std::string& word = words[1];
  // cut counts only as the last word, and mf only with exactly one mask name after it. So "bg01 mf
  // circle" is a mask fade with mask "circle", while "bg01 mf" is a plain fade.
  if (platform::EqualsAsciiNoCase(word, "cut")) return words.size() == 2 ? kCut : kFade;
  if (platform::EqualsAsciiNoCase(word, "mf")) return words.size() == 3 ? kMaskFade : kFade;
  static const struct {
    const char* word;
    int kind;
  } kWords[] = {{"scroll_td", kScrollTopDown}, {"scroll_dt", kScrollDownTop},
                {"td", kSlideFromTop},         {"dt", kSlideFromBottom},
                {"lr", kSlideFromLeft},        {"rl", kSlideFromRight},
                {"scaledown", kScaleDown},     {"updownscaledown", kUpDownScaleDown}};
  for (const auto& entry : kWords) {
    if (platform::EqualsAsciiNoCase(word, entry.word)) return entry.kind;
  }
  return kFade;
}

int CBackGroundManager::PhaseOfKind(int kind) {
  // Cut and mask fade share the fade phase; OnPhase ends a cut on its first tick.
  switch (kind) {
    case kScrollTopDown:
    case kScrollDownTop:
      return kPhaseScroll;
    case kSlideFromTop:
    case kSlideFromBottom:
    case kSlideFromLeft:
    case kSlideFromRight:
      return kPhaseSlide;
    case kScaleDown:
      return kPhaseScaleDown;
    case kUpDownScaleDown:
      return kPhaseUpDownScaleDown;
    default:
      return kPhaseFade;
  }
}

bool CBackGroundManager::ColourFromName(std::string_view name, uint32_t& rgb) {
  static const struct {
    const char* name;
    uint32_t rgb;
  } kColours[] = {{"black", 0x000000}, {"white", 0xFFFFFF},  {"blue", 0x0000FF}, {"red", 0xFF0000},
                  {"green", 0x00FF00}, {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}};
  for (const auto& entry : kColours) {
    if (platform::EqualsAsciiNoCase(name, entry.name)) {
      rgb = entry.rgb;
      return true;
    }
  }
  return false;
}

int CBackGroundManager::OnMessage(int code, LayerParam a1, LayerParam a2) {
  const char* text = reinterpret_cast<const char*>(a2);
  switch (code) {
    case ADVMSG_CG:
    case ADVMSG_CG_BG:
    case ADVMSG_BGMOVIE:
      Command(code, text);
      return 1;
    case ADVMSG_PRELOAD: {
      // An a1 of 1 picks the background folder, and anything else the event folder. The current
      // filter is applied to the decoded picture.
      std::string path = std::string(a1 == 1 ? kBgFolder : kEventFolder) + (text ? text : "") + ".png";
      // Kept (nothing is shown) until the next preload or ReleasePreload,
      // so that the command that shows it finds it decoded.
      preload_ = layergfx::LayerImage::FromPicture(path.c_str(), filter_.empty() ? nullptr : filter_.c_str());
      return 1;
    }
    case ADVMSG_CG_ET:
      // The time applies to the next transition only; EndTransition puts the default back.
      transitionTime_ = static_cast<int>(a1);
      return 1;
    case ADVMSG_HURRY:
      hurry_ = a1 != 0;
      return 1;
    case kMsgFilter:
      filter_ = text ? text : "";
      return 1;
    case kMsgReset:
      Reset();
      return 1;
    default:
      return 0;
  }
}

void CBackGroundManager::PrefetchPicture(bool background, const std::string& name) const {
  CTextureCache* cache = AppContext().textureCache;
  uint32_t rgb;
  // Colour names and empty names are not files, so nothing is fetched for them.
  if (!cache || name.empty() || ColourFromName(name, rgb)) return;
  const std::string path = std::string(background ? kBgFolder : kEventFolder) + name + ".png";
  cache->Prefetch(path.c_str(), filter_.c_str());
}

void CBackGroundManager::Command(int code, const char* data) {
  uint32_t rgb;
  // The whole text must be a colour name. The fill reuses the last transition kind instead of
  // parsing words.
  if (data && ColourFromName(data, rgb)) {
    ShowFill(rgb, transition_);
    return;
  }
  std::vector<std::string> words = SplitWords(data);
  const int kind = TransitionKind(words);
  transition_ = kind;
  const char* prefix = kEventFolder;
  float scale = 1.0f;
  // Event pictures use scale 1, backgrounds 0.5 and movies 0.
  if (code == ADVMSG_CG_BG) {
    prefix = kBgFolder;
    scale = 0.5f;
  } else if (code == ADVMSG_BGMOVIE) {
    prefix = kMovieFolder;
    scale = 0.0f;
  }
  std::string path = std::string(prefix) + (words.empty() ? "" : words[0]) + (code == ADVMSG_BGMOVIE ? ".mpg" : ".png");
  // words[2] exists here, because TransitionKind gives a mask fade only for exactly three words.
  ShowPicture(path, scale, kind == kMaskFade ? words[2] : std::string(), kind);
}

bool CBackGroundManager::ShowPicture(const std::string& path, float baseScale, const std::string& maskName, int kind) {
  // A movie is recognised by ".mpg" or ".lmf" anywhere in the path.
  const bool movie = path.find(".mpg") != std::string::npos || path.find(".lmf") != std::string::npos;
  // The new picture goes into whichever of 0 and 1 is not current; after a fill that is 0.
  const int id = current_ == 0 ? 1 : 0;
  const char* filter = filter_.empty() ? nullptr : filter_.c_str();
  if (!movie) {
    // Checked before anything changes, so that a missing picture leaves the
    // scene as it is; the cache keeps the entry for the load below.
    auto probe = layergfx::LayerImage::FromPicture(path.c_str(), filter);
    if (!probe) {
      ShowMessageBox(nullptr, "mbyes", kPictureFailed);
      return false;
    }
  }
  DestroySlot(id);
  // If the destroyed slot was the incoming one of a running transition, no incoming slot is left.
  if (incoming_ == id) incoming_ = -1;
  auto* slot = new CBackGroundSprite(this, id, baseScale);
  slot->SetOpacity(0);
  slot->SetVisible(true);
  const bool loaded = movie ? slot->LoadMovie(path.c_str(), MusicVolume()) : slot->LoadPicture(path.c_str(), filter);
  if (!loaded) {
    DestroySlot(id);
    // When the incoming slot is gone but a transition is still marked busy, the transition is
    // ended, so busy_ and its phases do not stay set.
    if (incoming_ < 0 && busy_) EndTransition();
    ShowMessageBox(nullptr, "mbyes", movie ? kMovieFailed : kPictureFailed);
    return false;
  }
  mask_.clear();
  if (kind == kMaskFade && !maskName.empty()) {
    mask_ = std::string(kMaskFolder) + maskName + ".png";
    slot->SetPictureMask(mask_.c_str());
  }
  baseScale_ = baseScale;
  picture_ = path;
  // -1 marks that a picture, not a fill, is shown; WriteBlock then saves picture_.
  fillColour_ = -1;
  if (movie) StartPhase(kPhaseMovieVolume);
  StartTransition(id, kind);
  return true;
}

void CBackGroundManager::ShowFill(uint32_t rgb, int kind) {
  // Fills alternate between 2 and 3, the same way pictures alternate between 0 and 1.
  const int id = current_ == 2 ? 3 : 2;
  DestroySlot(id);
  auto* fill = new CFillLayer(this, id);
  fill->SetColour(rgb);
  fill->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  fill->SetOpacity(0);
  fill->SetVisible(true);
  picture_.clear();
  mask_.clear();
  fillColour_ = static_cast<int32_t>(rgb);
  StartTransition(id, kind);
}

void CBackGroundManager::StartTransition(int incoming, int kind) {
  // Only the current and incoming slots survive; any slot left from an earlier transition is
  // dropped.
  for (int id = 0; id <= 3; ++id) {
    if (id != current_ && id != incoming) DestroySlot(id);
  }
  incoming_ = incoming;
  runningKind_ = kind;
  // The time is copied now, so a later CG_ET does not change a running transition.
  runningTime_ = transitionTime_;
  busy_ = true;
  CFrameLayer* in = FindChild(incoming);
  CFrameLayer* out = FindChild(current_);
  // A scale-down may have rotated the outgoing picture, so its rotation is cleared first.
  if (CBackGroundSprite* slot = GetSlot(current_); slot && slot->GetPicture()) slot->GetPicture()->SetRotation(0);
  ApplyCamera();
  int x = 0, y = 0, opacity = 0;
  scrollDx_ = scrollDy_ = scrollFromY_ = 0;
  switch (kind) {
    case kScrollTopDown:
    case kScrollDownTop: {
      // Between the places where the picture as drawn meets the top and the
      // bottom of the screen, so that it never leaves the screen.
      CBackGroundSprite* slot = GetSlot(incoming);
      const int top = slot ? slot->TopAlignedOffset() : 0;
      const int bottom = slot ? slot->BottomAlignedOffset() : 0;
      // Top-down starts at the top-aligned offset and ends at the bottom-aligned one; bottom-top
      // does the reverse.
      scrollFromY_ = kind == kScrollTopDown ? top : bottom;
      scrollDy_ = kind == kScrollTopDown ? bottom : top;
      y = scrollFromY_;
      break;
    }
    case kSlideFromTop:
      scrollDy_ = -kScreenHeight;
      break;
    case kSlideFromBottom:
      scrollDy_ = kScreenHeight;
      break;
    case kSlideFromLeft:
      scrollDx_ = -kScreenWidth;
      break;
    case kSlideFromRight:
      scrollDx_ = kScreenWidth;
      break;
    case kScaleDown:
    case kUpDownScaleDown:
      // The old picture shrinks over the new one, so the new one lies below
      // it and is already opaque (nothing stale shows through the stage).
      opacity = 255;
      if (out) out->SetZOrder(1);
      if (in) in->SetZOrder(0);
      SortChildren(nullptr);
      break;
    default:
      break;
  }
  // Slides show the new picture opaque from the start, placed a full screen away along their axis.
  if (kind >= kSlideFromTop && kind <= kSlideFromRight) {
    opacity = 255;
    x = scrollDx_;
    y = scrollDy_;
  }
  if (in) {
    in->SetOpacity(opacity);
    in->Move(x, y);
  }
  if (out) out->SetOpacity(255);
  for (int phase = 0; phase <= kLastBusyPhase; ++phase) StopPhase(phase);
  StartPhase(PhaseOfKind(kind));
  // A zero time or a restore ends the transition at once, so a load shows the final state.
  if (runningTime_ <= 0 || restoring_) EndTransition();
}

int CBackGroundManager::OnPhase(CLayerPhase& phase) {
  if (phase.id == kPhaseMovieVolume) {
    FollowMusicVolume();
    return 0;
  }
  if (phase.id < 0 || phase.id > kLastBusyPhase || phase.stopped) return 0;
  // Elapsed time is taken as unsigned, so it stays correct across a clock wrap, then widened for
  // the products below.
  const int64_t t = static_cast<uint32_t>(GetTimeMs() - phase.startTime);
  const int64_t time = runningTime_;
  if (incoming_ < 0 || time <= 0 || t >= time || hurry_ || restoring_ || IsFastForwardHeld() || EffectSkip() ||
      (phase.id == kPhaseFade && runningKind_ == kCut)) {
    EndTransition();
    return 0;
  }
  CFrameLayer* in = FindChild(incoming_);
  if (!in) {
    EndTransition();
    return 0;
  }
  // Example: a time of 1000 and t = 400 give opacity 102 (400 * 255 / 1000).
  const int fade = static_cast<int>(t * 255 / time);
  const double p = static_cast<double>(t) / static_cast<double>(time);
  switch (phase.id) {
    case kPhaseFade:
      in->SetOpacity(fade);
      break;
    case kPhaseScroll:
      in->SetOpacity(fade);
      // y runs linearly from scrollFromY_ to scrollDy_, so at half the time it is midway.
      in->Move(0, scrollFromY_ + static_cast<int>((scrollDy_ - scrollFromY_) * t / time));
      break;
    case kPhaseSlide:
      // The offset falls linearly to 0. With scrollDx_ equal to minus the screen width W, x is
      // -3W/4 after a quarter of the time.
      in->Move(static_cast<int>(scrollDx_ - t * scrollDx_ / time), static_cast<int>(scrollDy_ - t * scrollDy_ / time));
      break;
    case kPhaseScaleDown:
    case kPhaseUpDownScaleDown: {
      CBackGroundSprite* slot = GetSlot(current_);
      CSpriteLayer* picture = slot ? slot->GetPicture() : nullptr;
      if (!picture) break;  // a fill is left as it is
      // Relative to the camera's scale, so that a background is not drawn
      // at twice its size when the shrinking starts.
      slot->ApplyCamera(cameraX_, cameraY_, cameraZoom_);
      // The base is read after the camera is reapplied each tick, so the shrink does not compound
      // from tick to tick.
      const float base = picture->GetMagnificationX();
      if (phase.id == kPhaseScaleDown) {
        // Scale-down shrinks the picture to 0 while turning it one full turn; at p = 0.5 the scale
        // is half and the rotation 180 degrees.
        const float k = static_cast<float>(1.0 - p);
        picture->SetMagnification(base * k, base * k);
        picture->SetRotation(static_cast<float>(360.0 * p));
      } else {
        // Width follows cos and height follows 1 - sin, so at p = 0.5 they are about 0.707 and
        // 0.293 of the base.
        const double theta = std::numbers::pi / 2 * p;
        picture->SetMagnification(base * static_cast<float>(std::cos(theta)),
                                  base * static_cast<float>(1.0 - std::sin(theta)));
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void CBackGroundManager::FollowMusicVolume() {
  bool movies = false;
  for (int id = 0; id <= 1; ++id) {
    CBackGroundSprite* slot = GetSlot(id);
    if (!slot || slot->GetKind() != CBackGroundSprite::kKindMovie) continue;
    slot->SetMovieVolume(MusicVolume());
    movies = true;
  }
  // The phase stops itself once no movie slot remains.
  if (!movies) StopPhase(kPhaseMovieVolume);
}

void CBackGroundManager::EndTransition() {
  for (int phase = 0; phase <= kLastBusyPhase; ++phase) StopPhase(phase);
  // Clears the busy, hurry and restore flags and puts back the default time, so CG_ET and hurry
  // each apply to one transition.
  busy_ = hurry_ = restoring_ = false;
  transitionTime_ = kDefaultTransitionTime;
  mask_.clear();
  if (incoming_ < 0) return;
  if (current_ != incoming_) DestroySlot(current_);
  current_ = incoming_;
  incoming_ = -1;
  CFrameLayer* in = FindChild(current_);
  if (!in) return;
  in->SetOpacity(255);
  // Z order -1 replaces the 0 and 1 that a scale-down gave.
  in->SetZOrder(-1);
  const bool scroll = runningKind_ == kScrollTopDown || runningKind_ == kScrollDownTop;
  // A scroll leaves the picture at its end offset; every other kind puts it back at 0.
  in->Move(0, scroll ? scrollDy_ : 0);
  if (CBackGroundSprite* slot = GetSlot(current_); slot && slot->GetPicture()) {
    CSpriteLayer* picture = slot->GetPicture();
    picture->SetRotation(0);
    // The mask of a mask fade is removed once the picture is fully shown.
    picture->SetMaskImage(nullptr);
    picture->SetMaskMode(0);
  }
  // The camera gives the picture its scale back (a plain 1 would draw a
  // background at twice its size).
  ApplyCamera();
}

void CBackGroundManager::DestroySlot(int id) {
  if (!IsSlot(id)) return;
  while (CFrameLayer* child = FindChild(id)) delete child;  // its destructor leaves the list
}

void CBackGroundManager::Reset() {
  for (int phase = 0; phase <= kLastBusyPhase; ++phase) StopPhase(phase);
  while (GetChildCount() > 0) delete GetChildAt(0);
  // The scene starts as an opaque black fill in slot 2, current at once with no transition.
  auto* black = new CFillLayer(this, 2);
  black->SetColour(0x000000);
  black->SetRectXYWH(0, 0, kScreenWidth, kScreenHeight);
  black->SetOpacity(255);
  black->SetVisible(true);
  filter_.clear();
  picture_.clear();
  mask_.clear();
  // A fill colour of 0 means a save right after a reset records black.
  fillColour_ = 0;
  current_ = 2;
  incoming_ = -1;
  busy_ = hurry_ = restoring_ = false;
}

// Only stores the camera; ApplyCamera is what places the pictures.
void CBackGroundManager::SetCamera(float x, float y, float zoom) {
  cameraX_ = x;
  cameraY_ = y;
  cameraZoom_ = zoom;
}

void CBackGroundManager::ApplyCamera() {
  for (int id = 0; id <= 1; ++id) {
    if (CBackGroundSprite* slot = GetSlot(id)) slot->ApplyCamera(cameraX_, cameraY_, cameraZoom_);
  }
}

bool CBackGroundManager::IsBusy() const {
  for (int phase = 0; phase <= kLastBusyPhase; ++phase) {
    const CLayerPhase* record = FindPhase(phase);
    if (record && !record->stopped) return true;
  }
  return false;
}

void CBackGroundManager::ReleasePreload() { preload_.reset(); }

namespace {

CInfoLayer* FindSettings() {
  CLayerManager* manager = AppContext().layerManager;
  return manager ? dynamic_cast<CInfoLayer*>(manager->FindScreen(kIdInfoLayer)) : nullptr;
}

}  // namespace

bool CBackGroundManager::EffectSkip() const {
  const CInfoLayer* info = FindSettings();
  // Effect skip counts only when the settings layer exists and its value is 1.
  return info && info->Settings().effectSkip == 1;
}

int CBackGroundManager::MusicVolume() const {
  const CInfoLayer* info = FindSettings();
  // Without the settings layer, the default settings' music volume is used.
  return info ? info->Settings().musicVolume : ConfigSettings{}.musicVolume;
}

void CBackGroundManager::WriteBlock(std::vector<uint8_t>& out) const {
  // Layout: a flag byte, the filter if set, the scale as a float, then either the picture path or
  // a zero length followed by the fill colour.
  out.push_back(filter_.empty() ? 0 : 1);
  if (!filter_.empty()) PutString(out, filter_);
  PutFloat(out, baseScale_);
  if (!picture_.empty()) {
    PutString(out, picture_);
  } else {
    platform::PutField(out, 0, 4);
    platform::PutField(out, static_cast<uint32_t>(fillColour_ < 0 ? 0 : fillColour_), 4);
  }
}

bool CBackGroundManager::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink) {
  if (pos > data.size()) return false;
  platform::FieldReader reader(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "background");
  uint32_t hasFilter;
  if (!reader.Unsigned(hasFilter, 1, "has_filter") || hasFilter > 1) return false;
  std::string filter;
  if (hasFilter && !ReadName(reader, filter, "filter")) return false;
  float scale;
  if (!reader.Float(scale, "scale")) return false;
  if (!std::isfinite(scale) || scale < 0.0f || scale > 8.0f) return false;
  int32_t length;
  // A length of 0 means a fill colour follows; 1..kMaxSavedPath means a picture path follows.
  if (!reader.Int(length) || length < 0 || static_cast<size_t>(length) > kMaxSavedPath) return false;
  std::string path;
  int32_t colour = 0;
  if (length > 0) {
    if (!reader.Bytes(static_cast<size_t>(length), path, "picture") || path.find('\0') != std::string::npos)
      return false;
  } else if (!reader.Int(colour, "fill") || colour < 0 || colour > 0xFFFFFF) {
    return false;
  }
  // pos moves past the block even when only checking, so the stage's check pass can continue after
  // it.
  pos = data.size() - reader.Remaining();
  if (!apply) return true;
  filter_ = filter;
  baseScale_ = scale;
  // restoring_ makes StartTransition end at once, so the saved picture appears with no transition.
  restoring_ = true;
  if (!path.empty()) {
    ShowPicture(path, scale, std::string(), kFade);
  } else {
    ShowFill(static_cast<uint32_t>(colour), kFade);
  }
  restoring_ = false;
  return true;
}

}  // namespace velmora
