/*
 * These tests write small lesson folders through the fixture, load them, and look at the
 * document's lists, the note pictures on disk and the canvas. Load writes, configures, loads and
 * resets in one go and asserts success. The test of a failed open therefore calls Write, Configure
 * and LoadContents itself. Writer 0 is the main one, and the further writers have lists of their
 * own under the same index. Where refused or leftover data could still have an effect, the test
 * also steps the replay.
 */
#include "Replay41181.h"

namespace veltra::test {
namespace {

using namespace player41;
using namespace old41;

TEST(Loader41181, TheFurtherPensFilesAreOptional) {
  Replay41181 r("users");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 10, 100, 10), 1);
  r.folder.Stroke(2, Kind41(kFree, 1, 1.0), 1, OldContentsFolder::Line(1.0, 10, 50, 100, 50));
  r.Load();
  // Event adds an object and an entry, while Shape adds a state as well. The background and the
  // line thus make two objects, two entries and one state.
  EXPECT_EQ(r.doc.DrawObjLists[0].size(), 2u);
  EXPECT_EQ(r.doc.RecDetailLists[0].size(), 1u);
  EXPECT_EQ(r.doc.RecHeaderLists[0].size(), 2u);
  EXPECT_TRUE(r.doc.DrawObjLists[1].empty());
  EXPECT_TRUE(r.doc.RecHeaderLists[3].empty());
  EXPECT_EQ(r.doc.DrawObjLists[2].size(), 1u);
  // Line gives six points unless told otherwise, and both point lists must hold all of them.
  EXPECT_EQ(r.doc.RecPointsLists[2].size(), 6u);
  EXPECT_EQ(r.doc.PointsLists[2].size(), 6u);
  EXPECT_TRUE(r.player.HasTimeline(2));
  EXPECT_FALSE(r.player.HasTimeline(1));
  EXPECT_EQ(r.doc.NoteFileList, (std::vector<std::u16string>{u"n1.jpg", u"n2.jpg", u"n3.jpg"}));
  EXPECT_EQ(r.doc.CurrNoteName, u"n1.jpg");
  EXPECT_EQ(r.doc.CurrNote, 0);
  // Names come without the junk the writers left behind them.
  EXPECT_EQ(r.doc.RecDetailLists[0][0]->Note, u"n1.jpg");
}

class MissingFile41181 : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingFile41181, FailsTheOpenAndLeavesNothingHalfRead) {
  Replay41181 r("missing-" + GetParam().substr(0, GetParam().find('.')));
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Stroke(0, Kind41(kFree, 2, 1.0), 1, OldContentsFolder::Line(1.0, 10, 50, 100, 50));
  r.folder.Shape(1, Line41(1, 1.0, 10, 10, 100, 10), 1);
  // The last argument names the one file to leave out. Writer 1 has records too, so the loop below
  // also shows that lists of a further writer do not survive the failure.
  r.folder.Write({"n1", "n2"}, true, {GetParam()});
  r.Configure();
  std::u16string error;
  EXPECT_FALSE(r.doc.LoadContents(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(r.doc.Loaded);
  for (int u = 0; u < kWriterCount; ++u) {
    EXPECT_TRUE(r.doc.DrawObjLists[u].empty());
    EXPECT_TRUE(r.doc.RecDetailLists[u].empty());
    EXPECT_TRUE(r.doc.RecHeaderLists[u].empty());
    EXPECT_TRUE(r.doc.PointsLists[u].empty());
    EXPECT_TRUE(r.doc.RecPointsLists[u].empty());
  }
  EXPECT_TRUE(r.doc.NoteFileList.empty());
  // A step or a jump on the failed document does nothing.
  r.clock.Pos = 5;
  // At 5 s the entries written for 0 and 1 s would be due, so a cursor still at 0 means that no
  // entry was played.
  r.player.PlayStep(0);
  r.player.JumpContents();
  EXPECT_EQ(r.doc.EventCursor[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MissingFile41181,
                         ::testing::Values("MainEvt.evt", "RecDetail.evt", "RecHeader.evt", "Pts.evt",
                                           "RecPts.evt", "Notes.inx"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

TEST(Loader41181, PreRecordingObjectsAreBakedIntoTheirNotePictures) {
  Replay41181 r("bake");
  // A time of -1 marks what was there before the recording. The second background, at 0, is the
  // one that starts the lesson itself.
  r.folder.Event(0, Kind41(kBackground, 1, -1));
  r.folder.Object(0, Line41(2, -1, 10, 50, 300, 50));
  OldShape pen = Kind41(kFree, 3, -1);
  r.folder.Object(0, pen);
  // Line serves only for the coordinates and actions here: each point is stamped -1 again and tied
  // to event 3, the pen object above.
  for (const OldPt& p : OldContentsFolder::Line(-1, 10, 150, 300, 150))
    r.folder.Point(0, 3, {-1, p.Action, p.X, p.Y});
  OldShape gone = Line41(4, -1, 10, 250, 300, 250);
  gone.Deleted = true;
  r.folder.Object(0, gone);
  // On note 2, only an eraser: its picture is written back unchanged.
  r.folder.Object(0, Kind41(kEraseAll, 5, -1, 2));
  r.folder.Event(0, Kind41(kBackground, 6, 0));
  r.Load();
  platform::TBitmap32 baked;
  ASSERT_TRUE(baked.LoadFromFile(r.folder.Dir() / "n1.jpg"));
  // The picture comes back from a JPEG, which blurs a thin line's colour, hence the tolerance of
  // 60.
  EXPECT_TRUE(Near41(baked.PixelS(150, 50), kRed41, 60));
  EXPECT_TRUE(Near41(baked.PixelS(150, 150), kRed41, 60));
  EXPECT_TRUE(Near41(baked.PixelS(150, 250), kOldWhite));
  ASSERT_TRUE(baked.LoadFromFile(r.folder.Dir() / "n2.jpg"));
  EXPECT_TRUE(Near41(baked.PixelS(150, 150), kOldWhite));
  // The note shown at the start carries them.
  EXPECT_TRUE(Near41(r.Px(150, 50), kRed41, 60));
}

TEST(Loader41181, NamesReachingOutsideThePlayFolderWriteAndReadNothingThere) {
  Replay41181 r("outside");
  // A note listed as "../outside.jpg" with a pre-recording object on it,
  // and an image state naming a picture beside the play folder.
  OldShape pre = Line41(1, -1, 10, 50, 300, 50);
  // The folder's own name keeps this file apart from those of other tests. The name must equal the
  // one listed in Load below once .jpg is added, or the object would belong to no listed note.
  pre.BGName = "../outside-" + r.folder.Dir().filename().string() + ".jpg";
  r.folder.Object(0, pre);
  r.folder.Event(0, Kind41(kBackground, 2, 0));
  OldShape img = Kind41(kImage, 3, 1.0);
  img.ImageName = "../secret.png";
  img.X1 = 100, img.Y1 = 100;
  r.folder.Shape(0, img, 1);
  const fs41::path outside =
      r.folder.Dir().parent_path() / ("outside-" + r.folder.Dir().filename().string() + ".jpg");
  const fs41::path secret = r.folder.Dir().parent_path() / "secret.png";
  platform::TBitmap32 red(50, 50);
  red.Clear(kRed41);
  // The picture is red, so if it were read, the image state covering 0 to 100 would turn the pixel
  // at 20, 20 red.
  ASSERT_TRUE(red.SaveToFile(secret));
  r.Load({"n1", "../outside-" + r.folder.Dir().filename().string()});
  // Writing the folder puts this picture there, so its existence is only the starting point. What
  // counts is that it is still white at 150, 50, where the line would have been baked in.
  ASSERT_TRUE(fs41::exists(outside));
  platform::TBitmap32 back;
  ASSERT_TRUE(back.LoadFromFile(outside));
  EXPECT_TRUE(Near41(back.PixelS(150, 50), kOldWhite));
  r.PlayAt(2.0);
  EXPECT_EQ(r.Px(20, 20), kOldWhite);
  // The refused image must still be passed: both entries, background and image, are behind the
  // cursor.
  EXPECT_EQ(r.doc.EventCursor[0], 2);
  fs41::remove(outside);
  fs41::remove(secret);
}

TEST(Loader41181, APartialRecordAtAFilesEndIsNotRead) {
  Replay41181 r("tail");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 10, 100, 10), 1);
  // If either tail were taken for a record, the counts below would be 2 and 3.
  r.folder.Tail("RecDetail", 0, std::string(100, '\x7f'));
  r.folder.Tail("RecHeader", 0, std::string(16, '\x01'));
  r.Load();
  EXPECT_EQ(r.doc.RecDetailLists[0].size(), 1u);
  EXPECT_EQ(r.doc.RecHeaderLists[0].size(), 2u);
}

}  // namespace
}  // namespace veltra::test
