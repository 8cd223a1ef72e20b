/*
 * Tests the movie stream's extension and byte handling, texture sizing, the volume mapping and the
 * player itself. The suite writes pattern movies into a temporary folder once, and ok_ records
 * whether that worked so each test can assert it. MemoryStream wraps bytes in a stream and can
 * make later reads fail on demand. PlayerTest::Step advances the manual clock one millisecond,
 * pumps the null sound output, then waits for idle threads, so checks run only after that
 * millisecond's work. Events are read by polling TakeNotice and then calling HandleMovieEvents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/AppContext.h"
#include "layer/LayerTestSupport.h"
#include "movie/MovieFileStream.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieTestUtil.h"
#include "movie/MovieTexture.h"
#include "platform/AudioDeviceNull.h"
#include "platform/Clock.h"
#include "sound/SoundDevice.h"
#include "sound/Thread.h"

namespace velmora {
namespace {

// A stream over bytes in memory; while `armed` (always, without one) reads
// that reach past `failAt` fail.
std::unique_ptr<CMovieFileStream> MemoryStream(std::string bytes, MovieKind kind, uint64_t failAt = UINT64_MAX,
                                               std::shared_ptr<std::atomic<bool>> armed = nullptr) {
  // Shared so the reader lambda, held by the stream, keeps the bytes alive as long as the stream.
  auto data = std::make_shared<std::string>(std::move(bytes));
  const uint64_t size = data->size();
  return std::make_unique<CMovieFileStream>(
      [data, failAt, armed](uint64_t offset, void* buffer, uint32_t length) -> int {
        // Fails when the read's end passes failAt: with failAt 50, 40 bytes at offset 40 end at 80
        // and fail, while 40 at 0 pass.
        if (offset + length > failAt && (!armed || *armed)) return -1;
        // No bound check here; the stream cuts length at the size it was given, as the next test
        // shows.
        std::memcpy(buffer, data->data() + offset, length);
        return static_cast<int>(length);
      },
      size, kind);
}

TEST(MovieFileStream, KindByExtension) {
  const std::pair<const char*, MovieKind> cases[] = {
      {".\\Movie\\op.lmf", kMovieKindLmf},
      {"a.MPG", kMovieKindMpg},
      {".\\ADV\\Picture.pak|movie|sky.mpg", kMovieKindMpg},
      {"clip.avi", kMovieKindAvi},
      {"clip.wmv", kMovieKindUnknown},
      {"noextension", kMovieKindUnknown},
      {"a.lmf.txt", kMovieKindUnknown},
  };
  // Only the last extension counts and case is ignored, so "a.MPG" matches and "a.lmf.txt" does
  // not.
  for (const auto& [path, kind] : cases) EXPECT_EQ(CMovieFileStream::KindFromPath(path), kind) << path;
}

TEST(MovieFileStream, ReadUndoesTheNegationAndStopsAtTheEnd) {
  auto s = MemoryStream(std::string("\x00\x01\xFF\x80\x7F", 5), kMovieKindLmf);
  uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  uint32_t read = 99;
  ASSERT_EQ(s->Read(buffer, 8, &read), 0);
  ASSERT_EQ(read, 5u);  // cut at the end
  // LMF bytes come out negated modulo 256: 0x01 becomes 0xFF, 0x7F becomes 0x81, and 0x00 and 0x80
  // stay. The trailing 0xAA shows nothing was written past the five bytes read.
  const uint8_t want[] = {0x00, 0xFF, 0x01, 0x80, 0x81, 0xAA};
  EXPECT_EQ(std::memcmp(buffer, want, sizeof(want)), 0);
  EXPECT_EQ(s->Read(buffer, 8, &read), 0);
  EXPECT_EQ(read, 0u);  // the end
  // Positions: the end itself is allowed, past it is refused.
  EXPECT_EQ(s->SetPointer(5), 0);
  // A refused seek returns 1 and leaves the position at the end.
  EXPECT_EQ(s->SetPointer(6), 1);
  EXPECT_EQ(s->Position(), 5u);
  EXPECT_EQ(s->SetPointer(3), 0);
  ASSERT_EQ(s->Read(buffer, 1, &read), 0);
  // Byte 3 is 0x80, which negation leaves unchanged.
  EXPECT_EQ(buffer[0], 0x80);
  // MPG bytes pass through untouched.
  auto plain = MemoryStream(std::string("\x00\x01", 2), kMovieKindMpg);
  ASSERT_EQ(plain->Read(buffer, 2, &read), 0);
  EXPECT_EQ(buffer[1], 0x01);
}

TEST(MovieFileStream, AFailedReadReportsNothing) {
  auto s = MemoryStream(std::string(100, '\x05'), kMovieKindMpg, 50);
  uint8_t buffer[64];
  uint32_t read = 0;
  ASSERT_EQ(s->Read(buffer, 40, &read), 0);
  EXPECT_EQ(read, 40u);
  read = 77;
  // 40..80 crosses 50: the count is reset to 0 and the position stays at 40.
  EXPECT_EQ(s->Read(buffer, 40, &read), -1);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(s->Position(), 40u);
}

TEST(MovieTexture, PowerOfTwoSizesAndExtents) {
  struct Case {
    int w, h, tw, th;
    float u, v;
  };
  // Each side grows to the next power of two, at least 2 (1 becomes 2); U and V are the used
  // fraction, e.g. 320 / 512 = 0.625 and 240 / 256 = 0.9375.
  const Case cases[] = {{320, 240, 512, 256, 0.625f, 0.9375f},
                        {1, 1, 2, 2, 0.5f, 0.5f},
                        {64, 48, 64, 64, 1.0f, 0.75f},
                        {640, 480, 1024, 512, 0.625f, 0.9375f}};
  for (const Case& c : cases) {
    // Sizes are computed without a graphics device.
    auto t = CMovieTexture::Create(nullptr, c.w, c.h);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TextureWidth(), c.tw);
    EXPECT_EQ(t->TextureHeight(), c.th);
    EXPECT_FLOAT_EQ(t->U(), c.u);
    EXPECT_FLOAT_EQ(t->V(), c.v);
  }
}

TEST(MoviePlayer, VolumeFormula) {
  // Anything at or below -10000 maps to -10000. The other pairs fit a linear scale turned into
  // hundredths of a decibel: -5000 is half, and 20 * log10(0.5) * 100 is about -602.
  const std::pair<int, int> cases[] = {{-10000, -10000}, {-20000, -10000}, {0, 0}, {-5000, -602}, {-9000, -2000}};
  for (const auto& [volume, output] : cases) EXPECT_EQ(CMoviePlayer::VolumeToOutput(volume), output) << volume;
}

// Movies, the null sound output and a manual clock, and a step that moves
// it as the frame thread does.
class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    // one.mpg is 1 s at the default 64x48; big.mpg is 3 s at 320x240.
    ok_ = test::MakePatternMovie(*dir_, *dir_ / "one.mpg", 1.0) &&
          test::MakePatternMovie(*dir_, *dir_ / "big.mpg", 3.0, 320, 240);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Opens the null output so movie sound plays without a card and can be captured.
  PlayerTest() : scope_(clock_) { sound_.Create("null"); }
  ~PlayerTest() override { sound_.Destroy(); }

  void Step() {
    clock_.Advance(1);
    static_cast<platform::NullAudioDevice*>(sound_.Output())->Pump();
    CThread::WaitForIdleThreads();
  }
  // Steps until the player has an event, at most `ms`; the event's time.
  int RunToEvent(CMoviePlayer& player, uint32_t ms, int* event) {
    for (uint32_t i = 0; i < ms; ++i) {
      if (player.TakeNotice()) {
        *event = player.HandleMovieEvents();
        return static_cast<int>(i);
      }
      Step();
    }
    *event = kMovieEventNone;
    return -1;
  }

  static test::TempDir* dir_;
  static bool ok_;
  // Starts at 5000 ms, not zero.
  platform::ManualClock clock_{5000};
  platform::ScopedClock scope_;
  CSoundDevice sound_;
};
test::TempDir* PlayerTest::dir_ = nullptr;
bool PlayerTest::ok_ = false;

TEST_F(PlayerTest, PlaysToCompleteAndHandsOverEachPicture) {
  ASSERT_TRUE(ok_);
  auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(player->IsPlayable());
  EXPECT_EQ(player->GetVideoWidth(), 64);
  EXPECT_EQ(player->GetVideoHeight(), 48);
  ASSERT_TRUE(player->Run());
  int pictures = 0, last = -1;
  // Stops at the first notice or after 1500 steps, whichever comes first.
  for (int i = 0; i < 1500 && !player->TakeNotice(); ++i) {
    if (auto p = player->TakePicture()) {
      ++pictures;
      EXPECT_GT(p->index, last);
      last = p->index;
      EXPECT_EQ(p->argb.size(), 64u * 48u);
      EXPECT_EQ(p->argb[0] >> 24, 0xFFu);  // opaque
    }
    Step();
  }
  // 25 pictures in the 1 s movie, each with a larger index than the last.
  EXPECT_EQ(pictures, 25);
  EXPECT_EQ(player->HandleMovieEvents(), kMovieEventComplete);
  // A handled event is consumed; asking again gives none.
  EXPECT_EQ(player->HandleMovieEvents(), kMovieEventNone);  // handled once
}

TEST_F(PlayerTest, AReadFailureMidPlayAborts) {
  ASSERT_TRUE(ok_);
  const std::string bytes = test::ReadFile(*dir_ / "big.mpg");
  // The disk fails once the movie plays (opening reads the whole file).
  auto armed = std::make_shared<std::atomic<bool>>(false);
  auto player =
      CMoviePlayer::OpenStream(MemoryStream(bytes, kMovieKindMpg, bytes.size() / 2, armed), nullptr, false, nullptr);
  ASSERT_TRUE(player->IsPlayable());
  *armed = true;
  ASSERT_TRUE(player->Run());
  int event = 0;
  const int at = RunToEvent(*player, 2000, &event);
  EXPECT_EQ(event, kMovieEventAbort);
  // Failing reads start half way into the 3 s movie, so the abort comes well after the start.
  EXPECT_GT(at, 500);
  EXPECT_LT(at, 2500);
}

TEST_F(PlayerTest, LoopingStartsAgainAtZero) {
  ASSERT_TRUE(ok_);
  auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
  player->SetLoop(true);
  ASSERT_TRUE(player->Run());
  int event = 0;
  // A looping movie still reports completion at the end of each round, yet keeps its graph
  // running.
  ASSERT_GT(RunToEvent(*player, 1500, &event), 900);
  EXPECT_EQ(event, kMovieEventComplete);
  EXPECT_TRUE(player->IsGraphRunning());
  std::shared_ptr<const platform::MoviePicture> first;
  for (int i = 0; i < 50 && !first; ++i) {
    first = player->TakePicture();
    Step();
  }
  ASSERT_TRUE(first);
  // The next picture after the wrap is the first one again.
  EXPECT_EQ(first->index, 0);
}

// Stop holds the movie where it is; Run goes on from there.
TEST_F(PlayerTest, StopHoldsAndRunGoesOn) {
  ASSERT_TRUE(ok_);
  auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(player->Run());
  for (int i = 0; i < 300; ++i) Step();
  player->Stop();
  EXPECT_FALSE(player->IsGraphRunning());
  // Throws away any picture made before the stop, so the check below sees only new ones.
  player->TakePicture();
  for (int i = 0; i < 2000; ++i) Step();
  EXPECT_FALSE(player->TakePicture());  // nothing moves while stopped
  EXPECT_FALSE(player->TakeNotice());
  ASSERT_TRUE(player->Run());
  int event = 0;
  const int at = RunToEvent(*player, 2000, &event);
  EXPECT_EQ(event, kMovieEventComplete);
  // Stopped at about 300 ms of a 1 s movie, so completion comes roughly 700 ms after Run.
  EXPECT_GT(at, 600);  // the remaining 700-odd ms
  EXPECT_LT(at, 800);
}

// The volume reaches the movie's sound: full plays the beep, -10000 is silent.
TEST_F(PlayerTest, VolumeReachesTheSound) {
  ASSERT_TRUE(ok_);
  auto* output = static_cast<platform::NullAudioDevice*>(sound_.Output());
  for (int volume : {0, -10000}) {
    auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
    player->SetVolume(volume);
    // Capture starts before Run and finishes after each volume, so each peak covers one player
    // only.
    output->StartCapture();
    ASSERT_TRUE(player->Run());
    for (int i = 0; i < 200; ++i) Step();
    std::vector<int16_t> captured = output->Captured();
    output->FinishCapture();
    int peak = 0;
    for (int16_t v : captured) peak = std::max(peak, std::abs(static_cast<int>(v)));
    if (volume == 0) {
      EXPECT_GT(peak, 8000);
    } else {
      EXPECT_EQ(peak, 0);
    }
  }
}

TEST_F(PlayerTest, AClosedPlayerHasNoEvents) {
  ASSERT_TRUE(ok_);
  auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(player->Run());
  // The completion notice is left pending to show that closing discards it.
  for (int i = 0; i < 1200; ++i) Step();  // past its end, event not handled
  player->CloseMovie();
  EXPECT_FALSE(player->TakeNotice());
  EXPECT_EQ(player->HandleMovieEvents(), kMovieEventNone);
  EXPECT_FALSE(player->TakePicture());
  EXPECT_FALSE(player->IsPlayable());
}

TEST_F(PlayerTest, CloseOpenPlayersAtShutdown) {
  ASSERT_TRUE(ok_);
  auto player = CMoviePlayer::OpenMovie((*dir_ / "one.mpg").c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(player->Run());
  for (int i = 0; i < 100; ++i) Step();
  // The player is closed without being named in the call.
  CloseOpenMoviePlayers();
  EXPECT_FALSE(player->IsPlayable());
  EXPECT_FALSE(player->IsGraphRunning());
}

// The boxes: an unknown extension and a movie that cannot be shown in a
// texture; a missing file shows none.
TEST_F(PlayerTest, MessageBoxes) {
  ASSERT_TRUE(ok_);
  test::ScopedFakeHost host;
  // A copy of the MPG, so only the extension differs.
  test::WriteFile(*dir_ / "one.wmv", test::ReadFile(*dir_ / "one.mpg"));
  test::WriteFile(*dir_ / "junk.lmf", std::string(5000, 'x'));
  struct Case {
    std::string path;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {*dir_ / "missing.lmf", {}},
      {*dir_ / "one.wmv", {"Error: Initialize Function Error."}},
      {*dir_ / "junk.lmf", {"Error.: Movie Texture Initialize Function Error."}},
      {*dir_ / "one.mpg", {}},
  };
  for (const Case& c : cases) {
    host.host.messages.clear();
    auto player = CMoviePlayer::OpenMovie(c.path.c_str(), nullptr, false, nullptr);
    EXPECT_EQ(host.host.messages, c.messages) << c.path;
    // Playable only when no box was shown and the file exists; a missing file shows no box yet
    // cannot play.
    EXPECT_EQ(player->IsPlayable(), c.messages.empty() && c.path.find("missing") == std::string::npos) << c.path;
  }
}

}  // namespace
}  // namespace velmora
