// Recorded objects painted into a page bitmap: every drawable kind, the
// objects that must leave the page alone, rotation about the object's
// frame, the frame's limit, and the parts free-eraser strokes rubbed out.
#include <gtest/gtest.h>

#include <QImage>

#include "Documents.h"
#include "board/canvas/PageRender.h"

namespace veltra::test {
namespace {

using platform::TColor32;

class ObjectRender : public TPageFixture {};

struct TPixel {
  int X, Y;
  bool Inked;
};

struct TKindCase {
  const char* Name;
  TSampleObject Object;
  std::vector<TPixel> Pixels;
};

class ObjectKinds : public TPageFixture, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(ObjectKinds, PaintTheirShapeAndNothingElse) {
  const TKindCase& c = GetParam();
  AddObject(c.Object);
  TObjectPainter painter;
  painter.DrawObjects(page, 0);
  for (const TPixel& p : c.Pixels) {
    if (p.Inked) {
      EXPECT_TRUE(Near(page.PixelS(p.X, p.Y), kRed32, 12)) << c.Name << " at " << p.X << "," << p.Y;
    } else {
      EXPECT_EQ(page.PixelS(p.X, p.Y), kWhite32) << c.Name << " at " << p.X << "," << p.Y;
    }
  }
}

TSampleObject Shape(TEventKind kind, TMyRect bound, TMyPoint s, TMyPoint e, int width = 4) {
  TSampleObject o;
  o.Kind = kind;
  o.Bound = bound;
  o.Start = s;
  o.End = e;
  o.PenWidth = width;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Render, ObjectKinds,
    ::testing::Values(
        TKindCase{"line", Shape(TEventKind::ekLine, {20, 100, 160, 0}, {20, 100}, {180, 100}, 6),
                  {{100, 100, true}, {22, 100, true}, {100, 108, false}, {10, 100, false}}},
        TKindCase{"rectangle", Shape(TEventKind::ekRect, {50, 50, 100, 100}, {50, 50}, {150, 150}),
                  {{50, 100, true}, {100, 150, true}, {100, 100, false}, {44, 100, false}}},
        TKindCase{"filled rectangle", Shape(TEventKind::ekFillRect, {50, 50, 100, 100}, {50, 50}, {150, 150}),
                  {{100, 100, true}, {52, 52, true}, {147, 147, true}, {46, 100, false}, {100, 154, false}}},
        TKindCase{"ellipse", Shape(TEventKind::ekEllipse, {50, 50, 100, 100}, {50, 50}, {150, 150}),
                  {{50, 100, true}, {100, 50, true}, {100, 100, false}, {56, 56, false}}},
        TKindCase{"filled ellipse", Shape(TEventKind::ekFillEllipse, {50, 50, 100, 100}, {50, 50}, {150, 150}),
                  {{100, 100, true}, {54, 100, true}, {56, 56, false}, {146, 146, false}}},
        // Barbs 20 back from the tip and 15 to either side: (150, 85) and (150, 115).
        TKindCase{"arrow", Shape(TEventKind::ekEArrow, {30, 100, 140, 0}, {30, 100}, {170, 100}),
                  {{100, 100, true}, {160, 108, true}, {160, 92, true}, {40, 108, false}, {40, 92, false}}},
        TKindCase{"double arrow", Shape(TEventKind::ekBArrow, {30, 100, 140, 0}, {30, 100}, {170, 100}),
                  {{160, 108, true}, {40, 107, true}, {40, 93, true}, {100, 110, false}}}));

TEST_F(ObjectRender, StrokesReplayThroughTheSmoothingPenWithTheirPenAndAlpha) {
  TSampleObject pen;
  pen.Kind = TEventKind::ekFree;
  pen.Bound = {20, 60, 160, 0};
  pen.PenWidth = 6;
  AddStroke(0, AddObject(pen).EventID, Line({20, 60}, {180, 60}));

  TSampleObject light = pen;  // the light pen: one half-transparent polyline
  light.Alpha = 127;
  light.Bound = {20, 100, 160, 0};
  AddStroke(0, AddObject(light).EventID, Line({20, 100}, {180, 100}));

  TSampleObject brush = pen;  // a mouse brush: segments as wide as their recorded press
  brush.Kind = TEventKind::ekBrush;
  brush.Bound = {20, 140, 160, 0};
  AddStroke(0, AddObject(brush).EventID, Line({20, 140}, {180, 140}), 8);

  TObjectPainter painter;
  painter.DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 60), kRed32));
  EXPECT_TRUE(Near(page.PixelS(100, 62), kRed32));
  EXPECT_EQ(page.PixelS(100, 66), kWhite32);
  // Red at alpha 127 over white.
  EXPECT_TRUE(Near(page.PixelS(100, 100), 0xFFFF8080, 3));
  EXPECT_TRUE(Near(page.PixelS(100, 143), kRed32));
  EXPECT_EQ(page.PixelS(100, 147), kWhite32);
}

TEST_F(ObjectRender, ABrushTapLeavesADotOfTwiceHalfItsWidth) {
  TSampleObject tap;
  tap.Kind = TEventKind::ekBrush;
  tap.Bound = {100, 100, 0, 0};
  tap.PenWidth = 10;  // dot pen 5: a disc about 10 across
  AddStroke(0, AddObject(tap).EventID, {{100, 100}, {100, 100}}, 10);
  TObjectPainter painter;
  painter.DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));
  EXPECT_TRUE(Near(page.PixelS(103, 100), kRed32));
  EXPECT_EQ(page.PixelS(107, 100), kWhite32);
  EXPECT_EQ(page.PixelS(100, 93), kWhite32);
}

TEST_F(ObjectRender, APictureIsStretchedIntoItsFrameFromTheWorkFolder) {
  ASSERT_TRUE(InitTempPath());
  CreateWorkAreas();
  platform::TBitmap32 picture(10, 5);
  picture.Clear(0xFF0000FF);
  ASSERT_TRUE(picture.SaveToFile(std::filesystem::path(WorkArea) / "blue.png"));
  StrDataList = {u"../blue.png", u"blue.png"};

  TSampleObject image;
  image.Kind = TEventKind::ekImage;
  image.Bound = {40, 40, 120, 60};
  AddObject(image);  // names a file outside the work folder: refused
  MasterLists[0].back()->StrData = 0;
  EXPECT_NO_FATAL_FAILURE(TObjectPainter().DrawObjects(page, 0));
  EXPECT_EQ(page.PixelS(100, 70), kWhite32);

  MasterLists[0].back()->StrData = 1;
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 70), 0xFF0000FF));
  EXPECT_TRUE(Near(page.PixelS(42, 42), 0xFF0000FF));
  EXPECT_EQ(page.PixelS(100, 104), kWhite32);

  MasterLists[0].back()->StrData = 7;  // no such text: nothing drawn, nothing read out of range
  page.Clear(kWhite32);
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_EQ(page.PixelS(100, 70), kWhite32);
}

TEST_F(ObjectRender, DeletedObjectsObjectsOfOtherPagesAndPageRecordsLeaveThePageAlone) {
  TSampleObject rect = Shape(TEventKind::ekFillRect, {50, 50, 100, 100}, {50, 50}, {150, 150});
  AddObject(rect).Deleted = true;
  rect.Page = u"w_000000000000002";
  AddObject(rect);
  rect.Page = kPage;
  rect.Kind = TEventKind::ekNoteChange;
  AddObject(rect);
  TObjectPainter painter;
  painter.DrawObjects(page, 0);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 200; x += 7) ASSERT_EQ(page.PixelS(x, y), kWhite32) << x << "," << y;
}

TEST_F(ObjectRender, ObjectsTurnAboutTheCentreOfTheirFrame) {
  // A 100 x 50 filled rectangle centred on (100, 100).
  TSampleObject quarter = Shape(TEventKind::ekFillRect, {50, 75, 100, 50}, {50, 75}, {150, 125});
  quarter.Angle = 90;
  AddObject(quarter);
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 60), kRed32));   // now 50 wide and 100 tall
  EXPECT_TRUE(Near(page.PixelS(100, 140), kRed32));
  EXPECT_EQ(page.PixelS(60, 100), kWhite32);
  EXPECT_EQ(page.PixelS(140, 100), kWhite32);

  // At 45 degrees its long axis runs down to the right.
  ResetEventLists();
  page.Clear(kWhite32);
  TSampleObject eighth = quarter;
  eighth.Angle = 45;
  AddObject(eighth);
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(125, 125), kRed32));  // 35 along the long axis
  EXPECT_TRUE(Near(page.PixelS(75, 75), kRed32));
  EXPECT_EQ(page.PixelS(75, 125), kWhite32);          // 35 across it: beyond the half height of 25
  EXPECT_EQ(page.PixelS(148, 100), kWhite32);         // the unturned right edge
}

TEST_F(ObjectRender, NothingReachesBeyondTheTurnedFrameGrownByTwenty) {
  // A line 80 wide: its round ends would reach 40 past the end points, but
  // the object's work area ends 20 past its frame.
  AddObject(Shape(TEventKind::ekLine, {60, 100, 80, 0}, {60, 100}, {140, 100}, 80));
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(150, 100), kRed32));
  EXPECT_TRUE(Near(page.PixelS(100, 119), kRed32));
  EXPECT_EQ(page.PixelS(165, 100), kWhite32);  // inside the round end, outside the frame
  EXPECT_EQ(page.PixelS(100, 125), kWhite32);
  EXPECT_EQ(page.PixelS(35, 100), kWhite32);
}

// ---------------------------------------------------------------- erasures

class Erasures : public TPageFixture {
 protected:
  // A filled rectangle over (40..160, 80..120) on the slot.
  TEventDetail& Band(int slot = 0) {
    TSampleObject o = Shape(TEventKind::ekFillRect, {40, 80, 120, 40}, {40, 80}, {160, 120});
    o.Slot = slot;
    return AddObject(o);
  }
  void Draw() {
    page.Clear(kWhite32);
    TObjectPainter().DrawObjects(page, 0);
  }
};

TEST_F(Erasures, TheEraserPathStaysAwayFromTheObjectUntilTheStrokeIsUndone) {
  TEventDetail& band = Band();
  const uint16_t eraser = AddEraser(0, Line({100, 60}, {100, 140}, 5), 10);
  AddErased(0, band, eraser, 10);
  Draw();
  EXPECT_EQ(page.PixelS(100, 100), kWhite32);
  EXPECT_EQ(page.PixelS(97, 90), kWhite32);
  EXPECT_TRUE(Near(page.PixelS(90, 100), kRed32));
  EXPECT_TRUE(Near(page.PixelS(110, 100), kRed32));

  // Undoing the eraser stroke deletes its detail: the object comes back whole.
  FindEventDetail(MasterLists[0][eraser].get())->Deleted = true;
  Draw();
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));
}

TEST_F(Erasures, AStrokeOfASinglePointRubsNothingOut) {
  TEventDetail& band = Band();
  AddErased(0, band, AddEraser(0, {{100, 100}}, 10), 10);
  Draw();
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));
}

TEST_F(Erasures, EveryStrokeIsATrailOfItsOwnAndNeverJoinsAnother) {
  // The later stroke rubbed the first object, the earlier one the second;
  // a band from the end of one stroke to the start of the other was never touched.
  TSampleObject left = Shape(TEventKind::ekFillRect, {20, 40, 60, 120}, {20, 40}, {80, 160});
  TSampleObject right = Shape(TEventKind::ekFillRect, {120, 40, 60, 120}, {120, 40}, {180, 160});
  TEventDetail& first = AddObject(left);
  TEventDetail& second = AddObject(right);
  const uint16_t early = AddEraser(0, Line({150, 30}, {150, 60}, 5), 6);
  const uint16_t late = AddEraser(0, Line({50, 140}, {50, 170}, 5), 6);
  AddErased(0, second, early, 6);
  AddErased(0, first, late, 6);
  Draw();
  EXPECT_EQ(page.PixelS(150, 50), kWhite32);
  EXPECT_EQ(page.PixelS(50, 150), kWhite32);
  // On the line from (50, 170) to (150, 30).
  EXPECT_TRUE(Near(page.PixelS(136, 50), kRed32));
  EXPECT_TRUE(Near(page.PixelS(129, 60), kRed32));
}

TEST_F(Erasures, StrokesOfEveryPointerSlotAreRubbedOut) {
  TEventDetail& band = Band(3);
  AddErased(3, band, AddEraser(3, Line({100, 60}, {100, 140}, 5), 10), 10);
  Draw();
  EXPECT_EQ(page.PixelS(100, 100), kWhite32);
  EXPECT_TRUE(Near(page.PixelS(80, 100), kRed32));
}

TEST_F(Erasures, TheRubbedOutPartTravelsWithTheObjectAndTheZoom) {
  TEventDetail& band = Band();
  AddErased(0, band, AddEraser(0, Line({100, 60}, {100, 140}, 5), 10), 10);
  // Moved 30 to the right after the erasure.
  band.BoundRF.X += 30;
  band.msP.X += 30;
  band.meP.X += 30;
  Draw();
  EXPECT_EQ(page.PixelS(130, 100), kWhite32);
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));

  // At 200 % the object and its hole are twice as large, the hole still on it.
  platform::TBitmap32 zoomed(400, 400);
  zoomed.Clear(kWhite32);
  TObjectPainter().DrawObjects(zoomed, 0);
  EXPECT_EQ(zoomed.PixelS(260, 200), kWhite32);
  EXPECT_EQ(zoomed.PixelS(252, 200), kWhite32);  // the 10-pixel eraser is 20 wide now
  EXPECT_TRUE(Near(zoomed.PixelS(240, 200), kRed32));
  EXPECT_TRUE(Near(zoomed.PixelS(280, 200), kRed32));
}

TEST_F(Erasures, TheRubbedOutPartTurnsWithTheObject) {
  TEventDetail& band = Band();
  // A short cut into the right end of the band.
  AddErased(0, band, AddEraser(0, Line({140, 60}, {140, 140}, 5), 8), 8);
  band.Angle = 90;  // turned about (100, 100): the right end now points down
  Draw();
  EXPECT_EQ(page.PixelS(100, 140), kWhite32);
  EXPECT_TRUE(Near(page.PixelS(100, 120), kRed32));
  EXPECT_TRUE(Near(page.PixelS(100, 60), kRed32));
}

// A long eraser stroke runs far past most objects it cut: what it rubs out
// of an object is what its part near the object rubs out, whichever way
// its steps run, at any zoom and however the object is turned.
struct TLongStrokeCase {
  const char* Name;
  TMyPoint From, To;
  int Step, Size;
  float Angle;
  int Zoom;  // the page bitmap's side (the note is 200 x 200)
};

class LongEraserStrokes : public TPageFixture, public ::testing::WithParamInterface<TLongStrokeCase> {
 protected:
  QImage Paint(const std::vector<TMyPoint>& stroke) {
    ResetEventLists();
    TSampleObject o = Shape(TEventKind::ekFillRect, {40, 80, 120, 40}, {40, 80}, {160, 120});
    TEventDetail& band = AddObject(o);
    if (!stroke.empty()) AddErased(0, band, AddEraser(0, stroke, GetParam().Size), GetParam().Size);
    band.Angle = GetParam().Angle;
    platform::TBitmap32 bmp(GetParam().Zoom, GetParam().Zoom);
    bmp.Clear(kWhite32);
    TObjectPainter().DrawObjects(bmp, 0);
    return bmp.Image().copy();
  }
};

TEST_P(LongEraserStrokes, RubOutOfAnObjectWhatTheirPartNearItRubsOut) {
  const TLongStrokeCase& c = GetParam();
  const std::vector<TMyPoint> stroke = Line(c.From, c.To, c.Step);
  std::vector<TMyPoint> near;
  for (const TMyPoint& p : stroke)
    if (std::abs(p.X - 100) <= 200 && std::abs(p.Y - 100) <= 200) near.push_back(p);
  ASSERT_GT(stroke.size(), 4 * near.size()) << c.Name;
  const QImage whole = Paint(stroke), part = Paint(near), uncut = Paint({});
  int cut = 0, differ = 0;
  for (int y = 0; y < c.Zoom; ++y)
    for (int x = 0; x < c.Zoom; ++x) {
      cut += whole.pixel(x, y) != uncut.pixel(x, y);
      differ += whole.pixel(x, y) != part.pixel(x, y);
    }
  EXPECT_GT(cut, 0) << c.Name;
  EXPECT_EQ(differ, 0) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Render, LongEraserStrokes,
    ::testing::Values(
        TLongStrokeCase{"level", {-3000, 97}, {3000, 97}, 7, 10, 0, 200},
        TLongStrokeCase{"level, right to left, one pixel a step", {2000, 103}, {-2000, 103}, 1, 9, 0, 200},
        TLongStrokeCase{"upright", {71, -3000}, {71, 3000}, 5, 12, 0, 200},
        TLongStrokeCase{"slanting", {-2900, -2900}, {3100, 3100}, 4, 10, 0, 200},
        TLongStrokeCase{"level on a turned object", {-3000, 90}, {3000, 90}, 6, 8, 30, 200},
        TLongStrokeCase{"upright zoomed in", {130, 3000}, {130, -3000}, 3, 7, 0, 400},
        TLongStrokeCase{"level at an odd zoom", {-3000, 111}, {3000, 111}, 9, 11, 0, 129},
        TLongStrokeCase{"slanting, turned and zoomed", {-3000, 3200}, {3000, -2800}, 5, 9, -60, 333}));

}  // namespace
}  // namespace veltra::test
