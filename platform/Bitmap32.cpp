#include "platform/Bitmap32.h"

#include <QImageWriter>
#include <QPainter>
#include <QString>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/JpegFile.h"

namespace veltra::platform {

namespace {

constexpr QImage::Format kPixelFormat = QImage::Format_ARGB32_Premultiplied;
// A stretched copy larger than this is never made in memory.
constexpr int64_t kMaxStretchPixels = int64_t{64} << 20;

// Page-sized bitmaps (a zoomed page is tens of megabytes) are laid in
// memory the kernel may back with huge pages: the first touch of a fresh
// 75 MB bitmap then costs a few dozen page faults instead of some twenty
// thousand, which was most of what a zoom or a full-HD note cost before
// anything was drawn. Smaller bitmaps take Qt's own allocation.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePagesFrom = 2 * kHugePage;

// An image of the size, its pixels not yet set.
QImage NewImage(int width, int height) {
  const auto bytesPerLine = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(height);
  if (bytes < kHugePagesFrom) return QImage(width, height, kPixelFormat);
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* data = std::aligned_alloc(kHugePage, rounded);
  // Out of memory: Qt's allocation fails the same way, as a null image.
  if (!data) return QImage(width, height, kPixelFormat);
  // Only advice: where the kernel gives no huge pages the memory is plain.
  ::madvise(data, rounded, MADV_HUGEPAGE);
  QImage image(static_cast<uchar*>(data), width, height, static_cast<qsizetype>(bytesPerLine), kPixelFormat,
               [](void* info) { std::free(info); }, data);
  if (image.isNull()) std::free(data);
  return image;
}

bool IsJpegFileName(const std::filesystem::path& fileName) {
  const QString suffix = QString::fromStdU16String(fileName.extension().u16string()).toLower();
  return suffix == u".jpg" || suffix == u".jpeg";
}

QString ToQString(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// The part of a source rectangle that lands inside both bitmaps.
struct TCopyArea {
  int srcX, srcY, dstX, dstY, width, height;
  [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
};

TCopyArea ClipCopy(int srcW, int srcH, int dstW, int dstH, int dstX, int dstY, int srcX, int srcY, int width,
                   int height) {
  // In 64 bits: positions and sizes from far off either bitmap must not
  // wrap round into it.
  int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
  // Clip to the source first, moving the destination along.
  if (sx < 0) {
    w += sx;
    dx -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    dy -= sy;
    sy = 0;
  }
  w = std::min<int64_t>(w, srcW - sx);
  h = std::min<int64_t>(h, srcH - sy);
  // Then to the destination, moving the source along.
  if (dx < 0) {
    w += dx;
    sx -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    sy -= dy;
    dy = 0;
  }
  w = std::min<int64_t>(w, dstW - dx);
  h = std::min<int64_t>(h, dstH - dy);
  if (w <= 0 || h <= 0) return {0, 0, 0, 0, 0, 0};
  // Every value now lies inside one of the bitmaps.
  return {static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(dx),
          static_cast<int>(dy), static_cast<int>(w),  static_cast<int>(h)};
}

}  // namespace

TBitmap32::TBitmap32() = default;

TBitmap32::TBitmap32(int width, int height) {
  SetSize(width, height);
}

TBitmap32::~TBitmap32() {
  EndPainting();
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept {
  Swap(other);
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  if (&other == this) return *this;
  TBitmap32 gone;
  gone.Swap(other);
  Swap(gone);
  return *this;
}

void TBitmap32::Swap(TBitmap32& other) noexcept {
  if (&other == this) return;
  // A painter draws on its own bitmap's image: both are ended first, so
  // that neither is left painting on pixels that went to the other.
  EndPainting();
  other.EndPainting();
  FImage.swap(other.FImage);
  std::swap(DrawMode, other.DrawMode);
  std::swap(MasterAlpha, other.MasterAlpha);
}

void TBitmap32::SetSize(int width, int height) {
  EndPainting();
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) {
    FImage = QImage();
    return;
  }
  FImage = NewImage(width, height);
  FImage.fill(0);
}

void TBitmap32::Clear(TColor32 color) {
  EndPainting();
  if (!FImage.isNull()) FImage.fill(qPremultiply(color));
}

void TBitmap32::FillRectS(int x1, int y1, int x2, int y2, TColor32 color) {
  EndPainting();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Width());
  y2 = std::min(y2, Height());
  if (x1 >= x2 || y1 >= y2) return;
  const QRgb pixel = qPremultiply(color);
  for (int y = y1; y < y2; ++y) {
    auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
    std::fill(line + x1, line + x2, pixel);
  }
}

TColor32 TBitmap32::PixelS(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  EndPainting();
  return qUnpremultiply(reinterpret_cast<const QRgb*>(FImage.constScanLine(y))[x]);
}

void TBitmap32::SetPixelS(int x, int y, TColor32 color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  EndPainting();
  reinterpret_cast<QRgb*>(FImage.scanLine(y))[x] = qPremultiply(color);
}

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY) const {
  DrawTo(dst, dstX, dstY, 0, 0, Width(), Height());
}

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY, int srcX, int srcY, int width, int height) const {
  if (&dst == this) {
    // Drawing a bitmap onto itself reads the pixels it writes: go through a copy.
    TBitmap32 copy;
    copy.Assign(*this);
    copy.DrawTo(dst, dstX, dstY, srcX, srcY, width, height);
    return;
  }
  const TCopyArea a =
      ClipCopy(Width(), Height(), dst.Width(), dst.Height(), dstX, dstY, srcX, srcY, width, height);
  if (a.Empty()) return;
  EndPainting();
  dst.EndPainting();
  if (DrawMode == TDrawMode::dmOpaque) {
    const std::size_t bytes = static_cast<std::size_t>(a.width) * sizeof(QRgb);
    for (int row = 0; row < a.height; ++row) {
      const auto* from = reinterpret_cast<const QRgb*>(FImage.constScanLine(a.srcY + row)) + a.srcX;
      auto* to = reinterpret_cast<QRgb*>(dst.FImage.scanLine(a.dstY + row)) + a.dstX;
      std::memcpy(to, from, bytes);
    }
    return;
  }
  if (MasterAlpha == 0) return;
  QPainter painter(&dst.FImage);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(MasterAlpha / 255.0);
  painter.drawImage(QPoint(a.dstX, a.dstY), FImage, QRect(a.srcX, a.srcY, a.width, a.height));
}

void TBitmap32::StretchDrawTo(TBitmap32& dst, int dstX, int dstY, int width, int height) const {
  if (FImage.isNull() || width <= 0 || height <= 0 || dst.Empty()) return;
  if (static_cast<int64_t>(width) * height > kMaxStretchPixels) {
    // A target larger than any picture is not made whole: the painter
    // scales only the part that lands on dst.
    EndPainting();
    dst.EndPainting();
    QPainter painter(&dst.FImage);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF target(dstX, dstY, width, height);
    const QRectF shown = target & QRectF(dst.FImage.rect());
    if (shown.isEmpty()) return;
    const double kx = FImage.width() / target.width(), ky = FImage.height() / target.height();
    painter.drawImage(shown, FImage,
                      QRectF((shown.x() - target.x()) * kx, (shown.y() - target.y()) * ky, shown.width() * kx,
                             shown.height() * ky));
    return;
  }
  TBitmap32 resized;
  EndPainting();
  resized.FImage = FImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(kPixelFormat);
  resized.DrawMode = TDrawMode::dmOpaque;
  resized.DrawTo(dst, dstX, dstY);
}

void TBitmap32::Assign(const TBitmap32& src) {
  if (&src == this) return;
  EndPainting();
  src.EndPainting();
  if (src.FImage.isNull()) {
    FImage = QImage();
  } else {
    QImage copy = NewImage(src.FImage.width(), src.FImage.height());
    if (!copy.isNull()) {
      const auto line = static_cast<std::size_t>(src.FImage.width()) * 4;
      for (int y = 0; y < copy.height(); ++y) std::memcpy(copy.scanLine(y), src.FImage.constScanLine(y), line);
    }
    FImage = std::move(copy);
  }
  DrawMode = src.DrawMode;
  MasterAlpha = src.MasterAlpha;
}

bool TBitmap32::LoadFromFile(const std::filesystem::path& fileName) {
  QImage loaded(ToQString(fileName));
  if (loaded.isNull()) return false;
  EndPainting();
  // Converted in the memory just read where the formats allow it (an opaque
  // picture's pixels only gain their alpha): no second picture of its size.
  loaded.convertTo(kPixelFormat);
  FImage = std::move(loaded);
  return true;
}

bool TBitmap32::SaveToFile(const std::filesystem::path& fileName) const {
  if (FImage.isNull()) return false;
  EndPainting();
  if (IsJpegFileName(fileName)) return SaveJpegFile(FImage, fileName);
  return FImage.save(ToQString(fileName));
}

bool SaveJpegFile(const QImage& image, const std::filesystem::path& fileName) {
  if (image.isNull()) return false;
  QImageWriter writer(ToQString(fileName), "jpeg");
  // Two passes over the coefficients instead of one; lossless, and on the
  // mostly white pages of a lesson the file is a good deal smaller.
  writer.setOptimizedWrite(true);
  return writer.write(image);
}

const QImage& TBitmap32::Image() const {
  EndPainting();
  return FImage;
}

std::uint32_t* TBitmap32::Bits() {
  if (FImage.isNull()) return nullptr;
  EndPainting();
  return reinterpret_cast<std::uint32_t*>(FImage.bits());
}

void TBitmap32::ShareMemoryOf(TBitmap32& whole) {
  if (&whole == this) return;
  EndPainting();
  DrawMode = whole.DrawMode;
  MasterAlpha = whole.MasterAlpha;
  std::uint32_t* bits = whole.Bits();
  if (!bits) {
    FImage = QImage();
    return;
  }
  FImage = QImage(reinterpret_cast<uchar*>(bits), whole.FImage.width(), whole.FImage.height(),
                  whole.FImage.bytesPerLine(), whole.FImage.format());
}

const std::uint32_t* TBitmap32::ConstBits() const {
  if (FImage.isNull()) return nullptr;
  EndPainting();
  return reinterpret_cast<const std::uint32_t*>(FImage.constBits());
}

QPainter* TBitmap32::PainterFor(std::uint64_t stamp, bool& stateKept) {
  stateKept = false;
  if (FImage.isNull()) return nullptr;
  if (!FPainter) FPainter = std::make_unique<QPainter>();
  if (!FPainter->isActive()) {
    if (!FPainter->begin(&FImage)) return nullptr;
    FPainterStamp = 0;
  }
  stateKept = FPainterStamp == stamp;
  FPainterStamp = stamp;
  return FPainter.get();
}

void TBitmap32::EndPainting() const {
  if (FPainter && FPainter->isActive()) FPainter->end();
  FPainterStamp = 0;
}

}  // namespace veltra::platform
