// Publishing an hour's lesson for the web: the replay unpacked (a script
// per page visit, a picture per page), the hour of sound made into AAC in
// MP4 by FFmpeg, the host files added. The media conversion is nearly all
// of it; the time is reported in seconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/files/DocumentFiles.h"
#include "board/publish/Publish.h"
#include "platform/Archive.h"
#include "platform/Folders.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;

constexpr int kPageVisits = 120;

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The hour's lesson, made once per machine in the temporary folder.
fs::path HourLesson(std::string& why) {
  const fs::path base = fs::temp_directory_path() / "veltra-bench-publish";
  const fs::path lesson = base / "hour.vlt";
  if (fs::exists(lesson)) return lesson;
  const fs::path folder = base / "contents";
  fs::remove_all(base);
  fs::create_directories(folder);
  // An hour of lesson sound, WMA as the recorder writes it.
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100:duration=3600", "-ac", "2", "-c:a", "wmav2", "-b:a",
                          "64k", QString::fromStdString((folder / "$Audio.wma").string())});
  if (!ffmpeg.waitForFinished(30 * 60 * 1000) || ffmpeg.exitCode() != 0) {
    why = "ffmpeg could not make the hour of sound: " + ffmpeg.readAll().toStdString();
    return {};
  }
  Write(folder / "main.php", "<html><body><canvas id=\"canvas\"></canvas></body></html>\r\n");
  Write(folder / "main_ios.html", "<script src=\"/h5utils.js\"></script>\r\n");
  Write(folder / "VLT.dat", std::string(4096, '\0'));
  Write(folder / "EM_0.dat", std::string(1 << 20, '\1'));
  std::string script;
  for (int i = 0; i < 2000; ++i)
    script += "function free_" + std::to_string(i) + "() {\r\nmp(context, 120, 240, Xs, Ys);}\r\n";
  for (int v = 0; v < kPageVisits; ++v) {
    Write(folder / (std::to_string(v * 30000) + ".js"), script);
    Write(folder / ("w_" + std::to_string(v) + ".jpg"), std::string(60000, static_cast<char>(v)));
  }
  const platform::TZipResult packed = platform::PackFolder(folder, lesson, DocumentZipOptions());
  if (!packed.Ok()) {
    why = packed.Error;
    return {};
  }
  fs::remove_all(folder);
  return lesson;
}

void BM_PublishAnHoursLesson(benchmark::State& state) {
  std::string why;
  const fs::path lesson = HourLesson(why);
  if (lesson.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const fs::path out = lesson.parent_path() / "published";
  publish::TPublishOptions options;
  options.HostFiles = platform::ProgramFolder() / "WebHost";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const publish::TPublishResult r = publish::PublishLesson(lesson, out, options);
    if (!r.Ok()) {
      state.SkipWithError(r.Error.c_str());
      return;
    }
  }
  fs::remove_all(out);
}
BENCHMARK(BM_PublishAnHoursLesson)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
