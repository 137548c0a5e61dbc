#include "player/uLessonMedia.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/MediaPlayer.h"
#include "platform/MediaProbe.h"

namespace fs = std::filesystem;

namespace veltra::player {

namespace {

// A lesson is a recording of a lesson: a day is longer than any.
constexpr double kLongestLesson = 24 * 3600.0;
// The clock runs on a little after the last event, so that it is seen.
constexpr double kTail = 1.0;

constexpr int kStopped = static_cast<int>(platform::TPlayState::psStopped);
constexpr int kPaused = static_cast<int>(platform::TPlayState::psPaused);
constexpr int kPlaying = static_cast<int>(platform::TPlayState::psPlaying);
constexpr int kEnded = static_cast<int>(platform::TPlayState::psMediaEnded);
constexpr int kReady = static_cast<int>(platform::TPlayState::psReady);
constexpr int kMediaOpen = static_cast<int>(platform::TOpenState::osMediaOpen);

fs::path FindInFolder(const fs::path& folder, std::u16string_view name) {
  std::error_code ec;
  const auto exact = folder / fs::path(std::u16string(name));
  if (fs::is_regular_file(exact, ec)) return exact;
  const QString wanted = QString::fromStdU16String(std::u16string(name));
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) &&
        QString::fromStdU16String(entry.path().filename().u16string()).compare(wanted, Qt::CaseInsensitive) ==
            0)
      return entry.path();
  }
  return {};
}

bool Known(const std::string& codec) {
  return !codec.empty() && codec != "none";
}

}  // namespace

TLessonMedia FindLessonMedia(const fs::path& folder, std::uint8_t mediaKind) {
  std::array<std::u16string_view, 2> names{};
  if (mediaKind == 1)
    names = {u"$Audio.wma", u"$Audio.mp3"};
  else if (mediaKind == 2)
    names = {u"$Video.wmv", u"$Video.mp4"};
  TLessonMedia media;
  for (const auto name : names) {
    if (name.empty()) continue;
    media.File = FindInFolder(folder, name);
    if (!media.File.empty()) break;
  }
  if (media.File.empty()) return media;
  // What the media control would play: a stream of the lesson's kind (a
  // video lesson may also be sound alone) in a known format, and a length.
  const auto info = platform::ProbeMediaInfo(media.File);
  const bool audio = info && info->HasAudio && Known(info->AudioCodec);
  const bool video = info && info->HasVideo && Known(info->VideoCodec);
  const bool stream = mediaKind == 1 ? audio : (audio || video);
  const bool length = info && info->Duration && std::isfinite(*info->Duration) && *info->Duration > 0;
  media.State = stream && length ? TLessonMediaState::Playable : TLessonMediaState::Damaged;
  return media;
}

double HeaderMediaDuration(std::int32_t low, std::int32_t high) {
  const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
                             (std::uint64_t{static_cast<std::uint32_t>(high)} << 32);
  return std::bit_cast<double>(bits);
}

namespace {

// The latest finite time of records' MediaPos, held to the longest lesson,
// through Get (a record or a pointer to one).
class TLatestTime {
 public:
  template <typename Records, typename Get>
  void Take(const Records& records, Get get) {
    for (const auto& r : records) {
      const double t = get(r);
      if (std::isfinite(t)) FLast = std::max(FLast, t);
    }
  }
  [[nodiscard]] double Length() const { return std::min(FLast, kLongestLesson) + kTail; }

 private:
  double FLast = 0;
};

constexpr auto kByPointer = [](const auto& r) { return static_cast<double>(r->MediaPos); };
constexpr auto kByValue = [](const auto& r) { return static_cast<double>(r.MediaPos); };

}  // namespace

double LessonLength43(const player43::TContents43& doc, double headerDuration) {
  TLatestTime last;
  for (int t = 0; t < player43::kTrackCount; ++t) {
    last.Take(doc.MasterLists[t], kByPointer);
    last.Take(doc.FreePenLists[t], kByPointer);
    last.Take(doc.ErasePointsLists[t], kByPointer);
    last.Take(doc.ModifyEventLists[t], kByPointer);
  }
  double length = last.Length();
  if (std::isfinite(headerDuration) && headerDuration > 0 && headerDuration <= kLongestLesson)
    length = std::max(length, headerDuration);
  return length;
}

double LessonLength41181(const player41::TContents41181& doc) {
  // Every writer's timeline, states and stroke points: a lesson without its
  // media lasts until the last of them.
  TLatestTime last;
  for (int w = 0; w < player41::kWriterCount; ++w) {
    last.Take(doc.RecHeaderLists[w], kByPointer);
    last.Take(doc.RecDetailLists[w], kByPointer);
    last.Take(doc.RecPointsLists[w], kByPointer);
  }
  return last.Length();
}

double LessonLength411710(const player41::TContents411710& doc) {
  TLatestTime last;
  last.Take(doc.RecHeaderLists, kByValue);
  last.Take(doc.RecDetailLists, kByValue);
  last.Take(doc.RecPointsLists, kByValue);
  return last.Length();
}

// ---------------------------------------------------------------- the clock

TLessonClock::TLessonClock(double lengthSeconds, TNow now)
    : FLength(std::isfinite(lengthSeconds) ? std::clamp(lengthSeconds, 0.0, kLongestLesson) : 0.0),
      FNow(now ? std::move(now) : TNow([] { return std::chrono::steady_clock::now(); })),
      FSince(FNow()) {
  FEndTimer.setSingleShot(true);
  FEndTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FEndTimer, &QTimer::timeout, this, [this] { EndReached(); });
}

TLessonClock::~TLessonClock() = default;

void TLessonClock::Post(std::function<void()> call) {
  FPending.push_back(std::move(call));
  if (FDeliveryPosted) return;
  FDeliveryPosted = true;
  // Queued on this object: a clock destroyed before the event loop comes
  // round reports nothing.
  QMetaObject::invokeMethod(
      this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TLessonClock::Deliver() {
  FDeliveryPosted = false;
  const QPointer<TLessonClock> alive(this);
  while (!FPending.empty()) {
    const std::function<void()> call = std::move(FPending.front());
    FPending.pop_front();
    call();
    if (!alive) return;  // a handler gave the clock up
  }
}

void TLessonClock::SetState(int state) {
  if (state == FState) return;
  FState = state;
  Post([this, state] {
    if (const auto handler = OnPlayStateChange) handler(state);
  });
}

void TLessonClock::Open() {
  if (FOpen == kMediaOpen) return;
  FOpen = kMediaOpen;
  FBase = 0;
  Post([this] {
    if (const auto handler = OnOpenStateChange) handler(kMediaOpen);
  });
  // Ready follows the open handler, as with media.
  Post([this] {
    if (FOpen == kMediaOpen && FState == 0) SetState(kReady);
  });
}

double TLessonClock::Position() const {
  if (FState != kPlaying) return FBase;
  const double run = std::chrono::duration<double>(FNow() - FSince).count();
  return std::clamp(FBase + std::max(run, 0.0), 0.0, FLength);
}

void TLessonClock::SetPosition(double seconds) {
  if (FOpen != kMediaOpen || !std::isfinite(seconds)) return;
  FBase = std::clamp(seconds, 0.0, FLength);
  FSince = FNow();
  if (FState == kPlaying) ScheduleEnd();
}

QString TLessonClock::PositionString() const {
  return FOpen == kMediaOpen ? platform::MediaTimeString(Position()) : QString();
}

double TLessonClock::Duration() const {
  return FOpen == kMediaOpen ? FLength : 0.0;
}

QString TLessonClock::DurationString() const {
  return FOpen == kMediaOpen ? platform::MediaTimeString(FLength) : QString();
}

void TLessonClock::Play() {
  if (FOpen != kMediaOpen || FState == kPlaying || FState == 0) return;
  if (FState == kEnded || FBase >= FLength) FBase = 0;
  FSince = FNow();
  SetState(kPlaying);
  ScheduleEnd();
}

void TLessonClock::Pause() {
  if (FState != kPlaying) return;
  FBase = Position();
  FEndTimer.stop();
  SetState(kPaused);
}

void TLessonClock::Stop() {
  if (FState == 0) return;
  FEndTimer.stop();
  FBase = 0;
  FSince = FNow();
  SetState(kStopped);
}

void TLessonClock::ScheduleEnd() {
  const double left = FLength - Position();
  FEndTimer.start(static_cast<int>(std::clamp(std::ceil(left * 1000), 0.0, kLongestLesson * 1000)));
}

void TLessonClock::EndReached() {
  if (FState != kPlaying) return;
  if (Position() < FLength) {
    // The timer came early (or the time source was set back): wait on.
    ScheduleEnd();
    return;
  }
  FBase = FLength;
  SetState(kEnded);
  Post([this] {
    if (const auto handler = OnEndOfStream) handler();
  });
  // Like a stop, unless the end-of-stream handler already moved on.
  Post([this] {
    if (FState != kEnded) return;
    FBase = 0;
    FSince = FNow();
    SetState(kStopped);
  });
}

}  // namespace veltra::player
