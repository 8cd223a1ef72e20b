// A 1024x576 RGBA PNG member of an archive through LoadPicture +
// ConvertTo32Bit, next to a plain libpng decode of the same bytes from
// memory. Target: at most 1.15 times the plain decode.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/PakWriter.h"
#include "res/PictureEncoders.h"
#include "res/PictureLoader.h"

namespace {

using namespace velmora;

struct Fixture {
  std::vector<uint8_t> png;
  std::string archive;
  Fixture() {
    // A picture that compresses like artwork: smooth gradients with some
    // texture, not flat colour.
    DibPtr dib = CreateDib(1024, 576, 32);
    uint32_t noise = 12345;
    for (int y = 0; y < 576; ++y) {
      uint8_t* row = DibImageRow(dib.get(), y);
      for (int x = 0; x < 1024; ++x) {
        noise = noise * 1103515245u + 12345u;
        row[4 * x] = static_cast<uint8_t>(x / 4 + ((noise >> 16) & 7));
        row[4 * x + 1] = static_cast<uint8_t>(y / 3 + ((noise >> 20) & 7));
        row[4 * x + 2] = static_cast<uint8_t>((x + y) / 6);
        row[4 * x + 3] = static_cast<uint8_t>(x < 512 ? 255 : 255 - (x - 512) / 2);
      }
    }
    png = EncodePngRgba(dib.get());
    char dir[] = "/tmp/velmora-bench-XXXXXX";
    archive = std::string(mkdtemp(dir)) + "/Picture.pak";
    PakWriter w;
    w.AddMember("bg|sub|bg01.png", png);
    w.WriteFile(archive);
  }
  ~Fixture() {
    std::remove(archive.c_str());
    rmdir(archive.substr(0, archive.rfind('/')).c_str());
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

struct Source {
  const uint8_t* data;
  size_t size, pos;
};

// The plain decode: libpng from memory into one RGBA buffer, top row first.
void BM_PlainLibpngDecode(benchmark::State& state) {
  const auto& png = Data().png;
  std::vector<uint8_t> pixels(1024 * 576 * 4);
  std::vector<png_bytep> rows(576);
  for (int y = 0; y < 576; ++y) rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * 4096;
  for (auto _ : state) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
      state.SkipWithError("libpng error");
      break;
    }
    Source src{png.data(), png.size(), 0};
    png_set_read_fn(p, &src, [](png_structp s, png_bytep out, png_size_t n) {
      auto* in = static_cast<Source*>(png_get_io_ptr(s));
      std::memcpy(out, in->data + in->pos, n);
      in->pos += n;
    });
    png_read_info(p, info);
    png_read_image(p, rows.data());
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PlainLibpngDecode)->Unit(benchmark::kMillisecond);

void BM_LoadPictureFromArchive(benchmark::State& state) {
  const std::string path = Data().archive + "|bg|sub|bg01.png";
  for (auto _ : state) {
    DibPtr dib = ConvertTo32Bit(LoadPicture(path), false);
    if (!dib) {
      state.SkipWithError("no picture");
      break;
    }
    benchmark::DoNotOptimize(dib.get());
  }
}
BENCHMARK(BM_LoadPictureFromArchive)->Unit(benchmark::kMillisecond);

}  // namespace
