// The kept page picture of 10,000 strokes of many colours crossing one
// another, on the 2 tile workers of a 2-core classroom computer, following
// the edits as the board tells them. The topmost strokes lie on a kept
// picture of what is under them, and strokes drawn later push the lower of
// them into it: after every kind of edit of the last strokes drawn, of one
// in the middle of those on top, of one just pushed under and of one
// buried deep, alone and together, the picture equals the page painted
// from nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "board/canvas/TileCache.h"
#include "board/render/Documents.h"
#include "board/render/PixelDifferences.h"
#include "scale/render/ScalePage.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

constexpr int kW = 1280, kH = 720;
constexpr int kStrokes = 10000;
constexpr int kWorkers = 2;

class TopmostEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    NoteFileList = {kPage + u".bmp"};
    TStrokeField field;
    field.Strokes = kStrokes;
    field.Points = 24;  // long enough to cross many others
    field.Right = kW;
    field.Bottom = kH;
    field.NoteWidth = kW;
    field.NoteHeight = kH;
    AddStrokeField(field);
  }
  void TearDown() override {
    ResetEventLists();
    NoteFileList.clear();
  }
  static void Prepare(TPageTiles& tiles) {
    tiles.Background().SetSize(kW, kH);
    tiles.Background().Clear(0xFFF0F4E8);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
  }
  // Pixels the kept picture shows otherwise than the page painted from
  // nothing by a picture of its own that looks at the whole document.
  int AgainstFullRebuild() {
    kept_.Render(BoardPaintSource(), 0, shown_);
    TPageTiles fresh(4);
    Prepare(fresh);
    TBitmap32 page(kW, kH);
    fresh.Render(BoardPaintSource(), 0, page);
    return Differences(shown_, page);
  }
  // Strokes drawn one after another on top of the others in slot 1, each
  // brought into the picture at once as at the pen's lift.
  void DrawOnTop(int strokes, unsigned seed) {
    for (int s = 0; s < strokes; ++s) {
      TStrokeField more;
      more.Strokes = 1, more.Points = 30, more.Slot = 1, more.Seed = seed + static_cast<unsigned>(s);
      more.Left = 100, more.Top = 80, more.Right = kW - 100, more.Bottom = kH - 80;
      more.NoteWidth = kW, more.NoteHeight = kH;
      AddStrokeField(more);
      // Each in a colour of its own, opaque, for the pixels to tell them apart.
      DetailLists[1].back()->PenColor =
          static_cast<TColor>(0x00103070u + 0x0B1F07u * static_cast<unsigned>(s));
      DetailLists[1].back()->Transparent = 255;
      DetailLists[1].back()->PenWidth = 6;
      kept_.RenderPending(BoardPaintSource(), 0, nullptr);
    }
  }
  static std::vector<TFreePenPoints*> PointsOf(int slot, uint16_t id) {
    std::vector<TFreePenPoints*> out;
    for (TFreePenPoints& F : FreePenLists[slot])
      if (F.EventID == id) out.push_back(&F);
    return out;
  }
  static void Delete(TEventDetail& D, bool deleted) {
    D.Deleted = deleted;
    TDocumentEdits::Object(D);
  }
  static void Move(int slot, TEventDetail& D, int dx, int dy) {
    D.BoundRF.X += dx, D.BoundRF.Y += dy;
    for (TFreePenPoints* F : PointsOf(slot, D.EventID)) F->mP.X += dx, F->mP.Y += dy;
    TDocumentEdits::Object(D);
  }
  static void Recolour(TEventDetail& D, TColor colour) {
    D.PenColor = colour;
    TDocumentEdits::Object(D);
  }

  TPageTiles kept_{kWorkers, true};
  TBitmap32 shown_{kW, kH};
};

TEST_F(TopmostEdits, EveryEditOfTheTopmostAndOfABuriedStrokeOnTwoWorkersGivesThePagePaintedFromNothing) {
  Prepare(kept_);
  ASSERT_EQ(kept_.Threads(), kWorkers);
  ASSERT_EQ(AgainstFullRebuild(), 0);
  // Enough strokes drawn on top for the lower of them to be pushed under
  // the ones drawn later.
  constexpr int kDrawn = 120;
  DrawOnTop(kDrawn, 40);
  ASSERT_EQ(AgainstFullRebuild(), 0);

  struct TTarget {
    const char* Name;
    int Slot;
    std::size_t Place;
  };
  const TTarget targets[] = {
      {"the last stroke drawn", 1, kDrawn - 1},
      {"a stroke among the topmost", 1, kDrawn - 10},
      {"a stroke drawn on top, since pushed under later ones", 1, kDrawn / 3},
      {"the last stroke of the page as it was opened", 0, kStrokes - 1},
      {"a stroke buried deep", 0, kStrokes / 2},
  };
  for (const TTarget& t : targets) {
    TEventDetail& D = *DetailLists[t.Slot][t.Place];
    const TColor colour = D.PenColor;
    struct TEdit {
      const char* What;
      std::function<void()> Act;
    };
    const TEdit edits[] = {
        {"deleted", [&] { Delete(D, true); }},
        {"brought back (undo)", [&] { Delete(D, false); }},
        {"moved", [&] { Move(t.Slot, D, 37, -23); }},
        {"moved back", [&] { Move(t.Slot, D, -37, 23); }},
        {"recoloured", [&] { Recolour(D, 0x000000FFu); }},
        {"made see-through", [&] { D.Transparent = 127, TDocumentEdits::Object(D); }},
        {"given its look back", [&] { D.Transparent = 255, Recolour(D, colour); }},
    };
    for (const TEdit& e : edits) {
      SCOPED_TRACE(std::string(t.Name) + " " + e.What);
      e.Act();
      EXPECT_EQ(AgainstFullRebuild(), 0);
    }
  }

  SCOPED_TRACE("the last stroke and a buried one edited together, then more drawn and the last taken back");
  TEventDetail& last = *DetailLists[1][kDrawn - 1];
  Delete(last, true);
  Move(0, *DetailLists[0][kStrokes / 4], 15, 40);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  Delete(last, false);
  DrawOnTop(60, 900);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  for (int undo = 0; undo < 3; ++undo) {
    Delete(*DetailLists[1][DetailLists[1].size() - 1 - static_cast<std::size_t>(undo)], true);
    EXPECT_EQ(AgainstFullRebuild(), 0);
  }
}

}  // namespace
}  // namespace veltra::test
