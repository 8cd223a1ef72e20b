// Building a screen's children from its layout table.
//
// A screen's folder (".\Screen.pak|Title|", ...) holds "layout.csv": row n
// (from 1) describes the child with id n; cells 3-6 (from 1) hold x, y,
// width and height, cell 7 a picture file name relative to the folder. A row
// with a picture becomes a sprite (CSpriteLayer::CreateFromLayout), a row
// without one a hit area (CPushButtonLayer::CreateButtonFromLayout). Screens
// that give rows other roles build those rows themselves with the same
// functions. Frame thread, or start-up before the frame thread runs.
#pragma once

#include <string>

namespace velmora {

class CFrameLayer;

// Builds every row of folder + "layout.csv" under `parent`; returns the
// number of children built (0 for a missing table).
int BuildLayout(CFrameLayer* parent, const std::string& folder);

}  // namespace velmora
