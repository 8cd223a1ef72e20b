// The archive walk: any bytes as a .pak file, listed and opened member by
// member, never reading outside the file or a member.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "res/PakReader.h"
#include "res/ResourceStream.h"

namespace {

// A plain array, so that the exit handler that removes the file never sees
// a destroyed string.
char g_path[64];

const char* ArchivePath() {
  if (!g_path[0]) {
    char name[] = "/tmp/velmora-fuzz-pak-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::snprintf(g_path, sizeof g_path, "%s.pak", name);
    std::rename(name, g_path);
    std::atexit([] { std::remove(g_path); });
  }
  return g_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ArchivePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::vector<std::string> members;
  velmora::PakReader reader;
  if (reader.Open(path)) {
    reader.List([&](const std::string& inner, uint32_t) {
      if (members.size() < 64) members.push_back(inner);
    });
  }
  members.push_back("a|b|c");
  members.push_back("");
  for (const auto& inner : members) {
    velmora::CResourceStream stream;
    if (!stream.Open(path + "|" + inner)) continue;
    uint8_t buffer[256];
    while (stream.Read(buffer, sizeof buffer) > 0) {
    }
    stream.Seek(0, velmora::CResourceStream::kSeekSet);
    stream.FindMarker("data");
    stream.GetByte();
    std::vector<uint8_t> rest;
    stream.ReadRest(rest);
  }
  return 0;
}
