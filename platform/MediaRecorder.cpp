// One thread per capture device reads, decodes, converts and encodes its
// stream; the two streams meet in the muxer under one lock.
//
// Timing: every device's stamps are brought onto the steady clock: the sound
// server's blocks carry the time their first sample was taken (TPulseCapture),
// FFmpeg's devices stamp with the wall clock or the steady clock, and a source
// that counts from zero (the synthetic ones) is tied to the steady clock at
// its first data. The recording's clock and timeline (TRecordingClock: start,
// pauses, stop) turn a capture time into file time and leave out what was
// captured outside the recording; the file starts at the moment Start was
// called, so sound a server hands over from before that moment is dropped.
//
// Sound is a sample clock: the device's stamps anchor it, and it is moved to
// them when they part from it for a while (lost data, a device clock that
// runs apart); silence is then added or samples dropped so that the file's
// time keeps to the capture times. After each block the clock is told where
// the sound stands in the file, so that it keeps to the sound. Video frames
// are placed on the frame grid of the profile's frame period by their file
// time.
//
// Stop takes the clock's reading as the end of the file: it waits (a little
// longer than the longest block a device delivered) for the sound taken
// before that moment, and pads with silence what did not come.
//
// The file is written through a descriptor of the recorder's own (FileSink):
// every packet the muxer completes goes to the kernel at once (a sound
// recording's packets are kept short for it), a thread of its own forces the
// file to the disk every two seconds and sees a file that was removed, and a
// write that fails keeps the system's reason. So a crash leaves a file cut
// after its last packets, which RepairRecording finishes.
//
// A device lost after its first data is closed and its capture thread keeps
// its place in the file: silence up to the clock's reading, or the last
// picture on every frame of the grid, while it tries the device again about
// every second. A reopened device's data is placed by its own stamps as at
// the start; what overlaps the filled place is dropped. The window hears of
// the loss and of the return as they happen.
#include "platform/MediaRecorder.h"

#include "platform/MediaProbe.h"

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

namespace veltra::platform {

namespace {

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

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void InitFFmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    // Encoders and devices report harmless things (clipped coefficients,
    // rate estimates) by the thousand; only errors are worth a line.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  });
}

std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

std::string SystemText(int code) {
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
std::int64_t SteadyNow() {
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

const AVCodec* AudioEncoderFor(TRecordKind kind, std::uint16_t formatTag) {
  if (kind == TRecordKind::MicrophoneWave) return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  return avcodec_find_encoder(formatTag == kWaveFormatWMAudio1 ? AV_CODEC_ID_WMAV1 : AV_CODEC_ID_WMAV2);
}

// Windows Media video codecs that FFmpeg can write; the newer ones (WMV3,
// WMVA, WVC1) are written as WMV2, which every player of them reads too.
const AVCodec* VideoEncoderFor(const std::string& fourcc) {
  if (fourcc == "WMV1") return avcodec_find_encoder(AV_CODEC_ID_WMV1);
  if (fourcc == "MP43") return avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V3);
  if (fourcc == "MP42") return avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V2);
  return avcodec_find_encoder(AV_CODEC_ID_WMV2);
}

bool NeedsAudio(TRecordKind kind) {
  return kind != TRecordKind::CameraPreview;
}
bool NeedsVideo(TRecordKind kind) {
  return kind == TRecordKind::CameraWmv || kind == TRecordKind::CameraPreview;
}
bool WritesFile(TRecordKind kind) {
  return kind != TRecordKind::CameraPreview;
}

}  // namespace

TProfileAudioStream DefaultAudioStream() {
  TProfileAudioStream audio;
  audio.StreamNumber = 1;
  audio.BitRate = 32000;
  audio.FormatTag = kWaveFormatWMAudio2;
  audio.Channels = 2;
  audio.SampleRate = 32000;
  return audio;
}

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

  // ------------------------------------------------------------ start

  bool Start(const TRecordSettings& wanted, std::string& message) {
    InitFFmpeg();
    // The recording starts now: the file begins with what is taken from
    // this moment, however long the devices take to open and to deliver.
    const std::int64_t startUs = SteadyNow();
    settings = wanted;
    stop = false;
    stopAt = kNoTime;
    {
      const std::lock_guard lock(infoMutex);
      levels = {};
      error.clear();
      notified = false;
      starting = true;
    }
    {
      const std::lock_guard lock(clockMutex);
      clock.Start(startUs);
      finalUs = 0;
    }
    if (!Build(message)) {
      FreeStages(true);
      return false;
    }
    state = TRecorderState::Recording;
    if (audioIn) audioThread = std::thread([this] { AudioLoop(); });
    if (videoIn) videoThread = std::thread([this] { VideoLoop(); });
    if (sink) {
      syncStop = false;
      syncThread = std::thread([this] { SyncLoop(); });
    }
    // A device that ends or breaks at once is the start's failure.
    const std::int64_t graceEnd = SteadyNow() + kStartGraceUs;
    auto settled = [](const std::unique_ptr<Input>& in) { return !in || in->firstData != 0; };
    while (SteadyNow() < graceEnd && !(settled(audioIn) && settled(videoIn)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto broke = [](const std::unique_ptr<Input>& in) { return in && in->firstData == 2; };
    bool post = false;
    {
      const std::lock_guard lock(infoMutex);
      starting = false;
      // A failure that is no failure of the start is told now.
      post = state == TRecorderState::Failed && !broke(audioIn) && !broke(videoIn) && !notified;
      notified = notified || post;
    }
    if (post) Notify(TRecorderNotice::Stopped, TRecordedDevice::None);
    if (broke(audioIn) || broke(videoIn)) {
      {
        const std::lock_guard lock(infoMutex);
        message = error;
      }
      stop = true;
      JoinThreads();
      FreeStages(true);
      state = TRecorderState::Idle;
      return false;
    }
    return true;
  }

  void JoinThreads() {
    if (audioThread.joinable()) audioThread.join();
    if (videoThread.joinable()) videoThread.join();
  }

  bool Build(std::string& message) {
    const TRecordKind kind = settings.Kind;
    if (NeedsAudio(kind) && !settings.AudioDevice) return Refuse(message, "no sound input was chosen");
    if (NeedsVideo(kind) && !settings.VideoDevice) return Refuse(message, "no camera was chosen");
    if (WritesFile(kind) && settings.FileName.empty()) return Refuse(message, "no file name was given");
    if (NeedsAudio(kind) && !ChooseAudioFormat(message)) return false;
    if (NeedsVideo(kind) && !ChooseVideoFormat(message)) return false;

    if (audio && !OpenAudioInput(message)) return false;
    if (video && !OpenVideoInput(message)) return false;
    if (WritesFile(kind) && !OpenOutput(message)) return false;
    return true;
  }

  static bool Refuse(std::string& message, std::string text) {
    message = std::move(text);
    return false;
  }

  bool ChooseAudioFormat(std::string& message) {
    audio = std::make_unique<AudioPath>();
    const TProfileAudioStream stream = settings.Profile.Audio.value_or(DefaultAudioStream());
    if (settings.Kind == TRecordKind::MicrophoneWave) {
      audio->rate = settings.Profile.Audio && stream.SampleRate > 0 ? stream.SampleRate : 44100;
      audio->channels = settings.Profile.Audio && stream.Channels > 0 ? stream.Channels : 2;
    } else {
      audio->rate = stream.SampleRate;
      audio->channels = stream.Channels;
      audio->bitRate = std::max(stream.BitRate, kMinWmaBitRate);
      audio->formatTag = stream.FormatTag;
    }
    if (audio->rate < 8000 || audio->channels < 1)
      return Refuse(message, "the profile's sound format is unusable (" + std::to_string(audio->rate) +
                                 " Hz, " + std::to_string(audio->channels) + " channels)");
    audio->rate = std::min(audio->rate, kMaxAudioSampleRate);
    audio->channels = std::min(audio->channels, 2);
    return true;
  }

  bool ChooseVideoFormat(std::string& message) {
    video = std::make_unique<VideoPath>();
    const auto& profileVideo = settings.Profile.Video;
    if (!profileVideo) {
      if (settings.Kind == TRecordKind::CameraWmv) return Refuse(message, "the profile has no video stream");
      return true;  // a preview shows the camera's own size
    }
    const TProfileVideoStream& stream = *profileVideo;
    if (stream.Width < 2 || stream.Height < 2 || stream.Width > kMaxPictureSide ||
        stream.Height > kMaxPictureSide)
      return Refuse(message, "the profile's picture size is unusable (" + std::to_string(stream.Width) +
                                 " x " + std::to_string(stream.Height) + ")");
    // The Windows Media video encoders need even sides.
    video->width = stream.Width & ~1;
    video->height = stream.Height & ~1;
    if (stream.AvgTimePerFrame > 0) {
      if (stream.AvgTimePerFrame < kMinFramePeriod || stream.AvgTimePerFrame > kMaxFramePeriod)
        return Refuse(message, "the profile's frame period is unusable (" +
                                   std::to_string(stream.AvgTimePerFrame) + " x 100 ns)");
      video->period = stream.AvgTimePerFrame;
    }
    video->bitRate = stream.BitRate > 0 ? std::max<std::int64_t>(stream.BitRate, 16000) : 300000;
    video->keyFrameSpacing = stream.MaxKeyFrameSpacing;
    video->fourcc = stream.FourCC;
    return true;
  }

  // A new Input for the device, not yet opened.
  std::unique_ptr<Input> NewInput(const TCaptureDevice& device, TRecordedDevice kind) {
    auto input = std::make_unique<Input>();
    input->what = (kind == TRecordedDevice::Sound ? "the sound input \"" : "the camera \"") +
                  Utf8(device.FriendlyName) + "\"";
    input->device = kind;
    input->interrupt.stop = &stop;
    return input;
  }

  // Opens an FFmpeg device into `input`, giving it up to timeLimitUs.
  bool OpenDevice(Input& input, const TCaptureDevice& device, AVMediaType type, const std::string& url,
                  AVDictionary* options, bool nonBlocking, std::int64_t timeLimitUs, std::string& message) {
    const AVInputFormat* format = av_find_input_format(device.InputFormat.c_str());
    if (!format) {
      av_dict_free(&options);
      message = "cannot open " + input.what + ": this system has no \"" + device.InputFormat + "\" input";
      return false;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
      av_dict_free(&options);
      message = "out of memory";
      return false;
    }
    context->interrupt_callback = {&Interrupt::Callback, &input.interrupt};
    if (nonBlocking) context->flags |= AVFMT_FLAG_NONBLOCK;
    input.interrupt.deadline = av_gettime_relative() + timeLimitUs;
    const int r = avformat_open_input(&context, url.c_str(), format, &options);
    av_dict_free(&options);
    input.interrupt.deadline = 0;
    if (r < 0) {
      message = "cannot open " + input.what + ": " + AvError(r);
      return false;
    }
    input.format.reset(context);

    const int stream = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (stream < 0) {
      message = input.what + (type == AVMEDIA_TYPE_AUDIO ? " delivers no sound" : " delivers no picture");
      return false;
    }
    input.stream = stream;
    const AVStream* st = context->streams[stream];
    input.timeBase = st->time_base;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
      message = input.what + " delivers a format this system cannot read";
      return false;
    }
    input.decoder.reset(avcodec_alloc_context3(codec));
    if (!input.decoder || avcodec_parameters_to_context(input.decoder.get(), st->codecpar) < 0) {
      message = "out of memory";
      return false;
    }
    input.decoder->pkt_timebase = st->time_base;
    const int opened = avcodec_open2(input.decoder.get(), codec, nullptr);
    if (opened < 0) {
      message = "cannot read " + input.what + ": " + AvError(opened);
      return false;
    }
    return true;
  }

  bool OpenAudioInput(std::string& message) {
    audioIn = NewInput(*settings.AudioDevice, TRecordedDevice::Sound);
    return OpenAudioDevice(*audioIn, kOpenTimeLimitUs, message);
  }

  bool OpenAudioDevice(Input& input, std::int64_t timeLimitUs, std::string& message) {
    const TCaptureDevice& device = *settings.AudioDevice;
    if (device.InputFormat == "pulse") return OpenPulseDevice(input, device, timeLimitUs, message);
    AVDictionary* options = nullptr;
    std::string url = device.Url;
    if (device.InputFormat == "lavfi" && device.Url == "sine") {
      // A live-paced tone, as a microphone delivers it.
      url = "sine=frequency=440:sample_rate=" + std::to_string(audio->rate) +
            ":samples_per_frame=1024,arealtime";
    } else if (device.InputFormat == "alsa") {
      av_dict_set_int(&options, "sample_rate", audio->rate, 0);
      av_dict_set_int(&options, "channels", audio->channels, 0);
    }
    return OpenDevice(input, device, AVMEDIA_TYPE_AUDIO, url, options, false, timeLimitUs, message);
  }

  // A sound server's source, read through libpulse so that every block
  // carries the time it was taken; the server converts to the file's rate
  // and channels.
  bool OpenPulseDevice(Input& input, const TCaptureDevice& device, std::int64_t timeLimitUs,
                       std::string& message) {
    input.pulse = std::make_unique<TPulseCapture>();
    const std::int64_t blockUs = device.BlockMs > 0 ? device.BlockMs * std::int64_t{1000} : kPulseBlockUs;
    std::string reason;
    if (!input.pulse->Open(device.Url, audio->rate, audio->channels, blockUs, timeLimitUs, reason))
      return Refuse(message, "cannot open " + input.what + ": " + reason);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE);
    input.decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!input.decoder) return Refuse(message, "out of memory");
    input.decoder->sample_rate = audio->rate;
    av_channel_layout_default(&input.decoder->ch_layout, audio->channels);
    input.decoder->pkt_timebase = input.timeBase;
    if (avcodec_open2(input.decoder.get(), codec, nullptr) < 0)
      return Refuse(message, "cannot read " + input.what);
    input.stream = 0;
    input.stamps = Input::Stamps::Steady;
    return true;
  }

  bool OpenVideoInput(std::string& message) {
    videoIn = NewInput(*settings.VideoDevice, TRecordedDevice::Camera);
    if (!OpenVideoDevice(*videoIn, kOpenTimeLimitUs, message)) return false;
    if (video->width == 0) {
      // Preview without a profile: the camera's size.
      video->width = std::max(2, videoIn->decoder->width);
      video->height = std::max(2, videoIn->decoder->height);
    }
    return true;
  }

  bool OpenVideoDevice(Input& input, std::int64_t timeLimitUs, std::string& message) {
    const TCaptureDevice& device = *settings.VideoDevice;
    AVDictionary* options = nullptr;
    std::string url = device.Url;
    const std::string rate = std::to_string(kMediaUnitsPerSecond) + "/" + std::to_string(video->period);
    bool nonBlocking = false;
    if (device.InputFormat == "lavfi" && device.Url == "testsrc") {
      const int w = video->width > 0 ? video->width : 320;
      const int h = video->height > 0 ? video->height : 240;
      url = "testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) + ":rate=" + rate + ",realtime";
    } else if (device.InputFormat == "v4l2") {
      nonBlocking = true;
      av_dict_set(&options, "timestamps", "abs", 0);
      if (settings.VideoInput >= 0) av_dict_set_int(&options, "channel", settings.VideoInput, 0);
      // The profile's size when the camera offers it; else the camera's own
      // size, scaled.
      if (video->width > 0) {
        const std::u16string size = u" " + QString::number(video->width).toStdU16String() + u" X " +
                                    QString::number(video->height).toStdU16String();
        const bool offered =
            std::any_of(device.Formats.begin(), device.Formats.end(), [&](const std::u16string& f) {
              return f.size() >= size.size() && f.compare(f.size() - size.size(), size.size(), size) == 0;
            });
        if (offered) {
          av_dict_set(&options, "video_size",
                      (std::to_string(video->width) + "x" + std::to_string(video->height)).c_str(), 0);
          av_dict_set(&options, "framerate", rate.c_str(), 0);
        }
      }
    }
    return OpenDevice(input, device, AVMEDIA_TYPE_VIDEO, url, options, nonBlocking, timeLimitUs, message);
  }

  bool OpenOutput(std::string& message) {
    const std::string fileName = settings.FileName.string();
    const char* muxer = settings.Kind == TRecordKind::MicrophoneWave ? "wav" : "asf";
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, muxer, fileName.c_str()) < 0 || !raw)
      return Refuse(message, std::string("this system cannot write \"") + muxer + "\" files");
    output.reset(raw);

    if (audio && !OpenAudioEncoder(message)) return false;
    if (video && !OpenVideoEncoder(message)) return false;

    sink = std::make_unique<FileSink>();
    if (!sink->Open(settings.FileName, message)) return false;
    output->pb = sink->Io();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* muxerOptions = nullptr;
    if (const int size = SoundPacketSize(); size > 0) av_dict_set_int(&muxerOptions, "packet_size", size, 0);
    const int header = avformat_write_header(output.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0) return Refuse(message, "cannot write \"" + fileName + "\": " + AvError(header));
    // The header is on the disk before the first sound is taken: a file cut
    // off at any moment from now on can be repaired.
    avio_flush(output->pb);
    if (const int code = sink->Failure()) return Refuse(message, sink->WriteError(code));
    if (std::string reason = sink->Sync(); !reason.empty()) return Refuse(message, std::move(reason));
    headerWritten = true;
    return true;
  }

  // The size of the ASF data packets of a recording of sound alone; 0 for
  // the muxer's own (3,200 bytes). The muxer hands a data packet to the file
  // only once it is full, and puts a sound frame whole into one packet: at
  // 32 kbit/s its own size holds eleven frames, 0.7 s that a kill would
  // lose. A packet sized for a quarter of a second of whole frames (each
  // with its payload header) reaches the file as soon, and wastes less on
  // padding than the default. With a picture, packets fill in a tenth of a
  // second anyway.
  [[nodiscard]] int SoundPacketSize() const {
    if (video || !audio || !audio->encoder || settings.Kind == TRecordKind::MicrophoneWave) return 0;
    const AVCodecContext* enc = audio->encoder.get();
    if (enc->block_align <= 0 || audio->frameSize <= 0 || audio->rate <= 0) return 0;
    constexpr int kPayloadHeader = 17;  // stream, object number, offset, replicated data, length
    constexpr int kPacketHeader = 16;   // error correction, flags, send time, duration, room for padding
    constexpr std::int64_t kPacketUs = 250'000;
    const std::int64_t frameUs = av_rescale(audio->frameSize, kMicrosPerSecond, audio->rate);
    const int frames =
        static_cast<int>(std::max<std::int64_t>(1, kPacketUs / std::max<std::int64_t>(1, frameUs)));
    const int size = frames * (enc->block_align + kPayloadHeader) + kPacketHeader;
    return size <= 3200 ? std::max(size, 100) : 0;
  }

  bool OpenAudioEncoder(std::string& message) {
    const AVCodec* codec = AudioEncoderFor(settings.Kind, audio->formatTag);
    if (!codec) return Refuse(message, "this system has no Windows Media audio encoder");
    audio->encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = audio->encoder.get();
    if (!enc) return Refuse(message, "out of memory");
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = audio->rate;
    av_channel_layout_default(&enc->ch_layout, audio->channels);
    if (audio->bitRate > 0) enc->bit_rate = audio->bitRate;
    enc->time_base = AVRational{1, audio->rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(enc, codec, nullptr);
    if (r < 0)
      return Refuse(message, "cannot encode sound at " + std::to_string(audio->rate) + " Hz, " +
                                 std::to_string(audio->channels) + " channels, " +
                                 std::to_string(audio->bitRate) + " bit/s: " + AvError(r));
    audio->stream = avformat_new_stream(output.get(), nullptr);
    if (!audio->stream || avcodec_parameters_from_context(audio->stream->codecpar, enc) < 0)
      return Refuse(message, "out of memory");
    audio->stream->time_base = enc->time_base;

    audio->fixedFrameSize = !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0;
    audio->frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    audio->fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, audio->channels, audio->frameSize * 4));
    audio->frame.reset(av_frame_alloc());
    if (!audio->fifo || !audio->frame) return Refuse(message, "out of memory");
    AVFrame* frame = audio->frame.get();
    frame->nb_samples = audio->frameSize;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
      return Refuse(message, "out of memory");
    return true;
  }

  bool OpenVideoEncoder(std::string& message) {
    const AVCodec* codec = VideoEncoderFor(video->fourcc);
    if (!codec) return Refuse(message, "this system has no Windows Media video encoder");
    video->encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = video->encoder.get();
    if (!enc) return Refuse(message, "out of memory");
    AVRational timeBase{1, 15};
    av_reduce(&timeBase.num, &timeBase.den, video->period, kMediaUnitsPerSecond, 65535);
    enc->width = video->width;
    enc->height = video->height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = timeBase;
    enc->framerate = av_inv_q(timeBase);
    enc->bit_rate = video->bitRate;
    enc->max_b_frames = 0;
    const std::int64_t spacing =
        video->keyFrameSpacing > 0 ? video->keyFrameSpacing : 8 * kMediaUnitsPerSecond;
    enc->gop_size = static_cast<int>(std::clamp<std::int64_t>(spacing / video->period, 1, 600));
    if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(enc, codec, nullptr);
    if (r < 0)
      return Refuse(message, "cannot encode video at " + std::to_string(video->width) + " x " +
                                 std::to_string(video->height) + ": " + AvError(r));
    video->stream = avformat_new_stream(output.get(), nullptr);
    if (!video->stream || avcodec_parameters_from_context(video->stream->codecpar, enc) < 0)
      return Refuse(message, "out of memory");
    video->stream->time_base = enc->time_base;
    video->frame.reset(av_frame_alloc());
    if (!video->frame) return Refuse(message, "out of memory");
    AVFrame* frame = video->frame.get();
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    if (av_frame_get_buffer(frame, 0) < 0) return Refuse(message, "out of memory");
    // Black, for a camera lost before its first picture.
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
      std::memset(frame->data[plane], plane == 0 ? 16 : 128,
                  static_cast<std::size_t>(frame->linesize[plane]) * static_cast<std::size_t>(rows));
    }
    return true;
  }

  // ------------------------------------------------------------ capture threads

  void Notify(TRecorderNotice notice, TRecordedDevice device) {
    if (settings.NotifyWindow != 0)
      PostMessage(settings.NotifyWindow, settings.NotifyMessage, static_cast<std::uint64_t>(notice),
                  static_cast<std::int64_t>(device));
  }

  // The recording cannot go on: it stops by itself, once.
  void Fail(const std::string& text) {
    {
      // The clock stands where the recording broke; the file ends there.
      const std::lock_guard lock(clockMutex);
      clock.Freeze(SteadyNow());
    }
    bool post = false;
    {
      const std::lock_guard lock(infoMutex);
      if (error.empty()) error = text;
      // A failure while Start still runs is Start's to tell.
      post = !notified && !starting;
      notified = notified || post;
    }
    state = TRecorderState::Failed;
    stop = true;
    if (post) Notify(TRecorderNotice::Stopped, TRecordedDevice::None);
  }

  // Reads, decodes and hands over the device's data until the recording
  // stops, or, once Stop has named its moment, until what was taken before
  // it has been handled. A device lost after its first data is replaced by
  // `fill` until it is back.
  template <typename Handle, typename Fill>
  void CaptureLoop(Input& input, Handle handle, Fill fill) {
    struct Finish {
      Input& in;
      ~Finish() { in.finished = true; }
    } finish{input};
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
      input.firstData = 2;
      return Fail("out of memory");
    }
    while (!stop) {
      // A device that opens but delivers nothing would make a recording that
      // writes nothing; one that stops delivering is lost.
      input.interrupt.deadline = SteadyNow() + input.WaitLimitUs();
      const int r = input.Read(packet.get());
      if (r < 0) {
        if (stop) return;
        const std::string reason = input.failure.empty() ? AvError(r) : input.failure;
        if (input.firstData == 0) {
          Fail(input.what + " delivers no data: " + reason);
          input.firstData = 2;
          return;
        }
        if (!CarryOnWithout(input, fill)) return;
        continue;
      }
      input.firstData = 1;
      const int sent = avcodec_send_packet(input.decoder.get(), packet.get());
      av_packet_unref(packet.get());
      // A damaged packet (a camera's broken picture) is skipped; a decoder
      // that fails otherwise is a device that went wrong.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        if (!CarryOnWithout(input, fill)) return;
        continue;
      }
      int got = 0;
      while ((got = avcodec_receive_frame(input.decoder.get(), frame.get())) >= 0) {
        const bool ok = handle(frame.get());
        av_frame_unref(frame.get());
        if (!ok) return;
      }
      if (got != AVERROR(EAGAIN) && got != AVERROR_EOF && got != AVERROR_INVALIDDATA) {
        if (!CarryOnWithout(input, fill)) return;
        continue;
      }
      const std::int64_t until = stopAt;
      if (until != kNoTime && input.handledUpTo >= until) return;
    }
  }

  // The device is lost: the window hears of it at once, and `fill` keeps the
  // device's place in the file up to the present while the device is tried
  // again about every second. True when it is back; false when the
  // recording stopped (or failed) first.
  template <typename Fill>
  bool CarryOnWithout(Input& input, Fill fill) {
    input.CloseDevice();
    input.lost = true;
    Notify(TRecorderNotice::DeviceLost, input.device);
    if (input.device == TRecordedDevice::Sound) ClearLevels();
    std::int64_t nextTry = SteadyNow() + kReopenPeriodUs;
    while (!stop) {
      const std::int64_t now = SteadyNow();
      if (!fill(now)) return false;
      input.handledUpTo = now;
      const std::int64_t until = stopAt;
      if (until != kNoTime) {
        // The recording ends: its end is filled, the device is not tried.
        if (now >= until) return false;
      } else if (now >= nextTry) {
        if (Reopen(input)) {
          input.lost = false;
          Notify(TRecorderNotice::DeviceBack, input.device);
          return true;
        }
        nextTry = SteadyNow() + kReopenPeriodUs;
      }
      std::this_thread::sleep_for(kLostFillPeriod);
    }
    return false;
  }

  bool Reopen(Input& input) {
    std::string why;
    const bool opened = input.device == TRecordedDevice::Sound
                            ? OpenAudioDevice(input, kReopenTimeLimitUs, why)
                            : OpenVideoDevice(input, kReopenTimeLimitUs, why);
    if (!opened) {
      input.CloseDevice();
      return false;
    }
    if (input.device == TRecordedDevice::Sound) {
      // The device's sound is placed by its own stamps from now on.
      audio->anchored = false;
      audio->apartUs = 0;
    }
    return true;
  }

  // While the sound input is lost: silence up to the clock's reading, so
  // that the file's sound keeps up with the clock.
  bool FillLostSound(std::int64_t now) {
    AudioPath& a = *audio;
    if (!a.encoder) return true;
    // Sound the device handed over before it was lost goes in where it
    // belongs; what it stamped ahead of the present never comes.
    if (!Release(now)) return false;
    for (auto& plane : a.held) plane.clear();
    std::int64_t clockUs = 0;
    {
      const std::lock_guard lock(clockMutex);
      clockUs = clock.Read(now);
    }
    const std::int64_t missing = av_rescale(clockUs, a.rate, kMicrosPerSecond) - a.acceptedSamples;
    return missing <= 0 || WriteSilence(missing);
  }

  // While the camera is lost: the last picture on every frame of the grid up
  // to the present (black before the first picture).
  bool FillLostPicture(std::int64_t now) {
    VideoPath& v = *video;
    if (!v.encoder) return true;
    const std::optional<std::int64_t> media = [&] {
      const std::lock_guard lock(clockMutex);
      return clock.Timeline().MediaTime(now);
    }();
    if (!media) return true;
    const std::int64_t index = *media * 10 / v.period;
    AVFrame* out = v.frame.get();
    for (std::int64_t i = v.lastIndex + 1; i <= index; ++i) {
      out->pts = i;
      if (!Encode(v.encoder.get(), out, v.stream, true)) return false;
      v.lastIndex = i;
    }
    return true;
  }

  void ClearLevels() {
    {
      const std::lock_guard lock(infoMutex);
      levels = {};
    }
    if (settings.LevelWindow != 0) PostMessage(settings.LevelWindow, settings.LevelMessage, 0, 0);
  }

  // Forces the file to the disk every few seconds, off the capture threads,
  // and sees a disk that refuses it or a file that was removed.
  void SyncLoop() {
    std::unique_lock lock(syncMutex);
    while (!syncWake.wait_for(lock, kSyncPeriod, [this] { return syncStop; })) {
      lock.unlock();
      const std::string reason = sink->Sync();
      if (!reason.empty()) return Fail(reason);
      lock.lock();
    }
  }

  void StopSync() {
    {
      const std::lock_guard lock(syncMutex);
      syncStop = true;
    }
    syncWake.notify_all();
    if (syncThread.joinable()) syncThread.join();
  }

  void AudioLoop() {
    CaptureLoop(
        *audioIn, [this](AVFrame* f) { return HandleAudio(f); },
        [this](std::int64_t now) { return FillLostSound(now); });
  }
  void VideoLoop() {
    CaptureLoop(
        *videoIn, [this](AVFrame* f) { return HandleVideo(f); },
        [this](std::int64_t now) { return FillLostPicture(now); });
  }

  TCaptureTimeline TimelineCopy() {
    const std::lock_guard lock(clockMutex);
    return clock.Timeline();
  }

  bool PrepareResampler(const AVFrame* frame) {
    AudioPath& a = *audio;
    const int inChannels = frame->ch_layout.nb_channels;
    if (a.resampler && a.resamplerInRate == frame->sample_rate && a.resamplerInFormat == frame->format &&
        a.resamplerInChannels == inChannels)
      return true;
    AVChannelLayout inLayout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame->ch_layout) == 0)
      av_channel_layout_default(&inLayout, std::max(inChannels, 1));
    else
      av_channel_layout_copy(&inLayout, &frame->ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, a.channels);
    SwrContext* raw = nullptr;
    const int r =
        swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, a.rate, &inLayout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    a.resampler.reset(raw);
    // A mono microphone is heard at full level on both sides.
    if (r >= 0 && inChannels == 1 && a.channels == 2) {
      const double both[2] = {1.0, 1.0};
      swr_set_matrix(raw, both, 1);
    }
    if (r < 0 || swr_init(raw) < 0) {
      a.resampler.reset();
      Fail(audioIn->what + " delivers a sound format that cannot be converted");
      return false;
    }
    a.resamplerInRate = frame->sample_rate;
    a.resamplerInFormat = frame->format;
    a.resamplerInChannels = inChannels;
    return true;
  }

  bool HandleAudio(AVFrame* frame) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
    AudioPath& a = *audio;
    const std::int64_t stamped = audioIn->CaptureTime(frame);
    const std::int64_t span = av_rescale(frame->nb_samples, kMicrosPerSecond, frame->sample_rate);
    audioIn->Delivered(stamped);
    if (a.anchored && a.anchorRate == frame->sample_rate) {
      // Stamps jitter by a little; a difference that lasts is the device
      // losing data or its clock running apart from the steady clock.
      if (std::llabs(stamped - a.ClockUs()) > kReanchorUs) {
        a.apartUs += span;
      } else {
        a.apartUs = 0;
      }
    }
    if (!a.anchored || a.anchorRate != frame->sample_rate || a.apartUs >= kReanchorPersistUs) {
      a.anchored = true;
      a.anchorUs = stamped;
      a.samplesSinceAnchor = 0;
      a.anchorRate = frame->sample_rate;
      a.apartUs = 0;
    }
    a.samplesSinceAnchor += frame->nb_samples;
    if (!PrepareResampler(frame)) return false;

    const int room = swr_get_out_samples(a.resampler.get(), frame->nb_samples);
    if (room < 0) return true;
    a.planes.resize(static_cast<std::size_t>(a.channels));
    std::uint8_t* out[2] = {};
    for (int c = 0; c < a.channels; ++c) {
      if (a.planes[c].size() < static_cast<std::size_t>(room))
        a.planes[c].resize(static_cast<std::size_t>(room));
      out[c] = reinterpret_cast<std::uint8_t*>(a.planes[c].data());
    }
    const int n = swr_convert(a.resampler.get(), out, room,
                              const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n < 0) {
      Fail(audioIn->what + " delivers a sound format that cannot be converted");
      return false;
    }
    if (n == 0) return true;
    MeasureLevels(n);

    // The converted samples end where the input frame ends, less what the
    // resampler still holds.
    const std::int64_t frameEnd = a.ClockUs();
    const std::int64_t first = frameEnd - swr_get_delay(a.resampler.get(), kMicrosPerSecond) -
                               av_rescale(n, kMicrosPerSecond, a.rate);
    if (a.encoder) {
      Hold(n, first);
      if (!Release(SteadyNow())) return false;
    }
    {
      // The clock keeps to where this sound lies in the file: the file ends
      // with the last sound placed, taken before what is still held.
      const std::lock_guard lock(clockMutex);
      clock.Anchor(a.WrittenUs(), stamped + span - av_rescale(a.HeldSamples(), kMicrosPerSecond, a.rate));
    }
    audioIn->handledUpTo = frameEnd;
    return true;
  }

  // Converted samples [0, n) of the planes, the first taken at firstUs, join
  // the held sound.
  void Hold(int n, std::int64_t firstUs) {
    AudioPath& a = *audio;
    if (a.HeldSamples() == 0) a.heldFirstUs = firstUs;
    a.held.resize(static_cast<std::size_t>(a.channels));
    for (int c = 0; c < a.channels; ++c)
      a.held[c].insert(a.held[c].end(), a.planes[c].begin(), a.planes[c].begin() + n);
  }

  // Places the held sound taken up to `untilUs` in the file. A device may
  // hand over sound stamped ahead of the present (a monitor of an output that
  // plays from a buffer): it waits until its time has come, so that a pause
  // or the stop that comes first leaves it out.
  bool Release(std::int64_t untilUs) {
    AudioPath& a = *audio;
    const std::int64_t held = a.HeldSamples();
    if (held == 0) return true;
    std::int64_t count = 0;
    if (untilUs >= a.heldFirstUs)
      count = std::min(held, av_rescale(untilUs - a.heldFirstUs, a.rate, kMicrosPerSecond) + 1);
    // Stamps that far ahead are wrong: the sound is placed as it comes.
    if (av_rescale(held, kMicrosPerSecond, a.rate) > kMaxAheadUs) count = held;
    if (count == 0) return true;
    const TCaptureTimeline line = TimelineCopy();
    const std::int64_t firstUs = a.heldFirstUs;
    auto at = [&](std::int64_t i) {
      return line.MediaTime(firstUs + av_rescale(i, kMicrosPerSecond, a.rate));
    };
    for (std::int64_t i = 0; i < count;) {
      const auto media = at(i);
      if (!media) {
        ++i;
        continue;
      }
      std::int64_t j = i + 1;
      while (j < count && at(j)) ++j;
      if (!AppendAudio(static_cast<int>(i), static_cast<int>(j - i), *media)) return false;
      i = j;
    }
    for (auto& plane : a.held) plane.erase(plane.begin(), plane.begin() + count);
    a.heldFirstUs = firstUs + av_rescale(count, kMicrosPerSecond, a.rate);
    return true;
  }

  void MeasureLevels(int n) {
    AudioPath& a = *audio;
    for (int c = 0; c < 2; ++c) {
      const std::vector<float>& plane = a.planes[std::min(c, a.channels - 1)];
      for (int i = 0; i < n; ++i) {
        const float v = std::fabs(plane[i]);
        a.levelSum[c] += v;
        a.levelPeak[c] = std::max(a.levelPeak[c], v);
      }
    }
    a.levelCount += n;
    if (a.levelCount * kMicrosPerSecond < kLevelWindowUs * a.rate) return;

    auto scale = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 32767.0)); };
    TAudioLevels now;
    now.AvgL = scale(a.levelSum[0] / static_cast<double>(a.levelCount));
    now.AvgR = scale(a.levelSum[1] / static_cast<double>(a.levelCount));
    now.PeakL = scale(a.levelPeak[0]);
    now.PeakR = scale(a.levelPeak[1]);
    a.levelSum[0] = a.levelSum[1] = 0;
    a.levelPeak[0] = a.levelPeak[1] = 0;
    a.levelCount = 0;
    {
      const std::lock_guard lock(infoMutex);
      levels = now;
    }
    if (settings.LevelWindow != 0)
      PostMessage(settings.LevelWindow, settings.LevelMessage,
                  static_cast<std::uint64_t>(now.AvgL) | (static_cast<std::uint64_t>(now.AvgR) << 16),
                  static_cast<std::int64_t>(now.PeakL) | (static_cast<std::int64_t>(now.PeakR) << 16));
  }

  // Held samples [offset, offset + count), the first of which belongs at
  // file time mediaUs.
  bool AppendAudio(int offset, int count, std::int64_t mediaUs) {
    AudioPath& a = *audio;
    const std::int64_t gap = mediaUs - a.WrittenUs();
    if (gap > kAlignUs && gap <= kMaxFillUs) {
      // Sound that was not taken (the time before a device's first data,
      // data it lost) is silence in the file.
      if (!WriteSilence(av_rescale(gap, a.rate, kMicrosPerSecond))) return false;
    } else if (-gap > kAlignUs && -gap <= kMaxDropUs) {
      const int drop =
          static_cast<int>(std::min<std::int64_t>(count, av_rescale(-gap, a.rate, kMicrosPerSecond)));
      offset += drop;
      count -= drop;
    }
    if (count <= 0) return true;
    void* data[2] = {};
    for (int c = 0; c < a.channels; ++c) data[c] = a.held[c].data() + offset;
    if (av_audio_fifo_write(a.fifo.get(), data, count) < count) {
      Fail("out of memory");
      return false;
    }
    a.acceptedSamples += count;
    return EncodeAudio(false);
  }

  bool WriteSilence(std::int64_t samples) {
    AudioPath& a = *audio;
    std::vector<float> zeros(4096, 0.0f);
    void* data[2] = {zeros.data(), zeros.data()};
    while (samples > 0) {
      const int chunk = static_cast<int>(std::min<std::int64_t>(samples, 4096));
      if (av_audio_fifo_write(a.fifo.get(), data, chunk) < chunk) {
        Fail("out of memory");
        return false;
      }
      a.acceptedSamples += chunk;
      samples -= chunk;
      if (!EncodeAudio(false)) return false;
    }
    return true;
  }

  // Encodes every full frame in the FIFO; with `flush`, also the rest (padded
  // with silence where the encoder needs whole frames) and the encoder's delay.
  bool EncodeAudio(bool flush) {
    AudioPath& a = *audio;
    AVCodecContext* enc = a.encoder.get();
    if (flush && enc->initial_padding > 0) {
      // The decoder gives out each frame's sound only with the next packet:
      // one more frame of silence makes the last sound playable.
      std::vector<float> zeros(static_cast<std::size_t>(enc->initial_padding), 0.0f);
      void* data[2] = {zeros.data(), zeros.data()};
      if (av_audio_fifo_write(a.fifo.get(), data, enc->initial_padding) < enc->initial_padding)
        return FailOut("out of memory");
    }
    for (;;) {
      const int available = av_audio_fifo_size(a.fifo.get());
      if (available <= 0 || (available < a.frameSize && !flush)) break;
      const int n = std::min(available, a.frameSize);
      AVFrame* frame = a.frame.get();
      if (av_frame_make_writable(frame) < 0) return FailOut("out of memory");
      frame->nb_samples = a.fixedFrameSize ? a.frameSize : n;
      a.scratch.resize(static_cast<std::size_t>(a.channels));
      void* data[2] = {};
      for (int c = 0; c < a.channels; ++c) {
        a.scratch[c].assign(static_cast<std::size_t>(a.frameSize), 0.0f);
        data[c] = a.scratch[c].data();
      }
      if (av_audio_fifo_read(a.fifo.get(), data, n) < n) return FailOut("the sound buffer broke");
      if (enc->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        for (int c = 0; c < a.channels; ++c)
          std::copy_n(a.scratch[c].data(), frame->nb_samples, reinterpret_cast<float*>(frame->data[c]));
      } else {  // 16-bit interleaved
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i)
          for (int c = 0; c < a.channels; ++c)
            samples[i * a.channels + c] =
                static_cast<std::int16_t>(std::lround(std::clamp(a.scratch[c][i], -1.0f, 1.0f) * 32767.0f));
      }
      frame->pts = a.encodedSamples;
      a.encodedSamples += frame->nb_samples;
      if (!Encode(enc, frame, a.stream, false)) return false;
    }
    if (flush) return Encode(enc, nullptr, a.stream, false);
    return true;
  }

  bool FailOut(const std::string& text) {
    Fail(text);
    return false;
  }

  // Sends one frame (null: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* enc, const AVFrame* frame, AVStream* stream, bool videoPackets) {
    int r = avcodec_send_frame(enc, frame);
    if (r < 0 && r != AVERROR_EOF) return FailOut("cannot encode: " + AvError(r));
    PacketPtr packet(av_packet_alloc());
    if (!packet) return FailOut("out of memory");
    while ((r = avcodec_receive_packet(enc, packet.get())) >= 0) {
      // Without a duration the container ends the video one frame early.
      if (videoPackets && packet->duration <= 0) packet->duration = 1;
      // An encoder that needs a frame to warm up (WMA) stamps that frame
      // before the file's start. The container would shift every stream by
      // it, putting all sound and pictures that much after their time; the
      // frame holds nothing to hear, so it is left out.
      if (packet->pts != AV_NOPTS_VALUE && packet->pts + std::max<std::int64_t>(packet->duration, 0) <= 0) {
        av_packet_unref(packet.get());
        continue;
      }
      av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      int written = 0;
      int failure = 0;
      {
        const std::lock_guard lock(muxMutex);
        written = av_interleaved_write_frame(output.get(), packet.get());
        // What the muxer completed goes to the file now, not when a buffer
        // fills: a crash loses no more than the packet being filled.
        avio_flush(output->pb);
        failure = sink->Failure();
      }
      if (failure != 0) return FailOut(sink->WriteError(failure));
      if (written < 0)
        return FailOut("cannot write \"" + settings.FileName.string() + "\": " + AvError(written));
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) return FailOut("cannot encode: " + AvError(r));
    return true;
  }

  bool HandleVideo(AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0) return true;
    VideoPath& v = *video;
    const std::int64_t captured = videoIn->CaptureTime(frame);
    videoIn->Delivered(captured);
    if (settings.Preview) ShowPreview(frame);

    const std::optional<std::int64_t> media = [&] {
      const std::lock_guard lock(clockMutex);
      return clock.Timeline().MediaTime(captured);
    }();
    videoIn->handledUpTo = captured;
    if (!media) return true;
    // A picture fills the frame of the profile's grid in which it was taken,
    // so that the pictures end with the recording.
    const std::int64_t index = *media * 10 / v.period;
    if (index <= v.lastIndex) return true;  // faster than the profile's frame rate
    if (!v.encoder) {
      v.lastIndex = index;
      return true;
    }

    v.scaler.reset(sws_getCachedContext(v.scaler.release(), frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), v.width, v.height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!v.scaler) return FailOut(videoIn->what + " delivers a picture format that cannot be converted");
    AVFrame* out = v.frame.get();
    if (av_frame_make_writable(out) < 0) return FailOut("out of memory");
    sws_scale(v.scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    if (v.lastIndex < 0 && index > 0) {
      // The file's pictures begin with the file: the first picture also
      // stands for the time before the camera's first frame (a stream that
      // begins later would make the container state a longer file).
      out->pts = 0;
      if (!Encode(v.encoder.get(), out, v.stream, true)) return false;
      if (av_frame_make_writable(out) < 0) return FailOut("out of memory");
      sws_scale(v.scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    }
    v.lastIndex = index;
    out->pts = index;
    return Encode(v.encoder.get(), out, v.stream, true);
  }

  void ShowPreview(const AVFrame* frame) {
    VideoPath& v = *video;
    v.previewScaler.reset(sws_getCachedContext(v.previewScaler.release(), frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format), v.width, v.height,
                                               AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!v.previewScaler) return;
    QImage image(v.width, v.height, QImage::Format_RGB888);
    if (image.isNull()) return;
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(v.previewScaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    settings.Preview->Push(std::move(image));
  }

  // ------------------------------------------------------------ control

  bool Pause() {
    TRecorderState expected = TRecorderState::Recording;
    if (state != expected) return false;
    {
      const std::lock_guard lock(clockMutex);
      if (!clock.Pause(SteadyNow())) return false;
    }
    return state.compare_exchange_strong(expected, TRecorderState::Paused);
  }

  bool Resume() {
    TRecorderState expected = TRecorderState::Paused;
    if (state != expected) return false;
    {
      const std::lock_guard lock(clockMutex);
      if (!clock.Resume(SteadyNow())) return false;
    }
    return state.compare_exchange_strong(expected, TRecorderState::Recording);
  }

  std::int64_t PositionUs() const {
    const std::lock_guard lock(clockMutex);
    if (state == TRecorderState::Idle) return finalUs;
    return clock.Read(SteadyNow());
  }

  bool Stop(std::string* message) {
    if (state == TRecorderState::Idle) return true;
    // The recording ends now, at the clock's reading; what is taken from now
    // on does not belong to it.
    const std::int64_t now = SteadyNow();
    std::int64_t endUs = 0;
    {
      const std::lock_guard lock(clockMutex);
      clock.Freeze(now);
      endUs = clock.Read(now);
      clock.Pause(now);
    }
    if (state != TRecorderState::Failed && output) {
      // What was taken before now may still be on its way, by up to a block.
      stopAt = now;
      // A device that has not delivered yet may deliver in blocks of any
      // length: it gets the longest wait.
      std::int64_t wait = kMinStopWaitUs;
      for (const auto* in : {audioIn.get(), videoIn.get()})
        if (in) wait = std::max(wait, in->firstData == 0 ? kMaxStopWaitUs : in->longestDelayUs * 3 / 2);
      const std::int64_t deadline = SteadyNow() + std::min(wait, kMaxStopWaitUs);
      auto done = [now](const Input* in) { return !in || in->finished || in->handledUpTo >= now; };
      while (SteadyNow() < deadline && !(done(audioIn.get()) && done(videoIn.get())))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    JoinThreads();
    if (output && headerWritten) {
      if (audio && audio->encoder) {
        // What was taken before the end goes in; the rest is no part of the
        // recording.
        Release(now);
        // The file ends where the clock ended, also when the last sound
        // did not come in time.
        const std::int64_t missing =
            av_rescale(endUs, audio->rate, kMicrosPerSecond) - audio->acceptedSamples;
        if (missing > 0) WriteSilence(missing);
        EncodeAudio(true);
      }
      if (video && video->encoder) Encode(video->encoder.get(), nullptr, video->stream, true);
      const std::lock_guard lock(muxMutex);
      const int r = av_write_trailer(output.get());
      avio_flush(output->pb);
      const std::lock_guard info(infoMutex);
      if (error.empty() && sink->Failure() != 0) error = sink->WriteError(sink->Failure());
      if (error.empty() && r < 0)
        error = "cannot finish \"" + settings.FileName.string() + "\": " + AvError(r);
    }
    StopSync();
    if (sink && headerWritten) {
      // The finished file is on the disk when Stop returns.
      const std::string reason = sink->Sync();
      const std::lock_guard info(infoMutex);
      if (error.empty() && !reason.empty()) error = reason;
    }
    FreeStages(false);
    {
      const std::lock_guard lock(clockMutex);
      finalUs = endUs;
    }
    state = TRecorderState::Idle;
    const std::lock_guard lock(infoMutex);
    if (message) *message = error;
    return error.empty();
  }

  // Frees every stage; after a failed start also the file it began. A file
  // left with nothing in it is removed either way.
  void FreeStages(bool removeFile) {
    StopSync();
    audioIn.reset();
    videoIn.reset();
    audio.reset();
    video.reset();
    output.reset();
    if (sink) {
      sink->Close();
      if (removeFile) sink->Remove();
      sink.reset();
    }
    headerWritten = false;
  }
};

TMediaRecorder::TMediaRecorder() : impl_(std::make_unique<Impl>()) {}

TMediaRecorder::~TMediaRecorder() {
  impl_->Stop(nullptr);
}

bool TMediaRecorder::Start(const TRecordSettings& settings, std::string& error) {
  impl_->Stop(nullptr);
  error.clear();
  // FFmpeg may be loaded only now: a missing library fails the recording
  // with its reason, and the lesson drawn so far stays.
  if (!FfmpegLoadable(error)) return false;
  return impl_->Start(settings, error);
}

bool TMediaRecorder::Pause() {
  return impl_->Pause();
}
bool TMediaRecorder::Resume() {
  return impl_->Resume();
}
bool TMediaRecorder::Stop(std::string* error) {
  return impl_->Stop(error);
}
TRecorderState TMediaRecorder::State() const {
  return impl_->state;
}
std::int64_t TMediaRecorder::Position() const {
  return impl_->PositionUs() * (kMediaUnitsPerSecond / kMicrosPerSecond);
}

std::int64_t TMediaRecorder::StartTime() const {
  const std::lock_guard lock(impl_->clockMutex);
  return impl_->clock.Timeline().StartTime();
}

TAudioLevels TMediaRecorder::Levels() const {
  const std::lock_guard lock(impl_->infoMutex);
  return impl_->levels;
}

bool TMediaRecorder::DeviceLost(TRecordedDevice device) const {
  const Input* in = device == TRecordedDevice::Sound    ? impl_->audioIn.get()
                    : device == TRecordedDevice::Camera ? impl_->videoIn.get()
                                                        : nullptr;
  return in && in->lost;
}

std::string TMediaRecorder::LastError() const {
  const std::lock_guard lock(impl_->infoMutex);
  return impl_->error;
}

}  // namespace veltra::platform
