// TFormWidgets: the widgets of the board window's form, the page area and the
// two tool bars with their buttons. The window makes them (canvas/Widgets.cpp)
// and Qt's parents own them; this plain record only names them for the
// concerns that place, skin or read them, reached by the window's
// Widgets(). Units that need the window but none of its widgets do not
// include it.
#pragma once

#include "shared/PngImageButton.h"

#include <array>

class QLabel;
class QScrollArea;
class QWidget;

namespace veltra {

class TPaintBox;

struct TFormWidgets {
  QScrollArea* ScrollBox1 = nullptr;
  TPaintBox* pb = nullptr;  // the page on the screen: shows MemBMP and the overlays
  QWidget* pnlHorizontal = nullptr;
  QWidget* pnlVertical = nullptr;
  QLabel* img1 = nullptr;  // the logos, which open the board's menu
  QLabel* img2 = nullptr;
  QLabel* Image1 = nullptr;  // the bars' background pictures
  QLabel* Image2 = nullptr;
  std::array<QLabel*, 8> BarImages{};  // Image3..Image6, Image8..Image11

  // Tool buttons: every tool stands on the horizontal bar and, as its "LR"
  // twin, on the vertical bar.
  TPngImageButton *btnPaper = nullptr, *btnPaperLR = nullptr;
  TPngImageButton *btnSwapMode = nullptr, *btnSwapModeLR = nullptr;
  TPngImageButton *btnEraser = nullptr, *btnEraserLR = nullptr;
  TPngImageButton *btnPrev = nullptr, *btnPrevLR = nullptr;
  TPngImageButton *btnNext = nullptr, *btnNextLR = nullptr;
  TPngImageButton *btnPaperList = nullptr, *btnPaperListLR = nullptr;
  TPngImageButton *btnUndo = nullptr, *btnUndoLR = nullptr;
  TPngImageButton *btnRedo = nullptr, *btnRedoLR = nullptr;
  TPngImageButton *btnRec = nullptr, *btnRecLR = nullptr;
  TPngImageButton *btnStop = nullptr, *btnStopLR = nullptr;
  TPngImageButton *btnViewVideo = nullptr, *btnViewVideoLR = nullptr;
  TPngImageButton *btnWidth = nullptr, *btnWidthLR = nullptr;
  TPngImageButton *btnPenTrans = nullptr, *btnPenTransLR = nullptr;
  TPngImageButton *btnSelect = nullptr, *btnSelectLR = nullptr;
  TPngImageButton *btnZoom = nullptr, *btnZoomLR = nullptr;
  TPngImageButton *btnColor = nullptr, *btnColorLR = nullptr;
  TPngImageButton *btnFigure = nullptr, *btnFigureLR = nullptr;
  // The arrow buttons beside the tool buttons, which open their strips.
  TPngImageButton *btnNoteUp = nullptr, *btnNoteUpLR = nullptr;
  TPngImageButton *btnSwapModeUp = nullptr, *btnSwapModeUpLR = nullptr;
  TPngImageButton *btnColorUp = nullptr, *btnColorUpLR = nullptr;
  TPngImageButton *btnPenWidthUp = nullptr, *btnPenWidthUpLR = nullptr;
  TPngImageButton *btnFigureUp = nullptr, *btnFigureUpLR = nullptr;
  TPngImageButton *btnEraserUp = nullptr, *btnEraserUpLR = nullptr;
  TPngImageButton *btnSelUp = nullptr, *btnSelUpLR = nullptr;
  TPngImageButton *btnZoomUp = nullptr, *btnZoomUpLR = nullptr;
};

}  // namespace veltra
