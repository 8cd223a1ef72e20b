#include "res/CsvTable.h"

#include <atomic>
#include <climits>
#include <cstdlib>

#include "platform/TextEncoding.h"
#include "res/ResourceStream.h"

namespace velmora {

namespace {

std::atomic<FILE*> g_warningOutput{stdout};

// "The two-byte string may have been cut off." in the game's own words.
constexpr const char kBrokenTwoByteMessage[] =
    "\xEF\xBC\x92\xE3\x83\x90\xE3\x82\xA4\xE3\x83\x88\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97\xE3\x81\x8C\xE4\xB8\x8D"
    "\xE6\xAD\xA3\xE4\xB8\xAD\xE6\x96\xAD\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x82\x8B\xE5\x8F\xAF"
    "\xE8\x83\xBD\xE6\x80\xA7\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\n";

// Half-width katakana (0xA1-0xDF) are treated like the first and second
// bytes of two-byte characters, as the stored tables expect.
bool OpensTwoByte(uint8_t c) { return platform::IsSjisLeadByte(c) || (c >= 0xA1 && c <= 0xDF); }
bool ClosesTwoByte(uint8_t c) { return platform::IsSjisTrailByte(c) || (c >= 0xA1 && c <= 0xDF); }
bool CountsForRow(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

void WarnBrokenTwoByte() {
  if (FILE* out = g_warningOutput.load()) std::fputs(kBrokenTwoByteMessage, out);
}

// Cuts the extension (from the last '.' of the last component).
std::string_view WithoutExtension(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t sep = path.find_last_of("|\\/");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

}  // namespace

void CCsvTable::SetWarningOutput(FILE* out) { g_warningOutput.store(out); }

bool CCsvTable::Load(std::string_view path) {
  rows_.clear();
  kind_ = kNotFound;
  static constexpr struct {
    const char* extension;
    int kind;
  } kVariants[] = {{".csv", kPlainText}, {".esv", kNibbleSwapped}, {".cpc", kPlainText}, {".dzi", kPlainText}};
  std::string stem(WithoutExtension(path));
  for (const auto& variant : kVariants) {
    CResourceStream stream;
    if (!stream.Open(stem + variant.extension, "rb")) continue;
    std::vector<uint8_t> bytes;
    uint32_t size = stream.Size();
    // A member cut short by its file keeps the bytes that arrived; the rest
    // reads as 0xFF, as a byte past the end does.
    stream.ReadRest(bytes);
    bytes.resize(size, 0xFF);
    if (variant.kind == kNibbleSwapped) {
      for (uint8_t& b : bytes) b = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
    LoadText(bytes.data(), bytes.size());
    kind_ = variant.kind;
    return true;
  }
  return false;
}

void CCsvTable::LoadText(const uint8_t* data, size_t size) {
  rows_.clear();
  kind_ = kPlainText;
  std::vector<std::string> cells;
  std::string buffer;
  bool lineCounts = false;
  auto endCell = [&] {
    cells.push_back(std::move(buffer));
    buffer.clear();
  };
  auto endLine = [&] {
    endCell();
    if (lineCounts) rows_.push_back(std::move(cells));
    cells.clear();
    lineCounts = false;
  };
  size_t i = 0;
  while (i < size) {
    uint8_t c = data[i];
    if (OpensTwoByte(c)) {
      lineCounts = true;
      // A run of two-byte characters; both bytes are copied as they are.
      while (i < size && OpensTwoByte(data[i])) {
        buffer += static_cast<char>(data[i]);
        if (i + 1 < size && ClosesTwoByte(data[i + 1])) {
          buffer += static_cast<char>(data[i + 1]);
          i += 2;
          continue;
        }
        // The byte that broke the character is read again as ordinary input.
        WarnBrokenTwoByte();
        ++i;
        break;
      }
      continue;
    }
    switch (c) {
      case ',':
        lineCounts = true;
        endCell();
        ++i;
        break;
      case '\n':
        endLine();
        ++i;
        break;
      case '\r':
        // The byte after a CR is taken to be the LF of a CR LF pair.
        endLine();
        i += 2;
        break;
      case '\\':
        lineCounts = true;
        if (i + 1 >= size) {
          buffer += '\\';
          ++i;
          break;
        }
        if (OpensTwoByte(data[i + 1])) {
          // The backslash stays; the character after it is read whole.
          buffer += '\\';
          ++i;
          break;
        }
        if (data[i + 1] == 'n') {
          buffer += '\n';
        } else if (data[i + 1] == 't') {
          buffer += '\t';
        } else {
          buffer += '\\';
          buffer += static_cast<char>(data[i + 1]);
        }
        i += 2;
        break;
      default:
        if (CountsForRow(c)) lineCounts = true;
        buffer += static_cast<char>(c);
        ++i;
        break;
    }
  }
  if (lineCounts) endLine();
}

int CCsvTable::CellCount(int row) const {
  if (row < 0 || row >= RowCount()) return 0;
  return static_cast<int>(rows_[static_cast<size_t>(row)].size());
}

const char* CCsvTable::Cell(int row, int column) const {
  if (column < 0 || column >= CellCount(row)) return nullptr;
  const std::string& cell = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  return cell.empty() ? nullptr : cell.c_str();
}

std::string_view CCsvTable::CellText(int row, int column) const {
  if (column < 0 || column >= CellCount(row)) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

int CCsvTable::CellInt(int row, int column) const {
  const char* text = Cell(row, column);
  if (!text) return 0;
  // atoi without its undefined overflow.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace velmora
