// The files that keep a lesson's bookmarks and last position: "Bookmark.dat"
// records checked byte by byte against the layout's offsets, damaged record
// files read without running past their data, "ViewTime.dat" texts, the
// web form and the note number text of the bookmark list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "player/uBookmarkStorage.h"
#include "player/uSidePane.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using player::TBookmark;

// One record written from the layout's table, not through the store.
std::string RecordBytes(const std::string& name, double pos, const std::string& posText,
                        const std::string& note, std::int32_t noteIndex, std::uint8_t nameLength = 0) {
  // The five fields fill the record without gaps: name at 0 (256 bytes), position at 256 (8),
  // position text at 264 (256), note name at 520 (256) and note index at 776 (4), which makes 780.
  std::string r(780, '\xCC');  // bytes after a string's end are undefined
  // A text field is one length byte followed by room for 255 bytes of text. The length is passed
  // apart from the text, and the copy stops at 255 bytes so that a long text cannot run into the
  // next field.
  const auto putString = [&](std::size_t at, const std::string& s, std::uint8_t length) {
    r[at] = static_cast<char>(length);
    std::memcpy(r.data() + at + 1, s.data(), std::min<std::size_t>(s.size(), 255));
  };
  putString(0, name, nameLength ? nameLength : static_cast<std::uint8_t>(name.size()));
  std::memcpy(r.data() + 256, &pos, 8);
  putString(264, posText, static_cast<std::uint8_t>(posText.size()));
  putString(520, note, static_cast<std::uint8_t>(note.size()));
  std::memcpy(r.data() + 776, &noteIndex, 4);
  return r;
}

// Gives a view of the string's own bytes, not a copy, so the string must outlive the span. A
// temporary works as an argument because it lives until the full call expression ends.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads the writer's output at fixed offsets before handing it to the reader, so a wrong layout
// shared by writer and reader would still show.
TEST(BookmarkFile, RecordsLieAtTheirOffsets) {
  // 3.25 and 125.5 have exact binary forms, so the positions can be compared with plain equality.
  // The second bookmark belongs to n3.jpg so that its note index, 2, differs from its record
  // number, 1.
  const std::vector<TBookmark> bookmarks{{u"Bookmark1", 3.25, u"00:03", u"n1.jpg"},
                                         {u"Übung", 125.5, u"02:05", u"n3.jpg"}};
  const auto bytes = player::BookmarkFileBytes(bookmarks, {u"n1.jpg", u"n2.jpg", u"n3.jpg"}, 1252);
  ASSERT_EQ(bytes.size(), 1560u);
  const std::string s(bytes.begin(), bytes.end());
  // Record 1.
  EXPECT_EQ(s[0], 9);
  EXPECT_EQ(s.substr(1, 9), "Bookmark1");
  double pos = 0;
  std::memcpy(&pos, s.data() + 256, 8);
  EXPECT_EQ(pos, 3.25);
  EXPECT_EQ(s[264], 5);
  EXPECT_EQ(s.substr(265, 5), "00:03");
  EXPECT_EQ(s[520], 6);
  EXPECT_EQ(s.substr(521, 6), "n1.jpg");
  // Starts at -1 so that the expected 0 can only have come from the record.
  std::int32_t noteIndex = -1;
  std::memcpy(&noteIndex, s.data() + 776, 4);
  EXPECT_EQ(noteIndex, 0);
  // Record 2: the name in the code page, one byte a letter.
  EXPECT_EQ(s[780], 5);
  // The literal is split because the "b" after \xDC is itself a hex digit and would be taken into
  // the escape.
  EXPECT_EQ(s.substr(781, 5),
            "\xDC"
            "bung");
  // Offsets in the second record are those of the first plus 780, so its position is at 1036.
  std::memcpy(&pos, s.data() + 780 + 256, 8);
  EXPECT_EQ(pos, 125.5);
  EXPECT_EQ(s.substr(780 + 521, 6), "n3.jpg");
  // The stored index is the place of the note's name in the list passed in, counted from zero:
  // n3.jpg is third, so 2.
  std::memcpy(&noteIndex, s.data() + 780 + 776, 4);
  EXPECT_EQ(noteIndex, 2);

  // And back, in file order.
  const auto read = player::ReadBookmarkBytes(bytes, 1252);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].Name, u"Übung");
  EXPECT_EQ(read[1].MediaPosStr, u"02:05");
  EXPECT_EQ(read[0].MediaPos, 3.25);
}

// A length has to fit in one byte, so 300 and 400 letters are both cut to 255.
TEST(BookmarkFile, LongTextsAreCutToTheirFields) {
  const std::u16string longName(300, u'x');
  const auto bytes =
      player::BookmarkFileBytes({{longName, 1, std::u16string(400, u'9'), u"n1.jpg"}}, {}, 1252);
  ASSERT_EQ(bytes.size(), 780u);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[264], 255);
  // The position text starts at 265, and 255 letters end at 519. Byte 520 is therefore still the
  // length of "n1.jpg"; an overrun would have put a "9" there.
  EXPECT_EQ(bytes[520], 6) << "the position text stops at its field";
  const auto read = player::ReadBookmarkBytes(bytes, 1252);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Name, std::u16string(255, u'x'));
}

// Compares the names read with those expected, which checks the number of records and their order
// together.
TEST(BookmarkFile, DamagedFilesGiveTheirWholeRecordsOnly) {
  const std::string good = RecordBytes("one", 1.5, "00:01", "n1.jpg", 0);
  const std::string second = RecordBytes("two", 2.5, "00:02", "n2.jpg", 1);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::u16string> names;
  };
  // The number of records is the size divided by 780 with the rest dropped: 779 bytes give none,
  // 1000 give one with 220 left over, 1563 give two with 3 left over.
  const Case cases[] = {
      {"empty", "", {}},
      {"less than a record", good.substr(0, 779), {}},
      {"one record", good, {u"one"}},
      {"one record and a part (1000 bytes)", good + second.substr(0, 220), {u"one"}},
      {"two records (1560 bytes)", good + second, {u"one", u"two"}},
      {"two records and a part", good + second + "xyz", {u"one", u"two"}},
  };
  for (const Case& c : cases) {
    const auto read = player::ReadBookmarkBytes(Bytes(c.file), 1252);
    std::vector<std::u16string> names;
    for (const auto& b : read) names.push_back(b.Name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(BookmarkFile, FieldsThatCannotBeTrustedAreMadeSafe) {
  // A length byte of 255 on the last field of the file reads 255 bytes of
  // that field and not one beyond the data.
  std::string last = RecordBytes("n", 0, "", "", 0);
  // The text now covers bytes 521 to 775 and ends right before the note index. The index bytes are
  // zero, so reading one too many would show as an extra character after the 255 letters.
  last[520] = static_cast<char>(255);
  std::memset(last.data() + 521, 'q', 255);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double pos;
    double read;
  };
  const Case positions[] = {{"NaN", nan, 0},
                            {"infinite", std::numeric_limits<double>::infinity(), 0},
                            {"before the start", -5, 0},
                            {"a position", 42.25, 42.25}};
  // NaN, infinity and negative positions come back as 0, while a finite position from 0 up is
  // returned unchanged.
  for (const Case& c : positions) {
    const auto read = player::ReadBookmarkBytes(Bytes(RecordBytes("p", c.pos, "", "n1.jpg", 0)), 1252);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].MediaPos, c.read) << c.what;
  }
  const auto read = player::ReadBookmarkBytes(Bytes(last), 1252);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].NoteName, std::u16string(255, u'q'));
}

// Five records more than the limit are written, so a reader that took everything would return too
// many. A file that does not exist gives an empty list, not an error.
TEST(BookmarkFile, AHugeFileIsReadUpToTheBookmarkLimit) {
  const auto dir = FreshDir("bookmark-huge");
  const std::string record = RecordBytes("b", 1, "00:01", "n1.jpg", 0);
  std::string file;
  file.reserve((player::kMaxBookmarks + 5) * 780);
  for (std::size_t i = 0; i < player::kMaxBookmarks + 5; ++i) file += record;
  WriteFile(dir / "Bookmark.dat", file);
  EXPECT_EQ(player::ReadBookmarkFile(dir / "Bookmark.dat", 1252).size(), player::kMaxBookmarks);
  EXPECT_TRUE(player::ReadBookmarkFile(dir / "missing.dat", 1252).empty());
}

TEST(ViewTimeFile, TextsAndTheirPositions) {
  struct Case {
    std::string text;
    double seconds;
  };
  // Spaces around the number and anything after the first line are ignored, and a comma counts as
  // a point. Letters behind the number make the whole text invalid, so "12abc" gives 0 and not 12.
  // Negative values, NaN and 1e400, which is beyond the range of a double, give 0 as well.
  const Case cases[] = {{"125.37\r\n", 125.37},
                        {"125,37\r\n", 125.37},  // written where the comma is the decimal separator
                        {"  7.5  \r\nrest", 7.5},
                        {"42", 42},
                        {"", 0},
                        {"abc\r\n", 0},
                        {"12abc", 0},
                        {"-3", 0},
                        {"nan", 0},
                        {"1e400", 0}};
  for (const Case& c : cases) EXPECT_EQ(player::ParseViewTime(c.text), c.seconds) << c.text;
  EXPECT_EQ(player::ViewTimeText(125.37), "125.37\r\n");
  EXPECT_EQ(player::ViewTimeText(6), "6\r\n");
  // The text keeps 15 significant digits, so one third does not come back exactly. The expected
  // value is the double nearest to those 15 digits, not 1.0 / 3.0.
  EXPECT_EQ(player::ParseViewTime(player::ViewTimeText(1.0 / 3.0)), std::stod("0.333333333333333"));
}

TEST(WebForm, BookmarksAndPositionComeFromTheDescriptor) {
  const auto dir = FreshDir("web-form");
  // The sections are numbered from 1, and count says how many are read. The second and third hold
  // a position that is no number and a negative one.
  WriteFile(
      dir / "lesson.vlx",
      "[contents_Info]\r\nViewTime=31.5\r\n[bookmark_Info]\r\ncount=3\r\n[bookmark1]\r\nMediaPos=12.5\r\n"
      "MediaPosStr=00:12\r\nNoteName=n2.jpg\r\n[bookmark2]\r\nMediaPos=oops\r\n[bookmark3]\r\nMediaPos=-"
      "1\r\n");
  const auto read = player::ReadWebBookmarks(dir / "lesson.vlx");
  // A bad position does not drop its bookmark: all three are listed, the last two at 0.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].Name, u"") << "the web form names no bookmark";
  EXPECT_EQ(read[0].MediaPos, 12.5);
  EXPECT_EQ(read[0].MediaPosStr, u"00:12");
  EXPECT_EQ(read[0].NoteName, u"n2.jpg");
  EXPECT_EQ(read[1].MediaPos, 0);
  EXPECT_EQ(read[2].MediaPos, 0);
  EXPECT_EQ(player::ReadWebViewTime(dir / "lesson.vlx"), 31.5);
  EXPECT_TRUE(player::ReadWebBookmarks(dir / "gone.vlx").empty());
  EXPECT_EQ(player::ReadWebViewTime(dir / "gone.vlx"), 0);

  // A count far beyond what the form holds makes no bookmarks of nothing
  // beyond the limit.
  WriteFile(dir / "huge.vlx", "[bookmark_Info]\r\ncount=2000000000\r\n");
  // The file has no bookmark sections at all, so the size comes from count alone, lowered to the
  // limit.
  EXPECT_EQ(player::ReadWebBookmarks(dir / "huge.vlx").size(), player::kMaxBookmarks);
}

// The number is the note's place in the list plus one, followed by the list's size. A name that is
// not in the list gives a dash but keeps the total.
TEST(BookmarkList, NoteNumbersCountFromOne) {
  const std::vector<std::u16string> notes{u"n1.jpg", u"n2.jpg", u"n3.jpg"};
  EXPECT_EQ(player::NoteNumberText(u"n1.jpg", notes), u"1 / 3");
  EXPECT_EQ(player::NoteNumberText(u"n3.jpg", notes), u"3 / 3");
  EXPECT_EQ(player::NoteNumberText(u"gone.jpg", notes), u"- / 3");
}

TEST(BookmarkList, ThumbnailSizesFollowTheListWidth) {
  struct Case {
    int view, width;
    QSize size;
  };
  // View 0 follows the width at four to three: 251 wide gives 188 high, 120 gives 90, and a very
  // narrow list still gets 1 by 1. View 1 is 160 by 120 at either width. View 2 shows no pictures,
  // so it gives the default QSize, which is not valid.
  const Case cases[] = {{0, 325, {251, 188}}, {0, 173, {120, 90}},  {0, 34, {1, 1}},
                        {1, 325, {160, 120}}, {1, 100, {160, 120}}, {2, 325, {}}};
  for (const Case& c : cases)
    EXPECT_EQ(player::PaneThumbnailSize(c.view, c.width), c.size) << c.view << " at " << c.width;
}

}  // namespace
}  // namespace veltra::test
