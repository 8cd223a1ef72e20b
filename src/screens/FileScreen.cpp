/*
 * Runs the save and load screen. The constructor builds the pictures, the per-slot date texts, the
 * hit areas and a map from scene title to banner. ShowPage fills each slot of a page from its save
 * header and thumbnail. OnCommand rebuilds the page on prepare and routes button events to
 * highlights, slot choice, page tabs, and the title, exit and close buttons. ChooseSlot saves or
 * loads and then redraws the page so that dates, thumbnails and the last-used marker match the
 * files. Key focus is taken while the screen is visible and handed back when it hides.
 */
#include "screens/FileScreen.h"

#include <cstdio>

#include "adv/GameSave.h"
#include "adv/InfoLayer.h"
#include "base/AppContext.h"
#include "gfx/TextureCache.h"
#include "layer/LayerCodes.h"
#include "layer/LayerHost.h"
#include "layer/LayerManager.h"
#include "layer/MsgboxLayer.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "scenario/GameData.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

namespace {

// 上書きしてよろしいですか？
constexpr const char* kOverwriteAsk =
    "\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
// ロードしますか？
constexpr const char* kLoadAsk = "\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";
// タイトルに戻ってよろしいですか？
constexpr const char* kTitleAsk =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xC9\x96\xDF\x82\xC1\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7"
    "\x82\xA9\x81\x48";
constexpr int kCloseMs = 250;
constexpr int kTitleMs = 1000;
constexpr int kTitleKind = 3;

}  // namespace

Velmora_FileScreen::Velmora_FileScreen(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_FileScreen");
  // Ids 1-89 are sprites, 90-99 are string layers for the dates, 100-130 are sprites again, and
  // 131-152 are hit areas.
  AddSprites(this, kFolder, 1, kDate - 1);
  for (int k = 0; k < kSlotsPerPage; ++k) {
    auto* date = new CStringLayer(this, kDate + k);
    date->SetRect(LayoutRect(kFolder, kDate + k));
    date->SetStyle(kStringShadow | kStringTwoColourFill);
    date->SetAlignment(kStringCentreX | kStringCentreY);
    date->SetShadowColour(0);
    date->SetCellSize(10, 21);
    date->SetOpacity(255);
    date->SetVisible(true);
  }
  AddSprites(this, kFolder, kBanner, kPageDigit);
  AddHitAreas(this, kFolder, kSlotButton, kCloseButton);
  // Each scene title maps to a banner picture name; ShowSlot looks up the title read from a save
  // header.
  for (const SceneBanner& banner : SceneBanners()) banners_.Insert(banner.sceneTitle, new std::string(banner.banner));
  for (int id : {kSlotHighlight, kTabHighlight}) {
    for (int i = 0; i < kSlotsPerPage; ++i) Show(id + i, false);
  }
  for (int i = 0; i < 3; ++i) Show(kTitleHighlight + i, false);
}

CInfoLayer* Velmora_FileScreen::Info() const { return dynamic_cast<CInfoLayer*>(FindScreen(kIdInfoLayer)); }

void Velmora_FileScreen::PlayVoice(const char* event) {
  if (CInfoLayer* info = Info()) info->PlaySystemVoice(event);
}

void Velmora_FileScreen::Show(int id, bool visible) {
  if (CFrameLayer* child = FindChild(id)) child->SetVisible(visible);
}

// The digit sheet has four digits per row in 14 x 18 cells. For example, digit 6 is column 2, row
// 1, giving the rect (28, 18)-(42, 36).
void Velmora_FileScreen::ShowDigit(int id, int digit) {
  if (CSpriteLayer* sprite = Sprite(this, id)) {
    const int left = (digit % 4) * kDigitWidth, top = (digit / 4) * kDigitHeight;
    sprite->SetSourceRect({left, top, left + kDigitWidth, top + kDigitHeight});
  }
}

std::string Velmora_FileScreen::BannerName(const std::string& title) const {
  const std::string* name = banners_.Find(std::string_view(title));
  return name ? *name : std::string();
}

// The header time holds years since 1900 and months from 0, so 1900 and 1 are added for display.
// An unused slot shows kEmptyDate.
void Velmora_FileScreen::ShowSlot(int k, int slot) {
  int32_t time[9];
  std::string title;
  int32_t type = 0;
  const std::string path = SlotPath(slot);
  const bool used = ReadSaveHeader(path.c_str(), time, title, type);
  char text[64];
  if (used) {
    std::snprintf(text, sizeof text, "%04d %02d/%02d %02d:%02d:%02d", time[kTimeYear] + 1900, time[kTimeMonth] + 1,
                  time[kTimeDay], time[kTimeHour], time[kTimeMin], time[kTimeSec]);
  } else {
    std::snprintf(text, sizeof text, "%s", kEmptyDate);
  }
  if (auto* date = dynamic_cast<CStringLayer*>(FindChild(kDate + k))) date->SetText(text);

  // A banner shows only for a used slot whose title is in the map. The image is cleared first so a
  // slot that changed does not keep an old picture.
  const std::string banner = used ? BannerName(title) : std::string();
  if (CSpriteLayer* sprite = Sprite(this, kBanner + k)) {
    char name[128];
    std::snprintf(name, sizeof name, kBannerFormat, banner.c_str());
    const bool shown = !banner.empty();
    sprite->ClearImage();
    if (shown) sprite->LoadImage(name, false);
    sprite->SetVisible(shown);
  }
  if (CSpriteLayer* sprite = Sprite(this, kThumbnail + k)) {
    const std::string picture = ThumbnailPath(slot);
    sprite->ClearImage();
    // A new thumbnail of the same name must not come from the cache.
    if (CTextureCache* cache = AppContext().textureCache) cache->Forget(picture.c_str());
    const bool shown = used && platform::FileExists(picture);
    if (shown) sprite->LoadImage(picture.c_str(), false);
    sprite->SetVisible(shown);
  }
  // In load mode empty slots are disabled; in save mode every slot button is enabled.
  if (CFrameLayer* button = FindChild(kSlotButton + k)) button->SetEnable(used || saveMode_);
  // The last-used marker shows only on a used slot that matches the settings' lastSaveSlot.
  const int lastSlot = Info() ? Info()->Settings().lastSaveSlot : -1;
  Show(kLastUsed + k, used && slot == lastSlot);

  // The tens digit is hidden below 10. For example, slot 8 shows just "9", while slot 89 shows "9"
  // and "0".
  const int number = slot + 1;
  Show(kSlotDigits + 2 * k, number >= 10);
  ShowDigit(kSlotDigits + 2 * k, number / 10 % 10);
  ShowDigit(kSlotDigits + 2 * k + 1, number % 10);
}

void Velmora_FileScreen::ShowPage(int page) {
  // Out-of-range pages are clamped; for example, 12 becomes 8. Page p shows slots p * 10 to p * 10
  // + 9.
  page_ = std::clamp(page, 0, kPages - 1);
  Show(kCaptionSave, saveMode_);
  Show(kCaptionLoad, !saveMode_);
  for (int i = 0; i < kPages; ++i) Show(kTabMarker + i, i == page_);
  ShowDigit(kPageDigit, page_ + 1);
  for (int k = 0; k < kSlotsPerPage; ++k) ShowSlot(k, page_ * kSlotsPerPage + k);
}

// Answer 0 of the "mbyesno" box counts as yes.
bool Velmora_FileScreen::Ask(const char* text) { return ShowMessageBox(this, "mbyesno", text) == 0; }

// Declining the overwrite question leaves the file and the settings unchanged. The last save slot
// and the thumbnail are written only after a successful save, and the save sound plays only when
// an existing file was replaced.
void Velmora_FileScreen::SaveSlot(int slot) {
  const std::string path = SlotPath(slot);
  const bool overwrite = platform::FileExists(path);
  if (overwrite) {
    PlayVoice("sys_overwrite");
    if (!Ask(kOverwriteAsk)) return;
  }
  PlayVoice("sys_saverun");
  // A failed write is told and leaves no trace of a save.
  if (!SaveGameToSlot(path)) return;
  if (CInfoLayer* info = Info()) info->SetLastSaveSlot(slot);
  WriteThumbnail(ThumbnailPath(slot).c_str());
  if (overwrite) PlaySystemSound(kSaveSound);
}

// The load voice and sound follow only a confirmed, successful load.
void Velmora_FileScreen::LoadSlot(int slot) {
  PlayVoice("sys_loadq");
  if (!Ask(kLoadAsk)) return;
  if (!LoadGameFromSlot(SlotPath(slot))) return;
  PlayVoice("sys_loadrun");
  PlaySystemSound(kSaveSound);
}

// Slots outside 0-89 are ignored. Any slot in range redraws the page, even after a cancel or
// failure, so it shows the files as they now are.
void Velmora_FileScreen::ChooseSlot(int slot) {
  if (slot < 0 || slot >= kPages * kSlotsPerPage) return;
  if (saveMode_) {
    SaveSlot(slot);
  } else {
    LoadSlot(slot);
  }
  ShowPage(page_);
}

void Velmora_FileScreen::Close() { Switch(this, nullptr, kCloseMs, 0, nullptr); }

// The history is cut back to the title screen before switching there, and the title voice starts
// as the switch begins.
void Velmora_FileScreen::BackToTitle() {
  if (!Ask(kTitleAsk)) return;
  CutHistoryBackTo(kTitleScreenId);
  Switch(this, FindScreen(kTitleScreenId), kTitleMs, kTitleKind, nullptr);
  PlayVoice("sys_title");
}

int Velmora_FileScreen::OnMessage(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case kMsgMode:
      // Only a1 == 1 selects save mode; any other value means load.
      saveMode_ = a1 == 1;
      return 1;
    case kMsgClose:
      Close();
      return 1;
    default:
      return CScreenLayer::OnMessage(code, a1, a2);
  }
}

int Velmora_FileScreen::OnCommand(int code, LayerParam a1, LayerParam) {
  if (code == kScreenCmdPrepare) {
    const int last = Info() ? Info()->Settings().lastSaveSlot : -1;
    // The screen opens on the page of the last used slot. For example, slot 37 gives page 3, shown
    // as digit 4; no valid slot gives page 0.
    ShowPage(last >= 0 && last < kPages * kSlotsPerPage ? last / kSlotsPerPage : 0);
    PlayVoice(saveMode_ ? "sys_save" : "sys_load");
    return 1;
  }
  if (code == kScreenCmdShown) {
    TakeKeyFocus();
    return 1;
  }
  // For button codes, a1 carries the button event.
  const int event = static_cast<int>(a1);
  auto highlight = [&](int id) {
    // Only entered and left events change a highlight; clicks leave it as it is.
    if (event == kButtonEntered || event == kButtonLeft) Show(id, event == kButtonEntered);
  };
  if (code >= kSlotButton && code < kSlotButton + kSlotsPerPage) {
    highlight(kSlotHighlight + code - kSlotButton);
    // The button offset is added to the page start; for example, page 2 and button 134 give slot
    // 23.
    if (event == kButtonClicked) ChooseSlot(page_ * kSlotsPerPage + code - kSlotButton);
    return 1;
  }
  if (code >= kTabButton && code < kTabButton + kPages) {
    highlight(kTabHighlight + code - kTabButton);
    if (event == kButtonClicked) ShowPage(code - kTabButton);
    return 1;
  }
  // Ids 150-152 map to highlights 67-69.
  if (code >= kTitleButton && code <= kCloseButton) {
    highlight(kTitleHighlight + code - kTitleButton);
    if (event != kButtonClicked) return 1;
    if (code == kTitleButton) {
      BackToTitle();
    } else if (code == kExitButton) {
      // The exit button posts WM_CLOSE to the window instead of closing the screen.
      if (platform::Window* window = AppContext().window) window->PostMessage(platform::WM_CLOSE);
    } else {
      SendMessage(kMsgClose, 0, 0);
    }
    return 1;
  }
  return 0;
}

int Velmora_FileScreen::OnMouse(int code, LayerParam a1, int x, int y) {
  // A right click closes the screen only while it is visible and enabled; otherwise the base class
  // handles it.
  if (code == kMouseRightDown && IsVisible() && IsEnabled()) {
    SendMessage(kMsgClose, 0, 0);
    return 1;
  }
  return CScreenLayer::OnMouse(code, a1, x, y);
}

int Velmora_FileScreen::OnVisibleChanged(bool visible) {
  const int result = CScreenLayer::OnVisibleChanged(visible);
  if (visible) {
    previousFocus_ = GetKeyFocus();
    TakeKeyFocus();
  } else if (CLayerManager* manager = AppContext().layerManager; manager && manager->GetKeyFocus() == this) {
    manager->SetKeyFocus(previousFocus_);
  }
  return result;
}

}  // namespace velmora
