// A page's pen points cost little more than what they hold: the document's
// lists keep them by value, the heap is asked for them a block at a time,
// and the memory goes back when the document is emptied. A point owned on
// its own is made in the points' store, again where one was freed. What the
// heap hands out is counted (not the resident size, which other tests in
// the process move).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Bytes the heap has handed out and not taken back.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// Five of the store's blocks, twenty of a list's.
constexpr int kPoints = 5 * 65536;

TFreePenPoints PointNumber(int i) {
  TFreePenPoints p;
  p.EventID = static_cast<uint16_t>(i / 100);
  p.MouseAction = i % 100 == 0 ? TMouseBtn::mobDown : TMouseBtn::mobMove;
  p.MediaPos = static_cast<float>(i) * 0.25f;
  p.Press = static_cast<float>(i % 7);
  p.oP = {i % 1920, i % 1080};
  p.mP = {i % 1920 + 3, i % 1080 - 2};
  return p;
}

TEST(PenPointStore, APageOfPointsCostsLittleMoreThanTheirFields) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer keeps its own count of the heap";
  ResetEventLists();
  TPenPointList& list = FreePenLists[3];
  const double before = HeapInUse();
  for (int i = 0; i < kPoints; ++i) list.push_back(PointNumber(i));
  const double perPoint = (HeapInUse() - before) / kPoints;
  // The 28 bytes of the point and a page a block at most, nothing reserved
  // beforehand. Owned one by one, a point cost 8 more for its owner's
  // pointer, and the general heap gave 48 besides.
  EXPECT_LE(perPoint, 28.5) << "bytes a point";
  for (int i = 0; i < kPoints; i += 997) EXPECT_EQ(list[static_cast<std::size_t>(i)], PointNumber(i)) << i;
  ResetEventLists();
}

TEST(PenPointStore, APointOwnedOnItsOwnCostsLittleMoreThanItsFields) {
  if (kSanitized) GTEST_SKIP() << "under the address sanitizer every point comes from the general heap";
  std::vector<std::unique_ptr<TFreePenPoints>> list;
  list.reserve(kPoints);
  const double before = HeapInUse();
  for (int i = 0; i < kPoints; ++i) list.push_back(std::make_unique<TFreePenPoints>(PointNumber(i)));
  // The 28 bytes of the point (its owner's pointer was reserved before);
  // the general heap gave 48.
  EXPECT_LE((HeapInUse() - before) / kPoints, 29.0) << "bytes a point";
  for (int i = 0; i < kPoints; i += 997) EXPECT_EQ(*list[static_cast<std::size_t>(i)], PointNumber(i)) << i;
}

TEST(PenPointStore, PointsMadeWhereOthersWereFreedKeepTheirOwnValues) {
  ResetEventLists();
  std::vector<std::unique_ptr<TFreePenPoints>> points;
  for (int i = 0; i < 20000; ++i) points.push_back(std::make_unique<TFreePenPoints>(PointNumber(i)));
  // Every third point deleted (strokes erased), then as many new ones made.
  for (std::size_t i = 0; i < points.size(); i += 3) points[i].reset();
  for (std::size_t i = 0; i < points.size(); i += 3)
    points[i] = std::make_unique<TFreePenPoints>(PointNumber(-static_cast<int>(i)));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int number = i % 3 == 0 ? -static_cast<int>(i) : static_cast<int>(i);
    ASSERT_EQ(*points[i], PointNumber(number)) << i;
  }
  // A type made from a point (as the player's) is its own size and lives
  // beside them.
  struct TMarked : TFreePenPoints {
    bool Drawn = true;
  };
  auto marked = std::make_unique<TMarked>();
  marked->mP = {5, 6};
  points.clear();
  EXPECT_EQ(marked->mP, (TMyPoint{5, 6}));
  EXPECT_TRUE(marked->Drawn);
}

TEST(PenPointStore, EmptyingTheDocumentGivesThePointsMemoryBack) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer keeps its own count of the heap";
  ResetEventLists();
  const double before = HeapInUse();
  for (int i = 0; i < kPoints; ++i) FreePenLists[i % kSlotCount].push_back(PointNumber(i));
  EXPECT_GE(HeapInUse() - before, 28.0 * kPoints);
  ResetEventLists();
  EXPECT_LT(HeapInUse() - before, 64 * 1024.0);
  // The points' store gives its blocks back too.
  {
    std::vector<std::unique_ptr<TFreePenPoints>> owned;
    for (int i = 0; i < kPoints; ++i) owned.push_back(std::make_unique<TFreePenPoints>(PointNumber(i)));
  }
  EXPECT_LT(HeapInUse() - before, 64 * 1024.0);
}

}  // namespace
}  // namespace veltra::test
