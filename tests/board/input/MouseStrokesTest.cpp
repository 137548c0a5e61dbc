// Drawing on the page with the mouse: what each stroke records (kind, event
// id, page, points with their mouse actions, rectangles, colour, width,
// transparency) and what it paints into the page bitmap and onto the screen.
#include "InputFixture.h"
#include "board/input/PenInput.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Draws through mouse events sent to the paint box and compares the outcome in three places: the
// newest master and detail of slot 0, the points filtered by that event's id, and the pixels of
// page and screen. StartBoard comes first, since it sets the pen and samples the paper colour that
// IsPaper compares with. Drag sends a down at the first point, a move to each further one and an
// up at the last, so a stroke of n points leaves n + 1 records unless moves are skipped. The
// parameterised suites run one such stroke for each row of their tables.
TMyPoint P(int x, int y) { return TMyPoint{x, y}; }

class MouseStrokes : public InputTest {};

TEST_F(MouseStrokes, AClickWithoutMovementLeavesADotAndOneObjectOfOnePixel) {
  TfrmCanvas& b = StartBoard();
  const std::size_t before = MasterLists[0].size();
  Press({200, 150});
  Release({200, 150});

  ASSERT_EQ(MasterLists[0].size(), before + 1);
  const TEventMaster& M = *MasterLists[0].back();
  EXPECT_EQ(M.Kind, TEventKind::ekFree);
  // The event id is the object's index in the slot's master list, so it equals the list's size
  // before the stroke.
  EXPECT_EQ(M.EventID, before);
  EXPECT_EQ(M.NoteName, PageName());
  EXPECT_EQ(M.TouchIndex, 0);
  EXPECT_EQ(M.StrData, 0xFFFF);
  EXPECT_EQ(M.Scale, 1.0f);
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.EventID, M.EventID);
  EXPECT_EQ(D.PenColor, kRed);
  EXPECT_EQ(D.PenWidth, 4);
  EXPECT_EQ(D.Transparent, 255);
  EXPECT_FALSE(D.Deleted);
  EXPECT_EQ(D.NoteWidth, PageBitmap(b)->Width());
  EXPECT_EQ(D.NoteHeight, PageBitmap(b)->Height());
  EXPECT_EQ(D.osP, P(200, 150));
  EXPECT_EQ(D.oeP, P(200, 150));
  // A stroke without extent still gets a frame of one pixel each way. Corner 0 is the top left at
  // (200, 150), so corner 2, the bottom right, lands on (201, 151).
  EXPECT_EQ(D.OriginRF, (TMyRect{200, 150, 1, 1}));
  EXPECT_EQ(D.BoundRF, D.OriginRF);
  EXPECT_EQ(D.mRPts[0], (TGPPointF{200, 150}));
  EXPECT_EQ(D.mRPts[2], (TGPPointF{201, 151}));

  const auto points = PointsOf(0, M.EventID);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0]->MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points[1]->MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(points[0]->Press, 0.0f);
  EXPECT_EQ(points[1]->oP, P(200, 150));

  // The dot is on the page and on the screen, and it stays small.
  EXPECT_TRUE(IsRed(Page(200, 150)));
  EXPECT_TRUE(IsRed(Screen(200, 150)));
  // Eight pixels from the centre is well outside a dot drawn with a pen of width 4.
  EXPECT_TRUE(IsPaper(Page(208, 150)));
  EXPECT_TRUE(ProjectState.Modified);
}

TEST_F(MouseStrokes, AFreePenStrokeRecordsEveryPointAndItsFrameAndIsPainted) {
  TfrmCanvas& b = StartBoard();
  const std::vector<QPoint> stroke = {{100, 100}, {120, 104}, {140, 110}, {160, 120}};
  Drag(stroke);

  const TEventMaster& M = *MasterLists[0].back();
  ASSERT_EQ(M.Kind, TEventKind::ekFree);
  const auto points = PointsOf(0, M.EventID);
  ASSERT_EQ(points.size(), 5u);
  const TMouseBtn actions[5] = {TMouseBtn::mobDown, TMouseBtn::mobMove, TMouseBtn::mobMove, TMouseBtn::mobMove,
                                TMouseBtn::mobUp};
  for (std::size_t i = 0; i < 5; ++i) {
    // The up repeats the last point, so the index stops at 3: the fifth record is compared with
    // (160, 120) again.
    const QPoint at = stroke[std::min<std::size_t>(i, 3)];
    EXPECT_EQ(points[i]->MouseAction, actions[i]) << i;
    EXPECT_EQ(points[i]->oP, P(at.x(), at.y())) << i;
    EXPECT_EQ(points[i]->mP, points[i]->oP) << i;
  }
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.osP, P(100, 100));
  EXPECT_EQ(D.oeP, P(160, 120));
  // The frame spans the smallest to the largest coordinates: 160 - 100 = 60 wide and 120 - 100 =
  // 20 high. Corners 1 and 3 are its top right and bottom left.
  EXPECT_EQ(D.OriginRF, (TMyRect{100, 100, 60, 20}));
  EXPECT_EQ(D.mRPts[1], (TGPPointF{160, 100}));
  EXPECT_EQ(D.mRPts[3], (TGPPointF{100, 120}));
  for (const QPoint p : stroke) {
    EXPECT_TRUE(RedNear(p.x(), p.y())) << p.x() << "," << p.y();
  }
  // The screen shows what the page holds.
  EXPECT_EQ(Screen(140, 110), Page(140, 110) | 0xFF000000u);
  EXPECT_TRUE(IsPaper(Page(130, 140)));
  (void)b;
}

// Moves at these media positions after a down at 2 s.
struct TThrottleCase {
  TEventKind Kind;
  bool Recording;
  std::vector<float> StoredMoves;  // media positions of the stored move points
};

class Throttle : public InputTest, public ::testing::WithParamInterface<TThrottleCase> {};

TEST_P(Throttle, WhileRecordingOneMovePointPerMillisecondIsStoredAndEveryPointIsDrawn) {
  const TThrottleCase& c = GetParam();
  TfrmCanvas& b = StartBoard(c.Kind);
  if (c.Recording) b.StoreRecState(TRecState::rcRecording);
  // The position has to be set before the press, because the down's time becomes the event's own
  // MediaPos.
  CurrMediaPos = 2.0;
  Press({100, 200});
  // While recording, a move counts from the last stored point. 2.0 and 2.0004 lie within a
  // millisecond of the down and are skipped, 2.0011 is stored, 2.0014 comes 0.3 ms after it and is
  // skipped, and 2.003 is stored.
  const double times[] = {2.0, 2.0004, 2.0011, 2.0014, 2.003};
  int x = 100;
  for (double t : times) {
    CurrMediaPos = t;
    MoveTo({x += 30, 200});
  }
  Release({x, 200});

  const TEventMaster& M = *MasterLists[0].back();
  ASSERT_EQ(M.Kind, c.Kind);
  EXPECT_FLOAT_EQ(M.MediaPos, 2.0f);
  std::vector<float> moves;
  for (const TFreePenPoints* p : PointsOf(0, M.EventID))
    if (p->MouseAction == TMouseBtn::mobMove) moves.push_back(p->MediaPos);
  ASSERT_EQ(moves.size(), c.StoredMoves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_FLOAT_EQ(moves[i], c.StoredMoves[i]) << i;
  const auto points = PointsOf(0, M.EventID);
  EXPECT_EQ(points.front()->MouseAction, TMouseBtn::mobDown);
  // The up is kept although it comes at the same media position as the last stored move; the limit
  // applies to moves alone.
  EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
  // The stroke is painted over its whole length, skipped points included.
  if (c.Kind == TEventKind::ekFree) {
    for (int px = 110; px <= 240; px += 10) EXPECT_TRUE(RedNear(px, 200)) << px;
  }
}

// Without recording there is no limit, so the last case expects the five moves back, the one at
// the down's own position included.
INSTANTIATE_TEST_SUITE_P(
    Strokes, Throttle,
    ::testing::Values(TThrottleCase{TEventKind::ekFree, true, {2.0011f, 2.003f}},
                      TThrottleCase{TEventKind::ekBrush, true, {2.0011f, 2.003f}},
                      TThrottleCase{TEventKind::ekFree, false, {2.0f, 2.0004f, 2.0011f, 2.0014f, 2.003f}}));

struct TBrushCase {
  int Width;
  int Step;                    // pixels between the input points
  std::vector<float> Presses;  // simulated pressure of each move
};

class SimulatedBrush : public InputTest, public ::testing::WithParamInterface<TBrushCase> {};

TEST_P(SimulatedBrush, WithoutATabletTheWidthGrowsOverTheFirstMovesThenFollowsTheSpeed) {
  const TBrushCase& c = GetParam();
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, c.Width);
  std::vector<QPoint> stroke;
  // One point more than there are pressures, because the first point is the down and has no
  // simulated pressure of its own.
  for (std::size_t i = 0; i <= c.Presses.size(); ++i) stroke.push_back({100 + static_cast<int>(i) * c.Step, 250});
  Drag(stroke);

  const TEventMaster& M = *MasterLists[0].back();
  ASSERT_EQ(M.Kind, TEventKind::ekBrush);
  const auto points = PointsOf(0, M.EventID);
  ASSERT_EQ(points.size(), c.Presses.size() + 2);
  EXPECT_EQ(points.front()->MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points.front()->Press, 0.0f);
  for (std::size_t i = 0; i < c.Presses.size(); ++i) {
    EXPECT_EQ(points[i + 1]->MouseAction, TMouseBtn::mobMove);
    EXPECT_NEAR(points[i + 1]->Press, c.Presses[i], 1e-4) << "move " << i + 1;
  }
  // The up carries on the pressure of the last move, whereas the down was stored with 0.
  EXPECT_NEAR(points.back()->Press, c.Presses.back(), 1e-4);

  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_FALSE(D.isTablet);
  EXPECT_EQ(D.Transparent, 255);
  EXPECT_EQ(D.PenWidth, c.Width);
  EXPECT_EQ(D.osP, P(100, 250));
  EXPECT_EQ(D.oeP, P(stroke.back().x(), 250));
  EXPECT_EQ(D.mRPts[2], (TGPPointF{0, 0}));  // a brush keeps no frame corners
  EXPECT_FALSE(IsPaper(Page((100 + stroke.back().x()) / 2, 250)));
  // The running width must be back at 0 once the stroke ends, so that the next brush stroke does
  // not start from this one's.
  EXPECT_EQ(b.PenInput().Strokes[0].BrushWidth, 0.0f);
}

// In the fast case 1.32 grows by a tenth five times to 2.1258732. That is over 2, so 0.3 comes off
// and leaves 1.8258732, which lies between 1 and 2 and loses only 0.1. In the slow case 1.61051 +
// 0.7 gives 2.31051, and the next 0.7 would pass 3, the width of 1 plus 2, so it stops there.
INSTANTIATE_TEST_SUITE_P(
    Strokes, SimulatedBrush,
    ::testing::Values(
        // Fast: 10 % more for six moves, then 0.3 less (0.1 between 1 and 2).
        TBrushCase{4, 30, {1.32f, 1.452f, 1.5972f, 1.75692f, 1.932612f, 2.1258732f, 1.8258732f, 1.7258732f}},
        // Slow and thin: never under 1, then 0.7 more up to the width + 2.
        TBrushCase{1, 2, {1.0f, 1.1f, 1.21f, 1.331f, 1.4641f, 1.61051f, 2.31051f, 3.0f, 3.0f}}));

TEST_F(MouseStrokes, ABrushWithATabletTakesThePressureOfItsPackets) {
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, 4);
  // A packet has to be waiting before the press for the stroke to count as a tablet stroke. Its
  // pressure does not show in the records: the down is stored with 0.
  b.PenInput().TabletPackets.Push(0.5);
  Press({100, 300});
  b.PenInput().TabletPackets.Push(0.25);
  MoveTo({130, 300});
  b.PenInput().TabletPackets.Push(0.0);  // no pressure: the last one holds
  MoveTo({160, 300});
  Release({160, 300});

  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_TRUE(D.isTablet);
  const auto points = PointsOf(0, D.EventID);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0]->Press, 0.0f);
  // A pressure of 0.25 is 256 of 1024 steps, so the width is 4 * 2.1 * 0.25 = 2.1. The product
  // starts with a floating-point factor, which keeps 256 / 1024 from becoming an integer division
  // that yields 0.
  EXPECT_NEAR(points[1]->Press, 4 * 2.1 * 256 / 1024, 1e-4);
  EXPECT_NEAR(points[2]->Press, 4 * 2.1 * 256 / 1024, 1e-4);
  EXPECT_EQ(points[3]->Press, 0.0f);
  EXPECT_FALSE(b.PenInput().TabletDraw);
}

struct TLightCase {
  TToolPosition Position;
  TPenTransparency Trans;
  int PenWidth, LineWidth;  // recorded widths of a free-pen stroke and of a line
  uint8_t Alpha;
};

class LightPen : public InputTest, public ::testing::WithParamInterface<TLightCase> {};

TEST_P(LightPen, TheLightPenIsHalfTransparentAndFiveWiderExceptForFiguresOfTheFloatingBar) {
  const TLightCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(c.Position);
  b.SetPenTrans(c.Trans);
  b.SetEventKind(TEventKind::ekFree);
  Drag(Line({100, 300}, {300, 300}, 10));
  // This reference outlives the line drawn below, because the list holds pointers and its growth
  // does not move the details themselves.
  const TEventDetail& pen = *DetailLists[0].back();
  EXPECT_EQ(pen.PenWidth, c.PenWidth);
  EXPECT_EQ(pen.Transparent, c.Alpha);

  b.SetEventKind(TEventKind::ekLine);
  Drag(Line({100, 400}, {300, 400}, 5));
  const TEventDetail& line = *DetailLists[0].back();
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekLine);
  EXPECT_EQ(line.PenWidth, c.LineWidth);
  EXPECT_EQ(line.Transparent, c.Alpha);

  const platform::TColor32 mid = Page(200, 300);
  if (c.Trans == TPenTransparency::ptLight) {
    // The light stroke is recorded at its start point and blends with the page.
    EXPECT_EQ(pen.osP, P(100, 300));
    EXPECT_EQ(pen.oeP, P(100, 300));
    EXPECT_FALSE(IsRed(mid));
    EXPECT_FALSE(IsPaper(mid));
    // Half-transparent red keeps the red channel high and pulls green down. Over white, for
    // example, the mix is about 255 red to 128 green, well beyond the margin of 50.
    EXPECT_GT(Channel(mid, 16), Channel(mid, 8) + 50);
    EXPECT_FALSE(IsRed(Page(200, 400)));
  } else {
    EXPECT_EQ(pen.oeP, P(300, 300));
    EXPECT_TRUE(IsRed(mid));
    EXPECT_TRUE(IsRed(Page(200, 400)));
  }
}

// The light pen turns 4 into 4 + 5 = 9. With the floating bar the line keeps its 4 but is still
// recorded with transparency 127.
INSTANTIATE_TEST_SUITE_P(
    Strokes, LightPen,
    ::testing::Values(TLightCase{TToolPosition::fpBottom, TPenTransparency::ptNormal, 4, 4, 255},
                      TLightCase{TToolPosition::fpBottom, TPenTransparency::ptLight, 9, 9, 127},
                      TLightCase{TToolPosition::fpFloating, TPenTransparency::ptLight, 9, 4, 127}));

struct TFigureCase {
  TEventKind Kind;
  QPoint From, To;
  bool Created;
};

class Figures : public InputTest, public ::testing::WithParamInterface<TFigureCase> {};

TEST_P(Figures, StraightFiguresOfTenPixelsOrLessAreDroppedOtherFiguresAreRecordedAndPainted) {
  const TFigureCase& c = GetParam();
  TfrmCanvas& b = StartBoard(c.Kind);
  const std::size_t before = MasterLists[0].size();
  const QPoint mid = (c.From + c.To) / 2;
  Press(c.From);
  MoveTo(mid);
  MoveTo(c.To);
  // The outline is on the screen only while the figure is dragged.
  EXPECT_TRUE(IsPaper(Page(c.From.x(), c.From.y())));
  Release(c.To);

  // A dropped figure must also take its drag outline off the screen, so both surfaces are checked.
  if (!c.Created) {
    EXPECT_EQ(MasterLists[0].size(), before);
    EXPECT_TRUE(IsPaper(Page(mid.x(), mid.y())));
    EXPECT_TRUE(IsPaper(Screen(c.From.x(), c.From.y())));
    return;
  }
  ASSERT_EQ(MasterLists[0].size(), before + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, c.Kind);
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.osP, P(c.From.x(), c.From.y()));
  EXPECT_EQ(D.oeP, P(c.To.x(), c.To.y()));
  const int left = std::min(c.From.x(), c.To.x()), top = std::min(c.From.y(), c.To.y());
  // A side without extent counts as 1: the vertical arrow from (200, 100) to (200, 180) has a
  // frame 1 wide and 80 high.
  const auto side = [](int v) { return static_cast<uint16_t>(v == 0 ? 1 : v); };
  EXPECT_EQ(D.BoundRF, (TMyRect{left, top, side(std::abs(c.To.x() - c.From.x())),
                                side(std::abs(c.To.y() - c.From.y()))}));
  EXPECT_EQ(D.mRPts[0], (TGPPointF{static_cast<float>(left), static_cast<float>(top)}));
  EXPECT_EQ(D.PenColor, kRed);
  EXPECT_EQ(D.PenWidth, 4);
  EXPECT_EQ(D.Transparent, 255);
  // A straight figure runs through its middle, a rectangle along its edge.
  const QPoint on = c.Kind == TEventKind::ekRect ? QPoint(mid.x(), top) : mid;
  // The filled shapes cover their own centre, so the middle point serves for them as well.
  EXPECT_TRUE(RedNear(on.x(), on.y()));
  EXPECT_EQ(Screen(on.x(), on.y()), Page(on.x(), on.y()) | 0xFF000000u);
  (void)b;
}

// The limit holds for each axis and not for the length: (10, 10) is about 14 pixels long and still
// dropped, while (11, 0) is kept. The arrow to (192, 194) shows that negative distances count by
// their size. A rectangle of 4 by 3 is kept, as the limit concerns straight figures.
INSTANTIATE_TEST_SUITE_P(
    Strokes, Figures,
    ::testing::Values(TFigureCase{TEventKind::ekLine, {100, 100}, {110, 110}, false},
                      TFigureCase{TEventKind::ekLine, {100, 100}, {111, 100}, true},
                      TFigureCase{TEventKind::ekEArrow, {200, 200}, {192, 194}, false},
                      TFigureCase{TEventKind::ekBArrow, {200, 100}, {200, 180}, true},
                      TFigureCase{TEventKind::ekRect, {300, 300}, {304, 303}, true},
                      TFigureCase{TEventKind::ekRect, {300, 300}, {420, 380}, true},
                      TFigureCase{TEventKind::ekFillRect, {300, 100}, {360, 140}, true},
                      TFigureCase{TEventKind::ekFillEllipse, {400, 100}, {480, 160}, true}));

// ---- smart figures

std::vector<QPoint> Square() {
  // Runs from the top left corner clockwise around the screen and stops 10 pixels short of its
  // start. That makes 41 points, and the one a quarter of the way along, index 10, is the corner
  // (200, 100).
  std::vector<QPoint> p;
  for (int x = 100; x <= 200; x += 10) p.push_back({x, 100});
  for (int y = 110; y <= 200; y += 10) p.push_back({200, y});
  for (int x = 190; x >= 100; x -= 10) p.push_back({x, 200});
  for (int y = 190; y >= 110; y -= 10) p.push_back({100, y});
  p.push_back({100, 110});
  return p;
}

std::vector<QPoint> Circle() {
  // Steps of 9 degrees give 41 points, the last on top of the first at (380, 250). The box they
  // span runs from (220, 170) to (380, 330).
  std::vector<QPoint> p;
  for (int a = 0; a <= 360; a += 9)
    p.push_back({300 + static_cast<int>(std::lround(80 * std::cos(a * M_PI / 180))),
                 250 + static_cast<int>(std::lround(80 * std::sin(a * M_PI / 180)))});
  return p;
}

std::vector<QPoint> ZigZag() {
  std::vector<QPoint> p;
  for (int i = 0; i <= 20; ++i) p.push_back({100 + i * 10, i % 2 ? 140 : 100});
  return p;
}

struct TSmartCase {
  const char* Name;
  std::vector<QPoint> Stroke;
  TEventKind Kind;  // ekNone: nothing recognised
};

class SmartFigure : public InputTest, public ::testing::WithParamInterface<TSmartCase> {};

TEST_P(SmartFigure, TheStrokeBecomesALineRectangleOrEllipseOrLeavesNothing) {
  const TSmartCase& c = GetParam();
  TfrmCanvas& b = StartBoard(TEventKind::ekSmartFigure);
  const std::size_t before = MasterLists[0].size();
  Drag(c.Stroke);

  // The stroke itself is never recorded, and the mouse's figure cannot be undone.
  EXPECT_TRUE(b.Undo().UndoList.empty());
  if (c.Kind == TEventKind::ekNone) {
    EXPECT_EQ(MasterLists[0].size(), before);
    for (const QPoint p : c.Stroke) EXPECT_TRUE(IsPaper(Page(p.x(), p.y()))) << p.x() << "," << p.y();
    return;
  }
  ASSERT_EQ(MasterLists[0].size(), before + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, c.Kind);
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.PenWidth, 4);
  EXPECT_EQ(D.PenColor, kRed);
  // The start values lie outside the strokes' range on the side that the first point replaces, so
  // the box comes from the points alone.
  int l = 10000, t = 10000, r = 0, btm = 0;
  for (const QPoint p : c.Stroke) {
    l = std::min(l, p.x()), t = std::min(t, p.y()), r = std::max(r, p.x()), btm = std::max(btm, p.y());
  }
  EXPECT_EQ(D.BoundRF, (TMyRect{l, t, static_cast<uint16_t>(r - l), static_cast<uint16_t>(btm - t)}));
  // A line keeps the direction in which it was drawn, while the box figures run from their top
  // left to their bottom right corner.
  if (c.Kind == TEventKind::ekLine) {
    EXPECT_EQ(D.osP, P(c.Stroke.front().x(), c.Stroke.front().y()));
    EXPECT_EQ(D.oeP, P(c.Stroke.back().x(), c.Stroke.back().y()));
  } else {
    EXPECT_EQ(D.osP, P(l, t));
    EXPECT_EQ(D.oeP, P(r, btm));
  }
  // The figure replaces the stroke on the page: an ellipse leaves the box's corners blank.
  EXPECT_TRUE(RedNear(c.Stroke[c.Stroke.size() / 4].x(), c.Stroke[c.Stroke.size() / 4].y()));
  if (c.Kind != TEventKind::ekLine) {
    // One pixel inside the box's corner is still covered by a rectangle's edge of width 4, but
    // lies outside the curve of an ellipse.
    EXPECT_EQ(IsPaper(Page(l + 1, t + 1)), c.Kind == TEventKind::ekEllipse);
  }
}

// The last two strokes are too short to recognise: the tap sends no move and the other sends a
// single one.
INSTANTIATE_TEST_SUITE_P(
    Strokes, SmartFigure,
    ::testing::Values(TSmartCase{"line", Line({100, 300}, {400, 320}, 30), TEventKind::ekLine},
                      TSmartCase{"square", Square(), TEventKind::ekRect},
                      TSmartCase{"circle", Circle(), TEventKind::ekEllipse},
                      TSmartCase{"zigzag", ZigZag(), TEventKind::ekNone},
                      TSmartCase{"tap", {{150, 150}}, TEventKind::ekNone},
                      TSmartCase{"one move", {{150, 150}, {180, 150}}, TEventKind::ekNone}),
    [](const auto& info) {
      std::string name = info.param.Name;
      // Test names may not hold spaces, so "one move" becomes "one_move".
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(MouseStrokes, ASmartFigureLongerThanThePointListStillEndsAtItsLastMove) {
  TfrmCanvas& b = StartBoard(TEventKind::ekSmartFigure);
  std::vector<QPoint> stroke;
  // Integer division spreads 1501 points over x = 100 to 500, so neighbouring points often share a
  // pixel. The last, 100 + 1500 * 400 / 1500, is exactly 500 and must become the line's end.
  for (int i = 0; i <= 1500; ++i) stroke.push_back({100 + i * 400 / 1500, 200});
  Drag(stroke);
  EXPECT_LE(b.PenInput().SmartFigurePoints.size(), TPenInput::kSmartFigureCapacity);
  ASSERT_EQ(MasterLists[0].back()->Kind, TEventKind::ekLine);
  EXPECT_EQ(DetailLists[0].back()->osP, P(100, 200));
  EXPECT_EQ(DetailLists[0].back()->oeP, P(500, 200));
  EXPECT_TRUE(RedNear(480, 200));
}

TEST_F(MouseStrokes, WhileThePointerDriverHoldsTheMouseItDrawsNothingAndARightClickEndsNoStroke) {
  TfrmCanvas& b = StartBoard();
  Drag(Line({100, 300}, {200, 300}, 4));
  const std::size_t before = MasterLists[0].size();
  const TEventDetail earlier = *DetailLists[0].back();
  const std::size_t earlierPoints = FreePenLists[0].size();

  // The flag is set by hand here in place of the pointer driver.
  b.PenInput().IgnoreMouseInput = true;
  Drag(Line({100, 100}, {200, 100}, 4));
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_TRUE(IsPaper(Page(150, 100)));

  // The right button gives the mouse back; the left stroke it ends had
  // never begun, so the object drawn before stays as it was.
  SendMouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
  SendMouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton, Qt::NoButton);
  PopupMenu(b)->hide();
  EXPECT_FALSE(b.PenInput().IgnoreMouseInput);
  // The whole detail is compared with the copy taken earlier, as a release handled like a stroke's
  // end would have written to the newest object.
  EXPECT_EQ(*DetailLists[0].back(), earlier);
  EXPECT_EQ(FreePenLists[0].size(), earlierPoints);

  Drag(Line({100, 100}, {200, 100}, 4));
  EXPECT_EQ(MasterLists[0].size(), before + 1);
  EXPECT_TRUE(RedNear(150, 100));
}

}  // namespace
}  // namespace veltra::test
