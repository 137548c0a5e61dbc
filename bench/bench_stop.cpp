// What a teacher waits for at the end of an hour's lesson: from the click on
// Stop to the question whether to play it. The board records from the
// synthetic microphone with a lesson's worth of strokes on the page; before
// the stop, the recording's media is swapped for an hour of sound (encoded
// from a generated tone far faster than real time), so the stop finishes,
// journals, stages and packs an hour as it would after a real one.
// StopRecording(false) is everything the stop does before it asks.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The page widget must be known before the bench board sends to it.
#include "board/canvas/PaintBox.h"

#include "BenchBoard.h"
#include "board/uVideoCap.h"
#include "platform/CaptureDevices.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;

fs::path WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "veltra-bench-stop";
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// An hour of WMA v2 sound at 32 kbit/s in a finished ASF file, as the
// recorder writes it at the end of an hour.
std::optional<fs::path> OneHourOfSound(std::string& why) {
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
        samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(done + i) / kRate));
    }
    frame->pts = done;
    avcodec_send_frame(enc, frame);
    drain();
  }
  avcodec_send_frame(enc, nullptr);
  drain();
  av_write_trailer(out);
  avio_closep(&out->pb);
  avformat_free_context(out);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  return file;
}

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_StopToPlayOffer(benchmark::State& state) {
  std::string why;
  const auto hour = OneHourOfSound(why);
  if (!hour) {
    state.SkipWithError(why.c_str());
    return;
  }
  const int strokes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    bench::TBenchBoard b("veltra-bench-stop-board", 1280, 800);
    AppInfo.ContentsType = 1;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = (WorkDir() / "lessons").u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.AudioDevice = -1;
    for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
      if (AudioDeviceList[i] == platform::kTestMicrophoneName) AppInfo.AudioDevice = static_cast<int>(i);
    std::error_code ec;
    fs::copy(fs::path(QCoreApplication::applicationDirPath().toStdString()) / "Audio Profiles", b.board->ProgramDir() / "Audio Profiles",
             fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    b.board->btnRecClick();
    if (b.board->RecState() != TRecState::rcRecording) {
      state.SkipWithError("the recording did not start");
      return;
    }
    // A lesson's strokes, a few points each, over the page.
    for (int i = 0; i < strokes; ++i) {
      const QPoint at(40 + (i * 37) % 1100, 40 + (i * 53) % 650);
      b.Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
      for (int k = 1; k <= 8; ++k) b.Send(QEvent::MouseMove, at + QPoint(6 * k, 3 * k), Qt::NoButton, Qt::LeftButton);
      b.Send(QEvent::MouseButtonRelease, at + QPoint(50, 25), Qt::LeftButton, Qt::NoButton);
      if (i % 50 == 0) QCoreApplication::processEvents();
    }
    Pump(1500);
    // The hour takes the recording's place; the recorder goes on writing
    // into the file it opened, which no name leads to any more.
    const fs::path media = b.board->RecordingFolder() / "$Audio.wma";
    fs::copy_file(*hour, WorkDir() / "swap.wma", fs::copy_options::overwrite_existing, ec);
    fs::rename(WorkDir() / "swap.wma", media, ec);
    if (ec) {
      state.SkipWithError("the hour cannot take the recording's place");
      return;
    }
    state.ResumeTiming();
    b.board->StopRecording(false);
    state.PauseTiming();
    if (b.board->RecState() != TRecState::rcStop) state.SkipWithError("the recording did not stop");
    fs::remove_all(WorkDir() / "lessons", ec);
    state.ResumeTiming();
  }
  state.counters["MB_packed"] = static_cast<double>(fs::file_size(*hour)) / 1e6;
}
BENCHMARK(BM_StopToPlayOffer)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("VELTRA_TEST_DEVICES", "1", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
  return 0;
}
