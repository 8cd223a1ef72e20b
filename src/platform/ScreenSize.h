// The logical screen: the 1024x576 space in which every layer, picture
// position, clip rectangle and cursor point of the game is given. The
// graphics device scales it to the back buffer and the window's client area;
// input maps the client area back into it. A new window's client area and a
// new device's back buffer start at this size, and the headless window's
// monitor is this size.
#pragma once

namespace velmora::platform {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 576;
// Its centre, where the camera looks and a render-target view is centred.
inline constexpr int kScreenCentreX = kScreenWidth / 2;
inline constexpr int kScreenCentreY = kScreenHeight / 2;

}  // namespace velmora::platform

// The game's folders name the screen without the platform's prefix.
namespace velmora {
using platform::kScreenCentreX;
using platform::kScreenCentreY;
using platform::kScreenHeight;
using platform::kScreenWidth;
}  // namespace velmora
