// TfrmPreviewVideo: the camera's live picture while a camera recording runs,
// a small borderless window on top of the board with a black background,
// moved by dragging it with the mouse.
#pragma once

#include <QPoint>
#include <QWidget>

namespace veltra {

class TfrmPreviewVideo : public QWidget {
 public:
  explicit TfrmPreviewVideo(QWidget* owner = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FDragging = false;
  QPoint FDragPoint;
};

inline TfrmPreviewVideo* frmPreviewVideo = nullptr;

}  // namespace veltra
