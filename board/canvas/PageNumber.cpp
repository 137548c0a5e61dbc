#include "board/canvas/PageNumber.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace veltra {

namespace {

// Room around the laid-out line for glyphs that overhang it.
constexpr int kMargin = 16;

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
  // The box is measured in whole pixels, as the number was always cleared by.
  const QFontMetrics whole(font);
  const int w = whole.horizontalAdvance(qtext);
  FBox = QRect(-w - 3, -3, w + 6, whole.height() + 6);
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
