// A 4.1.18 contents folder with its document, a fake media clock and the
// replay over them, for the tests of the 4.1.18 engine.
#pragma once

#include "../Contents41Fixture.h"
#include "player/uContents41181.h"
#include "player/uPlay41181.h"

namespace veltra::test {

constexpr uint32_t kRed41 = 0xFFFF0000;
constexpr uint32_t kRedRef41 = 0x0000FF;  // the same as the files hold it
constexpr uint32_t kBlueRef41 = 0xFF0000;
constexpr uint32_t kGreenRef41 = 0x00FF00;

struct Replay41181 {
  OldContentsFolder folder;
  player41::TContents41181 doc;
  FakeClock41 clock;
  player41::TPlayer41181 player{doc, clock};
  explicit Replay41181(const std::string& name) : folder(name, OldFormat::F41181) {}

  void Configure() {
    doc.WorkFolder = folder.Dir();
    doc.CacheFolder2 = folder.CacheDir();
    doc.NoteWidth = folder.NoteW();
    doc.NoteHeight = folder.NoteH();
    doc.NoteColor = kOldWhite;
  }
  void Load(const std::vector<std::string>& notes = {"n1", "n2", "n3"}) {
    folder.Write(notes);
    Configure();
    ASSERT_TRUE(doc.LoadContents());
    player.ResetPlay();
  }
  // Every writer stepped until nothing moves any more at the position.
  void PlayAt(double pos, int steps = 400) {
    clock.Pos = pos;
    for (int i = 0; i < steps; ++i)
      for (int w = 0; w < player41::kWriterCount; ++w) player.PlayStep(w);
  }
  // Played from where the clock stands to pos in small steps of the clock,
  // a few steps each, as the window's timer drives it.
  void PlayTo(double pos, double tick = 0.05) {
    for (double t = clock.Pos; t < pos; t += tick) {
      clock.Pos = t;
      for (int i = 0; i < 3; ++i)
        for (int w = 0; w < player41::kWriterCount; ++w) player.PlayStep(w);
    }
    PlayAt(pos);
  }
  [[nodiscard]] uint32_t Px(int x, int y) const { return doc.Canvas.NoteBmp.PixelS(x, y); }
};

// A line object with its first state and entry.
inline OldShape Line41(int id, double pos, int x0, int y0, int x1, int y1, int note = 1,
                       uint32_t color = kRedRef41, int width = 4) {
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

inline OldShape Kind41(int kind, int id, double pos, int note = 1) {
  OldShape s;
  s.Kind = kind;
  s.EventID = id;
  s.MediaPos = pos;
  s.NoteIndex = note;
  return s;
}

// Pixels of two bitmaps that differ by more than tol in a channel.
inline int DifferingPixels41(const platform::TBitmap32& a, const platform::TBitmap32& b, int tol = 0) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!Near41(a.PixelS(x, y), b.PixelS(x, y), tol)) ++n;
  return n;
}

}  // namespace veltra::test
