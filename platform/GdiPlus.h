// The anti-aliased vector drawing of the board and the player: a graphics
// object on a TBitmap32 (or on a painter a widget hands out while it paints),
// with pens, solid brushes, paths, images and text, in the shape the drawing
// code was written against (TGPGraphics, TGPPen, TGPGraphicsPath, ...).
//
// Geometry follows these rules, which the stroke and object code rely on:
// - Integer coordinates address pixel centres: the pixel (i, j) covers
//   [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5]. A one-pixel line along y = 20
//   fills row 20 exactly. Images are the exception: their pixels land on
//   whole device pixels, so an unscaled image at (x, y) is an exact copy.
// - Pens have a width in pixels, caps and a line join. A figure whose points
//   all coincide (a zero-length line) draws nothing, whatever the caps. A
//   stroke is painted once, also where it runs over itself, so a
//   half-transparent pen stays even; round caps and joins keep within a
//   tenth of a pixel of the true circle.
// - Paths fill with the alternate (odd-even) or the winding rule. Lines added
//   one after another join into one figure; a gap between the end of one line
//   and the start of the next is bridged.
// - A clip is a set of whole pixels (a pixel belongs to it when its centre is
//   inside the clip path); it is fixed in pixels when set, so later changes of
//   the world transform do not move it.
// - Colours are ARGB (Colors.h converts Windows colour values).
// - A TGPGraphics borrows its bitmap and must not outlive it. Several graphics
//   objects may share one bitmap; each keeps its own transform and clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Colors.h"
#include "platform/GPTypes.h"

class QImage;
class QPainter;
class QTransform;

namespace veltra::platform {

using veltra::TGPPoint;
using veltra::TGPPointF;
using veltra::TGPRectF;

class TBitmap32;
struct TFillRecording;

enum class TStatus { Ok, GenericError, InvalidParameter, FileNotFound, UnknownImageFormat };

enum class TSmoothingMode { SmoothingModeDefault, SmoothingModeNone, SmoothingModeAntiAlias };
enum class TFillMode { FillModeAlternate, FillModeWinding };
enum class TCombineMode { CombineModeReplace, CombineModeIntersect, CombineModeExclude };
enum class TMatrixOrder { MatrixOrderPrepend, MatrixOrderAppend };
enum class TLineCap { LineCapFlat, LineCapSquare, LineCapRound };
enum class TLineJoin { LineJoinMiter, LineJoinBevel, LineJoinRound };
enum class TStringAlignment { StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar };
enum class TFontStyle { FontStyleRegular, FontStyleBold, FontStyleItalic, FontStyleBoldItalic };

// Flat caps and a miter join unless set otherwise. Both ends of a line take
// the start cap: the drawing code only ever sets the same cap at both ends.
class TGPPen {
 public:
  explicit TGPPen(TColor32 color, float width = 1.0f) : FColor(color), FWidth(width) {}

  void SetColor(TColor32 color) { FColor = color; }
  [[nodiscard]] TColor32 GetColor() const { return FColor; }
  void SetWidth(float width) { FWidth = width; }
  [[nodiscard]] float GetWidth() const { return FWidth; }
  void SetStartCap(TLineCap cap) { FStartCap = cap; }
  void SetEndCap(TLineCap cap) { FEndCap = cap; }
  [[nodiscard]] TLineCap GetStartCap() const { return FStartCap; }
  [[nodiscard]] TLineCap GetEndCap() const { return FEndCap; }
  void SetLineJoin(TLineJoin join) { FLineJoin = join; }
  [[nodiscard]] TLineJoin GetLineJoin() const { return FLineJoin; }

 private:
  TColor32 FColor;
  float FWidth;
  TLineCap FStartCap = TLineCap::LineCapFlat;
  TLineCap FEndCap = TLineCap::LineCapFlat;
  TLineJoin FLineJoin = TLineJoin::LineJoinMiter;
};

class TGPSolidBrush {
 public:
  explicit TGPSolidBrush(TColor32 color) : FColor(color) {}
  void SetColor(TColor32 color) { FColor = color; }
  [[nodiscard]] TColor32 GetColor() const { return FColor; }

 private:
  TColor32 FColor;
};

class TGPGraphicsPath {
 public:
  explicit TGPGraphicsPath(TFillMode fillMode = TFillMode::FillModeAlternate);
  ~TGPGraphicsPath();
  TGPGraphicsPath(const TGPGraphicsPath&) = delete;
  TGPGraphicsPath& operator=(const TGPGraphicsPath&) = delete;

  // Empties the path; the fill mode goes back to alternate.
  void Reset();
  void SetFillMode(TFillMode fillMode);
  [[nodiscard]] TFillMode GetFillMode() const;
  // The next line starts a figure of its own.
  void StartFigure();
  void CloseFigure();
  void AddLine(float x1, float y1, float x2, float y2);
  void AddLine(TGPPointF p1, TGPPointF p2) { AddLine(p1.X, p1.Y, p2.X, p2.Y); }
  // Closed figures of their own.
  void AddRectangle(TGPRectF rect);
  void AddEllipse(float x, float y, float width, float height);

  [[nodiscard]] int GetPointCount() const;
  // Every point of the path in order (for an ellipse its Bézier control points).
  [[nodiscard]] std::vector<TGPPointF> GetPathPoints() const;
  // The smallest rectangle holding the path's outline (an empty one when the path is).
  [[nodiscard]] TGPRectF GetBounds() const;

 private:
  friend class TGPGraphics;
  struct Impl;
  std::unique_ptr<Impl> d;
};

// An image read from a file. GetLastStatus tells whether that worked; a
// failed image has size 0 and draws nothing.
class TGPImage {
 public:
  explicit TGPImage(const std::filesystem::path& fileName);
  // A picture decoded already; a null one counts as a file that could not be read.
  explicit TGPImage(const QImage& decoded);
  virtual ~TGPImage();
  TGPImage(const TGPImage&) = delete;
  TGPImage& operator=(const TGPImage&) = delete;

  [[nodiscard]] TStatus GetLastStatus() const;
  [[nodiscard]] int GetWidth() const;
  [[nodiscard]] int GetHeight() const;
  // What its pixels take in memory.
  [[nodiscard]] std::size_t Bytes() const;

 private:
  friend class TGPGraphics;
  struct Impl;
  std::unique_ptr<Impl> d;
};

class TGPBitmap : public TGPImage {
 public:
  explicit TGPBitmap(const std::filesystem::path& fileName) : TGPImage(fileName) {}
};

// How an image is drawn: the identity colour matrix, optionally with its
// alpha factor (row 4, column 4) changed, which makes the image fainter.
class TGPImageAttributes {
 public:
  // 1 leaves the image as it is, 0 makes it invisible; clamped to [0, 1].
  void SetColorMatrixAlpha(float alphaFactor);
  [[nodiscard]] float GetColorMatrixAlpha() const { return FAlpha; }

 private:
  float FAlpha = 1.0f;
};

// A font by family name and size in pixels.
class TGPFont {
 public:
  TGPFont(std::u16string_view family, float sizeInPixels, TFontStyle style = TFontStyle::FontStyleRegular)
      : FFamily(family), FSize(sizeInPixels), FStyle(style) {}
  [[nodiscard]] const std::u16string& GetFamily() const { return FFamily; }
  [[nodiscard]] float GetSize() const { return FSize; }
  [[nodiscard]] TFontStyle GetStyle() const { return FStyle; }

 private:
  std::u16string FFamily;
  float FSize;
  TFontStyle FStyle;
};

// Horizontal placement of a string about its origin: near starts there, far
// ends there, centre is centred on it. The origin is the top of the text.
class TGPStringFormat {
 public:
  void SetAlignment(TStringAlignment alignment) { FAlignment = alignment; }
  [[nodiscard]] TStringAlignment GetAlignment() const { return FAlignment; }

 private:
  TStringAlignment FAlignment = TStringAlignment::StringAlignmentNear;
};

// The part [t0, t1] of the segment from a to b (0 at a, 1 at b) inside the
// rectangle [left, right] x [top, bottom]; false when none of it is.
[[nodiscard]] bool ClipSegment(double ax, double ay, double bx, double by, double left, double top, double right,
                               double bottom, double& t0, double& t1);

class TGPGraphics {
 public:
  // Draws into the bitmap, which it borrows.
  explicit TGPGraphics(TBitmap32& bitmap);
  // Draws through a painter that is active for this object's whole life (a
  // widget's painter during its paint event); the painter's state is kept.
  explicit TGPGraphics(QPainter& painter);
  // Paints nothing: keeps in the recording, in device pixels of a width x
  // height device, every fill that would go straight into a bitmap's
  // pixels, and notes when something else was to be drawn. The recording
  // is borrowed.
  TGPGraphics(int width, int height, TFillRecording& recording);
  ~TGPGraphics();
  TGPGraphics(const TGPGraphics&) = delete;
  TGPGraphics& operator=(const TGPGraphics&) = delete;

  void SetSmoothingMode(TSmoothingMode mode);
  [[nodiscard]] TSmoothingMode GetSmoothingMode() const;

  // World transform, applied before the pixel grid. Prepend puts the new
  // step before the current transform, Append after it.
  void TranslateTransform(float dx, float dy, TMatrixOrder order = TMatrixOrder::MatrixOrderPrepend);
  void RotateTransform(float angleDegrees, TMatrixOrder order = TMatrixOrder::MatrixOrderPrepend);
  void ScaleTransform(float sx, float sy, TMatrixOrder order = TMatrixOrder::MatrixOrderPrepend);
  void ResetTransform();
  // True when the world transform only moves (no turn, no scale); dx and dy
  // then hold the move.
  [[nodiscard]] bool WorldTranslation(double& dx, double& dy) const;

  // The path, under the current world transform, fixed in pixels.
  void SetClip(const TGPGraphicsPath& path, TCombineMode mode = TCombineMode::CombineModeReplace);
  // The rectangle, under the current world transform, fixed in pixels.
  void SetClip(TGPRectF rect, TCombineMode mode = TCombineMode::CombineModeReplace);
  void ResetClip();
  // The part of the device that drawing can reach (inside the clip), in
  // world coordinates: the bounds of the device rectangle taken back through
  // the world transform. Empty when nothing can be drawn.
  [[nodiscard]] TGPRectF GetVisibleClipBounds() const;
  // The whole device in world coordinates, whatever the clip. Empty when
  // nothing can be drawn.
  [[nodiscard]] TGPRectF GetDeviceBounds() const;

  TStatus DrawLine(const TGPPen& pen, float x1, float y1, float x2, float y2);
  TStatus DrawPath(const TGPPen& pen, const TGPGraphicsPath& path);
  TStatus FillPath(const TGPSolidBrush& brush, const TGPGraphicsPath& path);
  TStatus DrawRectangle(const TGPPen& pen, float x, float y, float width, float height);
  TStatus FillRectangle(const TGPSolidBrush& brush, float x, float y, float width, float height);
  TStatus DrawEllipse(const TGPPen& pen, float x, float y, float width, float height);
  TStatus FillEllipse(const TGPSolidBrush& brush, float x, float y, float width, float height);

  // The whole image stretched into the rectangle.
  TStatus DrawImage(const TGPImage& image, float x, float y, float width, float height);
  // The part src (in image pixels) stretched into dest, with the attributes when given.
  TStatus DrawImage(const TGPImage& image, TGPRectF dest, TGPRectF src, const TGPImageAttributes* attributes);

  TStatus DrawString(std::u16string_view text, const TGPFont& font, TGPPointF origin,
                     const TGPStringFormat* format, const TGPSolidBrush& brush);

 private:
  // The path cut to the part that can reach the device, when under the
  // transform it reaches beyond the guard band (see GdiPlus.cpp); null when
  // it does not. reach: how far beyond its outline the ink goes, in pixels.
  [[nodiscard]] std::unique_ptr<TGPGraphicsPath> Guarded(const TGPGraphicsPath& path,
                                                         const QTransform& transform, double reach,
                                                         bool fill) const;
  TStatus StrokeWithin(const TGPPen& pen, const TGPGraphicsPath& path);
  TStatus FillWithin(const TGPSolidBrush& brush, const TGPGraphicsPath& path);

  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace veltra::platform
