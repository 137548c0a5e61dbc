#include "board/canvas/PageNumber.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace veltra {

namespace {

// Room around the laid-out line for glyphs that overhang it, and their rim.
constexpr int kMargin = 16;
static_assert(TPageNumberPicture::kRim < kMargin);

// A white rim round the glyphs of a picture (premultiplied, alpha only):
// each pixel takes the most covered glyph pixel within kRim of it.
QImage Rim(const QImage& glyphs) {
  constexpr int r = TPageNumberPicture::kRim;
  QImage rim(glyphs.size(), QImage::Format_ARGB32_Premultiplied);
  rim.fill(Qt::transparent);
  const int w = glyphs.width(), h = glyphs.height();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(rim.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int alpha = 0;
      for (int dy = -r; dy <= r && alpha < 255; ++dy) {
        const int sy = y + dy;
        if (sy < 0 || sy >= h) continue;
        const auto* in = reinterpret_cast<const QRgb*>(glyphs.constScanLine(sy));
        for (int dx = -r; dx <= r; ++dx) {
          const int sx = x + dx;
          if (sx < 0 || sx >= w || dx * dx + dy * dy > r * r + 1) continue;
          alpha = std::max(alpha, qAlpha(in[sx]));
        }
      }
      out[x] = qRgba(alpha, alpha, alpha, alpha);  // white, premultiplied
    }
  }
  return rim;
}

QFont PageNumberFont() {
  QFont font(QString::fromStdU16String(std::u16string(TPageNumberPicture::kFamily)));
  font.setPixelSize(static_cast<int>(std::lround(TPageNumberPicture::kSize)));
  font.setBold(false);
  font.setItalic(false);
  return font;
}

}  // namespace

void TPageNumberPicture::Make(std::u16string_view text) {
  FText.assign(text);
  FMade = true;
  const QFont font = PageNumberFont();
  const QString qtext = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // The line starts its advance left of the right edge and sits its ascent
  // below the top. Glyphs land on the fractions of those positions, so the
  // picture is drawn at the same fractions and placed by whole pixels.
  const QFontMetricsF metrics(font);
  const double x = -metrics.horizontalAdvance(qtext), y = metrics.ascent();
  const double left = std::floor(x);
  const int width = static_cast<int>(std::ceil(-x)) + 2 * kMargin + 1;
  const int height = static_cast<int>(std::ceil(metrics.height())) + 2 * kMargin + 1;
  FOffset = QPoint(static_cast<int>(left) - kMargin, -kMargin);
  FPicture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  FPicture.fill(Qt::transparent);
  {
    QPainter painter(&FPicture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QPointF(x - left + kMargin, y + kMargin), qtext);
  }
  // The glyphs over a white rim: the number reads on a dark page (a
  // captured desktop) as on a light one, where the rim does not show.
  QImage rimmed = Rim(FPicture);
  {
    QPainter painter(&rimmed);
    painter.drawImage(0, 0, FPicture);
  }
  FPicture = std::move(rimmed);
  // The box is measured in whole pixels, as the number was always cleared
  // by, and holds the rim.
  const QFontMetrics whole(font);
  const int w = whole.horizontalAdvance(qtext);
  FBox = QRect(-w - 3 - kRim, -3 - kRim, w + 6 + 2 * kRim, whole.height() + 6 + 2 * kRim);
}

QRect TPageNumberPicture::Draw(QImage& surface, std::u16string_view text, int right, int top) {
  if (surface.isNull()) return {};
  if (!FMade || text != FText) Make(text);
  {
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(right, top) + FOffset, FPicture);
  }
  return FBox.translated(right, top) & surface.rect();
}

}  // namespace veltra
