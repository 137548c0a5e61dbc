// TfrmNoteList: the page list the board opens from its page-list button. It
// shows every page of the document as a thumbnail from the page cache, and a
// double click chooses the page to go to. Deleting and reordering pages from
// this window is not built yet.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace veltra {

class TfrmNoteList : public QDialog {
 public:
  explicit TfrmNoteList(QWidget* owner = nullptr);

  void FillNoteList();

  QListWidget* lv1;
  QPushButton* btnClose;
  // The page chosen by a double click (from 1); 0 when none was.
  int ChosenNote = 0;
};

}  // namespace veltra
