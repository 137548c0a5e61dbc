// Page pictures are written as JPEG with Huffman tables fitted to each
// picture: the file must stay a baseline JPEG that every reader takes, and
// decode to exactly the pixels the standard tables give at the same quality.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/JpegFile.h"
#include "scale/saves/JpegLayout.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

QImage WhitePage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The fixed seed gives the same strokes on each run. Points may wander past the edges, where the
// painter clips them.
QImage WrittenPage(int w, int h) {
  QImage image = WhitePage(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 random(11);
  for (int s = 0; s < 60; ++s) {
    QPainterPath path;
    QPointF at(random() % w, random() % h);
    path.moveTo(at);
    for (int i = 0; i < 12; ++i) {
      // Each step lies within -20 to 20 across and -15 to 15 down. The cast comes before the
      // subtraction because random() is unsigned: a remainder of 5 must give -15, not wrap to a
      // huge number.
      at += QPointF(static_cast<int>(random() % 41) - 20, static_cast<int>(random() % 31) - 15);
      path.lineTo(at);
    }
    p.setPen(QPen(QColor::fromHsv(static_cast<int>(random() % 360), 220, 180), 1 + random() % 12,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.setFont(QFont("Sans", 28));
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("x² + 3x = 10"));
  return image;
}

// Smooth colour with noise: what a photo put on a page looks like to the coder.
QImage PhotoLike(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  std::mt19937 random(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(random() % 33) - 16;
      // The noise of -16 to 16 can push a channel out of range, and qRgb keeps only the low eight
      // bits. At x = 639 of 640 the red is 254, and with 16 added it is 270: clamped it stays 255,
      // unclamped it would turn into 14.
      image.setPixel(x, y,
                     qRgb(std::clamp(x * 255 / std::max(w, 1) + n, 0, 255),
                          std::clamp(y * 255 / std::max(h, 1) - n, 0, 255),
                          std::clamp(128 + ((x * y) % 97) + n, 0, 255)));
    }
  return image;
}

struct TPictureCase {
  const char* Name;
  std::function<QImage()> Make;
  bool Smaller;  // the fitted tables must make the file smaller
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TPictureCase& c, std::ostream* os) {
  *os << c.Name;
}

class PageJpeg : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(PageJpeg, DecodesToThePixelsOfTheStandardTablesInABaselineFileNoLarger) {
  const QImage image = GetParam().Make();
  ASSERT_FALSE(image.isNull());
  const fs::path dir = FreshDir("page-jpeg");
  const fs::path file = dir / "page.jpg";
  ASSERT_TRUE(platform::SaveJpegFile(image, file));
  const std::string ours = ReadFile(file), standard = StandardJpeg(image);

  const TJpegLayout layout = LayoutOf(ours), standardLayout = LayoutOf(standard);
  ASSERT_TRUE(layout.Valid) << "not a complete JPEG file";
  EXPECT_TRUE(layout.Baseline()) << "not a baseline JPEG";
  // The same quantisation at the same quality.
  std::string ourTables, standardTables;
  // The payloads of the 0xDB segments are joined before comparing, so it makes no difference
  // whether a writer puts its quantisation tables into one segment or several.
  for (const auto& [m, payload] : layout.Segments)
    if (m == 0xDB) ourTables += payload;
  for (const auto& [m, payload] : standardLayout.Segments)
    if (m == 0xDB) standardTables += payload;
  EXPECT_EQ(ourTables, standardTables);
  EXPECT_NE(layout.HuffmanTables(), standardLayout.HuffmanTables())
      << "the standard Huffman tables were written";
  // A tiny picture has little scan data to win back the cost of its own tables, so it may exceed
  // the standard file by up to 64 bytes: against 700 bytes, 764 still passes.
  if (GetParam().Smaller) {
    EXPECT_LT(ours.size(), standard.size());
  } else
    EXPECT_LE(ours.size(), standard.size() + 64);

  const QImage decoded = Decoded(ours);
  // The sizes are checked first because FirstDifference answers 0 for unequal sizes, which would
  // read as a difference in the first pixel.
  ASSERT_EQ(decoded.size(), image.size());
  EXPECT_EQ(FirstDifference(decoded, Decoded(standard)), -1);

  // The board's own reader takes it, as does the platform's at any size asked.
  platform::TBitmap32 read;
  ASSERT_TRUE(read.LoadFromFile(file));
  // Both sides are RGB32, so the alpha byte that pixel() returns is opaque in both and only
  // colours are compared.
  EXPECT_EQ(FirstDifference(read.Image().convertToFormat(QImage::Format_RGB32), decoded), -1);
  QImageReader reader(QString::fromStdString(file.string()));
  EXPECT_EQ(reader.format(), "jpeg");
  // Half of 17 x 9 is 8 x 4. The lower bound of 1 keeps the one-pixel picture from asking for an
  // empty size.
  reader.setScaledSize(QSize(std::max(1, image.width() / 2), std::max(1, image.height() / 2)));
  EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();

  // A bitmap saved under a JPEG name is written the same way.
  platform::TBitmap32 bitmap;
  bitmap.SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) bitmap.SetPixelS(x, y, image.pixel(x, y));
  // The two names differ in case and in spelling, so the choice of format has to accept both .jpg
  // and .jpeg and ignore case.
  for (const char* name : {"bitmap.jpg", "BITMAP.JPEG"}) {
    ASSERT_TRUE(bitmap.SaveToFile(dir / name)) << name;
    const std::string saved = ReadFile(dir / name);
    EXPECT_TRUE(LayoutOf(saved).Baseline()) << name;
    EXPECT_NE(LayoutOf(saved).HuffmanTables(), standardLayout.HuffmanTables()) << name;
    EXPECT_EQ(FirstDifference(Decoded(saved), decoded), -1) << name;
  }
}

// Make is called inside the test, so no picture is built while the suite is registered. The sizes
// 333 x 211, 17 x 9 and 1 x 1 are not multiples of 8 and so end in partly filled blocks. The names
// become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PageJpeg,
    ::testing::Values(TPictureCase{"WhiteFullHd", [] { return WhitePage(1920, 1080); }, true},
                      TPictureCase{"WrittenPage", [] { return WrittenPage(1024, 768); }, true},
                      TPictureCase{"PhotoLike", [] { return PhotoLike(640, 480); }, true},
                      TPictureCase{"OddSizeWithWriting", [] { return WrittenPage(333, 211); }, true},
                      TPictureCase{"NarrowStrip", [] { return PhotoLike(17, 9); }, false},
                      TPictureCase{"OnePixel", [] { return PhotoLike(1, 1); }, false}),
    [](const ::testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.Name); });

TEST(PageJpegFile, EmptyPictureOrMissingFolderFails) {
  const fs::path dir = FreshDir("jpeg-fails");
  // A null picture must be refused without leaving a file behind. In the last case the parent
  // folder is absent, and the save must report failure.
  EXPECT_FALSE(platform::SaveJpegFile(QImage(), dir / "empty.jpg"));
  EXPECT_FALSE(fs::exists(dir / "empty.jpg"));
  EXPECT_FALSE(platform::SaveJpegFile(WhitePage(8, 8), dir / "missing" / "page.jpg"));
}

}  // namespace
}  // namespace veltra::test
