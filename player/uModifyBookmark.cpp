/*
 * A dialog that lists bookmarks for renaming and deleting. AddItem stores a copy of each bookmark
 * in tmpBookmarkList, and the list item keeps the index of that copy, by which CopyOf finds it
 * again. Deleting removes the item and empties its slot, while a new caption lives in the item's
 * first column and is not written to the copy. The caller's own bookmarks are not touched here, so
 * the outcome has to be read from the items and copies after the dialog is accepted.
 */
#include "player/uModifyBookmark.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "player/uLang.h"

namespace veltra::player {

namespace {

// Items carry the index of their working copy.
constexpr int kCopyRole = Qt::UserRole + 1;

// Knows the caption editor that is open, so that OK takes what it holds
// whether or not the dialog has had the focus to end the editing.
class TCaptionDelegate final : public QStyledItemDelegate {
 public:
  explicit TCaptionDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    // The view deletes a closed editor only later, so the pointer is cleared at once. Otherwise OK
    // could still take the text of an edit the user had cancelled.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { FEditor = nullptr; });
  }
  // Qt declares this method const, which is why the two remembered members are mutable.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    FEditor = editor;
    FIndex = index;
    return editor;
  }
  // The persistent index follows its row when others are removed and turns invalid when its own
  // row goes, so a caption is not written to the wrong bookmark.
  void TakeOpenEditor(QAbstractItemModel* model) const {
    if (FEditor && FIndex.isValid()) setModelData(FEditor, model, FIndex);
  }

 private:
  mutable QPointer<QWidget> FEditor;
  mutable QPersistentModelIndex FIndex;
};

}  // namespace

TfrmModifyBookmark::TfrmModifyBookmark(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmModifyBookmark"));
  // CustomizeWindowHint switches off the default title bar buttons; only the title and the close
  // button are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(460, 340);
  auto* root = new QHBoxLayout(this);
  lvBookmark = new QTreeWidget(this);
  lvBookmark->setObjectName(QStringLiteral("lvBookmark"));
  lvBookmark->setColumnCount(3);
  lvBookmark->setRootIsDecorated(false);
  lvBookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Captions change only by the rename button, not by a stray click.
  lvBookmark->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A view does not own its delegate, so the list is also made its parent. btnOkClick casts the
  // delegate back to this type and must change with it.
  lvBookmark->setItemDelegate(new TCaptionDelegate(lvBookmark));
  root->addWidget(lvBookmark, 1);
  auto* buttons = new QVBoxLayout;
  root->addLayout(buttons);
  const auto button = [&](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, and Enter in the list would press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnModifyName = button("btnModifyName");
  btnSelect = button("btnSelect");
  btnDelete = button("btnDelete");
  buttons->addStretch(1);
  btnOk = button("btnOk");
  btnCancel = button("btnCancel");
  connect(btnModifyName, &QPushButton::clicked, this, [this] { btnModifyNameClick(); });
  connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  // Runs last, since it sets the captions of widgets made above.
  FormCreate();
}

TfrmModifyBookmark::~TfrmModifyBookmark() = default;

void TfrmModifyBookmark::FormCreate() {
  SetFormFont(this);
  setWindowTitle(QLang(u"BookmarkManager", 1200));
  lvBookmark->setHeaderLabels(
      {QLang(u"BookmarkManager", 1201), QLang(u"BookmarkManager", 1202), QLang(u"BookmarkManager", 1203)});
  btnModifyName->setText(QLang(u"BookmarkManager", 1204));
  btnSelect->setText(QLang(u"BookmarkManager", 1205));
  btnDelete->setText(QLang(u"BookmarkManager", 1206));
  btnOk->setText(QLang(u"Common", 1));
  btnCancel->setText(QLang(u"Common", 2));
}

QTreeWidgetItem* TfrmModifyBookmark::AddItem(const TBookmark& bookmark, const std::u16string& noteNumber) {
  tmpBookmarkList.push_back(std::make_unique<TBookmark>(bookmark));
  auto* item = new QTreeWidgetItem(lvBookmark);
  // Without ItemIsEditable the rename button could not open an editor.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
  item->setCheckState(0, Qt::Unchecked);
  item->setText(0, QString::fromStdU16String(bookmark.Name));
  item->setText(1, QString::fromStdU16String(bookmark.MediaPosStr));
  item->setText(2, QString::fromStdU16String(noteNumber));
  // The copy was pushed first, so its index is the size less one: the third bookmark gets 2.
  item->setData(0, kCopyRole, static_cast<qulonglong>(tmpBookmarkList.size() - 1));
  return item;
}

// Null for no item, an item without an index, or an emptied slot. The list keeps ownership of the
// copy.
const TBookmark* TfrmModifyBookmark::CopyOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  bool ok = false;
  const qulonglong i = item->data(0, kCopyRole).toULongLong(&ok);
  return ok && i < tmpBookmarkList.size() ? tmpBookmarkList[i].get() : nullptr;
}

void TfrmModifyBookmark::btnModifyNameClick() {
  QTreeWidgetItem* item = lvBookmark->currentItem();
  // Qt keeps the current item apart from the selection, so an item can be current without being
  // highlighted.
  if (!item || !item->isSelected()) return;
  lvBookmark->editItem(item, 0);
}

void TfrmModifyBookmark::btnSelectClick() {
  for (int i = 0; i < lvBookmark->topLevelItemCount(); ++i)
    lvBookmark->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Goes from the last row to the first, so that removing one does not shift the rows still to be
// checked.
void TfrmModifyBookmark::btnDeleteClick() {
  for (int i = lvBookmark->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = lvBookmark->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) continue;
    bool ok = false;
    const qulonglong copy = item->data(0, kCopyRole).toULongLong(&ok);
    // The slot is emptied, not erased: with copies 0, 1 and 2, deleting 1 leaves the last item's
    // index 2 correct.
    if (ok && copy < tmpBookmarkList.size()) tmpBookmarkList[copy].reset();
    // Deleting the item also takes it out of the list.
    delete item;
  }
}

void TfrmModifyBookmark::btnOkClick() {
  // A caption still being edited counts as the user left it.
  static_cast<const TCaptionDelegate*>(lvBookmark->itemDelegate())->TakeOpenEditor(lvBookmark->model());
  accept();
}

void TfrmModifyBookmark::btnCancelClick() {
  // Copies and captions stay as edited, so the caller has to heed the dialog's result.
  reject();
}

}  // namespace veltra::player
