/*
 * Maps an SDL scancode to a virtual-key code, a PC scan code and an extended flag, which are the
 * values the SDL backend's key messages carry. Runs of consecutive SDL scancodes (letters, digits
 * 1–9, F1–F10, keypad 1–9) are computed by offset, and every other key is looked up in a table. A
 * key found in neither gives the all-zero KeyTranslation, which the caller drops.
 */
#include "platform/WindowKeys.h"

#include <SDL.h>

#include "platform/WindowMessages.h"

namespace velmora::platform {

KeyTranslation TranslateSdlScancode(int sdlScancode) {
  const int s = sdlScancode;
  // Letters and digits: virtual-key code = upper-case ASCII.
  static const int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // SDL numbers A to Z consecutively, so the offset from SDL_SCANCODE_A gives both the letter and
  // its index into kLetterScan: S gives 'S' and kLetterScan[18].
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return {'A' + (s - SDL_SCANCODE_A), kLetterScan[s - SDL_SCANCODE_A]};
  // SDL puts 0 after 9, so 0 is handled on the next line. For example, '5' gives vk '5' and scan
  // code 0x02 + 4 = 0x06.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return {'1' + (s - SDL_SCANCODE_1), 0x02 + (s - SDL_SCANCODE_1)};
  if (s == SDL_SCANCODE_0) return {'0', 0x0B};
  // F3 gives VK_F1 + 2 and scan code 0x3B + 2. F11 and F12 are handled on their own lines because
  // their scan codes do not continue this run.
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
    return {VK_F1 + (s - SDL_SCANCODE_F1), 0x3B + (s - SDL_SCANCODE_F1)};
  if (s == SDL_SCANCODE_F11) return {VK_F1 + 10, 0x57};
  if (s == SDL_SCANCODE_F12) return {VK_F12, 0x58};
  // Keypad 0 comes after keypad 9 in SDL's numbering, so it is in the table instead. Keypad 5
  // gives VK_NUMPAD0 + 5.
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    static const int kPadScan[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return {VK_NUMPAD0 + 1 + (s - SDL_SCANCODE_KP_1), kPadScan[s - SDL_SCANCODE_KP_1]};
  }
  struct Row {
    int sdl;
    KeyTranslation key;
  };
  // Keys that share a scan code are told apart by the extended flag, which MakeKeyLParam puts in
  // bit 24: Return and keypad Enter both carry 0x1C. Left and right Ctrl and Alt map to the
  // generic VK_CONTROL and VK_MENU, and the SDL backend keeps the sided state itself.
  static const Row kRows[] = {
      {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
      {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
      {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
      {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
      {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
      {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
      {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
      {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, false}},
      {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, false}},
      {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, false}},
      {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, false}},
      {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, false}},
      {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, false}},
      {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, false}},
      {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
      {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
      {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
      {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
      {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, true}},
      {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, false}},
      {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, false}},
      {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
      {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
      {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
      {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
      {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
      {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
      {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
      {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
      {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
      {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, true}},
      {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, true}},
      {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
      {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
      {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
      {SDL_SCANCODE_KP_0, {VK_NUMPAD0, 0x52, false}},
      {SDL_SCANCODE_KP_PERIOD, {VK_DECIMAL, 0x53, false}},
      {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, false}},
      {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, true}},
      {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, false}},
      {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, false}},
      {SDL_SCANCODE_LALT, {VK_MENU, 0x38, false}},
      {SDL_SCANCODE_RALT, {VK_MENU, 0x38, true}},
  };
  // A linear scan in which the first row with a matching SDL code wins.
  for (const Row& row : kRows) {
    if (row.sdl == s) return row.key;
  }
  return {};
}

}  // namespace velmora::platform
