// TPaintBox: the board's visible page (pb). It keeps a picture of its own,
// the surface: the memory bitmap's changed parts are copied onto it, the
// overlays (page number, selection frames, rubber bands) are drawn over it,
// and a repaint of the widget shows the surface as it stands. Its canvas
// draws outlines onto the surface with the pen modes rubber bands need;
// drawing an inverting or xor outline twice gives the picture back.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <span>

#include "shared/uTypes.h"

namespace veltra::platform {
class TBitmap32;
}

namespace veltra {

enum class TPenStyle { psSolid, psDot };
// pmCopy paints the pen colour; pmNot inverts what is there; pmXor and
// pmNotXor combine the pen colour with it, so a second stroke undoes the first.
enum class TPenMode { pmCopy, pmNot, pmXor, pmNotXor };

struct TCanvasPen {
  TColor Color = 0;  // Windows colour value
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
};

class TPaintBox;

// Outline drawing onto a paint box's surface, aliased, with Pen.
class TPaintBoxCanvas {
 public:
  explicit TPaintBoxCanvas(TPaintBox& owner) : FOwner(owner) {}

  TCanvasPen Pen;

  // The closed outline through the points.
  void Polygon(std::span<const TPoint> points);
  // The open line through the points.
  void Polyline(std::span<const TPoint> points);
  // The outline of the rectangle from (x1, y1) to (x2, y2), the far edges excluded.
  void Rectangle(int x1, int y1, int x2, int y2);

 private:
  void Outline(std::span<const TPoint> points, bool closed);
  TPaintBox& FOwner;
};

class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // Size of the widget and of its surface; a new size makes a new, black surface.
  void SetSurfaceSize(int width, int height);
  [[nodiscard]] QSize SurfaceSize() const { return FSurface.size(); }

  // What the screen shows of the page; drawing onto it must be followed by
  // Changed for the part drawn.
  [[nodiscard]] QImage& Surface() { return FSurface; }
  [[nodiscard]] const QImage& Surface() const { return FSurface; }
  // Asks for the part r of the surface to be shown again.
  void Changed(const QRect& r);

  // Copies the part r of the bitmap onto the same place of the surface.
  void CopyFrom(const platform::TBitmap32& bmp, const QRect& r);

  [[nodiscard]] TPaintBoxCanvas& Canvas() { return FCanvas; }

  // Pointer events of the page in surface coordinates.
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
  std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage FSurface;
  TPaintBoxCanvas FCanvas;
};

}  // namespace veltra
