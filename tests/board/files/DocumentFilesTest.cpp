// The writer's quirks the player relies on (the closing point of an
// unfinished stroke, the rectangles of dot-sized strokes), the record files
// a save leaves to be taken from the previous one, the text lists,
// the version classes, and the scaling of a loaded project to the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "board/files/DocumentFiles.h"
#include "board/render/Documents.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using enum TMouseBtn;

// A pen point cut down to what the closing-record cases compare: the object it belongs to, the
// mouse action and the original position. Points() derives the remaining fields from these.
struct TSamplePoint {
  uint16_t id;
  TMouseBtn action;
  int x, y;
};

// Fills every field from the sample so that no two sources look alike: a sample at (10, 20) gets
// oP (10, 20), mP (11, 21) and MediaPos 1.0. A result taken from mP instead of oP is therefore off
// by one and fails its test.
TPenPointList Points(const std::vector<TSamplePoint>& samples) {
  TPenPointList list;
  for (const auto& s : samples) {
    TFreePenPoints& p = list.emplace_back();
    p.EventID = s.id;
    p.MouseAction = s.action;
    p.MediaPos = static_cast<float>(s.x) / 10;
    p.Press = 0.25f;
    p.oP = {s.x, s.y};
    p.mP = {s.x + 1, s.y + 1};
  }
  return list;
}

// The way back from Points(). MediaPos, Press and mP are dropped here, so a test that cares about
// them has to compare the TFreePenPoints records themselves.
std::vector<TSamplePoint> Samples(const std::vector<TFreePenPoints>& points) {
  std::vector<TSamplePoint> out;
  for (const auto& p : points) out.push_back({p.EventID, p.MouseAction, p.oP.X, p.oP.Y});
  return out;
}

// Lets EXPECT_EQ compare whole vectors of samples. It must stay in the namespace of TSamplePoint,
// because std::vector's comparison finds it by argument-dependent lookup.
bool operator==(const TSamplePoint& a, const TSamplePoint& b) {
  return a.id == b.id && a.action == b.action && a.x == b.x && a.y == b.y;
}
// GoogleTest finds this by argument-dependent lookup and uses it for failure messages; without it
// a mismatch would be printed as raw bytes.
void PrintTo(const TSamplePoint& s, std::ostream* os) {
  *os << "{" << s.id << "," << static_cast<int>(s.action) << "," << s.x << "," << s.y << "}";
}

// The name becomes the suffix of the generated test's name, so it has to be unique and may hold
// only letters, digits and underscores.
struct TClosingCase {
  const char* name;
  std::vector<TSamplePoint> in;
  std::vector<TSamplePoint> stored;
};

class ClosingRecords : public ::testing::TestWithParam<TClosingCase> {};

TEST_P(ClosingRecords, AStrokeThatANewDownInterruptsIsClosedByACopyOfItsLastPoint) {
  const TPenPointList points = Points(GetParam().in);
  const std::vector<TFreePenPoints> stored = PointsWithClosingRecords(points);
  EXPECT_EQ(Samples(stored), GetParam().stored);
  // The document itself keeps its points.
  EXPECT_EQ(points.size(), GetParam().in.size());
}

// A closing point appears only between a down or move and a down that follows it directly. In the
// first case the move at (3, 3) is followed by the down of object 2, so an up at (3, 3) with id 1
// goes between them and four points become five. An up or a point without action before the down
// adds nothing, and neither does the end of the list.
INSTANTIATE_TEST_SUITE_P(
    Strokes, ClosingRecords,
    ::testing::Values(
        TClosingCase{"DownMoveMoveDown",
                     {{1, mobDown, 1, 1}, {1, mobMove, 2, 2}, {1, mobMove, 3, 3}, {2, mobDown, 9, 9}},
                     {{1, mobDown, 1, 1}, {1, mobMove, 2, 2}, {1, mobMove, 3, 3}, {1, mobUp, 3, 3}, {2, mobDown, 9, 9}}},
        TClosingCase{"EndedStrokesStayAsTheyAre",
                     {{1, mobDown, 1, 1}, {1, mobUp, 2, 2}, {2, mobDown, 5, 5}, {2, mobUp, 6, 6}},
                     {{1, mobDown, 1, 1}, {1, mobUp, 2, 2}, {2, mobDown, 5, 5}, {2, mobUp, 6, 6}}},
        TClosingCase{"AnOpenLastStrokeGetsNoClosingPoint",
                     {{1, mobDown, 1, 1}, {1, mobMove, 2, 2}},
                     {{1, mobDown, 1, 1}, {1, mobMove, 2, 2}}},
        TClosingCase{"ADotFollowedByADownIsClosedToo",
                     {{1, mobDown, 4, 4}, {2, mobDown, 7, 7}},
                     {{1, mobDown, 4, 4}, {1, mobUp, 4, 4}, {2, mobDown, 7, 7}}},
        TClosingCase{"APointWithoutActionNeedsNoClosing",
                     {{1, mobNone, 4, 4}, {2, mobDown, 7, 7}},
                     {{1, mobNone, 4, 4}, {2, mobDown, 7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares full records, since Samples() would hide a closing record with a wrong time, pressure
// or mP.
TEST(ClosingRecordsCopy, TheClosingRecordRepeatsEveryFieldOfThePointItCloses) {
  const TPenPointList points = Points({{3, mobDown, 1, 1}, {3, mobMove, 8, 9}, {4, mobDown, 2, 2}});
  const std::vector<TFreePenPoints> stored = PointsWithClosingRecords(points);
  ASSERT_EQ(stored.size(), 4u);
  // points[1] is the move at (8, 9), the last point before the interrupting down. Its copy is
  // expected right behind it at index 2, with the action as the sole difference, and the down of
  // object 4 moves to index 3.
  TFreePenPoints expected = points[1];
  expected.MouseAction = mobUp;
  EXPECT_EQ(stored[2], expected);
}

// Three details cover the three outcomes: 5 has an empty rectangle and points, 6 already has a
// rectangle, and 9 is empty but has no points at all.
TEST(EmptyRectangles, ADotGetsItsGeometryFromItsDownPointAndTheNextPointOnly) {
  TObjectList<TEventDetail> details;
  auto dot = std::make_unique<TEventDetail>();
  dot->EventID = 5;
  details.push_back(std::move(dot));
  auto drawn = std::make_unique<TEventDetail>();
  drawn->EventID = 6;
  drawn->OriginRF = drawn->BoundRF = {1, 2, 3, 4};
  drawn->osP = {7, 7};
  details.push_back(std::move(drawn));
  auto lonely = std::make_unique<TEventDetail>();
  lonely->EventID = 9;
  details.push_back(std::move(lonely));

  // The points of 6 surround those of 5, so points have to be matched by id and not by position in
  // the list. The move to (100, 100) would enlarge the box of 5 if more than the point after the
  // down were used.
  const TPenPointList points = Points({{6, mobDown, 50, 50},
                                       {5, mobDown, 10, 20},
                                       {5, mobMove, 14, 18},
                                       {5, mobMove, 100, 100},
                                       {6, mobUp, 60, 60}});
  CompleteEmptyRectangles(details, points);

  const TEventDetail& D = *details[0];
  // Both start fields take the down point's oP. Had msP come from mP, it would be (11, 21).
  EXPECT_EQ(D.osP, (TMyPoint{10, 20}));
  EXPECT_EQ(D.msP, (TMyPoint{10, 20}));
  EXPECT_EQ(D.oeP, (TMyPoint{14, 18}));
  EXPECT_EQ(D.meP, (TMyPoint{14, 18}));
  // The box is normalized although the second point lies higher than the first: left is min(10,
  // 14) = 10, top is min(20, 18) = 18, width 4 and height 2.
  EXPECT_EQ(D.OriginRF, (TMyRect{10, 18, 4, 2}));
  EXPECT_EQ(D.BoundRF, D.OriginRF);
  // Objects with a size, and dots without points, stay as they were.
  EXPECT_EQ(details[1]->OriginRF, (TMyRect{1, 2, 3, 4}));
  EXPECT_EQ(details[1]->osP, (TMyPoint{7, 7}));
  TEventDetail plain;
  plain.EventID = 9;
  // Compared with a fresh detail of the same id, which shows that no field was filled in for an
  // object without points.
  EXPECT_EQ(*details[2], plain);
}

// Object 1 has a single move and no down: its box sits at that point with no size, and its start
// point keeps the default. Object 2 spans from -40000 to 30000, a width of 70000, which is stored
// as 70000 - 65536 = 4464.
TEST(EmptyRectangles, WithoutADownTheBoxStartsAtTheFirstPointAndSizesWrapAt16Bits) {
  TObjectList<TEventDetail> details;
  details.push_back(std::make_unique<TEventDetail>(TEventDetail{.EventID = 1}));
  details.push_back(std::make_unique<TEventDetail>(TEventDetail{.EventID = 2}));
  const TPenPointList points =
      Points({{1, mobMove, 30, 40}, {2, mobDown, -40000, 0}, {2, mobMove, 30000, 5}});
  CompleteEmptyRectangles(details, points);
  EXPECT_EQ(details[0]->OriginRF, (TMyRect{30, 40, 0, 0}));
  EXPECT_EQ(details[0]->osP, (TMyPoint{}));
  EXPECT_EQ(details[1]->OriginRF, (TMyRect{-40000, 0, static_cast<uint16_t>(70000 % 65536), 5}));
}

// A writer's strokes on its own page: a master, a detail and the points.
void AddWriterStroke(TDocumentLists& lists, int slot, int x) {
  // Taken before the master is pushed, so the ids in each slot run 0, 1, 2 and so on. The same id
  // ties master, detail and points together; pushing the master first would shift it by one.
  const auto id = static_cast<uint16_t>(lists.Masters[slot].size());
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFree;
  EM->EventID = id;
  EM->NoteName = u"w_240102120010000";
  EM->MediaPos = -1;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = id;
  D->osP = D->msP = {x, 10};
  D->oeP = D->meP = {x + 30, 40};
  D->OriginRF = D->BoundRF = {x, 10, 30, 30};
  D->PenWidth = 3;
  D->NoteWidth = 1024;
  D->NoteHeight = 768;
  // Each call adds exactly three points: down, move, up. The edits below count on this, for
  // instance index 4 of a slot is the move of its second stroke.
  for (auto& p : Points({{id, mobDown, x, 10}, {id, mobMove, x + 10, 20}, {id, mobUp, x + 30, 40}}))
    lists.FreePens[slot].push_back(std::move(p));
  lists.Masters[slot].push_back(std::move(EM));
  lists.Details[slot].push_back(std::move(D));
}

// The order of a directory_iterator is unspecified, so the names go into a set to make two folders
// comparable.
std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Brings the writer's UTF-16 member names into the same form as FileNames(), so that the two can
// be compared directly.
std::set<std::string> Utf8Names(const std::vector<std::u16string>& names) {
  std::set<std::string> out;
  for (const auto& n : names) out.insert(platform::Utf16ToUtf8(n));
  return out;
}

// What a second save may leave to the previous archive: exactly the members
// whose bytes would be those the previous save wrote. The others are
// written, byte for byte as a save from nothing writes them.
TEST(SlotFilesAgain, LeaveOutExactlyTheMembersThatWouldBeWrittenAsTheLastSaveWroteThem) {
  namespace fs = std::filesystem;
  constexpr int kCodePage = 1252;
  TDocumentLists lists;
  // Three slots with three strokes each. The slot number is part of the x position, so the slots
  // differ in their contents as well as in their file names.
  for (int slot : {0, 3, 7})
    for (int s = 0; s < 3; ++s) AddWriterStroke(lists, slot, 100 * s + slot);
  const TTwinStamp stamp{u"lesson.vlp", u"2024/01/02"};
  const fs::path first = FreshDir("again/first");
  // With no previous save to compare with, nothing can be left out. The digests in written.Files
  // are the baseline for every case below, and the folder holds the bytes that the left-out
  // members stand for.
  const TSlotFilesWritten written = WriteSlotFiles(first, lists.View(), stamp, kCodePage, nullptr);
  EXPECT_TRUE(written.Reused.empty());
  // The digests and the files must match one to one: a file without a digest could not be
  // recognized as unchanged by the next save.
  EXPECT_EQ(Utf8Names([&] {
              std::vector<std::u16string> all;
              for (const auto& [name, _] : written.Files.Members) all.push_back(name);
              return all;
            }()),
            FileNames(first));

  struct TCase {
    const char* name;
    std::function<void(TDocumentLists&)> edit;
    TTwinStamp stamp;
    std::set<std::string> written;  // the members written again; the others not empty are left out
  };
  // All six files of one writer: masters, details and points, each as a .dat and its .xml twin. A
  // new stroke touches all three lists, while the narrower edits change one list and so one pair.
  const std::set<std::string> writer3 = {"EM_3.dat", "EM_3.xml", "ED_3.dat", "ED_3.xml", "FreePts_3.dat",
                                         "FreePts_3.xml"};
  const std::vector<TCase> cases = {
      {"nothing changed", [](TDocumentLists&) {}, stamp, {}},
      {"a stroke more of writer 3", [](TDocumentLists& l) { AddWriterStroke(l, 3, 500); }, stamp, writer3},
      {"a point of writer 3 moved", [](TDocumentLists& l) { l.FreePens[3][4].oP.X += 1; }, stamp,
       {"FreePts_3.dat", "FreePts_3.xml"}},
      {"a stroke of writer 3 deleted", [](TDocumentLists& l) { l.Details[3].at(1)->Deleted = true; }, stamp,
       {"ED_3.dat", "ED_3.xml"}},
      // The masters' twins carry the file's name and the day.
      {"saved on another day", [](TDocumentLists&) {}, TTwinStamp{u"lesson.vlp", u"2024/01/03"},
       {"EM_0.xml", "EM_3.xml", "EM_7.xml"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case so that edits do not add up. The points are thus in other memory
    // than at the first save, and leaving a member out has to rest on its contents.
    TDocumentLists edited;
    for (int slot : {0, 3, 7})
      for (int s = 0; s < 3; ++s) AddWriterStroke(edited, slot, 100 * s + slot);
    c.edit(edited);
    const fs::path again = FreshDir("again/second");
    // The same edited lists are saved twice, once against the first save and once from nothing.
    // The second result is the reference for the bytes, the file names and the digests.
    const TSlotFilesWritten second = WriteSlotFiles(again, edited.View(), c.stamp, kCodePage, &written.Files);
    const fs::path fresh = FreshDir("again/fresh");
    const TSlotFilesWritten full = WriteSlotFiles(fresh, edited.View(), c.stamp, kCodePage, nullptr);
    // The digests must be complete even for members that were left out; otherwise a third save
    // could not compare against this one.
    EXPECT_EQ(second.Files.Members, full.Files.Members);

    std::set<std::string> expectReused;
    // Empty members are not expected among the reused ones. They are written on every save, even
    // when nothing changed, and the exists check below demands them in the folder.
    for (const std::string& name : FileNames(fresh))
      if (!c.written.contains(name) && fs::file_size(fresh / name) > 0) expectReused.insert(name);
    EXPECT_EQ(Utf8Names(second.Reused), expectReused);
    for (const std::string& name : FileNames(fresh)) {
      // A member left out is the previous save's, byte for byte; one
      // written is what a save from nothing writes.
      const fs::path from = expectReused.contains(name) ? first / name : again / name;
      EXPECT_EQ(ReadFile(from), ReadFile(fresh / name)) << name;
      EXPECT_EQ(fs::exists(again / name), !expectReused.contains(name)) << name;
    }
  }
}

// The same document saved again and again, as the board does: a writer's
// points that lie in memory as the last save saw them are not encoded again
// (the last save's digests of their file and twin stand), while any change
// to them, in place or not, has both written as a save from nothing writes
// them.
TEST(SlotFilesAgain, PointsUnchangedInMemoryKeepTheLastSavesFilesAndAnyChangeWritesThem) {
  namespace fs = std::filesystem;
  constexpr int kCodePage = 1252;
  const TTwinStamp stamp{u"lesson.vlp", u"2024/01/02"};
  // Unlike the test above, these lists live through all the cases, so the points of an unedited
  // writer stay where the last save saw them.
  TDocumentLists lists;
  for (int slot : {0, 3})
    for (int s = 0; s < 3; ++s) AddWriterStroke(lists, slot, 100 * s + slot);
  TSlotFilesWritten last = WriteSlotFiles(FreshDir("memory/first"), lists.View(), stamp, kCodePage, nullptr);

  // The edits are made one on top of the other, so their indexes count on the cases before them.
  // The erased index 2 is the up of the first stroke, as a stroke added earlier goes to the end of
  // the list.
  struct TCase {
    const char* name;
    std::function<void(TDocumentLists&)> edit;
    bool pointsWritten;  // writer 3's point file and twin
  };
  // One after the other on the same lists.
  const std::vector<TCase> cases = {
      {"nothing changed", [](TDocumentLists&) {}, false},
      {"a point moved in place", [](TDocumentLists& l) { l.FreePens[3][4].oP.X += 1; }, true},
      {"a point's pressure changed in place", [](TDocumentLists& l) { l.FreePens[3].back().Press += 0.25f; },
       true},
      {"a stroke more", [](TDocumentLists& l) { AddWriterStroke(l, 3, 600); }, true},
      {"a point erased", [](TDocumentLists& l) { l.FreePens[3].erase(l.FreePens[3].begin() + 2); }, true},
      {"only a detail changed", [](TDocumentLists& l) { l.Details[3].at(1)->Deleted = true; }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit(lists);
    // What the last save remembers of the point files stands for them when
    // they are not encoded: a mark in its digests shows which were taken.
    TSavedSlotFiles previous = last.Files;
    // Flipping one bit makes the remembered digest differ from what encoding the points would
    // give. If they were encoded again, the mismatch would have them written; if they are skipped,
    // the altered digest is handed on unchanged and can be recognized in the result.
    for (const char* name : {"FreePts_3.dat", "FreePts_3.xml"})
      previous.Members[platform::Utf8ToUtf16(name)].Low ^= 1;
    const fs::path again = FreshDir("memory/again");
    const TSlotFilesWritten second = WriteSlotFiles(again, lists.View(), stamp, kCodePage, &previous);
    const fs::path fresh = FreshDir("memory/fresh");
    const TSlotFilesWritten full = WriteSlotFiles(fresh, lists.View(), stamp, kCodePage, nullptr);
    const std::set<std::string> reused = Utf8Names(second.Reused);
    for (const char* name : {"FreePts_3.dat", "FreePts_3.xml"}) {
      // A member is either reported as reused or present in the folder, never both. The
      // detail-only case shows that a change to the same writer's other lists does not force its
      // points to be written.
      EXPECT_EQ(reused.contains(name), !c.pointsWritten) << name;
      EXPECT_EQ(fs::exists(again / name), c.pointsWritten) << name;
      if (c.pointsWritten) {
        EXPECT_EQ(ReadFile(again / name), ReadFile(fresh / name)) << name;
        EXPECT_EQ(second.Files.Members.at(platform::Utf8ToUtf16(name)),
                  full.Files.Members.at(platform::Utf8ToUtf16(name)));
      } else {
        // Finding the altered digest here proves the points were skipped. Equal bytes alone could
        // not tell that from encoding them and finding no difference.
        EXPECT_EQ(second.Files.Members.at(platform::Utf8ToUtf16(name)),
                  previous.Members.at(platform::Utf8ToUtf16(name)))
            << name << " was encoded again";
      }
    }
    // The next round starts from what a save of these lists remembers.
    last = WriteSlotFiles(FreshDir("memory/first"), lists.View(), stamp, kCodePage, nullptr);
  }
}

// A line end closes an entry and does not open another one, so "a\r\nb\r\n" and "a\nb" both give
// two entries. An empty line counts as an entry: "a\r\n\r\nb" gives three and "\r\n" gives one
// empty one, while empty input gives none.
TEST(TextLists, EntriesEndInCrLfAndAnyLineEndReadsBack) {
  EXPECT_EQ(EncodeTextList({u"a.jpg", u"b.jpg"}, 1252), "a.jpg\r\nb.jpg\r\n");
  EXPECT_EQ(EncodeTextList({}, 1252), "");
  const std::vector<std::pair<std::string, std::vector<std::u16string>>> cases = {
      {"a\r\nb\r\n", {u"a", u"b"}},   {"a\nb", {u"a", u"b"}},         {"a\rb\r", {u"a", u"b"}},
      {"a\r\n\r\nb", {u"a", u"", u"b"}}, {"", {}},                      {"\r\n", {u""}},
  };
  for (const auto& [bytes, list] : cases) EXPECT_EQ(DecodeTextList(bytes, 1252), list) << bytes;
  // In code page 949 each of the two Hangul syllables takes two bytes. With four for ".jpg" and
  // two for the line end, the encoded text has 10 bytes.
  const std::u16string korean = u"\uD55C\uAE00.jpg";
  const std::string encoded = EncodeTextList({korean}, 949);
  EXPECT_EQ(encoded.size(), 4u + 4u + 2u);
  EXPECT_EQ(DecodeTextList(encoded, 949), std::vector<std::u16string>{korean});
}

struct TVersionCase {
  const char* text;
  std::optional<TProjectClass> cls;  // empty: does not parse
};

class VersionClasses : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(VersionClasses, AVersionTextGivesItsClassOrDoesNotParse) {
  const auto version = ParseProjectVersion(GetParam().text);
  // An assertion and not an expectation, so that a version that parses against expectation ends
  // the test before the empty class is dereferenced below.
  ASSERT_EQ(version.has_value(), GetParam().cls.has_value());
  if (version) {
    EXPECT_EQ(ClassifyProjectVersion(*version), *GetParam().cls);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionClasses,
    ::testing::Values(TVersionCase{"4.1.18.3", TProjectClass::pcUpgrade41818},
                      TVersionCase{"4.1.18.0", TProjectClass::pcUnknown},
                      TVersionCase{"4.2.5.1", TProjectClass::pcUpgrade42},
                      TVersionCase{"4.3.0.22", TProjectClass::pcShortNames},
                      TVersionCase{"4.3.7.22", TProjectClass::pcShortNames},
                      TVersionCase{"4.3.0.23", TProjectClass::pcCurrent},
                      TVersionCase{"4.4.0.0", TProjectClass::pcCurrent},
                      TVersionCase{"4.10.0.0", TProjectClass::pcCurrent},
                      TVersionCase{"4.1.17.3", TProjectClass::pcUnknown},
                      TVersionCase{"5.0.0.0", TProjectClass::pcUnknown}, TVersionCase{"", std::nullopt},
                      TVersionCase{"4.2", std::nullopt}, TVersionCase{"4.3.0", std::nullopt},
                      TVersionCase{"4.3.0.23.1", std::nullopt}, TVersionCase{"4.3.x.23", std::nullopt},
                      TVersionCase{"4.3.0.-1", std::nullopt}, TVersionCase{" 4.3.0.23", std::nullopt},
                      TVersionCase{"4.3.0.9999999999", std::nullopt}, TVersionCase{"4..0.23", std::nullopt}));

// ---------------------------------------------------------------- scaling

class Scaling : public ::testing::Test {
 protected:
  // The event lists are shared by the whole program. They are emptied before each test, so that
  // index 0 is the test's own first point, and again afterwards, so that nothing leaks into other
  // tests.
  void SetUp() override { ResetEventLists(); }
  void TearDown() override { ResetEventLists(); }
};

TEST_F(Scaling, CoordinatesAndPointsScaleByBoardOverStoredSizeRoundingHalvesToEven) {
  // Drawn on a page of 200 x 100, shown on a board of 100 x 50: every odd
  // coordinate lands on a half.
  TSampleObject pen;
  pen.Kind = TEventKind::ekFree;
  pen.Page = u"w_1";
  pen.Start = {1, 3};
  pen.End = {5, 7};
  pen.Bound = {1, 3, 5, 7};
  pen.NoteWidth = 200;
  pen.NoteHeight = 100;
  TEventDetail& D = AddObject(pen);
  AddStroke(0, D.EventID, {{1, 3}, {5, 7}, {9, 11}});
  // A copy of the pen object with an odd start point: scaling would turn 101 into 50.5 and round
  // it, so a deleted object that was scaled after all could not go unnoticed.
  TSampleObject gone = pen;
  gone.Start = {101, 101};
  TEventDetail& G = AddObject(gone);
  G.Deleted = true;

  // The factors are 100 / 200 and 50 / 100, one half each way. The listed size of 300 x 150
  // belongs to w_1.jpg, which the object names without its extension.
  ScaleLoadedObjects(BoardDocument(), {u"w_1.jpg"}, {{300, 150}}, 100, 50);

  EXPECT_EQ(D.osP, (TMyPoint{0, 2}));    // 0.5 -> 0, 1.5 -> 2
  EXPECT_EQ(D.oeP, (TMyPoint{2, 4}));    // 2.5 -> 2, 3.5 -> 4
  // Left, top, width and height are scaled and rounded each on its own: 0.5, 1.5, 2.5 and 3.5
  // become 0, 2, 2 and 4.
  EXPECT_EQ(D.OriginRF, (TMyRect{0, 2, 2, 4}));
  EXPECT_EQ(D.BoundRF, D.OriginRF);
  // This comes from the listed 300 x 150 and not from the object's own 200 x 100, which would have
  // given 100 x 50.
  EXPECT_EQ(D.NoteWidth, 150);  // the stored page, scaled the same way
  EXPECT_EQ(D.NoteHeight, 75);
  const TPenPointList& pts = FreePenLists[0];
  EXPECT_EQ(pts[0].oP, (TMyPoint{0, 2}));
  EXPECT_EQ(pts[2].oP, (TMyPoint{4, 6}));  // 4.5 -> 4, 5.5 -> 6
  EXPECT_EQ(pts[2].mP, (TMyPoint{4, 6}));
  // A deleted object is not touched.
  EXPECT_EQ(G.osP, (TMyPoint{101, 101}));
}

// The stored size is the divisor of the scale. One side of zero is enough to leave the whole
// object alone, even though the height of 100 would be usable.
TEST_F(Scaling, AnObjectWithoutStoredPageSizeIsLeftAsItIs) {
  TSampleObject line;
  line.Page = u"w_1";
  line.Start = {7, 9};
  line.NoteWidth = 0;
  line.NoteHeight = 100;
  TEventDetail& D = AddObject(line);
  const TEventDetail before = D;
  ScaleLoadedObjects(BoardDocument(), {u"w_1.jpg"}, {{300, 150}}, 100, 50);
  EXPECT_EQ(D, before);
}

// The order of adding matters here, because the unlisted page falls back on the size found for the
// object before it. The factors are 200 / 100 = 2 and 100 / 100 = 1, so 300 x 150 becomes 600 x
// 150.
TEST_F(Scaling, AnObjectOfAnUnlistedPageTakesThePageSizeOfTheObjectBefore) {
  TSampleObject first;
  first.Page = u"w_1";
  first.NoteWidth = 100;
  first.NoteHeight = 100;
  AddObject(first);
  TSampleObject orphan = first;
  orphan.Page = u"gone";
  TEventDetail& D = AddObject(orphan);
  ScaleLoadedObjects(BoardDocument(), {u"w_1.jpg"}, {{300, 150}}, 200, 100);
  EXPECT_EQ(D.NoteWidth, 600);
  EXPECT_EQ(D.NoteHeight, 150);
}

}  // namespace
}  // namespace veltra::test
