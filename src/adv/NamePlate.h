// CBaseNamePlate and Velmora_CNamePlate: the speaker's name shown as one or
// more plate pictures (story-screen child 7; the backlog makes its own with
// ids 100-102).
//
// CBaseNamePlate is the interface the story screen and the backlog talk to:
// messages 0x20 (disable), 0x21 (enable), 0x800 (SetColour, a1 = colour) and
// ADVMSG_SPEAKER (SetSpeaker, a2 = the name, NUL-terminated Shift-JIS, valid
// only during the call).
//
// Velmora_CNamePlate shows pictures instead of text. Its table
// ".\Screen.pak|NamePlate|nameplate.csv" maps a speaker name (column 0) to a
// picture name (column 1, the picture ".\Screen.pak|NamePlate|<name>.png").
// A name joined from several speakers with the full-width plus is split at
// each plus (on character boundaries) and each part looked up; the found
// parts fill the four plate sprites (ids 0-3) in order, so at most four
// plates show. Sprite 0 is centred on the plate centre; each later one
// follows the one before it: below it with 5 pixels of overlap (stacking
// kStackDown), or to its right (kStackRight). An empty name makes the plate
// transparent (opacity 0); a name without a table row shows nothing; a
// missing table or picture leaves the sprites empty. Colours do not apply to
// pictures: SetColour does nothing.
//
// Frame thread only (or the window thread while the frame thread is paused).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "layer/FrameLayer.h"
#include "res/CsvTable.h"

namespace velmora {

class CSpriteLayer;

class CBaseNamePlate : public CFrameLayer {
 public:
  CBaseNamePlate(CFrameLayer* parent, int id) : CFrameLayer(parent, id) {}

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;

  // The speaker's name (Shift-JIS); null or empty for no speaker.
  virtual void SetSpeaker(const char* name) = 0;
  virtual void SetColour(int colour) = 0;
};

class Velmora_CNamePlate : public CBaseNamePlate {
 public:
  static constexpr const char* kTable = ".\\Screen.pak|NamePlate|nameplate.csv";
  static constexpr const char* kPictureFormat = ".\\Screen.pak|NamePlate|%s.png";
  static constexpr int kId = 7;
  static constexpr int kPlateCount = 4;
  static constexpr int kStackDown = 0;
  static constexpr int kStackRight = 1;
  static constexpr int kStackOverlap = 5;
  // The full-width plus that joins speakers, in Shift-JIS.
  static constexpr std::string_view kJoiner = "\x81\x7B";

  explicit Velmora_CNamePlate(CFrameLayer* parent, int id = kId);

  void SetSpeaker(const char* name) override;
  void SetColour(int colour) override;

  void SetCentre(int x, int y) {
    centreX_ = x;
    centreY_ = y;
  }
  void SetStacking(int stacking) { stacking_ = stacking; }
  // The current speaker ("" when none).
  const std::string& Speaker() const { return speaker_; }
  CSpriteLayer* Plate(int index) const { return plates_[index]; }
  // The table's picture name shown by plate `index` ("" when it shows none).
  const std::string& PlatePicture(int index) const { return pictures_[index]; }

 private:
  // The picture name of a speaker, or null when the table has no row for it.
  const char* LookUp(std::string_view name) const;
  // Puts the picture into the next free plate; false when all are used.
  bool AddPlate(const char* picture);

  CCsvTable table_;
  std::string speaker_;
  int centreX_ = 0;
  int centreY_ = 0;
  int stacking_ = kStackDown;
  int used_ = 0;
  std::array<CSpriteLayer*, kPlateCount> plates_{};  // owned as children
  std::array<std::string, kPlateCount> pictures_;
};

}  // namespace velmora
