// What a teacher waits for at the end of an hour's lesson: from the click on
// Stop to the question whether to play it. The board records from the
// synthetic microphone with a lesson's worth of strokes on the page; before
// the stop, the recording's media is swapped for an hour of sound (encoded
// from a generated tone far faster than real time), so the stop finishes,
// journals, stages and packs an hour as it would after a real one.
// StopRecording(false) is everything the stop does before it asks.
#include <benchmark/benchmark.h>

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
#include "HourOfSound.h"
#include "board/uVideoCap.h"
#include "board/recording/Recording.h"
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

// An hour of sound in a finished file, as the recorder writes it at the end
// of an hour.
std::optional<fs::path> OneHourOfSound(std::string& why) {
  return bench::HourOfSound(WorkDir() / "hour.wma", true, why);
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
    const fs::path media = b.board->Recording().RecordingFolder() / "$Audio.wma";
    fs::copy_file(*hour, WorkDir() / "swap.wma", fs::copy_options::overwrite_existing, ec);
    fs::rename(WorkDir() / "swap.wma", media, ec);
    if (ec) {
      state.SkipWithError("the hour cannot take the recording's place");
      return;
    }
    state.ResumeTiming();
    b.board->Recording().StopRecording(false);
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
