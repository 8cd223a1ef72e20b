// Window-mode movies: the messages between the story screen and the main
// window's movie window, and how the movie window shows a picture.
//
// When movies are not drawn as textures (bNonMovieTexture), the story screen
// posts kMsgMovieWndPlay with a copy of the path to the main window; the
// movie window pauses the frame thread and shows the player's pictures over
// the whole screen itself, until a key, a left click or the movie's end.
//
// Threads: PostMovieWindowPlay from the frame thread; the rest on the window
// thread while the frame thread is paused (it then holds the device).
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CGraphicsDevice;
class CMovieTexture;

// Main-window messages of the movie window.
inline constexpr uint32_t kMsgMovieWndPlay = 0x415;    // lParam: the path, made by PostMovieWindowPlay
inline constexpr uint32_t kMsgMovieWndEvent = 0x1400;  // the player has an event (lParam: the listener)
inline constexpr uint32_t kMsgMovieWndComplete = 0x1401;
inline constexpr uint32_t kMsgMovieWndAbort = 0x1402;

// Asks the main window to play `path` in the movie window; false (nothing
// posted) without a window.
bool PostMovieWindowPlay(const char* path);
// The path of a kMsgMovieWndPlay message; frees the copy.
std::string TakeMovieWindowPath(intptr_t lParam);

// One frame of the graphics device with the texture's picture stretched over
// the whole screen (black without a texture), presented.
bool PresentMovieFrame(CGraphicsDevice& graphics, const CMovieTexture* texture);

}  // namespace velmora
