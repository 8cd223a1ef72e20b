/*
 * Plays a movie: OpenStream connects a file stream, decoder, optional picture texture and Playback
 * thread, and registers the player. The thread decodes ahead into picture and sound queues and
 * hands each due picture over under `mutex_`. It writes sound into a ring buffer that runs ahead
 * of the play cursor, and at the end or on a decode failure it records an event. On the frame
 * side, TakePicture/UpdateTexture take the pictures and HandleMovieEvents takes the events,
 * stopping the thread and restarting at zero when looping. CloseMovie tears down the parts in the
 * reverse order of their use.
 */
#include "movie/MoviePlayer.h"

#include <cmath>
#include <deque>
#include <vector>

#include "base/AppContext.h"
#include "base/AppTime.h"
#include "gfx/GraphicsDevice.h"
#include "layer/LayerHost.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "sound/SoundDevice.h"
#include "sound/Thread.h"

namespace velmora {

namespace {

// At most this many pictures are decoded ahead in normal running. The hard limit applies only
// while sound is still short of its lead.
constexpr size_t kPicturesAhead = 8;
constexpr size_t kPicturesHardLimit = 64;
// Sound decoded ahead of the output, and the most that may wait while the
// picture is starved (a file whose sound runs far ahead of its picture).
constexpr int64_t kSoundAheadFrames = platform::kMovieSoundRate;
constexpr int64_t kSoundHardLimitFrames = 16 * platform::kMovieSoundRate;
// The output ring and how far ahead of the play cursor it is filled.
constexpr uint32_t kRingFrames = 2 * platform::kMovieSoundRate;
constexpr int64_t kLeadFrames = platform::kMovieSoundRate / 2;
// One frame holds a 16-bit sample for each channel; with two channels that is 4 bytes.
constexpr uint32_t kFrameBytes = platform::kMovieSoundChannels * 2;
// How often the thread tops the ring up while sound plays.
constexpr uint32_t kSoundStepMs = 10;

// Every player between OpenStream and CloseMovie.
std::mutex g_openMutex;
// The list is guarded by g_openMutex.
std::vector<CMoviePlayer*> g_open;

// Rounds up: 1 µs gives 1 ms, 1001 µs gives 2 ms, and zero or less gives 0.
uint32_t UsToMsUp(int64_t us) { return us <= 0 ? 0 : static_cast<uint32_t>((us + 999) / 1000); }

}  // namespace

// The player thread and what it owns while it runs.
class CMoviePlayer::Playback final : public CThread {
 public:
  explicit Playback(CMoviePlayer& player) : player_(player) {
    // A ring buffer exists only when the movie has sound and a sound device is present; without
    // one, all sound handling below is skipped.
    if (player.decoder_->HasSound() && AppContext().soundDevice) {
      platform::PcmFormat format;
      format.channels = platform::kMovieSoundChannels;
      format.samplesPerSec = platform::kMovieSoundRate;
      format.bitsPerSample = 16;
      buffer_ = AppContext().soundDevice->CreateBuffer(format, kRingFrames * kFrameBytes);
      if (buffer_) buffer_->SetVolume(VolumeToOutput(player.volume_));
    }
  }
  ~Playback() override {
    // The thread is stopped before the buffer, so it cannot write into a buffer that has stopped.
    Stop();
    if (buffer_) buffer_->Stop();
  }

  // Set by Run or RestartAtZero before the thread starts; movie time is the clock minus this
  // value.
  uint32_t startMs = 0;  // clock time of movie time 0

  platform::AudioBuffer* Buffer() const { return buffer_.get(); }

  // Forgets everything decoded: the decoder starts again at 0.
  void Reset() {
    pictures_.clear();
    sounds_.clear();
    pendingFrames_ = 0;
    soundDecodedUntil_ = 0;
    decodeEnded_ = false;
    endUs_ = 0;
    played_ = 0;
    zeroedUntil_ = 0;
    lastPlay_ = 0;
    if (buffer_) {
      buffer_->Stop();
      // The cursor goes back to 0 and the whole ring is silenced, matching `played_` and
      // `lastPlay_`, which also restart at 0.
      buffer_->SetPlayCursor(0);
      std::vector<uint8_t> silence(buffer_->Size(), 0);
      buffer_->Write(0, silence.data(), static_cast<uint32_t>(silence.size()));
    }
  }

  void Run() override {
    for (;;) {
      if (!IsRunning()) return;
      // Unsigned movie time; the comparisons below cast differences to int32 so that the clock
      // wrapping around still orders times correctly.
      const uint32_t now = GetTimeMs() - startMs;
      if (!Decode()) {
        if (buffer_) buffer_->Stop();
        player_.Report(kMovieEventAbort);
        return;
      }
      Present(now);
      Feed();
      const uint32_t endMs = UsToMsUp(endUs_);
      // The movie is complete only after decoding has ended, both queues are empty and movie time
      // has reached the end of the last picture or sound.
      if (decodeEnded_ && pictures_.empty() && sounds_.empty() && static_cast<int32_t>(now - endMs) >= 0) {
        if (buffer_) buffer_->Stop();
        player_.Report(kMovieEventComplete);
        return;
      }
      // The thread wakes at the next picture's time, at most a second ahead. With now at 100 and a
      // picture due at 140 it would sleep until 140, but pending sound cuts that to 110.
      uint32_t next = now + 1000;
      if (!pictures_.empty()) next = std::max(pictures_.front()->ms, now + 1);
      if (buffer_ && (!sounds_.empty() || !decodeEnded_)) next = std::min(next, now + kSoundStepMs);
      // Once decoding has ended and no picture is left, the thread also wakes at the end time, so
      // completion is reported on time.
      if (decodeEnded_ && pictures_.empty()) next = std::min(next, std::max(endMs, now + 1));
      if (!decodeEnded_ && pictures_.empty()) next = std::min(next, now + kSoundStepMs);
      // A true result from Sleep ends the thread.
      if (Sleep(next - now)) return;
    }
  }

 private:
  // Decodes until enough waits; false when decoding failed.
  bool Decode() {
    while (!decodeEnded_) {
      // Normal decoding stops once 8 pictures or a second of sound are waiting. While no picture
      // is queued it goes on, up to 16 seconds of sound.
      const bool room = pictures_.size() < kPicturesAhead && pendingFrames_ < kSoundAheadFrames;
      const bool starving = pictures_.empty() && pendingFrames_ < kSoundHardLimitFrames;
      // Sound is stored behind the pictures in the file: pictures queue up
      // (boundedly) until the sound reaches the lead.
      const bool soundShort =
          buffer_ && soundDecodedUntil_ < played_ + kLeadFrames && pictures_.size() < kPicturesHardLimit;
      // The loop leaves as soon as none of the three reasons to decode more holds.
      if (!room && !starving && !soundShort) break;
      auto picture = std::make_shared<platform::MoviePicture>();
      platform::MovieSound sound;
      switch (player_.decoder_->Next(picture.get(), &sound)) {
        case platform::MovieDecoder::Result::Picture:
          endUs_ = std::max(endUs_, picture->endUs);
          pictures_.push_back(std::move(picture));
          break;
        case platform::MovieDecoder::Result::Sound: {
          const int64_t frames = static_cast<int64_t>(sound.samples.size() / platform::kMovieSoundChannels);
          // The sound's end is turned into microseconds: at 48000 frames a second, position 48000
          // plus 4800 frames ends at 1,100,000 µs.
          endUs_ = std::max(endUs_, (sound.position + frames) * 1000000 / platform::kMovieSoundRate);
          soundDecodedUntil_ = std::max(soundDecodedUntil_, sound.position + frames);
          // Without a ring buffer the sound is dropped, but it still extends the end time, so the
          // movie lasts as long as its sound.
          if (buffer_ && frames > 0) {
            pendingFrames_ += frames;
            sounds_.push_back(std::move(sound));
          }
          break;
        }
        case platform::MovieDecoder::Result::End:
          decodeEnded_ = true;
          break;
        case platform::MovieDecoder::Result::Error:
          return false;
      }
    }
    return true;
  }

  // Hands over the newest picture that is due; earlier due ones are late
  // and skipped.
  void Present(uint32_t now) {
    std::shared_ptr<platform::MoviePicture> due;
    // With now at 500 and pictures due at 400, 450 and 520, the first two are removed, only 450 is
    // handed over, and 520 waits.
    while (!pictures_.empty() && static_cast<int32_t>(now - pictures_.front()->ms) >= 0) {
      due = std::move(pictures_.front());
      pictures_.pop_front();
    }
    if (due) player_.HandOver(std::move(due));
  }

  // The output's play cursor as frames played since movie time 0.
  void TrackPlayed() {
    uint32_t play = 0, write = 0;
    buffer_->GetCursors(&play, &write);
    const uint32_t size = buffer_->Size();
    // The byte distance the cursor moved around the ring, converted to frames. The ring is 2 s and
    // the thread steps every 10 ms, so it must not lap the ring between calls, or whole rings go
    // uncounted.
    played_ += ((play + size - lastPlay_) % size) / kFrameBytes;
    lastPlay_ = play;
  }

  void WriteFrames(int64_t at, const int16_t* samples, int64_t frames) {
    // Frame positions map into the ring modulo its frame count.
    const uint32_t offset = static_cast<uint32_t>(at % kRingFrames) * kFrameBytes;
    buffer_->Write(offset, samples, static_cast<uint32_t>(frames) * kFrameBytes);
  }

  // Fills the ring up to the lead: silence first where nothing was written,
  // so a gap or an underrun plays quiet, then the sound that is due.
  void Feed() {
    if (!buffer_) return;
    TrackPlayed();
    const int64_t limit = played_ + kLeadFrames;
    if (zeroedUntil_ < limit) {
      // Silence starts at the played position when the write side had fallen behind, so frames
      // already played are never written.
      const int64_t from = std::max(zeroedUntil_, played_);
      std::vector<int16_t> silence(static_cast<size_t>(limit - from) * platform::kMovieSoundChannels, 0);
      WriteFrames(from, silence.data(), limit - from);
      zeroedUntil_ = limit;
    }
    while (!sounds_.empty()) {
      platform::MovieSound& s = sounds_.front();
      const int64_t frames = static_cast<int64_t>(s.samples.size() / platform::kMovieSoundChannels);
      const int64_t end = s.position + frames;
      // With played 1000, a limit of 1500 and a sound at 1200 with 600 frames, frames 1200 to 1500
      // are written. The rest is trimmed to start at 1500, and 300 frames leave the pending count.
      const int64_t from = std::max(s.position, played_);
      const int64_t to = std::min(end, limit);
      if (end <= played_) {  // too late to be heard
        pendingFrames_ -= frames;
        sounds_.pop_front();
        continue;
      }
      // The sound starts beyond the lead, so it waits for a later call.
      if (from >= to) break;
      WriteFrames(from, s.samples.data() + (from - s.position) * platform::kMovieSoundChannels, to - from);
      if (to == end) {
        pendingFrames_ -= frames;
        sounds_.pop_front();
      } else {
        const int64_t used = to - s.position;
        s.samples.erase(s.samples.begin(), s.samples.begin() + used * platform::kMovieSoundChannels);
        s.position = to;
        pendingFrames_ -= used;
        break;
      }
    }
  }

  CMoviePlayer& player_;
  std::unique_ptr<platform::AudioBuffer> buffer_;
  std::deque<std::shared_ptr<platform::MoviePicture>> pictures_;
  std::deque<platform::MovieSound> sounds_;
  int64_t pendingFrames_ = 0;
  int64_t soundDecodedUntil_ = 0;  // end of the sound decoded so far, in frames
  bool decodeEnded_ = false;
  int64_t endUs_ = 0;
  int64_t played_ = 0;
  int64_t zeroedUntil_ = 0;
  uint32_t lastPlay_ = 0;
};

std::unique_ptr<CMoviePlayer> CMoviePlayer::OpenMovie(const char* path, CGraphicsDevice* device, bool windowMode,
                                                      CFrameLayer* listener) {
  // A null path is treated as empty.
  const std::string text = path ? path : "";
  // The kind is only asked once the file exists: a missing file gives a
  // player that never plays, without a message.
  auto stream = CMovieFileStream::Open(text, CMovieFileStream::KindFromPath(text));
  if (!stream) {
    // A player with no reader, decoder or playback thread is returned, not null.
    std::unique_ptr<CMoviePlayer> player(new CMoviePlayer());
    player->windowMode_ = windowMode;
    player->listener_ = listener;
    platform::LogMessage("movie: cannot open '" + text + "'");
    return player;
  }
  return OpenStream(std::move(stream), device, windowMode, listener);
}

std::unique_ptr<CMoviePlayer> CMoviePlayer::OpenStream(std::unique_ptr<CMovieFileStream> stream,
                                                       CGraphicsDevice* device, bool windowMode,
                                                       CFrameLayer* listener) {
  std::unique_ptr<CMoviePlayer> player(new CMoviePlayer());
  player->windowMode_ = windowMode;
  player->listener_ = listener;
  if (!stream) return player;
  if (stream->Kind() == kMovieKindUnknown) {
    // An extension that names no known kind gets a system message and an empty player.
    ShowSystemMessage("Initialize Function Error.", "Error");
    return player;
  }
  player->reader_ = std::make_unique<CMovieFileReader>(std::move(stream));
  std::string error;
  auto decoder = platform::MovieDecoder::Open(*player->reader_, player->reader_->Container(), &error);
  // In window mode no texture is made; otherwise its size follows the decoder's picture.
  if (decoder && !windowMode) {
    platform::RenderDevice* renderDevice = device ? device->GetDevice() : nullptr;
    player->texture_ = CMovieTexture::Create(renderDevice, decoder->Width(), decoder->Height());
    if (!player->texture_) error = "the device cannot hold a texture of the picture's size";
  }
  // On any failure the reader and texture are dropped, so the player is left as empty as for a
  // missing file.
  if (!decoder || (!windowMode && !player->texture_)) {
    platform::LogMessage("movie: " + error);
    if (!windowMode) ShowSystemMessage("Movie Texture Initialize Function Error.", "Error.");
    player->texture_.reset();
    player->reader_.reset();
    return player;
  }
  // The decoder has to be in place before Playback is built, because its constructor reads the
  // decoder and the volume.
  player->decoder_ = std::move(decoder);
  player->playback_ = std::make_unique<Playback>(*player);
  std::lock_guard open(g_openMutex);
  g_open.push_back(player.get());
  return player;
}

CMoviePlayer::~CMoviePlayer() { CloseMovie(); }

bool CMoviePlayer::StartThread() {
  // The running flag is set only when the thread really started.
  if (!playback_->Start()) return false;
  graphRunning_ = true;
  // On a manual clock the thread does what is due at the start before the
  // caller goes on, as it does at every later step.
  if (dynamic_cast<platform::ManualClock*>(&platform::GetClock())) CThread::WaitForIdleThreads();
  return true;
}

bool CMoviePlayer::Run() {
  if (!IsPlayable()) return false;
  if (graphRunning_) return true;
  // Resuming keeps the movie time: stopped 3000 ms in with the clock at 10000, startMs becomes
  // 7000, so playback continues at 3000.
  playback_->startMs = GetTimeMs() - stoppedAt_;
  if (platform::AudioBuffer* b = playback_->Buffer()) b->Play(true);
  return StartThread();
}

void CMoviePlayer::Stop() {
  if (!playback_ || !graphRunning_) return;
  playback_->Stop();
  if (platform::AudioBuffer* b = playback_->Buffer()) b->Stop();
  // The movie time at the stop is kept for the next Run.
  stoppedAt_ = GetTimeMs() - playback_->startMs;
  graphRunning_ = false;
}

bool CMoviePlayer::RestartAtZero() {
  // The thread is stopped first, so it cannot touch the queues or buffer while Reset clears them.
  playback_->Stop();
  graphRunning_ = false;
  playback_->Reset();
  stoppedAt_ = 0;
  {
    std::lock_guard lock(mutex_);
    fresh_ = false;  // the last picture of the previous round is not shown again
  }
  // When rewinding fails, the frame side gets an abort event and nothing restarts.
  if (!decoder_->Rewind()) {
    Report(kMovieEventAbort);
    return false;
  }
  playback_->startMs = GetTimeMs();
  if (platform::AudioBuffer* b = playback_->Buffer()) b->Play(true);
  return StartThread();
}

int CMoviePlayer::VolumeToOutput(int volume) {
  if (volume <= -10000) return -10000;
  if (volume > 0) volume = 0;
  // Volume runs from -10000 to 0 and is mapped on a log scale: -5000 gives 2000·log10(0.5) ≈ -602,
  // and 0 gives 0.
  return static_cast<int>(2000.0 * std::log10((volume + 10000) / 10000.0));
}

void CMoviePlayer::SetVolume(int volume) {
  volume_ = volume;
  if (playback_ && playback_->Buffer()) playback_->Buffer()->SetVolume(VolumeToOutput(volume));
}

void CMoviePlayer::Report(int event) {
  std::lock_guard lock(mutex_);
  event_ = event;
  // A later event overwrites one not yet handled, and each new event can be noticed once more.
  noticed_ = false;
}

void CMoviePlayer::HandOver(std::shared_ptr<const platform::MoviePicture> picture) {
  std::lock_guard lock(mutex_);
  latest_ = std::move(picture);
  fresh_ = true;
}

bool CMoviePlayer::TakeNotice() {
  std::lock_guard lock(mutex_);
  // True only once for each reported event, until HandleMovieEvents clears it.
  if (event_ == kMovieEventNone || noticed_) return false;
  noticed_ = true;
  return true;
}

int CMoviePlayer::HandleMovieEvents() {
  int event;
  {
    std::lock_guard lock(mutex_);
    event = event_;
    event_ = kMovieEventNone;
    noticed_ = false;
  }
  // Without a playback thread the event is still cleared, but None is returned.
  if (event == kMovieEventNone || !playback_) return kMovieEventNone;
  graphRunning_ = false;
  playback_->Stop();
  // Only a completed movie loops; an abort is passed through to the caller.
  if (event == kMovieEventComplete && loop_) RestartAtZero();
  return event;
}

std::shared_ptr<const platform::MoviePicture> CMoviePlayer::TakePicture() {
  std::lock_guard lock(mutex_);
  // Each picture handed over is returned only once; later calls get null until the thread hands
  // over another.
  if (!fresh_) return nullptr;
  fresh_ = false;
  return latest_;
}

bool CMoviePlayer::UpdateTexture() {
  auto picture = TakePicture();
  // False when there is no new picture, no texture, or the upload fails.
  return picture && texture_ && texture_->Upload(*picture);
}

void CMoviePlayer::CloseMovie() {
  {
    std::lock_guard open(g_openMutex);
    // The player leaves the registry first, so CloseOpenMoviePlayers no longer finds it; a second
    // call finds nothing left to release.
    std::erase(g_open, this);
  }
  playback_.reset();  // stops and joins the thread, releases the buffer
  graphRunning_ = false;
  running_ = false;
  // The decoder goes after the thread that drives it and before the reader it reads from.
  decoder_.reset();
  reader_.reset();
  texture_.reset();
  std::lock_guard lock(mutex_);
  latest_.reset();
  fresh_ = false;
  event_ = kMovieEventNone;
  noticed_ = false;
}

void CloseOpenMoviePlayers() {
  std::vector<CMoviePlayer*> open;
  {
    std::lock_guard lock(g_openMutex);
    // The list is copied and the players are closed outside the lock, because CloseMovie takes the
    // same non-recursive mutex itself.
    open = g_open;
  }
  for (CMoviePlayer* player : open) player->CloseMovie();
}

}  // namespace velmora
