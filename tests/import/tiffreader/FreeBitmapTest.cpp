// The multi-page TIFF reader of the printed-document import: every page in
// order, upright and in its colours whatever its sample format, and files
// that are no TIFF, damaged or claiming enormous pages refused without
// harm.
#include "platform/FreeBitmap.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>

#include "import/ImportFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::TFreeMultiBitmap;
using platform::TFreeWinBitmap;

// A little-endian TIFF of one 8-bit grey page of w x h whose pixels are
// not there: only its header says how large it is.
std::string TiffHeaderOnly(std::uint32_t w, std::uint32_t h) {
  // The explicit length keeps the zero byte in the string; without it the constructor would stop
  // at the star and give a three-byte header.
  std::string b("II*\0", 4);
  const auto u16 = [&](std::uint16_t v) { b.append({char(v & 0xFF), char(v >> 8)}); };
  // Low byte first, as the II mark announces; u16 keeps the same order.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  // The directory follows straight after the 8-byte header, so its offset is 8.
  u32(8);
  const std::uint16_t kShort = 3, kLong = 4;
  struct TEntry {
    std::uint16_t Tag, Type;
    std::uint32_t Value;
  };
  // TIFF wants the entries in ascending tag order. The page is described as a single strip of h
  // rows that starts at offset 200 and holds one byte, however large w and h are.
  const TEntry entries[] = {{256, kLong, w}, {257, kLong, h}, {258, kShort, 8}, {259, kShort, 1},
                            {262, kShort, 1}, {273, kLong, 200}, {278, kLong, h}, {279, kLong, 1}};
  u16(static_cast<std::uint16_t>(std::size(entries)));
  for (const TEntry& e : entries) {
    u16(e.Tag);
    u16(e.Type);
    u32(1);
    // A short value fills the first two bytes of the four-byte value field, so two zero bytes keep
    // each entry 12 bytes long.
    if (e.Type == kShort) {
      u16(static_cast<std::uint16_t>(e.Value));
      u16(0);
    } else {
      u32(e.Value);
    }
  }
  // A next-directory offset of zero ends the chain, which makes this a file of one page.
  u32(0);
  // Header, entry count, eight entries and closing offset take 8 + 2 + 96 + 4 = 110 bytes. Padding
  // to 201 makes offset 200, the strip's one byte, the last byte of the file.
  b.resize(201, '\0');
  return b;
}

TEST(TiffReader, ReadsEveryPageUprightInItsColours) {
  const fs::path file = FreshDir("pages") / "three.tif";
  MakeTiff(file, {{320, 200, Qt::red}, {200, 320, Qt::green}, {640, 400, Qt::blue}});
  TFreeMultiBitmap multi;
  ASSERT_TRUE(multi.Open(file));
  ASSERT_EQ(multi.GetPageCount(), 3);
  // Every page differs in size and colour, so a page out of order or with its sides swapped fails
  // at once.
  const QSize sizes[] = {{320, 200}, {200, 320}, {640, 400}};
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  TFreeWinBitmap page;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(multi.LockPage(i, page)) << i;
    EXPECT_EQ(QSize(page.GetWidth(), page.GetHeight()), sizes[i]);
    const QImage image = page.ToImage();
    ASSERT_EQ(image.size(), sizes[i]);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), colours[i]);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black)) << "the black corner stays at the top left";
    // The bottom left has the page's colour while the top left is black, so a picture turned
    // upside down would fail here.
    EXPECT_EQ(image.pixelColor(1, image.height() - 2), colours[i]);
  }
  // The same page object still holds the last page from the loop; the failed locks must leave it
  // empty, not with the old picture.
  EXPECT_FALSE(multi.LockPage(3, page));
  EXPECT_FALSE(multi.LockPage(-1, page));
  EXPECT_FALSE(page.IsValid());
}

TEST(TiffReader, SixteenBitAndOneBitPagesBecomeOrdinaryPictures) {
  const fs::path file = FreshDir("formats") / "formats.tif";
  FIMULTIBITMAP* out = FreeImage_OpenMultiBitmap(FIF_TIFF, file.c_str(), TRUE, FALSE, FALSE, TIFF_DEFAULT);
  ASSERT_NE(out, nullptr);
  FIBITMAP* deep = FreeImage_AllocateT(FIT_RGB16, 40, 30);
  for (unsigned y = 0; y < 30; ++y) {
    auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(deep, y));
    for (unsigned x = 0; x < 40; ++x) row[x] = FIRGB16{65535, 32768, 0};
  }
  FreeImage_AppendPage(out, deep);
  // Appending leaves the bitmap with the caller, so each one is unloaded here.
  FreeImage_Unload(deep);
  FIBITMAP* colour = TiffPageBitmap({64, 48, Qt::white});
  // Thresholding gives one bit per pixel: the white ground becomes 1 and the black corner 0.
  FIBITMAP* mono = FreeImage_Threshold(colour, 128);
  FreeImage_AppendPage(out, mono);
  FreeImage_Unload(mono);
  FreeImage_Unload(colour);
  // The file must be closed before the reader opens it, as closing is what completes it on disk.
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(out, TIFF_DEFAULT));

  TFreeMultiBitmap multi;
  ASSERT_TRUE(multi.Open(file));
  ASSERT_EQ(multi.GetPageCount(), 2);
  TFreeWinBitmap page;
  ASSERT_TRUE(multi.LockPage(0, page));
  QImage image = page.ToImage();
  ASSERT_EQ(image.size(), QSize(40, 30));
  EXPECT_EQ(image.pixelColor(20, 15).red(), 255);
  // 32768 of 65535 falls between 127 and 128 in eight bits, so the tolerance of 1 allows for
  // either rounding.
  EXPECT_NEAR(image.pixelColor(20, 15).green(), 128, 1);
  EXPECT_EQ(image.pixelColor(20, 15).blue(), 0);
  ASSERT_TRUE(multi.LockPage(1, page));
  image = page.ToImage();
  ASSERT_EQ(image.size(), QSize(64, 48));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::white));
}

TEST(TiffReader, RefusesWhatIsNoReadableTiff) {
  const fs::path dir = FreshDir("refused");
  QImage png(10, 10, QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString((dir / "picture.tif").string()), "PNG"));
  WriteFile(dir / "text.tif", "no picture here\n");
  WriteFile(dir / "empty.tif", "");
  // One reader goes through all the failed opens, so the page count below also shows that none of
  // them left anything behind.
  TFreeMultiBitmap multi;
  EXPECT_FALSE(multi.Open(dir / "picture.tif")) << "judged by its content, not its name";
  EXPECT_FALSE(multi.Open(dir / "text.tif"));
  EXPECT_FALSE(multi.Open(dir / "empty.tif"));
  EXPECT_FALSE(multi.Open(dir / "missing.tif"));
  EXPECT_EQ(multi.GetPageCount(), 0);
  TFreeWinBitmap page;
  EXPECT_FALSE(multi.LockPage(0, page));
  EXPECT_TRUE(page.ToImage().isNull());
}

TEST(TiffReader, APageClaimingAnEnormousSizeIsNotDecoded) {
  const fs::path dir = FreshDir("enormous");
  struct TCase {
    std::uint32_t w, h;
  };
  // 60000 x 60000 is 3.6 billion pixels; 20001 x 10 is only 200,010 pixels but has one very long
  // side; 15000 x 15000 has shorter sides yet 225 million pixels.
  for (const TCase c : {TCase{60000, 60000}, TCase{20001, 10}, TCase{15000, 15000}}) {
    WriteFile(dir / "big.tif", TiffHeaderOnly(c.w, c.h));
    TFreeMultiBitmap multi;
    // Opening succeeds and the page is counted; the refusal comes only when the page is locked.
    ASSERT_TRUE(multi.Open(dir / "big.tif"));
    EXPECT_EQ(multi.GetPageCount(), 1);
    TFreeWinBitmap page;
    EXPECT_FALSE(multi.LockPage(0, page)) << c.w << " x " << c.h;
  }
}

TEST(TiffReader, ADamagedFileGivesNoPageInsteadOfACrash) {
  const fs::path dir = FreshDir("damaged");
  MakeTiff(dir / "whole.tif", {{300, 300, Qt::red}, {300, 300, Qt::green}});
  const std::string whole = ReadFile(dir / "whole.tif");
  // A page read from a cut file is a whole page or none.
  const auto readablePages = [&](std::size_t cut) {
    WriteFile(dir / "cut.tif", whole.substr(0, cut));
    TFreeMultiBitmap multi;
    // A cut file that does not open counts as zero readable pages, which is an accepted outcome.
    if (!multi.Open(dir / "cut.tif")) return 0;
    int readable = 0;
    TFreeWinBitmap page;
    for (int i = 0; i < multi.GetPageCount(); ++i) {
      if (!multi.LockPage(i, page)) continue;
      const QImage image = page.ToImage();
      if (image.isNull()) continue;
      EXPECT_EQ(image.size(), QSize(300, 300)) << "cut at " << cut;
      ++readable;
    }
    return readable;
  };
  EXPECT_EQ(readablePages(whole.size()), 2);
  EXPECT_EQ(readablePages(300), 0) << "the page directory is gone";
  // How many pages survive such a cut is left open, so only the upper bound is checked; the size
  // check in the lambda catches a partial page.
  EXPECT_LE(readablePages(whole.size() / 2), 2);
  EXPECT_LE(readablePages(whole.size() - 40), 2);
}

TEST(TiffReader, LockingAnotherPageReleasesTheFirst) {
  const fs::path file = FreshDir("locks") / "two.tif";
  MakeTiff(file, {{30, 20, Qt::red}, {20, 30, Qt::blue}});
  TFreeMultiBitmap multi;
  ASSERT_TRUE(multi.Open(file));
  TFreeWinBitmap a, b;
  ASSERT_TRUE(multi.LockPage(0, a));
  ASSERT_TRUE(multi.LockPage(1, b));
  // Locking the second page reaches into the first bitmap object and empties it, so a caller must
  // finish with one page before locking the next.
  EXPECT_FALSE(a.IsValid());
  EXPECT_TRUE(b.IsValid());
  // The bitmap is still in scope when the file closes, so closing itself has to invalidate it.
  multi.Close();
  EXPECT_FALSE(b.IsValid()) << "closing unlocks what is locked";
}

}  // namespace
}  // namespace veltra::test
