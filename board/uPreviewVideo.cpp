#include "board/uPreviewVideo.h"

#include <QMouseEvent>
#include <QPalette>

namespace veltra {

TfrmPreviewVideo::TfrmPreviewVideo(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmPreviewVideo"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  // Created at the top left of the screen; the recording start places it.
  move(0, 0);
}

void TfrmPreviewVideo::mousePressEvent(QMouseEvent* event) {
  // Whichever button goes down drags the window: a pen's side button or a
  // board's pointer driver need not report the left one.
  FDragging = true;
  FDragPoint = event->globalPosition().toPoint();
}

void TfrmPreviewVideo::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging) return QWidget::mouseMoveEvent(event);
  const QPoint now = event->globalPosition().toPoint();
  move(pos() + (now - FDragPoint));
  FDragPoint = now;
}

void TfrmPreviewVideo::mouseReleaseEvent(QMouseEvent* event) {
  // The drag ends with the last button let go.
  if (event->buttons() == Qt::NoButton) FDragging = false;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace veltra
