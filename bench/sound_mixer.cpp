// The mixer with five playing buffers of different formats: the time per
// iteration is the CPU time to mix one second of 44.1 kHz stereo output.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/AudioMixer.h"

namespace {

using velmora::platform::AudioBuffer;
using velmora::platform::AudioMixer;
using velmora::platform::PcmFormat;

void BM_MixFiveBuffers(benchmark::State& state) {
  auto mixer = std::make_shared<AudioMixer>();
  const PcmFormat formats[5] = {{2, 44100, 16}, {2, 44100, 16}, {1, 22050, 16}, {2, 48000, 16}, {1, 11025, 8}};
  std::vector<std::unique_ptr<AudioBuffer>> buffers;
  int volume = 0;
  for (const PcmFormat& f : formats) {
    const uint32_t size = f.AvgBytesPerSec() / 2;  // half a second, as a sound's ring
    auto buffer = mixer->CreateBuffer(f, size);
    std::vector<uint8_t> noise(size);
    uint32_t x = 12345;
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    buffer->Write(0, noise.data(), size);
    buffer->SetVolume(volume);
    volume -= 300;  // the first at full volume (the exact path), the rest scaled
    buffer->Play(true);
    buffers.push_back(std::move(buffer));
  }
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    // One second in the chunks an output callback asks for.
    for (uint32_t done = 0; done < 44100; done += 1024) {
      mixer->Mix(out.data(), std::min<uint32_t>(1024, 44100 - done));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("per second of output");
}
BENCHMARK(BM_MixFiveBuffers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
