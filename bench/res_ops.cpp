// Picture operations over a 1024x576 picture, reported per megapixel next to
// a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "res/PackedDib.h"
#include "res/PictureOps.h"

namespace {

using namespace velmora;

// Shared by the pictures and by PerMegapixel, so the item count always matches the picture size.
constexpr int kWidth = 1024, kHeight = 576;

DibPtr MakePicture() {
  DibPtr dib = CreateDib(kWidth, kHeight, 32);
  uint8_t* p = DibPixels(dib.get());
  // The i >> 10 term changes the pattern every 1024 bytes, so it does not repeat every 256 bytes
  // as i * 31 alone would; alpha bytes vary too, which matters for blending.
  for (size_t i = 0; i < dib->biSizeImage; ++i) p[i] = static_cast<uint8_t>(i * 31 + (i >> 10));
  return dib;
}

// Items are pixels, so items_per_second gives the time per megapixel
// (1e6 / rate) beside the time per picture (0.59 megapixels).
void PerMegapixel(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kWidth * kHeight); }

void BM_Memcpy(benchmark::State& state) {
  DibPtr src = MakePicture(), dst = MakePicture();
  for (auto _ : state) {
    std::memcpy(DibPixels(dst.get()), DibPixels(src.get()), src->biSizeImage);
    // ClobberMemory makes the compiler treat the written bytes as used, so the copy cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  PerMegapixel(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_ScaleHalf(benchmark::State& state) {
  DibPtr src = MakePicture();
  for (auto _ : state) benchmark::DoNotOptimize(ScalePicture(src.get(), 0.5, 0.5));
  // Counts source pixels: 1024 x 576 = 589,824 per iteration, although the half-scale result has a
  // quarter of them.
  PerMegapixel(state);
}
BENCHMARK(BM_ScaleHalf)->Unit(benchmark::kMicrosecond);

void BM_BlendRect(benchmark::State& state) {
  DibPtr src = MakePicture(), dst = MakePicture();
  for (auto _ : state) {
    // The destination is blended in place over and over, so each iteration starts from the
    // previous result; its content drifts while the pixel count stays.
    BlendRect(dst.get(), 0, 0, {0, 0, kWidth, kHeight}, src.get());
    benchmark::ClobberMemory();
  }
  PerMegapixel(state);
}
BENCHMARK(BM_BlendRect)->Unit(benchmark::kMicrosecond);

void BM_CopyRect(benchmark::State& state) {
  DibPtr src = MakePicture(), dst = MakePicture();
  for (auto _ : state) {
    CopyRect(dst.get(), 0, 0, {0, 0, kWidth, kHeight}, src.get());
    benchmark::ClobberMemory();
  }
  PerMegapixel(state);
}
BENCHMARK(BM_CopyRect)->Unit(benchmark::kMicrosecond);

void BM_Filter(benchmark::State& state) {
  static const char* kNames[] = {"grayscale", "red", "sepia"};
  // DenseRange(0, 2) yields 0, 1 and 2, one run per name in kNames.
  const char* name = kNames[state.range(0)];
  state.SetLabel(name);
  DibPtr dib = MakePicture();
  for (auto _ : state) {
    // The name is looked up inside the loop, so ColorFilterNumber's cost is timed with the filter,
    // which works in place on its own earlier output.
    ApplyColorFilter(dib.get(), ColorFilterNumber(name));
    benchmark::ClobberMemory();
  }
  PerMegapixel(state);
}
BENCHMARK(BM_Filter)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ReduceTo4444(benchmark::State& state) {
  DibPtr src = MakePicture();
  for (auto _ : state) benchmark::DoNotOptimize(ReduceTo4444(src.get()));
  PerMegapixel(state);
}
BENCHMARK(BM_ReduceTo4444)->Unit(benchmark::kMicrosecond);

}  // namespace
