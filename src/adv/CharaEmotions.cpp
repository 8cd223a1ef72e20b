/*
 * Implements the head marks, each an animation driven from OnPhase; most of them restart phase 0
 * when their period ends, and the factory at the end picks a class by emotion message. Toggle
 * marks move one picture between two offsets, turning it in the second. Alternate marks swap which
 * of two pictures shows, and the sweat drop falls and fades once. The second indignation mark
 * sends a randomly chosen picture into its own rising phase (1 or 2) each period. Each
 * PlacePictures recomputes the positions from the stored state, so SetPosition and SetYOffset also
 * work mid-animation.
 */
#include "adv/CharaEmotions.h"

#include <cmath>
#include <numbers>

#include "base/AppContext.h"
#include "base/AppSystem.h"
#include "layer/Sprite3DLayer.h"
#include "scenario/AdvMessage.h"

namespace velmora {

namespace {

// The program's generator; a fixed one where the program has none (tools, tests).
uint32_t NextRandom() {
  if (CAppSystem* system = AppContext().system) return system->Random().Next();
  // Seeded with 0, so without a program every run draws the same sequence.
  static CMersenneTwister fallback(0);
  return fallback.Next();
}

}  // namespace

CCharaParticle1Emotion::CCharaParticle1Emotion(CFrameLayer* parent) : CCharaBaseEmotion(parent) {
  SetName("CCharaParticle1Emotion");
}

int CCharaParticle1Emotion::OnPhase(CLayerPhase& phase) {
  // This mark has no pictures; it only keeps its phase running in rounds of 250 ms.
  if (phase.id == 0 && Elapsed(phase) >= 250) StartPhase(0);
  return 0;
}

CCharaToggleEmotion::CCharaToggleEmotion(CFrameLayer* parent, const char* fileName, uint32_t periodMs, float x0,
                                         float y0, float x1, float y1, float turn1)
    : CCharaBaseEmotion(parent), period_(periodMs), x0_(x0), y0_(y0), x1_(x1), y1_(y1), turn1_(turn1) {
  picture_ = AddPicture(0, fileName);
}

int CCharaToggleEmotion::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0 || Elapsed(phase) < period_) return 0;
  // Each period flips between the first offset and the second offset with its turn; for the
  // question mark that is 20 to the right unturned, then 20 to the left turned by 40.
  toggle_ ^= 1;
  PlacePictures();
  StartPhase(0);
  return 0;
}

void CCharaToggleEmotion::PlacePictures() {
  const bool second = toggle_ != 0;
  PutPicture(picture_, x_ + (second ? x1_ : x0_), y_ + (second ? y1_ : y0_), true);
  picture_->SetRotation(second ? turn1_ : 0.0f);
}

CCharaQuestionEmotion::CCharaQuestionEmotion(CFrameLayer* parent)
    : CCharaToggleEmotion(parent, "Question.png", 500, 20, 0, -20, 0, 40) {
  SetName("CCharaQuestionEmotion");
}

CCharaIndignationEmotion::CCharaIndignationEmotion(CFrameLayer* parent)
    : CCharaToggleEmotion(parent, "Indignation02.png", 500, 0, 0, 40, 50, 0) {
  SetName("CCharaIndignationEmotion");
}

CCharaThunderEmotion::CCharaThunderEmotion(CFrameLayer* parent)
    : CCharaToggleEmotion(parent, "Thunder.png", 250, 0, 0, 40, 50, 0) {
  SetName("CCharaThunderEmotion");
}

CCharaIndignation2Emotion::CCharaIndignation2Emotion(CFrameLayer* parent) : CCharaBaseEmotion(parent) {
  SetName("CCharaIndignation2Emotion");
  pictures_[0] = AddPicture(0, "Indignation01_1.png");
  pictures_[1] = AddPicture(1, "Indignation01_2.png");
  for (C3DSpriteLayer* picture : pictures_) picture->SetVisible(false);
}

int CCharaIndignation2Emotion::OnPhase(CLayerPhase& phase) {
  if (phase.id == 0) {
    if (Elapsed(phase) < kPeriodMs) return 0;
    // The low bit picks the picture; if that picture is still rising, starting its phase again
    // restarts the rise.
    const int i = static_cast<int>(NextRandom() & 1);
    pictures_[i]->SetVisible(true);
    StartPhase(1 + i);
    PlaceRise(i, 0);
    StartPhase(0);
    return 0;
  }
  if (phase.id == 1 || phase.id == 2) {
    const int i = phase.id - 1;
    const uint32_t t = Elapsed(phase);
    if (t >= kPeriodMs) {
      pictures_[i]->SetVisible(false);
      StopPhase(phase.id);
      return 0;
    }
    PlaceRise(i, t);
  }
  return 0;
}

void CCharaIndignation2Emotion::Stop() {
  StopAllPhases();
  for (C3DSpriteLayer* picture : pictures_) picture->SetVisible(false);
}

void CCharaIndignation2Emotion::PlaceRise(int i, uint32_t elapsed) {
  // s eases from 0 to 1 over the period while the opacity falls linearly: halfway through, s is
  // about 0.71, so the picture is about 68 to the side and 28 up, at an opacity of about 128.
  const float s = std::sin(std::numbers::pi_v<float> / 2 * static_cast<float>(elapsed) / kPeriodMs);
  const float side = i == 0 ? 1.0f : -1.0f;  // picture 1 to the right, picture 2 to the left
  // The rising pictures leave the y-offset out.
  PutPicture(pictures_[i], x_ + side * (40 + 40 * s), y_ - 40 * s, false);
  pictures_[i]->SetOpacity(255 - static_cast<int>(255 * elapsed / kPeriodMs));
}

void CCharaIndignation2Emotion::PlacePictures() {
  for (int i = 0; i < 2; ++i) {
    const CLayerPhase* rise = FindPhase(1 + i);
    // A running rise keeps its elapsed time, so moving the mark mid-rise leaves the picture on its
    // path; otherwise the picture is put at the start.
    PlaceRise(i, rise && !rise->stopped ? Elapsed(*rise) : 0);
  }
}

CCharaSweatEmotion::CCharaSweatEmotion(CFrameLayer* parent) : CCharaBaseEmotion(parent) {
  SetName("CCharaSweatEmotion");
  picture_ = AddPicture(0, "Sweat01.png");
}

int CCharaSweatEmotion::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0) return 0;
  const uint32_t t = Elapsed(phase);
  if (t >= kLengthMs) {
    // At the end the drop is pinned at its full 50 and the opacity at 0 before the phase stops.
    drop_ = 50;
    picture_->SetOpacity(0);
    PlacePictures();
    StopPhase(0);  // runs once
    return 0;
  }
  // Halfway through, the drop is 25 below the mark at about half opacity.
  drop_ = static_cast<float>(t) * 50 / kLengthMs;
  picture_->SetOpacity(255 - static_cast<int>(255 * t / kLengthMs));
  PlacePictures();
  return 0;
}

void CCharaSweatEmotion::PlacePictures() { PutPicture(picture_, x_, y_ + drop_, true); }

CCharaAlternateEmotion::CCharaAlternateEmotion(CFrameLayer* parent, const char* fileName1, const char* fileName2)
    : CCharaBaseEmotion(parent) {
  pictures_[0] = AddPicture(0, fileName1);
  pictures_[1] = AddPicture(1, fileName2);
  pictures_[1]->SetVisible(false);
}

int CCharaAlternateEmotion::OnPhase(CLayerPhase& phase) {
  if (phase.id != 0 || Elapsed(phase) < 500) return 0;
  toggle_ ^= 1;
  // Both pictures stand at the same place; only their visibility alternates.
  pictures_[0]->SetVisible(toggle_ == 0);
  pictures_[1]->SetVisible(toggle_ != 0);
  StartPhase(0);
  return 0;
}

void CCharaAlternateEmotion::PlacePictures() {
  for (C3DSpriteLayer* picture : pictures_) PutPicture(picture, x_, y_, true);
}

CCharaSweat2Emotion::CCharaSweat2Emotion(CFrameLayer* parent)
    : CCharaAlternateEmotion(parent, "Sweat02_1.png", "Sweat02_2.png") {
  SetName("CCharaSweat2Emotion");
}

CCharaGladEmotion::CCharaGladEmotion(CFrameLayer* parent)
    : CCharaAlternateEmotion(parent, "Glad01_1.png", "Glad01_2.png") {
  SetName("CCharaGladEmotion");
}

CCharaBaseEmotion* CreateCharaEmotion(CFrameLayer* parent, int kind) {
  switch (kind) {
    case ADVMSG_EMO_PARTICLE1:
      return new CCharaParticle1Emotion(parent);
    case ADVMSG_EMO_QUESTION:
      return new CCharaQuestionEmotion(parent);
    case ADVMSG_EMO_INDIGNATION1:
      return new CCharaIndignationEmotion(parent);
    case ADVMSG_EMO_INDIGNATION2:
      return new CCharaIndignation2Emotion(parent);
    case ADVMSG_EMO_SWEAT1:
      return new CCharaSweatEmotion(parent);
    case ADVMSG_EMO_SWEAT2:
      return new CCharaSweat2Emotion(parent);
    case ADVMSG_EMO_THUNDER:
      return new CCharaThunderEmotion(parent);
    case ADVMSG_EMO_GLAD:
      return new CCharaGladEmotion(parent);
    default:
      return nullptr;  // NOTE, SIGH: no mark
  }
}

}  // namespace velmora
