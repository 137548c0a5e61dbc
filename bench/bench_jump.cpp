// Jumping in a long lesson: a generated 4.3 lesson packed into an archive as
// the board does (Lesson43Bench.h), either dense (50,000 events on 20 notes
// per hour, pen strokes of six points and shapes) or at a teacher's pace
// (2,400 objects an hour, strokes of 20 to 80 points, a second pen on every
// fifth note). The benchmarks with arguments run it for lessons of that many
// hours, dense (teacher:0) at one and four hours, at a teacher's pace
// (teacher:1) at one, four and eight hours, the longest the board can write
// at that pace in a single sitting:
//   bench_jump --benchmark_filter='/hours:'
// runs the sweep.
//
// BM_UnpackAndLoad/h: the player's extraction of the archive plus the
// engine's loading of the unpacked folder (lesson on 1920 x 1080 notes),
// beside `unzip` on the same archive in the same run (counters load_ms,
// unzip_ms, load_over_unzip; goal: 1 at most at every length; extract_ms and
// contents_ms split load_ms; load_cpu_ms, unzip_cpu_ms and cpu_over_unzip
// the same in processor time of all threads).
// BM_Memory/h: what loading the lesson and jumping through it adds to the
// resident memory at its peak (mem_mib; goal: 200 at most at four hours),
// beside the process's peak (process_peak_mib, which holds the generated
// lesson's records too).
// BM_Jump: JumpContents to 50 evenly spread positions, visited back and forth;
// counters median_ms and max_ms (goal: median 50 ms at most).
// BM_JumpHD/h: the same jumps in the lesson recorded on 1920 x 1080 notes,
// with the note view of a full-HD window (goal: median 15 ms and max 30 ms
// at most, at one and at four hours).
// BM_JumpHDWhole/h: the same with every jump painting the whole note, not
// through the kept tile picture (the reference).
// BM_JumpHDWithinNote: jumps back and forth within one note of that lesson,
// through the tile picture and (Whole) painting the whole note.
// BM_JumpHDSeekSteps: 50 jumps a second apart on one note, as a thumb
// dragged along the bar gives them, through the tile picture and (Whole)
// painting the whole note.
// BM_JumpHDPhotos/photos: the jumps of BM_JumpHD/hours:1/teacher:0, made
// once before they are measured, in that lesson with a 3000 x 2000 photo
// under the writing of every note (photos:1) and without (photos:0).
// BM_Jump41181, BM_Jump411710: the same jumps in a one-hour lesson of each
// older format (50,000 recorded states on 20 notes), its player drawing
// into a note view as the window gives it one.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Lesson43Bench.h"
#include "platform/PictureCache.h"
#include "player/engine41/Contents41Fixture.h"
#include "player/uPlay411710.h"
#include "player/uPlay41181.h"

namespace veltra::test {
// The engine tests' folder builders write under the test's temporary
// folder; here that is the system's.
std::filesystem::path TempDir() {
  return std::filesystem::temp_directory_path();
}
}  // namespace veltra::test

namespace {

using namespace bench_lesson;

// The lesson a benchmark's arguments name: hours, and the pace.
TLesson& LessonOf(const benchmark::State& state) {
  return LessonHD(static_cast<int>(state.range(0)), state.range(1) != 0);
}

// The lengths of the sweep: dense at one and four hours, a teacher's at one,
// four and eight.
void Lengths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"hours", "teacher"});
  for (const auto& [hours, teacher] : {std::pair{1, 0}, {4, 0}, {1, 1}, {4, 1}, {8, 1}})
    b->Args({hours, teacher});
}

// Processor time in milliseconds of this process's threads (RUSAGE_SELF) or
// of its children waited for (RUSAGE_CHILDREN), user and system.
double CpuMs(int who) {
  rusage u{};
  ::getrusage(who, &u);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void BM_UnpackAndLoad(benchmark::State& state) {
  TLesson& lesson = LessonOf(state);
  const fs::path ours =
      lesson.Folder.Dir().parent_path() / ("veltra-bench-jump-ours-" + std::to_string(::getpid()));
  const fs::path theirs =
      lesson.Folder.Dir().parent_path() / ("veltra-bench-jump-unzip-" + std::to_string(::getpid()));
  double loadMs = 0, unzipMs = 0, extractMs = 0, loadCpuMs = 0, unzipCpuMs = 0, extractCpuMs = 0;
  for (auto _ : state) {
    fs::remove_all(ours);
    fs::remove_all(theirs);
    fs::create_directories(ours / "cache2");
    const double c0 = CpuMs(RUSAGE_SELF);
    const auto t0 = Clock::now();
    player43::TContents43 doc;
    {
      platform::TZipReader reader(lesson.Archive);
      const platform::TZipResult r = reader.ExtractAll(ours);
      if (!r.Ok()) state.SkipWithError(r.Error.c_str());
    }
    const auto tx = Clock::now();
    extractCpuMs += CpuMs(RUSAGE_SELF) - c0;
    Configure(doc, ours, lesson.NoteW, lesson.NoteH);
    if (!doc.LoadContents()) state.SkipWithError("loading failed");
    const auto t1 = Clock::now();
    loadCpuMs += CpuMs(RUSAGE_SELF) - c0;
    extractMs += Ms(tx - t0);
    benchmark::DoNotOptimize(doc.MasterLists);

    QProcess unzip;
    const double c2 = CpuMs(RUSAGE_CHILDREN);
    const auto t2 = Clock::now();
    unzip.start("unzip", {"-q", "-o", QString::fromStdString(lesson.Archive.string()), "-d",
                          QString::fromStdString(theirs.string())});
    if (!unzip.waitForFinished(120000) || unzip.exitCode() != 0) state.SkipWithError("unzip failed");
    const auto t3 = Clock::now();
    unzipCpuMs += CpuMs(RUSAGE_CHILDREN) - c2;
    loadMs += Ms(t1 - t0);
    unzipMs += Ms(t3 - t2);
  }
  fs::remove_all(ours);
  fs::remove_all(theirs);
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = loadMs / n;
  state.counters["unzip_ms"] = unzipMs / n;
  state.counters["load_over_unzip"] = unzipMs > 0 ? loadMs / unzipMs : 0;
  // Where the load goes: the extraction, and the reading of the records.
  state.counters["extract_ms"] = extractMs / n;
  state.counters["contents_ms"] = (loadMs - extractMs) / n;
  // The processor time of every thread, which a busy machine does not
  // stretch as it stretches the time on the clock.
  state.counters["load_cpu_ms"] = loadCpuMs / n;
  state.counters["unzip_cpu_ms"] = unzipCpuMs / n;
  state.counters["extract_cpu_ms"] = extractCpuMs / n;
  state.counters["cpu_over_unzip"] = unzipCpuMs > 0 ? loadCpuMs / unzipCpuMs : 0;
  state.counters["archive_kb"] = static_cast<double>(fs::file_size(lesson.Archive)) / 1024;
  state.counters["events"] = lesson.Events();
}
BENCHMARK(BM_UnpackAndLoad)->Apply(Lengths)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 50 jumps over the whole lesson, with a note view of viewW x viewH
// when it is not empty.
// keep: through the kept tile picture; withinNote: the jumps stay on the
// sixth note (positions spread over its span) instead of crossing the hour.
// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// warm: the jumps are made once before they are measured, so that what
// the notes show (their photos) has been shown once.
void JumpLesson(benchmark::State& state, TLesson& lesson, int viewW, int viewH, bool keep = true,
                bool withinNote = false, bool steps = false, bool warm = false) {
  player43::TContents43 doc;
  lesson.Folder.Configure(doc);
  if (!doc.LoadContents()) {
    state.SkipWithError("loading failed");
    return;
  }
  FakeClock clock;
  clock.State = player43::kMediaPaused;
  player43::TPlayer43 player(doc, clock);
  player.KeepNotePicture = keep;
  if (viewW > 0 && viewH > 0) player.SetView(viewW, viewH, false);
  const double noteSpan = kLessonSeconds / kNotes;
  const double seconds = lesson.Seconds();
  std::vector<double> times;
  // Where the slowest jumps land: how far into their note, and the first
  // jump (nothing drawn or read before it) apart.
  double first = 0, slowest = 0, slowestInto = 0;
  // The calling thread's own time per jump: what a busy machine's other
  // work does not stretch, the workers' share left out.
  std::vector<double> cpu;
  if (warm)
    for (int i = 0; i < kJumps; ++i) {
      clock.Pos = seconds * (((i * 7) % kJumps) + 0.5) / kJumps;
      player.JumpContents();
    }
  const auto decodes = platform::ObjectPictures().Stats().Decodes;
  for (auto _ : state) {
    times.clear();
    cpu.clear();
    // Positions evenly spread over the hour, visited back and forth
    // (7 steps of 50 apart, wrapping), as a user jumps on the bar.
    for (int i = 0; i < kJumps; ++i) {
      const int k = (i * 7) % kJumps;
      clock.Pos = steps        ? noteSpan * 5 + 10 + i
                  : withinNote ? noteSpan * (5 + (k + 0.5) / kJumps)
                               : seconds * (k + 0.5) / kJumps;
      const auto t0 = Clock::now();
      const double c0 = ThreadCpuMs();
      player.JumpContents();
      const double ms = Ms(Clock::now() - t0);
      cpu.push_back(ThreadCpuMs() - c0);
      times.push_back(ms);
      if (i == 0) first = ms;
      if (i > 0 && ms > slowest) {
        slowest = ms;
        slowestInto = std::fmod(clock.Pos, noteSpan) / noteSpan;
      }
    }
    benchmark::DoNotOptimize(doc.NoteBmp);
  }
  std::sort(cpu.begin(), cpu.end());
  state.counters["thread_cpu_median_ms"] = (cpu[kJumps / 2 - 1] + cpu[kJumps / 2]) / 2;
  state.counters["first_ms"] = first;
  state.counters["max_after_first_ms"] = slowest;
  state.counters["slowest_into_note"] = slowestInto;
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = (times[kJumps / 2 - 1] + times[kJumps / 2]) / 2;
  state.counters["max_ms"] = times.back();
  state.counters["min_ms"] = times.front();
  state.counters["events"] = lesson.Events();
  state.counters["pen_points"] = lesson.Points;
  state.counters["picture_decodes"] =
      static_cast<double>(platform::ObjectPictures().Stats().Decodes - decodes);
}

void BM_Jump(benchmark::State& state) {
  JumpLesson(state, Lesson(), 0, 0);
}
BENCHMARK(BM_Jump)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The lesson on full-HD notes, shown in a full-HD window's note view (goal:
// median 30 ms at most).
void BM_JumpHD(benchmark::State& state) {
  JumpLesson(state, LessonOf(state), kHDNoteW, kHDNoteH - 200);
}
BENCHMARK(BM_JumpHD)->Apply(Lengths)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_JumpHDWhole(benchmark::State& state) {
  JumpLesson(state, LessonOf(state), kHDNoteW, kHDNoteH - 200, false);
}
BENCHMARK(BM_JumpHDWhole)->Apply(Lengths)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The one-hour dense lesson with a 3000 x 2000 photo under the writing of
// every note (photos:1), beside the same lesson without (photos:0), once
// every note has been shown (goal: median 15 ms and max 30 ms at most).
void BM_JumpHDPhotos(benchmark::State& state) {
  JumpLesson(state, state.range(0) != 0 ? LessonHDPhotos() : LessonHD(1, false), kHDNoteW, kHDNoteH - 200,
             true, false, false, true);
}
BENCHMARK(BM_JumpHDPhotos)
    ->ArgName("photos")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// What the player holds for the lesson: loaded, shown in a full-HD view and
// jumped through, measured as the growth of the resident memory at its peak.
void BM_Memory(benchmark::State& state) {
  TLesson& lesson = LessonOf(state);
  double grown = 0;
  for (auto _ : state) {
    // Memory freed by the benchmarks before goes back first, so that what
    // the lesson takes shows as growth and is not served from it.
    ::malloc_trim(0);
    const double before = StatusKb("VmRSS");
    ResetPeakMemory();
    {
      player43::TContents43 doc;
      lesson.Folder.Configure(doc);
      if (!doc.LoadContents()) {
        state.SkipWithError("loading failed");
        return;
      }
      FakeClock clock;
      clock.State = player43::kMediaPaused;
      player43::TPlayer43 player(doc, clock);
      player.SetView(kHDNoteW, kHDNoteH - 200, false);
      for (int i = 0; i < kJumps; ++i) {
        clock.Pos = lesson.Seconds() * (((i * 7) % kJumps) + 0.5) / kJumps;
        player.JumpContents();
      }
      benchmark::DoNotOptimize(doc.NoteBmp);
    }
    grown = std::max(grown, StatusKb("VmHWM") - before);
  }
  state.counters["mem_mib"] = grown / 1024;
  state.counters["process_peak_mib"] = StatusKb("VmHWM") / 1024;
  state.counters["events"] = lesson.Events();
}
BENCHMARK(BM_Memory)->Apply(Lengths)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_JumpHDWithinNote(benchmark::State& state) {
  JumpLesson(state, LessonHD(), kHDNoteW, kHDNoteH - 200, true, true);
}
BENCHMARK(BM_JumpHDWithinNote)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_JumpHDWithinNoteWhole(benchmark::State& state) {
  JumpLesson(state, LessonHD(), kHDNoteW, kHDNoteH - 200, false, true);
}
BENCHMARK(BM_JumpHDWithinNoteWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_JumpHDSeekSteps(benchmark::State& state) {
  JumpLesson(state, LessonHD(), kHDNoteW, kHDNoteH - 200, true, true, true);
}
BENCHMARK(BM_JumpHDSeekSteps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_JumpHDSeekStepsWhole(benchmark::State& state) {
  JumpLesson(state, LessonHD(), kHDNoteW, kHDNoteH - 200, false, true, true);
}
BENCHMARK(BM_JumpHDSeekStepsWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A one-hour lesson of an older format: per note a note change at its
// start, then states of pen strokes (six points each), rectangles and lines.
struct TOldLesson {
  OldContentsFolder Folder;
  int Points = 0;
  explicit TOldLesson(OldFormat format)
      : Folder(format == OldFormat::F41181 ? "bench-jump-41181" : "bench-jump-411710", format, kLessonNoteW,
               kLessonNoteH) {
    std::vector<std::string> notes;
    for (int n = 0; n < kNotes; ++n) notes.push_back(NoteName(n));
    const int perNote = kEvents / kNotes;
    const double noteSpan = kLessonSeconds / kNotes;
    int id = 0;
    for (int n = 0; n < kNotes; ++n) {
      const double start = n * noteSpan;
      Folder.NoteChange(0, ++id, start + 0.01, n + 1);
      for (int e = 1; e < perNote; ++e) {
        const double pos = start + noteSpan * e / perNote;
        const int x = 10 + (e * 37) % (kLessonNoteW - 80), y = 10 + (e * 53) % (kLessonNoteH - 60);
        OldShape s;
        s.EventID = ++id;
        s.MediaPos = pos;
        s.NoteIndex = n + 1;
        s.Junk = false;
        if (e % 5 < 3) {
          s.Kind = old41::kFree;
          s.PenWidth = 3;
          Folder.Stroke(0, s, id, OldContentsFolder::Line(pos, x, y, x + 60, y + 40, 6, 0.1));
          Points += 6;
        } else {
          s.Kind = e % 5 == 3 ? old41::kRect : old41::kLine;
          s.X0 = x, s.Y0 = y, s.X1 = x + 50, s.Y1 = y + 30;
          s.PenColor = 0xFF0000;
          s.PenWidth = 2;
          Folder.Shape(0, s, id);
        }
      }
    }
    Folder.Write(notes);
  }
};

template <typename Doc>
bool LoadOld(Doc& doc, const OldContentsFolder& folder) {
  doc.WorkFolder = folder.Dir();
  doc.NoteWidth = kLessonNoteW;
  doc.NoteHeight = kLessonNoteH;
  doc.NoteColor = kWhite;
  if constexpr (std::is_same_v<Doc, player41::TContents41181>) doc.CacheFolder2 = folder.CacheDir();
  return doc.LoadContents();
}

template <typename Doc, typename Player>
void JumpOld(benchmark::State& state, OldFormat format) {
  static TOldLesson lesson(format);
  Doc doc;
  if (!LoadOld(doc, lesson.Folder)) {
    state.SkipWithError("loading failed");
    return;
  }
  FakeClock41 clock;
  clock.State = player43::kMediaPaused;
  Player player(doc, clock);
  player.ResetPlay();
  // The note view of a window of the usual size.
  player.SetView(800, 600, false);
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < kJumps; ++i) {
      const int k = (i * 7) % kJumps;
      clock.Pos = kLessonSeconds * (k + 0.5) / kJumps;
      const auto t0 = Clock::now();
      player.JumpContents();
      times.push_back(Ms(Clock::now() - t0));
    }
    benchmark::DoNotOptimize(doc.Canvas.NoteBmp);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = (times[kJumps / 2 - 1] + times[kJumps / 2]) / 2;
  state.counters["max_ms"] = times.back();
  state.counters["min_ms"] = times.front();
  state.counters["states"] = kEvents;
  state.counters["pen_points"] = lesson.Points;
}

void BM_Jump41181(benchmark::State& state) {
  JumpOld<player41::TContents41181, player41::TPlayer41181>(state, OldFormat::F41181);
}
BENCHMARK(BM_Jump41181)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Jump411710(benchmark::State& state) {
  JumpOld<player41::TContents411710, player41::TPlayer411710>(state, OldFormat::F411710);
}
BENCHMARK(BM_Jump411710)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The note pictures and the drawing need a GUI application (offscreen).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
