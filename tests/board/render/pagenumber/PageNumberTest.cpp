// The page number blended from its kept picture gives the glyphs that
// laying the text out and drawing it with the font on the screen surface
// gives, for any text, place and background, also when the text changes
// between showings and when the number reaches over the edge; round the
// glyphs lies a white rim, so that it reads on a dark page as on a white
// one, where the rim does not show.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <string>
#include <vector>

#include "board/canvas/PageNumber.h"
#include "platform/GdiPlus.h"
#include "shared/uTypes.h"

namespace veltra::test {
namespace {

// The number drawn as a font draw on the surface, and the box it covers.
QRect DrawnWithTheFont(QImage& surface, const std::u16string& text, int right, int top) {
  const platform::TGPFont font(TPageNumberPicture::kFamily, TPageNumberPicture::kSize,
                               platform::TFontStyle::FontStyleRegular);
  platform::TGPStringFormat format;
  format.SetAlignment(platform::TStringAlignment::StringAlignmentFar);
  {
    QPainter painter(&surface);
    platform::TGPGraphics G(painter);
    G.DrawString(text, font, TGPPointF{static_cast<float>(right), static_cast<float>(top)}, &format,
                 platform::TGPSolidBrush(MakeColorARGB(255, 0, 0, 0)));
  }
  QFont qfont(QString::fromStdU16String(std::u16string(TPageNumberPicture::kFamily)));
  qfont.setPixelSize(static_cast<int>(TPageNumberPicture::kSize));
  const QFontMetrics metrics(qfont);
  const int w = metrics.horizontalAdvance(QString::fromStdU16String(text));
  return QRect(right - w - 3, top - 3, w + 6, metrics.height() + 6) & surface.rect();
}

enum class TBackground { White, Grain, Dark };

QImage Surface(TBackground background) {
  QImage image(320, 120, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      switch (background) {
        case TBackground::White:
          image.setPixel(x, y, qRgb(255, 255, 255));
          break;
        case TBackground::Grain:
          image.setPixel(x, y, qRgb((x * 5 + y * 3) % 256, (x * y) % 251, (x * 11 + y * 7) % 239));
          break;
        case TBackground::Dark:
          image.setPixel(x, y, qRgb(10, 20, 90));
          break;
      }
  return image;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST(PageNumberPicture, BlendsTheGlyphsOfTheFontDrawOnAWhiteRimForEveryTextPlaceAndBackground) {
  struct TCase {
    std::u16string Text;
    int Right, Top;
    TBackground Background;
  };
  const std::vector<TCase> cases = {
      {u"1/1", 300, 10, TBackground::White},     {u"3/12", 300, 10, TBackground::Grain},
      {u"3/12", 217, 33, TBackground::Dark},     {u"100/100", 310, 10, TBackground::Grain},
      {u"47/250", 41, 12, TBackground::White},   // reaches over the left edge
      {u"8/9", 319, 100, TBackground::Grain},    // over the bottom
      {u"8/9", 330, -12, TBackground::Dark},     // over the right and top
      {u"1/1", 300, 10, TBackground::Grain},     // a text shown before, again
  };
  // One picture for all cases: the text changes between showings.
  TPageNumberPicture number;
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.Text).toStdString() + " at " + std::to_string(c.Right) + ", " +
                 std::to_string(c.Top) + ", background " + std::to_string(static_cast<int>(c.Background)));
    QImage expected = Surface(c.Background), blended = Surface(c.Background);
    const QRect expectedBox = DrawnWithTheFont(expected, c.Text, c.Right, c.Top);
    const QRect box = number.Draw(blended, c.Text, c.Right, c.Top);
    constexpr int r = TPageNumberPicture::kRim;
    EXPECT_EQ(box, expectedBox.adjusted(-r, -r, r, r) & blended.rect());
    // The glyphs as the font draws them, where they are solid black.
    QImage glyphs = Surface(TBackground::White);
    DrawnWithTheFont(glyphs, c.Text, c.Right, c.Top);
    int solid = 0, rimmed = 0, outside = 0;
    for (int y = 0; y < glyphs.height(); ++y)
      for (int x = 0; x < glyphs.width(); ++x) {
        const QRgb g = glyphs.pixel(x, y);
        if (g == qRgb(0, 0, 0)) {
          ++solid;
          EXPECT_EQ(blended.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
        }
        if (g != qRgb(255, 255, 255)) continue;
        // Off the glyphs: white within the rim of a glyph's solid pixel,
        // the background further off.
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx)
            near = glyphs.valid(x + dx, y + dy) && glyphs.pixel(x + dx, y + dy) == qRgb(0, 0, 0);
        bool far = true;
        for (int dy = -r - 2; dy <= r + 2 && far; ++dy)
          for (int dx = -r - 2; dx <= r + 2 && far; ++dx)
            far = !glyphs.valid(x + dx, y + dy) || glyphs.pixel(x + dx, y + dy) == qRgb(255, 255, 255);
        if (near) rimmed += blended.pixel(x, y) == qRgb(255, 255, 255);
        if (near) {
          EXPECT_EQ(blended.pixel(x, y), qRgb(255, 255, 255)) << "no rim at " << x << "," << y;
        }
        if (far) outside += blended.pixel(x, y) != expected.pixel(x, y);
      }
    EXPECT_EQ(outside, 0) << "pixels changed beyond the rim";
    if (c.Background == TBackground::White) {
      EXPECT_EQ(DifferentPixels(blended, expected), 0);
    }
    // The number is there at all where it lies on the surface, rim and all.
    if (c.Right > 0 && c.Right <= blended.width() && c.Top >= 0 && c.Top < blended.height() - 10) {
      EXPECT_GT(DifferentPixels(blended, Surface(c.Background)), 20);
      EXPECT_GT(solid, 20);
      EXPECT_GT(rimmed, 10);
    }
  }
}

}  // namespace
}  // namespace veltra::test
