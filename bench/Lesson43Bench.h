// Generated 4.3 lessons for the player's benchmarks: per hour 50,000 events
// on 20 notes (pen strokes with their points, shapes, a note change at the
// start of each note), unpacked, and packed into an archive as the board
// does. A lesson of several hours goes on at the same pace on more notes.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "player/engine43/Contents43Fixture.h"

namespace bench_lesson {

using namespace veltra;
using namespace veltra::test;
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes of the size a classroom board records, and of a full-HD board.
inline constexpr int kLessonNoteW = 1024, kLessonNoteH = 768;
inline constexpr int kHDNoteW = 1920, kHDNoteH = 1080;
// Per hour of lesson.
inline constexpr double kLessonSeconds = 3600;
inline constexpr int kEvents = 50'000;
inline constexpr int kNotes = 20;
inline constexpr int kJumps = 50;

inline std::string NoteName(int i) { return "n" + std::to_string(i + 1); }

// The lesson's unpacked folder and its archive, made once.
struct TLesson {
  ContentsFolder Folder;
  int NoteW, NoteH;
  int Hours;
  fs::path Archive;
  int Points = 0;
  [[nodiscard]] double Seconds() const { return kLessonSeconds * Hours; }
  [[nodiscard]] int Notes() const { return kNotes * Hours; }
  [[nodiscard]] int Events() const { return kEvents * Hours; }
  explicit TLesson(const std::string& name = "bench-jump", int noteW = kLessonNoteW, int noteH = kLessonNoteH,
                   int hours = 1)
      : Folder(name, noteW, noteH), NoteW(noteW), NoteH(noteH), Hours(hours) {
    std::vector<std::string> notes;
    for (int n = 0; n < Notes(); ++n) notes.push_back(NoteName(n));
    const int perNote = kEvents / kNotes;
    const double noteSpan = kLessonSeconds / kNotes;
    // Event ids count per writer's slot in 16 bits: the writing of each
    // hour goes to the next slot, so that no id stands for two objects.
    // Notes are changed by the main writer (slot 0).
    std::array<int, player43::kTrackCount> ids{};
    for (int n = 0; n < Notes(); ++n) {
      const std::string note = NoteName(n);
      const double start = n * noteSpan;
      const int w = (n / kNotes) % player43::kTrackCount;
      Folder.Master(0, static_cast<float>(start + 0.01), static_cast<int>(TEventKind::ekNoteChange), ++ids[0], note);
      for (int e = 1; e < perNote; ++e) {
        const float pos = static_cast<float>(start + noteSpan * e / perNote);
        const int x = 10 + (e * 37) % (NoteW - 80), y = 10 + (e * 53) % (NoteH - 60);
        const int id = ++ids[static_cast<std::size_t>(w)];
        if (e % 5 < 3) {
          // A pen stroke of six points, drawn within a tenth of a second.
          Folder.Master(w, pos, static_cast<int>(TEventKind::ekFree), id, note);
          Folder.Detail(w, id, {x, y, 60, 40}, 0x0000FF, 3);
          for (int p = 0; p < 6; ++p) {
            const int action = p == 0 ? 1 : p == 5 ? 3 : 2;  // down, moves, up
            Folder.Pen(w, id, pos + 0.02f * p, action, x + 12 * p, y + 8 * p);
            ++Points;
          }
        } else {
          const TEventKind kind = e % 5 == 3 ? TEventKind::ekRect : TEventKind::ekLine;
          Folder.Master(w, pos, static_cast<int>(kind), id, note);
          Folder.Detail(w, id, {x, y, 50, 30}, 0xFF0000, 2);
        }
      }
    }
    Folder.Write(notes);
    Archive = Folder.Dir().parent_path() / ("veltra-" + name + "-" + std::to_string(::getpid()) + ".vlt");
    const platform::TZipResult r = platform::PackFolder(Folder.Dir(), Archive, platform::TZipAddOptions{});
    if (!r.Ok()) {
      std::fprintf(stderr, "packing failed: %s\n", r.Error.c_str());
      std::exit(1);
    }
  }
  ~TLesson() { fs::remove(Archive); }
};

inline TLesson& Lesson() {
  static TLesson lesson;
  return lesson;
}

// The lesson of `hours` recorded on full-HD notes.
inline TLesson& LessonHD(int hours = 1) {
  static std::map<int, std::unique_ptr<TLesson>> lessons;
  auto& lesson = lessons[hours];
  if (!lesson)
    lesson = std::make_unique<TLesson>("bench-jump-hd-" + std::to_string(hours) + "h", kHDNoteW, kHDNoteH, hours);
  return *lesson;
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); 0 when not found.
inline double StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
  return 0;
}

// The peak resident size starts again from the present one.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline void Configure(player43::TContents43& doc, const fs::path& dir, int noteW = kLessonNoteW,
                      int noteH = kLessonNoteH) {
  doc.WorkFolder = dir;
  doc.CacheFolder2 = dir / "cache2";
  doc.NoteWidth = noteW;
  doc.NoteHeight = noteH;
  doc.NoteColor = kWhite;
}

}  // namespace bench_lesson
