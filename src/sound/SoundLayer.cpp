/*
 * Keeps five channels of sound instances. Play, PlayWithFadeIn and PlaySystemSound empty a
 * channel, create an instance on it and start it through Start, which applies the effective volume
 * and any fade. A sound leaving with a fade moves, with its reference, to fadeOut_, and the
 * layer's own tick phase releases it once its buffer stops. Save and load broadcasts write or read
 * a little-endian block, which CheckState walks without touching the channels.
 */
#include "sound/SoundLayer.h"

#include <algorithm>

#include "base/AppContext.h"
#include "layer/LayerIds.h"
#include "platform/ByteOrder.h"
#include "platform/Window.h"
#include "sound/SoundInstance.h"

namespace velmora {

namespace {

// The tick phase releases faded sounds; a non-immediate stop of a playing streamed sound fades
// over 50 ms, and RestartWithFadeIn fades in over 1 s.
constexpr int kTickPhase = 1;
constexpr uint32_t kStopFadeMs = 50;
constexpr uint32_t kRestartFadeMs = 1000;
// No resource path is longer; a longer one in a save file means damage.
constexpr uint32_t kMaxSavedPath = 4096;

bool MenuLoopActive() {
  const platform::Window* window = AppContext().window;
  return window && window->IsMenuOpen();
}

bool PutBytes(FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }
// Fixed little-endian order keeps the save block the same on every host.
bool PutU32(FILE* file, uint32_t value) {
  uint8_t b[4];
  platform::StoreLe32(b, value);
  return PutBytes(file, b, 4);
}
bool GetU32(FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4) return false;
  *value = platform::LoadLe32(b);
  return true;
}

}  // namespace

CSoundLayer::CSoundLayer(CFrameLayer* parent, int /*id*/) : CScreenLayer(parent, kIdSoundLayer) {
  SetName("CSoundLayer");
  // Each slot keeps its index in number, which SaveState writes; the layer becomes the
  // system-sound player only when none is set yet.
  for (int i = 0; i < kChannelCount; ++i) channels_[i].number = i;
  StartPhase(kTickPhase);
  CAppContext& context = AppContext();
  if (!context.systemSoundPlayer) context.systemSoundPlayer = this;
}

CSoundLayer::~CSoundLayer() {
  CAppContext& context = AppContext();
  if (context.systemSoundPlayer == this) context.systemSoundPlayer = nullptr;
  ReleaseAll();
}

int CSoundLayer::EffectiveVolume(int channel) const {
  if (!ValidChannel(channel)) return -10000;
  const int v = volumes_[channel];
  if (channel != kVoice) return v;
  // The factor moves the volume by a share of its distance from silence: v = -2000 with factor
  // 5000 gives -2000 + 8000 × 5000 / 10000 = 2000, clamped to 0; factor -5000 gives -6000.
  return std::clamp(v + (v + 10000) * voiceFactor_ / 10000, -10000, 0);
}

CSoundInstance* CSoundLayer::ChannelSound(int channel) const {
  return ValidChannel(channel) ? channels_[channel].sound : nullptr;
}

int CSoundLayer::GetChannelVolume(int channel) const { return ValidChannel(channel) ? volumes_[channel] : -10000; }

bool CSoundLayer::Start(Channel& channel, int target, uint32_t fadeMs, int initial) {
  // With the menu open the sound stays on the channel unstarted, started stays false, and the
  // caller is told it played.
  if (MenuLoopActive()) return true;
  CSoundInstance* sound = channel.sound;
  if (!sound || sound->IsBufferLost()) return false;
  // From full silence the streaming thread would stop the sound at once.
  initial = std::max(initial, -9999);
  // A sound held whole in its buffer cannot fade: it starts at its target.
  if (!sound->IsStreamed()) initial = target;
  sound->SetVolume(initial);
  sound->Play(channel.loop);
  if (initial != target) sound->FadeVolumeIfPlaying(target, fadeMs);
  channel.started = true;
  return true;
}

bool CSoundLayer::CreateOnChannel(int channel, const std::string& path, bool loop) {
  CSoundInstance* sound = CSoundInstance::Create(path);
  if (!sound) return false;
  // Overwrites the slot without releasing what it held, so callers empty the channel first; a
  // failed create leaves the slot as the caller left it.
  channels_[channel] = Channel{false, channel, loop, sound};
  return true;
}

void CSoundLayer::ReleaseChannel(int channel) {
  Channel& c = channels_[channel];
  if (c.sound) c.sound->Release();
  c = Channel{false, channel, false, nullptr};
}

void CSoundLayer::ReleaseAll() {
  for (int i = 0; i < kChannelCount; ++i) ReleaseChannel(i);
  for (CSoundInstance* sound : fadeOut_) sound->Release();
  fadeOut_.clear();
}

bool CSoundLayer::Play(int channel, const std::string& path, bool loop) {
  if (!ValidChannel(channel)) return false;
  StopChannel(channel, false);
  if (!CreateOnChannel(channel, path, loop)) return false;
  const int volume = EffectiveVolume(channel);
  return Start(channels_[channel], volume, 0, volume);
}

bool CSoundLayer::PlayWithFadeIn(int channel, const std::string& path, bool loop, uint32_t ms) {
  if (!ValidChannel(channel)) return false;
  // The old sound fades over the same ms as the new one fades in; the new one starts at -10000,
  // which Start raises to -9999 for a streamed sound.
  FadeOutChannel(channel, ms);
  if (!CreateOnChannel(channel, path, loop)) return false;
  return Start(channels_[channel], EffectiveVolume(channel), ms, -10000);
}

bool CSoundLayer::RestartWithFadeIn(int channel) {
  if (!ValidChannel(channel) || !channels_[channel].sound) return false;
  // Restarts the sound already on the channel, such as one made by LoadState, fading in over 1 s.
  return Start(channels_[channel], EffectiveVolume(channel), kRestartFadeMs, -10000);
}

void CSoundLayer::FadeOutChannel(int channel, uint32_t ms) {
  if (!ValidChannel(channel)) return;
  CSoundInstance* sound = channels_[channel].sound;
  if (!sound) return;
  // Only a streamed sound can fade; one held in its buffer (which may loop
  // for ever) stops at once.
  if (sound->IsBufferPlaying() && sound->IsStreamed()) {
    sound->FadeVolume(-10000, ms);
    // The channel's reference moves to fadeOut_ and the slot empties without a Release, so a new
    // sound can take the channel while this one fades.
    fadeOut_.push_back(sound);
    channels_[channel] = Channel{false, channel, false, nullptr};
  } else {
    sound->Stop();
    ReleaseChannel(channel);
  }
}

void CSoundLayer::StopChannel(int channel, bool immediate) {
  if (!ValidChannel(channel)) return;
  CSoundInstance* sound = channels_[channel].sound;
  if (!sound) return;
  if (immediate) {
    sound->Stop();
    channels_[channel].started = false;
  } else if (sound->IsBufferPlaying() && sound->IsStreamed()) {
    // FadeOutChannel has already emptied the slot and keeps the reference, so ReleaseChannel must
    // not run.
    FadeOutChannel(channel, kStopFadeMs);
    return;
  } else {
    sound->Stop();
  }
  ReleaseChannel(channel);
}

void CSoundLayer::PlaySystemSound(const char* path) {
  if (!path) return;
  StopChannel(kSystem, false);
  StopChannel(kSystem, false);
  if (!CreateOnChannel(kSystem, path, false)) return;
  const int volume = EffectiveVolume(kSystem);
  Start(channels_[kSystem], volume, 0, volume);
}

void CSoundLayer::SetChannelVolume(int channel, int volume) {
  if (!ValidChannel(channel)) return;
  // The stored volume is used for any sound the channel gets later, even when it holds none now.
  volumes_[channel] = std::clamp(volume, -10000, 0);
  CSoundInstance* sound = channels_[channel].sound;
  if (sound && !sound->IsBufferLost()) sound->SetVolume(EffectiveVolume(channel));
}

void CSoundLayer::SetVoiceFactor(int factor) {
  voiceFactor_ = factor;
  CSoundInstance* sound = channels_[kVoice].sound;
  if (sound && !sound->IsBufferLost()) sound->SetVolume(EffectiveVolume(kVoice));
}

void CSoundLayer::SetMusicLoop(uint32_t start, uint32_t end) {
  if (CSoundInstance* sound = channels_[kMusic].sound) sound->SetLoopPoints(start, end);
}

bool CSoundLayer::IsVoicePlaying() const {
  const CSoundInstance* sound = channels_[kVoice].sound;
  return sound && !sound->IsBufferLost() && sound->IsBufferPlaying();
}

std::string CSoundLayer::VoiceName() const {
  const CSoundInstance* sound = channels_[kVoice].sound;
  return sound ? sound->Name() : std::string();
}

int CSoundLayer::OnPhase(CLayerPhase& phase) {
  if (phase.id != kTickPhase) return CScreenLayer::OnPhase(phase);
  // After an erase the same index is checked again; only sounds whose buffer stopped are released.
  for (size_t i = 0; i < fadeOut_.size();) {
    if (!fadeOut_[i]->IsBufferPlaying()) {
      fadeOut_[i]->Release();
      fadeOut_.erase(fadeOut_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return 1;
}

void CSoundLayer::StopAllPhases() {
  CScreenLayer::StopAllPhases();
  StartPhase(kTickPhase);
}

int CSoundLayer::OnBroadcast(int code, LayerParam a1, LayerParam a2) {
  // a2 carries the FILE* for the save and load codes; with a null file they fall through to the
  // base layer.
  FILE* file = reinterpret_cast<FILE*>(a2);
  if (code == kBroadcastSave && file) return SaveState(file) ? 1 : 0;
  if (code == kBroadcastLoad && file) return LoadState(file) ? 1 : 0;
  return CScreenLayer::OnBroadcast(code, a1, a2);
}

bool CSoundLayer::SaveState(FILE* file) const {
  uint32_t count = 0;
  for (const Channel& c : channels_) count += c.sound ? 1 : 0;
  // Block: u32 count, then for each held sound u8 playing, u32 channel, u8 loop, u32 path length
  // and the path bytes, so a 7-byte path makes a 17-byte entry.
  bool ok = PutU32(file, count);
  for (const Channel& c : channels_) {
    if (!c.sound) continue;
    const uint8_t playing = c.sound->IsBufferPlaying() ? 1 : 0;
    const uint8_t loop = c.loop ? 1 : 0;
    const std::string& path = c.sound->Name();
    ok = ok && PutBytes(file, &playing, 1) && PutU32(file, static_cast<uint32_t>(c.number)) &&
         PutBytes(file, &loop, 1) && PutU32(file, static_cast<uint32_t>(path.size())) &&
         PutBytes(file, path.data(), path.size());
  }
  return ok;
}

bool CSoundLayer::LoadState(FILE* file) {
  // Channels are emptied before reading, so a block that fails partway leaves only the entries
  // read before it.
  ReleaseAll();
  uint32_t count = 0;
  if (!GetU32(file, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t playing = 0, loop = 0;
    uint32_t number = 0, length = 0;
    if (std::fread(&playing, 1, 1, file) != 1 || !GetU32(file, &number) || std::fread(&loop, 1, 1, file) != 1 ||
        !GetU32(file, &length) || length > kMaxSavedPath) {
      return false;
    }
    std::string path(length, '\0');
    if (length && std::fread(path.data(), 1, length, file) != length) return false;
    const int channel = static_cast<int>(number);
    // Entries for sounds that were not playing, or for an unknown channel, are read past and
    // dropped.
    if (!playing || !ValidChannel(channel)) continue;
    ReleaseChannel(channel);
    CreateOnChannel(channel, path, loop != 0);
  }
  return true;
}

bool CSoundLayer::CheckState(std::span<const uint8_t> data, size_t& pos, platform::FieldSink* sink) {
  if (pos > data.size()) return false;
  platform::FieldReader in(data.subspan(pos), sink);
  platform::ScopedFieldPrefix block(sink, "sound");
  uint32_t count = 0;
  if (!in.Unsigned(count, 4, "count") || count > static_cast<uint32_t>(kChannelCount)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    platform::ScopedFieldPrefix entry(sink, "channel", i);
    uint32_t playing, number, loop, length;
    std::string path;
    if (!in.Unsigned(playing, 1, "playing") || !in.Unsigned(number, 4, "number") || !in.Unsigned(loop, 1, "loop") ||
        !in.Unsigned(length, 4) || length > kMaxSavedPath || !in.Bytes(length, path, "path")) {
      return false;
    }
  }
  // pos moves by what the reader consumed: from pos 10 in 100 bytes, a 27-byte block leaves 63
  // remaining and pos becomes 37.
  pos = data.size() - in.Remaining();
  return true;
}

}  // namespace velmora
