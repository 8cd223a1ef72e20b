// CMoviePlayer: one movie file, from OpenMovie to CloseMovie.
//
// OpenMovie opens the file, picks the kind by the extension, opens the
// decoder and (texture mode) makes the movie texture. A player thread then
// shows each picture at its time and feeds the sound to an output buffer,
// both timed from the file's start time; it decodes a bounded amount ahead,
// skips pictures that are already late and ends with complete (at the later
// end of picture and sound) or aborted (reading or decoding failed).
//
//   [x] the frame thread takes the whole pictures the thread hands over and
//       puts them into the texture itself (UpdateTexture); nothing else
//       writes the texture
//   [x] the player's events wait in the player until HandleMovieEvents;
//       the listener polls for them (TakeNotice); a closed player has none
//   [x] under a manual clock the thread sleeps on the program clock like
//       the sound threads, so the frame thread's step waits for it and a
//       run repeats exactly
//   [ ] window mode: no texture; the pictures are only handed over
//
// Threads: the owner's thread (the frame thread) for everything; the player
// thread only decodes, hands over and reports.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "movie/MovieFileReader.h"
#include "movie/MovieTexture.h"
#include "platform/MovieDecoder.h"

namespace velmora {

class CFrameLayer;
class CGraphicsDevice;

// Event results of HandleMovieEvents.
enum { kMovieEventNone = 0, kMovieEventComplete = 1, kMovieEventAbort = 2 };

class CMoviePlayer {
 public:
  // The player is always returned; it is playable only if the file opened
  // and decodes (and, in texture mode, its texture exists). Failures show the
  // system's message boxes; a missing file shows none.
  static std::unique_ptr<CMoviePlayer> OpenMovie(const char* path, CGraphicsDevice* device, bool windowMode,
                                                 CFrameLayer* listener);
  // The same over a stream the caller made (its kind decides the container).
  static std::unique_ptr<CMoviePlayer> OpenStream(std::unique_ptr<CMovieFileStream> stream, CGraphicsDevice* device,
                                                  bool windowMode, CFrameLayer* listener);
  ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  bool IsPlayable() const { return decoder_ != nullptr; }

  // Plays from where it stands (the start after opening); false when not
  // playable. Stop holds it where it is.
  bool Run();
  void Stop();
  bool IsGraphRunning() const { return graphRunning_; }

  // The owner's flag that the movie should be running.
  void SetRunning(bool on) { running_ = on; }
  bool IsRunning() const { return running_; }
  void SetLoop(bool on) { loop_ = on; }
  bool IsLoop() const { return loop_; }

  // -10000 (silent) to 0 (full), linear; the output gets hundredths of a
  // decibel by VolumeToOutput.
  void SetVolume(int volume);
  int GetVolume() const { return volume_; }
  static int VolumeToOutput(int volume);

  // kMovieEventNone, kMovieEventComplete (a looping player starts again at
  // 0) or kMovieEventAbort; each event is handled once.
  int HandleMovieEvents();
  // True once for each event, so the listener is told once.
  bool TakeNotice();

  // The newest whole picture the thread handed over and nobody took yet.
  std::shared_ptr<const platform::MoviePicture> TakePicture();
  // Frame thread: puts the newest picture (if any) into the texture; true
  // when one went in.
  bool UpdateTexture();

  CMovieTexture* GetTexture() const { return texture_.get(); }
  float GetU() const { return texture_ ? texture_->U() : 0.0f; }
  float GetV() const { return texture_ ? texture_->V() : 0.0f; }
  int GetVideoWidth() const { return decoder_ ? decoder_->Width() : 0; }
  int GetVideoHeight() const { return decoder_ ? decoder_->Height() : 0; }
  int64_t GetDurationUs() const { return decoder_ ? decoder_->DurationUs() : -1; }
  CFrameLayer* GetListener() const { return listener_; }
  bool IsWindowMode() const { return windowMode_; }

  // Stops the thread, releases the output buffer, the decoder, the texture
  // and the file; afterwards the player has no events and plays nothing.
  void CloseMovie();

 private:
  class Playback;
  friend class Playback;

  CMoviePlayer() = default;
  void Report(int event);
  void HandOver(std::shared_ptr<const platform::MoviePicture> picture);
  bool RestartAtZero();
  bool StartThread();

  std::unique_ptr<CMovieFileReader> reader_;
  std::unique_ptr<platform::MovieDecoder> decoder_;
  std::unique_ptr<CMovieTexture> texture_;
  std::unique_ptr<Playback> playback_;
  CFrameLayer* listener_ = nullptr;
  int volume_ = 0;
  bool windowMode_ = false;
  bool running_ = false;
  bool loop_ = false;
  bool graphRunning_ = false;
  uint32_t stoppedAt_ = 0;  // movie time at the last Stop

  std::mutex mutex_;  // guards what the thread hands over
  std::shared_ptr<const platform::MoviePicture> latest_;
  bool fresh_ = false;
  int event_ = kMovieEventNone;
  bool noticed_ = false;
};

// Closes every player still open (shutdown, before the sound and graphics
// devices go); their owners then hold closed players.
void CloseOpenMoviePlayers();

}  // namespace velmora
