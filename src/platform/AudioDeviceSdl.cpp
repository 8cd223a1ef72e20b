// The SDL output: the system's sound output (a sound card, or a sound server
// where there is one) pulls frames from the mixer on SDL's audio thread.
#include "platform/AudioDeviceSdl.h"

#include <SDL.h>

#include "platform/AudioMixer.h"
#include "platform/Log.h"

namespace velmora::platform {

namespace {

// Plays through the SDL device it owns, and hands out buffers from the mixer that feeds it.
class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice(std::shared_ptr<AudioMixer> mixer, SDL_AudioDeviceID id) : mixer_(std::move(mixer)), id_(id) {}
  ~SdlAudioDevice() override {
    // Closing the device first stops the callback, which holds a raw pointer to the mixer; mixer_
    // is released only after this body, so no callback can reach a freed mixer.
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* Name() const override { return "sdl"; }
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t size) override {
    return mixer_->CreateBuffer(format, size);
  }

  // Runs on SDL's audio thread. len is in bytes and each stereo 16-bit frame takes 4, so 4096
  // bytes ask for 1024 frames.
  static void Callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
  }

 private:
  std::shared_ptr<AudioMixer> mixer_;
  SDL_AudioDeviceID id_;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateSdlAudioDevice(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  auto mixer = std::make_shared<AudioMixer>();
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kAudioMixRate);
  want.format = AUDIO_S16SYS;
  want.channels = kAudioMixChannels;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = mixer.get();
  SDL_AudioSpec have{};
  // A null device name asks for the default output.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    if (error) *error = SDL_GetError();
    // Balances the SDL_InitSubSystem above, as the destructor does on success.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>(std::move(mixer), id);
  // SDL opens devices paused; unpausing starts the callbacks.
  SDL_PauseAudioDevice(id, 0);
  return device;
}

}  // namespace velmora::platform
