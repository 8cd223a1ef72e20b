/*
 * Runs one story stage. The constructor builds the background manager, character manager, outside
 * layer and effect layer as children, and OnMessage routes each story message to the child that
 * handles it, or up to the parent. A camera move and the two mask-scale animations run as phases
 * that OnPhase steps each tick, and every camera step reaches both managers through ApplyCamera.
 * The from, to and camera fields are shared by StartCameraMove, OnPhase, ResetCamera and
 * ReadBlock. WriteBlock and ReadBlock save and restore the camera, the visibility and the
 * children's blocks in one fixed order.
 */
#include "adv/AdvStageLayer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "adv/AdvEffectLayer.h"
#include "adv/AdvOutside3DLayer.h"
#include "adv/BackGroundManager.h"
#include "adv/CharaManager.h"
#include "base/AppTime.h"
#include "input/Input.h"
#include "layer/MsgboxLayer.h"
#include "platform/ByteOrder.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace {

// "スケール用マスクイメージのロードに失敗しました。" (Shift-JIS).
constexpr const char kScaleMaskFailed[] =
    "\x83\x58\x83\x50\x81\x5b\x83\x8b\x97\x70\x83\x7d\x83\x58\x83\x4e\x83\x43\x83\x81\x81\x5b\x83\x57\x82\xcc\x83"
    "\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// A saved camera value beyond this is damage, not a camera.
constexpr float kCameraLimit = 1.0e6f;

// A whole number with an optional '-', inside the int range.
bool WholeNumber(const std::string& word, int& out) {
  // A leading '-' is skipped only when something follows it, so "-" alone reaches the digit check
  // and fails, while "-12" is checked from index 1.
  size_t i = word.size() > 1 && word[0] == '-' ? 1 : 0;
  if (i >= word.size()) return false;
  for (size_t j = i; j < word.size(); ++j) {
    if (word[j] < '0' || word[j] > '9') return false;
  }
  // A string of digits can still overflow long long, and strtoll then sets ERANGE. The range test
  // also rejects values such as 3000000000, which fit long long but not int.
  errno = 0;
  long long v = std::strtoll(word.c_str(), nullptr, 10);
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// Copies the float's bit pattern into an integer and writes it as a 4-byte field, so reading the
// same bits back gives the exact value.
void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  platform::PutField(out, bits, 4);
}

// Maps progress t in 0..1 to eased progress: type 0 is linear, type 1 starts slow (1 - cos) and
// type 2 ends slow (sin). With t = 0.5, type 1 gives about 0.293 and type 2 about 0.707.
double Ease(int type, double t, bool& known) {
  known = true;
  switch (type) {
    case 0:
      return t;
    case 1:
      return 1.0 - std::cos(std::numbers::pi / 2 * t);
    case 2:
      return std::sin(std::numbers::pi / 2 * t);
    default:
      known = false;
      return 0.0;
  }
}

}  // namespace

// The background manager gets the rest camera at once, so its first picture is placed by it.
// outside_ and outsideLayer_ point at the same child: one is typed for its own calls, the other
// for plain messages.
CAdvStageLayer::CAdvStageLayer(CFrameLayer* parent, int id, const char* name) : CRenderTargetLayer(parent, id) {
  SetName(name);
  SetEnable(true);
  SetTarget(name);
  backGroundManager_ = new CBackGroundManager(this, kIdBackGroundManager);
  backGroundManager_->SetCamera(cameraX_, cameraY_, cameraZoom_);
  charaManager_ = new CCharaManager(this, kIdCharaManager);
  outside_ = new CAdvOutside3DLayer(this, kIdOutsideLayer);
  outsideLayer_ = outside_;
  effectLayer_ = new CAdvEffectLayer(this, kIdEffectLayer);
}

CAdvStageLayer::~CAdvStageLayer() = default;

CFrameLayer* CAdvStageLayer::GetBackGroundManager() const { return backGroundManager_; }
CFrameLayer* CAdvStageLayer::GetCharaManager() const { return charaManager_; }
CFrameLayer* CAdvStageLayer::GetEmotionOwner() const { return charaManager_; }

int CAdvStageLayer::OnMessage(int code, LayerParam a1, LayerParam a2) {
  const char* text = reinterpret_cast<const char*>(a2);
  switch (code) {
    case ADVMSG_CG:
    case ADVMSG_CG_BG:
    case ADVMSG_BGMOVIE:
      // The current camera is pushed before the picture command, so the new picture is placed by
      // it.
      backGroundManager_->SetCamera(cameraX_, cameraY_, cameraZoom_);
      backGroundManager_->ApplyCamera();
      return backGroundManager_->SendMessage(code, a1, a2);
    case ADVMSG_PRELOAD:
    case ADVMSG_CG_ET:
    case kMsgResetBackGround:
      return backGroundManager_->SendMessage(code, a1, a2);
    case ADVMSG_CHAR:
    case ADVMSG_CHARMOVE:
    case ADVMSG_CHAR_ET:
    case ADVMSG_CHARCLEAR:
    case ADVMSG_CHAR_PRELOAD:
    case ADVMSG_DAY:
    case ADVMSG_EVENING:
    case ADVMSG_NIGHT:
    case kMsgResetChara:
      return charaManager_->SendMessage(code, a1, a2);
    case ADVMSG_FACE:
      return 1;
    case ADVMSG_HURRY:
      // The hurry flag is kept here as well, so a running camera move or mask scale ends on its
      // next tick.
      hurry_ = a1 != 0;
      ForwardToChildren(code, a1, a2);
      return 1;
    case ADVMSG_WAIT_CLICK:
      ForwardToChildren(code, a1, a2);
      return 1;
    case ADVMSG_FLASH:
    case ADVMSG_OTARGET:
    case ADVMSG_FIN:
      return outsideLayer_->SendMessage(code, a1, a2);
    case ADVMSG_CAMERA:
      StartCameraMove(text);
      return 1;
    case ADVMSG_FILTER:
      // a1 picks the target: nonzero filters the backgrounds, zero the characters. a1 itself is
      // not passed on.
      return (a1 != 0 ? static_cast<CFrameLayer*>(backGroundManager_) : static_cast<CFrameLayer*>(charaManager_))
          ->SendMessage(ADVMSG_FILTER, 0, a2);
    case ADVMSG_MASKSCALEOUT:
    case ADVMSG_MASKSCALEIN:
      StartMaskScale(text, code == ADVMSG_MASKSCALEOUT);
      return 1;
    case kMsgResetView:
      ResetCamera();
      return CRenderTargetLayer::OnMessage(code, a1, a2);
    case kMsgZoomTo:
    case kMsgPanTo:
      return CRenderTargetLayer::OnMessage(code, a1, a2);
    default:
      return SendLayerMessage(GetParent(), code, a1, a2);
  }
}

int CAdvStageLayer::OnCommand(int code, LayerParam a1, LayerParam a2) {
  return SendLayerCommand(GetParent(), code, a1, a2);
}

int CAdvStageLayer::OnBroadcast(int code, LayerParam a1, LayerParam a2) {
  // Only the shown and hidden broadcasts reach the base layer; any other broadcast stops here with
  // 0.
  if (code == kBroadcastShown || code == kBroadcastHidden) return CRenderTargetLayer::OnBroadcast(code, a1, a2);
  return 0;
}

void CAdvStageLayer::ForwardToChildren(int code, LayerParam a1, LayerParam a2) {
  for (CFrameLayer* child : {static_cast<CFrameLayer*>(backGroundManager_), static_cast<CFrameLayer*>(charaManager_),
                             outsideLayer_, effectLayer_})
    child->SendMessage(code, a1, a2);
}

bool CAdvStageLayer::IsBusy() const {
  if (backGroundManager_->IsBusy() || charaManager_->IsBusy()) return true;
  if (outside_->IsShowing() || outside_->IsHiding()) return true;
  for (int id : {kPhaseCamera, kPhaseMaskScaleOut, kPhaseMaskScaleIn}) {
    const CLayerPhase* record = FindPhase(id);
    if (record && !record->stopped) return true;
  }
  return false;
}

bool CAdvStageLayer::LoadStageMask(const char* path) { return SetMask(path); }

void CAdvStageLayer::SetMaskFade(bool on) {
  maskFade_ = on;
  SetCombineMode(on ? 1 : 0);
}

void CAdvStageLayer::ReleasePreload() { backGroundManager_->ReleasePreload(); }

void CAdvStageLayer::GetMaskRect(float out[4]) const {
  out[0] = maskLeft_;
  out[1] = maskTop_;
  out[2] = maskRight_;
  out[3] = maskBottom_;
}

// --- Camera ---

CAdvStageLayer::CameraWords CAdvStageLayer::ParseCameraWords(const char* text) {
  CameraWords words;
  // Words fill x, y, zoom, time and type in order. A word that is not a whole number still uses up
  // its place and leaves the default, so "a 50" keeps x at 0 and sets y to 50. Words past the
  // fifth are ignored.
  int* fields[5] = {&words.x, &words.y, &words.zoom, &words.time, &words.type};
  std::string word;
  int index = 0;
  auto take = [&] {
    int value;
    if (index < 5 && WholeNumber(word, value)) *fields[index] = value;
    ++index;
    word.clear();
  };
  // Runs of spaces count as one break, and a null text yields all defaults. For example, "100 50
  // 400 1000 1" gives x 100, y 50, zoom 400, time 1000 and type 1.
  for (const char* p = text; p && *p; ++p) {
    if (*p == ' ') {
      if (!word.empty()) take();
    } else {
      word.push_back(*p);
    }
  }
  if (!word.empty()) take();
  return words;
}

void CAdvStageLayer::ClampCamera(float& x, float& y, float zoom) {
  // Example: zoom 400 gives h = 0.5, so x is kept in 256..768 and y in 144..432. Zoom 800 pins the
  // camera at (512, 288), and zoom 1600 gives h = -1 with bounds 1024..0, which min and max put in
  // order.
  const float h = 1.0f - zoom / 800.0f;
  const float x0 = 512.0f - 512.0f * h, x1 = 512.0f + 512.0f * h;
  const float y0 = 288.0f - 288.0f * h, y1 = 288.0f + 288.0f * h;
  x = std::clamp(x, std::min(x0, x1), std::max(x0, x1));
  y = std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

void CAdvStageLayer::StartCameraMove(const char* text) {
  const CameraWords words = ParseCameraWords(text);
  // The move starts from the camera as it is now, which is a mid-move position if another move was
  // running.
  fromX_ = cameraX_;
  fromY_ = cameraY_;
  fromZoom_ = cameraZoom_;
  float x = static_cast<float>(words.x), y = static_cast<float>(words.y);
  const float zoom = static_cast<float>(words.zoom);
  ClampCamera(x, y, zoom);
  toX_ = x;
  toY_ = y;
  toZoom_ = zoom;
  // A negative time or type (missing or not a number) keeps the current value, which after a
  // finished move is the default.
  if (words.time >= 0) moveTime_ = words.time;
  if (words.type >= 0) moveType_ = words.type;
  StartPhase(kPhaseCamera);
  // A move of no time ends here, before anything divides by it.
  if (moveTime_ <= 0) OnPhase(*FindPhase(kPhaseCamera));
}

void CAdvStageLayer::ApplyCamera() {
  backGroundManager_->SetCamera(cameraX_, cameraY_, cameraZoom_);
  backGroundManager_->ApplyCamera();
  charaManager_->SetCamera(cameraX_, cameraY_, cameraZoom_);
}

void CAdvStageLayer::ResetCamera() {
  // Running camera and mask phases are stopped first, so no tick writes over the rest values
  // below.
  for (int id : {kPhaseCamera, kPhaseMaskScaleOut, kPhaseMaskScaleIn}) StopPhase(id);
  cameraX_ = fromX_ = toX_ = 512.0f;
  cameraY_ = fromY_ = toY_ = 288.0f;
  cameraZoom_ = fromZoom_ = toZoom_ = 800.0f;
  moveTime_ = kDefaultMoveTime;
  moveType_ = kDefaultMoveType;
  maskLeft_ = maskTop_ = 0;
  maskRight_ = maskBottom_ = 1.0f;
  ApplyCamera();
}

int CAdvStageLayer::OnPhase(CLayerPhase& phase) {
  if (phase.stopped) return 0;
  // Unsigned subtraction keeps the elapsed time correct across a wrap of the millisecond clock.
  const uint32_t t = GetTimeMs() - phase.startTime;
  if (phase.id == kPhaseCamera) {
    const int64_t time = moveTime_;
    // When time is up, hurry is set or fast-forward is held, the camera lands exactly on the
    // target and time and type reset, so the next move without them uses the defaults.
    if (time <= 0 || t >= time || hurry_ || IsFastForwardHeld()) {
      cameraX_ = toX_;
      cameraY_ = toY_;
      cameraZoom_ = toZoom_;
      moveTime_ = kDefaultMoveTime;
      moveType_ = kDefaultMoveType;
      hurry_ = false;
      StopPhase(kPhaseCamera);
      ApplyCamera();
      return 0;
    }
    bool known;
    // An unknown type waits at the start and jumps at the end.
    const double p = Ease(moveType_, static_cast<double>(t) / static_cast<double>(time), known);
    // Example: moving x from 512 to 768 over 500 ms with type 2, at t = 250 p is about 0.707 and x
    // about 693.
    cameraX_ = static_cast<float>(fromX_ + (toX_ - fromX_) * p);
    cameraY_ = static_cast<float>(fromY_ + (toY_ - fromY_) * p);
    cameraZoom_ = static_cast<float>(fromZoom_ + (toZoom_ - fromZoom_) * p);
    ApplyCamera();
    return 0;
  }
  if (phase.id == kPhaseMaskScaleOut || phase.id == kPhaseMaskScaleIn) {
    const bool out = phase.id == kPhaseMaskScaleOut;
    // The animation also ends once the mask is gone, for example when an empty mask command
    // cleared it while the animation ran.
    if (t >= static_cast<uint32_t>(kMaskScaleTime) || hurry_ || IsFastForwardHeld() || !mask_) {
      EndMaskScale(out);
      return 0;
    }
    // k goes from 0 to 50 for out (cos falls) and from 50 to 0 for in (sin rises). Example: t =
    // 1000 ms gives an angle of pi/4, q about 0.707 and k about 14.6, so left is about -14.1 us
    // and right about 15.1 us.
    const double angle = std::numbers::pi / 2 * t / kMaskScaleTime;
    const double q = out ? std::cos(angle) : std::sin(angle);
    const float k = static_cast<float>(50.0 - 50.0 * q);
    // The vertical half-size is scaled by width over height so the rectangle follows the mask's
    // proportions; a zero height uses 1.
    const float aspect = mask_->Height() > 0 ? static_cast<float>(mask_->Width()) / mask_->Height() : 1.0f;
    const float us = mask_->UScale(), vs = mask_->VScale();
    maskLeft_ = (0.5f - k) * us;
    maskTop_ = (0.5f - k * aspect) * vs;
    maskRight_ = (k + 0.5f) * us;
    maskBottom_ = (k * aspect + 0.5f) * vs;
    return 0;
  }
  return CRenderTargetLayer::OnPhase(phase);
}

void CAdvStageLayer::StartMaskScale(const char* name, bool out) {
  if (!name || !*name) {
    SetMask(nullptr);
    return;
  }
  const std::string path = std::string(kMaskFolder) + name + ".png";
  if (!SetMask(path.c_str())) {
    // A failed load shows a message box and starts no animation.
    ShowMessageBox(nullptr, "mbyes", kScaleMaskFailed);
    return;
  }
  // The mask shapes the stage's alpha here; a threshold fade would show it all.
  SetMaskFade(false);
  SetOpacity(255);
  SetVisible(true);
  // Starting rectangle: out starts as a point at (0.5, 0.5), and in starts at plus and minus 50.5
  // around the origin, both in mask-texture units.
  const float us = mask_->UScale(), vs = mask_->VScale();
  if (out) {
    maskLeft_ = 0.5f * us;
    maskTop_ = 0.5f * vs;
    maskRight_ = 0.5f * us;
    maskBottom_ = 0.5f * vs;
  } else {
    maskLeft_ = -50.5f * us;
    maskTop_ = -50.5f * vs;
    maskRight_ = 50.5f * us;
    maskBottom_ = 50.5f * vs;
  }
  // Only one direction runs at a time: the opposite phase is stopped before this one starts.
  StopPhase(out ? kPhaseMaskScaleIn : kPhaseMaskScaleOut);
  StartPhase(out ? kPhaseMaskScaleOut : kPhaseMaskScaleIn);
}

void CAdvStageLayer::EndMaskScale(bool out) {
  StopPhase(out ? kPhaseMaskScaleOut : kPhaseMaskScaleIn);
  SetMask(nullptr);
  maskLeft_ = maskTop_ = 0;
  maskRight_ = maskBottom_ = 1.0f;
  hurry_ = false;
  // Out leaves the stage hidden at opacity 0; in leaves it shown at full opacity.
  SetOpacity(out ? 0 : 255);
  SetVisible(!out);
}

// --- Saved block ---

void CAdvStageLayer::WriteBlock(std::vector<uint8_t>& out) const {
  // A move that runs is saved at its end, so that loading shows where it goes.
  const CLayerPhase* move = FindPhase(kPhaseCamera);
  const bool moving = move && !move->stopped;
  // The block holds three 4-byte floats, then one visibility byte, then the background, character
  // and chip blocks, in the order ReadBlock expects.
  PutFloat(out, moving ? toX_ : cameraX_);
  PutFloat(out, moving ? toY_ : cameraY_);
  PutFloat(out, moving ? toZoom_ : cameraZoom_);
  out.push_back(IsVisible() ? 1 : 0);
  backGroundManager_->WriteBlock(out);
  charaManager_->WriteBlock(out);
  outside_->WriteChipBlock(out);
}

bool CAdvStageLayer::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply, platform::FieldSink* sink) {
  // A pos past the end fails here instead of forming an invalid subspan.
  if (pos > data.size()) return false;
  platform::FieldReader reader(data.subspan(pos), sink);
  static constexpr const char* kCameraNames[3] = {"camera_x", "camera_y", "camera_zoom"};
  float camera[3];
  for (int i = 0; i < 3; ++i) {
    float& value = camera[i];
    if (!reader.Float(value, kCameraNames[i])) return false;
    // A value that is not finite, or larger in size than kCameraLimit, fails the whole block.
    if (!std::isfinite(value) || std::fabs(value) > kCameraLimit) return false;
  }
  uint32_t visible;
  if (!reader.Unsigned(visible, 1, "visible") || visible > 1) return false;
  // Everything is checked before anything changes.
  size_t end = data.size() - reader.Remaining();
  // The children check their blocks in save order with apply false. Each moves end past its own
  // block, and the sink hears their fields too.
  if (!backGroundManager_->ReadBlock(data, end, false, sink) || !charaManager_->ReadBlock(data, end, false, sink) ||
      !outside_->ReadChipBlock(data, end, false, sink))
    return false;
  if (!apply) {
    pos = end;
    return true;
  }
  restoring_ = true;
  // Phases are stopped before the camera is set, so a running move cannot overwrite the restored
  // values. The from values are left alone, because a new move sets them before using them.
  for (int id : {kPhaseCamera, kPhaseMaskScaleOut, kPhaseMaskScaleIn}) StopPhase(id);
  cameraX_ = toX_ = camera[0];
  cameraY_ = toY_ = camera[1];
  cameraZoom_ = toZoom_ = camera[2];
  SetVisible(visible != 0);
  // Opacity is set only for a visible stage; a hidden one keeps its opacity.
  if (visible) SetOpacity(255);
  // The background manager gets the saved camera before its block is applied, so the restored
  // picture is placed by it.
  backGroundManager_->SetCamera(cameraX_, cameraY_, cameraZoom_);
  size_t at = data.size() - reader.Remaining();
  // The apply pass rereads from the same offset without the sink. Its results go unchecked because
  // the same bytes just passed the check.
  backGroundManager_->ReadBlock(data, at, true);
  charaManager_->ReadBlock(data, at, true);
  outside_->ReadChipBlock(data, at, true);
  ApplyCamera();
  restoring_ = false;
  pos = at;
  return true;
}

}  // namespace velmora
