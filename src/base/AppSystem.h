// CAppSystem: the system object: the installed font families, the start-up
// flag and the game's random generator.
//
// Created by start-up on the window thread, entered in the program context
// (CAppContext::system), deleted at shutdown. The font list is filled once
// and then only read; the start-up flag is true while the screens are built
// (pictures loaded then are released at once); the random generator serves
// the frame thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/MersenneTwister.h"

namespace velmora {

class CAppSystem {
 public:
  // Seeds the generator with 0, then with the calendar time (seconds since
  // 1970, low 32 bits), and collects the installed font families through
  // `fontFamilies` (which may be empty until a font service exists).
  explicit CAppSystem(const std::vector<std::string>& fontFamilies, uint32_t calendarSeconds);

  const std::vector<std::string>& FontList() const { return fonts_; }
  bool IsStartingUp() const { return startingUp_; }
  void SetStartingUp(bool on) { startingUp_ = on; }
  CMersenneTwister& Random() { return random_; }

 private:
  std::vector<std::string> fonts_;
  bool startingUp_ = false;
  CMersenneTwister random_;
};

}  // namespace velmora
