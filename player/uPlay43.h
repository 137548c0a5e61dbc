// uPlay43: the replay of a 4.3 document in step with the media clock. Each
// step of a track plays at most its next due master; a pen or eraser stroke
// advances one recorded point per step into the note bitmap, so a stroke is
// redrawn at the pace it was written. A jump rebuilds the current note for
// any position.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "player/uContents43.h"

namespace veltra::platform {
class TGPGraphicsPath;
class TGPPen;
}  // namespace veltra::platform

namespace veltra {
class TSpline;
}

namespace veltra::player43 {

// Media states the replay looks at.
constexpr int kMediaStopped = 1;
constexpr int kMediaPaused = 2;
constexpr int kMediaPlaying = 3;

// The media clock the replay follows (the media player in the program).
class IPlayClock43 {
 public:
  virtual ~IPlayClock43() = default;
  [[nodiscard]] virtual int PlayState() const = 0;
  [[nodiscard]] virtual double Position() const = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
};

// The play time shown for a position when play ranges are set: the time
// played within the ranges before it; 0 outside every range.
[[nodiscard]] double RangeTime43(const std::vector<TPlayRange>& ranges, double pos);
// "H:MM:SS" of whole seconds.
[[nodiscard]] std::u16string RangeTimeText43(double seconds);

// The media position at which a note (0-based index) is first shown after
// the recording started; -1 when it never is.
[[nodiscard]] double GetNoteMediaPos43(const TContents43& doc, int noteIdx);
// The time text of a note (1-based number): "--:--" for a note shown only
// before the recording, empty when the note is never shown.
[[nodiscard]] std::u16string GetNoteTime43(const TContents43& doc, int noteNo);

class TPlayer43 {
 public:
  TPlayer43(TContents43& doc, IPlayClock43& clock);
  ~TPlayer43();
  TPlayer43(const TPlayer43&) = delete;
  TPlayer43& operator=(const TPlayer43&) = delete;

  // End of the repeat range (seconds); negative: none. Track 0 stops the media there.
  double SelEnd = -1;

  // One step of a track; nothing while the media is stopped or paused or a
  // step of the track is running.
  void PlayStep(int track);
  // The current note rebuilt for the clock's position.
  void JumpContents();
  // Strokes in progress are dropped (jumps, resets, closing).
  void DiscardLiveState();
  [[nodiscard]] bool StepBusy(int track) const { return FStepBusy[track]; }

 private:
  struct TLive;
  void ApplyNoteChange(const TEventMaster& M, int track);
  void ApplyModifyEvent(const TEventMaster& M, int track);
  // True when the master is complete.
  bool DrawMasterStep(const TEventMaster& M, int track);
  bool DrawStrokeStep(const TEventMaster& M, const TEventDetail& D, int track);
  bool DrawEraserStep(const TEventMaster& M, const TEventDetail& D, int track);
  // The eraser's source of the current note: its clean picture and the images due by pos.
  void ResetBackForNote(double pos);
  void Trace(int track, const std::u16string& text);

  TContents43& FDoc;
  IPlayClock43& FClock;
  std::array<bool, kTrackCount> FStepBusy{};
  std::array<bool, kTrackCount> FTraced{};
  std::array<std::unique_ptr<TLive>, kTrackCount> FLive;
};

}  // namespace veltra::player43
