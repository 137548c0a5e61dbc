// Recording benchmarks: the repair of a one-hour lesson sound cut off by a
// crash ("$Audio.wma", WMA v2 at 32 kbit/s in ASF, its header never
// finished), and what the recorder's Stop costs (the sound still on its way,
// the encoders' last frames, the trailer and the final sync to the disk).
//
// The hour of sound is encoded from a generated tone straight through FFmpeg,
// far faster than real time, and written as a killed recorder leaves it: the
// header and the packets, no trailer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "HourOfSound.h"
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

// A one-hour sound as a recorder killed after an hour leaves it.
std::optional<fs::path> OneHourCutRecording(std::string& why) {
  return veltra::bench::HourOfSound(WorkDir() / "hour.wma", false, why);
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
