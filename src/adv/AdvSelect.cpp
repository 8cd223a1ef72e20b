/*
 * Builds one choice button from its record: a picture, a highlight, a centred caption and a
 * push-button hit area. Entering or leaving the hit area starts a 200 ms phase that fades the
 * highlight and shifts the caption colour, and it updates the parent's active child. A click
 * reports this button's id to the parent. Retire detaches the button while it waits for deletion.
 */
#include "adv/AdvSelect.h"

#include <algorithm>
#include <cstring>

#include "base/AppTime.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"

namespace velmora {

CAdvSelect::CAdvSelect(CFrameLayer* parent, int id, const ChoiceRecord& record, const char* face)
    : CFrameLayer(parent, id), record_(record) {
  SetName("CAdvSelect");
  // The record may come from a save block: keep both fields terminated.
  record_.text[sizeof record_.text - 1] = '\0';
  record_.target[sizeof record_.target - 1] = '\0';
  flags_ |= kLayerVisible | kLayerEnabled;
  opacity_ = 255;

  auto* picture = new CSpriteLayer(this, kPicture);
  const bool hasPicture = picture->LoadImage(kButtonPicture, false);
  // The caption's centring and the hit area both use this size.
  width_ = hasPicture ? picture->GetWidth() : kFallbackWidth;
  height_ = hasPicture ? picture->GetHeight() : kFallbackHeight;
  picture->Move(0, 0);
  picture->SetOpacity(255);
  picture->SetVisible(true);

  highlight_ = new CSpriteLayer(this, kHighlight);
  highlight_->LoadImage(kHighlightPicture, false);
  highlight_->Move(0, 0);
  highlight_->SetOpacity(0);
  highlight_->SetVisible(true);

  caption_ = new CStringLayer(this, kCaption);
  caption_->SetAlignment(kStringKeepFace);
  caption_->SetCellSize(kCaptionCellWidth, kCaptionCellHeight);
  if (face && *face) caption_->SetFace(face);
  caption_->SetStyle(kStringOutline | kStringTwoColourFill);
  caption_->SetOutlineColour(0xFF000000u | kOutlineColour);
  caption_->SetUpperColour(0xFF000000u | kRestColour);
  caption_->SetLowerColour(0xFF000000u | kLowerColour);
  caption_->SetText(record_.text);
  const int textWidth = caption_->GetTextWidth();
  const int textHeight = caption_->GetTextHeight();
  // Integer division rounds toward zero, also for a text wider than the button.
  caption_->SetRectXYWH((width_ - textWidth) / 2, (height_ - textHeight) / 2, textWidth, textHeight);
  caption_->SetOpacity(255);
  caption_->SetVisible(true);

  auto* hitArea = new CPushButtonLayer(this, kHitArea);
  hitArea->SetRectXYWH(0, 0, width_, height_);
  hitArea->SetOpacity(255);
  hitArea->SetVisible(true);
  hitArea->SetEnable(true);
}

uint32_t CAdvSelect::HoverColour(int t) {
  // k runs from 0 to 85 over the phase. For example, t = 100 gives k = 42.
  const uint32_t k = static_cast<uint32_t>(std::clamp(t, 0, kPhaseMs) * 85 / kPhaseMs);
  // Green is 255 - k and red is the low byte of k - 86, that is 170 + k, while blue stays 0xAA. So
  // k = 0 gives 0xAAFFAA and k = 85 gives 0xFFAAAA; the mask drops the wrapped bits above red.
  return ((((255 - k) << 8) | ((k - 86) << 16)) & 0xFFFF55) | 0xAA;
}

uint32_t CAdvSelect::LeaveColour(int t) {
  const uint32_t k = static_cast<uint32_t>(std::clamp(t, 0, kPhaseMs) * 85 / kPhaseMs);
  // This mirrors HoverColour: red is 255 - k and green is 170 + k. So k = 0 gives 0xFFAAAA and k =
  // 85 gives 0xAAFFAA.
  return (((~k << 16) | ((k + 170) << 8)) & 0xFFFF55) | 0xAA;
}

int CAdvSelect::OnCommand(int code, LayerParam a1, LayerParam a2) {
  if (code == kButtonCmdReset) {
    // A keyboard click of the screen ends with a reset of the button.
    return SendLayerCommand(FindChild(kHitArea), kButtonCmdReset, a1, a2);
  }
  if (code != kHitArea) return 0;
  switch (a1) {
    case kButtonEntered:
      // The opposite phase is stopped first so that only one fade writes the highlight.
      StopPhase(kLeavePhase);
      StartPhase(kHoverPhase);
      if (parent_) parent_->SetActiveChildId(id_);
      break;
    case kButtonLeft:
      StopPhase(kHoverPhase);
      StartPhase(kLeavePhase);
      if (parent_) parent_->SetActiveChildId(-1);
      break;
    case kButtonClicked:
      SendLayerCommand(parent_, kCmdClicked, id_, reinterpret_cast<LayerParam>(this));
      break;
    default:
      break;
  }
  return 0;
}

int CAdvSelect::OnPhase(CLayerPhase& phase) {
  if (phase.id != kHoverPhase && phase.id != kLeavePhase) return 0;
  int t = static_cast<int>(GetTimeMs() - phase.startTime);
  // A negative elapsed time is handled like one past 200 ms: the phase stops and the end values
  // are written.
  if (t >= kPhaseMs || t < 0) {
    t = kPhaseMs;
    StopPhase(phase.id);
  }
  const bool hover = phase.id == kHoverPhase;
  // For example, t = 100 gives 127.
  const int rise = t * 255 / kPhaseMs;
  highlight_->SetOpacity(hover ? rise : 255 - rise);
  caption_->SetUpperColour(0xFF000000u | (hover ? HoverColour(t) : LeaveColour(t)));
  return 0;
}

void CAdvSelect::Retire() {
  // With its id set to -1, a lookup by the old index no longer reaches this button.
  id_ = -1;
  StopAllPhases();
  SetVisible(false);
  SetEnable(false);
  MarkForDeletion();
}

}  // namespace velmora
