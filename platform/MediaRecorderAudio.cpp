// The sound half of a recording: the encoder, the conversion of what a
// device delivers, the sample clock that places it on the file's timeline,
// the levels, and the encoding of whole frames.
#include "platform/MediaRecorderInternal.h"

namespace veltra::platform {

bool TMediaRecorder::Impl::OpenAudioEncoder(std::string& message) {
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

bool TMediaRecorder::Impl::PrepareResampler(const AVFrame* frame) {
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

bool TMediaRecorder::Impl::HandleAudio(AVFrame* frame) {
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
  const std::int64_t first =
      frameEnd - swr_get_delay(a.resampler.get(), kMicrosPerSecond) - av_rescale(n, kMicrosPerSecond, a.rate);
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
void TMediaRecorder::Impl::Hold(int n, std::int64_t firstUs) {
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
bool TMediaRecorder::Impl::Release(std::int64_t untilUs) {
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
  auto at = [&](std::int64_t i) { return line.MediaTime(firstUs + av_rescale(i, kMicrosPerSecond, a.rate)); };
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

void TMediaRecorder::Impl::MeasureLevels(int n) {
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
bool TMediaRecorder::Impl::AppendAudio(int offset, int count, std::int64_t mediaUs) {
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

bool TMediaRecorder::Impl::WriteSilence(std::int64_t samples) {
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
bool TMediaRecorder::Impl::EncodeAudio(bool flush) {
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

}  // namespace veltra::platform
