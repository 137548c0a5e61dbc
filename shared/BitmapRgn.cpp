#include "shared/BitmapRgn.h"

#include <QWidget>

#include <cstring>

namespace veltra {

namespace {

// Bytes of one pixel of the formats whose pixels are compared raw; 0 for
// the formats in which no pixel counts as the key.
int KeyBytes(QImage::Format format) {
  switch (format) {
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      return 1;
    case QImage::Format_RGB16:
    case QImage::Format_ARGB4444_Premultiplied:
    case QImage::Format_RGB444:
    case QImage::Format_Grayscale16:
      return 2;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB666:
    case QImage::Format_ARGB6666_Premultiplied:
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
      return 3;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
      return 4;
    default:
      // 1-bit, 15-bit (RGB555) and wider formats: no pixel matches.
      return 0;
  }
}

}  // namespace

QRegion TBitmapRegion::ToRegion() const {
  QRegion region;
  region.setRects(Rects.data(), static_cast<int>(Rects.size()));
  return region;
}

std::optional<TBitmapRegion> CreateRegionFromBitmap(const QImage& bitmap) {
  if (bitmap.isNull()) return std::nullopt;
  const int width = bitmap.width(), height = bitmap.height();
  const int bytes = KeyBytes(bitmap.format());
  unsigned char key[4] = {};
  if (bytes > 0) std::memcpy(key, bitmap.constScanLine(0), static_cast<std::size_t>(bytes));

  TBitmapRegion region;
  // The rectangles grow in steps of 50, as many runs come one per row.
  region.Rects.reserve(50);
  auto add = [&region](const QRect& r) {
    if (region.Rects.size() == region.Rects.capacity()) region.Rects.reserve(region.Rects.capacity() + 50);
    region.Rects.push_back(r);
  };
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = bitmap.constScanLine(y);
    int start = -1;
    for (int x = 0; x < width; ++x) {
      const bool isKey = bytes > 0 && std::memcmp(line + static_cast<std::ptrdiff_t>(x) * bytes, key,
                                                  static_cast<std::size_t>(bytes)) == 0;
      if (isKey) {
        if (start >= 0) {
          add(QRect(QPoint(start, y), QPoint(x - 1, y)));
          start = -1;
        }
      } else {
        if (start < 0) start = x;
        if (x == width - 1) {
          add(QRect(QPoint(start, y), QPoint(width - 1, y)));
          start = -1;
        }
      }
    }
  }
  return region;
}

void SetWindowRegion(QWidget& window, const std::optional<TBitmapRegion>& region) {
  if (!region) {
    window.clearMask();
    return;
  }
  const QRegion r = region->ToRegion();
  // An empty mask would mean "no mask" to Qt; a window of no pixels is a
  // window of one transparent-looking pixel outside its area instead.
  if (r.isEmpty()) {
    window.setMask(QRegion(-1, -1, 1, 1));
  } else {
    window.setMask(r);
  }
}

}  // namespace veltra
