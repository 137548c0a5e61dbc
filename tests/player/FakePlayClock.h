// The media clock the replay tests drive by hand, and the colour comparison
// they share, for the 4.3 engine and the older ones alike.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "player/uPlay43.h"

namespace veltra::test {

// The media clock of the replay tests: the position and state are set by the
// test, and the replay's calls are counted.
struct FakeClock : player43::IPlayClock43 {
  int State = player43::kMediaPlaying;
  double Pos = 0;
  int Pauses = 0, Plays = 0, Stops = 0;
  int PlayState() const override { return State; }
  double Position() const override { return Pos; }
  void Play() override { ++Plays; }
  void Pause() override { ++Pauses; }
  void Stop() override {
    ++Stops;
    State = player43::kMediaStopped;
  }
};

// A colour is near another when every channel is within tol (JPEG notes, anti-aliasing).
inline bool NearARGB(uint32_t a, uint32_t b, int tol = 24) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

}  // namespace veltra::test
