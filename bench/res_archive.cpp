// Opening and reading a member three directories deep in an archive of 2000
// members, next to a plain open and read of the same bytes as a file.
// Target: at most 1.5 times the plain file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "res/PakWriter.h"
#include "res/ResourceStream.h"

namespace {

using namespace velmora;

constexpr size_t kMemberSize = 16 * 1024;

struct Fixture {
  std::string dir, archive, plain;
  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("velmora-bench-pak-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    archive = dir + "/Data.pak";
    plain = dir + "/member.bin";
    // 5 x 5 x 5 folders of 16 members: 2000 members, each 16 KiB (a table or
    // a small picture).
    PakWriter w;
    std::vector<uint8_t> bytes(kMemberSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    for (int a = 0; a < 5; ++a) {
      for (int b = 0; b < 5; ++b) {
        for (int c = 0; c < 5; ++c) {
          for (int m = 0; m < 16; ++m) {
            std::string inner = "dir" + std::to_string(a) + "|sub" + std::to_string(b) + "|leaf" + std::to_string(c) +
                                "|member" + std::to_string(m) + ".bin";
            w.AddMember(inner, bytes);
          }
        }
      }
    }
    w.WriteFile(archive);
    FILE* f = std::fopen(plain.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_PlainFileOpenRead(benchmark::State& state) {
  const std::string path = Data().plain;
  std::vector<uint8_t> buffer(kMemberSize);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(size), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_PlainFileOpenRead)->Unit(benchmark::kMicrosecond);

// The same plain file through CResourceStream (the game's way to read one).
void BM_PlainFileThroughStream(benchmark::State& state) {
  const std::string path = Data().plain;
  std::vector<uint8_t> buffer(kMemberSize);
  for (auto _ : state) {
    CResourceStream s;
    s.Open(path);
    benchmark::DoNotOptimize(s.Read(buffer.data(), s.Size()));
  }
}
BENCHMARK(BM_PlainFileThroughStream)->Unit(benchmark::kMicrosecond);

void BM_ArchiveMemberOpenRead(benchmark::State& state) {
  const std::string path = Data().archive + "|dir4|sub3|leaf2|member15.bin";
  std::vector<uint8_t> buffer(kMemberSize);
  for (auto _ : state) {
    CResourceStream s;
    if (!s.Open(path)) {
      state.SkipWithError("member not found");
      break;
    }
    benchmark::DoNotOptimize(s.Read(buffer.data(), s.Size()));
  }
}
BENCHMARK(BM_ArchiveMemberOpenRead)->Unit(benchmark::kMicrosecond);

}  // namespace
