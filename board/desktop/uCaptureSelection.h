// TCaptureRectForm: picks a rectangle of the screen with a rubber band and
// gives that part of the screen as a picture. The screen is frozen first:
// the form shows a copy of the whole desktop taken from the X server when it
// is made, so the rectangle is chosen on a still picture and cut from it.
// The outline runs as a moving dotted line and a hint gives the size.
// A left release ends with OK (RectBitmap empty when the band has no area),
// a right press with Cancel.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <memory>

class QTimer;

namespace veltra {

// The monitor the next capture form takes (below 0: the one nearest the pointer).
inline int CaptureMonitor = 0;

class TCaptureRectForm : public QDialog {
 public:
  // desktop: where the frozen picture lies on the screen (the virtual desktop
  // with UseDual on several monitors, else the primary screen). The picture
  // is taken now, before anything else is drawn.
  explicit TCaptureRectForm(const QRect& desktop, QWidget* parent = nullptr);
  ~TCaptureRectForm() override;

  [[nodiscard]] const QImage& RectBitmap() const { return FRectBitmap; }
  [[nodiscard]] const QImage& Frozen() const { return fBmp; }
  // The X server gave a picture of the desktop; without one the frozen
  // picture is black and nothing should be cut from it.
  [[nodiscard]] bool Grabbed() const { return FGrabbed; }
  [[nodiscard]] int Monitor() const { return M; }
  // The size hint as it was last shown (empty when hidden).
  [[nodiscard]] QString SizeHint() const { return FHint; }
  // The band as the user last left it, ordered.
  [[nodiscard]] QRect Band() const {
    return QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2)));
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Timer1Timer();
  void ShowHint(const QString& text, QPoint at);
  void HideHint();

  QRect FDesktop;
  QImage fBmp;
  QImage FRectBitmap;
  bool FGrabbed = false;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool FDragging = false;
  int M = 0;
  std::uint8_t AntsPhase = 128;
  QString FHint;
  std::unique_ptr<QTimer> Timer1;
};

// The outline's dots along a walk of n pixels from the phase: true for red,
// false for white; three red and five white pixels in turn.
[[nodiscard]] bool AntsPixelIsRed(std::uint8_t& mask);

}  // namespace veltra
