// TBitmap32: the 32-bit ARGB memory bitmap that the board's pages, the
// object work areas and the player's surfaces are painted into. It holds the
// pixels, fills them, draws itself onto another bitmap (an opaque copy, or a
// blend weighted by MasterAlpha), loads and saves image files, and hands its
// picture to the widget that shows it. Anti-aliased drawing on it goes
// through TGPGraphics (GdiPlus.h).
//
// Pixels are kept premultiplied (the raster engine paints fastest on that
// form); PixelS and SetPixelS speak plain ARGB, so a half-transparent pixel
// may come back a unit off in its colour channels.
#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/Colors.h"

class QPainter;

namespace veltra::platform {

// How a bitmap draws itself onto another: a plain copy of its pixels, or
// source-over blending with its alpha times MasterAlpha / 255.
enum class TDrawMode { dmOpaque, dmBlend };

class TBitmap32 {
 public:
  TBitmap32();
  TBitmap32(int width, int height);
  ~TBitmap32();
  TBitmap32(const TBitmap32&) = delete;
  TBitmap32& operator=(const TBitmap32&) = delete;
  // The pixels, DrawMode and MasterAlpha pass over without a copy; the
  // bitmap moved from is left empty.
  TBitmap32(TBitmap32&& other) noexcept;
  TBitmap32& operator=(TBitmap32&& other) noexcept;
  // Exchanges the pixels, DrawMode and MasterAlpha with other, without a copy.
  void Swap(TBitmap32& other) noexcept;

  // Used when this bitmap draws itself onto another (DrawTo).
  TDrawMode DrawMode = TDrawMode::dmOpaque;
  // Weight of the source in dmBlend: 255 full, 0 invisible; dmOpaque ignores it.
  std::uint8_t MasterAlpha = 255;

  // New size; all pixels become transparent black (0). Negative sizes count as 0.
  void SetSize(int width, int height);
  [[nodiscard]] int Width() const { return FImage.width(); }
  [[nodiscard]] int Height() const { return FImage.height(); }
  [[nodiscard]] bool Empty() const { return FImage.isNull(); }

  // Sets every pixel to the colour (no blending).
  void Clear(TColor32 color);
  // Sets the pixels of [x1, x2) x [y1, y2), clipped to the bitmap (no blending).
  void FillRectS(int x1, int y1, int x2, int y2, TColor32 color);

  // The pixel at (x, y); 0 outside the bitmap.
  [[nodiscard]] TColor32 PixelS(int x, int y) const;
  // Sets the pixel at (x, y); nothing outside the bitmap.
  void SetPixelS(int x, int y, TColor32 color);

  // Draws the whole bitmap, or its part (srcX, srcY, width, height), onto dst
  // with its top-left corner at (dstX, dstY), by DrawMode and MasterAlpha.
  // Parts outside either bitmap are left out.
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const;
  void DrawTo(TBitmap32& dst, int dstX, int dstY, int srcX, int srcY, int width, int height) const;

  // Draws the whole bitmap resized to width x height with its top-left corner
  // at (dstX, dstY) onto dst, as an opaque copy. Shrinking averages the
  // source pixels that fall on each target pixel, so a large photo keeps its
  // detail instead of aliasing. Parts outside dst are left out.
  void StretchDrawTo(TBitmap32& dst, int dstX, int dstY, int width, int height) const;

  // Takes the size, pixels, DrawMode and MasterAlpha of src.
  void Assign(const TBitmap32& src);

  // Any format of the platform's image readers (BMP, PNG, JPEG, GIF). On
  // failure the bitmap is left as it was.
  [[nodiscard]] bool LoadFromFile(const std::filesystem::path& fileName);
  // The format follows the file's extension (".bmp", ".png", ".jpg", ...).
  [[nodiscard]] bool SaveToFile(const std::filesystem::path& fileName) const;

  // The picture, for copying to the screen. Valid until the next change.
  [[nodiscard]] const QImage& Image() const;

  // The pixels (premultiplied ARGB) for code that fills them itself: row y
  // starts at Bits() + y * Stride(). Valid until the size changes or a
  // painter draws on the bitmap; null without pixels.
  [[nodiscard]] std::uint32_t* Bits();
  [[nodiscard]] const std::uint32_t* ConstBits() const;
  [[nodiscard]] std::ptrdiff_t Stride() const { return FImage.bytesPerLine() / 4; }

  // This bitmap shows the pixels of whole, without a copy: what is drawn on
  // either is in both. Each thread painting its own part of one picture
  // draws through a bitmap of its own made so, as a bitmap's one painter
  // is not to be shared. Valid while whole keeps its size and memory (whole
  // is made the sole owner of its pixels here); SetSize(0, 0) lets go.
  void ShareMemoryOf(TBitmap32& whole);

 private:
  friend class TGPGraphics;

  // The bitmap's one painter, begun when needed. stateKept tells the caller
  // whether the painter still holds the state last set under the same stamp;
  // nullptr when the bitmap has no pixels.
  QPainter* PainterFor(std::uint64_t stamp, bool& stateKept);
  // Ends the painter, so that the pixels can be touched directly.
  void EndPainting() const;

  QImage FImage;
  mutable std::unique_ptr<QPainter> FPainter;
  mutable std::uint64_t FPainterStamp = 0;
};

}  // namespace veltra::platform
