/*
 * Keeps a mark's position, y-offset and scale and passes them on to the pictures. Changing the
 * position or y-offset re-places the pictures through the subclass's PlacePictures, while changing
 * the scale re-magnifies the 3D sprite children directly.
 */
#include "adv/CharaBaseEmotion.h"

#include <string>

#include "base/AppTime.h"
#include "layer/Sprite3DLayer.h"

namespace velmora {

CCharaBaseEmotion::CCharaBaseEmotion(CFrameLayer* parent) : CFrameLayer(parent, kLayerId) {
  SetName("CCharaBaseEmotion");
  SetOpacity(255);
  SetVisible(true);
}

void CCharaBaseEmotion::SetPosition(float x, float y, float z) {
  x_ = x;
  y_ = y;
  z_ = z;
  PlacePictures();
}

void CCharaBaseEmotion::SetScale(float scale) {
  scale_ = scale;
  // Only children that are 3D sprites are rescaled, and their positions are left as they are.
  for (int i = 0; i < GetChildCount(); ++i) {
    if (auto* picture = dynamic_cast<C3DSpriteLayer*>(GetChildAt(i))) {
      picture->SetMagnification(kPictureScale * scale_, kPictureScale * scale_);
    }
  }
}

void CCharaBaseEmotion::SetYOffset(float offset) {
  yOffset_ = offset;
  PlacePictures();
}

C3DSpriteLayer* CCharaBaseEmotion::AddPicture(int id, const char* fileName) {
  auto* picture = new C3DSpriteLayer(this, id);
  picture->SetRectXYWH(0, 0, 0, 0);
  picture->LoadImage((std::string(kPictureFolder) + fileName).c_str(), false);
  // The picture is centred on its offsets, so the layer itself stays at the origin.
  picture->SetRectXYWH(0, 0, picture->GetWidth(), picture->GetHeight());
  picture->SetMagnification(kPictureScale * scale_, kPictureScale * scale_);
  picture->SetOpacity(255);
  picture->SetVisible(true);
  return picture;
}

void CCharaBaseEmotion::PutPicture(C3DSpriteLayer* picture, float x, float y, bool withYOffset) const {
  if (!picture) return;
  picture->offsetX = x;
  picture->offsetY = y;
  // A picture placed without the y-offset gets 0 there rather than keeping its old value.
  picture->extraOffsetY = withYOffset ? yOffset_ : 0.0f;
  picture->depthZ = z_;
}

uint32_t CCharaBaseEmotion::Elapsed(const CLayerPhase& phase) { return GetTimeMs() - phase.startTime; }

}  // namespace velmora
