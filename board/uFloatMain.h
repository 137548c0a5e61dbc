// TfrmFloatMain: the round floating tool window with its pop-up menu, the
// board's tool bar while the tool bar floats. Its centre picture shows the
// current tool and its figure button offers the pen kind in its Tag.
#pragma once

#include "shared/EzRgnBtn.h"
#include "shared/uToolForm.h"

class QAction;
class QLabel;
class QMenu;

namespace veltra {

class TfrmFloatMain : public TToolForm {
 public:
  explicit TfrmFloatMain(QWidget* owner = nullptr);

  static constexpr int kWidth = 212;
  static constexpr int kHeight = 212;

  QMenu* mnuMenu;
  QAction* mnuNew;
  QAction* mnuOpen;
  QAction* mnuSave;
  QAction* mnuSaveas;
  QAction* mnuSaveNote;
  QAction* mnuPrintNote;
  QAction* mnuTools;
  QAction* mnuSpotlight;
  QAction* mnuWarpScreen;
  QAction* mnuPosition;
  QAction* mnuBottom;
  QAction* mnuTop;
  QAction* mnuLeft;
  QAction* mnuRight;
  QAction* mnuFloating;
  QAction* mnuMultiUser;
  QAction* mnuConfig;
  QAction* N2;
  QAction* mnuSendFile;
  QAction* mnuLanguage;
  QAction* mnuGesture;

  // The current tool's picture in the middle of the round window.
  QLabel* imgMain;
  // The nine rim buttons. btnPenMode's Tag is the selection kind last
  // chosen (1 select, 2 move page), btnFigure's the pen kind 1..10,
  // btnEraser's the eraser kind 2..6 and btnZoom's 3 while the rectangle
  // zoom is the chosen zoom action.
  TEzRgnBtn* btnColor;
  TEzRgnBtn* btnPenMode;
  TEzRgnBtn* btnFigure;
  TEzRgnBtn* btnNote;
  TEzRgnBtn* btnNext;
  TEzRgnBtn* btnZoom;
  TEzRgnBtn* btnRec;
  TEzRgnBtn* btnEraser;
  TEzRgnBtn* btnPrev;

  // The hints of the round buttons from the language texts and the tool state.
  void LoadHint();
};

inline TfrmFloatMain* frmFloatMain = nullptr;

}  // namespace veltra
