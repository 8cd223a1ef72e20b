// Velmora_ExtraMusic: the music room (id 19). 24 track entries: entry k has
// the background 188 - k, the title 213 + k, the highlight 237 + k and the
// button 261 + k, which plays track k + 1 on the music channel with a fade
// in, looping with the track's BGMLoop.csv points. Tracks 21-24 belong to
// the heroines' "g_" globals: without theirs they show Question.png and stay
// disabled. The opening shows the entries in an order shuffled on the game's
// random generator.
//
// Frame thread only.
#pragma once

#include <array>

#include "screens/ExtraBase.h"

namespace velmora {

class CSoundLayer;

class Velmora_ExtraMusic : public Velmora_ExtraBase {
 public:
  static constexpr int kTracks = 24;
  static constexpr int kIdHeading2 = 163;
  static constexpr int kIdFirstBackground = 188;  // - k
  static constexpr int kIdFirstHidden = 189;      // 189-212
  static constexpr int kIdFirstTitle = 213;
  static constexpr int kIdFirstHighlight = 237;
  static constexpr int kIdFirstButton = 261;
  static constexpr int kFadeMs = 1000;
  static constexpr const char* kMusicFolder = ".\\ADV\\Sound.pak|BGM|";
  static constexpr const char* kLoopTable = ".\\ADV\\Sound.pak|BGM|BGMLoop.csv";
  static constexpr const char* kTitleFormat = ".\\Screen.pak|Extra|Music|MusicTitle%02d.png";
  static constexpr const char* kQuestion = ".\\Screen.pak|Extra|Music|Question.png";

  explicit Velmora_ExtraMusic(CFrameLayer* parent, int id = kIdExtraMusic);

  // Plays track index i + 1; the playing track again stops it.
  void PlayTrack(int index);
  int Playing() const { return playing_; }
  int Previous() const { return previous_; }
  // The entry index at place i of the opening order.
  int OrderAt(int place) const { return order_[static_cast<size_t>(place)]; }

 protected:
  void OnPrepare() override;
  void OnShown() override;
  int OnControl(int id, int notification) override;
  void ItemsIn(uint32_t t) override;
  void ItemsOut(uint32_t t) override;
  int ClosingLength() const override { return 800; }
  bool MusicHeadings() const override { return true; }

 private:
  void PoseEntry(int place, float part, bool in);

  std::array<int, kTracks> order_{};
  int playing_ = -1;
  int previous_ = -1;
};

}  // namespace velmora
