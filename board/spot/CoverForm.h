// TCoverForm: what the spotlight and the screen shade have in common: a grey,
// borderless cover over the board with a properties button and a close
// button in its top-right corner (and a second pair at the top left, so the
// teacher finds them on either side of the board), the pop-up menu of four
// transparency steps, and the calls back to the board that showed it.
#pragma once

#include <QColor>
#include <functional>

#include "shared/uToolForm.h"
#include "shared/uTypes.h"

class QAction;
class QActionGroup;
class QMenu;

namespace veltra {

class TPngImageButton;

// What a cover asks of the board; each may be empty.
struct TCoverHooks {
  // The cover closed: the board offers its spotlight and shade items again.
  std::function<void()> Closed;
  // The pointer moved over the cover: the board closes its floating rings.
  std::function<void()> PointerMoved;
  // The primary screen's size and the bar's position, which bound the shade.
  std::function<QSize()> ScreenSize;
  std::function<TToolPosition()> ToolPosition;
};

class TCoverForm : public TToolForm {
 public:
  // The grey of both covers (clGray).
  static constexpr QColor kCoverColor{0x80, 0x80, 0x80};

  // SecondPairLeft: where the top-left pair of buttons starts.
  TCoverForm(std::u16string className, const char* objectName, QSize designSize, int SecondPairLeft);

  // The four transparency steps, 255 (0 %) to 175 (30 %); the window is as
  // opaque as the value says where a compositing manager blends it.
  [[nodiscard]] int AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(int Value);

  // The board's placement: the close button at (CloseLeft, its own height),
  // the properties button 27 pixels left of it, the second pair shown at
  // the same height at the top left.
  void PlaceButtons(int CloseLeft);

  // Pops the menu up below the button.
  void btnPropClick(TPngImageButton* Sender);
  void btnCloseClick();

  TPngImageButton* btnProp;
  TPngImageButton* btnClose;
  TPngImageButton* btnProp1;
  TPngImageButton* btnClose1;
  QMenu* mnuPopup;
  QAction* mnu0p;
  QAction* mnu10p;
  QAction* mnu20p;
  QAction* mnu30p;
  TCoverHooks Hooks;

 protected:
  // The buttons moved or showed: a shaped cover takes them into its shape.
  virtual void ButtonsChanged() {}
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int FAlphaBlendValue = 255;
  int FSecondPairLeft;
  QActionGroup* FAlphaGroup;
};

}  // namespace veltra
