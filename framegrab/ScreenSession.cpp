#include "framegrab/ScreenSession.h"

#include "framegrab/RecordingTimeline.h"
#include "platform/PulseCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace framegrab {

namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using TInput = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
using TOutput = std::unique_ptr<AVFormatContext, OutputCloser>;

struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using TCodec = std::unique_ptr<AVCodecContext, CodecCloser>;

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using TFrame = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using TPacket = std::unique_ptr<AVPacket, PacketFree>;

struct ScalerFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct ResamplerFree {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

constexpr std::int64_t kMicro = 1'000'000;

void RegisterDevices() {
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
}

// The timeline runs on the monotonic clock, which no clock setting moves.
std::int64_t Now() { return av_gettime_relative(); }

// The capture devices stamp with the realtime clock or the monotonic one,
// depending on the device and the FFmpeg version; the first stamp tells
// which, and every stamp is then read on the timeline's clock.
class TStampClock {
 public:
  std::int64_t ToTimeline(std::int64_t stamp) {
    if (!known_) {
      const std::int64_t wall = av_gettime();
      const std::int64_t mono = av_gettime_relative();
      offset_ = std::llabs(stamp - wall) < std::llabs(stamp - mono) ? mono - wall : 0;
      known_ = true;
    }
    return stamp + offset_;
  }

 private:
  bool known_ = false;
  std::int64_t offset_ = 0;
};

TInput OpenInput(const char* device, const char* url, AVDictionary* options) {
  const AVInputFormat* format = av_find_input_format(device);
  if (!format) {
    av_dict_free(&options);
    return {};
  }
  AVFormatContext* context = nullptr;
  const int result = avformat_open_input(&context, url, format, &options);
  av_dict_free(&options);
  if (result < 0) return {};
  TInput input(context);
  if (input->nb_streams < 1) return {};
  return input;
}

}  // namespace

struct TScreenSession::TState {
  TScreenProfile Profile{};
  std::string FinalName;
  std::string TempName;  // the file being written, renamed to FinalName when complete
  bool Complete = false;
  bool Finished = false;

  TInput Screen;
  // The sound input: PulseAudio's, else ALSA's through FFmpeg.
  std::unique_ptr<veltra::platform::TPulseCapture> Pulse;
  TInput Sound;
  TOutput Out;
  TCodec VideoEncoder;
  TCodec AudioEncoder;
  AVStream* VideoStream = nullptr;
  AVStream* AudioStream = nullptr;

  // The screen's pictures: bgr0 rows cut to an even size for the encoder.
  AVPixelFormat ScreenFormat = AV_PIX_FMT_NONE;
  int ScreenWidth = 0, ScreenHeight = 0;
  int Width = 0, Height = 0;
  std::unique_ptr<SwsContext, ScalerFree> Scaler;

  // The sound as the device gives it, resampled to the encoder's format.
  // Interleaved signed 16-bit samples from either input.
  int SoundChannels = 0;
  int SoundRate = 0;
  std::unique_ptr<SwrContext, ResamplerFree> Resampler;
  std::unique_ptr<AVAudioFifo, FifoFree> SoundFifo;

  std::unique_ptr<TRecordingTimeline> Timeline;

  std::mutex MuxLock;  // guards writes into Out, from the picture encoder and the sound threads
  std::atomic<bool> WriteFailed{false};

  std::atomic<bool> Stopping{false};
  std::chrono::steady_clock::time_point SoundDeadline;  // set before Stopping

  // Pictures waiting for the encoder, and spare ones to fill.
  std::mutex QueueLock;  // guards Queue, Spare and QueueClosed
  std::condition_variable QueueReady;
  std::deque<TFrame> Queue;
  std::vector<TFrame> Spare;
  bool QueueClosed = false;
  std::size_t QueueLimit = 15;

  std::atomic<std::int64_t> FramesCaptured{0}, FramesDropped{0}, FramesEncoded{0};

  std::thread ScreenThread, EncoderThread, SoundThread;

  ~TState() {
    for (std::thread* t : {&ScreenThread, &EncoderThread, &SoundThread})
      if (t->joinable()) t->join();
    Out.reset();
    if (!Complete && !TempName.empty()) std::remove(TempName.c_str());
  }

  // ------------------------------------------------------------ writing

  void Write(AVCodecContext* encoder, AVStream* stream, AVPacket* packet) {
    if (encoder == VideoEncoder.get() && packet->duration <= 0) packet->duration = 1;
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    std::lock_guard guard(MuxLock);
    if (av_interleaved_write_frame(Out.get(), packet) < 0) WriteFailed = true;
    // What the muxer completed goes to the file now, not when the buffer
    // fills: a board killed while recording loses only the last moments,
    // which the next start's repair of the unfinished file cannot bring back.
    avio_flush(Out->pb);
    if (Out->pb->error < 0) WriteFailed = true;
  }

  // Sends a frame (null: the end) to the encoder and writes what comes out.
  void Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame, AVPacket* packet) {
    if (avcodec_send_frame(encoder, frame) < 0) {
      WriteFailed = true;
      return;
    }
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      Write(encoder, stream, packet);
      av_packet_unref(packet);
    }
  }

  // ------------------------------------------------------------ picture

  TFrame TakeSpare() {
    TFrame frame;
    {
      std::lock_guard guard(QueueLock);
      if (!Spare.empty()) {
        frame = std::move(Spare.back());
        Spare.pop_back();
      }
    }
    // The encoder may still hold a picture it was given; such a frame gets
    // a buffer of its own.
    if (frame && !av_frame_is_writable(frame.get())) av_frame_unref(frame.get());
    if (!frame) frame.reset(av_frame_alloc());
    if (!frame) return {};
    if (!frame->buf[0]) {
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = Width;
      frame->height = Height;
      if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
    }
    return frame;
  }

  void CaptureScreen() {
    TPacket packet(av_packet_alloc());
    if (!packet) return CloseQueue();
    TStampClock clock;
    const AVRational base = Screen->streams[0]->time_base;
    TPictureSlots grid(Profile.FrameRate);
    while (!Stopping.load()) {
      const int result = av_read_frame(Screen.get(), packet.get());
      if (result == AVERROR(EAGAIN)) {
        av_usleep(1000);
        continue;
      }
      if (result < 0) break;  // the X server went away: the picture ends here
      const std::int64_t taken = clock.ToTimeline(av_rescale_q(packet->pts, base, AV_TIME_BASE_Q));
      if (const std::optional<std::int64_t> at = Timeline->Map(taken)) {
        ++FramesCaptured;
        bool room = false;
        {
          std::lock_guard guard(QueueLock);
          room = Queue.size() < QueueLimit;
        }
        // A picture that finds no room, or only a slot filled already, is
        // left out before it costs a conversion.
        const std::optional<std::int64_t> pts = room ? grid.Take(*at) : std::nullopt;
        TFrame frame = pts ? TakeSpare() : TFrame{};
        if (frame) {
          const std::uint8_t* rows[4] = {};
          int strides[4] = {};
          av_image_fill_arrays(const_cast<std::uint8_t**>(rows), strides, packet->data, ScreenFormat, ScreenWidth,
                               ScreenHeight, 1);
          sws_scale(Scaler.get(), rows, strides, 0, Height, frame->data, frame->linesize);
          frame->pts = *pts;
          {
            std::lock_guard guard(QueueLock);
            Queue.push_back(std::move(frame));
          }
          QueueReady.notify_one();
        } else {
          ++FramesDropped;
        }
      }
      av_packet_unref(packet.get());
    }
    CloseQueue();
  }

  void CloseQueue() {
    {
      std::lock_guard guard(QueueLock);
      QueueClosed = true;
    }
    QueueReady.notify_all();
  }

  void EncodeScreen() {
    TPacket packet(av_packet_alloc());
    if (!packet) return;
    TFrame last;  // the newest picture encoded, kept to close the picture with
    for (;;) {
      TFrame frame;
      {
        std::unique_lock guard(QueueLock);
        QueueReady.wait(guard, [&] { return !Queue.empty() || QueueClosed; });
        if (Queue.empty()) break;
        frame = std::move(Queue.front());
        Queue.pop_front();
      }
      Encode(VideoEncoder.get(), VideoStream, frame.get(), packet.get());
      ++FramesEncoded;
      std::swap(last, frame);
      if (!frame) continue;
      std::lock_guard guard(QueueLock);
      if (Spare.size() < 4) Spare.push_back(std::move(frame));
    }
    // The screen is read no more and the recording's length is known: the
    // last picture stands until the end, where the sound ends, even when a
    // busy machine held the capture up before the stop.
    if (last) {
      const std::int64_t length = Timeline->RecordedUntil(std::numeric_limits<std::int64_t>::max());
      if (const std::optional<std::int64_t> closing = ClosingSlot(last->pts, length, Profile.FrameRate)) {
        last->pts = *closing;
        Encode(VideoEncoder.get(), VideoStream, last.get(), packet.get());
      }
    }
    Encode(VideoEncoder.get(), VideoStream, nullptr, packet.get());
  }

  // ------------------------------------------------------------ sound

  std::int64_t SoundWritten = 0;  // samples placed into the fifo (file position); sound thread only
  std::int64_t SoundEncoded = 0;  // samples handed to the encoder; sound thread only

  void PutSilence(std::int64_t samples) {
    const int channels = AudioEncoder->ch_layout.nb_channels;
    std::vector<float> zeros(4096, 0.0f);
    std::vector<void*> planes(static_cast<std::size_t>(channels), zeros.data());
    while (samples > 0) {
      const int n = static_cast<int>(std::min<std::int64_t>(samples, 4096));
      av_audio_fifo_write(SoundFifo.get(), planes.data(), n);
      samples -= n;
    }
  }

  // Encodes every whole frame in the fifo; at the end also the rest, filled
  // up with silence (the encoder takes whole frames only).
  void EncodeSound(AVFrame* frame, AVPacket* packet, bool last) {
    const int size = AudioEncoder->frame_size;
    while (av_audio_fifo_size(SoundFifo.get()) >= size || (last && av_audio_fifo_size(SoundFifo.get()) > 0)) {
      if (av_frame_make_writable(frame) < 0) {
        WriteFailed = true;
        return;
      }
      const int n = av_audio_fifo_read(SoundFifo.get(), reinterpret_cast<void**>(frame->data), size);
      if (n < size)
        av_samples_set_silence(frame->data, n, size - n, AudioEncoder->ch_layout.nb_channels,
                               AudioEncoder->sample_fmt);
      frame->pts = SoundEncoded;
      SoundEncoded += size;
      Encode(AudioEncoder.get(), AudioStream, frame, packet);
    }
    if (last) Encode(AudioEncoder.get(), AudioStream, nullptr, packet);
  }

  enum class TSoundRead { Data, Nothing, Failed };

  // The next piece of sound and the moment its first sample was taken;
  // Nothing when none came within a tenth of a second.
  TSoundRead ReadSound(std::vector<std::int16_t>& samples, std::int64_t& stamp, AVPacket* packet,
                       TStampClock& clock) {
    if (Pulse) {
      std::string error;
      switch (Pulse->Read(samples, stamp, 100'000, error)) {
        case veltra::platform::TPulseCapture::TRead::Data:
          stamp = clock.ToTimeline(stamp);
          return TSoundRead::Data;
        case veltra::platform::TPulseCapture::TRead::Timeout:
          return TSoundRead::Nothing;
        case veltra::platform::TPulseCapture::TRead::Failed:
          return TSoundRead::Failed;
      }
      return TSoundRead::Failed;
    }
    const int result = av_read_frame(Sound.get(), packet);
    if (result == AVERROR(EAGAIN)) {
      av_usleep(1000);
      return TSoundRead::Nothing;
    }
    if (result < 0) return TSoundRead::Failed;
    const auto* data = reinterpret_cast<const std::int16_t*>(packet->data);
    samples.assign(data, data + packet->size / static_cast<int>(sizeof(std::int16_t)));
    stamp = clock.ToTimeline(av_rescale_q(packet->pts, Sound->streams[0]->time_base, AV_TIME_BASE_Q));
    av_packet_unref(packet);
    return TSoundRead::Data;
  }

  void CaptureSound() {
    TPacket packet(av_packet_alloc());
    TFrame frame(av_frame_alloc());
    if (!packet || !frame) return;
    frame->format = AudioEncoder->sample_fmt;
    frame->nb_samples = AudioEncoder->frame_size;
    frame->sample_rate = AudioEncoder->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &AudioEncoder->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return;

    TStampClock clock;
    const int rate = AudioEncoder->sample_rate;
    const int channels = AudioEncoder->ch_layout.nb_channels;
    const int chunk = rate / 100;  // sound is placed on the timeline in pieces of 10 ms
    // Device stamps jitter by a few milliseconds; only a larger difference
    // is a gap to fill or an overlap to drop.
    const std::int64_t tolerance = rate * 3 / 100;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t*> converted(static_cast<std::size_t>(channels), nullptr);
    int convertedCapacity = 0;
    bool reachedEnd = false;

    while (!(Stopping.load() && (reachedEnd || std::chrono::steady_clock::now() > SoundDeadline))) {
      std::int64_t taken = 0;
      const TSoundRead read = ReadSound(samples, taken, packet.get(), clock);
      if (read == TSoundRead::Nothing) continue;
      if (read == TSoundRead::Failed) break;
      const int inSamples = static_cast<int>(samples.size()) / SoundChannels;
      const int outMax = swr_get_out_samples(Resampler.get(), inSamples);
      if (outMax > convertedCapacity) {
        if (converted[0]) av_freep(&converted[0]);
        if (av_samples_alloc(converted.data(), nullptr, channels, outMax, AudioEncoder->sample_fmt, 0) < 0) break;
        convertedCapacity = outMax;
      }
      const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(samples.data())};
      const int outCount = swr_convert(Resampler.get(), converted.data(), convertedCapacity, in, inSamples);
      for (int offset = 0; offset < outCount; offset += chunk) {
        const int n = std::min(chunk, outCount - offset);
        const std::int64_t chunkTaken = taken + av_rescale(offset, kMicro, rate);
        if (Timeline->AfterEnd(chunkTaken)) {
          reachedEnd = true;
          break;
        }
        const std::optional<std::int64_t> at = Timeline->Map(chunkTaken);
        if (!at) continue;
        const std::int64_t target = av_rescale_rnd(*at, rate, kMicro, AV_ROUND_NEAR_INF);
        int skip = 0;
        if (target > SoundWritten + tolerance) {
          PutSilence(target - SoundWritten);  // the device started late or lost sound
          SoundWritten = target;
        } else if (target + tolerance < SoundWritten) {
          skip = static_cast<int>(std::min<std::int64_t>(n, SoundWritten - target));
        }
        if (skip < n) {
          std::vector<void*> planes(static_cast<std::size_t>(channels));
          const int bytes = av_get_bytes_per_sample(AudioEncoder->sample_fmt);
          for (int c = 0; c < channels; ++c)
            planes[static_cast<std::size_t>(c)] = converted[static_cast<std::size_t>(c)] + (offset + skip) * bytes;
          av_audio_fifo_write(SoundFifo.get(), planes.data(), n - skip);
          SoundWritten += n - skip;
        }
      }
      EncodeSound(frame.get(), packet.get(), false);
    }
    if (converted[0]) av_freep(&converted[0]);
    // A device that fails early leaves silence until the recording ends:
    // its length is known only then.
    while (!Stopping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The sound lasts as long as the recording, whatever the device gave.
    const std::int64_t end = av_rescale_rnd(Timeline->RecordedUntil(std::numeric_limits<std::int64_t>::max()), rate,
                                            kMicro, AV_ROUND_NEAR_INF);
    if (end > SoundWritten) {
      PutSilence(end - SoundWritten);
      SoundWritten = end;
    }
    EncodeSound(frame.get(), packet.get(), true);
  }
};

namespace {

// ALSA's default input through FFmpeg, for machines without PulseAudio.
TInput OpenAlsa(const TScreenProfile& profile) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "sample_rate", std::to_string(profile.SampleRate).c_str(), 0);
  av_dict_set(&options, "channels", std::to_string(profile.Channels).c_str(), 0);
  TInput input = OpenInput("alsa", "default", options);
  if (input && input->streams[0]->codecpar->codec_id != AV_CODEC_ID_PCM_S16LE) return {};
  return input;
}

TCodec OpenEncoder(AVCodecID id, AVFormatContext* out, AVStream*& stream,
                   const std::function<void(AVCodecContext&)>& setUp) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return {};
  TCodec encoder(avcodec_alloc_context3(codec));
  if (!encoder) return {};
  setUp(*encoder);
  if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return {};
  stream = avformat_new_stream(out, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) return {};
  stream->time_base = encoder->time_base;
  return encoder;
}

}  // namespace

TScreenSession::TScreenSession(std::unique_ptr<TState> state) : s_(std::move(state)) {}

TScreenSession::~TScreenSession() { Finish(); }

std::unique_ptr<TScreenSession> TScreenSession::Start(const std::string& fileName, const TScreenProfile& profile) {
  RegisterDevices();
  if (fileName.empty()) return nullptr;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;

  auto s = std::make_unique<TState>();
  s->Profile = profile;
  s->FinalName = fileName;

  // The file is written beside its final name and put in place only when
  // complete, so a failed recording never replaces a file that was there.
  std::string temp = fileName + ".part-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0644);
  ::close(fd);
  s->TempName = temp;

  // The whole screen.
  AVDictionary* screenOptions = nullptr;
  av_dict_set(&screenOptions, "framerate", std::to_string(profile.FrameRate).c_str(), 0);
  av_dict_set(&screenOptions, "draw_mouse", "1", 0);
  s->Screen = OpenInput("x11grab", display, screenOptions);
  if (!s->Screen) return nullptr;
  const AVCodecParameters* screen = s->Screen->streams[0]->codecpar;
  s->ScreenFormat = static_cast<AVPixelFormat>(screen->format);
  s->ScreenWidth = screen->width;
  s->ScreenHeight = screen->height;
  // The encoder takes even sizes only: an odd last row or column is left out.
  s->Width = s->ScreenWidth & ~1;
  s->Height = s->ScreenHeight & ~1;
  if (s->Width < 2 || s->Height < 2 || s->ScreenFormat == AV_PIX_FMT_NONE) return nullptr;
  s->Scaler.reset(sws_getContext(s->Width, s->Height, s->ScreenFormat, s->Width, s->Height, AV_PIX_FMT_YUV420P,
                                 SWS_POINT, nullptr, nullptr, nullptr));
  if (!s->Scaler) return nullptr;

  // The default sound input: PulseAudio's, stamped by the server's own
  // timing (the moment each piece was taken, whatever the delivery), else
  // ALSA's.
  auto pulse = std::make_unique<veltra::platform::TPulseCapture>();
  std::string soundError;
  if (pulse->Open("default", profile.SampleRate, profile.Channels, 20'000, 3'000'000, soundError)) {
    s->Pulse = std::move(pulse);
    s->SoundRate = profile.SampleRate;
    s->SoundChannels = profile.Channels;
  } else {
    s->Sound = OpenAlsa(profile);
    if (!s->Sound) return nullptr;
    const AVCodecParameters* alsa = s->Sound->streams[0]->codecpar;
    s->SoundRate = alsa->sample_rate;
    s->SoundChannels = alsa->ch_layout.nb_channels;
  }
  if (s->SoundChannels < 1 || s->SoundRate <= 0) return nullptr;

  // The file and its two encoders.
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "asf", s->TempName.c_str()) < 0 || !out) return nullptr;
  s->Out.reset(out);
  s->VideoEncoder = OpenEncoder(AV_CODEC_ID_WMV2, out, s->VideoStream, [&](AVCodecContext& c) {
    c.width = s->Width;
    c.height = s->Height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = AVRational{1, profile.FrameRate};
    c.framerate = AVRational{profile.FrameRate, 1};
    c.bit_rate = profile.VideoBitRate;
    c.gop_size = profile.FrameRate * profile.KeyFrameSeconds;
    c.max_b_frames = 0;
  });
  if (!s->VideoEncoder) return nullptr;
  s->AudioEncoder = OpenEncoder(AV_CODEC_ID_WMAV2, out, s->AudioStream, [&](AVCodecContext& c) {
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.sample_rate = profile.SampleRate;
    av_channel_layout_default(&c.ch_layout, profile.Channels);
    c.bit_rate = profile.AudioBitRate;
    c.time_base = AVRational{1, profile.SampleRate};
  });
  if (!s->AudioEncoder || s->AudioEncoder->frame_size <= 0) return nullptr;

  AVChannelLayout inLayout{};
  av_channel_layout_default(&inLayout, s->SoundChannels);
  SwrContext* resampler = nullptr;
  const int made = swr_alloc_set_opts2(&resampler, &s->AudioEncoder->ch_layout, s->AudioEncoder->sample_fmt,
                                       s->AudioEncoder->sample_rate, &inLayout, AV_SAMPLE_FMT_S16, s->SoundRate,
                                       0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (made < 0) return nullptr;
  s->Resampler.reset(resampler);
  if (swr_init(resampler) < 0) return nullptr;
  s->SoundFifo.reset(av_audio_fifo_alloc(s->AudioEncoder->sample_fmt, s->AudioEncoder->ch_layout.nb_channels,
                                         s->AudioEncoder->frame_size * 8));
  if (!s->SoundFifo) return nullptr;

  if (avio_open(&out->pb, s->TempName.c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  if (avformat_write_header(out, nullptr) < 0) return nullptr;

  // A quarter of a second of pictures may wait for the encoder; beyond that
  // the screen is read on and pictures are left out. The file interleaves
  // the sound with the pictures, so sound waits on disk as long as the
  // pictures wait here: a longer queue is sound lost when the board is killed.
  s->QueueLimit = static_cast<std::size_t>(std::max(2, profile.FrameRate / 4));
  s->Timeline = std::make_unique<TRecordingTimeline>(Now());
  TState* state = s.get();
  s->EncoderThread = std::thread([state] { state->EncodeScreen(); });
  s->ScreenThread = std::thread([state] { state->CaptureScreen(); });
  s->SoundThread = std::thread([state] { state->CaptureSound(); });
  return std::unique_ptr<TScreenSession>(new TScreenSession(std::move(s)));
}

void TScreenSession::Pause() {
  if (!s_->Finished) s_->Timeline->Pause(Now());
}

void TScreenSession::Resume() {
  if (!s_->Finished) s_->Timeline->Resume(Now());
}

bool TScreenSession::Finish() {
  TState& s = *s_;
  if (s.Finished) return s.Complete;
  s.Finished = true;
  s.Timeline->End(Now());
  // Sound reaches us later than the picture; wait a little for what was
  // heard before the end.
  s.SoundDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  s.Stopping = true;
  for (std::thread* t : {&s.ScreenThread, &s.EncoderThread, &s.SoundThread})
    if (t->joinable()) t->join();
  // The devices are free again as soon as the capture ends.
  s.Screen.reset();
  s.Sound.reset();
  s.Pulse.reset();
  bool ok = !s.WriteFailed.load();
  if (av_write_trailer(s.Out.get()) < 0) ok = false;
  if (avio_closep(&s.Out->pb) < 0) ok = false;
  s.Out.reset();
  if (!ok) return false;  // an incomplete file goes with the session
  // From here the recording is whole: should the rename fail, it stays
  // under its working name rather than be lost.
  s.Complete = true;
  return std::rename(s.TempName.c_str(), s.FinalName.c_str()) == 0;
}

TSessionCounts TScreenSession::Counts() const {
  return {s_->FramesCaptured.load(), s_->FramesDropped.load(), s_->FramesEncoded.load()};
}

}  // namespace framegrab
