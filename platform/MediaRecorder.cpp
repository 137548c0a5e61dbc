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

#include "platform/MediaRecorderInternal.h"

namespace veltra::platform {

TProfileAudioStream DefaultAudioStream() {
  TProfileAudioStream audio;
  audio.StreamNumber = 1;
  audio.BitRate = 32000;
  audio.FormatTag = kWaveFormatWMAudio2;
  audio.Channels = 2;
  audio.SampleRate = 32000;
  return audio;
}

bool TMediaRecorder::Impl::Start(const TRecordSettings& wanted, std::string& message) {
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

void TMediaRecorder::Impl::JoinThreads() {
  if (audioThread.joinable()) audioThread.join();
  if (videoThread.joinable()) videoThread.join();
}

bool TMediaRecorder::Impl::Build(std::string& message) {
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

bool TMediaRecorder::Impl::Refuse(std::string& message, std::string text) {
  message = std::move(text);
  return false;
}

bool TMediaRecorder::Impl::ChooseAudioFormat(std::string& message) {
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

bool TMediaRecorder::Impl::ChooseVideoFormat(std::string& message) {
  video = std::make_unique<VideoPath>();
  const auto& profileVideo = settings.Profile.Video;
  if (!profileVideo) {
    if (settings.Kind == TRecordKind::CameraWmv) return Refuse(message, "the profile has no video stream");
    return true;  // a preview shows the camera's own size
  }
  const TProfileVideoStream& stream = *profileVideo;
  if (stream.Width < 2 || stream.Height < 2 || stream.Width > kMaxPictureSide ||
      stream.Height > kMaxPictureSide)
    return Refuse(message, "the profile's picture size is unusable (" + std::to_string(stream.Width) + " x " +
                               std::to_string(stream.Height) + ")");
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

void TMediaRecorder::Impl::Notify(TRecorderNotice notice, TRecordedDevice device) {
  if (settings.NotifyWindow != 0)
    PostMessage(settings.NotifyWindow, settings.NotifyMessage, static_cast<std::uint64_t>(notice),
                static_cast<std::int64_t>(device));
}

// The recording cannot go on: it stops by itself, once.
void TMediaRecorder::Impl::Fail(const std::string& text) {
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

void TMediaRecorder::Impl::ClearLevels() {
  {
    const std::lock_guard lock(infoMutex);
    levels = {};
  }
  if (settings.LevelWindow != 0) PostMessage(settings.LevelWindow, settings.LevelMessage, 0, 0);
}

TCaptureTimeline TMediaRecorder::Impl::TimelineCopy() {
  const std::lock_guard lock(clockMutex);
  return clock.Timeline();
}

bool TMediaRecorder::Impl::Pause() {
  TRecorderState expected = TRecorderState::Recording;
  if (state != expected) return false;
  {
    const std::lock_guard lock(clockMutex);
    if (!clock.Pause(SteadyNow())) return false;
  }
  return state.compare_exchange_strong(expected, TRecorderState::Paused);
}

bool TMediaRecorder::Impl::Resume() {
  TRecorderState expected = TRecorderState::Paused;
  if (state != expected) return false;
  {
    const std::lock_guard lock(clockMutex);
    if (!clock.Resume(SteadyNow())) return false;
  }
  return state.compare_exchange_strong(expected, TRecorderState::Recording);
}

std::int64_t TMediaRecorder::Impl::PositionUs() const {
  const std::lock_guard lock(clockMutex);
  if (state == TRecorderState::Idle) return finalUs;
  return clock.Read(SteadyNow());
}

bool TMediaRecorder::Impl::Stop(std::string* message) {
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
      const std::int64_t missing = av_rescale(endUs, audio->rate, kMicrosPerSecond) - audio->acceptedSamples;
      if (missing > 0) WriteSilence(missing);
      EncodeAudio(true);
    }
    if (video && video->encoder) {
      // The last picture stands until the file ends, where the sound ends,
      // also when a busy machine held the camera's last pictures up past
      // the wait.
      if (video->lastIndex >= 0 && endUs > 0) RepeatPicture((endUs * 10 - 1) / video->period);
      Encode(video->encoder.get(), nullptr, video->stream, true);
    }
    const std::lock_guard lock(muxMutex);
    const int r = av_write_trailer(output.get());
    avio_flush(output->pb);
    const std::lock_guard info(infoMutex);
    if (error.empty() && sink->Failure() != 0) error = sink->WriteError(sink->Failure());
    if (error.empty() && r < 0) error = "cannot finish \"" + settings.FileName.string() + "\": " + AvError(r);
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
void TMediaRecorder::Impl::FreeStages(bool removeFile) {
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
