// TfrmModifyBookmark: the modal dialog in which the user renames and deletes
// the bookmarks of the open lesson. The main window fills it with working
// copies of its bookmarks (tmpBookmarkList) and one item per copy, runs it,
// and on OK rebuilds its bookmarks from the items that remain, in their
// order, under their (possibly edited) captions; on cancel nothing changes.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "player/uPub.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltra::player {

class TfrmModifyBookmark : public QDialog {
 public:
  explicit TfrmModifyBookmark(QWidget* owner);
  ~TfrmModifyBookmark() override;

  void FormCreate();
  void btnModifyNameClick();
  void btnSelectClick();
  void btnDeleteClick();
  void btnOkClick();
  void btnCancelClick();

  // Adds an item for a working copy of the bookmark (which the dialog keeps
  // in tmpBookmarkList) with its caption and two sub-items.
  QTreeWidgetItem* AddItem(const TBookmark& bookmark, const std::u16string& noteNumber);
  // The working copy an item carries; null for an item of no copy.
  [[nodiscard]] const TBookmark* CopyOf(const QTreeWidgetItem* item) const;

  QTreeWidget* lvBookmark;
  QPushButton *btnModifyName, *btnSelect, *btnDelete, *btnOk, *btnCancel;
  // The working copies; a deleted item's copy is freed (its entry empty).
  std::vector<std::unique_ptr<TBookmark>> tmpBookmarkList;
};

}  // namespace veltra::player
