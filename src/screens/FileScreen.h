// Velmora_FileScreen (id 15): the save and load screen.
//
// Nine pages of ten slots (Save00.sav to Save89.sav; slot n shows as
// number n + 1). Children come from ".\Screen.pak|File|layout.csv": mode
// captions 3/4, slot highlights 16-25, page-tab markers 46-54 and
// highlights 55-63, button highlights 67-69, thumbnails 70-79, last-used
// markers 80-89, date texts 90-99, banners 100-109, slot-number digits
// 110-129, the page digit 130, slot buttons 131-140, page tabs 141-149, and
// the title, exit and close buttons 150-152. Other lines are plain pictures.
//
// Message 0x1000 sets the mode (a1 1 save, 0 load); message 1000 closes the
// screen (250 ms back), as does a right click anywhere. When a transition is
// about to show it (0x10001) it rebuilds the page and greets with
// "sys_save" / "sys_load"; it opens on the page of the last used slot.
//
// Frame thread only.
#pragma once

#include <string>

#include "base/NameMap.h"
#include "layer/ScreenLayer.h"

namespace velmora {

class CInfoLayer;

class Velmora_FileScreen : public CScreenLayer {
 public:
  static constexpr int kId = 15;
  static constexpr const char* kFolder = ".\\Screen.pak|File|";
  static constexpr const char* kBannerFormat = ".\\Screen.pak|File|bunner|%s.png";
  static constexpr const char* kDigitPicture = "number.png";
  static constexpr const char* kSaveSound = ".\\Screen.pak|SystemSE|Save.wav";
  static constexpr const char* kEmptyDate = "---- --/-- --:--:--";
  static constexpr int kMsgMode = 0x1000;
  static constexpr int kMsgClose = 1000;
  static constexpr int kPages = 9;
  static constexpr int kSlotsPerPage = 10;
  static constexpr int kDigitWidth = 14;
  static constexpr int kDigitHeight = 18;
  static constexpr int kTitleScreenId = 0;

  // Child ids.
  static constexpr int kCaptionSave = 3, kCaptionLoad = 4;
  static constexpr int kSlotHighlight = 16, kTabMarker = 46, kTabHighlight = 55;
  static constexpr int kTitleHighlight = 67;
  static constexpr int kThumbnail = 70, kLastUsed = 80, kDate = 90, kBanner = 100, kSlotDigits = 110;
  static constexpr int kPageDigit = 130, kSlotButton = 131, kTabButton = 141;
  static constexpr int kTitleButton = 150, kExitButton = 151, kCloseButton = 152;

  explicit Velmora_FileScreen(CFrameLayer* parent, int id = kId);

  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMouse(int code, LayerParam a1, int x, int y) override;
  int OnVisibleChanged(bool visible) override;

  bool IsSaveMode() const { return saveMode_; }
  int CurrentPage() const { return page_; }
  // Shows page p (0-8) with its slots as the files are now.
  void ShowPage(int page);
  // Saves into or loads slot `slot` (0-89) as its button does.
  void ChooseSlot(int slot);
  // The banner picture name for a scene title ("" for none).
  std::string BannerName(const std::string& title) const;

 protected:
  // Asks a yes/no question in a message box; true on yes.
  virtual bool Ask(const char* text);
  // A system voice through the settings layer.
  virtual void PlayVoice(const char* event);

 private:
  void Close();
  void BackToTitle();
  void SaveSlot(int slot);
  void LoadSlot(int slot);
  void ShowSlot(int k, int slot);
  void ShowDigit(int id, int digit);
  void Show(int id, bool visible);
  CInfoLayer* Info() const;

  bool saveMode_ = false;
  int page_ = 0;
  CFrameLayer* previousFocus_ = nullptr;
  CNameMap<std::string> banners_{64, true};
};

}  // namespace velmora
