// The undo history of drawn objects: what a stroke puts on it, undo and redo
// that hide and show objects again through their Deleted flag, and its
// emptying. The lists borrow masters of MasterLists; nothing is freed here,
// and neither undo nor redo records a snapshot.
#include <QGuiApplication>
#include <exception>

#include "board/uCanvas.h"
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

void TfrmCanvas::PushUndo(TEventMaster* M) {
  if (!M) return;
  UndoList.push_back(M);
  for (TPngImageButton* b : {btnUndo, btnUndoLR}) b->setEnabled(true);
  if (FloatFigure) FloatFigure->btnUndo->setEnabled(true);
}

void TfrmCanvas::UndoRedoClear() {
  UndoList.clear();
  RedoList.clear();
  for (TPngImageButton* b : {btnUndo, btnRedo, btnUndoLR, btnRedoLR}) b->setEnabled(false);
  if (FloatFigure) {
    FloatFigure->btnUndo->setEnabled(false);
    FloatFigure->btnRedo->setEnabled(false);
  }
}

void TfrmCanvas::EnableUndoRedo() {
  const bool undo = !UndoList.empty(), redo = !RedoList.empty();
  for (TPngImageButton* b : {btnUndo, btnUndoLR}) b->setEnabled(undo);
  for (TPngImageButton* b : {btnRedo, btnRedoLR}) b->setEnabled(redo);
  if (FloatFigure) {
    FloatFigure->btnUndo->setEnabled(undo);
    FloatFigure->btnRedo->setEnabled(redo);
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

void TfrmCanvas::btnUndoClick(TPngImageButton*) {
  if (isDrawing()) return;
  TBusyCursor busy;
  for (TPngImageButton* b : {btnUndo, btnRedo, btnUndoLR, btnRedoLR}) b->setEnabled(false);
  if (FloatFigure) FloatFigure->btnRedo->setEnabled(false);
  try {
    if (MoveLast(UndoList, RedoList, true, [this] { UpdateCanvas(true, true); })) SetModified();
  } catch (const std::exception& e) {
    WriteTrace(u"btnUndoClick: " + QString::fromUtf8(e.what()).toStdU16String());
    EnableUndoRedo();
    DisplayMsg(QString::fromUtf8(e.what()).toStdU16String(), 16, 0);
    return;
  }
  EnableUndoRedo();
}

void TfrmCanvas::btnRedoClick(TPngImageButton*) {
  if (isDrawing()) return;
  TBusyCursor busy;
  for (TPngImageButton* b : {btnUndo, btnRedo, btnUndoLR, btnRedoLR}) b->setEnabled(false);
  if (FloatFigure) FloatFigure->btnRedo->setEnabled(false);
  try {
    if (MoveLast(RedoList, UndoList, false, [this] { UpdateCanvas(true, true); })) SetModified();
  } catch (const std::exception& e) {
    WriteTrace(u"btnRedoClick: " + QString::fromUtf8(e.what()).toStdU16String());
    EnableUndoRedo();
    DisplayMsg(QString::fromUtf8(e.what()).toStdU16String(), 16, 0);
    return;
  }
  EnableUndoRedo();
}

void TfrmCanvas::WireUndo() {
  for (TPngImageButton* b : {btnUndo, btnUndoLR})
    b->OnClick = [this](TPngImageButton* s) { btnUndoClick(s); };
  for (TPngImageButton* b : {btnRedo, btnRedoLR})
    b->OnClick = [this](TPngImageButton* s) { btnRedoClick(s); };
  // Nothing to undo or redo yet.
  EnableUndoRedo();
  if (FloatFigure) WireFloatUndo();
}

void TfrmCanvas::WireFloatUndo() {
  if (!FloatFigure) return;
  FloatFigure->btnUndo->OnClick = [this](TPngImageButton* s) { btnUndoClick(s); };
  FloatFigure->btnRedo->OnClick = [this](TPngImageButton* s) { btnRedoClick(s); };
  EnableUndoRedo();
}

}  // namespace veltra
