/*
 * Keeps the fixed list of startup screens and builds them in list order under the layer manager's
 * root. For each entry the factory is asked first. When it gives nothing, the bounding id gets a
 * CBoundingLayer and any other id a plain CScreenLayer. The entry's visible flag is applied, and
 * the start layer becomes the manager's current screen when it is reached.
 */
#include "screens/ScreenList.h"

#include "layer/BoundingLayer.h"
#include "layer/LayerManager.h"

namespace velmora {

namespace {

// Order matters beyond drawing: CInfoLayer must precede CSoundLayer, because the factory reads the
// settings layer's volumes while building the sound layer.
constexpr StartupScreen kScreens[] = {
    {kIdInfoLayer, "CInfoLayer", false},
    {kIdSoundLayer, "CSoundLayer", false},
    {kIdStartLayer, "CTestStartLayer", true},
    {kIdAdvManager, "CAdvScreen_Manager", false},
    {1024, "Velmora_Capter_OP", false},
    {1025, "Velmora_Capter_1st", false},
    {1026, "Velmora_Capter_2nd", false},
    {4, "Pelargo_LogoScreen", false},
    {0, "Velmora_Title", false},
    {17, "Velmora_ExtraCG", false},
    {18, "Quenvik_CCGViewScreenLayer", false},
    {14, "Velmora_ExtraScene", false},
    {19, "Velmora_ExtraMusic", false},
    {15, "Velmora_FileScreen", false},
    {16, "Velmora_ConfigScreen", false},
    {kIdMovieScreen, "CMovieTextureScreenLayer", false},
    {kIdIntervalScreen, "CIntervalScreenLayer", false},
    {kIdTransition, "CEffectScreenFrameLayer", false},
    {kIdEndLayer, "CTestEndLayer", false},
    {kIdBoundingLayer, "CBoundingLayer", true},
};

}  // namespace

std::span<const StartupScreen> StartupScreens() { return kScreens; }

void BuildStartupScreens(CLayerManager& manager, const ScreenFactory& factory) {
  CFrameLayer* root = manager.GetRootLayer();
  for (const StartupScreen& entry : kScreens) {
    // An empty std::function tests false, so with no factory every entry becomes a fallback layer.
    CScreenLayer* screen = factory ? factory(root, entry.id) : nullptr;
    if (!screen && entry.id == kIdBoundingLayer) screen = new CBoundingLayer(root, entry.id);
    if (!screen) screen = new CScreenLayer(root, entry.id);
    // Visibility is set here for every entry, factory-made or not, so a class's own constructor
    // visibility is overridden by the table.
    screen->SetVisible(entry.visible);
    // Screens created after the start layer do not change the current screen; the start layer's id
    // appears once in the table.
    if (entry.id == kIdStartLayer) manager.SetCurrentScreen(screen);
  }
}

}  // namespace velmora
