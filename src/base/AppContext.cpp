/*
 * Keeps the one program context and a mutex-guarded save root that falls back to a default while
 * empty.
 */
#include "base/AppContext.h"

#include <mutex>

#include "platform/Files.h"

namespace velmora {

namespace {

std::mutex g_saveRootMutex;
std::string g_saveRoot;

}  // namespace

CAppContext& AppContext() {
  static CAppContext context;
  return context;
}

std::string GetSaveRoot() {
  std::lock_guard lock(g_saveRootMutex);
  if (g_saveRoot.empty()) return platform::UserDataFolder() + "/Corvasse/Velmora/";
  return g_saveRoot;
}

void SetSaveRoot(const std::string& folder) {
  std::lock_guard lock(g_saveRootMutex);
  g_saveRoot = folder;
  // An empty folder stays empty, which restores the default root.
  if (!g_saveRoot.empty() && g_saveRoot.back() != '/') g_saveRoot += '/';
}

}  // namespace velmora
