// Sound for recording tests on a real sound server: a private PulseAudio
// server that the test starts and stops itself (a null output "test_sink"
// whose monitor can be recorded, and a sine source "test_sine" as the default
// input), a player that feeds the null output with silence and plays a short
// click when asked, telling the steady-clock moment the click is heard, and a
// reader that finds the clicks in a recorded file by their level, on the
// file's own timestamps as a player plays them.
//
// Header only: each test program that records through the server includes
// it once.
#pragma once

#include <pulse/context.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace veltra::test {

// ---------------------------------------------------------------- server

class TPulseServer {
 public:
  static constexpr const char* kSink = "test_sink";
  static constexpr const char* kMonitor = "test_sink.monitor";
  static constexpr const char* kSine = "test_sine";

  TPulseServer() = default;
  TPulseServer(const TPulseServer&) = delete;
  TPulseServer& operator=(const TPulseServer&) = delete;
  ~TPulseServer() { Stop(); }

  // Starts the server and points this process's sound clients at it. False,
  // with the reason, when no server can be started here.
  bool Start(std::string& why) {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
        QStandardPaths::findExecutable("pactl").isEmpty()) {
      why = "PulseAudio is not installed (scripts/setup-deps.sh installs it)";
      return false;
    }
    const std::filesystem::path runtime = FreshDir("pulse-runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const QString socket = QString::fromStdString((runtime / "native").string());
    socket_ = "unix:" + socket.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.remove("PULSE_SERVER");
    server_.setProcessEnvironment(env);
    // The server goes with the test, also when the test dies.
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QString::fromStdString((runtime / "server.log").string()));
    server_.start(
        "pulseaudio",
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "--log-target=stderr", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
         QString("module-null-sink sink_name=%1 rate=48000").arg(kSink), "-L",
         QString("module-sine-source source_name=%1 frequency=440 rate=48000").arg(kSine)});
    if (!server_.waitForStarted()) {
      why = "pulseaudio cannot be started here: " + server_.errorString().toStdString();
      return false;
    }
    if (const char* old = std::getenv("PULSE_SERVER")) oldServer_ = old;
    setenv("PULSE_SERVER", socket_.c_str(), 1);
    pointed_ = true;
    if (!WaitUntil([&] { return server_.state() != QProcess::Running || Pactl({"info"}); }, 15000) ||
        server_.state() != QProcess::Running) {
      why = "pulseaudio did not start here (see " + (runtime / "server.log").string() + ")";
      Stop();
      return false;
    }
    if (!Pactl({"set-default-source", kSine})) {
      why = "the sound server refuses its default input";
      Stop();
      return false;
    }
    return true;
  }

  void Stop() {
    if (pointed_) {
      if (oldServer_)
        setenv("PULSE_SERVER", oldServer_->c_str(), 1);
      else
        unsetenv("PULSE_SERVER");
      pointed_ = false;
    }
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
      }
    }
  }

  bool Pactl(QStringList args) {
    args.prepend(QString::fromStdString(socket_));
    args.prepend("--server");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("pactl", args);
    if (!p.waitForFinished(30000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

 private:
  QProcess server_;
  std::string socket_;
  std::optional<std::string> oldServer_;
  bool pointed_ = false;
};

// pactl's answer about the test server (found through PULSE_SERVER, which
// the server points at itself).
inline QString PactlOutput(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("pactl", args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAll());
}

// A pactl command run to its end; false when it failed.
inline bool Pactl(const QStringList& args) {
  QProcess p;
  p.start("pactl", args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The null output's volume in percent (the first channel; all are set alike).
inline std::optional<int> SinkPercent() {
  const QString text = PactlOutput({"get-sink-volume", TPulseServer::kSink});
  const auto match = QRegularExpression(R"((\d+)%)").match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt();
}

inline std::optional<bool> SinkMuted() {
  const QString text = PactlOutput({"get-sink-mute", TPulseServer::kSink});
  if (text.contains("yes")) return true;
  if (text.contains("no")) return false;
  return std::nullopt;
}

// ---------------------------------------------------------------- clicks

// Plays into the null output without a break: silence, and a click of 10 ms
// (a 2 kHz tone at 0.8 of full scale) when asked. The stream keeps the
// buffer it is made with, so a click is heard about that long after it is
// asked for; a long buffer makes the null output, and so its monitor, work
// in large blocks.
class TClickPlayer {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kClickSamples = kRate / 100;
  static constexpr double kClickHz = 2000;

  explicit TClickPlayer(int bufferMs = 20) : bufferMs_(bufferMs) {}
  TClickPlayer(const TClickPlayer&) = delete;
  TClickPlayer& operator=(const TClickPlayer&) = delete;
  ~TClickPlayer() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }

  bool Start(std::string& why) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "click player");
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<TClickPlayer*>(self)->Wake(); }, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      why = "the click player cannot reach the sound server";
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        pa_threaded_mainloop_unlock(loop_);
        why = "the click player cannot reach the sound server";
        return false;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, kRate, 1};
    stream_ = pa_stream_new(context_, "clicks", &sampleFormat, nullptr);
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<TClickPlayer*>(self)->Wake(); }, this);
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, size_t bytes, void* self) { static_cast<TClickPlayer*>(self)->Feed(bytes); },
        this);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferMs_) * 1000, &sampleFormat));
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(5'000, &sampleFormat));
    pa_stream_connect_playback(
        stream_, TPulseServer::kSink, &attr,
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_AUTO_TIMING_UPDATE),
        nullptr, nullptr);
    while (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        pa_threaded_mainloop_unlock(loop_);
        why = "the click player cannot play into the null output";
        return false;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
    return true;
  }

  // Plays a click as soon as the stream takes more sound; the steady-clock
  // time (microseconds) at which its first sample is heard, or nothing when
  // the server did not take it.
  std::optional<std::int64_t> Click() {
    pa_threaded_mainloop_lock(loop_);
    heardAt_.reset();
    wanted_ = true;
    const std::int64_t deadline = static_cast<std::int64_t>(pa_rtclock_now()) + 2'000'000;
    while (wanted_ && static_cast<std::int64_t>(pa_rtclock_now()) < deadline) {
      pa_time_event* timer = pa_context_rttime_new(
          context_, pa_rtclock_now() + 20'000,
          [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
            static_cast<TClickPlayer*>(self)->Wake();
          },
          this);
      pa_threaded_mainloop_wait(loop_);
      if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    }
    wanted_ = false;
    const std::optional<std::int64_t> heard = heardAt_;
    pa_threaded_mainloop_unlock(loop_);
    return heard;
  }

 private:
  void Wake() { pa_threaded_mainloop_signal(loop_, 0); }

  // On the loop's thread: the server wants more to play.
  void Feed(size_t bytes) {
    const bool click = wanted_;
    std::vector<float> samples(std::max(bytes / sizeof(float), click ? std::size_t{kClickSamples} : 0), 0.0f);
    if (click)
      for (int i = 0; i < kClickSamples; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<float>(0.8 * std::sin(2 * M_PI * kClickHz * i / static_cast<double>(kRate)));
    pa_stream_write(stream_, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    if (!click) return;
    // The next sample written is heard after the stream's latency; the
    // click began this many samples before it.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) != 0 || negative) return;  // asked again
    const std::int64_t now = static_cast<std::int64_t>(pa_rtclock_now());
    heardAt_ = now + static_cast<std::int64_t>(latency) -
               static_cast<std::int64_t>(samples.size()) * 1'000'000 / kRate;
    wanted_ = false;
    Wake();
  }

  int bufferMs_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool wanted_ = false;  // guarded by the loop's lock
  std::optional<std::int64_t> heardAt_;
};

// ---------------------------------------------------------------- reading files

// The sound of a file's first audio stream, decoded, as the loudest channel
// of each sample with its time on the file's own clock (seconds).
struct TDecodedSound {
  double Start = 0;  // the time of the first sample
  int Rate = 0;
  std::vector<float> Level;  // |sample| of the loudest channel
  [[nodiscard]] double TimeOf(std::size_t i) const { return Start + static_cast<double>(i) / Rate; }
};

inline TDecodedSound DecodeSound(const std::filesystem::path& file) {
  TDecodedSound sound;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return sound;
  struct Closer {
    AVFormatContext*& f;
    AVCodecContext* c = nullptr;
    AVPacket* p = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    ~Closer() {
      av_frame_free(&fr);
      av_packet_free(&p);
      avcodec_free_context(&c);
      avformat_close_input(&f);
    }
  } closer{format};
  if (avformat_find_stream_info(format, nullptr) < 0) return sound;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream < 0) return sound;
  const AVStream* st = format->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return sound;
  closer.c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(closer.c, st->codecpar);
  closer.c->pkt_timebase = st->time_base;
  if (avcodec_open2(closer.c, codec, nullptr) < 0) return sound;
  sound.Rate = closer.c->sample_rate;
  bool first = true;
  auto drain = [&] {
    while (avcodec_receive_frame(closer.c, closer.fr) >= 0) {
      const AVFrame* f = closer.fr;
      const std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
      if (first && ts != AV_NOPTS_VALUE) sound.Start = static_cast<double>(ts) * av_q2d(st->time_base);
      first = first && ts == AV_NOPTS_VALUE;
      // Place the frame where its stamp says (a gap or an overlap in the
      // stamps would otherwise shift everything after it); a frame without
      // a stamp follows the one before.
      if (ts != AV_NOPTS_VALUE) {
        const double at = static_cast<double>(ts) * av_q2d(st->time_base);
        const auto index = std::max<std::int64_t>(0, std::llround((at - sound.Start) * sound.Rate));
        sound.Level.resize(static_cast<std::size_t>(index), 0.0f);
      }
      const int channels = f->ch_layout.nb_channels;
      for (int i = 0; i < f->nb_samples; ++i) {
        float loudest = 0;
        for (int c = 0; c < channels; ++c) {
          float v = 0;
          if (f->format == AV_SAMPLE_FMT_FLTP) v = reinterpret_cast<const float*>(f->data[c])[i];
          if (f->format == AV_SAMPLE_FMT_FLT)
            v = reinterpret_cast<const float*>(f->data[0])[i * channels + c];
          if (f->format == AV_SAMPLE_FMT_S16)
            v = static_cast<float>(reinterpret_cast<const std::int16_t*>(f->data[0])[i * channels + c]) /
                32768.0f;
          loudest = std::max(loudest, std::fabs(v));
        }
        sound.Level.push_back(loudest);
      }
      av_frame_unref(closer.fr);
    }
  };
  while (av_read_frame(format, closer.p) >= 0) {
    if (closer.p->stream_index == stream && avcodec_send_packet(closer.c, closer.p) >= 0) drain();
    av_packet_unref(closer.p);
  }
  avcodec_send_packet(closer.c, nullptr);
  drain();
  return sound;
}

// The file times (seconds) at which bursts of sound louder than `level`
// begin after at least `quiet` seconds below it.
inline std::vector<double> FindClicks(const TDecodedSound& sound, float level = 0.25f, double quiet = 0.1) {
  std::vector<double> clicks;
  const auto quietSamples = static_cast<std::size_t>(quiet * sound.Rate);
  std::size_t below = quietSamples;  // the file's start counts as quiet
  for (std::size_t i = 0; i < sound.Level.size(); ++i) {
    if (sound.Level[i] > level) {
      if (below >= quietSamples) clicks.push_back(sound.TimeOf(i));
      below = 0;
    } else {
      ++below;
    }
  }
  return clicks;
}

// Where the file's first stream of a kind begins and ends (seconds on the
// file's clock: the first packet's stamp and the last packet's end).
struct TStreamSpan {
  double Begin = 0;
  double End = 0;
};

inline std::optional<TStreamSpan> StreamSpan(const std::filesystem::path& file, AVMediaType type) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<TStreamSpan> span;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (stream >= 0 && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && packet->pts != AV_NOPTS_VALUE) {
        const double tb = av_q2d(format->streams[stream]->time_base);
        const double begin = static_cast<double>(packet->pts) * tb;
        const double end =
            static_cast<double>(packet->pts + std::max<std::int64_t>(packet->duration, 0)) * tb;
        if (!span) span = TStreamSpan{begin, end};
        span->Begin = std::min(span->Begin, begin);
        span->End = std::max(span->End, end);
      }
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return span;
}

// The root mean square of the sound between two file times.
inline double SoundLevel(const TDecodedSound& sound, double from, double to) {
  double squares = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < sound.Level.size(); ++i) {
    const double t = sound.TimeOf(i);
    if (t < from || t >= to) continue;
    squares += static_cast<double>(sound.Level[i]) * sound.Level[i];
    ++n;
  }
  return n ? std::sqrt(squares / static_cast<double>(n)) : 0.0;
}

}  // namespace veltra::test
