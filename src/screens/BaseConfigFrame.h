// Velmora_CBaseConfigFrame: what the five frames of the configuration screen
// share. A frame is a whole-screen screen layer under the configuration
// screen, built once from the screen's layout table (only the lines it
// owns); tabs only show and hide it.
//
// Shown: broadcast 0, take the key focus (the previous holder is
// remembered) and hide the highlights; hidden: broadcast 1 and give the key
// focus back. Message kMsgRefresh puts every control back in line with the
// settings; a scroll bar's position is clamped into its range on the way.
// Hit areas show their highlight while hovered; a click reaches OnClick.
// The settings layer (990) and the story-screen manager (11) are looked up
// under the root when needed, so a frame works without either.
//
// Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "layer/ScreenLayer.h"

namespace velmora {

class CCsvTable;
class CInfoLayer;
class CScrollBarLayer;
class CSpriteLayer;
struct ConfigSettings;

class Velmora_CBaseConfigFrame : public CScreenLayer {
 public:
  static constexpr int kMsgRefresh = 128;
  static constexpr const char* kFolder = ".\\Screen.pak|Config|";
  static constexpr const char* kThumb1 = ".\\Screen.pak|Config|ScrollBar1.png";
  static constexpr const char* kThumb2 = ".\\Screen.pak|Config|ScrollBar2.png";

  Velmora_CBaseConfigFrame(CFrameLayer* parent, int id);

  int OnVisibleChanged(bool visible) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  // A hidden frame skips broadcast 0: its pictures load when it is shown,
  // not each time the screen opens on another tab.
  bool Broadcast(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;

  // Every control from the settings.
  virtual void Refresh() {}

  CInfoLayer* Info() const;
  // Sends a message to the story-screen manager (nothing without one).
  int SendToStory(int code, LayerParam a1, LayerParam a2) const;

 protected:
  // The highlight sprite of a hit area (0: none).
  virtual int HighlightOf(int button) const { return (void)button, 0; }
  virtual void OnClick(int button) { (void)button; }
  // A scroll bar reported its position.
  virtual void OnBar(int bar, int position) { (void)bar, (void)position; }
  void HideHighlights();

  // Children from layout lines [first, last] (from 1): sprites for lines
  // with a picture, hit areas for the others.
  void BuildSprites(const CCsvTable& table, int first, int last);
  void BuildButtons(const CCsvTable& table, int first, int last);
  CScrollBarLayer* BuildBar(const CCsvTable& table, int line, int minimum, int maximum, int step, const char* thumb);
  // Shows the marker of the active side of a two-choice option.
  void ShowChoice(int markerOn, int markerOff);
  void ShowChild(int id, bool shown) const;
  // Places a bar from the settings (clamped; the bar reports it back).
  void SetBar(int id, int position);
  bool HasSettings() const { return Info() != nullptr; }
  ConfigSettings* Settings() const;

  std::vector<int> highlights_;  // every highlight sprite, hidden when shown

 private:
  CFrameLayer* previousFocus_ = nullptr;
};

// The settings layer under the root of `layer`'s tree, or null.
CInfoLayer* FindInfoLayer(const CFrameLayer* layer);
// A root child by id, or null.
CFrameLayer* FindTopLevelScreen(const CFrameLayer* layer, int id);

}  // namespace velmora
