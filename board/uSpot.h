// TfrmSpot: the spotlight. A grey cover over the board with a round or
// square hole that shows the part of the board the teacher talks about;
// dragging the cover anywhere moves the hole with the pointer. The hole is
// cut out of the window both for sight and for the pointer, so that the
// teacher keeps writing on the board through it. Shape, size and
// transparency are chosen from the cover's menu; every show starts with a
// round hole of medium size in the middle, at the last transparency.
#pragma once

#include <QRect>
#include <QRegion>

#include "board/spot/CoverForm.h"
#include "platform/Timers.h"

namespace veltra {

class TfrmSpot : public TCoverForm {
 public:
  explicit TfrmSpot(QWidget* owner = nullptr);

  // Fills the cover and cuts the hole of the present shape and size in its
  // middle.
  void ResetSpot();
  void mnuCircleClick();
  void mnuSquareClick();
  void mnuSmallClick();
  void mnuMidClick();
  void mnuLargeClick();

  // The hole as the window's shape leaves it out.
  [[nodiscard]] QRegion HoleRegion() const;

  QAction* mnuCircle;
  QAction* mnuSquare;
  QAction* mnuSmall;
  QAction* mnuMid;
  QAction* mnuLarge;
  // Redraws the hole once the board has placed the shown cover.
  platform::TTimer Timer1;

  bool bCircle = true;
  int SpotSize = 250;
  QRect SpotR;  // the hole now
  QRect R1;     // the hole when the drag began
  bool bDown = false;
  int OldX = 0, OldY = 0;

 protected:
  void ButtonsChanged() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetShape(bool Circle);
  void SetSize(int Size);
  // Gives the window the cover minus the hole, buttons included, as its shape.
  void UpdateShape();
  // The teacher moved the hole since the cover was shown.
  bool FHoleMoved = false;
};

inline TfrmSpot* frmSpot = nullptr;

}  // namespace veltra
