// TFloatRing: what the seven ring windows around the floating tool window
// share. Each ring is a 272 x 272 window cut to the ring of its background
// picture "subfloat_bg", with 27 x 27 picture buttons on a circle around
// the floating window's disc; a click on the ring itself hands the focus
// back to the floating window. The rings hold no state of their own: every
// button ends in an operation of the board.
#pragma once

#include <QRegion>
#include <string>
#include <string_view>

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

class QLabel;

namespace veltra {

class TFloatRing : public TToolForm {
 public:
  static constexpr int kSize = 272;
  static constexpr int kButtonSize = 27;

  TFloatRing(std::u16string className, QWidget* owner);

  // The ring's background picture; the window is cut to its shape.
  QLabel* Image1;

  // A click on the ring's background brings the floating tool window to
  // the front and gives it the focus again.
  void FormClick();
  void Image1Click() { FormClick(); }

  // Cuts from the ring's shape what lies under the floating window's disc
  // where it stands now (its buttons excepted), so that the ring hides
  // nothing of the disc whatever the window order; the ring's shape is
  // whole again while the disc is not shown.
  void FitAroundDisc();

 protected:
  // Places the button at (Left, Top) with the pictures "f_s_" + Base
  // (normal) and "f_s_" + Base + "_down" (mouse over and pressed), and the
  // disabled picture Disabled when one is named. The button keeps the ring's
  // button size whatever size its pictures have.
  void Dress(TPngImageButton* Button, int Left, int Top, std::u16string_view Base,
             std::u16string_view Disabled = {});
  // The button's tool tip from the language texts.
  static void SetHint(TPngImageButton* Button, std::u16string_view Section, int Key);
  // A new button of the ring with its name and Tag.
  TPngImageButton* MakeButton(const char* Name, int Tag);

  // True when a ring button may act now: the board exists and no pointer
  // slot is drawing a stroke (a click in the middle of a stroke would
  // change the tool under the pen).
  [[nodiscard]] static bool MayAct();

  void mousePressEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FBackgroundPressed = false;
  // The shape of the background picture.
  QRegion FShape;
};

}  // namespace veltra
