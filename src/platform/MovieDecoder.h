// MovieDecoder: a movie file's pictures and sound, decoded in stream order.
//
// The bytes come from the game's own byte source (MovieByteSource), so any
// byte transform of the game's movie files stays in the game. The container
// is fixed by the caller ("mpeg" program stream or "avi"), never guessed from
// the bytes. Pictures are converted bit-exactly to opaque ARGB (0xFFRRGGBB,
// top row first); sound to 44.1 kHz stereo 16-bit.
//
// Times count from the file's start time (MPEG streams do not start at 0):
// a picture's time is its presentation time minus the start time, and sound
// blocks carry their position in 44.1 kHz frames from the start time, so
// sound that leads the picture lands where it belongs.
//
//   [x] one picture or one block of sound per Next, in stream order
//   [x] Rewind to the start (looping)
//   [ ] no seeking elsewhere
//
// Threads: one thread at a time per decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

class MovieByteSource {
 public:
  virtual ~MovieByteSource() = default;
  // Copies up to `size` bytes from the position on and moves past them.
  // Returns the bytes actually read: 0 at the end, -1 when reading failed.
  virtual int Read(uint8_t* buffer, int size) = 0;
  // Moves to an absolute position; false (nothing moves) past the end.
  virtual bool SetPointer(int64_t position) = 0;
  virtual int64_t Size() = 0;
};

enum class MovieContainer { MpegProgram, Avi };

struct MoviePicture {
  int index = 0;               // pictures decoded since the start (or the last Rewind)
  int64_t us = 0;              // presentation time after the start time
  uint32_t ms = 0;             // the same, rounded up to whole milliseconds
  int64_t endUs = 0;           // time at which the picture's duration ends
  std::vector<uint32_t> argb;  // width x height, top row first
};

struct MovieSound {
  int64_t position = 0;          // first frame, in 44.1 kHz frames after the start time
  std::vector<int16_t> samples;  // interleaved stereo
};

class MovieDecoder {
 public:
  enum class Result { Picture, Sound, End, Error };

  virtual ~MovieDecoder() = default;

  // Null, with a reason in `error`, when the bytes do not hold a container of
  // that kind with a video stream that can be decoded.
  static std::unique_ptr<MovieDecoder> Open(MovieByteSource& source, MovieContainer container,
                                            std::string* error = nullptr);

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool HasSound() const = 0;
  // The container's duration from the start time; -1 when unknown.
  virtual int64_t DurationUs() const = 0;

  // Decodes on to the next picture or block of sound. End: everything was
  // delivered. Error: reading or decoding failed (what came before stands).
  virtual Result Next(MoviePicture* picture, MovieSound* sound) = 0;

  // Starts again at the first picture; false when the source cannot go back.
  virtual bool Rewind() = 0;
};

// The sound rate and layout of MovieSound.
constexpr int kMovieSoundRate = 44100;
constexpr int kMovieSoundChannels = 2;

}  // namespace velmora::platform
