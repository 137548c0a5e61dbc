// The two header records, checked against byte tables written from their
// layouts: every field at its offset, little-endian, short strings with their
// length byte, UTF-16 texts zero-filled and cut one unit short of their
// array; and the date-time form both store.
#include <QDateTime>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "shared/uProjectHeader.h"

namespace veltra::test {
namespace {

// Writes the lowest byte first whatever the machine's own order: 1920 is 0x780 and becomes 80 07
// 00 00.
template <std::size_t N>
void Put32(std::array<uint8_t, N>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

template <std::size_t N>
void PutDouble(std::array<uint8_t, N>& b, std::size_t at, double v) {
  uint64_t bits;
  // Copies the bit pattern, since converting the value would drop its fraction and reading it
  // through another pointer type is undefined.
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// One length byte, then the characters without a terminator. The text must be at most 255 bytes
// long and fit the array, as nothing here checks it.
template <std::size_t N>
void PutShort(std::array<uint8_t, N>& b, std::size_t at, const std::string& s) {
  b[at] = static_cast<uint8_t>(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}

// Writes two bytes per unit, low byte first, and no closing zero. The terminator comes from the
// zeros the expected array starts with.
template <std::size_t N>
void PutUtf16(std::array<uint8_t, N>& b, std::size_t at, std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    b[at + 2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
  }
}

TEST(ProjectHeaderRecord, EveryFieldLiesAtItsOffset) {
  TProjectHeader h;
  h.ModifyDate = 45293.5;
  h.Version = "4.3.0.23";
  h.NoteCount = 3;
  h.LogoFile = "logo.png";
  h.LogoPos = 9;
  h.LogoTrans = 128;
  h.BGFile = "bg.jpg";
  h.BGTrans = 200;
  h.FormWidth = 1920;
  h.FormHeight = 1080;
  h.DualMonitor = 1;

  // Starts as zeros, so the comparison also demands zeros in the gaps between fields and behind
  // the end of each text.
  std::array<uint8_t, 1368> expected{};
  PutDouble(expected, 528, 45293.5);
  PutShort(expected, 804, "4.3.0.23");
  Put32(expected, 828, 3);
  // The logo name has 256 bytes, a length byte and 255 characters, which is why the next field
  // starts at 832 + 256 = 1088.
  PutShort(expected, 832, "logo.png");
  Put32(expected, 1088, 9);
  Put32(expected, 1092, 128);
  PutShort(expected, 1096, "bg.jpg");
  Put32(expected, 1352, 200);
  Put32(expected, 1356, 1920);
  Put32(expected, 1360, 1080);
  expected[1364] = 1;

  // Both directions are checked against the same table, so an error made alike in encoding and
  // decoding cannot cancel out.
  EXPECT_EQ(EncodeProjectHeader(h), expected);
  EXPECT_EQ(DecodeProjectHeader(expected), h);
}

TEST(ProjectHeaderRecord, VersionKeepsTenCharactersAndADamagedLengthReadsAsTen) {
  TProjectHeader h;
  h.Version = "4.3.0.23456789";
  const auto bytes = EncodeProjectHeader(h);
  EXPECT_EQ(bytes[804], 10);
  EXPECT_EQ(std::string(bytes.begin() + 805, bytes.begin() + 815), "4.3.0.2345");
  // Byte 815 is the first one behind the ten characters; it stays zero, so the cut text has not
  // run over its field.
  EXPECT_EQ(bytes[815], 0);

  auto damaged = bytes;
  // A length of 200 would reach far into the following fields; decoding limits it to the ten
  // characters the field can hold.
  damaged[804] = 200;
  EXPECT_EQ(DecodeProjectHeader(damaged).Version, "4.3.0.2345");
}

TEST(ContentsHeaderRecord, EveryFieldLiesAtItsOffset) {
  TContentsHeader h;
  h.MediaKind = 2;
  h.Title = u"Lesson";
  h.SaveDate = 45293.25;
  h.MediaDuration = 12.5;
  h.Version = u"4.3.0.23";
  h.VideoWidth = 320;
  h.VideoHeight = 240;
  h.FormWidth = 1024;
  h.FormHeight = 768;
  h.NoteColor = 16;
  h.LogoFile = u"logo.png";
  h.LogoTrans = 255;
  h.LogoPos = 9;
  h.StartNote = 2;
  h.StartEventIndex = 7;

  // This record is packed without alignment: the title starts at offset 1, right after the
  // one-byte media kind, and the numbers lie at odd offsets.
  std::array<uint8_t, 851> expected{};
  expected[0] = 2;
  PutUtf16(expected, 1, u"Lesson");
  PutDouble(expected, 141, 45293.25);
  PutDouble(expected, 257, 12.5);
  PutUtf16(expected, 265, u"4.3.0.23");
  Put32(expected, 305, 320);
  Put32(expected, 309, 240);
  Put32(expected, 313, 1024);
  Put32(expected, 317, 768);
  Put32(expected, 321, 16);
  PutUtf16(expected, 325, u"logo.png");
  // The logo name takes 255 units of two bytes, so the next field starts at 325 + 510 = 835.
  Put32(expected, 835, 255);
  Put32(expected, 839, 9);
  Put32(expected, 843, 2);
  Put32(expected, 847, 7);

  const auto bytes = EncodeContentsHeader(h);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeContentsHeader(expected), h);
  // The player's first look at the file: an empty short string at 160.
  EXPECT_EQ(bytes[160], 0);
}

TEST(ContentsHeaderRecord, TextsAreCutOneUnitShortOfTheirArrayAndReadUpToTheFirstZero) {
  TContentsHeader h;
  h.Version = u"0123456789ABCDEFGHIJKLMN";  // 24 units into 20
  h.Title = std::u16string(60, u'\uAC00');   // 60 units into 50
  const auto bytes = EncodeContentsHeader(h);
  // Of the 20 units the last is kept for the zero, so 19 characters remain, 0 to 9 and A to I. The
  // zero is unit 19, at bytes 265 + 38 and 265 + 39.
  EXPECT_EQ(DecodeContentsHeader(bytes).Version, u"0123456789ABCDEFGHI");
  EXPECT_EQ(bytes[265 + 38], 0);
  EXPECT_EQ(bytes[265 + 39], 0);
  EXPECT_EQ(DecodeContentsHeader(bytes).Title, std::u16string(49, u'\uAC00'));

  // A damaged file whose array has no zero unit gives all of it.
  auto full = bytes;
  // Overwrites all 20 units, the closing zero included. Decoding must then stop at the array's end
  // and not read on into the video width at 305.
  for (int i = 0; i < 20; ++i) {
    full[265 + 2 * i] = 'x';
    full[265 + 2 * i + 1] = 0;
  }
  EXPECT_EQ(DecodeContentsHeader(full).Version, std::u16string(20, u'x'));
}

TEST(HeaderDates, DaysSinceTheEndOf1899WithTheTimeAsFraction) {
  EXPECT_DOUBLE_EQ(DateTimeToRecord(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
  EXPECT_DOUBLE_EQ(DateTimeToRecord(QDateTime(QDate(2024, 1, 2), QTime(12, 0))), 45293.5);
  EXPECT_DOUBLE_EQ(DateTimeToRecord(QDateTime(QDate(2000, 1, 1), QTime(6, 0))), 36526.25);
  // The fraction is the part of the day that has passed: 0.75 of 24 hours is 18:00.
  const QDateTime back = RecordToDateTime(45293.75);
  EXPECT_EQ(back.date(), QDate(2024, 1, 2));
  EXPECT_EQ(back.time(), QTime(18, 0));
  // A damaged file can hold a value that is no number; it gives an invalid date.
  EXPECT_FALSE(RecordToDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
}

}  // namespace
}  // namespace veltra::test
