// Recording benchmarks: the repair of a one-hour lesson sound cut off by a
// crash ("$Audio.wma", WMA v2 at 32 kbit/s in ASF, its header never
// finished), and what the recorder's Stop costs (the sound still on its way,
// the encoders' last frames, the trailer and the final sync to the disk).
//
// The hour of sound is encoded from a generated tone straight through FFmpeg,
// far faster than real time, and written as a killed recorder leaves it: the
// header and the packets, no trailer.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/CaptureDevices.h"
#include "platform/MediaProfile.h"
#include "platform/MediaRecorder.h"
#include "platform/MediaRepair.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra::platform;

fs::path WorkDir() {
  static const fs::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path d =
        fs::path(tmp && *tmp ? tmp : "/tmp") / ("veltra-bench-recording-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A one-hour sound as a recorder killed after an hour leaves it. Empty on
// failure, with the reason in `why`.
std::optional<fs::path> OneHourCutRecording(std::string& why) {
  const fs::path file = WorkDir() / "hour.wma";
  if (fs::exists(file)) return file;
  constexpr int kRate = 32000;
  constexpr std::int64_t kSamples = std::int64_t{kRate} * 3600;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "asf", file.c_str()) < 0) {
    why = "no asf muxer";
    return std::nullopt;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  enc->sample_rate = kRate;
  av_channel_layout_default(&enc->ch_layout, 2);
  enc->bit_rate = 32000;
  enc->time_base = AVRational{1, kRate};
  enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVStream* stream = avformat_new_stream(out, nullptr);
  if (avcodec_open2(enc, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, enc) < 0 ||
      avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
    why = "cannot encode the hour";
    return std::nullopt;
  }
  AVFrame* frame = av_frame_alloc();
  frame->nb_samples = enc->frame_size;
  frame->format = enc->sample_fmt;
  frame->sample_rate = kRate;
  av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(enc, packet) >= 0) {
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  for (std::int64_t done = 0; done < kSamples; done += frame->nb_samples) {
    av_frame_make_writable(frame);
    for (int c = 0; c < 2; ++c) {
      auto* samples = reinterpret_cast<float*>(frame->data[c]);
      for (int i = 0; i < frame->nb_samples; ++i)
        samples[i] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(done + i) / kRate));
    }
    frame->pts = done;
    avcodec_send_frame(enc, frame);
    drain();
  }
  // What the muxer has written stays; the trailer never comes.
  avio_flush(out->pb);
  avio_closep(&out->pb);
  avformat_free_context(out);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  return file;
}

void BM_RepairOneHourSound(benchmark::State& state) {
  std::string why;
  const auto cut = OneHourCutRecording(why);
  if (!cut) {
    state.SkipWithError(why.c_str());
    return;
  }
  const fs::path repaired = WorkDir() / "hour-repaired.wma";
  double duration = 0;
  for (auto _ : state) {
    const TRepairResult result = RepairRecording(*cut, repaired);
    if (!result.Ok()) {
      state.SkipWithError(result.Error.c_str());
      return;
    }
    duration = result.Duration;
  }
  state.counters["seconds_repaired"] = duration;
  state.counters["MB"] = static_cast<double>(fs::file_size(*cut)) / 1e6;
}
BENCHMARK(BM_RepairOneHourSound)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Stop of a sound recording of a few seconds from the synthetic
// microphone: the wait for the sound taken before the stop, the last frames,
// the trailer and the sync.
void BM_RecorderStop(benchmark::State& state) {
  setenv("VELTRA_TEST_DEVICES", "1", 1);
  std::optional<TCaptureDevice> microphone;
  for (auto& d : ListCaptureDevices(TCaptureDeviceKind::Audio))
    if (d.FriendlyName == kTestMicrophoneName) microphone = d;
  if (!microphone) {
    state.SkipWithError("no synthetic microphone");
    return;
  }
  TRecordSettings settings;
  settings.Kind = TRecordKind::AudioWma;
  settings.AudioDevice = microphone;
  settings.Profile.Audio = DefaultAudioStream();
  settings.FileName = WorkDir() / "$Audio.wma";
  for (auto _ : state) {
    TMediaRecorder recorder;
    std::string error;
    if (!recorder.Start(settings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto before = std::chrono::steady_clock::now();
    recorder.Stop(&error);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
  }
}
BENCHMARK(BM_RecorderStop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
