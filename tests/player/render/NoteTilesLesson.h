// A 4.3 lesson for the note-picture tests: two notes of 1024 x 768 (4 x 3
// tiles) with every pen kind, every shape, an eraser, a snapshot after an
// edit and a second writer, and a patterned first note.
#pragma once

#include "player/engine43/Contents43Fixture.h"

#include <cmath>
#include <fstream>

#include "shared/uEvent_43.h"

namespace veltra::test::notetiles {

using namespace player43;

constexpr int kW = 1024, kH = 768;  // 4 x 3 tiles
constexpr int kTiles = 12;

inline int Differences(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height() + 1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (a.PixelS(x, y) == b.PixelS(x, y)) continue;
      // The first few named, so that a failure says where to look.
      if (++n <= 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a.PixelS(x, y) << " not " << b.PixelS(x, y);
    }
  return n;
}

constexpr int K(TEventKind k) { return static_cast<int>(k); }

// A lesson on two notes of 1024 x 768 with a patterned picture (so that an
// eraser shows what it restores): on n1 every pen kind, every shape, an
// eraser through them, a snapshot after an edit that moves, turns and
// keeps an eraser cut, and strokes after it; on n2 a few strokes; then n1
// again. Objects are spread over the tiles and come at separate times.
class Lesson {
 public:
  explicit Lesson(const std::string& name, bool withImage = false) : folder(name, kW, kH) {
    int id = 0;
    folder.Master(0, 0, 29, ++id);  // start of the recording
    folder.Master(0, 0.5f, K(TEventKind::ekNoteChange), ++id, "n1");
    float t = 1;
    // Pen strokes: normal, light, mouse brush, tablet brush, in several places.
    const struct {
      TEventKind Kind;
      int Alpha;
      bool Tablet;
      int X, Y;
    } strokes[] = {{TEventKind::ekFree, 255, false, 60, 60},   {TEventKind::ekFree, 127, false, 300, 90},
                   {TEventKind::ekBrush, 255, false, 560, 70}, {TEventKind::ekBrush, 255, true, 820, 100},
                   {TEventKind::ekFree, 255, false, 100, 400}, {TEventKind::ekFree, 127, false, 600, 500}};
    for (const auto& s : strokes) {
      folder.Master(0, t, K(s.Kind), ++id, "n1");
      placed.push_back({id, s.Kind, {s.X, s.Y, 160, 120}});
      folder.Detail(0, id, {s.X, s.Y, 160, 120}, 0x2040C0, 6, s.Alpha, s.Tablet);
      for (int p = 0; p < 12; ++p) {
        const int action = p == 0 ? 1 : p == 11 ? 3 : 2;
        const double a = p * 0.5;
        folder.Pen(0, id, t + 0.02f * p, action, s.X + p * 13, s.Y + static_cast<int>(50 + 40 * std::sin(a)),
                   s.Kind == TEventKind::ekBrush ? 4.0f + p : 0.0f);
      }
      t += 1;
    }
    // Shapes, each kind once, across the note.
    const TEventKind shapes[] = {TEventKind::ekRect,    TEventKind::ekFillRect,      TEventKind::ekEllipse,
                                 TEventKind::ekFillEllipse, TEventKind::ekLine, TEventKind::ekEArrow,
                                 TEventKind::ekBArrow};
    int x = 40;
    for (const TEventKind k : shapes) {
      folder.Master(0, t, K(k), ++id, "n1");
      if (!firstShape) firstShape = id;
      if (k == TEventKind::ekLine || k == TEventKind::ekEArrow || k == TEventKind::ekBArrow)
        folder.DetailLine(0, id, x, 600, x + 90, 700, 0xC02020, 5);
      else
        folder.Detail(0, id, {x, 250, 110, 80}, 0x20A040, 5);
      x += 140;
      t += 1;
    }
    if (withImage) {
      // A picture placed on the note: the replay then redraws it whole.
      folder.Master(0, t, K(TEventKind::ekImage), ++id, "n1", -1, 0);
      folder.Detail(0, id, {700, 400, 120, 90});
      image = id;
      t += 1;
    }
    // An eraser across the first strokes and a shape.
    eraser = ++id;
    folder.Master(0, t, K(TEventKind::ekFreeEraser), eraser, "n1");
    folder.Detail(0, eraser, {50, 80, 500, 250}, 0, 24);
    for (int p = 0; p < 10; ++p)
      folder.Erase(0, eraser, t + 0.02f * p, p == 0 ? 1 : p == 9 ? 3 : 2, 60 + p * 50, 110 + p * 20);
    t += 1;
    // A snapshot after an edit: the first stroke moved, the first shape
    // turned, the rest in place; the stroke keeps the eraser's cut.
    snapshot = t;
    folder.Master(0, t, K(TEventKind::ekMove), ++id, "n1", 0);
    for (const Placed& o : placed) {
      if (o.Id == placed.front().Id) {
        folder.Modify(0, t, o.Id, K(o.Kind), {o.R.X + 100, o.R.Y + 400, o.R.W, o.R.H});
        folder.Sub(0, o.Id, eraser, o.R, 24);
      } else {
        folder.Modify(0, t, o.Id, K(o.Kind), o.R);
      }
    }
    folder.Modify(0, t, firstShape, K(TEventKind::ekRect), {40, 250, 110, 80}, 30);
    t += 1;
    // Strokes after the edit, by a second writer.
    for (int s = 0; s < 3; ++s) {
      folder.Master(1, t, K(TEventKind::ekFree), ++id, "n1");
      folder.Detail(1, id, {700 + s * 90, 620, 80, 60}, 0x000000, 3);
      for (int p = 0; p < 6; ++p)
        folder.Pen(1, id, t + 0.02f * p, p == 0 ? 1 : p == 5 ? 3 : 2, 700 + s * 90 + p * 12, 620 + p * 9);
      t += 1;
    }
    // The second note, then the first again.
    secondNote = t;
    folder.Master(0, t, K(TEventKind::ekNoteChange), ++id, "n2");
    t += 1;
    folder.Master(0, t, K(TEventKind::ekFillRect), ++id, "n2");
    folder.Detail(0, id, {300, 300, 200, 100}, 0x804020, 4);
    t += 1;
    backToFirst = t;
    folder.Master(0, t, K(TEventKind::ekNoteChange), ++id, "n1");
    t += 1;
    folder.Master(0, t, K(TEventKind::ekEllipse), ++id, "n1");
    folder.Detail(0, id, {500, 150, 200, 150}, 0x4040FF, 7);
    end = t + 1;
    folder.Write({"n1", "n2"});
    // A patterned first note, so that an erased pixel shows where it came from.
    platform::TBitmap32 pattern(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int xx = 0; xx < kW; ++xx)
        pattern.SetPixelS(xx, y, 0xFF000000u | (((xx / 32 % 2) ? 0xF0E0D0u : 0xD0E0F0u) + ((y / 48 % 2) ? 0x000800u : 0)));
    EXPECT_TRUE(pattern.SaveToFile(folder.Dir() / "n1.jpg"));
    if (withImage) {
      platform::TBitmap32 picture(40, 30);
      picture.Clear(0xFF30A0A0);
      EXPECT_TRUE(picture.SaveToFile(folder.Dir() / "picture.png"));
      std::ofstream(folder.Dir() / "StrData.dat", std::ios::binary) << "picture.png\r\n";
    }
  }

  struct Placed {
    int Id;
    TEventKind Kind;
    Rect4 R;
  };
  std::vector<Placed> placed;
  ContentsFolder folder;
  int eraser = 0, image = 0, firstShape = 0;
  float snapshot = 0, secondNote = 0, backToFirst = 0, end = 0;
};

}  // namespace veltra::test::notetiles
