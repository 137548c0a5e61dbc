// The arrow heads of the older lessons' note pictures at the ends of the
// 32-bit coordinate range: a barb that would lie beyond the range stops at
// its end instead of wrapping to the far side of the note, and an arrow
// anywhere inside the range has the barbs it has near the origin, moved.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "player/uDrawNoteList41.h"

namespace veltra::test {
namespace {

using player41::CalcArrow41;

constexpr int kMax = INT32_MAX, kMin = INT32_MIN;

struct TArrowCase {
  const char* Name;
  TGPPoint dp, mp;
  bool EArrow;
  TPoint Pt1, Pt2;
};

TEST(ArrowHead41AtTheRangeEnd, BarbsBeyondTheRangeStopAtItsEnd) {
  const TArrowCase cases[] = {
      // An ordinary arrow: twenty back from the tip, fifteen to either side.
      {"level, near the origin", {0, 0}, {100, 0}, true, {80, 15}, {80, -15}},
      {"start head near the origin", {0, 0}, {100, 0}, false, {20, -15}, {20, 15}},
      // Ten long, pointing left from the right end: the head reaches back
      // behind the tail, ten beyond the range.
      {"left from the right end", {kMax, 0}, {kMax - 10, 0}, true, {kMax, -15}, {kMax, 15}},
      {"start head at the right end", {kMax - 10, 0}, {kMax, 0}, false, {kMax, -15}, {kMax, 15}},
      // Ten long, pointing right from the left end.
      {"right from the left end", {kMin, 0}, {kMin + 10, 0}, true, {kMin, 15}, {kMin, -15}},
      // Downwards from the top end: the barbs stand ten above it.
      {"down from the top end", {0, kMin}, {0, kMin + 10}, true, {-15, kMin}, {15, kMin}},
      // Upwards from the bottom end: the barbs stand ten below it.
      {"up from the bottom end", {0, kMax}, {0, kMax - 10}, true, {15, kMax}, {-15, kMax}},
      // A barb to the side of a level arrow along the bottom or the top end.
      {"along the bottom end", {0, kMax}, {100, kMax}, true, {80, kMax}, {80, kMax - 15}},
      {"along the top end", {0, kMin}, {100, kMin}, true, {80, kMin + 15}, {80, kMin}},
  };
  for (const TArrowCase& c : cases) {
    TPoint p1, p2;
    CalcArrow41(c.dp, c.mp, p1, p2, c.EArrow);
    EXPECT_EQ(p1, c.Pt1) << c.Name << ": " << p1.X << "," << p1.Y;
    EXPECT_EQ(p2, c.Pt2) << c.Name << ": " << p2.X << "," << p2.Y;
  }
}

TEST(ArrowHead41AtTheRangeEnd, AnArrowAcrossTheWholeRangeHasItsBarbsNearItsTip) {
  // From one corner of the range to the other: the head is twenty back
  // from the far corner (within the float length's rounding), never near
  // the start.
  for (const bool atEnd : {true, false}) {
    SCOPED_TRACE(atEnd ? "end head" : "start head");
    TPoint p1, p2;
    CalcArrow41({kMin, kMin}, {kMax, kMax}, p1, p2, atEnd);
    const int64_t tip = atEnd ? kMax : kMin;
    for (const TPoint& p : {p1, p2})
      for (const int v : {p.X, p.Y}) EXPECT_LE(std::llabs(v - tip), 600) << v;
  }
}

TEST(ArrowHead41AtTheRangeEnd, AnArrowNearTheEndIsTheArrowNearTheOriginMoved) {
  const TGPPoint tails[] = {{0, 0}, {0, 0}, {10, 10}, {0, 0}, {-40, 7}};
  const TGPPoint tips[] = {{100, 0}, {10, 0}, {10, 110}, {100, 100}, {-400, -123}};
  for (const int64_t shiftX : {int64_t{kMax} - 1000, int64_t{kMin} + 1000, int64_t{0}}) {
    for (const int64_t shiftY : {int64_t{kMin} + 1000, int64_t{kMax} - 1000}) {
      for (std::size_t i = 0; i < std::size(tails); ++i) {
        for (const bool atEnd : {true, false}) {
          SCOPED_TRACE(testing::Message() << "arrow " << i << " shifted by " << shiftX << "," << shiftY
                                          << (atEnd ? ", end head" : ", start head"));
          TPoint n1, n2, s1, s2;
          CalcArrow41(tails[i], tips[i], n1, n2, atEnd);
          const auto shifted = [&](TGPPoint p) {
            return TGPPoint{static_cast<int>(p.X + shiftX), static_cast<int>(p.Y + shiftY)};
          };
          CalcArrow41(shifted(tails[i]), shifted(tips[i]), s1, s2, atEnd);
          EXPECT_EQ(s1.X - shiftX, n1.X);
          EXPECT_EQ(s1.Y - shiftY, n1.Y);
          EXPECT_EQ(s2.X - shiftX, n2.X);
          EXPECT_EQ(s2.Y - shiftY, n2.Y);
        }
      }
    }
  }
}

}  // namespace
}  // namespace veltra::test
