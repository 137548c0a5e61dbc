// A lesson written by four writers, each with several megabytes of strokes,
// so that the player reads the writers' record files side by side: every
// list holds what its file holds in file order, with the repairs a file read
// alone gets (a lost up point put back, bounds left empty taken from the
// stroke's points), and a file that cannot be read fails the load with the
// first such file in reading order named, whatever thread read it.
#include "player/engine43/Contents43Fixture.h"

#include <fstream>
#include <string>
#include <vector>

#include "shared/RecordStorage.h"

namespace veltra::test {
namespace {

using namespace player43;

constexpr int kWriters = kTrackCount;
constexpr int kStrokes = 9000;  // per writer: 54,000 points, 1.4 MB of them
constexpr int kPoints = 6;

int X(int w, int s, int p) { return 10 + (s * 7 + w * 13) % 300 + 5 * p; }
int Y(int w, int s, int p) { return 10 + (s * 11 + w * 3) % 200 + 3 * p; }

// Writer w's strokes; stroke 5 of writer 2 lost its up point, and the
// detail of stroke 7 of writer 3 was left without bounds.
ContentsFolder& Lesson(ContentsFolder& folder) {
  for (int w = 0; w < kWriters; ++w) {
    for (int s = 0; s < kStrokes; ++s) {
      const int id = s + 1;
      const float pos = static_cast<float>(w * 1000 + s * 0.1);
      folder.Master(w, pos, static_cast<int>(TEventKind::ekFree), id, "n1");
      if (w == 3 && s == 7)
        folder.Detail(w, id, {0, 0, 0, 0});
      else
        folder.Detail(w, id, {X(w, s, 0), Y(w, s, 0), 40, 30});
      for (int p = 0; p < kPoints; ++p) {
        if (w == 2 && s == 5 && p == kPoints - 1) continue;
        folder.Pen(w, id, pos + 0.01f * p, p == 0 ? 1 : p == kPoints - 1 ? 3 : 2, X(w, s, p), Y(w, s, p));
      }
    }
  }
  return folder;
}

TEST(LoadManyWriters, EveryWritersListsHoldTheirFilesAsReadOneByOne) {
  ContentsFolder folder("many-writers");
  Lesson(folder).Write({"n1"});
  TContents43 doc;
  folder.Configure(doc);
  std::u16string error;
  ASSERT_TRUE(doc.LoadContents(&error)) << std::string(error.begin(), error.end());

  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    ASSERT_EQ(doc.MasterLists[w].size(), std::size_t{kStrokes});
    ASSERT_EQ(doc.DetailLists[w].size(), std::size_t{kStrokes});
    // Writer 2's lost up point is put back as a copy of the point before.
    ASSERT_EQ(doc.FreePenLists[w].size(), std::size_t{kStrokes} * kPoints);
    std::size_t at = 0;
    for (int s = 0; s < kStrokes; ++s) {
      const uint16_t id = static_cast<uint16_t>(s + 1);
      ASSERT_EQ(doc.MasterLists[w][static_cast<std::size_t>(s)]->EventID, id);
      ASSERT_EQ(doc.MasterLists[w][static_cast<std::size_t>(s)]->TouchIndex, w);
      ASSERT_EQ(doc.DetailLists[w][static_cast<std::size_t>(s)]->EventID, id);
      const std::vector<TPenPoint43*>& points = doc.PenPointsOf(w, id);
      ASSERT_EQ(points.size(), std::size_t{kPoints}) << "stroke " << s;
      for (int p = 0; p < kPoints; ++p, ++at) {
        const TPenPoint43& point = *doc.FreePenLists[w][at];
        ASSERT_EQ(&point, points[static_cast<std::size_t>(p)]);
        const bool lostUp = w == 2 && s == 5 && p == kPoints - 1;
        const int q = lostUp ? p - 1 : p;
        ASSERT_EQ(point.oP.X, X(w, s, q)) << "stroke " << s << " point " << p;
        ASSERT_EQ(point.oP.Y, Y(w, s, q)) << "stroke " << s << " point " << p;
        ASSERT_EQ(point.MouseAction, p == 0 ? TMouseBtn::mobDown : p == kPoints - 1 ? TMouseBtn::mobUp
                                                                                    : TMouseBtn::mobMove);
      }
    }
  }
  // The detail left without bounds takes the box of its stroke.
  const TEventDetail* empty = doc.FindDetail(*doc.MasterLists[3][7]);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->OriginRF.X, X(3, 7, 0));
  EXPECT_EQ(empty->OriginRF.Y, Y(3, 7, 0));
  EXPECT_EQ(empty->OriginRF.Width, X(3, 7, kPoints - 1) - X(3, 7, 0));
  EXPECT_EQ(empty->OriginRF.Height, Y(3, 7, kPoints - 1) - Y(3, 7, 0));
  EXPECT_EQ(empty->BoundRF.Width, empty->OriginRF.Width);
  EXPECT_EQ(empty->oeP.X, X(3, 7, kPoints - 1));
  // The first note is shown.
  EXPECT_EQ(doc.CurrNoteFile, u"n1.jpg");
}

// A record file larger than any store may be cannot be read: files of two
// writers so, and the load names the one read first in file order (writer
// 1's masters come before writer 3's points), as a load one file at a time
// would.
TEST(LoadManyWriters, AFileThatCannotBeReadIsNamedInReadingOrder) {
  ContentsFolder folder("many-writers-bad");
  Lesson(folder).Write({"n1"});
  // Sparse files: they take no room on the disk.
  for (const char* name : {"EDSub_1.dat", "ErasePts_3.dat"}) {
    std::ofstream(folder.Dir() / name, std::ios::binary).put('\0');
    std::filesystem::resize_file(folder.Dir() / name, static_cast<std::uintmax_t>(rec::kMaxStreamSize) + 1);
  }
  TContents43 doc;
  folder.Configure(doc);
  std::u16string error;
  EXPECT_FALSE(doc.LoadContents(&error));
  const std::string text(error.begin(), error.end());
  EXPECT_NE(text.find("EDSub_1.dat"), std::string::npos) << text;
  EXPECT_EQ(text.find("ErasePts_3.dat"), std::string::npos) << text;
  // Nothing of a partly read lesson is kept.
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_TRUE(doc.MasterLists[w].empty());
    EXPECT_TRUE(doc.FreePenLists[w].empty());
  }
}

}  // namespace
}  // namespace veltra::test
