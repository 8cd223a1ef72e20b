#include "adv/AdvSelectMan.h"

namespace velmora {

// Stands with no buttons until the choices are built.
CAdvSelectMan::CAdvSelectMan(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CAdvSelectMan");
  SetOpacity(0);
  SetEnable(false);
}

CAdvSelectMan::~CAdvSelectMan() = default;

bool CAdvSelectMan::OfferKey(int) { return false; }

void CAdvSelectMan::Clear() { shown_ = false; }

void CAdvSelectMan::WriteBlock(std::vector<uint8_t>& out) const { out.push_back(0); }

bool CAdvSelectMan::ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply) {
  if (pos >= data.size() || data[pos] != 0) return false;
  ++pos;
  if (apply) Clear();
  return true;
}

}  // namespace velmora
