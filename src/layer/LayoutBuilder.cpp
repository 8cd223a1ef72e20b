/*
 * Builds a screen's children from its layout.csv, one child per row: a sprite when the row's
 * picture cell is non-empty, a button hit area otherwise.
 */
#include "layer/LayoutBuilder.h"

#include "layer/PushButtonLayer.h"
#include "layer/SpriteLayer.h"
#include "res/CsvTable.h"

namespace velmora {

int BuildLayout(CFrameLayer* parent, const std::string& folder) {
  CCsvTable table(folder + "layout.csv");
  int built = 0;
  for (int n = 1; n <= table.RowCount(); ++n) {
    // Cell takes a 0-based row and column, so n - 1 and 6 address the picture cell of layout row
    // n.
    const char* picture = table.Cell(n - 1, 6);
    if (picture && *picture) {
      CSpriteLayer::CreateFromLayout(table, n, parent, folder.c_str());
    } else {
      CPushButtonLayer::CreateButtonFromLayout(table, n, parent);
    }
    ++built;
  }
  return built;
}

}  // namespace velmora
