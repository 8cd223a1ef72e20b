/*
 * Seeds the game's random generator and copies the installed font list.
 */
#include "base/AppSystem.h"

namespace velmora {

CAppSystem::CAppSystem(const std::vector<std::string>& fontFamilies, uint32_t calendarSeconds) : random_(0) {
  random_.Seed(calendarSeconds);
  fonts_ = fontFamilies;
}

}  // namespace velmora
