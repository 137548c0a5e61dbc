// "BookmarkPicture.dat", the pictures kept beside a lesson's bookmark
// records: its bytes checked at their offsets, the pictures matched to the
// bookmarks they were taken for, and damaged files giving what is whole in
// them and never a picture to the wrong bookmark.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "player/uBookmarkStorage.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using player::TBookmark;

// Puts four bytes together with the lowest first, so 02 00 00 00 reads as 2. Each byte is widened
// to unsigned before its shift, as a high byte shifted by 24 would not fit a signed int. Nothing
// is range checked: the caller makes sure that at + 3 lies inside the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
double F64(const std::vector<std::uint8_t>& b, std::size_t at) {
  double v = 0;
  // Copied rather than read through a cast pointer, because a position need not be aligned for a
  // double: the first one stands at offset 12.
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// A note of one colour with a black bar across it at row y.
QImage Note(QColor colour, int y, QSize size = {400, 300}) {
  // y must be a row of the image. The tests give each note its own colour and bar row, so that a
  // picture attached to the wrong bookmark compares unequal.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  return image;
}

// A record as the tests need it: all share one name, so only position and order tell them apart.
// Without a picture it stands for a record just read, before the pictures are attached.
TBookmark Mark(double pos, std::shared_ptr<const player::TBookmarkPicture> picture = nullptr) {
  TBookmark b;
  // Made, then moved in: GCC 12 sees an overlapping copy, which cannot
  // happen, in the assignment from the literal.
  b.Name = std::u16string(u"b");
  b.MediaPos = pos;
  b.Picture = std::move(picture);
  return b;
}

TEST(BookmarkPictureFile, HoldsThePicturesOfTheBookmarksThatHaveOneAtTheirOffsets) {
  const auto red = player::BookmarkPictureOf(Note(Qt::red, 10));
  const auto blue = player::BookmarkPictureOf(Note(Qt::blue, 20));
  ASSERT_TRUE(red && blue);
  const std::vector<TBookmark> marks{Mark(1.5, red), Mark(3), Mark(7.25, blue)};
  const std::vector<std::uint8_t> bytes = player::BookmarkPictureBytes(marks);

  // The header is 12 bytes: tag at 0, version at 4, count at 8. The size is asserted first because
  // the reads below do not check it.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VBPK");
  EXPECT_EQ(U32(bytes, 4), 1u);
  EXPECT_EQ(U32(bytes, 8), 2u) << "the bookmark without a picture has no entry";
  std::size_t at = 12;
  const struct {
    double pos;
    const player::TBookmarkPicture* picture;
  } entries[] = {{1.5, red.get()}, {7.25, blue.get()}};
  // An entry is the position (8 bytes), the PNG's length (4) and the PNG itself, so the second one
  // starts at 12 + 12 + the first length. Ending exactly at the file's size shows that nothing
  // follows the last entry.
  for (const auto& e : entries) {
    EXPECT_EQ(F64(bytes, at), e.pos);
    const std::uint32_t length = U32(bytes, at + 8);
    ASSERT_EQ(length, e.picture->Png.size());
    EXPECT_TRUE(std::equal(e.picture->Png.begin(), e.picture->Png.end(), bytes.begin() + at + 12));
    at += 12 + length;
  }
  EXPECT_EQ(at, bytes.size());

  // Read back onto the records, each bookmark gets its own picture.
  std::vector<TBookmark> read{Mark(1.5), Mark(3), Mark(7.25)};
  player::AttachBookmarkPictures(read, bytes);
  ASSERT_TRUE(read[0].Picture && read[2].Picture);
  EXPECT_FALSE(read[1].Picture);
  EXPECT_EQ(read[0].Picture->Image, red->Image);
  EXPECT_EQ(read[2].Picture->Image, blue->Image);
  // Stored again, the file is the same.
  EXPECT_EQ(player::BookmarkPictureBytes(read), bytes);
}

// The picture must fit in 800 x 600 with its proportions kept, so the smaller ratio decides: for
// 1920 x 1080 that is 800 / 1920, giving 800 x 450, and for 600 x 1200 it is 600 / 1200, giving
// 300 x 600. A smaller note is not enlarged.
TEST(BookmarkPictureFile, ALargeNoteIsKeptScaledDownToFitAndASmallOneAsItIs) {
  const struct {
    QSize note, kept;
  } cases[] = {{{1024, 768}, {800, 600}},
               {{1920, 1080}, {800, 450}},
               {{600, 1200}, {300, 600}},
               {{400, 300}, {400, 300}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.note.width() << "x" << c.note.height());
    const auto picture = player::BookmarkPictureOf(Note(Qt::white, c.note.height() / 2, c.note));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Image.size(), c.kept);
    QImage png;
    ASSERT_TRUE(png.loadFromData(picture->Png.data(), static_cast<int>(picture->Png.size()), "PNG"));
    EXPECT_EQ(png.size(), c.kept);
    // The bar across the middle is still there.
    EXPECT_LT(qGray(picture->Image.pixel(c.kept.width() / 2, c.kept.height() / 2)), 200);
  }
  EXPECT_FALSE(player::BookmarkPictureOf(QImage()));
}

TEST(BookmarkPictureFile, PicturesFindTheirBookmarksAlsoWhenTheRecordsWereRewrittenWithoutThem) {
  const auto a = player::BookmarkPictureOf(Note(Qt::red, 10));
  const auto b = player::BookmarkPictureOf(Note(Qt::green, 20));
  const auto c = player::BookmarkPictureOf(Note(Qt::blue, 30));
  // Two bookmarks share position 2 on purpose: the position alone cannot tell b from c, so their
  // order has to.
  const std::vector<std::uint8_t> bytes = player::BookmarkPictureBytes({Mark(1, a), Mark(2, b), Mark(2, c)});
  const struct {
    const char* what;
    std::vector<double> records;  // the positions of "Bookmark.dat"
    std::vector<const player::TBookmarkPicture*> expected;
  } cases[] = {
      {"as stored", {1, 2, 2}, {a.get(), b.get(), c.get()}},
      {"the first deleted", {2, 2}, {b.get(), c.get()}},
      {"one added in front", {0.5, 1, 2, 2}, {nullptr, a.get(), b.get(), c.get()}},
      {"one moved", {3, 2, 2}, {nullptr, b.get(), c.get()}},
      {"none left", {}, {}},
  };
  // An entry whose position no record has is passed over without shifting the later ones: with
  // records at 3, 2, 2 the picture for 1 is dropped, and b and c still reach their own bookmarks.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    std::vector<TBookmark> read;
    for (double pos : t.records) read.push_back(Mark(pos));
    player::AttachBookmarkPictures(read, bytes);
    ASSERT_EQ(read.size(), t.expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(i);
      if (!t.expected[i]) {
        EXPECT_FALSE(read[i].Picture);
        continue;
      }
      ASSERT_TRUE(read[i].Picture);
      EXPECT_EQ(read[i].Picture->Image, t.expected[i]->Image);
    }
  }
}

TEST(BookmarkPictureFile, ADamagedFileGivesOnlyItsWholeAndSaneEntries) {
  const auto red = player::BookmarkPictureOf(Note(Qt::red, 10));
  const auto blue = player::BookmarkPictureOf(Note(Qt::blue, 20));
  const std::vector<std::uint8_t> good = player::BookmarkPictureBytes({Mark(1, red), Mark(2, blue)});
  // The file's header, the first entry's position and length, then its PNG: here the second
  // entry's position begins.
  const std::size_t secondAt = 12 + 12 + red->Png.size();
  // Works on a copy, so each case damages the sound file in one way only.
  const auto changed = [&](auto change) {
    std::vector<std::uint8_t> b = good;
    change(b);
    return b;
  };
  // The inverse of U32, lowest byte first. It overwrites in place, so the four bytes must already
  // exist.
  const auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // A file of one entry for the first bookmark, written by hand.
  const auto oneEntry = [&](const std::vector<std::uint8_t>& png) {
    // Tag and version are taken over from the sound file and only the count is replaced. The case
    // with red's own PNG shows that a file built this way is accepted, so the refusal of the huge
    // one is due to its picture.
    std::vector<std::uint8_t> b(good.begin(), good.begin() + 12);
    put32(b, 8, 1);
    std::vector<std::uint8_t> entry(12);
    const double pos = 1;
    std::memcpy(entry.data(), &pos, 8);
    put32(entry, 8, static_cast<std::uint32_t>(png.size()));
    b.insert(b.end(), entry.begin(), entry.end());
    b.insert(b.end(), png.begin(), png.end());
    return b;
  };
  // A sound PNG of a picture far larger than any note.
  const auto hugePng = [] {
    QImage image(5000, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }();
  // Offsets in the first entry: position at 12, length at 20, PNG from 24. A wrong length loses
  // both pictures, since the next entry can no longer be found, while zeroed PNG bytes under a
  // right length lose only that picture. A count that is too high does no harm, as reading ends
  // with the bytes; one that is too low hides the second entry.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool first, second;
  } cases[] = {
      {"whole", good, true, true},
      {"empty", {}, false, false},
      {"another tag", changed([](auto& b) { b[0] = 'X'; }), false, false},
      {"another version", changed([&](auto& b) { put32(b, 4, 2); }), false, false},
      {"cut in the second picture", std::vector<std::uint8_t>(good.begin(), good.end() - 10), true, false},
      {"cut in the first entry", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), false, false},
      {"a length past the end", changed([&](auto& b) { put32(b, 20, 0xFFFFFFF0u); }), false, false},
      {"a count far beyond the entries", changed([&](auto& b) { put32(b, 8, 0xFFFFFFFFu); }), true, true},
      {"a count of one", changed([&](auto& b) { put32(b, 8, 1); }), true, false},
      {"a damaged picture", changed([&](auto& b) { std::fill(b.begin() + 24, b.begin() + 56, 0); }), false,
       true},
      {"a position no bookmark has", changed([&](auto& b) {
         // The entry stays well formed, but 9 matches neither 1 nor 2, so its picture must go to
         // no bookmark rather than to the nearest.
         const double nine = 9;
         std::memcpy(b.data() + secondAt, &nine, 8);
       }),
       true, false},
      {"the one entry by hand", oneEntry(red->Png), true, false},
      {"a picture larger than a note", oneEntry(hugePng), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TBookmark> read{Mark(1), Mark(2)};
    player::AttachBookmarkPictures(read, c.bytes);
    EXPECT_EQ(static_cast<bool>(read[0].Picture), c.first);
    EXPECT_EQ(static_cast<bool>(read[1].Picture), c.second);
    // Having some picture is not enough: it must be the one taken for this bookmark.
    if (read[0].Picture) {
      EXPECT_EQ(read[0].Picture->Image, red->Image);
    }
    if (read[1].Picture) {
      EXPECT_EQ(read[1].Picture->Image, blue->Image);
    }
  }
}

}  // namespace
}  // namespace veltra::test
