// Stored coordinates at the ends of the 32-bit range: an arrow's barbs and a
// point carried along with its object's move, resize and turn stop at the
// end of the range instead of wrapping to the far side of the page, and
// give the same picture as anywhere else while they stay within it. The web
// replay of such an arrow draws it there, and a title with line breaks stays
// one line of its page.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/canvas/PageRender.h"
#include "board/html5/Html5Export.h"
#include "board/html5/Html5Lesson.h"

namespace veltra::test {
namespace {

constexpr int kMax = INT32_MAX, kMin = INT32_MIN;

struct TArrowCase {
  const char* Name;
  TGPPoint dp, mp;
  bool EArrow;
  TPoint Pt1, Pt2;
};

TEST(ArrowAtTheRangeEnd, BarbsBeyondTheRangeStopAtItsEnd) {
  const TArrowCase cases[] = {
      // Ten long, pointing left from the right end: the head reaches back
      // behind the tail, ten beyond the range.
      {"left from the right end", {kMax, 0}, {kMax - 10, 0}, true, {kMax, -15}, {kMax, 15}},
      {"start head at the right end", {kMax - 10, 0}, {kMax, 0}, false, {kMax, -15}, {kMax, 15}},
      // Downwards from the top end: the barbs stand ten above it.
      {"down from the top end", {0, kMin}, {0, kMin + 10}, true, {-15, kMin}, {15, kMin}},
      // A barb to the side of a level arrow along the bottom end.
      {"along the bottom end", {0, kMax}, {100, kMax}, true, {80, kMax}, {80, kMax - 15}},
  };
  for (const TArrowCase& c : cases) {
    TPoint p1, p2;
    CalcArrow(c.dp, c.mp, p1, p2, c.EArrow);
    EXPECT_EQ(p1, c.Pt1) << c.Name << ": " << p1.X << "," << p1.Y;
    EXPECT_EQ(p2, c.Pt2) << c.Name << ": " << p2.X << "," << p2.Y;
  }
}

TEST(ArrowAtTheRangeEnd, AnArrowAcrossTheWholeRangeHasItsBarbsNearItsTip) {
  // From one corner of the range to the other: the head is twenty back
  // from the far corner (within the float length's rounding), never near
  // the start.
  for (const bool atEnd : {true, false}) {
    SCOPED_TRACE(atEnd ? "end head" : "start head");
    TPoint p1, p2;
    CalcArrow({kMin, kMin}, {kMax, kMax}, p1, p2, atEnd);
    const int64_t tip = atEnd ? kMax : kMin;
    for (const TPoint& p : {p1, p2})
      for (const int v : {p.X, p.Y}) EXPECT_LE(std::abs(v - tip), 600) << v;
  }
}

TEST(ArrowAtTheRangeEnd, AnArrowNearTheEndIsTheArrowNearTheOriginMoved) {
  const TGPPoint tails[] = {{0, 0}, {0, 0}, {10, 10}, {0, 0}, {-40, 7}};
  const TGPPoint tips[] = {{100, 0}, {10, 0}, {10, 110}, {100, 100}, {-400, -123}};
  for (const int64_t shiftX : {int64_t{kMax} - 1000, int64_t{kMin} + 1000, int64_t{0}}) {
    for (const int64_t shiftY : {int64_t{kMin} + 1000, int64_t{kMax} - 1000}) {
      for (std::size_t i = 0; i < std::size(tails); ++i) {
        for (const bool atEnd : {true, false}) {
          TPoint n1, n2, s1, s2;
          CalcArrow(tails[i], tips[i], n1, n2, atEnd);
          const auto shifted = [&](TGPPoint p) {
            return TGPPoint{static_cast<int>(p.X + shiftX), static_cast<int>(p.Y + shiftY)};
          };
          CalcArrow(shifted(tails[i]), shifted(tips[i]), s1, s2, atEnd);
          EXPECT_EQ(s1.X - shiftX, n1.X) << i;
          EXPECT_EQ(s1.Y - shiftY, n1.Y) << i;
          EXPECT_EQ(s2.X - shiftX, n2.X) << i;
          EXPECT_EQ(s2.Y - shiftY, n2.Y) << i;
        }
      }
    }
  }
}

struct TMoveCase {
  const char* Name;
  TMyPoint P;
  TMyRect Origin, Bound;
  float Angle;
  TPoint Expected;
};

TEST(PointWithItsObject, APointCarriedBeyondTheRangeStopsAtItsEnd) {
  const TMoveCase cases[] = {
      // Moved so that its frame's centre would lie past the end.
      {"moved to the end", {15, 25}, {10, 20, 100, 50}, {kMax - 10, 70, 100, 50}, 0, {kMax - 5, 75}},
      {"moved past the end", {100, 25}, {10, 20, 100, 50}, {kMax - 10, 70, 100, 50}, 0, {kMax, 75}},
      {"moved past the start", {10, 20}, {100, 200, 100, 50}, {kMin + 10, kMin, 100, 50}, 0, {kMin, kMin}},
      {"doubled past the end", {110, 45}, {10, 20, 100, 50}, {kMax - 100, 20, 200, 100}, 0, {kMax, 70}},
      // A stored point at one end, its frame at the other.
      {"across the range, no width", {kMax, 0}, {kMin, 0, 0, 10}, {0, 0, 0, 10}, 0, {kMax, 0}},
      {"across the range, scaled", {kMax, 0}, {kMin, 0, 1, 1}, {0, 0, 65535, 1}, 0, {kMax, 0}},
      {"across the range, backwards", {kMin, 5}, {kMax, 0, 0, 0}, {0, 0, 0, 0}, 0, {kMin, 5}},
      // Turned half about a centre at the end.
      {"turned past the end",
       {kMax - 10, 0},
       {kMax - 10, 0, 20, 20},
       {kMax - 10, 0, 20, 20},
       180,
       {kMax, 20}},
  };
  TModifyEvent R;
  for (const TMoveCase& c : cases) {
    R.BoundRF = c.Bound;
    R.Angle = c.Angle;
    const TPoint p = html5::MoveWithObject(c.P, c.Origin, R);
    EXPECT_EQ(p, c.Expected) << c.Name << ": " << p.X << "," << p.Y;
  }
}

TEST(PointWithItsObject, AnObjectNearTheEndMovesLikeOneNearTheOrigin) {
  // The cases of the ordinary range, all shifted near an end of the range.
  const TMoveCase cases[] = {
      {"moved", {15, 25}, {10, 20, 100, 50}, {110, 70, 100, 50}, 0, {115, 75}},
      {"doubled", {60, 45}, {10, 20, 100, 50}, {10, 20, 200, 100}, 0, {110, 70}},
      {"turned a right angle", {110, 45}, {10, 20, 100, 50}, {10, 20, 100, 50}, 90, {60, 95}},
      {"no width", {50, 30}, {50, 10, 0, 40}, {80, 10, 0, 80}, 0, {80, 50}},
  };
  TModifyEvent R;
  for (const int shift : {kMax - 1000, kMin + 1000}) {
    for (const TMoveCase& c : cases) {
      R.BoundRF = {c.Bound.X + shift, c.Bound.Y + shift, c.Bound.Width, c.Bound.Height};
      R.Angle = c.Angle;
      const TMyRect origin{c.Origin.X + shift, c.Origin.Y + shift, c.Origin.Width, c.Origin.Height};
      const TPoint p = html5::MoveWithObject({c.P.X + shift, c.P.Y + shift}, origin, R);
      EXPECT_EQ(p, (TPoint{c.Expected.X + shift, c.Expected.Y + shift})) << c.Name << " shifted by " << shift;
    }
  }
}

TEST_F(Html5Lesson, AnArrowAtTheRangeEndIsDrawnThereByTheWebReplay) {
  Visit(TEventKind::ekStartRec, 0, u"w_240102120000001");
  Object(
      {TEventKind::ekEArrow, 1.5f, u"w_240102120000001", {kMax - 10, 0, 10, 0}, {kMax, 0}, {kMax - 10, 0}});
  Object({TEventKind::ekBArrow, 2.0f, u"w_240102120000001", {0, kMin, 0, 10}, {0, kMin + 10}, {0, kMin}});
  const auto files = Build();
  const THtml5File* script = File(files, "0.js");
  ASSERT_NE(script, nullptr);
  const std::string max = std::to_string(kMax), min = std::to_string(kMin);
  EXPECT_TRUE(HasLine(script, "var xArr = new Array(" + max + ", " + std::to_string(kMax - 10) + ", " + max +
                                  ", " + max + ");"));
  EXPECT_TRUE(HasLine(script, "var yArr = new Array(0, 0, -15, 15);"));
  // The upright arrow is shorter than its heads: the end head stands
  // behind its tail, the start head stops at the top end.
  EXPECT_TRUE(HasLine(script, "var yArr = new Array(" + std::to_string(kMin + 10) + ", " + min + ", " +
                                  std::to_string(kMin + 20) + ", " + std::to_string(kMin + 20) + ", " + min +
                                  ", " + min + ");"));
}

TEST_F(Html5Lesson, ATitleWithLineBreaksAndControlsStaysOneLineOfThePage) {
  Visit(TEventKind::ekStartRec, 0, u"w_240102120000001");
  const auto files = Build(std::u16string(u"Week 3\r\nFractions\0\x7F<b>", 22));
  const THtml5File* page = File(files, "main.php");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(HasLine(page, "<title>Week 3  Fractions  &lt;b&gt;</title>"));
  for (const std::string& line : page->Lines)
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
}

}  // namespace
}  // namespace veltra::test
