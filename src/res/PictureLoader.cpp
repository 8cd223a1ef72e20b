/*
 * Loads pictures by resource path and turns them into the 32-bit form the game draws. LoadPicture
 * picks a decoder from the path's extension; ".cpc" paths instead name a table whose base picture
 * may have a part blended onto it. Base and part names are tried under each stored extension in
 * turn. PreparePicture chains loading, 32-bit conversion, an optional colour filter and optional
 * halving.
 */
#include "res/PictureLoader.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "res/CsvTable.h"
#include "res/PictureDecoders.h"
#include "res/PictureOps.h"
#include "res/ResourceStream.h"

namespace velmora {

namespace {

// The '.' that starts the extension of the last component, or npos.
size_t ExtensionDot(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t sep = path.find_last_of("|\\/");
  // A dot before the last '|', '\' or '/' belongs to a folder name: "a.b|c" has no extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string_view::npos;
  return dot;
}

DibPtr DecodeMember(std::string_view path, std::string_view extension) {
  auto bytes = ReadResource(path);
  if (!bytes) return nullptr;
  const uint8_t* d = bytes->data();
  const size_t n = bytes->size();
  if (platform::EqualsAsciiNoCase(extension, "png")) return DecodePng(d, n);
  if (platform::EqualsAsciiNoCase(extension, "mgf")) return DecodeMgf(d, n);
  if (platform::EqualsAsciiNoCase(extension, "hse")) return DecodeHse(d, n);
  if (platform::EqualsAsciiNoCase(extension, "rle")) return DecodeRlle(d, n);
  if (platform::EqualsAsciiNoCase(extension, "bmp")) return DecodeBmp(d, n);
  // .ig2 receives the full path because its base name keys the keystream.
  if (platform::EqualsAsciiNoCase(extension, "ig2")) return DecodeIg2(d, n, path);
  return nullptr;
}

// A name from a composite table inside the table's folder: joined as a
// pipe path inside an archive, appended as it is to a folder on disk.
std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // A folder ending in '\' or '/' is a disk path and the name is appended as it is; an empty
  // folder or one ending in '|' is an archive path.
  if (folder.empty() || folder.back() == '|') {
    AppendPathComponent(path, name);
  } else {
    path.append(name);
  }
  return path;
}

}  // namespace

DibPtr LoadPicture(std::string_view path) {
  size_t dot = ExtensionDot(path);
  if (dot == std::string_view::npos) return nullptr;
  std::string_view extension = path.substr(dot + 1);
  // "cpc" may carry a row as "#n": "x.cpc#3" loads table "x.cpc" with row 3. A row that is not a
  // number reads as 0, which gives the base alone.
  if (extension.size() >= 3 && platform::EqualsAsciiNoCase(extension.substr(0, 3), "cpc") &&
      (extension.size() == 3 || extension[3] == '#')) {
    int row = 0;
    if (extension.size() > 4) row = std::atoi(std::string(extension.substr(4)).c_str());
    return LoadCompositePicture(path.substr(0, dot + 4), row);
  }
  return DecodeMember(path, extension);
}

DibPtr LoadPictureAnyFormat(std::string_view name) {
  size_t dot = ExtensionDot(name);
  std::string stem(dot == std::string_view::npos ? name : name.substr(0, dot));
  // Whatever extension the name had is replaced, and the first form that both exists and decodes
  // is used, in this order.
  for (const char* extension : {"ig2", "mgf", "hse", "rle", "png", "bmp"}) {
    if (DibPtr dib = DecodeMember(stem + "." + extension, extension)) return dib;
  }
  return nullptr;
}

DibPtr LoadCompositePicture(std::string_view path, int row) {
  CCsvTable table(path);
  if (table.RowCount() == 0) return nullptr;
  size_t sep = path.find_last_of("\\|/");
  std::string folder(sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1));
  // Column 6 of row 0 names the base picture, relative to the table's folder.
  if (table.CellCount(0) <= 6 || !table.Cell(0, 6)) return nullptr;
  std::string basePath = InFolder(folder, table.CellText(0, 6));
  DibPtr base = LoadPictureAnyFormat(basePath);
  if (!base) return nullptr;
  // A row outside 1 to RowCount-1, or one without a column 6, gives the base picture unchanged.
  if (row < 1 || row >= table.RowCount() || table.CellCount(row) <= 6 || !table.Cell(row, 6)) return base;
  std::string_view partName = table.CellText(row, 6);
  if (partName.size() <= 2) return base;
  // The part's name is column 6 without its first two characters; a name of two characters or
  // fewer gives the base alone.
  std::string partPath = InFolder(folder, partName.substr(2));
  DibPtr part = LoadPictureAnyFormat(partPath);
  if (!part) return base;
  // Columns 4 and 5 give the width and height taken from the part's top-left corner, and columns 2
  // and 3 give where it lands on the base.
  PictureRect rect{0, 0, table.CellInt(row, 4), table.CellInt(row, 5)};
  BlendRect(base.get(), table.CellInt(row, 2), table.CellInt(row, 3), rect, part.get());
  return base;
}

DibPtr ConvertTo32Bit(DibPtr picture, bool alphaFromBrightness) {
  if (!picture) return nullptr;
  const int bits = DibBitCount(picture.get());
  // A 32-bit picture is returned as it is, so alphaFromBrightness does not change it.
  if (bits == 32) return picture;
  const int32_t w = DibWidth(picture.get()), h = DibHeight(picture.get());
  DibPtr out = CreateDib(w, h, 32);
  if (!out) return nullptr;
  const uint8_t* table = DibColorTable(picture.get());
  const uint32_t colors = picture->biClrUsed;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = DibImageRow(picture.get(), y);
    uint8_t* d = DibImageRow(out.get(), y);
    for (int32_t x = 0; x < w; ++x, d += 4) {
      uint8_t b = 0, g = 0, r = 0, a = 0;
      switch (bits) {
        case 8: {
          const uint8_t index = s[x];
          // An index outside the colour table gives black with alpha 0.
          if (index < colors) {
            b = table[4 * index];
            g = table[4 * index + 1];
            r = table[4 * index + 2];
            a = table[4 * index + 3];
          }
          // Alpha is the mean of the three channels, rounded down: 30, 60, 90 give 60.
          if (alphaFromBrightness) a = static_cast<uint8_t>((b + g + r) / 3);
          break;
        }
        case 16: {
          const uint8_t grey = s[2 * x], alpha = s[2 * x + 1];
          b = g = r = grey;
          a = alphaFromBrightness ? grey : alpha;
          break;
        }
        case 24:
          b = s[3 * x];
          g = s[3 * x + 1];
          r = s[3 * x + 2];
          // Without the brightness rule, 24-bit pixels are fully opaque.
          a = alphaFromBrightness ? static_cast<uint8_t>((b + g + r) / 3) : 255;
          break;
        default:
          // Any other depth, such as BMP's 16-bit, fails the whole conversion.
          return nullptr;
      }
      d[0] = b;
      d[1] = g;
      d[2] = r;
      d[3] = a;
    }
  }
  return out;
}

DibPtr PreparePicture(std::string_view path, bool mask, std::string_view filterName, bool halfSize) {
  // mask selects brightness-based alpha; a path that fails to load gives null here.
  DibPtr picture = ConvertTo32Bit(LoadPicture(path), mask);
  if (!picture) return nullptr;
  if (!filterName.empty()) ApplyColorFilter(picture.get(), ColorFilterNumber(filterName));
  if (halfSize) {
    DibPtr half = ScalePicture(picture.get(), 0.5, 0.5);
    // A picture too small to halve stays as it is.
    if (half) picture = std::move(half);
  }
  return picture;
}

}  // namespace velmora
