// CAdvScreen_Manager: the story-screen manager (layer id 11), the screen
// under the root that is the interpreter's partner. It creates the story
// screen (CAdvScreen, its only child) and routes to it: the interpreter's
// messages, the message-window buttons and the screen commands. It starts
// movies itself.
//
// While shown it is the program's story-screen manager
// (CAppContext::storyScreenManager and the layer manager's), holds the key
// focus, and gives the focus back when hidden.
//
// Frame thread only.
#pragma once

#include <cstdint>

#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"
#include "scenario/ScenarioHost.h"

namespace velmora {

class CAdvScreen;

class CAdvScreen_Manager : public CScreenLayer {
 public:
  static constexpr const char* kMovieFormat = ".\\Movie\\%s.lmf";

  explicit CAdvScreen_Manager(CFrameLayer* parent, int id = kIdAdvManager);
  ~CAdvScreen_Manager() override;

  int OnCommand(int code, LayerParam a1, LayerParam a2) override;
  int OnMessage(int code, LayerParam a1, LayerParam a2) override;
  int OnVisibleChanged(bool visible) override;

  CAdvScreen* Screen() const { return screen_; }
  // What the interpreter talks to: forwards to this layer's SendMessage.
  IStoryScreenManager* Partner() { return &partner_; }
  // Makes this manager the interpreter's partner (done when shown).
  void Register();

 private:
  class PartnerLink final : public IStoryScreenManager {
   public:
    explicit PartnerLink(CAdvScreen_Manager* owner) : owner_(owner) {}
    int SendMessage(int32_t code, int32_t number, const void* data) override;

   private:
    CAdvScreen_Manager* owner_;
  };

  void StartMovie(const char* name);

  CAdvScreen* screen_;
  PartnerLink partner_{this};
  CFrameLayer* previousFocus_ = nullptr;
};

}  // namespace velmora
