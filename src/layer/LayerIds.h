// The fixed ids of the screens under the root that the framework and the
// subsystems above it find by id (the message box, the sound layer, the
// story-screen manager, the transition layer, ...). The game's full screen
// list, with the classes that stand at each id, is screens/ScreenList.h.
#pragma once

namespace velmora {

inline constexpr int kIdAdvManager = 11;
inline constexpr int kIdInfoLayer = 990;
inline constexpr int kIdStartLayer = 991;
inline constexpr int kIdMovieScreen = 992;
inline constexpr int kIdTransition = 993;
inline constexpr int kIdIntervalScreen = 994;
inline constexpr int kIdSoundLayer = 995;
inline constexpr int kIdEndLayer = 996;
inline constexpr int kIdMsgbox = 997;
inline constexpr int kIdBoundingLayer = 998;

}  // namespace velmora
