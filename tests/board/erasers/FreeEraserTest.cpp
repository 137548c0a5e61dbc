// The free eraser driven through the window: the eraser button picks it,
// the mouse rubs over the page. What it rubs out on the screen is what it
// records, so the page looks the same after a redraw and after the project
// is saved and opened again.
#include "ErasersFixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using FreeEraser = EraserTest;

std::vector<const TErasePoints*> ErasePointsOf(uint16_t id) {
  std::vector<const TErasePoints*> out;
  for (const auto& p : ErasePointsLists[0])
    if (p->EventID == id) out.push_back(p.get());
  return out;
}
std::vector<const TEventDetailSub*> SubsOf(uint16_t objectId) {
  std::vector<const TEventDetailSub*> out;
  for (const auto& s : DetailSubLists[0])
    if (s->EventID == objectId) out.push_back(s.get());
  return out;
}

TEST_F(FreeEraser, AStrokeRecordsItsPathAndOneCutPerObjectItRubbedOut) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& pen = PenStroke({50, 100}, {350, 100});
  const TEventMaster& line = Figure(TEventKind::ekLine, {50, 200}, {350, 200});
  const TEventMaster& away = PenStroke({50, 280}, {350, 280});
  ASSERT_TRUE(RedNear(200, 100) && RedNear(200, 200));
  PickFreeEraser(20);
  CurrMediaPos = 4.5;
  // Down the page and back up over the line: still one cut for it.
  const std::vector<QPoint> path = {{200, 60}, {200, 120}, {200, 180}, {200, 240}, {200, 170}, {200, 240}};
  Drag(path);

  const TEventMaster& E = *MasterLists[0].back();
  EXPECT_EQ(E.Kind, TEventKind::ekFreeEraser);
  EXPECT_EQ(E.EventID, MasterLists[0].size() - 1);
  EXPECT_EQ(E.NoteName, PageName());
  EXPECT_EQ(E.StrData, kNoStrData);
  EXPECT_FLOAT_EQ(E.MediaPos, 4.5f);
  const TEventDetail* D = FindEventDetail(&E);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->PenWidth, 20);
  EXPECT_EQ(D->NoteWidth, PageBitmap(b)->Width());
  EXPECT_EQ(D->NoteHeight, PageBitmap(b)->Height());
  EXPECT_FALSE(D->Deleted);

  const auto points = ErasePointsOf(E.EventID);
  ASSERT_EQ(points.size(), path.size() + 1);
  EXPECT_EQ(points.front()->MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
  for (std::size_t i = 1; i < path.size(); ++i) {
    EXPECT_EQ(points[i]->MouseAction, TMouseBtn::mobMove);
    EXPECT_EQ(points[i]->oP, (TMyPoint{path[i].x(), path[i].y()}));
  }

  for (const TEventMaster* M : {&pen, &line}) {
    const auto subs = SubsOf(M->EventID);
    ASSERT_EQ(subs.size(), 1u) << static_cast<int>(M->Kind);
    EXPECT_EQ(subs[0]->EraseID, E.EventID);
    EXPECT_EQ(subs[0]->BoundRF, FindEventDetail(M)->BoundRF);
    EXPECT_EQ(subs[0]->Size, 20);
  }
  EXPECT_TRUE(SubsOf(away.EventID).empty());

  // The page as redrawn at the release: cut where the eraser went, whole elsewhere.
  EXPECT_TRUE(PaperAround(200, 100, 6));
  EXPECT_TRUE(PaperAround(200, 200, 6));
  EXPECT_TRUE(RedNear(150, 100) && RedNear(250, 200) && RedNear(200, 280));
  EXPECT_TRUE(IsPaper(Screen(200, 100)));

  // A second stroke over the line cuts it once more.
  Drag({{100, 170}, {100, 230}});
  EXPECT_EQ(SubsOf(line.EventID).size(), 2u);
  EXPECT_TRUE(PaperAround(100, 200, 6));
}

TEST_F(FreeEraser, APressAndReleaseWithoutAMoveRecordsTwoPointsAndErasesNothing) {
  StartErasing();
  PenStroke({50, 100}, {350, 100});
  PickFreeEraser(30);
  const std::size_t subs = DetailSubLists[0].size();
  Press({200, 100});
  Release({200, 100});
  const TEventMaster& E = *MasterLists[0].back();
  EXPECT_EQ(E.Kind, TEventKind::ekFreeEraser);
  const auto points = ErasePointsOf(E.EventID);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0]->MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points[1]->MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(DetailSubLists[0].size(), subs);
  EXPECT_TRUE(RedNear(200, 100));
}

// The ink of a wide stroke lies far from its points: an eraser moved along
// its middle rubs it out, and that must be kept.
TEST_F(FreeEraser, ANarrowEraserAlongTheMiddleOfAWideStrokeCutsIt) {
  StartErasing();
  const TEventMaster& wide = PenStroke({50, 150}, {350, 150}, 30);
  PickFreeEraser(10);
  Drag(Line({120, 150}, {280, 150}, 16));
  ASSERT_EQ(SubsOf(wide.EventID).size(), 1u);
  EXPECT_TRUE(PaperAround(200, 150, 3));
  EXPECT_TRUE(RedNear(100, 150) && RedNear(200, 140) && RedNear(200, 160));
}

// A release away from the last move point rubs out the rest of the way, as
// a redraw does, and the object met there is cut.
TEST_F(FreeEraser, AReleaseAwayFromTheLastMoveErasesTheRestOfTheWay) {
  StartErasing();
  const TEventMaster& line = Figure(TEventKind::ekLine, {50, 200}, {350, 200});
  PickFreeEraser(20);
  Press({200, 100});
  MoveTo({200, 150});
  Release({200, 250});
  EXPECT_EQ(SubsOf(line.EventID).size(), 1u);
  EXPECT_TRUE(PaperAround(200, 200, 6));
  board->UpdateCanvas(true, true);
  EXPECT_TRUE(PaperAround(200, 200, 6));
}

TEST_F(FreeEraser, APictureIsNotCutAndShowsWholeOnceTheEraserIsLifted) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& picture = Picture(QRect(100, 100, 200, 100));
  PickFreeEraser(20);
  Press({200, 60});
  MoveTo({200, 240});
  // While the eraser moves, its boxes rub out every pixel on the screen.
  EXPECT_FALSE(IsBlue(Screen(200, 150)));
  Release({200, 240});
  EXPECT_TRUE(SubsOf(picture.EventID).empty());
  EXPECT_TRUE(IsBlue(Page(200, 150)));
  EXPECT_TRUE(IsBlue(Screen(200, 150)));
  (void)b;
}

TEST_F(FreeEraser, AnErasedBandStaysErasedAfterARedrawAndAfterSavingAndOpening) {
  TfrmCanvas& b = StartErasing();
  for (int y : {80, 120, 160}) PenStroke({50, y}, {350, y});
  Figure(TEventKind::ekRect, {60, 200}, {340, 260});
  PickFreeEraser(20);
  Drag(Line({200, 50}, {200, 280}, 23));
  const auto band = [&] {
    for (int y : {80, 120, 160, 200, 260})
      if (!PaperAround(200, y, 5)) return false;
    return true;
  };
  const auto around = [&] { return RedNear(120, 80) && RedNear(300, 160) && RedNear(120, 200); };
  ASSERT_TRUE(band());
  ASSERT_TRUE(around());

  b.UpdateCanvas(true, true);
  EXPECT_TRUE(band());
  EXPECT_TRUE(around());

  const fs::path file = FreshDir("erased-project") / "erased.vlp";
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  b.PrepareNew(u"");
  LoadCurrNote(b);
  ASSERT_FALSE(around());
  b.OpenDoc(file.u16string());
  EXPECT_TRUE(band());
  EXPECT_TRUE(around());
  b.UpdateCanvas(true, true);
  EXPECT_TRUE(band());
  EXPECT_TRUE(around());
}

}  // namespace
}  // namespace veltra::test
