// CAdvSelectMan: the story screen's choices (child 5), up to ten buttons in
// a column, shown at the click wait that follows the choice items.
//
// Frame thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layer/ScreenLayer.h"

namespace velmora {

class CAdvSelectMan : public CScreenLayer {
 public:
  CAdvSelectMan(CFrameLayer* parent, int id);
  ~CAdvSelectMan() override;

  // The choices are on screen: the story screen refuses to advance and keeps
  // the interpreter paused.
  bool IsShown() const { return shown_; }
  // Offers a key press (virtual-key code) to the choices; true when taken.
  bool OfferKey(int key);
  // Frees every button and record at once.
  void Clear();

  // The choices' part of a save (little-endian). ReadBlock reads a block
  // written by WriteBlock from `data` at `pos`; with `apply` false it only
  // checks it. A block cut short or damaged changes nothing and returns
  // false; on success `pos` moves past it.
  void WriteBlock(std::vector<uint8_t>& out) const;
  bool ReadBlock(std::span<const uint8_t> data, size_t& pos, bool apply);

 private:
  bool shown_ = false;
};

}  // namespace velmora
