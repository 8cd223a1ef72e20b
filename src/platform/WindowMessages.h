// The window messages and flags the game reacts to (the virtual-key codes
// they carry are in KeyCodes.h).
//
// The game's window procedure is written against the message vocabulary of
// its design: a message number with two pointer-sized arguments, keys as
// virtual-key codes. The window backends turn their library's events into
// these, so the game never sees a library type.
#pragma once

#include <cstdint>

#include "platform/KeyCodes.h"

namespace velmora::platform {

struct WindowMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Message numbers.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_USER = 0x0400;

// WM_SYSCOMMAND codes (wParam & 0xFFF0 except where the game compares whole).
inline constexpr uintptr_t SC_MAXIMIZE = 0xF030;
inline constexpr uintptr_t SC_MAXIMIZE_CAPTION = 0xF032;  // double click on the caption
inline constexpr uintptr_t SC_SCREENSAVE = 0xF140;
inline constexpr uintptr_t SC_MONITORPOWER = 0xF170;

// Key-state flags in the low word of wheel and extra-button messages.
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;
inline constexpr uintptr_t MK_MBUTTON = 0x0010;
inline constexpr uintptr_t MK_XBUTTON1 = 0x0020;
inline constexpr uintptr_t MK_XBUTTON2 = 0x0040;
// High word of the extra-button messages: which button.
inline constexpr uintptr_t XBUTTON1 = 0x0001;
inline constexpr uintptr_t XBUTTON2 = 0x0002;
// One notch of the wheel.
inline constexpr int WHEEL_DELTA = 120;

// Packs two 16-bit values the way the window messages carry points and
// key-state words (low word first).
constexpr intptr_t MakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int LowWord(intptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int HighWord(intptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

// The lParam of a key message: repeat count 1, the scan code, the extended
// bit, the previous key state and the transition state.
constexpr intptr_t MakeKeyLParam(int scanCode, bool extended, bool wasDown, bool isUp) {
  uint32_t v = 1u | (static_cast<uint32_t>(scanCode & 0xFF) << 16);
  if (extended) v |= 1u << 24;
  if (wasDown) v |= 1u << 30;
  if (isUp) v |= 1u << 31;
  return static_cast<intptr_t>(v);
}

}  // namespace velmora::platform
