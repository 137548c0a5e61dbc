// TObjectCommands: the context menu of the selection. It owns the menu's
// commands (cut, copy, paste, delete, select all, the drawing order, groups
// and the return to the first-drawn shape), which of them the menu offers
// for the selection and the clipboard, and the clipboard itself: copies of
// the objects copied or cut, kept for the whole run of the board. Every
// command that changes what the page shows records the page's snapshot, so
// that a recording replays it. The board window holds one; the menu's
// widgets stay the window's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace veltra {

class TfrmCanvas;
struct TEventMaster;

class TObjectCommands {
 public:
  explicit TObjectCommands(TfrmCanvas& Board);
  ~TObjectCommands();
  TObjectCommands(const TObjectCommands&) = delete;
  TObjectCommands& operator=(const TObjectCommands&) = delete;

  // Connects the menu's items to the commands.
  void WireObjectCommands();
  // The menu's items offered for the selection and the clipboard.
  void mnuPopupPopup();
  // Fills ClipboardList from the selection; Cut also erases the objects.
  void CopySelObjs(bool Cut);
  void ClearCopyObjs();
  void mnuCutClick();
  void mnuCopyClick();
  void mnuPasteClick();
  void mnuDeleteClick();
  void mnuSelectAllClick();
  void mnuBtFClick();
  void mnuBFClick();
  void mnuSBClick();
  void mnuStBClick();
  void mnuGroupClick();
  void mnuUngroupClick();
  void mnuResetClick();

  // Copies of the objects copied or cut, waiting to be pasted.
  std::vector<std::unique_ptr<TEventMaster>> ClipboardList;
  // Pastes since the last copy or cut: each pastes 10 pixels further.
  int32_t PasteCount = 0;

 private:
  [[nodiscard]] bool PageHasLiveObject() const;
  // The highest index in slot 0 of a master on the page (any kind) and the
  // lowest of an object; -1 when there is none.
  [[nodiscard]] int LastPageIndex() const;
  [[nodiscard]] int FirstPageObjectIndex() const;
  void FinishZOrder();

  TfrmCanvas& Board;
};

}  // namespace veltra
