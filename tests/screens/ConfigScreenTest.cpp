// The configuration screen driven through the layer manager's input: tabs,
// the option pairs, the bars and the list, the colour page, restoring the
// defaults, closing, and what Config.dat holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "adv/AdvCommands.h"
#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/InfoLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "layer/ComboLayer.h"
#include "layer/LayerManager.h"
#include "layer/LayerTestSupport.h"
#include "layer/ScrollBarLayer.h"
#include "layer/SpriteLayer.h"
#include "layer/StringLayer.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/WindowMessages.h"
#include "scenario/GameData.h"
#include "screens/ColorPicker.h"
#include "screens/ConfigMessageFrame.h"
#include "screens/ConfigScreen.h"
#include "screens/ConfigSoundFrame.h"
#include "screens/ConfigSystemFrame.h"
#include "screens/ConfigTestSupport.h"
#include "screens/ConfigTextPage.h"
#include "screens/ConfigVoicePage.h"
#include "sound/SoundLayer.h"
#include "support/Golden.h"

namespace velmora::test {
namespace {

// Stands for the story-screen manager: records the messages it gets and is
// the screen the configuration returns to.
class RecordingStory : public CScreenLayer {
 public:
  using CScreenLayer::CScreenLayer;
  // Records every message as a (code, a1, a2) triple, with both parameters cut to int.
  int OnMessage(int code, LayerParam a1, LayerParam a2) override {
    messages.emplace_back(code, static_cast<int>(a1), static_cast<int>(a2));
    return 1;
  }
  std::vector<std::tuple<int, int, int>> messages;
};

// Records the font-face broadcasts that reach it.
class FaceListener : public CFrameLayer {
 public:
  using CFrameLayer::CFrameLayer;
  int OnBroadcast(int code, LayerParam, LayerParam a2) override {
    // a2 carries the face name as a char pointer; it is copied into a string at once. The listener
    // returns 0 for every broadcast.
    if (code == kBroadcastFontFace) faces.emplace_back(reinterpret_cast<const char*>(a2));
    return 0;
  }
  std::vector<std::string> faces;
};

class ConfigScreenTest : public ::testing::Test {
 protected:
  ConfigScreenTest() {
    AppContext().layerManager = &scene_.Manager();
    AppContext().window = &window_;
    info_ = new CInfoLayer(Root());
    story_ = new RecordingStory(Root(), kIdAdvManager);
    story_->SetVisible(true);
    Build();
  }
  // Only the window pointer is cleared here.
  ~ConfigScreenTest() override { AppContext().window = nullptr; }

  void Build() {
    // Makes a hidden configuration screen and sets the story as the current screen. The second-run
    // test calls Build again after deleting the first screen.
    config_ = new Velmora_ConfigScreen(Root());
    config_->SetVisible(false);
    scene_.Manager().SetCurrentScreen(story_);
  }
  CFrameLayer* Root() { return scene_.Root(); }
  CLayerManager& Manager() { return scene_.Manager(); }
  ConfigSettings& Settings() { return info_->Settings(); }
  // An ASSERT inside a void helper only returns from the helper, so the calling test goes on after
  // a failed open.
  void Open() { ASSERT_TRUE(OpenConfigScreen(story_, 0, false)); }

  template <typename T>
  T* Frame() {
    // Finds the child by the frame type's kId. It gives null when the child is missing or is of
    // another type.
    return dynamic_cast<T*>(config_->FindChild(T::kId));
  }
  void Mouse(int code, int x, int y) { Manager().RouteMouse(code, 0, x, y); }
  // Moves to the point first, then presses and releases there.
  void Click(int x, int y) {
    Mouse(kMouseMove, x, y);
    Mouse(kMouseLeftDown, x, y);
    Mouse(kMouseLeftUp, x, y);
  }
  void ClickLine(int n) {
    int x, y;
    // The point comes from LayerManager test support for the number given; tests pass control ids
    // such as the tabs 22 to 24.
    LineCentre(n, x, y);
    Click(x, y);
  }
  // Drags a bar's thumb so that its centre lands at screen x `to`.
  void DragBar(CFrameLayer* frame, int id, int to) {
    auto* bar = dynamic_cast<CScrollBarLayer*>(frame->FindChild(id));
    ASSERT_NE(bar, nullptr) << id;
    LayerRect thumb;
    bar->GetThumb()->GetAbsRect(thumb);
    // The press is at the thumb's centre, so it hits the thumb. Only x changes during the drag, so
    // the thumb's centre ends at x = to, and the bar clamps any point beyond its track.
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    Mouse(kMouseMove, x, y);
    Mouse(kMouseLeftDown, x, y);
    Mouse(kMouseMove, to, y);
    Mouse(kMouseLeftUp, to, y);
  }
  int BarPosition(CFrameLayer* frame, int id) {
    auto* bar = dynamic_cast<CScrollBarLayer*>(frame->FindChild(id));
    // -99999 marks a missing bar and lies outside every position the tests expect.
    return bar ? bar->GetPosition() : -99999;
  }
  bool Shown(CFrameLayer* parent, int id) {
    CFrameLayer* child = parent->FindChild(id);
    return child && child->IsVisible();
  }
  // Keeps only the story messages with the given code, in the order they arrived.
  std::vector<std::tuple<int, int, int>> StoryMessages(int code) {
    std::vector<std::tuple<int, int, int>> out;
    for (const auto& m : story_->messages)
      if (std::get<0>(m) == code) out.push_back(m);
    return out;
  }
  // Opens the list with a click, lets it grow, moves over item `item` and
  // clicks again.
  void PickListItem(int item) {
    CComboLayer* list = Frame<Velmora_Config_SoundFrame>()->List();
    ASSERT_NE(list, nullptr);
    // 74 is the list's own id. The 300 ms advance and tick let the opening finish before an item
    // is looked up.
    ClickLine(74);
    clock_.Advance(300);
    Manager().TickLayers();
    ASSERT_TRUE(list->IsOpen());
    LayerRect r;
    list->GetItemLayer(item)->GetAbsRect(r);
    // An item of zero height would not be clickable.
    ASSERT_GT(r.bottom, r.top);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // A second advance and tick let the list finish closing after the pick.
    clock_.Advance(300);
    Manager().TickLayers();
  }

  // Members are built in declaration order and destroyed in reverse. So the clock exists before
  // its scope installs it, and the scene's layers are destroyed before the window, the clock and
  // the game data.
  ScopedConfigGame game_;
  platform::ManualClock clock_{1000};
  platform::ScopedClock clockScope_{clock_};
  platform::HeadlessWindow window_;
  ScopedLayerScene scene_{0x000000};
  CInfoLayer* info_ = nullptr;
  RecordingStory* story_ = nullptr;
  Velmora_ConfigScreen* config_ = nullptr;
};

// Frames 4096 to 4100 are, in order, the system, message and sound frames and then the voice and
// text pages. Only the first three start visible.
TEST_F(ConfigScreenTest, BuildsTheFiveFramesAndEveryControlFromTheLayout) {
  EXPECT_STREQ(config_->GetName(), "Velmora_ConfigScreen");
  EXPECT_EQ(config_->GetId(), 16);
  const int frames[] = {4096, 4097, 4098, 4099, 4100};
  const char* names[] = {"Velmora_Config_SystemFrame", "Velmora_Config_MessageFrame", "Velmora_Config_SoundFrame",
                         "Velmora_Config_VoicePage", "Velmora_Config_TextPage"};
  for (int f = 0; f < 5; ++f) {
    ASSERT_NE(config_->Frame(frames[f]), nullptr) << frames[f];
    EXPECT_STREQ(config_->Frame(frames[f])->GetName(), names[f]);
    EXPECT_EQ(config_->Frame(frames[f])->IsVisible(), f < 3) << frames[f];
  }
  EXPECT_NE(dynamic_cast<CScrollBarLayer*>(config_->Frame(4096)->FindChild(54)), nullptr);
  // The voice page must hold every control from 115 to 128, fourteen ids.
  for (int id = 115; id <= 128; ++id) EXPECT_NE(config_->Frame(4099)->FindChild(id), nullptr) << id;
  EXPECT_NE(dynamic_cast<CColorPicker*>(config_->Frame(4100)->FindChild(190)), nullptr);
  EXPECT_EQ(Frame<Velmora_Config_SoundFrame>()->List()->GetItemCount(), 12);
  EXPECT_EQ(Frame<Velmora_Config_SoundFrame>()->List()->GetId(), 74);
}

TEST_F(ConfigScreenTest, TabsShowTheirFramesAndMarkerAndRefreshEveryControl) {
  Open();
  struct Case {
    int tab;
    std::vector<int> frames;
  };
  const Case cases[] = {{23, {4099}}, {24, {4100}}, {22, {4096, 4097, 4098}}};
  for (const Case& c : cases) {
    // Each tab click refreshes every control from the settings. Opacity 300 comes back clamped to
    // 255, whose bar position is 0, and text speed 3 shows as position 10 - 3 = 7.
    Settings().windowOpacity = 300;  // out of range: the bar clamps it
    Settings().textSpeed = 3;
    ClickLine(c.tab);
    for (int f = 4096; f <= 4100; ++f) {
      const bool shown = std::find(c.frames.begin(), c.frames.end(), f) != c.frames.end();
      EXPECT_EQ(Shown(config_, f), shown) << c.tab << " " << f;
    }
    // Markers 8 to 10 follow tabs 22 to 24, so tab 23 shows marker 9 only.
    for (int m = 8; m <= 10; ++m) EXPECT_EQ(Shown(config_, m), m - 8 == c.tab - 22) << c.tab;
    EXPECT_EQ(BarPosition(config_->Frame(4096), 54), 0) << c.tab;
    EXPECT_EQ(Settings().windowOpacity, 255) << c.tab;
    EXPECT_EQ(BarPosition(config_->Frame(4097), 81), 7) << c.tab;
  }
}

TEST_F(ConfigScreenTest, HoverShowsTheHighlightAndHidesThePlainPicture) {
  Open();
  for (int plain = 5; plain <= 7; ++plain) EXPECT_TRUE(Shown(config_, plain)) << plain;
  for (int plain = 14; plain <= 17; ++plain) EXPECT_TRUE(Shown(config_, plain)) << plain;
  for (int hidden : {11, 12, 13, 18, 19, 20, 21}) EXPECT_FALSE(Shown(config_, hidden)) << hidden;
  int x, y;
  LineCentre(23, x, y);
  Mouse(kMouseMove, x, y);
  EXPECT_TRUE(Shown(config_, 12));
  EXPECT_FALSE(Shown(config_, 6));
  // Moving to a point with no control under it puts the plain picture back.
  Mouse(kMouseMove, 5, 300);
  EXPECT_FALSE(Shown(config_, 12));
  EXPECT_TRUE(Shown(config_, 6));
  LineCentre(28, x, y);
  Mouse(kMouseMove, x, y);
  EXPECT_TRUE(Shown(config_, 21));
  EXPECT_FALSE(Shown(config_, 17));
}

TEST_F(ConfigScreenTest, BarsSendTheStoryScreenOpacityTextSpeedAndVolumes) {
  Open();
  auto* system = config_->Frame(4096);
  auto* message = config_->Frame(4097);
  auto* sound = config_->Frame(4098);
  story_->messages.clear();
  // The thumb moves 42 pixels along the 210-pixel track. Opacity is 255 - 42 * 255 / 210 = 204,
  // and the story screen gets it as the first parameter of code 0x22.
  DragBar(system, 54, 250 + 10 + 42);  // thumb offset 42 of 210
  EXPECT_EQ(Settings().windowOpacity, 255 - 42 * 255 / 210);
  EXPECT_EQ(std::get<1>(StoryMessages(0x22).back()), Settings().windowOpacity);

  // Text speed = 10 - position; the right end is the fastest.
  struct SpeedCase {
    int offset;  // of the thumb on a 220-pixel track
    int speed;
  };
  // The track has ten 22-pixel steps. Offset 66 is position 3, which gives speed 7, and offset 500
  // is clamped to the right end, which gives 0.
  for (const SpeedCase& c : {SpeedCase{220, 0}, SpeedCase{0, 10}, SpeedCase{66, 7}, SpeedCase{500, 0}}) {
    DragBar(message, 81, 680 + 10 + c.offset);
    EXPECT_EQ(Settings().textSpeed, c.speed) << c.offset;
    EXPECT_EQ(std::get<1>(StoryMessages(0x30).back()), c.speed) << c.offset;
  }
  // The auto-speed bar is not reversed: its right end gives 10.
  DragBar(message, 82, 680 + 10 + 220);
  EXPECT_EQ(Settings().autoSpeed, 10);

  struct VolumeCase {
    int bar;
    int32_t ConfigSettings::*field;
    int channel;
  };
  // The bars map to story channels as music 0, voice 1, sound effects 2 and system 3. Code 0x40
  // carries the channel and then the volume.
  const VolumeCase volumes[] = {{70, &ConfigSettings::musicVolume, 0},
                                {71, &ConfigSettings::seVolume, 2},
                                {72, &ConfigSettings::voiceVolume, 1},
                                {73, &ConfigSettings::systemVolume, 3}};
  for (const VolumeCase& c : volumes) {
    // Dragging past the left end gives the floor of -9999.
    DragBar(sound, c.bar, 600);  // beyond the left end
    EXPECT_EQ(Settings().*c.field, -9999) << c.bar;
    const auto sent = StoryMessages(0x40).back();
    EXPECT_EQ(std::get<1>(sent), c.channel) << c.bar;
    EXPECT_EQ(std::get<2>(sent), -9999) << c.bar;
  }
}

TEST_F(ConfigScreenTest, TheSystemVoiceListMapsItemsToChoicesAndARefreshSelectsTheChoice) {
  // Item n maps to values[n]; items 6 and 7 and items 9 and 10 hold swapped choices, and the last
  // item maps to 1000.
  const int32_t values[] = {-1, 0, 1, 2, 3, 4, 6, 5, 7, 9, 8, 1000};
  auto* frame = Frame<Velmora_Config_SoundFrame>();
  for (int item = 0; item < 12; ++item) {
    EXPECT_EQ(SystemVoiceSetting(static_cast<size_t>(item)), values[item]) << item;
    // A combo command carrying the list as a2 acts like a pick made in the list.
    frame->SendCommand(kComboId, item, reinterpret_cast<LayerParam>(frame->List()));
    EXPECT_EQ(Settings().systemVoice, values[item]) << item;
    // A refresh at -1 first moves the selection to item 0, so the next refresh must really select
    // the item.
    Settings().systemVoice = -1;
    frame->SendMessage(Velmora_CBaseConfigFrame::kMsgRefresh, 0, 0);
    Settings().systemVoice = values[item];
    frame->SendMessage(Velmora_CBaseConfigFrame::kMsgRefresh, 0, 0);
    EXPECT_EQ(frame->List()->GetSelectedIndex(), item) << item;
  }
  // Any value not in the table selects item 0.
  for (int32_t other : {55, -7, 10}) {
    Settings().systemVoice = other;
    frame->SendMessage(Velmora_CBaseConfigFrame::kMsgRefresh, 0, 0);
    EXPECT_EQ(frame->List()->GetSelectedIndex(), 0) << other;
  }
}

TEST_F(ConfigScreenTest, PickingAListItemByMouseSetsTheChoice) {
  Open();
  PickListItem(3);
  // Item 3 maps to choice 2 through the table above.
  EXPECT_EQ(Settings().systemVoice, 2);
  EXPECT_FALSE(Frame<Velmora_Config_SoundFrame>()->List()->IsOpen());
}

TEST_F(ConfigScreenTest, OptionPairsSetTheirValuesAndMarkers) {
  Open();
  struct Case {
    int button;
    int32_t ConfigSettings::*field;
    int32_t value;
    int markerOn, markerOff;
  };
  // Each button sets its field, shows its own marker and hides its partner's. The pairs are
  // clicked other side first and then back.
  const Case cases[] = {
      {56, &ConfigSettings::fullScreen, 1, 43, 42},       {55, &ConfigSettings::fullScreen, 0, 42, 43},
      {58, &ConfigSettings::voiceCut, 0, 45, 44},         {57, &ConfigSettings::voiceCut, 1, 44, 45},
      {60, &ConfigSettings::effectSkip, 1, 47, 46},       {59, &ConfigSettings::effectSkip, 0, 46, 47},
      {62, &ConfigSettings::quickLoadConfirm, 0, 49, 48}, {61, &ConfigSettings::quickLoadConfirm, 1, 48, 49},
      {64, &ConfigSettings::nameColours, 0, 51, 50},      {63, &ConfigSettings::nameColours, 1, 50, 51},
      {65, &ConfigSettings::rightClickAction, 1, 52, 53}, {66, &ConfigSettings::rightClickAction, 0, 53, 52},
  };
  auto* system = config_->Frame(4096);
  for (const Case& c : cases) {
    ClickLine(c.button);
    EXPECT_EQ(Settings().*c.field, c.value) << c.button;
    EXPECT_TRUE(Shown(system, c.markerOn)) << c.button;
    EXPECT_FALSE(Shown(system, c.markerOff)) << c.button;
  }
  // Button 84 clears skipReadOnly and moves the message frame's marker from 79 to 80.
  ClickLine(84);
  EXPECT_EQ(Settings().skipReadOnly, 0);
  EXPECT_TRUE(Shown(config_->Frame(4097), 80));
  EXPECT_FALSE(Shown(config_->Frame(4097), 79));
}

TEST_F(ConfigScreenTest, FullScreenTogglesTheWindowOnlyWhenItDiffersAndFollowsBroadcast3) {
  Open();
  platform::WindowMessage m;
  // Drains any queued window messages, so that only messages from the clicks below are seen.
  while (window_.PeekMessage(m, true)) {
  }
  ClickLine(55);  // already a window
  EXPECT_FALSE(window_.PeekMessage(m, true));
  // Only a click that changes the mode posts WM_COMMAND 40003 to the window.
  ClickLine(56);
  ASSERT_TRUE(window_.PeekMessage(m, true));
  EXPECT_EQ(m.message, platform::WM_COMMAND);
  EXPECT_EQ(m.wParam, 40003u);

  // The broadcast's a1 sets fullScreen and the markers without posting to the window.
  Root()->Broadcast(kBroadcastWindowMode, 0, 0);
  EXPECT_EQ(Settings().fullScreen, 0);
  EXPECT_TRUE(Shown(config_->Frame(4096), 42));
  Root()->Broadcast(kBroadcastWindowMode, 1, 0);
  EXPECT_EQ(Settings().fullScreen, 1);
  EXPECT_TRUE(Shown(config_->Frame(4096), 43));
  EXPECT_FALSE(Shown(config_->Frame(4096), 42));
}

TEST_F(ConfigScreenTest, NameColoursBroadcastTheFontFaceAtOnce) {
  auto* listener = new FaceListener(Root(), 500);
  Open();
  // Button 64 sets nameColours to 0 and broadcasts the font face right away, exactly once.
  ClickLine(64);
  ASSERT_EQ(listener->faces.size(), 1u);
  EXPECT_EQ(listener->faces[0], Settings().fontFace);
}

TEST_F(ConfigScreenTest, RestoreDefaultsFromFullScreenGoesBackToAWindowAndReappliesColours) {
  auto* listener = new FaceListener(Root(), 500);
  // The window starts full screen, so restoring the defaults must post the window command to go
  // back.
  ASSERT_TRUE(window_.SetFullScreen(true, {0, 0, 1024, 576}));
  Settings().fullScreen = 1;
  Settings().musicVolume = -100;
  Settings().textSpeed = 1;
  Settings().textColours[0].colour = 0x010203;
  Settings().voiceVolumes[3].volume = -5000;
  Settings().systemVoice = 1000;
  Open();
  platform::WindowMessage m;
  while (window_.PeekMessage(m, true)) {
  }
  ClickLine(25);
  // The expected values are a fresh ConfigSettings with the character tables filled in. Text
  // colour 0 comes from kCast[0], each voice volume is 0 and systemVoice is -1.
  ConfigSettings defaults;
  SetCharacterTables(defaults);
  EXPECT_EQ(Settings().fullScreen, 0);
  EXPECT_EQ(Settings().musicVolume, defaults.musicVolume);
  EXPECT_EQ(Settings().textSpeed, defaults.textSpeed);
  EXPECT_EQ(Settings().textColours[0].colour, kCast[0].textColour);
  EXPECT_EQ(Settings().voiceVolumes[3].volume, 0);
  EXPECT_EQ(Settings().systemVoice, -1);
  ASSERT_TRUE(window_.PeekMessage(m, true));
  EXPECT_EQ(m.message, platform::WM_COMMAND);
  EXPECT_EQ(m.wParam, 40003u);
  EXPECT_TRUE(Shown(config_->Frame(4096), 42));
  EXPECT_FALSE(Shown(config_->Frame(4096), 43));
  // The bars are refreshed too: the music bar equals the volume, and the text-speed bar is at 10
  // minus the speed.
  EXPECT_EQ(BarPosition(config_->Frame(4098), 70), defaults.musicVolume);
  EXPECT_EQ(BarPosition(config_->Frame(4097), 81), 10 - defaults.textSpeed);
  EXPECT_FALSE(listener->faces.empty());
}

TEST_F(ConfigScreenTest, OpeningDisablesTheReturnScreenAndARightClickClosesBackToIt) {
  Open();
  EXPECT_TRUE(config_->IsVisible());
  EXPECT_TRUE(config_->IsEnabled());
  EXPECT_FALSE(story_->IsEnabled());
  EXPECT_EQ(config_->GetReturnScreen(), story_);
  EXPECT_EQ(Manager().GetKeyFocus(), config_);
  // A right press anywhere on the open screen closes it.
  Mouse(kMouseRightDown, 500, 300);
  EXPECT_FALSE(config_->IsVisible());
  EXPECT_TRUE(story_->IsVisible());
  EXPECT_TRUE(story_->IsEnabled());
  EXPECT_EQ(Manager().GetCurrentScreen(), story_);
  EXPECT_TRUE(Manager().ScreenHistory().empty());  // went back, not forward
  // Closing wrote the settings.
  ConfigSettings onDisk;
  SetCharacterTables(onDisk);
  // LoadSettings only succeeds here because closing wrote Config.dat.
  EXPECT_TRUE(LoadSettings(game_.ConfigFile(), onDisk));
}

TEST_F(ConfigScreenTest, ClosingWithTheListOpenKeepsTheChoice) {
  Settings().systemVoice = 4;
  Open();
  ClickLine(74);
  clock_.Advance(100);
  Manager().TickLayers();  // still opening, nothing under the pointer
  ClickLine(28);
  EXPECT_FALSE(config_->IsVisible());
  EXPECT_EQ(Settings().systemVoice, 4);
  // Choice 4 stays at item 5, following the list table.
  EXPECT_EQ(Frame<Velmora_Config_SoundFrame>()->List()->GetSelectedIndex(), 5);
}

TEST_F(ConfigScreenTest, BackToTitleAsksAndOnYesCutsTheHistoryBackToTheTitle) {
  ScopedFakeHost fake;
  // The title is made current, and the transition to the story puts both screens in the history.
  auto* title = new CScreenLayer(Root(), 0);
  title->SetVisible(true);
  Manager().SetCurrentScreen(title);
  ScreenTransitionRequest toStory;
  toStory.to = story_;
  ASSERT_TRUE(StartScreenTransition(toStory));
  Open();
  ASSERT_EQ(Manager().ScreenHistory().size(), 2u);  // title, story
  struct Case {
    int x, y;  // where the box is clicked
    bool leaves;
  };
  // The first point answers the box without leaving, and the second one leaves.
  for (const Case& c : {Case{592, 334, false}, Case{432, 334, true}}) {
    // The modal loop calls this body once per step i. It delivers messages, replays step i of the
    // script for the first four steps, and ticks. Each script moves to the point, nudges one
    // pixel, then presses and releases.
    fake.host.modalBody = [&](int i) {
      const int script[][3] = {{kMouseMove, c.x, c.y},
                               {kMouseMove, c.x + 1, c.y},
                               {kMouseLeftDown, c.x + 1, c.y},
                               {kMouseLeftUp, c.x + 1, c.y}};
      Manager().DeliverMessages();
      if (i < 4) Manager().RouteMouse(script[i][0], 0, script[i][1], script[i][2]);
      Manager().TickLayers();
    };
    ClickLine(26);
    EXPECT_EQ(config_->IsVisible(), !c.leaves) << c.x;
  }
  // Leaving cuts the history back to the title: the story is hidden but enabled again, and the
  // history is empty.
  EXPECT_TRUE(title->IsVisible());
  EXPECT_EQ(Manager().GetCurrentScreen(), title);
  EXPECT_FALSE(story_->IsVisible());
  EXPECT_TRUE(story_->IsEnabled());
  EXPECT_TRUE(Manager().ScreenHistory().empty());
}

TEST_F(ConfigScreenTest, TheTextPageChoosesAnEntryTogglesItsFlagAndStoresPickedColours) {
  Open();
  ClickLine(24);
  auto* page = Frame<Velmora_Config_TextPage>();
  ClickLine(206 + 2);
  EXPECT_EQ(page->Chosen(), 2);
  EXPECT_TRUE(Shown(page, 176));
  EXPECT_FALSE(Shown(page, 174));
  // The picker holds HSV, so its colour is compared after the same round trip.
  EXPECT_EQ(page->Picker()->GetColour(), HsvToRgb(RgbToHsv(kCast[2].textColour)));
  EXPECT_TRUE(Shown(page, 224));
  EXPECT_EQ(page->Sample(2)->GetStyle(), 17);

  ClickLine(225);
  EXPECT_EQ(Settings().textColours[2].enabled, 0);
  EXPECT_FALSE(Shown(page, 224));
  EXPECT_EQ(page->Sample(2)->GetStyle(), 16);

  // A reported colour goes into the chosen entry's setting and into the low 24 bits of its
  // sample's upper colour.
  page->SendMessage(CColorPicker::kMsgColourChanged, 0x123456, 0);
  EXPECT_EQ(Settings().textColours[2].colour, 0x123456u);
  EXPECT_EQ(page->Sample(2)->GetUpperColour() & 0xFFFFFF, 0x123456u);
  ClickLine(206 + 14);  // "デフォルト"
  EXPECT_EQ(Velmora_Config_TextPage::CodeOf(page->Chosen()), kDefaultCode);
  EXPECT_EQ(std::string(page->Sample(14)->GetName()), std::string(kDefaultSampleName));
}

TEST_F(ConfigScreenTest, TheVoicePageSetsEachCharactersVolumeAndPlaysOneOfItsSamples) {
  auto* sound = new CSoundLayer(Root());
  Open();
  ClickLine(23);
  auto* page = Frame<Velmora_Config_VoicePage>();
  // Bar 115 + j belongs to voice entry j; dragging it to x = 0 gives the floor of -9999.
  DragBar(page, 115 + 1, 0);
  EXPECT_EQ(Settings().voiceVolumes[1].volume, -9999);
  const std::vector<SampleVoice> samples = SampleVoices();
  // Each play must name one of the entry's three samples at j * 3 to j * 3 + 2, as a Sound.pak
  // path. The sound layer's voice factor must equal that entry's volume.
  for (int j : {1, 13}) {
    for (int k = 0; k < 6; ++k) {
      const std::string played = page->PlaySample(j);
      bool known = false;
      for (int s = 0; s < 3; ++s) {
        const SampleVoice& v = samples[static_cast<size_t>(j * 3 + s)];
        known |= played == ".\\ADV\\Sound.pak|Voice|" + v.folder + "|" + v.file;
      }
      EXPECT_TRUE(known) << played;
      EXPECT_EQ(sound->GetVoiceFactor(), Settings().voiceVolumes[static_cast<size_t>(j)].volume) << j;
    }
  }
}

TEST(ConfigScreenWithoutLayoutTest, HasNoControlsAndARightClickStillCloses) {
  // The test game is made without a layout, so the screen and its frames exist but hold no
  // controls.
  ScopedConfigGame game(false);
  platform::ManualClock clock(1000);
  platform::ScopedClock scope(clock);
  CLayerManager manager;
  AppContext().layerManager = &manager;
  new CInfoLayer(manager.GetRootLayer());
  auto* from = new CScreenLayer(manager.GetRootLayer(), 0);
  from->SetVisible(true);
  manager.SetCurrentScreen(from);
  auto* config = new Velmora_ConfigScreen(manager.GetRootLayer());
  config->SetVisible(false);
  EXPECT_EQ(config->FindChild(22), nullptr);
  EXPECT_EQ(config->Frame(4096)->FindChild(54), nullptr);
  ASSERT_TRUE(OpenConfigScreen(from, 0, false));
  EXPECT_TRUE(config->IsVisible());
  manager.RouteMouse(kMouseRightDown, 0, 10, 10);
  EXPECT_FALSE(config->IsVisible());
  EXPECT_TRUE(from->IsVisible());
  // The manager is local, so its pointer is cleared from AppContext before the manager goes.
  AppContext().layerManager = nullptr;
}

// Every two-choice option on its other side, every bar at a known place,
// list item 3 and a picked colour, all through the mouse; then the settings
// layer is destroyed and Config.dat holds the values at their offsets.
TEST_F(ConfigScreenTest, PersistenceThroughTheControls) {
  Open();
  // The buttons set full screen 1, voice cut 0, effect skip 1, quick load 0, name colours 0, right
  // click 1 and skip read only 0.
  for (int button : {56, 58, 60, 62, 64, 65, 84}) ClickLine(button);
  DragBar(config_->Frame(4096), 54, 250 + 10 + 42);
  DragBar(config_->Frame(4097), 81, 680 + 10 + 66);
  DragBar(config_->Frame(4097), 82, 1000);
  // Bar 70 moves to offset 22, 71 to 44, 72 to 66 and 73 to 88. The volume is -9999 + offset *
  // 9999 / 220, so music becomes -9999 + 999 = -9000.
  for (int bar = 70; bar <= 73; ++bar) DragBar(config_->Frame(4098), bar, 680 + 10 + 22 * (bar - 69));
  PickListItem(3);
  ClickLine(23);
  DragBar(config_->Frame(4099), 115, 0);
  ClickLine(24);
  ClickLine(206 + 1);
  CColorPicker* picker = Frame<Velmora_Config_TextPage>()->Picker();
  // The hue: press on the ring right of the centre, move below it (hue 270).
  Mouse(kMouseLeftDown, 664 + 150 + 130, 110 + 150);
  Mouse(kMouseMove, 664 + 150, 110 + 150 + 130);
  Mouse(kMouseLeftUp, 664 + 150, 110 + 150 + 130);
  EXPECT_NEAR(picker->GetHsv().hue, 270.0f, 0.01f);
  // The point: press in the triangle, move past its hue corner.
  float xs[3], ys[3];
  picker->Corners(xs, ys);
  Mouse(kMouseLeftDown, 664 + 150, 110 + 150);
  // 814 and 260 are the picker's centre. The point past the hue corner picks the pure hue 270,
  // which is 0x80FF00.
  Mouse(kMouseMove, static_cast<int>(xs[0] + (xs[0] - 814) * 0.1f), static_cast<int>(ys[0] + (ys[0] - 260) * 0.1f));
  Mouse(kMouseLeftUp, 0, 0);
  EXPECT_EQ(Manager().GetCaptureLayer(), nullptr);
  // The right press closes the screen before the settings layer is deleted.
  Mouse(kMouseRightDown, 500, 300);
  Root()->DeleteChildById(kIdInfoLayer);  // writes Config.dat
  Root()->PurgeDeleted();

  const std::string bytes = ReadFile(game_.ConfigFile());
  // The last field checked starts at 65 and takes four bytes.
  ASSERT_GE(bytes.size(), 69u);
  auto at = [&](size_t offset) {
    int32_t v;
    // memcpy reads fields at odd offsets such as 53 and 65 without an unaligned access.
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  };
  struct Field {
    size_t offset;
    int32_t value;
    const char* what;
  };
  // Opacity is 204, text speed 7 from offset 66, auto speed 10, and system voice 2 from list item
  // 3.
  const Field fields[] = {
      {0, 1, "right click"},
      {4, 1, "full screen"},
      {8, 1, "effect skip"},
      {12, 10, "auto speed"},
      {16, 7, "text speed"},
      {20, 0, "skip mode"},
      {24, 0, "voice cut"},
      {28, 0, "quick load"},
      {32, 0, "name colours"},
      {36, -9999 + 22 * 9999 / 220, "music"},
      {40, -9999 + 66 * 9999 / 220, "voice"},
      {44, -9999 + 44 * 9999 / 220, "effects"},
      {48, -9999 + 88 * 9999 / 220, "system"},
      {53, 255 - 42 * 255 / 210, "opacity"},
      {65, 2, "system voice"},
  };
  for (const Field& f : fields) EXPECT_EQ(at(f.offset), f.value) << f.what;
  // Offset 52 is a single byte, which is why opacity sits at the odd offset 53.
  EXPECT_EQ(static_cast<uint8_t>(bytes[52]), 1);  // window buttons

  ConfigSettings onDisk;
  SetCharacterTables(onDisk);
  ASSERT_TRUE(LoadSettings(game_.ConfigFile(), onDisk));
  EXPECT_EQ(onDisk.voiceVolumes[0].volume, -9999);
  // Voice entry 0 holds the floor from bar 115, and text entry 1 holds the pure hue 270.
  EXPECT_EQ(onDisk.textColours[1].colour, 0x80FF00u);
}

// The text page after a colour was picked for entry 1 with the mouse.
TEST_F(ConfigScreenTest, GoldenTextPageAfterPickingAColour) {
  Open();
  ClickLine(24);
  ClickLine(206 + 1);
  Mouse(kMouseLeftDown, 664 + 150 + 130, 110 + 150);
  // From the centre, the point 92 left and 92 down has angle 135 + 180, so the hue becomes 315.
  Mouse(kMouseMove, 664 + 150 - 92, 110 + 150 + 92);
  Mouse(kMouseLeftUp, 0, 0);
  Mouse(kMouseLeftDown, 664 + 150, 110 + 150);
  Mouse(kMouseMove, 664 + 150 + 20, 110 + 150 - 10);
  Mouse(kMouseLeftUp, 0, 0);
  // The pointer is moved to an empty corner, so no control is left hovered in the picture.
  Mouse(kMouseMove, 5, 5);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene_.Render(pixels));
  EXPECT_TRUE(MatchesGoldenArgb("screens", "config_text_page", pixels.data(), kScreenWidth, kScreenHeight));
}

// The system tab with the system-voice list open and item 3 under the pointer.
TEST_F(ConfigScreenTest, GoldenOpenList) {
  Open();
  ClickLine(74);
  clock_.Advance(300);
  Manager().TickLayers();
  CComboLayer* list = Frame<Velmora_Config_SoundFrame>()->List();
  ASSERT_TRUE(list->IsOpen());
  LayerRect r;
  list->GetItemLayer(3)->GetAbsRect(r);
  Mouse(kMouseMove, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Hovering an item of the open list selects it without a click.
  EXPECT_EQ(list->GetSelectedIndex(), 3);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(scene_.Render(pixels));
  EXPECT_TRUE(MatchesGoldenArgb("screens", "config_open_list", pixels.data(), kScreenWidth, kScreenHeight));
}

// A second run (a new settings layer reading Config.dat, a new screen)
// shows the three tabs exactly as the first run left them.
TEST_F(ConfigScreenTest, ASecondRunShowsTheTabsOfTheFirst) {
  // Clicks each tab, moves the pointer away, renders, and ends back on tab 22.
  auto renderTabs = [&] {
    std::vector<std::vector<uint32_t>> pictures;
    for (int tab : {22, 23, 24}) {
      ClickLine(tab);
      Mouse(kMouseMove, 5, 5);
      pictures.emplace_back();
      EXPECT_TRUE(scene_.Render(pictures.back()));
    }
    ClickLine(22);
    return pictures;
  };
  Open();
  for (int button : {56, 60, 64, 84}) ClickLine(button);
  DragBar(config_->Frame(4096), 54, 250 + 10 + 100);
  DragBar(config_->Frame(4097), 81, 680 + 10 + 44);
  DragBar(config_->Frame(4098), 71, 680 + 10 + 150);
  PickListItem(7);
  ClickLine(23);
  DragBar(config_->Frame(4099), 120, 0);
  ClickLine(24);
  ClickLine(206 + 4);
  Frame<Velmora_Config_TextPage>()->SendMessage(CColorPicker::kMsgColourChanged, 0x3060C0, 0);
  ClickLine(225);
  ClickLine(206);  // the chosen entry is no setting: a new screen starts at entry 0
  ClickLine(22);
  const auto first = renderTabs();
  Mouse(kMouseRightDown, 500, 300);

  // Deleting the settings layer writes Config.dat. The new settings layer reads it back, and Build
  // makes a fresh screen.
  Root()->DeleteChildById(Velmora_ConfigScreen::kId);
  Root()->DeleteChildById(kIdInfoLayer);  // writes Config.dat
  Root()->PurgeDeleted();
  info_ = new CInfoLayer(Root());
  Build();
  story_->SetVisible(true);
  story_->SetEnable(true);
  // The story is shown and enabled again and the history emptied, as it was before the first Open.
  Manager().ScreenHistory().clear();
  Open();
  const auto second = renderTabs();
  // The second run's pictures must match the first run's pixel for pixel.
  for (size_t t = 0; t < 3; ++t) EXPECT_TRUE(first[t] == second[t]) << "tab " << t;
}

// The system-sound bar reaches channel 3 of the sound layer through the
// real story screen, which remembers only channels 0-2.
TEST(ConfigScreenStoryTest, VolumesReachTheSoundChannelsThroughTheStoryScreen) {
  ScopedConfigGame game;
  platform::ManualClock clock(1000);
  platform::ScopedClock scope(clock);
  platform::HeadlessWindow window;
  auto manager = std::make_unique<CLayerManager>();
  AppContext().layerManager = manager.get();
  AppContext().window = &window;
  CFrameLayer* root = manager->GetRootLayer();
  new CInfoLayer(root);
  auto* sound = new CSoundLayer(root);
  auto* story = new CAdvScreen_Manager(root);
  auto* config = new Velmora_ConfigScreen(root);
  auto* frame = config->Frame(Velmora_Config_SoundFrame::kId);
  // The story screen's volumes for channels 0 to 2 are saved, to show that the system bar leaves
  // them alone.
  const int before[3] = {story->Screen()->Volume(0), story->Screen()->Volume(1), story->Screen()->Volume(2)};
  auto* systemBar = dynamic_cast<CScrollBarLayer*>(frame->FindChild(73));
  ASSERT_NE(systemBar, nullptr);
  // SetPosition drives the bar without the mouse, and the new volume still reaches the sound
  // layer.
  systemBar->SetPosition(-6000);
  EXPECT_EQ(sound->GetChannelVolume(3), -6000);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(story->Screen()->Volume(c), before[c]) << c;
  dynamic_cast<CScrollBarLayer*>(frame->FindChild(70))->SetPosition(-7000);
  EXPECT_EQ(sound->GetChannelVolume(0), -7000);
  EXPECT_EQ(story->Screen()->Volume(0), -7000);

  // The story window's config button names the story-screen manager as the
  // screen to return to.
  story->SetVisible(true);
  manager->SetCurrentScreen(story);
  // The config command opens the screen and disables the story; Close restores it.
  story->Screen()->OnCommand(ADVCMD_CONFIG, 0, 0);
  EXPECT_EQ(config->GetReturnScreen(), story);
  EXPECT_TRUE(config->IsVisible());
  EXPECT_FALSE(story->IsEnabled());
  config->Close();
  EXPECT_TRUE(story->IsVisible());
  EXPECT_TRUE(story->IsEnabled());
  // The manager and its layers are destroyed before the AppContext pointers are cleared.
  manager.reset();
  AppContext().layerManager = nullptr;
  AppContext().window = nullptr;
}

}  // namespace
}  // namespace velmora::test
