// TfrmWarp: the screen shade. A grey sheet over the board that hides what
// the class is not to see yet; the teacher pulls its edges back to uncover
// the board step by step. The sheet keeps its size and place between shows
// within a run, is never smaller than 71 x 71, and an edge pushed towards
// the far side of the screen stops so that a strip stays in reach.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

#include "board/spot/CoverForm.h"

namespace veltra {

class TfrmWarp : public TCoverForm {
 public:
  explicit TfrmWarp(QWidget* owner = nullptr);

  // Sets the sheet's bounds within the limits of its size and of the screen.
  void SetShadeBounds(const QRect& Wanted);

  // The grips along the four edges: top, bottom, left, right.
  QWidget* Image1;
  QWidget* Image2;
  QWidget* Image3;
  QWidget* Image4;
  // The bottom edge is being dragged.
  bool down = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TEdgeDrag {
    QWidget* Edge;
    QPoint Start;  // the pointer on the screen when the drag began
    QRect Bounds;  // the sheet then
  };
  [[nodiscard]] QRect Dragged(const TEdgeDrag& drag, QPoint pointer) const;
  std::optional<TEdgeDrag> FDrag;
};

inline TfrmWarp* frmWarp = nullptr;

}  // namespace veltra
