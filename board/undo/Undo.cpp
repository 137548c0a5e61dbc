// The undo history of drawn objects: what a stroke puts on it, undo and redo
// that hide and show objects again through their Deleted flag, and its
// emptying. The lists borrow masters of MasterLists; nothing is freed here,
// and neither undo nor redo records a snapshot.
#include "board/canvas/FloatWindows.h"
#include "board/undo/Undo.h"

#include <QGuiApplication>
#include <algorithm>
#include <exception>

#include "board/uCanvas.h"
#include "shared/uSignature.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatFigure.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

// The hourglass while a step redraws the page, taken away however it ends.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

TUndo::TUndo(TfrmCanvas& Board) : Board(Board) {}

// The board's calls by the names the pen input and the page commands know.
void TfrmCanvas::PushUndo(TEventMaster* M) {
  FUndo->PushUndo(M);
}

void TfrmCanvas::UndoRedoClear() {
  FUndo->UndoRedoClear();
}

void TUndo::PushUndo(TEventMaster* M) {
  if (!M) return;
  UndoList.push_back(M);
  for (TPngImageButton* b : {Board.Widgets().btnUndo, Board.Widgets().btnUndoLR}) b->setEnabled(true);
  if (Board.Floats().FloatFigure) Board.Floats().FloatFigure->btnUndo->setEnabled(true);
}

void TUndo::UndoRedoClear() {
  TFormWidgets& W = Board.Widgets();
  UndoList.clear();
  RedoList.clear();
  for (TPngImageButton* b : {W.btnUndo, W.btnRedo, W.btnUndoLR, W.btnRedoLR})
    b->setEnabled(false);
  if (Board.Floats().FloatFigure) {
    Board.Floats().FloatFigure->btnUndo->setEnabled(false);
    Board.Floats().FloatFigure->btnRedo->setEnabled(false);
  }
}

void TUndo::Forget(const TEventMaster* M) {
  std::erase(UndoList, M);
  std::erase(RedoList, M);
}

void TUndo::EnableUndoRedo() {
  TFormWidgets& W = Board.Widgets();
  const bool undo = !UndoList.empty(), redo = !RedoList.empty();
  for (TPngImageButton* b : {W.btnUndo, W.btnUndoLR}) b->setEnabled(undo);
  for (TPngImageButton* b : {W.btnRedo, W.btnRedoLR}) b->setEnabled(redo);
  if (Board.Floats().FloatFigure) {
    Board.Floats().FloatFigure->btnUndo->setEnabled(undo);
    Board.Floats().FloatFigure->btnRedo->setEnabled(redo);
  }
}

namespace {

// One step of undo (from Undo to Redo, hiding) or redo (the other way,
// showing): the last entry of From moves to the end of To.
template <typename TRedraw>
bool MoveLast(std::vector<TEventMaster*>& From, std::vector<TEventMaster*>& To, bool Hide, TRedraw&& redraw) {
  if (From.empty()) return false;
  TEventMaster* M = From.back();
  To.push_back(M);
  // A master without a detail (a page record) moves without a visible change.
  if (TEventDetail* D = FindEventDetail(M)) {
    D->Deleted = Hide;
    TDocumentEdits::Object(D);
  }
  From.pop_back();
  redraw();
  return true;
}

}  // namespace

void TUndo::btnUndoClick(TPngImageButton*) {
  if (isDrawing()) return;
  TBusyCursor busy;
  for (TPngImageButton* b : {Board.Widgets().btnUndo, Board.Widgets().btnRedo, Board.Widgets().btnUndoLR,
                             Board.Widgets().btnRedoLR})
    b->setEnabled(false);
  if (Board.Floats().FloatFigure) Board.Floats().FloatFigure->btnRedo->setEnabled(false);
  try {
    if (MoveLast(UndoList, RedoList, true, [this] { Board.UpdateCanvas(true, true); })) Board.SetModified();
  } catch (const std::exception& e) {
    WriteTrace(u"btnUndoClick: " + QString::fromUtf8(e.what()).toStdU16String());
    EnableUndoRedo();
    Board.DisplayMsg(QString::fromUtf8(e.what()).toStdU16String(), 16, 0);
    return;
  }
  EnableUndoRedo();
}

void TUndo::btnRedoClick(TPngImageButton*) {
  if (isDrawing()) return;
  TBusyCursor busy;
  for (TPngImageButton* b : {Board.Widgets().btnUndo, Board.Widgets().btnRedo, Board.Widgets().btnUndoLR,
                             Board.Widgets().btnRedoLR})
    b->setEnabled(false);
  if (Board.Floats().FloatFigure) Board.Floats().FloatFigure->btnRedo->setEnabled(false);
  try {
    if (MoveLast(RedoList, UndoList, false, [this] { Board.UpdateCanvas(true, true); })) Board.SetModified();
  } catch (const std::exception& e) {
    WriteTrace(u"btnRedoClick: " + QString::fromUtf8(e.what()).toStdU16String());
    EnableUndoRedo();
    Board.DisplayMsg(QString::fromUtf8(e.what()).toStdU16String(), 16, 0);
    return;
  }
  EnableUndoRedo();
}

void TUndo::WireUndo() {
  for (TPngImageButton* b : {Board.Widgets().btnUndo, Board.Widgets().btnUndoLR})
    b->OnClick = [this](TPngImageButton* s) { btnUndoClick(s); };
  for (TPngImageButton* b : {Board.Widgets().btnRedo, Board.Widgets().btnRedoLR})
    b->OnClick = [this](TPngImageButton* s) { btnRedoClick(s); };
  // Nothing to undo or redo yet.
  EnableUndoRedo();
  if (Board.Floats().FloatFigure) WireFloatUndo();
}

void TUndo::WireFloatUndo() {
  if (!Board.Floats().FloatFigure) return;
  Board.Floats().FloatFigure->btnUndo->OnClick = [this](TPngImageButton* s) { btnUndoClick(s); };
  Board.Floats().FloatFigure->btnRedo->OnClick = [this](TPngImageButton* s) { btnRedoClick(s); };
  EnableUndoRedo();
}

}  // namespace veltra
