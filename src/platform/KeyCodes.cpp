/*
 * Maps a key name from the settings to a virtual-key code, or 0 when nothing matches. The name is
 * upper-cased first, so matching ignores ASCII case. A single letter or digit maps to its own
 * character code; then come named keys, then F1 to F12, then a hexadecimal code.
 */
#include "platform/KeyCodes.h"

#include <cctype>
#include <cstdlib>

namespace velmora::platform {

int VirtualKeyFromName(const std::string& name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Example: "a" becomes "A" and gives 65.
  if (n.size() == 1 && (std::isalnum(static_cast<unsigned char>(n[0])))) return n[0];
  struct Named {
    const char* name;
    int vk;
  };
  static const Named kNames[] = {
      {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON}, {"MBUTTON", VK_MBUTTON}, {"BACK", VK_BACK},
      {"TAB", VK_TAB},         {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},    {"SHIFT", VK_SHIFT},
      {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},    {"ALT", VK_MENU},        {"MENU", VK_MENU},
      {"ESCAPE", VK_ESCAPE},   {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},     {"PRIOR", VK_PRIOR},
      {"PAGEUP", VK_PRIOR},    {"NEXT", VK_NEXT},       {"PAGEDOWN", VK_NEXT},   {"END", VK_END},
      {"HOME", VK_HOME},       {"LEFT", VK_LEFT},       {"UP", VK_UP},           {"RIGHT", VK_RIGHT},
      {"DOWN", VK_DOWN},       {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},
  };
  for (const Named& k : kNames) {
    if (n == k.name) return k.vk;
  }
  // "F5" gives VK_F1 + 4; "F13", "F5X" and "FA" (strtol reads 0) fall through.
  if (n.size() >= 2 && n[0] == 'F') {
    char* end = nullptr;
    long f = std::strtol(n.c_str() + 1, &end, 10);
    if (*end == 0 && f >= 1 && f <= 12) return VK_F1 + static_cast<int>(f) - 1;
  }
  // Example: "0x41" gives 65; the whole rest must be hexadecimal and between 1 and 255.
  if (n.size() > 2 && n[0] == '0' && n[1] == 'X') {
    char* end = nullptr;
    long v = std::strtol(n.c_str() + 2, &end, 16);
    if (*end == 0 && v > 0 && v < 256) return static_cast<int>(v);
  }
  return 0;
}

}  // namespace velmora::platform
