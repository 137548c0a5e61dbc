// A generated one-hour 4.3 lesson for the player's benchmarks: 50,000
// events on 20 notes (pen strokes with their points, shapes, a note change
// at the start of each note), unpacked, and packed into an archive as the
// board does.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
inline constexpr double kLessonSeconds = 3600;
inline constexpr int kEvents = 50'000;
inline constexpr int kNotes = 20;
inline constexpr int kJumps = 50;

inline std::string NoteName(int i) { return "n" + std::to_string(i + 1); }

// The lesson's unpacked folder and its archive, made once.
struct TLesson {
  ContentsFolder Folder;
  int NoteW, NoteH;
  fs::path Archive;
  int Points = 0;
  explicit TLesson(const std::string& name = "bench-jump", int noteW = kLessonNoteW, int noteH = kLessonNoteH)
      : Folder(name, noteW, noteH), NoteW(noteW), NoteH(noteH) {
    std::vector<std::string> notes;
    for (int n = 0; n < kNotes; ++n) notes.push_back(NoteName(n));
    const int perNote = kEvents / kNotes;
    const double noteSpan = kLessonSeconds / kNotes;
    int id = 0;
    for (int n = 0; n < kNotes; ++n) {
      const std::string note = NoteName(n);
      const double start = n * noteSpan;
      Folder.Master(0, static_cast<float>(start + 0.01), static_cast<int>(TEventKind::ekNoteChange), ++id, note);
      for (int e = 1; e < perNote; ++e) {
        const float pos = static_cast<float>(start + noteSpan * e / perNote);
        const int x = 10 + (e * 37) % (NoteW - 80), y = 10 + (e * 53) % (NoteH - 60);
        ++id;
        if (e % 5 < 3) {
          // A pen stroke of six points, drawn within a tenth of a second.
          Folder.Master(0, pos, static_cast<int>(TEventKind::ekFree), id, note);
          Folder.Detail(0, id, {x, y, 60, 40}, 0x0000FF, 3);
          for (int p = 0; p < 6; ++p) {
            const int action = p == 0 ? 1 : p == 5 ? 3 : 2;  // down, moves, up
            Folder.Pen(0, id, pos + 0.02f * p, action, x + 12 * p, y + 8 * p);
            ++Points;
          }
        } else {
          const TEventKind kind = e % 5 == 3 ? TEventKind::ekRect : TEventKind::ekLine;
          Folder.Master(0, pos, static_cast<int>(kind), id, note);
          Folder.Detail(0, id, {x, y, 50, 30}, 0xFF0000, 2);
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

// The same lesson recorded on full-HD notes.
inline TLesson& LessonHD() {
  static TLesson lesson("bench-jump-hd", kHDNoteW, kHDNoteH);
  return lesson;
}

inline void Configure(player43::TContents43& doc, const fs::path& dir) {
  doc.WorkFolder = dir;
  doc.CacheFolder2 = dir / "cache2";
  doc.NoteWidth = kLessonNoteW;
  doc.NoteHeight = kLessonNoteH;
  doc.NoteColor = kWhite;
}

}  // namespace bench_lesson
