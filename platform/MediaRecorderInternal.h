// What the recorder's units (MediaRecorder.cpp and MediaRecorder*.cpp beside
// it) share: the FFmpeg helpers and limits, the file sink, a capture
// device's input and the sound and picture paths, and the recorder's own
// state (TMediaRecorder::Impl) with the calls its units make of one another.
// How a recording is timed and kept safe is told in MediaRecorder.cpp.
// Nothing outside platform/ includes it; callers use MediaRecorder.h.
#pragma once

#include "platform/MediaProbe.h"
#include "platform/MediaRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/CaptureTimeline.h"
#include "platform/PulseCapture.h"
#include "platform/VideoPreview.h"

namespace veltra::platform::recorder {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
// Opening a device and its first data must not take longer.
constexpr std::int64_t kOpenTimeLimitUs = 5 * kMicrosPerSecond;
constexpr std::int64_t kFirstDataTimeLimitUs = 5 * kMicrosPerSecond;
// Start waits this long for each device's first data, so that a device that
// ends or breaks at once is reported by Start; a device that delivers in
// large blocks is not waited for.
constexpr std::int64_t kStartGraceUs = 150'000;
// The sound's sample clock is moved to the device's stamps when they part by
// more than this for at least kReanchorPersistUs of sound (a single stamp
// that jitters moves nothing) ...
constexpr std::int64_t kReanchorUs = 40'000;
constexpr std::int64_t kReanchorPersistUs = 100'000;
// ... and sound whose place is off the file's end by more than this gets
// silence added (a device that stalled or lost data, up to a minute) or
// samples dropped (up to a few seconds); a larger difference is a broken
// stamp, and the sound is written as it comes.
constexpr std::int64_t kAlignUs = 2'000;
constexpr std::int64_t kMaxFillUs = 60 * kMicrosPerSecond;
constexpr std::int64_t kMaxDropUs = 5 * kMicrosPerSecond;
// Sound stamped further ahead of the present than this is placed at once.
constexpr std::int64_t kMaxAheadUs = 5 * kMicrosPerSecond;
// Sound server streams are asked for blocks of this length.
constexpr std::int64_t kPulseBlockUs = 20'000;
// A reading of the sound server waits this long before it looks whether the
// recording stops.
constexpr std::int64_t kPulseWaitUs = 50'000;
// Stop waits for what was taken before its moment for one and a half times
// the longest delay a device has shown (about a block), but no less than
// the first and no more than the second of these.
constexpr std::int64_t kMinStopWaitUs = 500'000;
constexpr std::int64_t kMaxStopWaitUs = 3 * kMicrosPerSecond;
// A stamp within this distance of a clock's reading is a stamp of that clock.
constexpr std::int64_t kClockWindowUs = 10 * kMicrosPerSecond;
constexpr std::int64_t kLevelWindowUs = 50'000;
// A device that delivered and then nothing for this long (or three times the
// longest delay it showed) is lost.
constexpr std::int64_t kStallUs = 5 * kMicrosPerSecond;
// A lost device is tried again this often, each try given this long to open.
constexpr std::int64_t kReopenPeriodUs = kMicrosPerSecond;
constexpr std::int64_t kReopenTimeLimitUs = kMicrosPerSecond;
// While a device is lost its place in the file is filled this often.
constexpr auto kLostFillPeriod = std::chrono::milliseconds(50);
// The file is forced to the disk this often.
constexpr auto kSyncPeriod = std::chrono::seconds(2);
// The muxer's write buffer.
constexpr int kFileBufferBytes = 32 * 1024;
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

constexpr int kMaxAudioSampleRate = 48000;  // the WMA encoder's limit
constexpr std::int64_t kMinWmaBitRate = 24000;
constexpr std::int64_t kMinFramePeriod = 100'000;      // 100 frames per second
constexpr std::int64_t kMaxFramePeriod = 50'000'000;   // one frame in 5 seconds
constexpr std::int64_t kDefaultFramePeriod = 666'667;  // 15 frames per second
constexpr int kMaxPictureSide = 4096;

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// The recording's file is the FileSink's; a context without it (a
// preview) has none to close.
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb && !(c->flags & AVFMT_FLAG_CUSTOM_IO) && !(c->oformat->flags & AVFMT_NOFILE))
      avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct ScalerFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

inline std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

inline void InitFFmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    // Encoders and devices report harmless things (clipped coefficients,
    // rate estimates) by the thousand; only errors are worth a line.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  });
}

inline std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

inline std::string SystemText(int code) {
  return std::system_category().message(code);
}

// The recording's file, written through a descriptor of its own so that
// another thread can force it to the disk, and so that a failed write keeps
// the system's reason. The muxer writes under the recorder's mux lock; Sync
// may run on any thread meanwhile.
class FileSink {
 public:
  FileSink() = default;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() { Close(); }

  // Creates (or empties) the file and the muxer's context on it.
  bool Open(const std::filesystem::path& file, std::string& message) {
    file_ = file;
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      message = "cannot write \"" + file.string() + "\": " + SystemText(errno);
      return false;
    }
    created_ = true;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kFileBufferBytes));
    if (buffer)
      io_ = avio_alloc_context(buffer, kFileBufferBytes, 1, this, nullptr, &FileSink::Write, &FileSink::Seek);
    if (!io_) {
      av_free(buffer);
      message = "out of memory";
      return false;
    }
    return true;
  }

  [[nodiscard]] AVIOContext* Io() const { return io_; }
  [[nodiscard]] bool Created() const { return created_; }
  // The errno of the first write that failed; 0 while none did.
  [[nodiscard]] int Failure() const { return failure_; }
  [[nodiscard]] std::string WriteError(int code) const {
    return "cannot write \"" + file_.string() + "\": " + SystemText(code);
  }

  // Forces what was written to the disk. Empty, or why the file can no
  // longer hold the recording (the disk refused, the file was removed).
  std::string Sync() {
    if (fd_ < 0) return {};
    if (::fdatasync(fd_) != 0 && errno != EINVAL) return WriteError(errno);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_nlink == 0)
      return "cannot write \"" + file_.string() + "\": the file was removed";
    return {};
  }

  // The file's size on the disk now; -1 when unknown.
  [[nodiscard]] long long Size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }

  // Hands what the context holds to the file and closes it; a file that
  // holds nothing is removed (a start that failed, a recording with no data).
  void Close() {
    if (io_) {
      avio_flush(io_);
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (fd_ >= 0) {
      const bool empty = Size() == 0;
      ::close(fd_);
      fd_ = -1;
      if (empty) Remove();
    }
  }

  void Remove() {
    if (!created_) return;
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    created_ = false;
  }

 private:
  static int Write(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<FileSink*>(opaque);
    const int total = size;
    while (size > 0) {
      const ssize_t n = ::write(self->fd_, data, static_cast<std::size_t>(size));
      if (n < 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        int none = 0;
        self->failure_.compare_exchange_strong(none, code);
        return AVERROR(code);
      }
      data += n;
      size -= static_cast<int>(n);
    }
    return total;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FileSink*>(opaque);
    if (whence & AVSEEK_SIZE) {
      const long long size = self->Size();
      return size >= 0 ? size : AVERROR(errno);
    }
    const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
  }

  std::filesystem::path file_;
  int fd_ = -1;
  bool created_ = false;
  AVIOContext* io_ = nullptr;
  std::atomic<int> failure_{0};
};

// Stops blocking FFmpeg calls of one device when the recording stops, or when
// an opening step runs out of time.
struct Interrupt {
  const std::atomic<bool>* stop = nullptr;
  std::atomic<std::int64_t> deadline{0};  // av_gettime_relative(); 0: none

  static int Callback(void* opaque) {
    const auto* self = static_cast<const Interrupt*>(opaque);
    if (self->stop->load()) return 1;
    const std::int64_t deadline = self->deadline.load();
    return deadline != 0 && av_gettime_relative() > deadline ? 1 : 0;
  }
};

// The steady clock in microseconds (the clock of the recording's timeline).
inline std::int64_t SteadyNow() {
  return av_gettime_relative();
}

// One capture device with its decoder. The device itself may be closed and
// opened again (a lost device); the rest lives as long as the recording.
struct Input {
  std::string what;  // for messages: the sound input "name"
  TRecordedDevice device = TRecordedDevice::None;
  Interrupt interrupt;
  std::unique_ptr<AVFormatContext, InputCloser> format;  // an FFmpeg device
  std::unique_ptr<TPulseCapture> pulse;                  // or a sound server's source
  std::vector<std::int16_t> pulseSamples;
  std::string failure;  // why the sound server ended the stream
  std::unique_ptr<AVCodecContext, CodecFree> decoder;
  int stream = -1;
  AVRational timeBase{1, 1000000};

  // Which clock the device's stamps are on, found at its first data.
  enum class Stamps { Unknown, Wall, Steady, FromZero };
  Stamps stamps = Stamps::Unknown;
  std::int64_t zeroOffsetUs = 0;  // steady = stamp + offset, for FromZero

  // Set by the capture thread: 0 before the first data, 1 once data came,
  // 2 when the device failed first.
  std::atomic<int> firstData{0};
  // True from the loss of the device until it is open again.
  std::atomic<bool> lost{false};
  std::atomic<bool> finished{false};
  // The steady time up to which this device's data has been handled.
  std::atomic<std::int64_t> handledUpTo{kNoTime};
  // The longest a delivery took to arrive after its first sample or picture
  // was taken (a device that delivers in blocks: about a block).
  std::atomic<std::int64_t> longestDelayUs{0};

  // The device's next packet of our stream; waits while a non-blocking
  // device has nothing. Negative: an FFmpeg error.
  int Read(AVPacket* packet) {
    if (pulse) return ReadPulse(packet);
    for (;;) {
      const int r = av_read_frame(format.get(), packet);
      if (r == AVERROR(EAGAIN)) {
        if (Interrupt::Callback(&interrupt)) return Interrupted();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (r == AVERROR_EXIT) return Interrupted();
      if (r >= 0 && packet->stream_index != stream) {
        av_packet_unref(packet);
        continue;
      }
      return r;
    }
  }

  // One delivery of the sound server as a packet of 16-bit samples stamped
  // with the steady time of its first sample.
  int ReadPulse(AVPacket* packet) {
    for (;;) {
      if (Interrupt::Callback(&interrupt)) return Interrupted();
      std::int64_t captured = 0;
      switch (pulse->Read(pulseSamples, captured, kPulseWaitUs, failure)) {
        case TPulseCapture::TRead::Timeout:
          continue;
        case TPulseCapture::TRead::Failed:
          return AVERROR_EXTERNAL;
        case TPulseCapture::TRead::Data:
          break;
      }
      const int bytes = static_cast<int>(pulseSamples.size() * sizeof(std::int16_t));
      if (av_new_packet(packet, bytes) < 0) return AVERROR(ENOMEM);
      std::memcpy(packet->data, pulseSamples.data(), static_cast<std::size_t>(bytes));
      packet->pts = packet->dts = captured;
      packet->stream_index = stream;
      return 0;
    }
  }

  // A read ended by the recorder's stop, or by the deadline for data.
  int Interrupted() {
    if (!interrupt.stop->load())
      failure = "nothing came for " + std::to_string(WaitLimitUs() / kMicrosPerSecond) + " s";
    return AVERROR_EXIT;
  }

  // How long a reading may wait for data before the device counts as lost
  // (or, before its first data, as broken).
  [[nodiscard]] std::int64_t WaitLimitUs() const {
    if (firstData == 0) return kFirstDataTimeLimitUs;
    return std::max(kStallUs, longestDelayUs.load() * 3);
  }

  // Closes the device; its data so far stays handled.
  void CloseDevice() {
    decoder.reset();
    format.reset();
    pulse.reset();
    stream = -1;
    timeBase = AVRational{1, 1000000};
    stamps = Stamps::Unknown;
    zeroOffsetUs = 0;
    failure.clear();
  }

  // The steady time of a decoded frame's stamp.
  std::int64_t CaptureTime(const AVFrame* frame) {
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) stamp = frame->pts;
    const std::int64_t steady = SteadyNow();
    if (stamp == AV_NOPTS_VALUE) return steady;
    const std::int64_t us = av_rescale_q(stamp, timeBase, AVRational{1, 1000000});
    const std::int64_t wall = av_gettime();
    if (stamps == Stamps::Unknown) {
      if (std::llabs(us - wall) < kClockWindowUs) {
        stamps = Stamps::Wall;
      } else if (std::llabs(us - steady) < kClockWindowUs) {
        stamps = Stamps::Steady;
      } else {
        stamps = Stamps::FromZero;
        zeroOffsetUs = steady - us;
      }
    }
    switch (stamps) {
      case Stamps::Wall:
        return us - (wall - steady);
      case Stamps::FromZero:
        return us + zeroOffsetUs;
      default:
        return us;
    }
  }

  void Delivered(std::int64_t capturedUs) {
    const std::int64_t delay = SteadyNow() - capturedUs;
    if (delay > longestDelayUs.load()) longestDelayUs = delay;
  }
};

// The sound half of a recording: conversion to planar float at the output
// format, the timeline check, the FIFO that cuts encoder frames, the encoder.
struct AudioPath {
  int rate = 0;
  int channels = 0;
  std::int64_t bitRate = 0;
  std::uint16_t formatTag = kWaveFormatWMAudio2;

  std::unique_ptr<AVCodecContext, CodecFree> encoder;
  AVStream* stream = nullptr;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo;
  FramePtr frame;
  int frameSize = 0;
  bool fixedFrameSize = true;
  std::int64_t encodedSamples = 0;

  std::unique_ptr<SwrContext, ResamplerFree> resampler;
  int resamplerInRate = 0;
  int resamplerInFormat = -1;
  int resamplerInChannels = 0;
  std::vector<std::vector<float>> planes;
  std::vector<std::vector<float>> scratch;
  // Converted sound not yet placed in the file, the first taken at
  // heldFirstUs.
  std::vector<std::vector<float>> held;
  std::int64_t heldFirstUs = 0;
  std::int64_t HeldSamples() const { return held.empty() ? 0 : static_cast<std::int64_t>(held[0].size()); }

  std::int64_t acceptedSamples = 0;  // written to the file: the file's sound ends here

  // The sample clock: the steady time at which the next input sample was
  // taken is anchorUs plus the samples counted since the anchor.
  bool anchored = false;
  std::int64_t anchorUs = 0;
  std::int64_t samplesSinceAnchor = 0;
  int anchorRate = 0;
  std::int64_t apartUs = 0;  // sound for which the stamps have stood apart

  std::int64_t ClockUs() const {
    return anchorUs + av_rescale(samplesSinceAnchor, kMicrosPerSecond, anchorRate);
  }
  std::int64_t WrittenUs() const { return av_rescale(acceptedSamples, kMicrosPerSecond, rate); }

  double levelSum[2] = {0, 0};
  float levelPeak[2] = {0, 0};
  std::int64_t levelCount = 0;
};

// The picture half: scaling to the profile's size, the frame grid, the
// encoder, and the preview picture.
struct VideoPath {
  int width = 0;
  int height = 0;
  std::int64_t period = kDefaultFramePeriod;  // 100 ns
  std::int64_t bitRate = 0;
  std::int64_t keyFrameSpacing = 0;  // 100 ns
  std::string fourcc;

  std::unique_ptr<AVCodecContext, CodecFree> encoder;
  AVStream* stream = nullptr;
  FramePtr frame;
  std::unique_ptr<SwsContext, ScalerFree> scaler;
  std::unique_ptr<SwsContext, ScalerFree> previewScaler;
  std::int64_t lastIndex = -1;
};

inline const AVCodec* AudioEncoderFor(TRecordKind kind, std::uint16_t formatTag) {
  if (kind == TRecordKind::MicrophoneWave) return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  return avcodec_find_encoder(formatTag == kWaveFormatWMAudio1 ? AV_CODEC_ID_WMAV1 : AV_CODEC_ID_WMAV2);
}

// Windows Media video codecs that FFmpeg can write; the newer ones (WMV3,
// WMVA, WVC1) are written as WMV2, which every player of them reads too.
inline const AVCodec* VideoEncoderFor(const std::string& fourcc) {
  if (fourcc == "WMV1") return avcodec_find_encoder(AV_CODEC_ID_WMV1);
  if (fourcc == "MP43") return avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V3);
  if (fourcc == "MP42") return avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V2);
  return avcodec_find_encoder(AV_CODEC_ID_WMV2);
}

inline bool NeedsAudio(TRecordKind kind) {
  return kind != TRecordKind::CameraPreview;
}
inline bool NeedsVideo(TRecordKind kind) {
  return kind == TRecordKind::CameraWmv || kind == TRecordKind::CameraPreview;
}
inline bool WritesFile(TRecordKind kind) {
  return kind != TRecordKind::CameraPreview;
}

}  // namespace veltra::platform::recorder

namespace veltra::platform {

// The recorder's units use the helpers above as their own.
using namespace recorder;

struct TMediaRecorder::Impl {
  TRecordSettings settings;

  std::atomic<TRecorderState> state{TRecorderState::Idle};
  std::atomic<bool> stop{false};
  // The steady time from which the capture threads end by themselves once
  // they have handled what was taken before it (kNoTime: not stopping).
  std::atomic<std::int64_t> stopAt{kNoTime};

  mutable std::mutex infoMutex;  // guards levels, error, notified, starting
  TAudioLevels levels;
  std::string error;
  bool notified = false;
  bool starting = false;

  mutable std::mutex clockMutex;  // guards clock, finalUs
  mutable TRecordingClock clock;  // reading it moves it forward
  std::int64_t finalUs = 0;       // the length of the finished file

  std::mutex muxMutex;  // guards writes to output
  std::unique_ptr<AVFormatContext, OutputCloser> output;
  std::unique_ptr<FileSink> sink;  // the file output writes to
  bool headerWritten = false;

  std::mutex syncMutex;  // guards syncStop
  std::condition_variable syncWake;
  bool syncStop = false;
  std::thread syncThread;

  std::unique_ptr<Input> audioIn;
  std::unique_ptr<Input> videoIn;
  std::unique_ptr<AudioPath> audio;
  std::unique_ptr<VideoPath> video;
  std::thread audioThread;
  std::thread videoThread;

  // ---- starting, pausing and stopping (MediaRecorder.cpp)
  bool Start(const TRecordSettings& wanted, std::string& message);
  void JoinThreads();
  bool Build(std::string& message);
  static bool Refuse(std::string& message, std::string text);
  bool ChooseAudioFormat(std::string& message);
  bool ChooseVideoFormat(std::string& message);
  void Notify(TRecorderNotice notice, TRecordedDevice device);
  // The recording cannot go on: it stops by itself, once.
  void Fail(const std::string& text);
  void ClearLevels();
  TCaptureTimeline TimelineCopy();
  bool Pause();
  bool Resume();
  std::int64_t PositionUs() const;
  bool Stop(std::string* message);
  // Frees every stage; after a failed start also the file it began. A file
  // left with nothing in it is removed either way.
  void FreeStages(bool removeFile);

  // ---- capture devices and their threads (MediaRecorderDevices.cpp)
  // A new Input for the device, not yet opened.
  std::unique_ptr<Input> NewInput(const TCaptureDevice& device, TRecordedDevice kind);
  // Opens an FFmpeg device into `input`, giving it up to timeLimitUs.
  bool OpenDevice(Input& input, const TCaptureDevice& device, AVMediaType type, const std::string& url,
                  AVDictionary* options, bool nonBlocking, std::int64_t timeLimitUs, std::string& message);
  bool OpenAudioInput(std::string& message);
  bool OpenAudioDevice(Input& input, std::int64_t timeLimitUs, std::string& message);
  // A sound server's source, read through libpulse so that every block
  // carries the time it was taken; the server converts to the file's rate
  // and channels.
  bool OpenPulseDevice(Input& input, const TCaptureDevice& device, std::int64_t timeLimitUs,
                       std::string& message);
  bool OpenVideoInput(std::string& message);
  bool OpenVideoDevice(Input& input, std::int64_t timeLimitUs, std::string& message);
  // Reads, decodes and hands over the device's data until the recording
  // stops, or, once Stop has named its moment, until what was taken before
  // it has been handled. A device lost after its first data is replaced by
  // `fill` until it is back.
  template <typename Handle, typename Fill>
  void CaptureLoop(Input& input, Handle handle, Fill fill);
  // The device is lost: the window hears of it at once, and `fill` keeps the
  // device's place in the file up to the present while the device is tried
  // again about every second. True when it is back; false when the
  // recording stopped (or failed) first.
  template <typename Fill>
  bool CarryOnWithout(Input& input, Fill fill);
  bool Reopen(Input& input);
  // While the sound input is lost: silence up to the clock's reading, so
  // that the file's sound keeps up with the clock.
  bool FillLostSound(std::int64_t now);
  // While the camera is lost: the last picture on every frame of the grid up
  // to the present (black before the first picture).
  bool FillLostPicture(std::int64_t now);
  // The picture last encoded (black before the first) on every frame of the
  // grid after it, up to and with the frame throughIndex.
  bool RepeatPicture(std::int64_t throughIndex);
  void AudioLoop();
  void VideoLoop();

  // ---- the sound path (MediaRecorderAudio.cpp)
  bool OpenAudioEncoder(std::string& message);
  bool PrepareResampler(const AVFrame* frame);
  bool HandleAudio(AVFrame* frame);
  // Converted samples [0, n) of the planes, the first taken at firstUs, join
  // the held sound.
  void Hold(int n, std::int64_t firstUs);
  // Places the held sound taken up to `untilUs` in the file. A device may
  // hand over sound stamped ahead of the present (a monitor of an output that
  // plays from a buffer): it waits until its time has come, so that a pause
  // or the stop that comes first leaves it out.
  bool Release(std::int64_t untilUs);
  void MeasureLevels(int n);
  // Held samples [offset, offset + count), the first of which belongs at
  // file time mediaUs.
  bool AppendAudio(int offset, int count, std::int64_t mediaUs);
  bool WriteSilence(std::int64_t samples);
  // Encodes every full frame in the FIFO; with `flush`, also the rest (padded
  // with silence where the encoder needs whole frames) and the encoder's delay.
  bool EncodeAudio(bool flush);

  // ---- the picture path (MediaRecorderVideo.cpp)
  bool OpenVideoEncoder(std::string& message);
  bool HandleVideo(AVFrame* frame);
  void ShowPreview(const AVFrame* frame);

  // ---- the file and the muxer (MediaRecorderFile.cpp)
  bool OpenOutput(std::string& message);
  // The size of the ASF data packets of a recording of sound alone; 0 for
  // the muxer's own (3,200 bytes). The muxer hands a data packet to the file
  // only once it is full, and puts a sound frame whole into one packet: at
  // 32 kbit/s its own size holds eleven frames, 0.7 s that a kill would
  // lose. A packet sized for a quarter of a second of whole frames (each
  // with its payload header) reaches the file as soon, and wastes less on
  // padding than the default. With a picture, packets fill in a tenth of a
  // second anyway.
  [[nodiscard]] int SoundPacketSize() const;
  // Forces the file to the disk every few seconds, off the capture threads,
  // and sees a disk that refuses it or a file that was removed.
  void SyncLoop();
  void StopSync();
  bool FailOut(const std::string& text);
  // Sends one frame (null: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* enc, const AVFrame* frame, AVStream* stream, bool videoPackets);
};

}  // namespace veltra::platform
