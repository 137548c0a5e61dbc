// The document's list of pen points (TPenPointList) reads as a vector of
// points while keeping them in blocks: appending never moves a point the
// kept picture may be looking at, erasing closes the gap across blocks as a
// vector would, its stamp tells every change but an append, and emptying it
// gives its blocks back.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra::test {
namespace {

// Builds pen points whose fields follow from their index and checks the list against them, or
// against a vector put through the same operations. Sizes are counted from the list's own block
// length, so the points spill past a block's end whatever that length is. Stamps and addresses are
// read before an operation and compared after it, so they must be taken first.
constexpr std::size_t kBlock = TPenPointList::kBlockRecords;

// A hundred points in a row share an EventID, and the first of them is the press. Index 250 gives
// EventID 2, mobMove, oP {250, -250} and mP {251, 7}.
TFreePenPoints Numbered(std::size_t i) {
  TFreePenPoints p;
  p.EventID = static_cast<uint16_t>(i / 100);
  p.MouseAction = i % 100 == 0 ? TMouseBtn::mobDown : TMouseBtn::mobMove;
  p.MediaPos = static_cast<float>(i);
  p.oP = {static_cast<int32_t>(i), -static_cast<int32_t>(i)};
  p.mP = {static_cast<int32_t>(i) + 1, 7};
  return p;
}

// The list and a vector of the same points, side by side.
struct TBoth {
  TPenPointList List;
  std::vector<TFreePenPoints> Vector;
  explicit TBoth(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      List.push_back(Numbered(i));
      Vector.push_back(Numbered(i));
    }
  }
  [[nodiscard]] bool Same() const {
    // The sizes must be compared first: std::equal takes its length from the list alone and would
    // read past the end of a shorter vector.
    return List.size() == Vector.size() && std::equal(List.begin(), List.end(), Vector.begin());
  }
};

TEST(BlockList, AppendingLeavesEveryPointWhereItWasAndKeepsTheStamp) {
  TPenPointList list;
  for (std::size_t i = 0; i < kBlock + 3; ++i) list.push_back(Numbered(i));
  // Both ends of the first block, the start of the second, and the last point so far, which sits
  // in a partly filled block.
  const std::vector<std::size_t> watched{0, 1, kBlock - 1, kBlock, kBlock + 2};
  std::vector<const TFreePenPoints*> places;
  for (std::size_t i : watched) places.push_back(&list[i]);
  const auto stamp = list.Stamp();
  for (std::size_t i = kBlock + 3; i < 3 * kBlock + 5; ++i) list.push_back(Numbered(i));
  for (std::size_t k = 0; k < watched.size(); ++k) {
    EXPECT_EQ(&list[watched[k]], places[k]) << watched[k];
    EXPECT_EQ(list[watched[k]], Numbered(watched[k]));
  }
  EXPECT_EQ(list.Stamp(), stamp);
  ASSERT_EQ(list.size(), 3 * kBlock + 5);
  EXPECT_EQ(list.back(), Numbered(3 * kBlock + 4));
  std::size_t i = 0;
  for (const TFreePenPoints& p : list) ASSERT_EQ(p, Numbered(i++));
}

TEST(BlockList, ErasingClosesTheGapAsAVectorDoes) {
  struct TCase {
    const char* name;
    std::size_t first, last;
  };
  // Two full blocks and ten points in a third, so a range can end inside a block, cross one or
  // empty one.
  const std::size_t n = 2 * kBlock + 10;
  const TCase cases[] = {
      {"nothing", 5, 5},
      {"the first point", 0, 1},
      {"within a block", 100, 250},
      {"across a block's end", kBlock - 3, kBlock + 4},
      {"a whole block and more", 10, kBlock + 20},
      {"the tail, leaving a block empty", kBlock + 2, n},
      {"everything", 0, n},
  };
  for (const TCase& c : cases) {
    TBoth both(n);
    const auto stamp = both.List.Stamp();
    const auto at = both.List.erase(both.List.begin() + static_cast<std::ptrdiff_t>(c.first),
                                    both.List.begin() + static_cast<std::ptrdiff_t>(c.last));
    both.Vector.erase(both.Vector.begin() + static_cast<std::ptrdiff_t>(c.first),
                      both.Vector.begin() + static_cast<std::ptrdiff_t>(c.last));
    EXPECT_TRUE(both.Same()) << c.name;
    // The returned place is where the first point after the gap now stands, or the new end when
    // the tail went.
    EXPECT_EQ(at - both.List.begin(), static_cast<std::ptrdiff_t>(c.first)) << c.name;
    // The stamp must change exactly when the range holds something; for 5 to 5 it has to stay.
    EXPECT_EQ(both.List.Stamp() != stamp, c.first != c.last) << c.name;
    // Appending goes on after what is left.
    both.List.push_back(Numbered(99));
    both.Vector.push_back(Numbered(99));
    EXPECT_TRUE(both.Same()) << c.name;
  }
}

TEST(BlockList, TakingOutAStrokesPointsKeepsTheOthersInOrder) {
  TBoth both(2 * kBlock + 300);
  // For id 3 this matches EventIDs 3, 10, 17 and so on: points 300 to 399, 1000 to 1099, making
  // many separate gaps in one pass.
  const auto ofStroke = [](uint16_t id) { return [id](const TFreePenPoints& p) { return p.EventID % 7 == id; }; };
  const auto stamp = both.List.Stamp();
  const std::size_t gone = erase_if(both.List, ofStroke(3));
  EXPECT_EQ(gone, std::erase_if(both.Vector, ofStroke(3)));
  EXPECT_GT(gone, 0u);
  EXPECT_TRUE(both.Same());
  EXPECT_NE(both.List.Stamp(), stamp);
  // Nothing to take out: nothing changes.
  const auto kept = both.List.Stamp();
  EXPECT_EQ(erase_if(both.List, ofStroke(3)), 0u);
  EXPECT_TRUE(both.Same());
  EXPECT_EQ(both.List.Stamp(), kept);
}

TEST(BlockList, StandardAlgorithmsWorkOnItsPlaces) {
  TBoth both(kBlock + 50);
  // Many points tie: indexes 0 and 13 have mP.X 1 and 14, both leaving 1. Only a stable sort must
  // order such ties alike in both containers.
  const auto byDistance = [](const TFreePenPoints& a, const TFreePenPoints& b) { return a.mP.X % 13 < b.mP.X % 13; };
  std::stable_sort(both.List.begin(), both.List.end(), byDistance);
  std::stable_sort(both.Vector.begin(), both.Vector.end(), byDistance);
  EXPECT_TRUE(both.Same());
  const auto found = std::find_if(both.List.begin(), both.List.end(),
                                  [](const TFreePenPoints& p) { return p.EventID == 120; });
  ASSERT_NE(found, both.List.end());
  // Brings the last point to the found place and shifts the rest one along, across the block's end
  // if it lies between.
  std::rotate(found, both.List.end() - 1, both.List.end());
  const auto there = std::find_if(both.Vector.begin(), both.Vector.end(),
                                  [](const TFreePenPoints& p) { return p.EventID == 120; });
  std::rotate(there, both.Vector.end() - 1, both.Vector.end());
  EXPECT_TRUE(both.Same());
  const TPenPointList& constant = both.List;
  // Points 300 to 399 carry EventID 3; sorting and rotating reorder them but lose none.
  EXPECT_EQ(std::count_if(constant.begin(), constant.end(), [](const TFreePenPoints& p) { return p.EventID == 3; }),
            100);
}

TEST(BlockList, MovingOrEmptyingAListLeavesAnEmptyOneWithANewStamp) {
  TPenPointList list;
  for (std::size_t i = 0; i < kBlock + 1; ++i) list.push_back(Numbered(i));
  const TFreePenPoints* first = &list.front();
  const auto stamp = list.Stamp();
  TPenPointList moved = std::move(list);
  EXPECT_EQ(&moved.front(), first) << "the points themselves stay where they are";
  EXPECT_EQ(moved.size(), kBlock + 1);
  EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
  EXPECT_NE(list.Stamp(), stamp);
  // Both lists need a new stamp, or whoever remembered the old one would take either for
  // unchanged.
  EXPECT_NE(moved.Stamp(), stamp);
  list.push_back(Numbered(4));
  EXPECT_EQ(list.front(), Numbered(4));
  const auto before = moved.Stamp();
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_NE(moved.Stamp(), before);
  moved.push_back(Numbered(8));
  EXPECT_EQ(moved.back(), Numbered(8));
  EXPECT_EQ(moved.size(), 1u);
}

}  // namespace
}  // namespace veltra::test
