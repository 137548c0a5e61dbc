#include "platform/MediaPlayer.h"

#include <mpv/client.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/MpvVideoWidget.h"

namespace veltra::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Reply ids of the observed properties.
enum : uint64_t { kObserveEofReached = 1, kObservePausedForCache, kObserveDuration, kObserveCurrentAo };

// After a seek the engine's own clock may still show the old position for a
// moment, and under some outputs it settles a little before the target; the
// written position is reported until playing has carried the clock past it,
// or for at most this long after playing resumed.
constexpr auto kSeekHoldLimit = std::chrono::milliseconds(1000);
// The longest close() waits for the engine to let go of the file.
constexpr auto kCloseWaitLimit = std::chrono::milliseconds(3000);
// The engine's silent output: it keeps time like a sound device.
constexpr std::string_view kSilentOutput = "null";
// Video goes into the widget's render context; while there is none (the
// widget was never shown yet), frames are decoded and dropped, so that the
// clock and the picture size still work.
constexpr const char* kWidgetOutput = "libmpv,null";

bool HasScheme(const QString& url) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
  return scheme.match(url).hasMatch();
}

std::optional<std::string> LocalTarget(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QFileInfo info(QDir::current(), path);
  if (!info.isFile()) return std::nullopt;
  const QByteArray encoded = QFile::encodeName(QDir::cleanPath(info.absoluteFilePath()));
  return std::string(encoded.constData(), encoded.size());
}

// Output names reach the engine's option parser: keep them to plain driver
// lists ("null", "libmpv", "pulse,alsa").
bool PlainDriverList(const std::string& value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ',';
  });
}

std::string FromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  if (value && PlainDriverList(value)) return value;
  return fallback;
}

}  // namespace

std::optional<std::string> MediaTargetForURL(const QString& url) {
  for (const QChar c : url)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
  if (!HasScheme(url)) return LocalTarget(url);

  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QLatin1String("file")) {
    const QString host = parsed.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
      return std::nullopt;
    QUrl local = parsed;
    local.setHost(QString());
    return LocalTarget(local.toLocalFile());
  }
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (parsed.host().isEmpty()) return std::nullopt;
    return parsed.toString(QUrl::FullyEncoded).toStdString();
  }
  return std::nullopt;
}

QString MediaTimeString(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const auto whole = static_cast<long long>(std::floor(seconds));
  const long long h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
  if (h > 0) return QString::asprintf("%02lld:%02lld:%02lld", h, m, s);
  return QString::asprintf("%02lld:%02lld", m, s);
}

struct TWindowsMediaPlayer::Impl {
  Impl(TWindowsMediaPlayer* owner, TMediaPlayerOptions options) : owner(owner), options(std::move(options)) {}

  TWindowsMediaPlayer* owner;
  TMediaPlayerOptions options;
  mpv_handle* mpv = nullptr;
  bool startTried = false;  // the engine is made once, when first needed
  std::unique_ptr<TMpvVideoWidget> video;
  bool videoWanted = false;  // the owner asked for video into a widget, made at the first picture

  QString url;
  int64_t entryId = -1;      // the engine's id of the file we opened; -1 none
  bool fileStarted = false;  // the engine began opening it; an end of file will follow
  bool fileLoaded = false;
  bool autoPlay = false;  // play() came while opening
  TOpenState openState = TOpenState::osUndefined;
  TPlayState playState = TPlayState::psUndefined;
  double durationSeconds = 0;

  // The position written last, reported until the clock has moved past it.
  std::optional<double> heldPosition;
  bool seekPending = false;
  Clock::time_point clockRunningSince{};
  bool eofReached = false;
  bool endDelivered = false;
  bool buffering = false;  // waiting for data of a network stream
  bool failed = false;     // the engine gave up on the URL's media

  // The sound output. The silent one stands in when no sound device opens
  // or the one in use goes away; each such loss is told once.
  bool silenceAsked = false;  // the silent output was chosen: nothing is lost
  bool lossTold = false;      // told, and no sound device has worked since

  std::atomic<bool> drainPosted{false};
  bool deliveryPosted = false;
  std::deque<std::function<void()>> pending;

  std::function<void(TOpenState)> onOpenStateChange;
  std::function<void(TPlayState)> onPlayStateChange;
  std::function<void()> onEndOfStream;
  std::function<void(bool)> onBuffering;
  std::function<void()> onAudioOutputLost;
  std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> onMouseMove;

  bool Open() const { return openState == TOpenState::osMediaOpen; }
  bool Opening() const { return openState == TOpenState::osMediaOpening; }
  // Open reported, ready not yet: transport waits for ready, so that the
  // owner always sees open, then ready, then what it asked for.
  bool ReadyPending() const { return Open() && playState == TPlayState::psTransitioning; }

  // --- engine --------------------------------------------------------------

  // The engine, made at the first call that needs it. Making it loads the
  // playback library and its hundreds of dependencies, which would otherwise
  // delay the player's window; most calls before a media is opened (close,
  // the states, the position) are answered without it. Null when it cannot
  // start.
  mpv_handle* Engine() {
    if (!startTried) {
      startTried = true;
      Start(options);
    }
    return mpv;
  }

  void Start(const TMediaPlayerOptions& options) {
    // The engine refuses to start under a locale whose decimal mark is not a
    // point, which QApplication may have set from the user's environment.
    std::setlocale(LC_NUMERIC, "C");
    mpv = mpv_create();
    if (!mpv) return;

    std::string vo = FromEnvironment("VELTRA_MEDIA_VO", options.videoOutput);
    std::string ao = FromEnvironment("VELTRA_MEDIA_AO", options.audioOutput);
    if (!PlainDriverList(vo)) vo = "null";
    if (!PlainDriverList(ao)) ao = "auto";
    // The OpenGL widget and the engine's video output bring an OpenGL
    // renderer of tens of megabytes with them (a software one on most
    // classroom machines): they are made when a video is first opened, and
    // until then the engine decodes no picture.
    videoWanted = vo.find("libmpv") != std::string::npos;
    if (videoWanted) vo = "null";

    if (vo != "auto") mpv_set_option_string(mpv, "vo", vo.c_str());
    if (ao != "auto") mpv_set_option_string(mpv, "ao", ao.c_str());
    silenceAsked = ao == kSilentOutput;
    const std::pair<const char*, const char*> settings[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"pause", "yes"},      // opening never starts playing
        {"keep-open", "yes"},  // the media stays loaded at its end
        {"hr-seek", "yes"},    // seeks land on the written position
        {"loop-file", "no"},
        {"ytdl", "no"},  // addresses are played as they are, never handed to helpers
        {"load-scripts", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"load-unsafe-playlists", "no"},
        // Without a sound device the media still plays, on the silent
        // output's clock, instead of ending at once.
        {"audio-fallback-to-null", "yes"},
        // The silent output simulates a long device buffer by default, which
        // offsets positions read while paused.
        {"ao-null-buffer", "0.02"},
    };
    for (const auto& [name, value] : settings) mpv_set_option_string(mpv, name, value);

    if (mpv_initialize(mpv) < 0) {
      mpv_terminate_destroy(mpv);
      mpv = nullptr;
      return;
    }
    // The engine's own messages, for diagnosing a machine: VELTRA_MEDIA_LOG=warn (or error, info, v).
    if (const char* level = std::getenv("VELTRA_MEDIA_LOG"); level && PlainDriverList(level))
      mpv_request_log_messages(mpv, level);
    mpv_observe_property(mpv, kObserveEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, kObservePausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, kObserveDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, kObserveCurrentAo, "current-ao", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(mpv, &Impl::OnWakeup, this);

  }

  // The media just opened shows a picture: the widget it is drawn into is
  // made now, once; its OpenGL context then gives the engine its output.
  void MakeVideoOnFirstPicture() {
    if (!videoWanted || video || !mpv || !HasVideoTrack()) return;
    videoWanted = false;
    if (!TMpvVideoWidget::OpenGLAvailable()) return;
    video = std::make_unique<TMpvVideoWidget>(mpv, owner, [this] { ReviveVideo(); });
    video->SetOnMouseMove([this](QMouseEvent* event) {
      const QPoint p = video->mapTo(owner, event->position().toPoint());
      MouseMoved(event->buttons(), event->modifiers(), p);
    });
    video->setGeometry(owner->rect());
    // A child made after its window was shown is shown by hand.
    if (owner->isVisible()) video->show();
  }

  bool HasVideoTrack() const {
    const int tracks = ReadInt("track-list/count");
    for (int i = 0; i < tracks; ++i) {
      char* type = mpv_get_property_string(mpv, ("track-list/" + std::to_string(i) + "/type").c_str());
      const bool picture = type && std::string_view(type) == "video";
      mpv_free(type);
      if (picture) return true;
    }
    return false;
  }

  void Stop() {
    if (!mpv) return;
    // No wake-up may reach this object once it starts going away.
    mpv_set_wakeup_callback(mpv, nullptr, nullptr);
    video.reset();
    mpv_terminate_destroy(mpv);
    mpv = nullptr;
  }

  // Called by the engine on one of its threads: only ask the window thread
  // to drain the engine's events.
  static void OnWakeup(void* ctx) {
    auto* self = static_cast<Impl*>(ctx);
    if (self->drainPosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        self->owner, [self] { self->Drain(); }, Qt::QueuedConnection);
  }

  void Drain() {
    drainPosted = false;
    while (mpv) {
      mpv_event* event = mpv_wait_event(mpv, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      Handle(*event);
    }
  }

  void Handle(const mpv_event& event) {
    switch (event.event_id) {
      case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (start && start->playlist_entry_id == entryId) fileStarted = true;
        break;
      }
      case MPV_EVENT_FILE_LOADED:
        if (Opening()) fileLoaded = true;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        if (Opening() && fileLoaded) {
          MediaOpened();
        } else if (seekPending) {
          seekPending = false;
          clockRunningSince = Clock::now();
          eofReached = ReadFlag("eof-reached");
        }
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!end || end->playlist_entry_id != entryId) break;
        fileStarted = false;
        // Our own close or replacement ends files too; those are no news.
        if (end->reason == MPV_END_FILE_REASON_STOP || end->reason == MPV_END_FILE_REASON_QUIT) break;
        if (end->reason == MPV_END_FILE_REASON_EOF && playState == TPlayState::psPlaying) EndReached();
        if (end->reason == MPV_END_FILE_REASON_ERROR || end->reason == MPV_END_FILE_REASON_REDIRECT)
          failed = true;
        // A playlist in place of media would go on to open whatever it
        // names: refuse it as a failed open.
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) Command({"stop"});
        MediaLost();
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        const bool flag =
            property->format == MPV_FORMAT_FLAG && *static_cast<const int*>(property->data) != 0;
        if (event.reply_userdata == kObserveEofReached) {
          eofReached = flag;
          if (flag && Open() && playState == TPlayState::psPlaying) EndReached();
        } else if (event.reply_userdata == kObservePausedForCache) {
          if (flag == buffering) break;
          buffering = flag;
          Notify([this, flag] { Call(onBuffering, flag); });
        } else if (event.reply_userdata == kObserveDuration && property->format == MPV_FORMAT_DOUBLE) {
          const double d = *static_cast<const double*>(property->data);
          if (std::isfinite(d) && d > 0) durationSeconds = d;
        } else if (event.reply_userdata == kObserveCurrentAo && property->format == MPV_FORMAT_STRING) {
          // No value while no output is open (between files, or while one
          // is being made anew): only a named output is news.
          const char* const* name = static_cast<const char* const*>(property->data);
          if (name && *name) AudioOutputOpened(*name);
        }
        break;
      }
      case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        qWarning("media engine: [%s] %s", message->prefix, message->text);
        break;
      }
      case MPV_EVENT_SHUTDOWN:
        // The core is going away under us (it is never asked to): act as closed.
        MediaLost();
        break;
      default:
        break;
    }
  }

  int Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return mpv_command(mpv, args.data());
  }

  bool ReadFlag(const char* name) const {
    int value = 0;
    return mpv && mpv_get_property(mpv, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
  }

  std::optional<double> ReadDouble(const char* name) const {
    double value = 0;
    if (!mpv || mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) < 0 || !std::isfinite(value))
      return std::nullopt;
    return value;
  }

  int ReadInt(const char* name) const {
    int64_t value = 0;
    if (!mpv || mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value) < 0) return 0;
    return static_cast<int>(std::clamp<int64_t>(value, 0, 1 << 20));
  }

  void SetFlag(const char* name, bool on) {
    int value = on ? 1 : 0;
    mpv_set_property(mpv, name, MPV_FORMAT_FLAG, &value);
  }

  void Seek(double seconds) {
    // Seeks are exact (hr-seek), so writing the position lands on it. A
    // media that cannot seek keeps its clock.
    if (mpv_set_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) return;
    heldPosition = seconds;
    seekPending = true;
    eofReached = false;
  }

  // A render context came (back). Video opened before it went to the null
  // output, or lost its output with the old context: make the output anew.
  void ReviveVideo() {
    if (!mpv) return;
    char* current = mpv_get_property_string(mpv, "current-vo");
    const bool drawing = current && std::string_view(current) == "libmpv";
    mpv_free(current);
    if (drawing) return;
    // The engine makes a new output only when the option's text changes.
    char* option = mpv_get_property_string(mpv, "vo");
    const bool plain = option && std::string_view(option) == "libmpv";
    mpv_free(option);
    mpv_set_property_string(mpv, "vo", plain ? kWidgetOutput : "libmpv");
    // Video dropped with the old context stays off until it is chosen again.
    if (!Open() || ReadInt("current-tracks/video/id") > 0) return;
    const int tracks = ReadInt("track-list/count");
    for (int i = 0; i < tracks; ++i) {
      const std::string item = "track-list/" + std::to_string(i) + "/";
      char* type = mpv_get_property_string(mpv, (item + "type").c_str());
      const bool video = type && std::string_view(type) == "video";
      mpv_free(type);
      if (!video) continue;
      const std::string id = std::to_string(ReadInt((item + "id").c_str()));
      mpv_set_property_string(mpv, "vid", "no");
      mpv_set_property_string(mpv, "vid", id.c_str());
      return;
    }
  }

  // --- states ----------------------------------------------------------------

  void Notify(std::function<void()> call) {
    pending.push_back(std::move(call));
    if (deliveryPosted) return;
    deliveryPosted = true;
    QMetaObject::invokeMethod(
        owner, [this] { Deliver(); }, Qt::QueuedConnection);
  }

  void Deliver() {
    deliveryPosted = false;
    const QPointer<TWindowsMediaPlayer> alive(owner);
    while (!pending.empty()) {
      auto call = std::move(pending.front());
      pending.pop_front();
      call();
      if (!alive) return;  // a handler destroyed the control
    }
  }

  // Calls a copy of the handler: the handler may destroy the control, and
  // with it the original.
  template <typename Handler, typename... Args>
  static void Call(const Handler& handler, Args... args) {
    if (const Handler copy = handler) copy(args...);
  }

  void SetOpenState(TOpenState state) {
    if (state == openState) return;
    openState = state;
    Notify([this, state] { Call(onOpenStateChange, state); });
  }

  void SetPlayState(TPlayState state) {
    if (state == playState) return;
    playState = state;
    Notify([this, state] { Call(onPlayStateChange, state); });
  }

  void MediaOpened() {
    fileLoaded = false;
    if (auto d = ReadDouble("duration"); d && *d > 0) durationSeconds = *d;
    heldPosition = 0.0;
    SetOpenState(TOpenState::osMediaOpen);
    MakeVideoOnFirstPicture();
    // Ready follows the open handler, unless that handler closed this media
    // or opened another.
    Notify([this, opened = entryId] {
      if (entryId != opened || !ReadyPending()) return;
      SetPlayState(TPlayState::psReady);
      if (autoPlay) {
        autoPlay = false;
        Play();
      }
    });
  }

  void EndReached() {
    if (endDelivered) return;
    endDelivered = true;
    SetPlayState(TPlayState::psMediaEnded);
    Notify([this] { Call(onEndOfStream); });
    // Like a stop, unless the end-of-stream handler already moved on.
    Notify([this] {
      if (playState == TPlayState::psMediaEnded) StopPlayback();
    });
  }

  void MediaLost() {
    Forget();
    SetOpenState(TOpenState::osUndefined);
    SetPlayState(TPlayState::psUndefined);
  }

  void Forget() {
    entryId = -1;
    fileStarted = false;
    fileLoaded = false;
    autoPlay = false;
    durationSeconds = 0;
    heldPosition.reset();
    seekPending = false;
    eofReached = false;
    endDelivered = false;
  }

  // --- sound output ----------------------------------------------------------

  void AudioOutputOpened(std::string_view name) {
    if (name != kSilentOutput) {
      lossTold = false;
      return;
    }
    if (silenceAsked || lossTold) return;
    lossTold = true;
    Notify([this] { Call(onAudioOutputLost); });
  }

  // --- commands --------------------------------------------------------------

  bool Load(const std::string& target) {
    SetFlag("pause", true);
    mpv_node result{};
    const char* args[] = {"loadfile", target.c_str(), "replace", nullptr};
    if (mpv_command_ret(mpv, args, &result) < 0) return false;
    int64_t id = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
      for (int i = 0; i < result.u.list->num; ++i) {
        const mpv_node& value = result.u.list->values[i];
        if (std::string_view(result.u.list->keys[i]) == "playlist_entry_id" &&
            value.format == MPV_FORMAT_INT64)
          id = value.u.int64;
      }
    }
    mpv_free_node_contents(&result);
    Forget();
    failed = false;
    entryId = id;
    SetOpenState(TOpenState::osMediaOpening);
    SetPlayState(TPlayState::psTransitioning);
    return true;
  }

  void Close() {
    if (!mpv) return;
    url.clear();
    failed = false;
    if (openState == TOpenState::osUndefined && entryId < 0) return;
    Command({"stop"});
    // The engine reports the end of a file it began only after closing it.
    // A file it had not begun by the stop is never opened.
    Drain();
    const auto deadline = Clock::now() + kCloseWaitLimit;
    while (fileStarted && Clock::now() < deadline) {
      mpv_event* event = mpv_wait_event(mpv, 0.05);
      if (event->event_id != MPV_EVENT_NONE) Handle(*event);
    }
    MediaLost();
    failed = false;
  }

  void Play() {
    if (Opening() || ReadyPending()) {
      autoPlay = true;
      return;
    }
    if (!Open() || playState == TPlayState::psPlaying) return;
    if (playState == TPlayState::psMediaEnded) Seek(0);
    SetFlag("pause", false);
    clockRunningSince = Clock::now();
    endDelivered = false;
    SetPlayState(TPlayState::psPlaying);
    if (eofReached) EndReached();
  }

  void Pause() {
    autoPlay = false;
    if (!Open() || playState != TPlayState::psPlaying) return;
    // Keep the clock where it stopped rather than where the engine's output
    // buffer says it will be.
    const double at = Position();
    SetFlag("pause", true);
    if (!heldPosition) heldPosition = at;
    SetPlayState(TPlayState::psPaused);
  }

  void StopPlayback() {
    autoPlay = false;
    if (!Open()) return;
    SetFlag("pause", true);
    Seek(0);
    if (ReadyPending()) return;
    SetPlayState(TPlayState::psStopped);
  }

  double Position() {
    if (!Open()) return 0.0;
    const double engine = ReadDouble("time-pos").value_or(0.0);
    if (heldPosition) {
      const bool running = playState == TPlayState::psPlaying && !seekPending;
      const bool passed = engine >= *heldPosition || Clock::now() - clockRunningSince > kSeekHoldLimit;
      if (!(running && passed)) return *heldPosition;
      heldPosition.reset();
    }
    return std::clamp(engine, 0.0, durationSeconds > 0 ? durationSeconds : engine);
  }

  void SetPosition(double seconds) {
    if (!Open() || !std::isfinite(seconds)) return;
    seconds = std::max(seconds, 0.0);
    if (durationSeconds > 0) seconds = std::min(seconds, durationSeconds);
    Seek(seconds);
  }

  void MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint p) {
    Call(onMouseMove, buttons, modifiers, p.x(), p.y());
  }
};

TWindowsMediaPlayer::TWindowsMediaPlayer(QWidget* parent, TMediaPlayerOptions options)
    : QWidget(parent), d_(std::make_unique<Impl>(this, std::move(options))) {
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
}

TWindowsMediaPlayer::~TWindowsMediaPlayer() {
  d_->Stop();
}

bool TWindowsMediaPlayer::Available() const {
  return d_->Engine() != nullptr;
}

bool TWindowsMediaPlayer::SetURL(const QString& url) {
  if (url.isEmpty()) {
    close();
    return true;
  }
  if (!d_->Engine()) return false;
  const auto target = MediaTargetForURL(url);
  if (!target || !d_->Load(*target)) return false;
  d_->url = url;
  return true;
}

QString TWindowsMediaPlayer::URL() const {
  return d_->url;
}
bool TWindowsMediaPlayer::OpenFailed() const {
  return d_->failed;
}
void TWindowsMediaPlayer::close() {
  d_->Close();
}
TOpenState TWindowsMediaPlayer::openState() const {
  return d_->openState;
}
TPlayState TWindowsMediaPlayer::playState() const {
  return d_->playState;
}
void TWindowsMediaPlayer::play() {
  d_->Play();
}
void TWindowsMediaPlayer::pause() {
  d_->Pause();
}
void TWindowsMediaPlayer::stop() {
  d_->StopPlayback();
}
double TWindowsMediaPlayer::currentPosition() const {
  return d_->Position();
}
void TWindowsMediaPlayer::setCurrentPosition(double seconds) {
  d_->SetPosition(seconds);
}
QString TWindowsMediaPlayer::currentPositionString() const {
  return d_->Open() ? MediaTimeString(currentPosition()) : QString();
}
double TWindowsMediaPlayer::duration() const {
  return d_->Open() ? d_->durationSeconds : 0.0;
}
QString TWindowsMediaPlayer::durationString() const {
  return d_->Open() ? MediaTimeString(duration()) : QString();
}

int TWindowsMediaPlayer::imageSourceWidth() const {
  if (!d_->Open()) return 0;
  if (const int w = d_->ReadInt("width")) return w;
  return d_->ReadInt("current-tracks/video/demux-w");
}

int TWindowsMediaPlayer::imageSourceHeight() const {
  if (!d_->Open()) return 0;
  if (const int h = d_->ReadInt("height")) return h;
  return d_->ReadInt("current-tracks/video/demux-h");
}

int TWindowsMediaPlayer::volume() const {
  d_->Engine();
  const auto v = d_->ReadDouble("volume");
  return v ? static_cast<int>(std::lround(*v)) : 0;
}

void TWindowsMediaPlayer::setVolume(int percent) {
  if (!d_->Engine()) return;
  double v = std::clamp(percent, 0, 100);
  mpv_set_property(d_->mpv, "volume", MPV_FORMAT_DOUBLE, &v);
}

bool TWindowsMediaPlayer::mute() const {
  d_->Engine();
  return d_->ReadFlag("mute");
}

void TWindowsMediaPlayer::setMute(bool muted) {
  if (d_->Engine()) d_->SetFlag("mute", muted);
}

void TWindowsMediaPlayer::SetOnOpenStateChange(std::function<void(TOpenState)> handler) {
  d_->onOpenStateChange = std::move(handler);
}
void TWindowsMediaPlayer::SetOnPlayStateChange(std::function<void(TPlayState)> handler) {
  d_->onPlayStateChange = std::move(handler);
}
void TWindowsMediaPlayer::SetOnEndOfStream(std::function<void()> handler) {
  d_->onEndOfStream = std::move(handler);
}
void TWindowsMediaPlayer::SetOnBuffering(std::function<void(bool)> handler) {
  d_->onBuffering = std::move(handler);
}
void TWindowsMediaPlayer::SetOnAudioOutputLost(std::function<void()> handler) {
  d_->onAudioOutputLost = std::move(handler);
}
void TWindowsMediaPlayer::SetOnMouseMove(
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> handler) {
  d_->onMouseMove = std::move(handler);
}

QWidget* TWindowsMediaPlayer::VideoWidget() const {
  return d_->video.get();
}

void TWindowsMediaPlayer::mouseMoveEvent(QMouseEvent* event) {
  d_->MouseMoved(event->buttons(), event->modifiers(), event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void TWindowsMediaPlayer::resizeEvent(QResizeEvent* event) {
  if (d_->video) d_->video->setGeometry(rect());
  QWidget::resizeEvent(event);
}

}  // namespace veltra::platform
