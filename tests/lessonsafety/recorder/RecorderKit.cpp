/*
 * Sets up the conditions a recorder test runs under and measures what the recorder leaves behind.
 * Environment overrides are undone on destruction, and posted notices pile up in a list that the
 * waiting calls poll until a count is reached. A recorded file is demuxed packet by packet into
 * one audio and one video decoder, whose frames are added up into a single result together with an
 * error count. Clock readings turn the recorder's position into seconds, so that tests can wait on
 * it.
 */
#include "RecorderKit.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "support/TestSupport.h"

namespace veltra::test {

using platform::TRecordedDevice;
using platform::TRecorderNotice;

// An unset variable leaves old_ empty while one set to an empty string is kept, so the destructor
// can tell unsetting from restoring. Only the name pointer is stored, so the name must outlive the
// object, as a literal does.
TScopedVariable::TScopedVariable(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

TScopedVariable::~TScopedVariable() {
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

platform::TMediaProfile LoadProfile(const char* folder, const char* name) {
  const platform::TProfileReadResult read = platform::ReadMediaProfile(BinDir() / folder / name);
  // A failed read marks the test as failed but does not stop it; the caller still gets the
  // profile.
  EXPECT_TRUE(read.Ok()) << name << ": " << read.Error;
  return read.Profile;
}

TNoticeWindow::TNoticeWindow() : Window(u"TRecorderNotices", nullptr) {
  // The handler captures this, so the object must stay where it was built while messages can
  // arrive.
  Window.OnMessage(kNotify, [this](platform::TMessage& m) {
    Notices.push_back({static_cast<TRecorderNotice>(m.WParam), static_cast<TRecordedDevice>(m.LParam)});
  });
  // Level messages are accepted and dropped, so Notices holds only what came through kNotify.
  Window.OnMessage(kLevel, [](platform::TMessage&) {});
}

void TNoticeWindow::Receive(platform::TRecordSettings& settings) const {
  settings.NotifyWindow = Window.Handle();
  settings.NotifyMessage = kNotify;
  settings.LevelWindow = Window.Handle();
  settings.LevelMessage = kLevel;
}

int TNoticeWindow::Count(TRecorderNotice notice, TRecordedDevice device) const {
  return static_cast<int>(std::count_if(Notices.begin(), Notices.end(), [&](const TNotice& n) {
    return n.Notice == notice && n.Device == device;
  }));
}

bool TNoticeWindow::WaitFor(TRecorderNotice notice, TRecordedDevice device, int times, int timeoutMs) const {
  // Notices is not cleared here, so earlier arrivals count too: to wait for a second identical
  // notice, pass 2 for times.
  return WaitUntil([&] { return Count(notice, device) >= times; }, timeoutMs);
}

namespace {

struct Decoder {
  AVCodecContext* ctx = nullptr;
  int stream = -1;
  ~Decoder() { avcodec_free_context(&ctx); }
  bool Open(AVFormatContext* format, AVMediaType type) {
    stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    // Returning before the allocation leaves ctx null, which the final flush in DecodeFile uses to
    // skip an absent stream.
    if (stream < 0) return false;
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, par);
    ctx->pkt_timebase = format->streams[stream]->time_base;
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }
};

}  // namespace

TDecodedFile DecodeFile(const std::filesystem::path& file) {
  TDecodedFile result;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return result;
  // Declared before the decoders, so they are freed first and the input is closed last, on early
  // returns too.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) return result;
  result.Opened = true;

  Decoder audio, video;
  const bool hasAudio = audio.Open(format, AVMEDIA_TYPE_AUDIO);
  const bool hasVideo = video.Open(format, AVMEDIA_TYPE_VIDEO);
  double squares = 0;
  long long samples = 0;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](Decoder& d) {
    int r = 0;
    // Reading until the decoder has no more keeps the next send from being refused because output
    // is still waiting, which would count as an error.
    while ((r = avcodec_receive_frame(d.ctx, frame)) >= 0) {
      if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++result.Errors;
      if (&d == &audio) {
        const int channels = frame->ch_layout.nb_channels;
        for (int c = 0; c < channels; ++c)
          for (int i = 0; i < frame->nb_samples; ++i) {
            // Samples in formats other than planar float add zero to the squares but still count
            // in samples, pulling AudioRms down.
            const double v =
                frame->format == AV_SAMPLE_FMT_FLTP ? reinterpret_cast<const float*>(frame->data[c])[i] : 0.0;
            squares += v * v;
          }
        // Samples count per channel, seconds per frame: 1600 stereo samples at 32000 Hz add 3200
        // here and 0.05 s below.
        samples += static_cast<long long>(frame->nb_samples) * channels;
        result.AudioSeconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
      } else {
        ++result.VideoFrames;
        const AVStream* st = format->streams[d.stream];
        double start = 0;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
          start = static_cast<double>(frame->best_effort_timestamp) * av_q2d(st->time_base);
          const double length =
              frame->pkt_duration > 0 ? static_cast<double>(frame->pkt_duration) * av_q2d(st->time_base) : 0;
          // A picture without a duration ends at its start time, and one without a timestamp
          // leaves VideoEnd alone.
          result.VideoEnd = std::max(result.VideoEnd, start + length);
        }
        std::uint64_t sum = 0;
        for (int y = 0; y < frame->height; ++y)
          for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
        // Rows are stepped by linesize, which may exceed the width because of padding; the padding
        // stays out of the sum.
        result.Pictures.push_back({start, sum});
      }
      av_frame_unref(frame);
    }
    // EAGAIN asks for another packet and EOF ends a flush; other codes are real failures.
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) ++result.Errors;
  };
  while (av_read_frame(format, packet) >= 0) {
    Decoder* d = nullptr;
    if (hasAudio && packet->stream_index == audio.stream) d = &audio;
    if (hasVideo && packet->stream_index == video.stream) d = &video;
    if (d) {
      if (avcodec_send_packet(d->ctx, packet) < 0)
        ++result.Errors;
      else
        drain(*d);
    }
    av_packet_unref(packet);
  }
  for (Decoder* d : {&audio, &video})
    if (d->ctx) {
      // A null packet makes the decoder release frames it held back; without it the last sound or
      // pictures could be missing from the totals.
      avcodec_send_packet(d->ctx, nullptr);
      drain(*d);
    }
  av_frame_free(&frame);
  av_packet_free(&packet);
  if (samples > 0) result.AudioRms = std::sqrt(squares / static_cast<double>(samples));
  return result;
}

std::int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ClockSeconds(const platform::TMediaRecorder& recorder) {
  return static_cast<double>(recorder.Position()) / static_cast<double>(platform::kMediaUnitsPerSecond);
}

bool WaitForClock(const platform::TMediaRecorder& recorder, double seconds, int timeoutMs) {
  return WaitUntil([&] { return ClockSeconds(recorder) >= seconds; }, timeoutMs);
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A missing file and an empty one both read as 0.
  return ec ? 0 : size;
}

}  // namespace veltra::test
