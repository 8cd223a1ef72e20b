// The codes of layer messages and layer input: the one list that the layers,
// the layer manager and the window procedure of app/ (which turns window
// messages into layer messages) share.
//
// A layer message is (target, code, a1, a2). The target is a layer, the
// broadcast target (the message goes to every layer from the root down), or
// none (input, routed by the layer manager to the focus, the modal layer or
// the layer under the mouse).
#pragma once

#include <cstdint>

namespace velmora {

// The target value of a message broadcast from the root, where a target
// travels as a number (between threads, through the window procedure).
inline constexpr intptr_t kLayerBroadcastTarget = -1;

// Layer input codes (keys from the window, mouse from the frame thread).
// Keys carry the virtual-key code in a1 (platform/KeyCodes.h); the wheel and
// the extra buttons carry the logical point in a2 (x low word, y high word).
inline constexpr int kInputKeyDown = 0;
inline constexpr int kInputKeyUp = 1;
inline constexpr int kInputChar = 2;
inline constexpr int kMouseMove = 0x10;
inline constexpr int kMouseWheel = 0x11;
inline constexpr int kMouseLeftDown = 0x12;
inline constexpr int kMouseLeftUp = 0x13;
inline constexpr int kMouseMiddleDown = 0x14;
inline constexpr int kMouseMiddleUp = 0x15;
inline constexpr int kMouseRightDown = 0x16;
inline constexpr int kMouseRightUp = 0x17;
inline constexpr int kMouseExtraDown = 0x18;
inline constexpr int kMouseExtraUp = 0x19;
// Input codes above this are no input and are dropped.
inline constexpr int kLastInputCode = 25;

// Broadcast codes.
inline constexpr int kBroadcastShown = 0;
inline constexpr int kBroadcastHidden = 1;
inline constexpr int kBroadcastFontFace = 2;
inline constexpr int kBroadcastWindowMode = 3;  // a1: 1 full screen, 0 windowed
inline constexpr int kBroadcastMsgboxOpening = 4;
inline constexpr int kBroadcastSave = 5;
inline constexpr int kBroadcastLoad = 6;

// The message a layer gets when the window passes on a notification
// addressed to it; a render-target layer resets its view on it.
inline constexpr int kLayerMsgNotify = 0x100000;

}  // namespace velmora
