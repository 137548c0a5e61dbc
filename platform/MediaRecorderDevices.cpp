// The recorder's capture devices: opening a sound input (an FFmpeg device or
// a sound server's source) or a camera, the capture thread that reads and
// hands over each one's data, and the filling of a lost device's place in
// the file while it is tried again.
#include "platform/MediaRecorderInternal.h"

namespace veltra::platform {

// A new Input for the device, not yet opened.
std::unique_ptr<Input> TMediaRecorder::Impl::NewInput(const TCaptureDevice& device, TRecordedDevice kind) {
  auto input = std::make_unique<Input>();
  input->what = (kind == TRecordedDevice::Sound ? "the sound input \"" : "the camera \"") +
                Utf8(device.FriendlyName) + "\"";
  input->device = kind;
  input->interrupt.stop = &stop;
  return input;
}

// Opens an FFmpeg device into `input`, giving it up to timeLimitUs.
bool TMediaRecorder::Impl::OpenDevice(Input& input, const TCaptureDevice& device, AVMediaType type,
                                      const std::string& url, AVDictionary* options, bool nonBlocking,
                                      std::int64_t timeLimitUs, std::string& message) {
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

bool TMediaRecorder::Impl::OpenAudioInput(std::string& message) {
  audioIn = NewInput(*settings.AudioDevice, TRecordedDevice::Sound);
  return OpenAudioDevice(*audioIn, kOpenTimeLimitUs, message);
}

bool TMediaRecorder::Impl::OpenAudioDevice(Input& input, std::int64_t timeLimitUs, std::string& message) {
  const TCaptureDevice& device = *settings.AudioDevice;
  if (device.InputFormat == "pulse") return OpenPulseDevice(input, device, timeLimitUs, message);
  AVDictionary* options = nullptr;
  std::string url = device.Url;
  if (device.InputFormat == "lavfi" && device.Url == "sine") {
    // A live-paced tone, as a microphone delivers it.
    url =
        "sine=frequency=440:sample_rate=" + std::to_string(audio->rate) + ":samples_per_frame=1024,arealtime";
  } else if (device.InputFormat == "alsa") {
    av_dict_set_int(&options, "sample_rate", audio->rate, 0);
    av_dict_set_int(&options, "channels", audio->channels, 0);
  }
  return OpenDevice(input, device, AVMEDIA_TYPE_AUDIO, url, options, false, timeLimitUs, message);
}

// A sound server's source, read through libpulse so that every block
// carries the time it was taken; the server converts to the file's rate
// and channels.
bool TMediaRecorder::Impl::OpenPulseDevice(Input& input, const TCaptureDevice& device,
                                           std::int64_t timeLimitUs, std::string& message) {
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

bool TMediaRecorder::Impl::OpenVideoInput(std::string& message) {
  videoIn = NewInput(*settings.VideoDevice, TRecordedDevice::Camera);
  if (!OpenVideoDevice(*videoIn, kOpenTimeLimitUs, message)) return false;
  if (video->width == 0) {
    // Preview without a profile: the camera's size.
    video->width = std::max(2, videoIn->decoder->width);
    video->height = std::max(2, videoIn->decoder->height);
  }
  return true;
}

bool TMediaRecorder::Impl::OpenVideoDevice(Input& input, std::int64_t timeLimitUs, std::string& message) {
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

// Reads, decodes and hands over the device's data until the recording
// stops, or, once Stop has named its moment, until what was taken before
// it has been handled. A device lost after its first data is replaced by
// `fill` until it is back.
template <typename Handle, typename Fill>
void TMediaRecorder::Impl::CaptureLoop(Input& input, Handle handle, Fill fill) {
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
bool TMediaRecorder::Impl::CarryOnWithout(Input& input, Fill fill) {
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

bool TMediaRecorder::Impl::Reopen(Input& input) {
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
bool TMediaRecorder::Impl::FillLostSound(std::int64_t now) {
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
bool TMediaRecorder::Impl::FillLostPicture(std::int64_t now) {
  VideoPath& v = *video;
  if (!v.encoder) return true;
  const std::optional<std::int64_t> media = [&] {
    const std::lock_guard lock(clockMutex);
    return clock.Timeline().MediaTime(now);
  }();
  if (!media) return true;
  return RepeatPicture(*media * 10 / v.period);
}

bool TMediaRecorder::Impl::RepeatPicture(std::int64_t throughIndex) {
  VideoPath& v = *video;
  AVFrame* out = v.frame.get();
  for (std::int64_t i = v.lastIndex + 1; i <= throughIndex; ++i) {
    out->pts = i;
    if (!Encode(v.encoder.get(), out, v.stream, true)) return false;
    v.lastIndex = i;
  }
  return true;
}

void TMediaRecorder::Impl::AudioLoop() {
  CaptureLoop(
      *audioIn, [this](AVFrame* f) { return HandleAudio(f); },
      [this](std::int64_t now) { return FillLostSound(now); });
}

void TMediaRecorder::Impl::VideoLoop() {
  CaptureLoop(
      *videoIn, [this](AVFrame* f) { return HandleVideo(f); },
      [this](std::int64_t now) { return FillLostPicture(now); });
}

}  // namespace veltra::platform
