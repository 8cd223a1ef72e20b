/*
 * Connects the interpreter to the story screen: the partner link feeds the interpreter's messages
 * into this layer, and OnMessage and OnCommand pass them on to the single CAdvScreen child.
 * Window-button codes go to the child as commands, and the remaining codes go to it as messages.
 * Showing the manager registers it and takes the key focus. Hiding it returns the focus, and
 * destroying it unregisters it only where it is still the registered manager.
 */
#include "adv/AdvScreenManager.h"

#include <cstdio>
#include <typeinfo>

#include "adv/AdvCommands.h"
#include "adv/AdvScreen.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "base/StartupSettings.h"
#include "layer/LayerManager.h"
#include "movie/MovieWindow.h"
#include "scenario/AdvMessage.h"
#include "sound/SoundLayer.h"

namespace velmora {

int CAdvScreen_Manager::PartnerLink::SendMessage(int32_t code, int32_t number, const void* data) {
  // The qualified call runs CFrameLayer's SendMessage itself and does not dispatch to any
  // override.
  return owner_->CFrameLayer::SendMessage(code, number, reinterpret_cast<LayerParam>(data));
}

CAdvScreen_Manager::CAdvScreen_Manager(CFrameLayer* parent, int id) : CScreenLayer(parent, id) {
  SetName("CAdvScreen_Manager");
  screen_ = new CAdvScreen(this, 0);
  screen_->SetVisible(true);
}

CAdvScreen_Manager::~CAdvScreen_Manager() {
  // Each registration is cleared only while it still points here, so a manager registered later
  // keeps its place.
  if (AppContext().storyScreenManager == &partner_) AppContext().storyScreenManager = nullptr;
  if (CLayerManager* manager = AppContext().layerManager; manager && manager->GetAdvManager() == this)
    manager->SetAdvManager(nullptr);
}

void CAdvScreen_Manager::Register() {
  AppContext().storyScreenManager = &partner_;
  if (CLayerManager* manager = AppContext().layerManager) manager->SetAdvManager(this);
}

int CAdvScreen_Manager::OnCommand(int code, LayerParam a1, LayerParam a2) {
  switch (code) {
    case ADVCMD_BGM_FADEOUT:
      // The interval screen sends this code (a2 = itself) when it hands over
      // a loaded game: what the save held as playing is heard again.
      if (a2) {
        screen_->ResumeLoadedSounds();
        return 1;
      }
      return screen_->OnCommand(code, a1, a2);
    case ADVCMD_MOVIE_END:
    case ADVCMD_DEACTIVATE:
    case ADVCMD_ACTIVATE:
      return screen_->OnCommand(code, a1, a2);
    default:
      return 0;
  }
}

int CAdvScreen_Manager::OnMessage(int code, LayerParam a1, LayerParam a2) {
  // Button codes go to the screen's OnCommand. Every other code except the movie message goes to
  // its OnMessage.
  const bool button = (code >= ADVCMD_CONFIG && code <= ADVCMD_BUTTON_LAST) || code == ADVCMD_SHOW_WINDOW ||
                      code == ADVCMD_HIDE_WINDOW || (code >= ADVCMD_SKIP_TO_CHOICE && code <= ADVCMD_QUICK_LOAD) ||
                      code == ADVCMD_TITLE;
  if (button) return screen_->OnCommand(code, a1, a2);
  if (code == ADVMSG_MOVIE) {
    StartMovie(reinterpret_cast<const char*>(a2));
    return 1;
  }
  return screen_->OnMessage(code, a1, a2);
}

int CAdvScreen_Manager::OnVisibleChanged(bool visible) {
  CScreenLayer::OnVisibleChanged(visible);
  CLayerManager* manager = AppContext().layerManager;
  if (visible) {
    // The previous focus holder is remembered here. On hide it is restored only if this manager
    // still holds the focus, so a focus moved elsewhere in the meantime stays where it is.
    previousFocus_ = manager ? manager->GetKeyFocus() : nullptr;
    TakeKeyFocus();
    Register();
  } else if (manager && manager->GetKeyFocus() == this) {
    manager->SetKeyFocus(previousFocus_);
  }
  return 0;
}

// The movie screen plays the file, or with movie textures switched off the
// main window's movie window; either sends ADVCMD_MOVIE_END when it is over.
// Without either the movie counts as over at once, so the story does not
// wait for it forever.
void CAdvScreen_Manager::StartMovie(const char* name) {
  char path[512];
  std::snprintf(path, sizeof path, kMovieFormat, name ? name : "");
  CLayerManager* manager = AppContext().layerManager;
  CSoundLayer* sound = manager ? dynamic_cast<CSoundLayer*>(manager->FindScreen(kIdSoundLayer)) : nullptr;
  if (sound) {
    // All four channels are stopped before the movie starts, music included.
    for (int channel = 0; channel < 4; ++channel) sound->StopChannel(channel, true);
  }
  const StartupSettings* settings = AppContext().startupSettings;
  if (settings && settings->bNonMovieTexture && PostMovieWindowPlay(path)) return;
  CScreenLayer* movie = manager ? manager->FindScreen(kIdMovieScreen) : nullptr;
  // A layer under the movie id whose dynamic type is exactly CScreenLayer does not count as a
  // movie screen.
  if (movie && typeid(*movie) != typeid(CScreenLayer)) {
    movie->SendMessage(kMovieMsgStart, reinterpret_cast<LayerParam>(this), reinterpret_cast<LayerParam>(path));
    ScreenTransitionRequest request;
    request.from = this;
    request.to = movie;
    request.durationMs = 500;
    if (StartScreenTransition(request)) return;
  }
  // This is reached when no player took the movie or the transition did not start. The story then
  // runs on at once.
  screen_->ResumeAfterStop();
}

}  // namespace velmora
