// TTools: the board's tool state and its tool bars. It owns the current tool
// (FEventKind), the pen colour and the pen transparency with the writers that
// dress both bars, the floating tool windows and the page's cursor for them;
// the choices of the multi-purpose buttons (pen kind, eraser, select); the
// tool buttons' clicks, their long press and the button strips it opens; the
// arrow buttons' behaviour and pictures; and the button pictures (skins) with
// the names found missing. The buttons themselves stay widgets of the board
// window, which holds one TTools and forwards the writers other windows call
// it by (SetEventKind, SetPenColor, ChangePenKind, ChangeEraser, ...). The
// pen width (CurrPenWidth) and the eraser's size stay where they were.
#pragma once

#include <QImage>
#include <QtGlobal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Timers.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra {

class TfrmCanvas;
class TPngImageButton;

class TTools {
 public:
  explicit TTools(TfrmCanvas& Board);
  TTools(const TTools&) = delete;
  TTools& operator=(const TTools&) = delete;

  // ---- tool state (board/tools/ToolState.cpp) ----
  // Read by the page and drawing code. The page code puts them back to the
  // pen without dressing the buttons; everything else goes through the
  // writers below.
  TEventKind FEventKind = TEventKind::ekFree;
  TColor FPenColor = 0;  // Windows colour value
  TPenTransparency FPenTrans = TPenTransparency::ptNormal;
  [[nodiscard]] TEventKind EventKind() const { return FEventKind; }
  [[nodiscard]] TColor PenColor() const { return FPenColor; }
  [[nodiscard]] TPenTransparency PenTrans() const { return FPenTrans; }

  // The writers of the tool state: each re-skins both bars and the
  // floating tool windows for the new state.
  void SetEventKind(TEventKind Value);
  // The page's cursor for the tool.
  void SetToolCursor(TEventKind Kind);
  void SetPenColor(TColor Value);
  void SetPenTrans(TPenTransparency Value);
  // The choices of the multi-purpose buttons: pen kind 1..9, eraser 1..6
  // (erase-all, selection, area, free of 10, 20, 30 pixels), select 1..2.
  void ChangePenKind(int Kind);
  void btnFigureClick();
  void ChangeEraser(int Kind);
  void SetSelect(int Kind);
  void btnPenTransClick();
  void btnSelectClick(TPngImageButton* Sender);
  void btnEraserClick(TPngImageButton* Sender);
  void btnColorClick() {}
  // The logos open the board's menu.
  void img1Click();
  // A new page of the paper the page button shows.
  void btnPaperClick();

  // ---- the tool bars (board/tools/Toolbar.cpp) ----
  // The long-press timer, the buttons' places on both bars and what the
  // multi-purpose buttons and the arrows offer at start; once the buttons exist.
  void CreateToolBarButtons();
  void PlaceToolButtons();
  // The tool buttons' clicks, long presses and arrows.
  void WireToolBar();
  // The arrows' pictures for the present tool position.
  void ChangeUpBtnRes();
  // The width button and the floating width buttons for CurrPenWidth.
  void ChangePenWidthRes();
  // The tool buttons' long press and the button strips they open.
  void ToolButtonMouseDown(TPngImageButton* Sender, Qt::MouseButton Button);
  void ToolButtonMouseUp(TPngImageButton* Sender, Qt::MouseButton Button);
  void tmrBtnTimer();
  // Fills the strip with the kind, places it for the opener and shows it;
  // nothing while a stroke runs.
  void OpenMenuStrip(int Kind, TPngImageButton* Opener);
  void UpArrowClick(TPngImageButton* Sender);
  // The arrow beside a tool button of either bar; null for buttons without one.
  [[nodiscard]] TPngImageButton* UpArrowOf(TPngImageButton* Button) const;
  // The button pressed last, and whether its long press already opened a strip.
  TPngImageButton* ClickedBtn = nullptr;
  bool bBtnClick = false;
  platform::TTimer tmrBtn;

  // ---- button pictures ----
  void SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                     std::u16string_view disabled, std::u16string_view pressed);
  void LoadSkin(TPngImageButton* Button, std::u16string_view Normal, std::u16string_view Pressed,
                std::u16string_view Disabled, std::u16string_view Over);
  // The picture of the name, or a null image (said once per name) when
  // there is none.
  QImage SkinPicture(std::u16string_view Name);
  // Button pictures that were missing from the resources, each reported once.
  std::vector<std::u16string> MissingSkins;
  // Where button pictures come from; empty: the program's skin folder.
  std::function<QImage(std::u16string_view)> SkinSource;

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
