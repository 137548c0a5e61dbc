// TUndo: the undo history of drawn objects. It owns the undo and redo lists
// (masters borrowed from the document's lists: undo hides the object last
// put on the undo list and moves it to the redo list, redo shows the last
// one undone again and moves it back), the undo and redo buttons of both
// bars and of the floating figure ring, and their enabling by the lists.
// The board window holds one and forwards PushUndo and UndoRedoClear, which
// the pen input and the page commands call.
#pragma once

#include <vector>

namespace veltra {

class TfrmCanvas;
class TPngImageButton;
struct TEventMaster;

class TUndo {
 public:
  explicit TUndo(TfrmCanvas& Board);
  TUndo(const TUndo&) = delete;
  TUndo& operator=(const TUndo&) = delete;

  // Connects the bars' buttons; nothing is to undo or redo yet.
  void WireUndo();
  // The floating figure ring's undo and redo buttons; once the ring exists.
  void WireFloatUndo();
  // Undo and redo; nothing happens while any pointer draws.
  void btnUndoClick(TPngImageButton* Sender);
  void btnRedoClick(TPngImageButton* Sender);
  // A finished object the next undo may hide.
  void PushUndo(TEventMaster* M);
  // Empties both lists; both button groups disabled.
  void UndoRedoClear();
  // The master goes from the document: neither list may point at it.
  void Forget(const TEventMaster* M);
  // Both button groups enabled by their lists.
  void EnableUndoRedo();

  // The undo history: objects undo can hide, and those it hid.
  std::vector<TEventMaster*> UndoList, RedoList;

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
