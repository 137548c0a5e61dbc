/*
 * Draws recorded lesson events one at a time onto a white bitmap and checks single pixels, with no
 * player or clock involved. Most tests add records to a contents folder, load them into a document
 * and pass one master at a time to the drawing code, so all records must be added before the load.
 * Inked pixels are compared with a tolerance, while untouched ones must still be exactly white.
 * The arrow and dot tests call their helpers directly and need no document.
 */
#include "Contents43Fixture.h"

#include "player/uDraw43.h"

namespace veltra::test {
namespace {

using namespace player43;
constexpr uint32_t kRed = 0xFFFF0000;  // the Windows colour 0x0000FF
constexpr int kDown = 1, kMove = 2, kUp = 3;

// A loaded document of one note with the objects the folder holds, and a white note bitmap.
struct Drawn {
  ContentsFolder folder;
  TContents43 doc;
  platform::TBitmap32 bmp{kNoteW, kNoteH};
  // The eraser's source. Shapes go into bmp while this stays white, so an erased place turns white
  // again.
  platform::TBitmap32 back{kNoteW, kNoteH};
  explicit Drawn(const std::string& name) : folder(name) {
    bmp.Clear(kWhite);
    back.Clear(kWhite);
  }
  // Call it after the last record has been added. A failed ASSERT_TRUE here leaves only this
  // function, so the test itself runs on.
  void Load() {
    folder.Write();
    folder.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
  }
  // The index is the place in the track's list. Each test puts a kind 29 record at 0, so its
  // objects start at 1.
  const TEventMaster& M(int i, int track = 0) { return *doc.MasterLists[track][i]; }
};

TEST(Draw43, EveryShapeKindWhole) {
  struct Case {
    int kind;
    Rect4 r;
    TPoint ink, clear;
  } cases[] = {
      {6, {50, 50, 100, 80}, {50, 90}, {100, 90}},     // rectangle: outline, not inside
      {7, {50, 50, 100, 80}, {100, 90}, {200, 90}},    // filled rectangle
      {8, {50, 50, 100, 80}, {50, 90}, {100, 90}},     // ellipse: left end of its outline
      {9, {50, 50, 100, 80}, {100, 90}, {52, 52}},     // filled ellipse: centre, not the corner
      {5, {50, 50, 200, 0}, {150, 50}, {150, 60}},     // line
      {11, {50, 100, 200, 0}, {236, 100}, {40, 100}},  // arrow: head at the end
      {10, {50, 100, 200, 0}, {64, 100}, {150, 60}},   // arrows at both ends
  };
  for (const Case& c : cases) {
    Drawn d("shape" + std::to_string(c.kind));
    d.folder.Master(0, 0, 29, 0).Master(0, 1, c.kind, 1).Detail(0, 1, c.r);
    d.Load();
    DrawEvent43(d.doc, d.bmp, d.M(1), true, &d.back);
    EXPECT_TRUE(NearARGB(d.bmp.PixelS(c.ink.X, c.ink.Y), kRed)) << c.kind;
    EXPECT_EQ(d.bmp.PixelS(c.clear.X, c.clear.Y), kWhite) << c.kind;
  }
}

// The head is 20 long and reaches 15 to each side of the line. The flag puts the tip at the second
// point when true and at the first when false.
TEST(Draw43, ArrowHeadGeometry) {
  TGPPointF p1, p2;
  CalcArrow43({0, 0}, {100, 0}, true, p1, p2);
  EXPECT_EQ(std::min(p1.Y, p2.Y), -15);
  EXPECT_EQ(std::max(p1.Y, p2.Y), 15);
  EXPECT_EQ(p1.X, 80);
  EXPECT_EQ(p2.X, 80);
  CalcArrow43({0, 0}, {0, 100}, false, p1, p2);
  EXPECT_EQ(p1.Y, 20);
  EXPECT_EQ(std::abs(p1.X), 15);
  EXPECT_EQ(p1.X, -p2.X);
  // A diagonal head: 20 back along the line, rounded.
  CalcArrow43({0, 0}, {30, 40}, true, p1, p2);
  // The line is 50 long with direction (0.6, 0.8), so 20 back from (30, 40) is (18, 24), and 15 to
  // either side gives (30, 15) and (6, 33). Sets are compared because the order of the two corners
  // does not matter.
  const std::set<std::pair<float, float>> got = {{p1.X, p1.Y}, {p2.X, p2.Y}};
  const std::set<std::pair<float, float>> want = {{30, 15}, {6, 33}};
  EXPECT_EQ(got, want);
}

TEST(Draw43, DotsHalveToEven) {
  struct Case {
    double v;
    int want;
  } cases[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {1.5, 2}, {-2.5, -2}};
  for (const Case& c : cases) EXPECT_EQ(Round43(c.v), c.want) << c.v;
  // A dot of an opaque pen of width 10 is 5 wide: its ring reaches 5 from the centre, not 8.
  platform::TBitmap32 bmp(60, 60);
  bmp.Clear(kWhite);
  TEventDetail D;
  D.PenColor = 0x0000FF;
  D.PenWidth = 10;
  D.Transparent = 255;
  DrawDot43(bmp, 30, 30, D);
  EXPECT_TRUE(NearARGB(bmp.PixelS(30, 30), kRed));
  EXPECT_EQ(bmp.PixelS(38, 30), kWhite);
}

TEST(Draw43, StrokesWhole) {
  Drawn d("strokes");
  d.folder.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Master(0, 2, 3, 2).Master(0, 3, 4, 3).Master(0, 4, 4, 4);
  d.folder.Detail(0, 1, {0, 0, 0, 0}, 0x0000FF, 6);
  d.folder.Detail(0, 2, {0, 0, 0, 0}, 0x0000FF, 12, 127);
  d.folder.Detail(0, 3, {0, 0, 0, 0}, 0x0000FF, 6);
  d.folder.Detail(0, 4, {0, 0, 0, 0}, 0x0000FF, 6, 255, /*tablet=*/true);
  // The id also serves as the time of the points, matching the master times 1 to 4 above. The up
  // point repeats the place of the last move.
  const auto stroke = [&](int id, int y, float press) {
    d.folder.Pen(0, id, id, kDown, 20, y, press);
    for (int x = 30; x <= 300; x += 10) d.folder.Pen(0, id, id, kMove, x, y, press);
    d.folder.Pen(0, id, id, kUp, 300, y, press);
  };
  stroke(1, 40, 0);
  stroke(2, 100, 0);
  stroke(3, 160, 6);
  stroke(4, 220, 6);
  d.Load();
  for (int i = 1; i <= 4; ++i) DrawEvent43(d.doc, d.bmp, d.M(i), true, &d.back);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(150, 40), kRed));
  // The light pen is translucent: between red and white.
  const uint32_t light = d.bmp.PixelS(150, 100);
  // Alpha 127 of red over white leaves 255 - 127 = 128, or 0x80, in green and blue.
  EXPECT_TRUE(NearARGB(light, 0xFFFF8080, 40)) << std::hex << light;
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(150, 160), kRed));
  // Pressure dabs hang below and right of the stroke's points.
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(150, 224), kRed));
  // The points lie at y 220, so 216 and 224 are equally far from them. A stroke centred on its
  // points would colour both alike.
  EXPECT_EQ(d.bmp.PixelS(150, 216), kWhite);
  EXPECT_EQ(d.bmp.PixelS(150, 70), kWhite);
}

TEST(Draw43, EraserRestoresTheBackground) {
  Drawn d("eraser");
  d.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 31, 2);
  d.folder.Detail(0, 1, {50, 50, 200, 100}).Detail(0, 2, {0, 0, 0, 0}, 0, 10);
  // With width 10 the path clears about y 95 to 105, from x 60 to 150. The probes at (100, 120)
  // and (200, 100) lie beside it and beyond its end, still inside the rectangle.
  d.folder.Erase(0, 2, 2, kDown, 60, 100).Erase(0, 2, 2, kMove, 150, 100).Erase(0, 2, 2, kUp, 150, 100);
  d.Load();
  DrawEvent43(d.doc, d.bmp, d.M(1), true, &d.back);
  // The eraser works on what is already in the bitmap, so the rectangle has to be drawn first.
  DrawEvent43(d.doc, d.bmp, d.M(2), true, &d.back);
  EXPECT_EQ(d.bmp.PixelS(100, 100), kWhite);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(100, 120), kRed));
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(200, 100), kRed));
}

TEST(Draw43, UseOriginChoosesFirstOrLastPlace) {
  Drawn d("origin");
  d.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1);
  d.folder.Detail(0, 1, {20, 20, 40, 40});
  d.Load();
  // Gives the object a last place that differs from its first, 20..60. The detail is at index 0
  // although its id is 1, because the kind 29 master has none.
  d.doc.DetailLists[0][0]->BoundRF = TMyRect{200, 200, 40, 40};
  DrawEvent43(d.doc, d.bmp, d.M(1), true, &d.back);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(40, 40), kRed));
  EXPECT_EQ(d.bmp.PixelS(220, 220), kWhite);
  // Without this the square from the first call would still be at (40, 40).
  d.bmp.Clear(kWhite);
  DrawEvent43(d.doc, d.bmp, d.M(1), false, &d.back);
  EXPECT_EQ(d.bmp.PixelS(40, 40), kWhite);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(220, 220), kRed));
}

TEST(Draw43, ModifiedObjectKeepsItsErasedPart) {
  Drawn d("modified");
  // A filled square 50..150; an eraser cut its middle; then it was moved right by 200.
  d.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 31, 2).Master(0, 3, 20, 3);
  d.folder.Detail(0, 1, {50, 50, 100, 100}).Detail(0, 2, {0, 0, 0, 0}, 0, 10);
  d.folder.Erase(0, 2, 2, kDown, 80, 100).Erase(0, 2, 2, kMove, 120, 100).Erase(0, 2, 2, kUp, 120, 100);
  d.folder.Sub(0, 1, 2, {50, 50, 100, 100}, 10);
  d.folder.Modify(0, 3, 1, 7, {250, 50, 100, 100});
  d.Load();
  const TModifyEvent& E = *d.doc.ModifyEventLists[0][0];
  const TEventDetail& D = *d.doc.DetailLists[0][0];
  // The original square is never drawn here; the call builds the moved object from its detail and
  // the modify record alone.
  DrawModifiedObject43(d.doc, d.bmp, E.Kind, D, E, d.M(3), &d.back);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(260, 60), kRed));
  EXPECT_EQ(d.bmp.PixelS(300, 100), kWhite);  // the cut, moved with the object
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(300, 130), kRed));
  EXPECT_EQ(d.bmp.PixelS(100, 100), kWhite);  // nothing at the old place

  // Turned by 90 degrees about its centre, the horizontal cut becomes vertical.
  d.bmp.Clear(kWhite);
  // A copy, so the angle set here leaves the document's record as loaded.
  TModifyEvent turned = E;
  turned.Angle = 90;
  DrawModifiedObject43(d.doc, d.bmp, turned.Kind, D, turned, d.M(3), &d.back);
  // This pixel tells the two cuts apart: 15 above the centre (300, 100), it was outside the
  // horizontal cut but is inside the vertical one, which spans about y 80 to 120.
  EXPECT_EQ(d.bmp.PixelS(300, 85), kWhite);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(270, 100), kRed));
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(330, 100), kRed));
}

// The box is 0 high before and after, so a vertical scale of new over old height would be 0 / 0.
// The stroke must still move down by 100, from y 100 to y 200.
TEST(Draw43, HorizontalLineResizedByOffsetOnly) {
  Drawn d("hline");
  d.folder.Master(0, 0, 29, 0).Master(0, 1, 4, 1).Master(0, 2, 21, 2);
  d.folder.Detail(0, 1, {50, 100, 100, 0}, 0x0000FF, 8);
  d.folder.Pen(0, 1, 1, kDown, 50, 100, 8);
  for (int x = 60; x <= 150; x += 10) d.folder.Pen(0, 1, 1, kMove, x, 100, 8);
  d.folder.Pen(0, 1, 1, kUp, 150, 100, 8);
  d.folder.Modify(0, 2, 1, 4, {50, 200, 100, 0});
  d.Load();
  const TModifyEvent& E = *d.doc.ModifyEventLists[0][0];
  DrawModifiedObject43(d.doc, d.bmp, E.Kind, *d.doc.DetailLists[0][0], E, d.M(2), &d.back);
  EXPECT_TRUE(NearARGB(d.bmp.PixelS(100, 200), kRed));
}

}  // namespace
}  // namespace veltra::test
