/*
 * Shows the document's pages as thumbnails and changes their number and order. A row of the list,
 * an entry of NoteFileList and an entry of CacheNoteList at the same index stand for the same
 * page, so deletions and moves have to treat them alike. TNoteListView turns pointer events into a
 * drag and asks the window through lv1DragOver and lv1DragDrop; the buttons and clicks go to the
 * window directly. The page to show next is left in ChosenNote, settled at the latest in done.
 */
#include "board/uNoteList.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "board/canvas/PageNames.h"
#include "board/uCanvas.h"
#include "board/pages/Pages.h"
#include "platform/Dialogs.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kThumbWidth = 320, kThumbHeight = 240;

// A page's caption in the list. The list is filled, reordered and
// renumbered after a deletion: each time the captions read the same way.
QString NoteCaption(int number) { return QStringLiteral("Note%1").arg(number); }

// The cached page scaled into a framed thumbnail; a page whose cache file
// cannot be read shows as a blank frame.
QPixmap Thumbnail(const std::filesystem::path& file) {
  // The page is stretched to the full 320 x 240 whatever its own proportions. An empty path gives
  // a null image, which leaves the white ground.
  QImage thumb(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  QImage page(file.empty() ? QString() : QString::fromStdString(file.string()));
  QPainter painter(&thumb);
  if (!page.isNull()) painter.drawImage(thumb.rect(), page);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, kThumbWidth - 1, kThumbHeight - 1);
  // The painter has to let go of the image before the image is converted.
  painter.end();
  return QPixmap::fromImage(thumb);
}

// The hourglass for the length of a scope, also when it is left by an
// exception.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  // Override cursors form a stack; a copied object would take off one entry more than was put on.
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void RemoveFile(const std::u16string& folder, const std::u16string& name) {
  // With an empty name the path would be the folder itself, and remove deletes a folder that is
  // empty.
  if (name.empty()) return;
  std::error_code ec;
  // The error code form does not throw, so a file that is already gone does not stop a deletion
  // halfway.
  std::filesystem::remove(std::filesystem::path(folder) / std::filesystem::path(name), ec);
}

// The entry ends at index `to` in both directions: in A B C D, moving 0 to 2 gives B C A D and
// moving 3 to 1 gives A D B C. An index outside the list changes nothing, which matters for a
// CacheNoteList shorter than NoteFileList.
template <class List>
void MoveEntry(List& list, int from, int to) {
  if (from < 0 || to < 0 || from >= static_cast<int>(list.size()) || to >= static_cast<int>(list.size())) return;
  auto entry = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(entry));
}

}  // namespace

// ---------------------------------------------------------------- the list

TNoteListView::TNoteListView(TfrmNoteList& owner) : QListWidget(&owner), owner_(owner) {}

// The base class goes first and settles the selection; then the press is remembered as a possible
// drag. A press beside the pages stores -1, from which no drag can start.
void TNoteListView::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  QListWidgetItem* item = itemAt(event->position().toPoint());
  pressedRow_ = item ? row(item) : -1;
  pressedAt_ = event->position().toPoint();
  dragging_ = false;
}

// Moves with the left button down on a page are kept from the base class, so it does not change
// the selection during a drag. Below the system's drag distance the gesture is still a click.
void TNoteListView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton) || pressedRow_ < 0) {
    QListWidget::mouseMoveEvent(event);
    return;
  }
  if (!dragging_) {
    if ((pos - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
  }
  // The cursor set at the start of the drag is replaced, not stacked, so the single restore in
  // EndDrag is enough.
  QGuiApplication::changeOverrideCursor(owner_.lv1DragOver(pressedRow_, pos) ? Qt::DragMoveCursor
                                                                             : Qt::ForbiddenCursor);
}

void TNoteListView::mouseReleaseEvent(QMouseEvent* event) {
  // Without a drag the base class needs the release, as its click signals come from it. The
  // release of a drag is kept back and so does not count as a click.
  if (!dragging_ || event->button() != Qt::LeftButton) {
    QListWidget::mouseReleaseEvent(event);
    return;
  }
  // The row is saved first because EndDrag resets it, and the drag cursor is gone before the drop
  // asks its question.
  const int source = pressedRow_;
  EndDrag();
  const QPoint pos = event->position().toPoint();
  if (owner_.lv1DragOver(source, pos)) owner_.lv1DragDrop(source, pos);
}

void TNoteListView::EndDrag() {
  if (dragging_) QGuiApplication::restoreOverrideCursor();
  dragging_ = false;
  pressedRow_ = -1;
}

// ---------------------------------------------------------------- the window

TfrmNoteList::TfrmNoteList(TfrmCanvas* board) : QDialog(board), board_(board) {
  setObjectName(QStringLiteral("frmNoteList"));
  SetFormFont(this);
  setWindowTitle(QString::fromStdU16String(Lang(u"Note List", 500)));
  lv1 = new TNoteListView(*this);
  lv1->setObjectName(QStringLiteral("lv1"));
  lv1->setViewMode(QListView::IconMode);
  lv1->setIconSize(QSize(kThumbWidth, kThumbHeight));
  lv1->setResizeMode(QListView::Adjust);
  // The view's own moving of items stays off; pages are moved by TNoteListView alone.
  lv1->setMovement(QListView::Static);
  lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv1->setMinimumSize(771, 606);
  btnDel = new QPushButton(QString::fromStdU16String(Lang(u"Note List", 501)), this);
  btnDel->setObjectName(QStringLiteral("btnDel"));
  btnDel->setFixedSize(75, 25);
  btnClose = new QPushButton(QString::fromStdU16String(Lang(u"Common", 4)), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setFixedSize(75, 25);
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  // Closing through reject also passes through done, so the page choice after deletions is made
  // here too.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lv1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lv1Click(item); });
  connect(lv1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { lv1DblClick(item); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDel);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lv1);
  layout->addLayout(buttons);
  FillNoteList();
}

void TfrmNoteList::FillNoteList() {
  lv1->clear();
  // The pages not drawn since the open get their cache images here.
  if (board_) board_->Pages().MakeCacheImages();
  // Rows count from 0 and pages from 1: row 0 is page 1. Without a board the image names come from
  // CacheNoteList, and a missing one gives a blank thumbnail.
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    std::filesystem::path cache;
    if (board_)
      cache = board_->Pages().CacheImageFile(static_cast<int>(i) + 1);
    else if (i < CacheNoteList.size() && !CacheNoteList[i].empty())
      cache = std::filesystem::path(CacheArea) / std::filesystem::path(CacheNoteList[i]);
    lv1->addItem(new QListWidgetItem(QIcon(Thumbnail(cache)), NoteCaption(static_cast<int>(i) + 1)));
  }
}

int TfrmNoteList::SelectedRow() const {
  int lowest = -1;
  for (QListWidgetItem* item : lv1->selectedItems()) {
    const int r = lv1->row(item);
    if (lowest < 0 || r < lowest) lowest = r;
  }
  return lowest;
}

void TfrmNoteList::lv1Click(QListWidgetItem* item) {
  // A click that takes a page out of the selection, as with Ctrl held, does not count as the page
  // last clicked.
  if (item && item->isSelected()) ClickedNote = lv1->row(item);
}

void TfrmNoteList::lv1DblClick(QListWidgetItem* item) {
  if (!item) return;
  bDoubleClicked = true;
  // The page is made the current one because ChooseNoteAfterDeletion reads the current row again
  // when pages were deleted before.
  lv1->setCurrentItem(item);
  ChosenNote = lv1->row(item) + 1;
  accept();
}

void TfrmNoteList::btnDelClick() {
  const QList<QListWidgetItem*> selected = lv1->selectedItems();
  const std::u16string caption = windowTitle().toStdU16String();
  if (selected.isEmpty()) {
    platform::MessageBox(this, Lang(u"Messages", 123), caption, platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  // The whole document is handed to PrepareNew instead of being deleted page by page, so the loop
  // below leaves at least one page in the list.
  if (selected.size() == lv1->count()) {
    if (platform::MessageBox(this, Lang(u"Messages", 131), caption,
                             platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
      return;
    if (board_) board_->PrepareNew(u"");
    reject();
    return;
  }
  if (platform::MessageBox(this, Lang(u"Messages", 122), caption, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
      platform::IDYES)
    return;
  // Highest row first, so that the rows still to delete keep their index.
  std::vector<int> rows;
  for (QListWidgetItem* item : selected) rows.push_back(lv1->row(item));
  // Sorting through reverse iterators gives descending order: 1, 4, 3 becomes 4, 3, 1.
  std::sort(rows.rbegin(), rows.rend());
  for (const int idx : rows) DeletePage(idx);
  RenumberItems();
  ProjectState.Modified = true;
  if (board_) board_->SetModified();
}

void TfrmNoteList::DeletePage(int idx) {
  if (idx < 0 || idx >= lv1->count()) return;
  // takeItem hands the item over to the caller, who has to delete it.
  delete lv1->takeItem(idx);
  bDeleted = true;
  if (static_cast<std::size_t>(idx) >= NoteFileList.size()) return;
  // The page's events stay in the record, disabled, so that the event ids and
  // the links between slots hold; nothing draws or replays them any more.
  const std::u16string page = RecordName(NoteFileList[static_cast<std::size_t>(idx)]);
  for (auto& masters : MasterLists)
    for (auto& EM : masters)
      if (EM->NoteName == page) EM->Kind = TEventKind::ekNone;
  RemoveFile(WorkArea, NoteFileList[static_cast<std::size_t>(idx)]);
  NoteFileList.erase(NoteFileList.begin() + idx);
  // The cache list can be shorter than the page list, so it gets its own range check.
  if (static_cast<std::size_t>(idx) < CacheNoteList.size()) {
    RemoveFile(CacheArea, CacheNoteList[static_cast<std::size_t>(idx)]);
    CacheNoteList.erase(CacheNoteList.begin() + idx);
  }
}

void TfrmNoteList::RenumberItems() {
  for (int i = 0; i < lv1->count(); ++i) lv1->item(i)->setText(NoteCaption(i + 1));
}

bool TfrmNoteList::lv1DragOver(int source, QPoint pos) {
  if (board_ && board_->RecState() == TRecState::rcRecording) return false;
  QListWidgetItem* target = lv1->itemAt(pos);
  // The answer is settled before the list scrolls, for the page under the pointer at this event. A
  // page cannot be dropped on itself.
  const bool accept = source >= 0 && target && lv1->row(target) != source;
  if (pos.y() <= 4)
    lv1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (pos.y() > lv1->height() - 10)
    lv1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  return accept;
}

void TfrmNoteList::lv1DragDrop(int source, QPoint pos) {
  TBusyCursor busy;
  // The target is looked up again, since lv1DragOver may have scrolled the list after its answer.
  QListWidgetItem* target = lv1->itemAt(pos);
  if (source < 0 || !target) return;
  const int to = lv1->row(target);
  if (to == source) return;
  if (platform::MessageBox(this, Lang(u"Messages", 146), windowTitle().toStdU16String(),
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  // Both lists make the same move, so a page keeps its cache image; the refill then gives
  // thumbnails and captions by the new order.
  MoveEntry(NoteFileList, source, to);
  MoveEntry(CacheNoteList, source, to);
  FillNoteList();
  lv1->clearSelection();
  lv1->setCurrentRow(to);
  lv1->scrollToItem(lv1->item(to));
  ProjectState.Modified = true;
  if (board_) board_->SetModified();
}

// Turns the remembered row into a page number within what is left. With row 5 clicked and four
// pages remaining, min(6, 4) gives page 4; without a click it is page 1.
void TfrmNoteList::ChooseNoteAfterDeletion() {
  const int count = lv1->count();
  if (count == 0) return;
  int target;
  if (bDoubleClicked)
    target = lv1->currentRow() + 1;
  else if (ClickedNote < 0)
    target = 1;
  else
    // A page clicked before others were deleted may lie past the end now.
    target = std::min(ClickedNote + 1, count);
  ChosenNote = std::clamp(target, 1, count);
}

void TfrmNoteList::done(int result) {
  if (bDeleted) ChooseNoteAfterDeletion();
  QDialog::done(result);
}

}  // namespace veltra
