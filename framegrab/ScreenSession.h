// One screen recording: the whole X11 screen and the default sound input
// (PulseAudio, else ALSA) encoded into a Windows Media file (WMV video and
// WMA audio in ASF) on threads of its own. The exports of the library hold
// at most one session; this unit knows nothing of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framegrab/FramegrabProfiles.h"

namespace framegrab {

// How much of the screen the session took and kept.
struct TSessionCounts {
  std::int64_t FramesCaptured = 0;  // pictures read from the screen while recording
  // Of those, left out: the encoder fell behind, or the capture, held up,
  // read more than one for a slot of the frame rate.
  std::int64_t FramesDropped = 0;
  std::int64_t FramesEncoded = 0;
};

class TScreenSession {
 public:
  // Opens the screen, the sound input and the output file and starts
  // recording; null, with everything released, when any of it fails.
  static std::unique_ptr<TScreenSession> Start(const std::string& fileName, const TScreenProfile& profile);
  ~TScreenSession();
  TScreenSession(const TScreenSession&) = delete;
  TScreenSession& operator=(const TScreenSession&) = delete;

  // Leaves out what is taken from now until Resume.
  void Pause();
  void Resume();
  // Stops the capture, completes the file and puts it in place. True when
  // the file is complete.
  bool Finish();

  [[nodiscard]] TSessionCounts Counts() const;

  struct TState;

 private:
  explicit TScreenSession(std::unique_ptr<TState> state);
  std::unique_ptr<TState> s_;
};

}  // namespace framegrab
