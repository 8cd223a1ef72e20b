// The eight emotion marks of the character frames. Each animates in phase 0,
// which restarts itself at the end of its period:
//
//   CCharaParticle1Emotion     restarts every 250 ms, draws nothing
//   CCharaQuestionEmotion      every 500 ms between x + 20 upright and x - 20 turned 40 degrees
//   CCharaIndignationEmotion   every 500 ms between (x, y) and (x + 40, y + 50)
//   CCharaIndignation2Emotion  every 500 ms one of two pictures, chosen by the program's
//                              random generator, rises outward and fades out over 500 ms
//   CCharaSweatEmotion         once: drops 50 px and fades out over 1000 ms
//   CCharaSweat2Emotion        every 500 ms the other of two pictures
//   CCharaThunderEmotion       every 250 ms between (x, y) and (x + 40, y + 50)
//   CCharaGladEmotion          every 500 ms the other of two pictures
//
// Frame thread only.
#pragma once

#include "adv/CharaBaseEmotion.h"

namespace velmora {

class CCharaParticle1Emotion : public CCharaBaseEmotion {
 public:
  explicit CCharaParticle1Emotion(CFrameLayer* parent);
  int OnPhase(CLayerPhase& phase) override;
};

// Two places taken in turn; the second one may also be turned.
class CCharaToggleEmotion : public CCharaBaseEmotion {
 public:
  CCharaToggleEmotion(CFrameLayer* parent, const char* fileName, uint32_t periodMs, float x0, float y0, float x1,
                      float y1, float turn1);
  int OnPhase(CLayerPhase& phase) override;

 protected:
  void PlacePictures() override;

 private:
  C3DSpriteLayer* picture_;
  uint32_t period_;
  float x0_, y0_, x1_, y1_, turn1_;
};

class CCharaQuestionEmotion : public CCharaToggleEmotion {
 public:
  explicit CCharaQuestionEmotion(CFrameLayer* parent);
};

class CCharaIndignationEmotion : public CCharaToggleEmotion {
 public:
  explicit CCharaIndignationEmotion(CFrameLayer* parent);
};

class CCharaThunderEmotion : public CCharaToggleEmotion {
 public:
  explicit CCharaThunderEmotion(CFrameLayer* parent);
};

class CCharaIndignation2Emotion : public CCharaBaseEmotion {
 public:
  static constexpr uint32_t kPeriodMs = 500;

  explicit CCharaIndignation2Emotion(CFrameLayer* parent);
  int OnPhase(CLayerPhase& phase) override;
  void Stop() override;

 protected:
  void PlacePictures() override;

 private:
  // Phase 1 + i is the rise of picture i.
  void PlaceRise(int i, uint32_t elapsed);
  C3DSpriteLayer* pictures_[2];
};

class CCharaSweatEmotion : public CCharaBaseEmotion {
 public:
  static constexpr uint32_t kLengthMs = 1000;

  explicit CCharaSweatEmotion(CFrameLayer* parent);
  int OnPhase(CLayerPhase& phase) override;

 protected:
  void PlacePictures() override;

 private:
  C3DSpriteLayer* picture_;
  float drop_ = 0;
};

// Two pictures shown in turn (sweat 2, glad).
class CCharaAlternateEmotion : public CCharaBaseEmotion {
 public:
  CCharaAlternateEmotion(CFrameLayer* parent, const char* fileName1, const char* fileName2);
  int OnPhase(CLayerPhase& phase) override;

 protected:
  void PlacePictures() override;

 private:
  C3DSpriteLayer* pictures_[2];
};

class CCharaSweat2Emotion : public CCharaAlternateEmotion {
 public:
  explicit CCharaSweat2Emotion(CFrameLayer* parent);
};

class CCharaGladEmotion : public CCharaAlternateEmotion {
 public:
  explicit CCharaGladEmotion(CFrameLayer* parent);
};

}  // namespace velmora
