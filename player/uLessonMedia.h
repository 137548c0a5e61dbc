// uLessonMedia: the sound or video of a lesson as the player's window takes
// it. It finds the media file of the lesson's kind in the play folder,
// checks that the file holds something the media control can play, and
// provides the clock a lesson is replayed on when its media is missing or
// cannot be played: a media control of its own that runs on the system's
// steady clock over the lesson's length, with the states and events of the
// media-player control, so the transport, the bar and the replay work as
// with media.
//
// Widget-free; the clock belongs to the window thread and reports its
// events from the event loop, never from inside a call.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>

#include "player/uContents411710.h"
#include "player/uContents41181.h"
#include "player/uContents43.h"
#include "player/uMediaControl.h"

namespace veltra::player {

enum class TLessonMediaState {
  Playable,  // a media file of the lesson's kind with a stream to play
  Missing,   // no media file of the lesson's kind in the play folder
  Damaged,   // a file that is no media, holds nothing of its kind, or has no length
};

struct TLessonMedia {
  TLessonMediaState State = TLessonMediaState::Missing;
  std::filesystem::path File;  // the file found (also when damaged)
};

// The media file of a lesson of the kind (1 audio: "$Audio.wma", else
// "$Audio.mp3"; 2 video: "$Video.wmv", else "$Video.mp4"; names matched
// without regard to letter case) in the play folder, and whether it can be
// played. Any other kind has no media: Missing.
[[nodiscard]] TLessonMedia FindLessonMedia(const std::filesystem::path& folder, std::uint8_t mediaKind);

// The length a lesson is replayed over without its media: the latest time
// of its recording, or the recorded media's length when the header gives one
// that is longer (a positive number of at most a day; anything else is
// ignored), and at least a second after the last event.
[[nodiscard]] double LessonLength43(const player43::TContents43& doc, double headerDuration);
// The same for the older formats, whose headers give no media length.
[[nodiscard]] double LessonLength41181(const player41::TContents41181& doc);
[[nodiscard]] double LessonLength411710(const player41::TContents411710& doc);

// The board header's media length as the player keeps the header (its two
// halves at offsets 152 and 156 of the 528-byte form).
[[nodiscard]] double HeaderMediaDuration(std::int32_t low, std::int32_t high);

// A media control without media: it opens at once (open 13, then ready 10),
// plays (3), pauses (2), stops (1, at 0) and seeks like the media-player
// control, and at the end of the lesson reports 8, the end of stream, then
// 1 at 0 unless the end-of-stream handler has played or stopped it.
// Like the media-player control it delivers its events in order, in one go
// from the event loop: what a handler causes (the stop that the end of
// stream asks for) is reported before anything else of the loop runs, so
// the window never stands between two of them.
class TLessonClock final : public QObject, public IMediaControl {
 public:
  using TNow = std::function<std::chrono::steady_clock::time_point()>;
  // The lesson's length in seconds; now: the time source (the steady clock
  // unless a test gives its own).
  explicit TLessonClock(double lengthSeconds, TNow now = {});
  ~TLessonClock() override;

  std::function<void(int)> OnOpenStateChange;
  std::function<void(int)> OnPlayStateChange;
  std::function<void()> OnEndOfStream;

  // Reports the open and the ready state.
  void Open();

  int PlayState() const override { return FState; }
  int OpenState() const override { return FOpen; }
  double Position() const override;
  void SetPosition(double seconds) override;
  QString PositionString() const override;
  double Duration() const override;
  QString DurationString() const override;
  int ImageSourceWidth() const override { return 0; }
  void Play() override;
  void Pause() override;
  void Stop() override;

 private:
  void SetState(int state);
  void Post(std::function<void()> call);
  void Deliver();
  void ScheduleEnd();
  void EndReached();

  double FLength;
  TNow FNow;
  int FState = 0, FOpen = 0;
  double FBase = 0;  // the position when the clock last started or was set
  std::chrono::steady_clock::time_point FSince;
  QTimer FEndTimer;
  std::deque<std::function<void()>> FPending;  // events not yet delivered, oldest first
  bool FDeliveryPosted = false;
};

}  // namespace veltra::player
