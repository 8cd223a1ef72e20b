// Backend tables: each service of the platform layer (window, render device,
// audio device) lists its backends once, best first, as {name, create
// function, only when asked}. StartBackend is the one fallback loop over
// such a table.
#pragma once

#include <algorithm>
#include <span>
#include <string>

namespace velmora::platform {

// Walks `table` and returns the first backend for which `start(backend)`
// returns true, or null. With `asked` naming a backend of the table, only
// that one is tried; otherwise (empty or unknown) every backend is tried in
// order except those kept for when they are asked for by name.
template <class Backend, class Start>
const Backend* StartBackend(std::span<const Backend> table, const std::string& asked, Start&& start) {
  const bool named = std::any_of(table.begin(), table.end(), [&](const Backend& b) { return asked == b.name; });
  for (const Backend& backend : table) {
    if (named ? asked != backend.name : backend.onlyWhenAsked) continue;
    if (start(backend)) return &backend;
  }
  return nullptr;
}

}  // namespace velmora::platform
