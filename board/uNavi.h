// TfrmNavi: the navigator of a zoomed board. A small top-most window that
// shows the whole page in grey with the part the board shows in colour,
// framed in black; pressing and dragging on the picture moves the board's
// view. The board makes it when it zooms in, hands it the page through
// SourRect, places it in a corner and frees it when the page is back at
// 100 %; it cannot be closed while the page is zoomed.
#pragma once

#include <QImage>
#include <QRect>

#include <optional>

#include "platform/Timers.h"
#include "shared/uToolForm.h"
#include "shared/uTypes.h"

class QLabel;

namespace veltra {

class TfrmCanvas;

class TfrmNavi : public TToolForm {
 public:
  explicit TfrmNavi(TfrmCanvas& board);
  ~TfrmNavi() override;

  // The page rectangle (0, 0, width, height) of the board's page bitmap:
  // rebuilds the colour and grey pictures from the page as it is now.
  void SetSourRect(const TRect& Value);
  [[nodiscard]] const TRect& SourRect() const { return FSourRect; }
  // Redraws the picture for the board's present scroll position.
  void DrawNaviAtScrollPos();

  // The frame of the visible part, in picture pixels.
  [[nodiscard]] const QRect& ZoomCurrR() const { return FZoomCurrR; }

  QLabel* imgNavigator;
  // Draws the picture once shortly after the board placed the window.
  platform::TTimer Timer1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Pressing the form around the picture drags the navigator.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Frame size in picture pixels for the board's visible area.
  [[nodiscard]] QSize FrameSize() const;
  // Grey picture with the colour part of Frame and its black outline.
  void ShowFrame(const QRect& Frame);
  // Centres the frame on the picture point, kept inside the picture.
  [[nodiscard]] QRect FrameAround(QPoint p) const;
  void ScrollBoardTo(const QRect& Frame);

  TfrmCanvas& FBoard;
  TRect FSourRect;
  QImage SourBmp;    // the page scaled to the picture, in colour
  QImage GrayedBmp;  // the same in grey
  QRect FZoomCurrR;
  bool FDragging = false;
  // Where the pointer holds the window while it is moved by hand (where
  // the window system does not move it).
  std::optional<QPoint> FMoveGrip;
};

}  // namespace veltra
