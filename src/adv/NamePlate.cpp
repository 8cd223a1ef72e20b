/*
 * Routes the story screen's and the backlog's messages to a name plate and, in the picture
 * variant, turns a speaker name into up to four plate sprites. OnMessage maps message codes to
 * SetEnable, SetColour and SetSpeaker. SetSpeaker clears every plate, splits the name at the
 * Shift-JIS joiner and looks each part up in the CSV table. It hands each picture found to
 * AddPlate, which fills plates_ in order and places each plate relative to the one before it.
 * used_ counts the filled plates and is reset by SetSpeaker before any AddPlate.
 */
#include "adv/NamePlate.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "layer/SpriteLayer.h"
#include "platform/TextEncoding.h"
#include "scenario/AdvMessage.h"

namespace velmora {

// Returns 0 for every code, handled or not.
int CBaseNamePlate::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case 0x20:
      SetEnable(false);
      break;
    case 0x21:
      SetEnable(true);
      break;
    case 0x800:
      SetColour(static_cast<int>(a1));
      break;
    case ADVMSG_SPEAKER:
      SetSpeaker(reinterpret_cast<const char*>(a2));
      break;
    default:
      break;
  }
  return 0;
}

Velmora_CNamePlate::Velmora_CNamePlate(CFrameLayer* parent, int id) : CBaseNamePlate(parent, id), table_(kTable) {
  SetName("Velmora Name Plate");
  for (int i = 0; i < kPlateCount; ++i) plates_[i] = new CSpriteLayer(this, i);
}

void Velmora_CNamePlate::SetColour(int) {}

// A linear scan; the first row whose column 0 matches wins, so a later duplicate name is never
// reached.
const char* Velmora_CNamePlate::LookUp(std::string_view name) const {
  for (int row = 0; row < table_.RowCount(); ++row) {
    if (table_.CellText(row, 0) == name) return table_.Cell(row, 1);
  }
  return nullptr;
}

bool Velmora_CNamePlate::AddPlate(const char* picture) {
  if (used_ >= kPlateCount) return false;
  CSpriteLayer* plate = plates_[used_];
  char path[512];
  // snprintf cuts a path longer than 511 bytes instead of writing past the buffer.
  std::snprintf(path, sizeof path, kPictureFormat, picture);
  plate->LoadImage(path, false);
  plate->SetOpacity(255);
  plate->SetVisible(true);
  // The first plate is centred: a centre of (400, 300) and a 200×40 picture give (300, 280).
  int x = centreX_ - plate->GetWidth() / 2;
  int y = centreY_ - plate->GetHeight() / 2;
  // Later plates ignore the centre and follow the previous plate's rectangle; stacking down from a
  // bottom of 320 gives y = 315.
  if (used_ > 0) {
    LayerRect previous;
    plates_[used_ - 1]->GetRect(previous);
    if (stacking_ == kStackRight) {
      x = previous.right;
      y = previous.top;
    } else {
      x = previous.left;
      y = previous.bottom - kStackOverlap;
    }
  }
  plate->Move(x, y);
  pictures_[used_] = picture;
  ++used_;
  return true;
}

void Velmora_CNamePlate::SetSpeaker(const char* name) {
  for (int i = 0; i < kPlateCount; ++i) {
    plates_[i]->ClearImage();
    pictures_[i].clear();
  }
  used_ = 0;
  speaker_.clear();
  // Plates are cleared before this test, so an empty name leaves nothing from the last speaker.
  if (!name || !*name) {
    SetOpacity(0);
    return;
  }
  speaker_ = name;

  // Cut at each full-width plus that starts a character: the second byte of
  // a double-byte character may equal the plus's first byte.
  std::vector<std::string_view> parts;
  const std::string_view text = speaker_;
  size_t partStart = 0;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, kJoiner.size()) == kJoiner) {
      parts.push_back(text.substr(partStart, i - partStart));
      i += kJoiner.size();
      partStart = i;
    } else if (platform::IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
      i += 2;
    } else {
      ++i;
    }
  }
  // Without a joiner the whole name is looked up; on a miss the layer's opacity stays as it was.
  if (parts.empty()) {
    if (const char* picture = LookUp(text)) {
      AddPlate(picture);
      SetOpacity(255);
    }
    return;
  }
  parts.push_back(text.substr(partStart));
  for (std::string_view part : parts) {
    const char* picture = LookUp(part);
    // Parts without a table row are skipped, and the loop stops once AddPlate reports all four
    // plates used; opacity rises even if no part was found.
    if (picture && !AddPlate(picture)) break;
  }
  SetOpacity(255);
}

}  // namespace velmora
