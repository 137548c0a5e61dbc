/*
 * Checks what loading a contents folder leaves in memory: repaired pen strokes and bounds, start
 * cursors, the shown note, play ranges, and what is dropped or refused. The tests that load queue
 * records on a ContentsFolder, call Write to put them on disk, Configure to point a TContents43 at
 * them, then LoadContents. Each test uses its own folder name and document, so they share no
 * state.
 */
#include "Contents43Fixture.h"

#include "player/uPlay43.h"

namespace veltra::test {
namespace {

using player43::TContents43;
constexpr int kDown = 1, kMove = 2, kUp = 3;

TEST(Loader43, PenUpRepairAndBoundsRepair) {
  ContentsFolder f("repair");
  // Kind 29 is the start mark; the two kind 3 masters are strokes, joined to their points and
  // details by the event numbers 1 and 2.
  f.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Master(0, 2, 3, 2);
  f.Pen(0, 1, 1.0f, kDown, 10, 20).Pen(0, 1, 1.1f, kMove, 30, 5).Pen(0, 1, 1.2f, kMove, 50, 40);
  f.Pen(0, 2, 2.0f, kDown, 100, 100).Pen(0, 2, 2.1f, kMove, 90, 120).Pen(0, 2, 2.2f, kUp, 140, 110);
  f.Detail(0, 1, {0, 0, 0, 0}).Detail(0, 2, {0, 0, 0, 0});
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  const auto& pts = doc.FreePenLists[0];
  // Six points were written; the first stroke has no up point, so loading adds a seventh.
  ASSERT_EQ(pts.size(), 7u);
  const std::vector<TMouseBtn> want = {TMouseBtn::mobDown, TMouseBtn::mobMove, TMouseBtn::mobMove, TMouseBtn::mobUp,
                                       TMouseBtn::mobDown, TMouseBtn::mobMove, TMouseBtn::mobUp};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(pts[i]->MouseAction, want[i]) << i;
  // The synthetic up is a copy of the point before the new down.
  EXPECT_EQ(pts[3]->oP, (TMyPoint{50, 40}));
  // The added up takes the last move's time, 1.2, and not the next stroke's 2.0, so the first
  // stroke ends before the second begins.
  EXPECT_FLOAT_EQ(pts[3]->MediaPos, 1.2f);
  EXPECT_EQ(pts[3]->EventID, 1);

  const TEventDetail& d1 = *doc.DetailLists[0][0];
  // Rectangles are left, top, width, height. The details were written as zeros, so these come from
  // the points: x 10 to 50 and y 5 to 40 give {10, 5, 40, 35}.
  EXPECT_EQ(d1.OriginRF, (TMyRect{10, 5, 40, 35}));
  EXPECT_EQ(d1.BoundRF, d1.OriginRF);
  EXPECT_EQ(d1.osP, (TMyPoint{10, 20}));
  EXPECT_EQ(d1.oeP, (TMyPoint{50, 40}));
  const TEventDetail& d2 = *doc.DetailLists[0][1];
  EXPECT_EQ(d2.OriginRF, (TMyRect{90, 100, 50, 20}));
  EXPECT_EQ(d2.meP, (TMyPoint{140, 110}));
}

TEST(Loader43, ResetStartsAfterPreRecordMasters) {
  ContentsFolder f("reset");
  f.Master(0, -1, 6, 0, "n1").Master(0, -1, 6, 1, "n1").Master(0, -1, 1, 2, "n2").Master(0, 0, 29, 3, "n2");
  f.Master(0, 4, 6, 4, "n2").Master(1, 1, 6, 0, "n2");
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  // Three masters lie at -1, so the cursor rests on the start mark at index 3, not after it. Track
  // 1 has nothing before the start and begins at 0.
  EXPECT_EQ(doc.MasterCursor[0], 3);
  EXPECT_EQ(doc.MasterCursor[1], 0);
  EXPECT_EQ(doc.CurrNoteFile, u"n2.jpg");
  EXPECT_EQ(doc.CurrNoteIndex, 1);
  // A note left during a replay is shown from the cache, and a reset empties the cache.
  platform::TBitmap32 marked(kNoteW, kNoteH);
  marked.Clear(0xFF00FF00);
  ASSERT_TRUE(marked.SaveToFile(f.Dir() / "cache2" / "n1.bmp"));
  doc.ShowNote(u"n1");
  EXPECT_EQ(doc.NoteBmp.PixelS(5, 5), 0xFF00FF00u);
  doc.ResetPlay();
  EXPECT_FALSE(fs::exists(f.Dir() / "cache2" / "n1.bmp"));
  EXPECT_EQ(doc.CurrNoteFile, u"n2.jpg");
}

TEST(Loader43, WithoutStartMarkTheFirstNoteIsShown) {
  ContentsFolder f("nostart");
  f.Master(0, 1, 6, 0, "n2");
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  // The only master names n2, but without a start mark the note list's first entry wins.
  EXPECT_EQ(doc.CurrNoteFile, u"n1.jpg");
}

TEST(Loader43, PlayRanges) {
  ContentsFolder f("ranges");
  f.Master(0, 0, 29, 0);
  f.Write();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // LoadContents reads it.
  std::ofstream(f.Dir() / "PlayRange.dat")
      << "[Range]\r\nCount=2\r\n[Track1]\r\nStartPos=0\r\nEndPos=300\r\n[Track2]\r\nStartPos=450\r\nEndPos=600\r\n";
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  ASSERT_EQ(doc.PlayRanges.size(), 2u);
  // Positions in the file are tenths of a second: 300 becomes 30, and the total is 30 + (60 - 45)
  // = 45.
  EXPECT_EQ(doc.PlayRanges[0], (player43::TPlayRange{0, 30}));
  EXPECT_EQ(doc.PlayRanges[1], (player43::TPlayRange{45, 60}));
  EXPECT_DOUBLE_EQ(doc.PlayRangeTotal, 45);
}

TEST(Loader43, RangeTimeWithAnyNumberOfRanges) {
  const std::vector<player43::TPlayRange> r = {{0, 10}, {20, 30}, {40, 50}, {60, 70}, {100, 4000}};
  struct Case {
    double pos, want;
  } cases[] = {{5, 5}, {15, 0}, {25, 15}, {45, 25}, {65, 35}, {3700, 3640}, {5000, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(player43::RangeTime43(r, c.pos), c.want) << c.pos;
  EXPECT_EQ(player43::RangeTimeText43(3640), u"1:00:40");
  EXPECT_EQ(player43::RangeTimeText43(0), u"0:00:00");
}

TEST(Loader43, OnlyTracksZeroToThreeAndTheirIndices) {
  ContentsFolder f("slots");
  f.Master(0, 0, 29, 0);
  f.Master(1, 1, 6, 0, "n1", /*touch=*/9).Master(5, 1, 6, 0).Master(7, 1, 6, 0);
  f.Detail(1, 0, {10, 10, 20, 20}).Detail(5, 0, {10, 10, 20, 20});
  f.Modify(2, 3, 0, 6, {1, 1, 5, 5}, 0, /*touch=*/200);
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  ASSERT_EQ(doc.MasterLists[1].size(), 1u);
  // The stored touch index 9 is replaced by the track number; the detail lookup below is made with
  // the repaired master.
  EXPECT_EQ(doc.MasterLists[1][0]->TouchIndex, 1);
  EXPECT_NE(doc.FindDetail(*doc.MasterLists[1][0]), nullptr);
  EXPECT_EQ(doc.ModifyEventLists[2][0]->TouchIndex, 2);
  std::size_t total = 0;
  for (const auto& l : doc.MasterLists) total += l.size();
  // The start mark and track 1's master remain; those of tracks 5 and 7 are gone.
  EXPECT_EQ(total, 2u);
}

TEST(Loader43, TruncatedRecordFileKeepsWholeRecords) {
  ContentsFolder f("trunc");
  // The 17 extra bytes must not become a third master.
  f.Master(0, 0, 29, 0).Master(0, 1, 6, 1).Tail("EM", 0, std::string(17, '\x7f'));
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  EXPECT_EQ(doc.MasterLists[0].size(), 2u);
}

TEST(Loader43, FailedLoadClearsTheDocument) {
  ContentsFolder f("fail");
  f.Master(0, 0, 29, 0).Master(0, 1, 6, 1);
  f.Write({"n1"}, /*withNoteList=*/false);
  TContents43 doc;
  f.Configure(doc);
  std::u16string error;
  EXPECT_FALSE(doc.LoadContents(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(doc.Loaded);
  // The master records were on disk, so an empty list shows that a failed load leaves no partial
  // data behind.
  EXPECT_TRUE(doc.MasterLists[0].empty());
}

TEST(Loader43, UnsafeNoteNamesAreSkipped) {
  for (const char16_t* bad : {u"../n1", u"a/b", u"a\\b", u"c:x", u""}) EXPECT_FALSE(player43::IsPlainName43(bad));
  EXPECT_TRUE(player43::IsPlainName43(u"Note 1"));
  ContentsFolder f("unsafe");
  f.Master(0, 0, 29, 0);
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  doc.ShowNote(u"../n1");
  // A refused name leaves the current note as it was, here n1 from the load.
  EXPECT_EQ(doc.CurrNoteFile, u"n1.jpg");
  EXPECT_FALSE(doc.NotePicture(u"../n1.jpg").has_value());
}

}  // namespace
}  // namespace veltra::test
