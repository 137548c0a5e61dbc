// A 4.1.17 document on a fake media clock, for the replay tests.
#pragma once

#include "player/engine41/Contents41Fixture.h"
#include "player/uContents411710.h"
#include "player/uPlay411710.h"

namespace veltra::test {

constexpr uint32_t kRed17 = 0xFFFF0000;  // PenColor 0x0000FF
constexpr uint32_t kBlue17 = 0xFF0000FF;  // PenColor 0xFF0000

struct Replay17 {
  OldContentsFolder folder;
  player41::TContents411710 doc;
  FakeClock41 clock;
  player41::TPlayer411710 player{doc, clock};

  explicit Replay17(const std::string& name) : folder(name, OldFormat::F411710) {}

  void Configure() {
    doc.WorkFolder = folder.Dir();
    doc.NoteWidth = folder.NoteW();
    doc.NoteHeight = folder.NoteH();
    doc.NoteColor = kOldWhite;
    doc.FirstNote = 1;
  }
  void Load(const std::vector<std::string>& notes = {"n1", "n2", "n3"}) {
    folder.Write(notes);
    Configure();
    ASSERT_TRUE(doc.LoadContents());
    player.ResetPlay();
  }
  // Steps with the clock standing at pos until nothing more is due.
  void PlayAt(double pos, int steps = 2000) {
    clock.Pos = pos;
    for (int i = 0; i < steps; ++i) player.PlayStep();
  }
  // The clock rising from where it stands to pos, a few steps at each tick.
  void PlayRising(double pos, double tick = 0.05, int stepsPerTick = 3) {
    for (double t = clock.Pos; t < pos; t += tick) {
      clock.Pos = t;
      for (int i = 0; i < stepsPerTick; ++i) player.PlayStep();
    }
    PlayAt(pos);
  }
  void JumpTo(double pos) {
    clock.Pos = pos;
    player.JumpContents();
  }
  [[nodiscard]] uint32_t Px(int x, int y) const { return doc.Canvas.NoteBmp.PixelS(x, y); }
};

// Pixels in which two bitmaps differ (all of them when their sizes differ).
inline int DifferentPixels(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return std::max(1, a.Width() * a.Height());
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.PixelS(x, y) != b.PixelS(x, y);
  return n;
}

// The objects and states of this format name their note from 0 (note i of
// the list is NoteIndex i); only note changes count from 1.
inline OldShape Line17(int id, double pos, int x0, int y0, int x1, int y1, int note = 0,
                       uint32_t color = 0x0000FF, int width = 6) {
  OldShape s;
  s.Kind = old41::kLine;
  s.EventID = id;
  s.MediaPos = pos;
  s.NoteIndex = note;
  s.X0 = x0, s.Y0 = y0, s.X1 = x1, s.Y1 = y1;
  s.PenColor = color;
  s.PenWidth = width;
  return s;
}

inline OldShape Pen17(int id, double pos, int note = 0, uint32_t color = 0x0000FF, int width = 6,
                      bool light = false) {
  OldShape s;
  s.Kind = old41::kFree;
  s.EventID = id;
  s.MediaPos = pos;
  s.NoteIndex = note;
  s.PenColor = color;
  s.PenWidth = width;
  s.Trans = light;
  return s;
}

// An event object (delete, delete all, zoom, scroll) on a note (from 0).
inline OldShape Event17(int kind, int id, double pos, int note = 0) {
  OldShape s;
  s.Kind = kind;
  s.EventID = id;
  s.MediaPos = pos;
  s.NoteIndex = note;
  return s;
}

}  // namespace veltra::test
