// Reading a 4.1.17 play folder, and the drawing of its strokes as this
// format lays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Replay411710.h"

namespace veltra::test {
namespace {

using namespace old41;
namespace fs = std::filesystem;

void Lesson(OldContentsFolder& f) {
  f.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
  f.Stroke(0, Pen17(2, 2.0), 20, OldContentsFolder::Line(2.0, 20, 100, 220, 100, 4, 0.3));
  f.NoteChange(0, 3, 3.0, 2);
}

TEST(Loader411710, ReadsEveryListInFileOrderAndIgnoresAPartialTail) {
  Replay17 r("lists");
  Lesson(r.folder);
  r.folder.Tail("MainEvt", 0, std::string(100, '\x7F')).Tail("RecPts", 0, "xx");
  r.Load();
  ASSERT_EQ(r.doc.DrawObjLists.size(), 3u);
  EXPECT_EQ(r.doc.DrawObjLists[1].Kind, TDrawTool::ntFree);
  EXPECT_EQ(r.doc.DrawObjLists[2].NoteIndex, 2);
  EXPECT_EQ(r.doc.RecDetailLists.size(), 2u);
  EXPECT_EQ(r.doc.RecHeaderLists.size(), 3u);
  EXPECT_EQ(r.doc.PointsLists.size(), 4u);
  EXPECT_EQ(r.doc.RecPointsLists.size(), 4u);
  EXPECT_EQ(r.doc.NoteFileList, (std::vector<std::u16string>{u"n1.jpg", u"n2.jpg", u"n3.jpg"}));
  // Names read as far as their length byte says, whatever lies behind.
  EXPECT_EQ(r.doc.DrawObjLists[0].ImageName, "");
  EXPECT_TRUE(r.doc.DrawObjLists[0].Image.empty());
  for (const auto& d : r.doc.RecDetailLists) EXPECT_FALSE(d.Drawed || d.Deleted);
}

// Every main file and the note list are needed: without one the open fails
// and nothing is left half read, also after an earlier lesson.
TEST(Loader411710, AMissingFileFailsTheOpenAndLeavesNothing) {
  for (const char* missing : {"MainEvt.evt", "RecDetail.evt", "RecHeader.evt", "Pts.evt", "RecPts.evt", "Notes.inx"}) {
    Replay17 good("missing-good");
    Lesson(good.folder);
    good.Load();
    ASSERT_FALSE(good.doc.DrawObjLists.empty());

    OldContentsFolder bad("missing", OldFormat::F411710);
    Lesson(bad);
    bad.Write({"n1", "n2", "n3"}, true, {missing});
    good.doc.WorkFolder = bad.Dir();
    std::u16string error;
    EXPECT_FALSE(good.doc.LoadContents(&error)) << missing;
    EXPECT_FALSE(error.empty()) << missing;
    EXPECT_FALSE(good.doc.Loaded);
    EXPECT_TRUE(good.doc.DrawObjLists.empty() && good.doc.RecDetailLists.empty() &&
                good.doc.RecHeaderLists.empty() && good.doc.PointsLists.empty() &&
                good.doc.RecPointsLists.empty() && good.doc.NoteFileList.empty())
        << missing;
    // The player does nothing with an unloaded document.
    good.player.ResetPlay();
    good.PlayAt(5.0, 5);
    EXPECT_EQ(good.doc.EventCursor, 0);
  }
}

std::set<fs::path> Listing(const fs::path& dir) {
  std::set<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path());
  return out;
}

// Names reaching outside the play folder are never joined to it: nothing is
// read or written outside, the image draws nothing, the note shows its colour.
TEST(Loader411710, NamesThatLeaveTheFolderReachNothing) {
  Replay17 r("dotdot");
  OldShape img = Line17(1, 1.0, 20, 20, 120, 120);
  img.Kind = kImage;
  img.ImageName = "../" + r.folder.Dir().filename().string() + "-outside.png";
  r.folder.Shape(0, img, 10);
  r.folder.Shape(0, Line17(2, 2.0, 20, 200, 120, 200), 20);
  r.folder.NoteChange(0, 3, 3.0, 2);
  r.folder.Write();
  // A picture where the name points, and a note list naming outside.
  r.folder.Picture(img.ImageName, 0xFF00FF00, 100, 100);
  const fs::path outside = r.folder.Dir() / img.ImageName;
  const std::string outsideBytes = ReadFile(outside);
  const fs::path outsideNote = r.folder.Dir().parent_path() / "n1.jpg";
  const bool noteWasThere = fs::exists(outsideNote);
  WriteFile(r.folder.Dir() / "Notes.inx", "n1.jpg\r\n../n1.jpg\r\n..\\n1.jpg\r\n");
  const auto before = Listing(r.folder.Dir());
  r.Configure();
  ASSERT_TRUE(r.doc.LoadContents());
  r.player.ResetPlay();
  r.PlayAt(2.5);
  EXPECT_EQ(r.Px(70, 70), kOldWhite);  // no picture drawn from outside
  EXPECT_TRUE(Near41(r.Px(70, 200), kRed17));
  r.PlayAt(3.5);
  EXPECT_EQ(r.doc.CurrNote, 1);
  EXPECT_EQ(r.Px(5, 5), kOldWhite);  // the note's colour
  r.JumpTo(1.5);
  r.JumpTo(3.5);
  EXPECT_EQ(Listing(r.folder.Dir()), before);
  EXPECT_EQ(ReadFile(outside), outsideBytes);
  EXPECT_EQ(fs::exists(outsideNote), noteWasThere);
  fs::remove(outside);
}

// Strokes as this format lays them, on NoteBmp whatever the view's size.
TEST(Draw411710, StrokeWidthsOnTheNoteDoNotDependOnTheView) {
  const std::pair<int, int> views[] = {{0, 0}, {200, 150}, {1600, 1200}};
  platform::TBitmap32 first;
  for (const auto& [vw, vh] : views) {
    Replay17 r("width");
    r.folder.Stroke(0, Pen17(1, 1.0, 0, 0x0000FF, 10), 10,
                    OldContentsFolder::Line(1.0, 40, 100, 340, 100, 8, 0.5));
    OldShape brush = Pen17(2, 2.0, 0, 0xFF0000, 1);
    brush.Kind = kBrush;
    r.folder.Stroke(0, brush, 20, OldContentsFolder::Line(2.0, 40, 200, 340, 200, 4, 0.3, 12.0f));
    r.Load();
    if (vw) r.player.SetView(vw, vh, false);
    r.PlayAt(5.0);
    // The pen: 10 pixels across, in the middle of its segments as at its end.
    int across = 0;
    for (int y = 80; y < 120; ++y) across += Near41(r.Px(190, y), kRed17, 60);
    EXPECT_GE(across, 9) << vw;
    EXPECT_LE(across, 12) << vw;
    // The brush: its segments at their first point's width, none to the up point.
    int brushAcross = 0;
    for (int y = 180; y < 220; ++y) brushAcross += Near41(r.Px(120, y), kBlue17, 60);
    EXPECT_GE(brushAcross, 11) << vw;
    EXPECT_LE(brushAcross, 14) << vw;
    EXPECT_EQ(r.Px(330, 200), kOldWhite) << vw;
    if (first.Empty())
      first.Assign(r.doc.Canvas.NoteBmp);
    else
      EXPECT_EQ(DifferentPixels(first, r.doc.Canvas.NoteBmp), 0) << vw;
  }
}

// Figures take their place, turn and heads from their state.
TEST(Draw411710, FiguresAreTurnedAndHeaded) {
  Replay17 r("figures");
  OldShape bar = Line17(1, 1.0, 100, 140, 300, 160, 0, 0x0000FF, 1);
  bar.Kind = kFillRect;
  bar.Angle = 90;
  r.folder.Shape(0, bar, 10);
  OldShape arrow = Line17(2, 1.0, 50, 260, 350, 260, 0, 0xFF0000, 4);
  arrow.Kind = kEArrow;
  r.folder.Shape(0, arrow, 20);
  r.Load();
  r.PlayAt(2.0);
  // The bar stands upright about its centre (200, 150).
  EXPECT_TRUE(Near41(r.Px(200, 70), kRed17));
  EXPECT_TRUE(Near41(r.Px(200, 230), kRed17));
  EXPECT_EQ(r.Px(120, 150), kOldWhite);
  // The arrow's head at its end only.
  int headEnd = 0, headStart = 0;
  for (int dx = 5; dx <= 25; ++dx)
    for (int dy : {-10, -6, 6, 10}) {
      headEnd += Near41(r.Px(350 - dx, 260 + dy), kBlue17, 60);
      headStart += Near41(r.Px(50 + dx, 260 + dy), kBlue17, 60);
    }
  EXPECT_GT(headEnd, 4);
  EXPECT_EQ(headStart, 0);
}

// A click of the pen leaves a dot; a light one a half-transparent disc.
TEST(Draw411710, ClickLeavesADot) {
  for (const bool light : {false, true}) {
    Replay17 r("dot");
    r.folder.Stroke(0, Pen17(1, 1.0, 0, 0x0000FF, 10, light), 10,
                    {{1.0, kDown, 100, 100}, {1.0, kUp, 100, 100}});
    r.Load();
    r.PlayAt(2.0);
    EXPECT_EQ(r.doc.EventCursor, 1);
    EXPECT_TRUE(Near41(r.Px(100, 100), light ? 0xFFFF8080 : kRed17, 30)) << light;
    EXPECT_EQ(r.Px(130, 100), kOldWhite) << light;
  }
}

}  // namespace
}  // namespace veltra::test
