// CSoundLayer: the five sound channels of the game (layer id 995).
//
// Channel 0 is music, 1 voices, 2 sound effects, 3 system sounds; 4 is free
// (the game does not use it; it behaves like channel 2). Each channel holds
// at most one CSoundInstance and has a volume (-10000 silent to 0 full,
// linear in amplitude); channel 1's effective volume is also scaled by the
// voice factor. A sound leaving a channel with a fade goes to the fade-out
// list and is released once it has stopped, so a new sound can start on the
// channel at once.
//
// The layer is a screen under the root, made once at start-up; while it
// exists it is the program's system-sound player (CAppContext::
// systemSoundPlayer). While the main window's menu is open, requests to start
// a sound report success and play nothing.
// It writes what plays into save files (broadcast 5, a2 = the open FILE*)
// and reads it back (broadcast 6); loaded sounds are made but not started.
//
// Threads: the frame thread, or the window thread while the frame thread is
// paused. Lifetime: destroyed (with the layer tree) before the sound-instance
// registry and the sound device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "layer/LayerHost.h"
#include "layer/LayerIds.h"
#include "layer/ScreenLayer.h"

namespace velmora {

namespace platform {
class FieldSink;
}

class CSoundInstance;

class CSoundLayer : public CScreenLayer, public ISystemSoundPlayer {
 public:
  static constexpr int kChannelCount = 5;
  static constexpr int kMusic = 0, kVoice = 1, kEffect = 2, kSystem = 3;

  // `id` is for a screen factory's signature; the layer is always kIdSoundLayer.
  explicit CSoundLayer(CFrameLayer* parent, int id = kIdSoundLayer);
  ~CSoundLayer() override;

  bool Play(int channel, const std::string& path, bool loop);
  bool PlayWithFadeIn(int channel, const std::string& path, bool loop, uint32_t ms);
  bool RestartWithFadeIn(int channel);
  void FadeOutChannel(int channel, uint32_t ms);
  void StopChannel(int channel, bool immediate);
  void PlaySystemSound(const char* path) override;
  void SetChannelVolume(int channel, int volume);
  int GetChannelVolume(int channel) const;
  void SetVoiceFactor(int factor);
  int GetVoiceFactor() const { return voiceFactor_; }
  // Loop points (sample frames) of the music on channel 0.
  void SetMusicLoop(uint32_t start, uint32_t end);
  bool IsVoicePlaying() const;
  // The path of the voice on channel 1, or "" when there is none.
  std::string VoiceName() const;
  // The channel's volume as given to its sound.
  int EffectiveVolume(int channel) const;

  // A channel holding a sound that was made (by a load) but never started,
  // and whether the channel's sound loops.
  bool IsWaiting(int channel) const {
    return ValidChannel(channel) && channels_[channel].sound && !channels_[channel].started;
  }
  bool IsLooping(int channel) const { return ValidChannel(channel) && channels_[channel].loop; }

  // The sound of a channel (null when empty), and the sounds still fading out.
  CSoundInstance* ChannelSound(int channel) const;
  size_t FadingOutCount() const { return fadeOut_.size(); }

  // Writes / reads the block of what plays; false on a write error or a
  // block that is cut short or damaged (what was read before stays).
  bool SaveState(FILE* file) const;
  bool LoadState(FILE* file);
  // Checks a block written by SaveState in `data` at `pos` without changing
  // anything; on success `pos` moves past it. A sink hears every field read.
  static bool CheckState(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink = nullptr);

  int OnPhase(CLayerPhase& phase) override;
  // Stopping every animation keeps the layer's own tick, which releases the
  // sounds that have faded out.
  void StopAllPhases() override;
  int OnBroadcast(int code, LayerParam a1, LayerParam a2) override;

 private:
  struct Channel {
    bool started = false;
    int number = 0;
    bool loop = false;
    CSoundInstance* sound = nullptr;
  };

  static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }
  bool Start(Channel& channel, int target, uint32_t fadeMs, int initial);
  bool CreateOnChannel(int channel, const std::string& path, bool loop);
  void ReleaseChannel(int channel);
  void ReleaseAll();

  Channel channels_[kChannelCount];
  int volumes_[kChannelCount] = {};
  int voiceFactor_ = 0;
  std::vector<CSoundInstance*> fadeOut_;
};

}  // namespace velmora
