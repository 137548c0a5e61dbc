// Drawing what a damaged or hostile file recorded: free-eraser points at
// the ends of the coordinate range, cuts that name erasers and objects that
// are not there, masters kept in another slot's list. The page is drawn,
// without overflow and in bounded time, and what the file really holds is
// drawn as it would be from a sound file.
#include <gtest/gtest.h>

#include <climits>

#include "board/canvas/PageRender.h"
#include "board/render/Documents.h"

namespace veltra::test {
namespace {

class HostileDraw : public TPageFixture {};

TSampleObject Block(int x, int y, int w, int h) {
  TSampleObject o;
  o.Kind = TEventKind::ekFillRect;
  o.Bound = {x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
  o.Start = {x, y};
  o.End = {x + w, y + h};
  return o;
}

TEST_F(HostileDraw, EraserPointsAtTheEndsOfTheRangeCutNothingAndCostNothing) {
  TEventDetail& object = AddObject(Block(40, 40, 120, 120));
  // Steps across the whole 32-bit range: no eraser made them.
  const uint16_t wild =
      AddEraser(0, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 0}, {0, INT_MAX}}, 30);
  AddErased(0, object, wild, 30);
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));
  EXPECT_TRUE(Near(page.PixelS(45, 45), kRed32));
}

TEST_F(HostileDraw, AStrokeThatComesBackIntoThePageStillCutsWhereItRuns) {
  TEventDetail& object = AddObject(Block(40, 40, 120, 120));
  // A wild jump first, then a real rub across the middle.
  const uint16_t id = AddEraser(0, {{INT_MIN, 0}, {20, 100}, {180, 100}}, 10);
  AddErased(0, object, id, 10);
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_EQ(page.PixelS(100, 100), kWhite32);
  EXPECT_TRUE(Near(page.PixelS(100, 60), kRed32));
}

TEST_F(HostileDraw, CutsNamingMissingOrDeletedErasersAreIgnored) {
  TEventDetail& object = AddObject(Block(40, 40, 120, 120));
  AddErased(0, object, 999, 30);  // no such eraser
  const uint16_t gone = AddEraser(0, {{20, 100}, {180, 100}}, 30);
  DetailLists[0].back()->Deleted = true;
  AddErased(0, object, gone, 30);
  AddErased(3, object, gone, 30);  // a slot that holds no eraser of that id
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 100), kRed32));
}

TEST_F(HostileDraw, AMasterInAnotherSlotsListDrawsWithItsOwnSlotsDetailAndPoints) {
  TSampleObject pen;
  pen.Kind = TEventKind::ekFree;
  pen.Slot = 2;
  pen.Bound = {20, 60, 160, 0};
  pen.PenWidth = 6;
  const uint16_t id = AddObject(pen).EventID;
  AddStroke(2, id, Line({20, 60}, {180, 60}));
  // The master moved to slot 0's list keeps naming slot 2.
  MasterLists[0].push_back(std::move(MasterLists[2].back()));
  MasterLists[2].pop_back();
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_TRUE(Near(page.PixelS(100, 60), kRed32));
}

TEST_F(HostileDraw, AMasterNamingASlotBeyondTheTenIsNotDrawn) {
  AddObject(Block(40, 40, 120, 120));
  MasterLists[0].back()->TouchIndex = 200;
  TObjectPainter().DrawObjects(page, 0);
  EXPECT_EQ(page.PixelS(100, 100), kWhite32);
}

}  // namespace
}  // namespace veltra::test
