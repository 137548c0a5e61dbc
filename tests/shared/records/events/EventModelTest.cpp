// The event model's routines: scaling of note coordinates with halves to
// even, rotation, the per-slot look-ups, selection frames and bounds.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "shared/uEvent_43.h"

namespace veltra {
namespace {

// The lists used here are globals shared by all tests of the program, so they are reset on both
// sides of each test. Leftover masters would change the event ids, and leftover details could be
// found by a look-up.
class EventModel : public ::testing::Test {
 protected:
  void SetUp() override { ResetEventLists(); }
  void TearDown() override { ResetEventLists(); }

  // The list owns the event; the returned pointer is only borrowed. It survives further additions,
  // because growing the vector moves the unique_ptr and not the object, but it dangles once the
  // lists are reset.
  static TEventMaster* AddMaster(int slot, uint16_t eventID) {
    auto em = std::make_unique<TEventMaster>();
    em->EventID = eventID;
    em->TouchIndex = static_cast<uint8_t>(slot);
    em->Kind = TEventKind::ekRect;
    MasterLists[slot].push_back(std::move(em));
    return MasterLists[slot].back().get();
  }

  // The default note size of 100 x 100 keeps the arithmetic simple: a canvas of 100 leaves
  // coordinates as they are, and one of 200 doubles them. The same ownership rule applies as for
  // AddMaster.
  static TEventDetail* AddDetail(int slot, uint16_t eventID, TMyRect bound = {0, 0, 10, 10},
                                 uint16_t noteW = 100, uint16_t noteH = 100) {
    auto d = std::make_unique<TEventDetail>();
    d->EventID = eventID;
    d->OriginRF = bound;
    d->BoundRF = bound;
    d->NoteWidth = noteW;
    d->NoteHeight = noteH;
    DetailLists[slot].push_back(std::move(d));
    return DetailLists[slot].back().get();
  }
};

// ---------------------------------------------------------------- scaling

struct ScaleCase {
  // Expected is Value * Canvas / Note, with exact halves going to the even neighbour.
  int Canvas, Value, Note, Expected;
};

// Ordinary rounding away from zero would turn 2.5 into 3 and -2.5 into -3, so those rows tell the
// two rules apart, while 1.5 and 3.5 agree under both. In the last row 60000 * 60000 =
// 3,600,000,000 exceeds a signed 32-bit integer before the division brings it back to 90000.
TEST_F(EventModel, ScaledPointsRoundHalvesToEven) {
  const ScaleCase cases[] = {
      {3, 1, 2, 2},                  // 1.5
      {5, 1, 2, 2},                  // 2.5
      {7, 1, 2, 4},                  // 3.5
      {5, -1, 2, -2},                // -2.5
      {1920, 1000, 1024, 1875},      // exact
      {1366, 7, 1024, 9},            // 9.337...
      {60000, 60000, 40000, 90000},  // the product needs more than 32 bits
  };
  for (const ScaleCase& c : cases) {
    // X scales by the widths, Y by the heights: give Y other sizes.
    const TPoint expected{c.Expected, c.Value};
    EXPECT_EQ(ScaleMyPoint(c.Canvas, 10, MakeMyPoint(c.Value, c.Value), c.Note, 10), expected) << c.Canvas;
    EXPECT_EQ(ScalePoint(c.Canvas, 10, TPoint{c.Value, c.Value}, c.Note, 10), expected) << c.Canvas;
    EXPECT_EQ(ScaleGPPoint(c.Canvas, 10, TGPPoint{c.Value, c.Value}, c.Note, 10), expected) << c.Canvas;
    // The same case with the axes swapped: X now scales by 10 / 10 and stays, so a routine that
    // mixed up widths and heights would fail here.
    EXPECT_EQ(ScaleMyPoint(10, c.Canvas, MakeMyPoint(c.Value, c.Value), 10, c.Note),
              (TPoint{c.Value, c.Expected}));
  }
}

// The coordinates come back as floats but with whole values, unlike the rectangle version below,
// which keeps fractions.
TEST_F(EventModel, ScaledFloatPointsHoldRoundedValues) {
  EXPECT_EQ(ScaleGPPointF(2, 2, TGPPointF{1.25f, 1.75f}, 1, 1), (TGPPointF{2.0f, 4.0f}));  // 2.5, 3.5
  EXPECT_EQ(ScaleGPPointF(3, 1, TGPPointF{-0.5f, 7.0f}, 1, 2), (TGPPointF{-2.0f, 4.0f}));  // -1.5, 3.5
}

TEST_F(EventModel, ScaledRectangleIsNotRounded) {
  // X and Width scale by 3 / 2, Y and Height by 5 / 4, hence 3 * 1.5 = 4.5 and 2 * 1.25 = 2.5.
  const TGPRectF r = ScaleMyRect(3, 5, TMyRect{1, 1, 3, 2}, 2, 4);
  EXPECT_EQ(r, (TGPRectF{1.5f, 1.25f, 4.5f, 2.5f}));
  const TGPRectF big = ScaleMyRect(60000, 60000, TMyRect{60000, 0, 65535, 0}, 40000, 1);
  EXPECT_FLOAT_EQ(big.X, 90000.0f);
  EXPECT_FLOAT_EQ(big.Width, 98302.5f);
}

// A stored note size of 0 exists only in damaged files; it must not divide.
TEST_F(EventModel, ZeroNoteSizeLeavesTheAxisUnscaled) {
  // Each axis is handled by itself: X has note size 0 and keeps 30, while Y still scales to 40 *
  // 1080 / 540 = 80.
  EXPECT_EQ(ScaleMyPoint(1920, 1080, MakeMyPoint(30, 40), 0, 540), (TPoint{30, 80}));
  EXPECT_EQ(ScaleMyRect(1920, 1080, TMyRect{1, 2, 3, 4}, 960, 0), (TGPRectF{2.0f, 2.0f, 6.0f, 4.0f}));
}

// ---------------------------------------------------------------- rotation

TEST_F(EventModel, RotatePointTurnsClockwiseOnTheScreen) {
  // Y grows downwards, so a positive angle takes (10, 0) to (0, 10). Results are rounded to whole
  // pixels: at 30 degrees the offset (50, 0) becomes (43.3, 25), which gives (93, 75) around the
  // centre (50, 50).
  struct Case {
    TPoint Point, Centre;
    float Angle;
    TPoint Expected;
  };
  const Case cases[] = {
      {{10, 0}, {0, 0}, 0.0f, {10, 0}},       {{10, 0}, {0, 0}, 90.0f, {0, 10}},
      {{10, 0}, {0, 0}, 180.0f, {-10, 0}},    {{10, 0}, {0, 0}, -90.0f, {0, -10}},
      {{6, 5}, {5, 5}, 90.0f, {5, 6}},        {{10, 0}, {0, 0}, 45.0f, {7, 7}},
      {{100, 50}, {50, 50}, 30.0f, {93, 75}},
  };
  for (const Case& c : cases) EXPECT_EQ(RotatePoint(c.Point, c.Centre, c.Angle), c.Expected) << c.Angle;
}

// ---------------------------------------------------------------- look-ups

TEST_F(EventModel, FindEventDetailSearchesOnlyTheMastersSlot) {
  EXPECT_EQ(FindEventDetail(nullptr), nullptr);
  TEventDetail* otherSlot = AddDetail(2, 5);
  AddDetail(3, 4);
  // Two details in slot 3 carry id 5, and the earlier one in the list must win. The one in slot 2
  // shows that an id means nothing without its slot.
  TEventDetail* first = AddDetail(3, 5);
  AddDetail(3, 5);
  TEventMaster* em = AddMaster(3, 5);
  EXPECT_EQ(FindEventDetail(em), first);
  EXPECT_NE(FindEventDetail(em), otherSlot);

  TEventMaster* lonely = AddMaster(3, 6);
  EXPECT_EQ(FindEventDetail(lonely), nullptr);
}

TEST_F(EventModel, LookupsRefuseSlotsOutsideTheDocument) {
  // A detail with the wanted id sits in slot 0, so falling back to that slot for a bad index would
  // be noticed. TouchIndex comes from the event itself and must be checked before it indexes the
  // lists.
  AddDetail(0, 5);
  TEventMaster em;
  em.EventID = 5;
  em.TouchIndex = 10;
  EXPECT_EQ(FindEventDetail(&em), nullptr);
  TModifyEvent me;
  me.DetailID = 5;
  me.TouchIndex = 255;
  EXPECT_EQ(FindModifiedDetail(&me), nullptr);
}

TEST_F(EventModel, FindModifiedDetailUsesTheSnapshotsSlotAndDetailID) {
  AddDetail(0, 7);
  TEventDetail* wanted = AddDetail(2, 7);
  TModifyEvent me;
  me.DetailID = 7;
  me.TouchIndex = 2;
  EXPECT_EQ(FindModifiedDetail(&me), wanted);
  me.DetailID = 8;
  EXPECT_EQ(FindModifiedDetail(&me), nullptr);
  EXPECT_EQ(FindModifiedDetail(nullptr), nullptr);
}

TEST_F(EventModel, FindErasedDetailLooksForTheEraserInTheGivenSlot) {
  // This detail matches the sub-record's own EventID, 1. Finding it would mean the search used the
  // wrong field, since EraseID is the key.
  AddDetail(0, 1);
  TEventDetail* inSlot0 = AddDetail(0, 8);
  TEventDetail* inSlot3 = AddDetail(3, 8);
  TEventDetailSub sub;
  sub.EventID = 1;
  sub.EraseID = 8;
  EXPECT_EQ(FindErasedDetail(&sub), inSlot0);  // callers without a slot search slot 0
  EXPECT_EQ(FindErasedDetail(&sub, 3), inSlot3);
  EXPECT_EQ(FindErasedDetail(&sub, 9), nullptr);
  EXPECT_EQ(FindErasedDetail(&sub, 10), nullptr);
  EXPECT_EQ(FindErasedDetail(&sub, -1), nullptr);
  EXPECT_EQ(FindErasedDetail(nullptr, 3), nullptr);
  sub.EraseID = 9;
  EXPECT_EQ(FindErasedDetail(&sub, 3), nullptr);
}

// ---------------------------------------------------------------- event ids

TEST_F(EventModel, NextEventIDIsTheMasterCountUntilTheSixteenBitsAreUsedUp) {
  EXPECT_EQ(NextEventID(4), std::optional<uint16_t>(0));
  AddMaster(4, 0);
  EXPECT_EQ(NextEventID(4), std::optional<uint16_t>(1));
  EXPECT_EQ(NextEventID(5), std::optional<uint16_t>(0));  // every slot counts its own
  EXPECT_EQ(NextEventID(-1), std::nullopt);
  EXPECT_EQ(NextEventID(kSlotCount), std::nullopt);

  // A slot holding 65 535 masters takes one more, with the last id; at
  // 65 536 a further id would repeat id 0.
  auto& masters = MasterLists[2];
  // resize fills the slot with null pointers, which works because NextEventID needs only the size
  // of the list and must not look into the entries.
  masters.resize(kMaxSlotEvents - 1);
  EXPECT_EQ(NextEventID(2), std::optional<uint16_t>(65535));
  masters.push_back(nullptr);
  EXPECT_EQ(NextEventID(2), std::nullopt);
  masters.push_back(nullptr);  // lists read from a damaged file may hold more
  EXPECT_EQ(NextEventID(2), std::nullopt);
  EXPECT_EQ(NextEventID(1), std::optional<uint16_t>(0));
}

// ---------------------------------------------------------------- selection

TEST_F(EventModel, DotSizedObjectsAndMastersWithoutDetailCannotBeSelected) {
  // One side of zero is enough to refuse an object, so width and height are each tried. Master 3
  // has no detail at all. Every refusal is silent and leaves the list empty.
  AddDetail(0, 1, TMyRect{5, 5, 0, 3});
  AddDetail(0, 2, TMyRect{5, 5, 3, 0});
  AddSelection(100, 100, AddMaster(0, 1));
  AddSelection(100, 100, AddMaster(0, 2));
  AddSelection(100, 100, AddMaster(0, 3));
  AddSelection(100, 100, nullptr);
  EXPECT_TRUE(SelectionList.empty());
}

TEST_F(EventModel, UnrotatedFrameIsFivePixelsLargerThanTheScaledBounds) {
  AddDetail(4, 1, TMyRect{100, 50, 200, 100}, 1000, 500);
  TEventMaster* em = AddMaster(4, 1);
  AddSelection(2000, 1000, em);
  ASSERT_EQ(SelectionList.size(), 1u);
  const TSelEMInfo& sel = *SelectionList[0];
  // Both axes scale by 2, so the bounds become (200, 100) to (600, 300), and 5 pixels are added on
  // every side after scaling. Corners run from the top left clockwise. OldRF keeps the unscaled
  // note coordinates.
  const std::array<TPoint, 4> frame = {TPoint{195, 95}, TPoint{605, 95}, TPoint{605, 305}, TPoint{195, 305}};
  EXPECT_EQ(sel.ModifyRPts, frame);
  EXPECT_EQ(sel.tmpRPts, frame);
  EXPECT_EQ(sel.OldRF, (TGPRectF{100, 50, 200, 100}));
  EXPECT_EQ(sel.EM, em);
  EXPECT_EQ(sel.Angle, 0.0f);
}

TEST_F(EventModel, FrameCornersRoundHalvesToEven) {
  AddDetail(0, 1, TMyRect{1, 1, 1, 1}, 2, 2);  // scaled: 2.5, 2.5, 2.5 x 2.5
  AddSelection(5, 5, AddMaster(0, 1));
  ASSERT_EQ(SelectionList.size(), 1u);
  // The margin is applied before rounding: 2.5 - 5 = -2.5 goes to -2, and 2.5 + 2.5 + 5 = 10 is
  // exact.
  const std::array<TPoint, 4> frame = {TPoint{-2, -2}, TPoint{10, -2}, TPoint{10, 10}, TPoint{-2, 10}};
  EXPECT_EQ(SelectionList[0]->ModifyRPts, frame);
}

TEST_F(EventModel, RotatedObjectGetsATurnedFrame) {
  TEventDetail* d = AddDetail(0, 1, TMyRect{10, 10, 20, 20});
  d->Angle = 90.0f;
  AddSelection(100, 100, AddMaster(0, 1));
  ASSERT_EQ(SelectionList.size(), 1u);
  // frame (5,5)-(35,35) turned a quarter about (20,20)
  const std::array<TPoint, 4> frame = {TPoint{35, 5}, TPoint{35, 35}, TPoint{5, 35}, TPoint{5, 5}};
  EXPECT_EQ(SelectionList[0]->ModifyRPts, frame);
}

// Left lies beyond right and top below bottom, so a caller can recognise an empty selection and
// must not use these values as a real rectangle.
TEST_F(EventModel, EmptySelectionHasInvertedBounds) {
  const TSelectionBounds b = GetSelectionBounds(1920, 1080);
  EXPECT_EQ(b.TopLeft, (TPoint{10000, 10000}));
  EXPECT_EQ(b.BottomRight, (TPoint{-10000, -10000}));
}

TEST_F(EventModel, SelectionBoundsCoverTheScaledFramesOfAllSlots) {
  TEventDetail* a = AddDetail(0, 1);
  // The bounds come from mRPts; the default rectangle given by AddDetail only lets the object be
  // selected. Doubled, this frame spans (20, 20) to (40, 40) and supplies the top edge, while the
  // other object supplies the remaining three.
  a->mRPts = {TGPPointF{10, 10}, TGPPointF{20, 10}, TGPPointF{20, 20}, TGPPointF{10, 20}};
  TEventDetail* b = AddDetail(6, 1);
  b->mRPts = {TGPPointF{-5, 30}, TGPPointF{50.25f, 30}, TGPPointF{50.25f, 61.25f}, TGPPointF{-5, 61.25f}};
  AddSelection(200, 200, AddMaster(0, 1));
  AddSelection(200, 200, AddMaster(6, 1));
  // Built by hand, since AddSelection refuses a master without a detail. The bounds routine has to
  // skip such an entry.
  auto orphan = std::make_unique<TSelEMInfo>();  // a master whose detail is gone
  TEventMaster* lost = AddMaster(5, 9);
  orphan->EM = lost;
  SelectionList.push_back(std::move(orphan));
  const TSelectionBounds bounds = GetSelectionBounds(200, 200);
  EXPECT_EQ(bounds.TopLeft, (TPoint{-10, 20}));
  EXPECT_EQ(bounds.BottomRight, (TPoint{100, 122}));  // 100.5 and 122.5 go to even
}

// ---------------------------------------------------------------- state

TEST_F(EventModel, IsDrawingFollowsAnySlotsFlag) {
  EXPECT_FALSE(isDrawing());
  DrawingFlags[7] = true;
  EXPECT_TRUE(isDrawing());
  // Cleared before slot 0 is tried, so that the last check depends on slot 0 alone and shows the
  // scan includes the first slot.
  DrawingFlags[7] = false;
  DrawingFlags[0] = true;
  EXPECT_TRUE(isDrawing());
}

TEST_F(EventModel, OnlyImagesToArrowsAreObjects) {
  // The sweep starts below the range and runs well beyond it, so both edges are pinned: 1 and 12
  // are refused, 2 and 11 accepted. Inserting a kind in the middle of the enum would shift these
  // numbers.
  for (int k = 0; k <= 32; ++k) {
    const auto kind = static_cast<TEventKind>(k);
    EXPECT_EQ(IsObjectKind(kind), k >= 2 && k <= 11) << k;
  }
}

}  // namespace
}  // namespace veltra
