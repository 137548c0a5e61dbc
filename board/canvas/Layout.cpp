// Window states and the placement of the tool bar: where each bar stands
// for the tool position, which arrow pictures it wears, and the tool state
// shown again on the bar now in use.
#include "board/uCanvas.h"

#include "board/canvas/WindowFlags.h"

#include <QAction>

#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"

namespace veltra {

namespace {

constexpr int kHorizontalBarHeight = 45;
constexpr int kVerticalBarWidth = 49;

}  // namespace

void TfrmCanvas::SetToolPosition(TToolPosition position) {
  if (position == FToolPosition) return;
  const bool firstPlacement = FToolPosition == TToolPosition::fpNone;
  FToolPosition = position;
  if (position != TToolPosition::fpMulti) {
    for (TfrmMenu* strip : {static_cast<TfrmMenu*>(frmMenu), static_cast<TfrmMenu*>(frmMenu_User1),
                            static_cast<TfrmMenu*>(frmMenu_User2), static_cast<TfrmMenu*>(frmMenu_User3)})
      if (strip) strip->Close();
  }
  auto hideFloatMenus = [this] {
    for (QWidget* w : std::initializer_list<QWidget*>{FloatMain.get(), FloatColor.get(), FloatPen.get(),
                                                      FloatFigure.get(), FloatEraser.get(), FloatNote.get(),
                                                      FloatRec.get(), FloatZoom.get()})
      if (w) w->hide();
  };
  auto positionItems = [this](QAction* disabled) {
    for (QAction* item : {mnuBottom, mnuTop, mnuLeft, mnuRight, mnuFloating}) item->setEnabled(item != disabled);
  };

  const int W = width(), H = height();
  switch (position) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
      hideFloatMenus();
      positionItems(position == TToolPosition::fpBottom ? mnuBottom : mnuTop);
      ChangeUpBtnRes();
      pnlVertical->hide();
      pnlHorizontal->setGeometry(0, position == TToolPosition::fpBottom ? H - kHorizontalBarHeight : 0, W,
                                 kHorizontalBarHeight);
      pnlHorizontal->show();
      pnlHorizontal->raise();
      break;
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      hideFloatMenus();
      positionItems(position == TToolPosition::fpLeft ? mnuLeft : mnuRight);
      ChangeUpBtnRes();
      pnlHorizontal->hide();
      pnlVertical->setGeometry(position == TToolPosition::fpLeft ? 0 : W - kVerticalBarWidth, 0, kVerticalBarWidth,
                               H);
      pnlVertical->show();
      pnlVertical->raise();
      break;
    case TToolPosition::fpFloating:
      pnlHorizontal->hide();
      pnlVertical->hide();
      if (FloatMain) {
        for (QAction* item : {FloatMain->mnuBottom, FloatMain->mnuTop, FloatMain->mnuRight, FloatMain->mnuLeft})
          item->setEnabled(true);
        FloatMain->mnuFloating->setEnabled(false);
        FloatMain->setVisible(isVisible());
      }
      break;
    case TToolPosition::fpMulti:
      hideFloatMenus();
      pnlHorizontal->hide();
      pnlVertical->hide();
      break;
    case TToolPosition::fpNone:
      break;
  }
  AppInfo.ToolPos = static_cast<int>(position);
  if (MemBMP) {
    RefreshRect(TRect{0, 0, MemBMP->Width(), MemBMP->Height()});
    CreateSmoothObjects();
  }
  // The bar now in use shows the tool state; at the first placement it is
  // dressed from the settings.
  if (firstPlacement) {
    SetPenTrans(FPenTrans);
    ChangePenWidthRes();
    SetPenColor(AppInfo.PenColor >= 0 && AppInfo.PenColor < 16 ? PenColorAt(AppInfo.PenColor) : FPenColor);
  } else {
    btnFigureClick();
  }
}

void TfrmCanvas::SetClassState(TClassState state) { FClassState = state; }

void TfrmCanvas::SetFormFloat() {
  if (FToolPosition == TToolPosition::fpFloating && FloatMain)
    SetStaysOnTop(FloatMain.get(), false);
}

void TfrmCanvas::UnSetFormFloat() {
  if (FToolPosition == TToolPosition::fpFloating && FloatMain) {
    SetStaysOnTop(FloatMain.get(), true);
  }
}

}  // namespace veltra
