// Generated 4.3 lessons for the player's benchmarks, unpacked, and packed
// into an archive as the board does. Two paces, each going on at the same
// pace on more notes for a lesson of several hours:
// - dense: per hour 50,000 events on 20 notes (pen strokes of six points,
//   shapes, a note change at the start of each note), the writing of each
//   hour in the next writer's slot. Past four hours its slots would hold more
//   than the 65,536 ids a slot has: no board writes it.
// - teacher: what a teacher writes in an hour, as the board records it: a
//   note every three minutes, handwriting at 40 strokes a minute of 20 to 80
//   points (a pen sampled at 100 a second, as the board keeps at most one
//   move a millisecond), one object in eight a line or a rectangle, and
//   every fifth note written by a second pen (a pupil at the board). One
//   master and one detail per object, its id the count of its slot's masters
//   as the board gives them, the note changes in the main writer's slot:
//   8 hours need some 16,000 ids of slot 0.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "player/engine43/Contents43Fixture.h"

namespace bench_lesson {

using namespace veltra;
using namespace veltra::test;
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Notes of the size a classroom board records, and of a full-HD board.
inline constexpr int kLessonNoteW = 1024, kLessonNoteH = 768;
inline constexpr int kHDNoteW = 1920, kHDNoteH = 1080;
// Per hour of lesson.
inline constexpr double kLessonSeconds = 3600;
inline constexpr int kEvents = 50'000;
inline constexpr int kNotes = 20;
inline constexpr int kJumps = 50;
// Objects a teacher draws in an hour (strokes and shapes).
inline constexpr int kTeacherObjectsPerHour = 2'400;

inline std::string NoteName(int i) {
  return "n" + std::to_string(i + 1);
}

// The lesson's unpacked folder and its archive, made once.
struct TLesson {
  ContentsFolder Folder;
  int NoteW, NoteH;
  int Hours;
  fs::path Archive;
  int Points = 0;
  [[nodiscard]] double Seconds() const { return kLessonSeconds * Hours; }
  [[nodiscard]] int Notes() const { return kNotes * Hours; }
  int Objects = 0;
  // photos: every note of a dense lesson starts with a 3000 x 2000 photo
  // of its own (a JPEG), shown at 1500 x 1000 under what is written on it.
  explicit TLesson(const std::string& name = "bench-jump", int noteW = kLessonNoteW, int noteH = kLessonNoteH,
                   int hours = 1, bool teacher = false, bool photos = false)
      : Folder(name, noteW, noteH), NoteW(noteW), NoteH(noteH), Hours(hours), Photos(photos) {
    std::vector<std::string> notes;
    for (int n = 0; n < Notes(); ++n) notes.push_back(NoteName(n));
    if (teacher)
      WriteTeacher();
    else
      WriteDense();
    Folder.Write(notes);
    if (Photos) WritePhotos();
    Archive = Folder.Dir().parent_path() / ("veltra-" + name + "-" + std::to_string(::getpid()) + ".vlt");
    const platform::TZipResult r = platform::PackFolder(Folder.Dir(), Archive, platform::TZipAddOptions{});
    if (!r.Ok()) {
      std::fprintf(stderr, "packing failed: %s\n", r.Error.c_str());
      std::exit(1);
    }
  }
  ~TLesson() { fs::remove(Archive); }

  // Masters recorded: note changes and objects.
  [[nodiscard]] int Events() const { return Masters; }

 private:
  int Masters = 0;
  bool Photos = false;

  // The notes' photos and the text list that names them.
  void WritePhotos() const {
    std::string names;
    for (int n = 0; n < Notes(); ++n) {
      const std::string name = "photo" + std::to_string(n) + ".jpg";
      names += name + "\r\n";
      QImage image(3000, 2000, QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
          row[x] = qRgb(x * 255 / 3000, y * 255 / 2000, (x * 7 + y * 13 + n * 31) % 256);
      }
      image.save(QString::fromStdString((Folder.Dir() / name).string()), "JPEG", 90);
    }
    std::ofstream(Folder.Dir() / "StrData.dat", std::ios::binary) << names;
  }

  void WriteDense() {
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
      Folder.Master(0, static_cast<float>(start + 0.01), static_cast<int>(TEventKind::ekNoteChange), ++ids[0],
                    note);
      if (Photos) {
        const int id = ++ids[0];
        Folder.Master(0, static_cast<float>(start + 0.02), static_cast<int>(TEventKind::ekImage), id, note,
                      -1, n);
        Folder.Detail(0, id, {(NoteW - 1500) / 2, (NoteH - 1000) / 2, 1500, 1000});
        ++Objects;
      }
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
        ++Objects;
      }
    }
    Masters = Notes() + Objects;
  }

  void WriteTeacher() {
    const double noteSpan = kLessonSeconds / kNotes;
    // Ids as the board gives them: the count of the slot's masters.
    std::array<int, player43::kTrackCount> ids{};
    constexpr int kPerNote = kTeacherObjectsPerHour / kNotes;
    const uint32_t colors[] = {0x000000, 0x0000FF, 0xFF0000, 0x008000};
    for (int n = 0; n < Notes(); ++n) {
      const std::string note = NoteName(n);
      const double start = n * noteSpan;
      const int w = n % 5 == 4 ? 1 : 0;
      Folder.Master(0, static_cast<float>(start + 0.01), static_cast<int>(TEventKind::ekNoteChange), ids[0]++,
                    note);
      // Rows of handwriting from the top left, a word of strokes at a time.
      int x = 40, y = 60;
      const int rowH = 70, rows = (NoteH - 120) / rowH;
      for (int e = 0; e < kPerNote; ++e) {
        const float pos = static_cast<float>(start + 1 + (noteSpan - 2) * e / kPerNote);
        const int id = ids[static_cast<std::size_t>(w)]++;
        const uint32_t color = colors[(n / 3 + e / 40) % 4];
        if (e % 8 != 7) {
          // One letter: a stroke of 20 to 80 points, 10 ms apart, that
          // goes right and up and down within a 40 x 50 box.
          const int points = 20 + (e * 37 + n * 11) % 61;
          int minX = x, minY = y, maxX = x, maxY = y;
          Folder.Master(w, pos, static_cast<int>(TEventKind::ekFree), id, note);
          std::vector<std::array<int, 2>> path;
          for (int p = 0; p < points; ++p) {
            const double t = static_cast<double>(p) / (points - 1);
            const int px = x + static_cast<int>(40 * t);
            const int py = y + static_cast<int>(25 * std::sin(t * 6.283 * (1 + e % 3)) + 25);
            path.push_back({px, py});
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
          }
          Folder.Detail(w, id, {minX, minY, maxX - minX, maxY - minY}, color, 3);
          for (int p = 0; p < points; ++p) {
            const int action = p == 0 ? 1 : p == points - 1 ? 3 : 2;  // down, moves, up
            Folder.Pen(w, id, pos + 0.01f * p, action, path[static_cast<std::size_t>(p)][0],
                       path[static_cast<std::size_t>(p)][1]);
            ++Points;
          }
          x += 45;
        } else {
          // A line under the row or a box around a word.
          const TEventKind kind = e % 16 == 7 ? TEventKind::ekLine : TEventKind::ekRect;
          Folder.Master(w, pos, static_cast<int>(kind), id, note);
          Folder.Detail(w, id, {std::max(10, x - 200), y - 5, 200, 60}, color, 2);
        }
        ++Objects;
        if (x > NoteW - 100) {
          // The next row; a full note is written over from the top.
          x = 40;
          y += rowH;
          if (y > 60 + rowH * (rows - 1)) y = 60 + (e % rowH);
        }
      }
    }
    Masters = Notes() + Objects;
  }
};

inline TLesson& Lesson() {
  static TLesson lesson;
  return lesson;
}

// The lesson of `hours` recorded on full-HD notes, dense or at a teacher's pace.
inline TLesson& LessonHD(int hours = 1, bool teacher = false) {
  static std::map<std::pair<int, bool>, std::unique_ptr<TLesson>> lessons;
  auto& lesson = lessons[{hours, teacher}];
  if (!lesson)
    lesson = std::make_unique<TLesson>(
        std::string(teacher ? "bench-teacher-hd-" : "bench-jump-hd-") + std::to_string(hours) + "h", kHDNoteW,
        kHDNoteH, hours, teacher);
  return *lesson;
}

// The one-hour dense lesson on full-HD notes with a photo on every note.
inline TLesson& LessonHDPhotos() {
  static TLesson lesson("bench-jump-hd-photos", kHDNoteW, kHDNoteH, 1, false, true);
  return lesson;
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
inline void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline void Configure(player43::TContents43& doc, const fs::path& dir, int noteW = kLessonNoteW,
                      int noteH = kLessonNoteH) {
  doc.WorkFolder = dir;
  doc.CacheFolder2 = dir / "cache2";
  doc.NoteWidth = noteW;
  doc.NoteHeight = noteH;
  doc.NoteColor = kWhite;
}

}  // namespace bench_lesson
