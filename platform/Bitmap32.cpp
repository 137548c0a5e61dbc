#include "platform/Bitmap32.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstring>

namespace veltra::platform {

namespace {

constexpr QImage::Format kPixelFormat = QImage::Format_ARGB32_Premultiplied;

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
  // Clip to the source first, moving the destination along.
  if (srcX < 0) {
    width += srcX;
    dstX -= srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    height += srcY;
    dstY -= srcY;
    srcY = 0;
  }
  width = std::min(width, srcW - srcX);
  height = std::min(height, srcH - srcY);
  // Then to the destination, moving the source along.
  if (dstX < 0) {
    width += dstX;
    srcX -= dstX;
    dstX = 0;
  }
  if (dstY < 0) {
    height += dstY;
    srcY -= dstY;
    dstY = 0;
  }
  width = std::min(width, dstW - dstX);
  height = std::min(height, dstH - dstY);
  return {srcX, srcY, dstX, dstY, width, height};
}

}  // namespace

TBitmap32::TBitmap32() = default;

TBitmap32::TBitmap32(int width, int height) {
  SetSize(width, height);
}

TBitmap32::~TBitmap32() {
  EndPainting();
}

void TBitmap32::SetSize(int width, int height) {
  EndPainting();
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) {
    FImage = QImage();
    return;
  }
  FImage = QImage(width, height, kPixelFormat);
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
  if (FImage.isNull() || width <= 0 || height <= 0) return;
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
  FImage = src.FImage.copy();
  DrawMode = src.DrawMode;
  MasterAlpha = src.MasterAlpha;
}

bool TBitmap32::LoadFromFile(const std::filesystem::path& fileName) {
  QImage loaded(ToQString(fileName));
  if (loaded.isNull()) return false;
  EndPainting();
  FImage = loaded.convertToFormat(kPixelFormat);
  return true;
}

bool TBitmap32::SaveToFile(const std::filesystem::path& fileName) const {
  if (FImage.isNull()) return false;
  EndPainting();
  return FImage.save(ToQString(fileName));
}

const QImage& TBitmap32::Image() const {
  EndPainting();
  return FImage;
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
