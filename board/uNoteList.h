// TfrmNoteList: the page list the board opens from its page-list button. It
// shows every page of the document as a thumbnail from the page cache; the
// teacher opens a page by double click, deletes the selected pages (or all of
// them) and changes the page order by dragging a page onto another.
#pragma once

#include <QDialog>
#include <QListWidget>

class QPushButton;

namespace veltra {

class TfrmCanvas;
class TfrmNoteList;

// The page thumbnails. A drag of a page onto another page is handled here,
// by the pointer alone, so that it behaves the same with a mouse, a pen or
// a finger and needs no drag-and-drop service of the desktop.
class TNoteListView : public QListWidget {
 public:
  explicit TNoteListView(TfrmNoteList& owner);

  // The row a page was pressed on while it is being dragged, else -1.
  [[nodiscard]] int DraggedRow() const { return dragging_ ? pressedRow_ : -1; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void EndDrag();

  TfrmNoteList& owner_;
  QPoint pressedAt_;
  int pressedRow_ = -1;
  bool dragging_ = false;
};

class TfrmNoteList : public QDialog {
 public:
  explicit TfrmNoteList(TfrmCanvas* board);

  void FillNoteList();
  void lv1Click(QListWidgetItem* item);
  void lv1DblClick(QListWidgetItem* item);
  void btnDelClick();
  // Whether the page dragged from row `source` may be dropped at `pos` of
  // the list; also scrolls the list when the pointer nears its top or bottom.
  bool lv1DragOver(int source, QPoint pos);
  void lv1DragDrop(int source, QPoint pos);

  TNoteListView* lv1;
  QPushButton* btnDel;
  QPushButton* btnClose;

  bool bDeleted = false;
  bool bDoubleClicked = false;
  // Index (from 0) of the page last clicked, -1 when none was.
  int ClickedNote = -1;
  // The page (from 1) the board shows after the window closed; 0 keeps its
  // page number.
  int ChosenNote = 0;

 protected:
  // Every way of closing ends here: after pages were deleted it chooses the
  // page the board shows next.
  void done(int result) override;

 private:
  // The lowest selected row, -1 when none is selected.
  [[nodiscard]] int SelectedRow() const;
  void RenumberItems();
  void DeletePage(int idx);
  void ChooseNoteAfterDeletion();

  TfrmCanvas* board_;
};

}  // namespace veltra
