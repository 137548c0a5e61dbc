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
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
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
  FDragging = false;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace veltra
