// CComboLayer: a drop-down list (id 74). Clicking the closed list opens it
// over 250 ms (clipped to its growing rectangle), moving over an item
// highlights it, and a click anywhere closes it over 250 ms and reports the
// selected index to the parent: SendCommand(74, a1 = index, a2 = the list).
//
// Children: 0 the white background, 1 the highlight bar, 16 + i item i (a
// string layer for a text item, a sprite for a picture item).
//
// Frame thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layer/FrameLayer.h"

namespace velmora {

inline constexpr int kComboId = 74;
inline constexpr int kComboPhaseOpen = 0;
inline constexpr int kComboPhaseClose = 16;

struct ComboItem {
  int kind = 0;  // 0 text, 1 picture path
  std::string text;
};

class CComboLayer : public CFrameLayer {
 public:
  explicit CComboLayer(CFrameLayer* parent);

  int OnResize(int width, int height) override;
  int OnVisibleChanged(bool shown) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnPhase(CLayerPhase& phase) override;

  // Adds an item and its layer; -1 for a null item, else 1.
  int AddItem(const ComboItem* item);
  int SelectItem(int index);
  void OpenList();
  void CloseList(bool immediately);

  int GetSelectedIndex() const { return selected_; }
  bool IsOpen() const { return open_; }
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  CFrameLayer* GetItemLayer(int index) const { return FindChild(16 + index); }

 private:
  int ItemHeight(int index) const;

  int selected_ = -1;
  bool open_ = false;
  int closedHeight_ = 0;
  int listHeight_ = 0;
  std::vector<ComboItem> items_;
};

}  // namespace velmora
