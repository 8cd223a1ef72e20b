/*
 * Builds the title menu from its layout folder and drives it through screen commands and timed
 * phases. Prepare runs Reset, which hides or clears the sprites, recomputes the extras unlock from
 * the route variables and enables the main-menu hit areas. Shown starts the music and phase 0;
 * phase 0 chains to phase 1, and phase 1 chains to the repeating phase 2 and enables input.
 * Hit-area notifications show or hide the highlight nine ids below, and clicks open other screens,
 * swap menus through phases 16 and 17, or close the window. Every animated position is an offset
 * from base_, the child positions recorded once in the constructor.
 */
#include "screens/TitleScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/AppContext.h"
#include "layer/LayerHost.h"
#include "layer/LayerManager.h"
#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "platform/ScreenSize.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "scenario/GameData.h"
#include "scenario/ScenarioContext.h"
#include "screens/ConfigScreen.h"
#include "screens/ExtraBase.h"
#include "screens/ScreenMotion.h"

namespace velmora {

using namespace screenmotion;

namespace {

constexpr int kFirstSprite = 2;
constexpr int kLastSprite = 30;
constexpr int kFirstHit = 31;
constexpr int kLastHit = 39;
constexpr int kHighlightOffset = 9;  // hit area id - 9 = its highlight
constexpr int kExtrasHit = 34;

// The inverse of SineIn: it starts at 1 and falls to 0, so an offset multiplied by it shrinks to
// nothing by the end. For example, t 0 gives 1 and t equal to length gives 0.
double Ease(uint32_t t, uint32_t length) { return 1.0 - SineIn(t, length); }

}  // namespace

Velmora_Title::Velmora_Title(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("Velmora_Title");
  AddFill(this, 1, 0xFFFFFF, {0, 0, kScreenWidth, kScreenHeight});
  AddSprites(this, kFolder, kFirstSprite, kLastSprite);
  AddHitAreas(this, kFolder, kFirstHit, kLastHit);
  // base_ has 40 slots, so ids 1 to 39 fit. A child missing from the layout stores a default
  // point, and its moves then become no-ops because MoveTo finds no child.
  for (int i = 1; i <= kLastHit; ++i) base_[i] = BasePos(FindChild(i));
}

void Velmora_Title::SetOpacity(int id, int opacity) {
  // The clamp lets callers pass raw arithmetic, such as 255 - a, without going out of 0 to 255.
  if (CFrameLayer* child = FindChild(id)) child->SetOpacity(std::clamp(opacity, 0, 255));
}

void Velmora_Title::MoveTo(int id, int x, int y) {
  if (CFrameLayer* child = FindChild(id)) child->Move(x, y);
}

bool Velmora_Title::ItemUsable(int hitAreaId) const {
  auto present = [](int screenId) {
    // A plain screen stands at the ids whose class this build lacks.
    CScreenLayer* screen = FindScreen(screenId);
    return screen && std::strcmp(screen->GetName(), "CScreenLayer") != 0;
  };
  switch (hitAreaId) {
    case 31:
      // The story item needs only some screen at the id, not a real class.
      return FindScreen(kStoryScreenId) != nullptr;
    case 32:
      return present(kFileScreenId);
    case 33:
      return present(kConfigScreenId);
    case kExtrasHit:
      return extrasUnlocked_;
    case 36:
      return present(kGalleryScreenId);
    case 37:
      return present(kSceneScreenId);
    case 38:
      return present(kMusicScreenId);
    default:
      // The exit item (35), the back item (39) and any other id count as always usable.
      return true;
  }
}

void Velmora_Title::EnableHitArea(int id, bool on) {
  // An unusable item stays disabled even when on is true, so Reset and SwitchMenus never enable a
  // dead entry.
  if (CFrameLayer* hit = FindChild(id)) hit->SetEnable(on && ItemUsable(id));
}

void Velmora_Title::Reset() {
  // Sprites 2 to 17 are made visible at opacity 0 so phases 0 and 1 can fade them in; the extras
  // menu 18 to 21 is hidden.
  for (int id = kFirstSprite; id <= 21; ++id) {
    if (CFrameLayer* sprite = FindChild(id)) {
      sprite->SetVisible(id < 18);
      sprite->SetOpacity(0);
    }
  }
  // Highlights are hidden so no hover state survives a return to the title.
  for (int id = 22; id <= kLastSprite; ++id) {
    if (CFrameLayer* sprite = FindChild(id)) sprite->SetVisible(false);
  }
  extrasUnlocked_ = false;
  if (CScenarioContext* context = AppContext().scriptContext) {
    // One route variable equal to 1 is enough; without a script context the extras stay locked.
    for (size_t i = 0; i < kHeroineCount; ++i) extrasUnlocked_ |= context->GetVariable(RouteVariable(i)) == 1;
  }
  // Only the main menu hit areas 31 to 35 are enabled; 36 to 39 belong to the hidden extras menu.
  for (int id = kFirstHit; id <= kLastHit; ++id) EnableHitArea(id, id <= 35);
  // The whole screen takes no input until phase 1 finishes and re-enables it.
  SetEnable(false);
}

void Velmora_Title::Shown() {
  SetEnable(false);
  PlayMusic(kMusic, 2000);
  if (CScenarioContext* context = AppContext().scriptContext) context->DestroyNested();
  // Posted, not sent, so receivers handle it later in the message loop.
  PostLayerMessage(BroadcastTarget(), kBroadcastTitleShown, 0, 0);
  StartPhase(0);
}

int Velmora_Title::OnCommand(int code, LayerParam a1, LayerParam) {
  if (code == kScreenCmdPrepare) {
    Reset();
    return 1;
  }
  if (code == kScreenCmdShown) {
    Shown();
    return 1;
  }
  // Commands outside 31 to 39 are not this screen's and report 0 as unhandled.
  if (code < kFirstHit || code > kLastHit) return 0;
  switch (a1) {
    case kButtonEntered:
      // A hit area's highlight is nine ids lower; for example, hit 31 maps to sprite 22 and hit 39
      // to sprite 30.
      if (CFrameLayer* highlight = FindChild(code - kHighlightOffset)) {
        highlight->SetOpacity(255);
        highlight->SetVisible(true);
      }
      return 1;
    case kButtonLeft:
      if (CFrameLayer* highlight = FindChild(code - kHighlightOffset)) highlight->SetVisible(false);
      return 1;
    case kButtonClicked:
      Click(code);
      return 1;
    default:
      return 0;
  }
}

void Velmora_Title::Click(int id) {
  // Checked again here, so a click cannot act on an item whose screen is absent even if its hit
  // area was left enabled.
  if (!ItemUsable(id)) return;
  switch (id) {
    case 31:
      // Rewound before the 2000 ms fade and masked transition, so the story starts from the
      // beginning.
      if (CScenarioContext* context = AppContext().scriptContext) context->Rewind();
      FadeOutMusic(2000);
      Switch(nullptr, FindScreen(kStoryScreenId), 2000, 0, kStartMask);
      return;
    case 32:
      if (CScreenLayer* file = FindScreen(kFileScreenId))
        file->SendMessage(kMsgLoadMode, 0, reinterpret_cast<LayerParam>(this));
      // The file screen is switched to from the current screen, and the config screen from this
      // screen explicitly; both keep the source visible underneath.
      OpenSubScreen(kFileScreenId, true);
      return;
    case 33:
      if (CScreenLayer* config = FindScreen(kConfigScreenId))
        config->SendMessage(Velmora_ConfigScreen::kMsgSetReturnScreen, 0, reinterpret_cast<LayerParam>(this));
      OpenSubScreen(kConfigScreenId, false);
      return;
    case kExtrasHit:
      SwitchMenus(true);
      return;
    case 35:
      // Only posts WM_CLOSE; the window handles closing in its own message loop.
      if (platform::Window* window = AppContext().window) window->PostMessage(platform::WM_CLOSE);
      return;
    case 36:
      MarkGalleryFreshStart();
      Switch(nullptr, FindScreen(kGalleryScreenId), 500, 0, nullptr);
      return;
    case 37:
      Switch(nullptr, FindScreen(kSceneScreenId), 500, 0, nullptr);
      return;
    case 38:
      Switch(nullptr, FindScreen(kMusicScreenId), 500, 0, nullptr);
      return;
    case 39:
      SwitchMenus(false);
      return;
    default:
      return;
  }
}

void Velmora_Title::OpenSubScreen(int screenId, bool fromCurrent) {
  FadeOutMusic(2000);
  // A null source means the current screen. The final true keeps the source drawn under the opened
  // screen, and the music is faded out over 2000 ms first.
  Switch(fromCurrent ? nullptr : this, FindScreen(screenId), 500, 0, nullptr, true);
}

void Velmora_Title::SwitchMenus(bool toExtras) {
  // Input is disabled until the swap phase ends and turns it back on.
  SetEnable(false);
  // Both menus, 13 to 21, are made visible because the swap fades one out while fading the other
  // in.
  for (int id = 13; id <= 21; ++id) {
    if (CFrameLayer* sprite = FindChild(id)) sprite->SetVisible(true);
  }
  // A highlight whose hit area goes off would never see the pointer leave.
  for (int id = 22; id <= kLastSprite; ++id) {
    if (CFrameLayer* sprite = FindChild(id)) sprite->SetVisible(false);
  }
  // The main menu's hit areas go on exactly when the extras menu's go off; EnableHitArea still
  // keeps unusable items off.
  for (int id = kFirstHit; id <= 35; ++id) EnableHitArea(id, !toExtras);
  for (int id = 36; id <= kLastHit; ++id) EnableHitArea(id, toExtras);
  // Both swap phases are stopped before one starts, so a swap already running cannot keep
  // animating against the new one.
  StopPhase(16);
  StopPhase(17);
  StartPhase(toExtras ? 16 : 17);
}

int Velmora_Title::OnPhase(CLayerPhase& phase) {
  const uint32_t t = PhaseTime(phase);
  switch (phase.id) {
    case 0: {
      // Elapsed time is clamped to 1000 ms. For example, at t 500 the alpha is 127, e is about
      // 0.293, sprite 9 sits 58 px below its base, and sprites 4 and 12 are scaled by about 1.15.
      const uint32_t c = std::min<uint32_t>(t, 1000);
      const double e = Ease(c, 1000);
      const int alpha = static_cast<int>(c * 255 / 1000);
      SetOpacity(2, alpha);
      MoveTo(9, BaseX(9), BaseY(9) + static_cast<int>(200 * e));
      SetOpacity(9, alpha);
      for (int id : {4, 12}) {
        if (CSpriteLayer* sprite = Sprite(this, id)) {
          const float scale = static_cast<float>(1 + 0.5 * e);
          sprite->SetMagnification(scale, scale);
        }
        SetOpacity(id, alpha);
      }
      // The chain relies on the phase firing at or past 1000 ms; sprites end at full opacity, base
      // position and scale 1.
      if (t >= 1000) {
        StopPhase(0);
        StartPhase(1);
      }
      return 0;
    }
    case 1: {
      const uint32_t c = std::min<uint32_t>(t, 800);
      // Five staggered slots start 100 ms apart and each lasts 300 ms; slot 4 runs from 400 to 700
      // ms, inside the 800 ms phase.
      for (int i = 0; i < 5; ++i) {
        const int64_t raw = static_cast<int64_t>(c) - 100 * i;
        // A slot that has not started is skipped and left at the opacity 0 set by Reset.
        if (raw < 0) continue;
        const uint32_t ti = static_cast<uint32_t>(std::min<int64_t>(raw, 300));
        const double ei = Ease(ti, 300);
        const int alpha = static_cast<int>(ti * 255 / 300);
        if (i < 4) {
          // Sprites 5 and 8 slide in from 50 px right of base, and sprites 6 and 7 from 50 px
          // left.
          const int sign = (i == 0 || i == 3) ? 1 : -1;
          MoveTo(5 + i, BaseX(5 + i) + sign * static_cast<int>(50 * ei), BaseY(5 + i));
          SetOpacity(5 + i, alpha);
        }
        // Menu items 13 to 17 start 50 px left of base and slide right into place.
        MoveTo(13 + i, BaseX(13 + i) - static_cast<int>(50 * ei), BaseY(13 + i));
        // Item 16, the extras entry, divides by 600 while locked, so it stops at half opacity (127
        // at ti 300) to look disabled.
        SetOpacity(13 + i, i == 3 && !extrasUnlocked_ ? static_cast<int>(ti * 255 / 600) : alpha);
      }
      const double e = Ease(c, 800);
      const int alpha = static_cast<int>(c * 255 / 800);
      // Sprite 10 rises from 100 px below its base, and sprite 11 slides in from 50 px to the
      // right.
      MoveTo(10, BaseX(10), BaseY(10) + static_cast<int>(100 * e));
      SetOpacity(10, alpha);
      MoveTo(11, BaseX(11) + static_cast<int>(50 * e), BaseY(11));
      SetOpacity(11, alpha);
      // Input is enabled only here, so clicks during the entrance animation are ignored.
      if (t >= 800) {
        StopPhase(1);
        StartPhase(2);
        SetEnable(true);
      }
      return 0;
    }
    case 2: {
      const uint32_t c = std::min<uint32_t>(t, 2000);
      // sin over 0 to pi makes the glow go 0, then 255 at 1000 ms, then back to 0 at 2000 ms.
      SetOpacity(3, static_cast<int>(std::sin(c * std::numbers::pi / 2000) * 255));
      if (t >= 2000) StartPhase(2);  // again from the start
      return 0;
    }
    case 16:
    case 17: {
      const bool toExtras = phase.id == 16;
      const uint32_t c = std::min<uint32_t>(t, 400);
      // Five slots start 50 ms apart and each lasts 150 ms; the last ends at 350 ms, inside the
      // 400 ms phase.
      for (int i = 0; i < 5; ++i) {
        const int64_t raw = static_cast<int64_t>(c) - 50 * i;
        if (raw < 0) continue;
        const uint32_t ti = static_cast<uint32_t>(std::min<int64_t>(raw, 150));
        const double s = SineIn(ti, 150);
        const int a = static_cast<int>(ti * 255 / 150);
        // Toward the extras, main items 13 to 17 fade out while sliding 50 px right, and extras
        // items 18 to 21 fade in from 50 px left.
        if (toExtras) {
          SetOpacity(13 + i, 255 - a);
          MoveTo(13 + i, BaseX(13 + i) + static_cast<int>(50 * s), BaseY(13 + i));
          if (i < 4) {
            SetOpacity(18 + i, a);
            MoveTo(18 + i, BaseX(18 + i) - static_cast<int>(50 * (1 - s)), BaseY(18 + i));
          }
        } else {
          SetOpacity(13 + i, a);
          MoveTo(13 + i, BaseX(13 + i) + static_cast<int>(50 * (1 - s)), BaseY(13 + i));
          if (i < 4) {
            SetOpacity(18 + i, 255 - a);
            MoveTo(18 + i, BaseX(18 + i) - static_cast<int>(50 * s), BaseY(18 + i));
          }
        }
      }
      // Only the finished phase is stopped; input returns, and the hidden menu stays at opacity 0
      // because the hit areas were already switched.
      if (t >= 400) {
        StopPhase(phase.id);
        SetEnable(true);
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace velmora
