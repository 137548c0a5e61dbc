/*
 * Shows picture folders as a tree, the chosen folder's pictures as thumbnails, and puts a picture
 * on the page or behind it. UpdateList builds the tree once from the program's Clipart folder and
 * the lines of UserGalleryList; choosing a node sets CurrDir and fills the list, and list items
 * are turned back into files through CurrDir. A double click places the picture by playing a mouse
 * press to the board. Adding or deleting a root changes the tree and UserGalleryList together, so
 * the two must stay in step. The add dialog checks its own input before it accepts.
 */
#include "board/canvas/FloatWindows.h"
#include "board/uGallery.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <optional>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/input/PenInput.h"
#include "board/pictures/PictureMath.h"
#include "board/pictures/Pictures.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatNote.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/Archive.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

// Each tree node carries its name and full folder path under these roles; NodeData reads them
// back.
constexpr int kNameRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

QString ToQString(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// Shows the wait cursor for the length of a scope, early returns included. Qt stacks override
// cursors, so each set needs exactly one restore; a copy would restore twice and is therefore
// forbidden.
struct TWaitCursor {
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The entries of a folder by name; an unreadable folder has none. The
// gallery shows and finds its files by their names as text, so an entry
// whose name is not UTF-8 (copied from an old disk) is passed over: it could
// be neither shown as it is nor opened again (and .u16string() throws on it).
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  // The error_code forms keep a missing folder or a failing disk from throwing. An error ends the
  // loop, and the entries read so far are still returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Decoding replaces invalid bytes with a substitute character, so a name that was not UTF-8
    // does not come back the same.
    if (QString::fromUtf8(name).toStdString() != name) {
      WriteTrace(u"Gallery: passed over a name that is not UTF-8 in " +
                 QString::fromStdString(folder.string()).toStdU16String());
      continue;
    }
    entries.push_back(*it);
  }
  // Directory order is unspecified, so it is fixed here. Names compare by character code, not by
  // language: "Zoo" comes before "apple".
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

bool IsGalleryPicture(const std::filesystem::path& file) {
  // Raised to upper case first, so "a.jpg" and "a.JPG" both pass.
  const QString ext = QString::fromStdU16String(file.extension().u16string()).toUpper();
  // Windows metafiles (.EMF, .WMF) have no reader here and are not listed.
  return ext == ".BMP" || ext == ".PNG" || ext == ".GIF" || ext == ".JPG";
}

// "Name|Folder": the name before the first "|".
std::pair<std::u16string, std::u16string> SplitRootLine(const std::u16string& line) {
  // Only the first bar splits: "Maps|/data/a|b" gives "Maps" and "/data/a|b". A line without a bar
  // becomes a name with an empty folder, which UpdateList skips.
  const std::size_t bar = line.find(u'|');
  if (bar == std::u16string::npos) return {line, {}};
  return {line.substr(0, bar), line.substr(bar + 1)};
}

}  // namespace

// ---------------------------------------------------------------- the add dialog

TfrmAddGallery::TfrmAddGallery(QWidget* owner) : QDialog(owner) {
  setFixedSize(389, 123);
  setWindowTitle(QString::fromStdU16String(Lang(u"Add Gallery", 200)));
  lbl1 = new QLabel(QString::fromStdU16String(Lang(u"Add Gallery", 201)), this);
  lbl1->setGeometry(8, 14, 110, 20);
  lbl1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl2 = new QLabel(QString::fromStdU16String(Lang(u"Add Gallery", 202)), this);
  lbl2->setGeometry(8, 42, 110, 20);
  lbl2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edt1 = new QLineEdit(this);
  edt1->setGeometry(124, 12, 241, 22);
  edt2 = new QLineEdit(this);
  edt2->setGeometry(124, 40, 241, 22);
  btn1 = new QPushButton("..", this);
  btn1->setGeometry(366, 40, 20, 22);
  btn2 = new QPushButton(QString::fromStdU16String(Lang(u"Common", 1)), this);
  btn2->setGeometry(206, 86, 75, 28);
  btn3 = new QPushButton(QString::fromStdU16String(Lang(u"Common", 2)), this);
  btn3->setGeometry(290, 86, 75, 28);
  SpeedButton3 = new QPushButton(QString::fromUtf8("\u2328"), this);  // a keyboard
  SpeedButton3->setGeometry(8, 86, 32, 28);
  // The filter lets the dialog see the pointer enter either field, which brings up the on-screen
  // keyboard.
  edt1->installEventFilter(this);
  edt2->installEventFilter(this);
  SetFormFont(this);
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
  connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
  connect(btn3, &QPushButton::clicked, this, [this] { reject(); });
}

bool TfrmAddGallery::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still goes on to the field.
  if ((watched == edt1 || watched == edt2) && event->type() == QEvent::Enter) edt1MouseEnter();
  return QDialog::eventFilter(watched, event);
}

void TfrmAddGallery::edt1MouseEnter() {
  // The pointer may enter the fields many times, so a keyboard that already runs is left alone.
  if (!IsOskRunning()) RunOsk();
}

void TfrmAddGallery::SpeedButton3Click() {
  RunOsk();
}

// Qt ends the dialog through done() for both accept() and reject(), so the keyboard is closed
// whichever way the user leaves.
void TfrmAddGallery::done(int result) {
  CloseOsk();
  QDialog::done(result);
}

void TfrmAddGallery::btn1Click() {
  const QString chosen = QFileDialog::getExistingDirectory(this, "Select Directory", edt2->text());
  // A cancelled choice returns an empty string and leaves the typed folder as it was.
  if (!chosen.isEmpty()) edt2->setText(chosen);
}

void TfrmAddGallery::btn2Click() {
  const std::u16string name = edt1->text().trimmed().toStdU16String();
  const std::u16string folder = edt2->text().trimmed().toStdU16String();
  // A bar in the name would break the stored "Name|Folder" line: "A|B" would be read back as the
  // name "A". The folder may contain one, as it comes last.
  if (name.empty() || folder.empty() || name.find(u'|') != std::u16string::npos) {
    platform::MessageBox(this, Lang(u"Messages", 110), u"Veltra",
                         platform::MB_ICONINFORMATION | platform::MB_OK);
    return;
  }
  std::error_code ec;
  // With the error_code, a path that cannot be examined counts as no directory instead of
  // throwing.
  if (!std::filesystem::is_directory(std::filesystem::path(folder), ec)) {
    platform::MessageBox(this, Lang(u"Messages", 108), u"Veltra",
                         platform::MB_ICONINFORMATION | platform::MB_OK);
    return;
  }
  accept();
}

// ---------------------------------------------------------------- the gallery

TfrmGallery::TfrmGallery(TfrmCanvas& board) : QDialog(&board), Board(board) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(862, 413);
  setWindowTitle(QString::fromStdU16String(Lang(u"Clipart", 400)));

  pgc1 = new QTabWidget(this);
  pgc1->setGeometry(0, 0, 297, 413);
  ts1 = new QWidget;
  pgc1->addTab(ts1, QString::fromStdU16String(Lang(u"Clipart", 401)));
  tv1 = new QTreeWidget(ts1);
  tv1->setHeaderHidden(true);
  tv1->setGeometry(0, 0, 289, 161);
  pnl1 = new QLabel(QString::fromStdU16String(Lang(u"Clipart", 402)), ts1);
  pnl1->setGeometry(0, 163, 289, 16);
  pnl1->setStyleSheet("background: grey; color: white; font-weight: bold;");
  Image1 = new QLabel(ts1);
  Image1->setGeometry(0, 180, 288, 172);
  // The preview is stretched to the label's 288 x 172, whatever the picture's proportions.
  Image1->setScaledContents(true);
  btnAdd = new QPushButton(QString::fromStdU16String(Lang(u"Clipart", 403)), ts1);
  btnAdd->setGeometry(0, 351, 65, 32);
  btnDel = new QPushButton(QString::fromStdU16String(Lang(u"Clipart", 404)), ts1);
  btnDel->setGeometry(67, 351, 65, 32);
  btnBG = new QPushButton(QString::fromStdU16String(Lang(u"Clipart", 405)), ts1);
  btnBG->setGeometry(134, 351, 86, 32);
  btnClose = new QPushButton(QString::fromStdU16String(Lang(u"Common", 4)), ts1);
  btnClose->setGeometry(222, 351, 65, 32);

  lv1 = new QListWidget(this);
  lv1->setGeometry(303, 3, 553, 407);
  lv1->setViewMode(QListView::IconMode);
  lv1->setIconSize(QSize(kThumbSize, kThumbSize));
  lv1->setResizeMode(QListView::Adjust);
  lv1->setMovement(QListView::Static);
  // A picture can be dragged from the list onto the page.
  lv1->setDragEnabled(true);
  lv1->setDragDropMode(QAbstractItemView::DragOnly);
  lv1->setWordWrap(true);
  SetFormFont(this);

  // A click on the folder already shown reads it again (pictures may have
  // come or gone); a click that changed the folder was read by the change.
  connect(tv1, &QTreeWidget::currentItemChanged, this, [this] {
    // Pressing on another folder fires this change before the click signal arrives. The flag tells
    // the click handler below that the folder has just been read, so one click does not load all
    // thumbnails twice.
    FFolderJustRead = true;
    tv1Change();
  });
  connect(tv1, &QTreeWidget::itemClicked, this, [this] {
    if (!FFolderJustRead) tv1Change();
    FFolderJustRead = false;
  });
  connect(lv1, &QListWidget::itemClicked, this, [this] { lv1Click(); });
  connect(lv1, &QListWidget::itemDoubleClicked, this, [this] { lv1DblClick(); });
  // A folder shows itself open while its sub-folders are shown.
  connect(tv1, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* node) { node->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon)); });
  connect(tv1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnBG, &QPushButton::clicked, this, [this] { btnBGClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

TNodeData TfrmGallery::NodeData(const QTreeWidgetItem* node) {
  // No node gives an empty name and an empty folder.
  if (!node) return {};
  return {node->data(0, kNameRole).toString().toStdU16String(),
          std::filesystem::path(node->data(0, kFolderRole).toString().toStdU16String())};
}

QTreeWidgetItem* TfrmGallery::AddRoot(const std::u16string& Name, const std::filesystem::path& Folder) {
  auto* node = new QTreeWidgetItem(tv1, QStringList(QString::fromStdU16String(Name)));
  node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
  node->setData(0, kNameRole, QString::fromStdU16String(Name));
  node->setData(0, kFolderRole, ToQString(Folder));
  // The whole tree below the root is read now, not when a node is expanded, so a large folder
  // costs its time here.
  AddSubFolders(node, Folder);
  return node;
}

void TfrmGallery::UpdateList() {
  // The tree is built once; later calls keep it as it is, with its open folders and current node.
  if (bBuild) return;
  tv1->clear();
  // Clipart must be the first root: btnDelClick refuses to delete index 0, and btnAddClick leaves
  // index 0 out of the saved list.
  AddRoot(u"Clipart", Board.ProgramDir() / "Clipart");
  for (const std::u16string& line : UserGalleryList) {
    const auto [name, folder] = SplitRootLine(line);
    if (name.empty() || folder.empty()) continue;
    AddRoot(name, std::filesystem::path(folder));
  }
  bBuild = true;
  ChooseStartFolder();
}

void TfrmGallery::ChooseStartFolder() {
  // A folder that is already chosen is kept.
  if (tv1->currentItem() || tv1->topLevelItemCount() == 0) return;
  tv1->setCurrentItem(tv1->topLevelItem(0));
  // Read by the change; the next click on it reads it again.
  FFolderJustRead = false;
}

void TfrmGallery::AddSubFolders(QTreeWidgetItem* node, const std::filesystem::path& P, int Depth) {
  // Each level of recursion adds one to Depth, so this bounds both the stack and the size of the
  // tree on very deep folders.
  if (Depth >= kMaxFolderDepth) {
    WriteTrace(u"Gallery: folders below " + P.u16string() + u" are too deep to be listed");
    return;
  }
  for (const auto& entry : SortedEntries(P)) {
    std::error_code ec;
    // is_directory() follows links, so links are ruled out first; one that points to a parent
    // folder would repeat the same tree down to the depth limit. An entry that cannot be examined
    // is skipped as well.
    if (entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    const std::u16string name = entry.path().filename().u16string();
    auto* child = new QTreeWidgetItem(node, QStringList(QString::fromStdU16String(name)));
    child->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    child->setData(0, kNameRole, QString::fromStdU16String(name));
    child->setData(0, kFolderRole, ToQString(entry.path()));
    AddSubFolders(child, entry.path(), Depth + 1);
  }
}

std::int64_t TfrmGallery::PictureBudget() const {
  // Raised to at least 1, so a board that has no size yet never passes zero or less.
  return platform::PagePixelBudget(std::max(1, Board.width()), std::max(1, Board.height()));
}

void TfrmGallery::LoadFolderImages(const std::filesystem::path& F) {
  // Stays until the function returns, as every picture of the folder is decoded here.
  TWaitCursor wait;
  lv1->clear();
  Image1->clear();
  for (const auto& entry : SortedEntries(F)) {
    std::error_code ec;
    if (!entry.is_regular_file(ec) || !IsGalleryPicture(entry.path())) continue;
    QImageReader reader(ToQString(entry.path()));
    // Asks the reader for the size before anything is decoded. Some formats cannot tell it; such a
    // picture passes the test below and is simply tried. The product is formed in 64 bits, since
    // 60000 x 60000 is 3.6 billion and does not fit a 32-bit int.
    const QSize size = reader.size();
    // A picture too large for the board is not decoded for its thumbnail either.
    if (size.isValid() && std::int64_t{size.width()} * size.height() > PictureBudget()) continue;
    // Scaled to a square whatever the proportions, so every thumbnail fills its tile.
    reader.setScaledSize(QSize(kThumbSize, kThumbSize));
    const QImage thumb = reader.read();
    if (thumb.isNull()) {
      WriteTrace(u"Gallery: cannot read " + entry.path().u16string());
      continue;
    }
    // Transparent parts of a picture show white, not the list's own background.
    QImage tile(kThumbSize, kThumbSize, QImage::Format_ARGB32);
    tile.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the tile is no longer being
    // painted on when it is converted below.
    QPainter(&tile).drawImage(0, 0, thumb);
    // The item's text is the exact file name, and ItemFile builds the path from it; a shortened or
    // decorated caption would no longer find the file. The list owns the item.
    lv1->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(tile)),
                                     QString::fromStdU16String(entry.path().filename().u16string())));
  }
}

std::filesystem::path TfrmGallery::ItemFile(const QListWidgetItem* item) const {
  // Right only while the list shows CurrDir, which is why tv1Change sets the folder and refills
  // the list together.
  return CurrDir / std::filesystem::path(item->text().toStdU16String());
}

void TfrmGallery::tv1Change() {
  const QTreeWidgetItem* node = tv1->currentItem();
  if (!node) return;
  CurrDir = NodeData(node).Folder;
  LoadFolderImages(CurrDir);
}

void TfrmGallery::lv1Click() {
  const QListWidgetItem* item = lv1->currentItem();
  if (!item) return;
  QImageReader reader(ToQString(ItemFile(item)));
  const QSize size = reader.size();
  // Too large for the board: the earlier preview stays in place and nothing is decoded.
  if (size.isValid() && std::int64_t{size.width()} * size.height() > PictureBudget()) return;
  Image1->setPixmap(QPixmap::fromImage(reader.read()));
}

std::filesystem::path TfrmGallery::CurrentItemFile() const {
  const QListWidgetItem* item = lv1->currentItem();
  // An empty path means that no picture is chosen.
  return item ? ItemFile(item) : std::filesystem::path();
}

QRect TfrmGallery::PageInView() const {
  TFormWidgets& W = Board.Widgets();
  QWidget* pb = W.pb;
  QWidget* view = W.ScrollBox1 ? W.ScrollBox1->viewport() : pb;
  // The scroll area's viewport, moved into page coordinates by way of the screen and cut to the
  // page. Without a scroll box the page widget itself is the view, and the result starts as the
  // whole page.
  QRect shown = QRect(pb->mapFromGlobal(view->mapToGlobal(QPoint(0, 0))), view->size()) & pb->rect();
  if (const QScreen* screen = Board.screen()) {
    // The part of the view that hangs off the screen or lies under a task bar is not counted as
    // visible.
    const QRect available = screen->availableGeometry();
    shown &= QRect(pb->mapFromGlobal(available.topLeft()), available.size());
  }
  return shown;
}

void TfrmGallery::lv1DblClick() {
  TFormWidgets& W = Board.Widgets();
  const QListWidgetItem* item = lv1->currentItem();
  if (!item || !Board.PageView().MemBMP || !W.pb) return;
  const std::filesystem::path file = ItemFile(item);
  const QSize size = QImageReader(ToQString(file)).size();
  // An unknown size is reported as -1 x -1 and becomes 0 x 0 here.
  const int w = std::max(0, size.width()), h = std::max(0, size.height());
  // Centres the picture on the board: 400 wide on 1200 gives X = 400. One as wide as the board or
  // wider starts at 0, never at a negative place.
  int X = w < Board.width() ? (Board.width() - w) / 2 : 0;
  int Y = h < Board.height() ? (Board.height() - h) / 2 : 0;
  // The page's centre may lie under this window: the picture goes where the
  // teacher sees it, beside the window, or the window steps aside.
  std::optional<QPoint> moveTo;
  // With no known size or with this window hidden there is nothing to keep clear of, and the
  // centred spot stands.
  if (size.isValid() && isVisible()) {
    // The room needed is that of the picture as it will stand on the page, which may differ from
    // its size in the file.
    const QSize placed = pic::SizeOnPage(
        size, QSize(std::max(1, Board.width()), std::max(1, Board.height())),
        QSize(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()), Board.BGScale() != 1.0);
    // Gives a window's frame, title bar included, in the page's coordinates, so that it can be
    // compared with PageInView() and the picture's spot.
    const auto onPage = [&](const QWidget* window) {
      const QRect frame = window->frameGeometry();
      return QRect(W.pb->mapFromGlobal(frame.topLeft()), frame.size());
    };
    // The board's other windows in front of the page (the floating tool
    // menu above all) keep their places; the picture keeps clear of them too.
    std::vector<QRect> others;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      // This window is passed on its own below, and the board lies beneath the page, so neither is
      // an obstacle. Hidden and minimized windows cover nothing.
      if (other == this || other == &Board || !other->isVisible() || other->isMinimized()) continue;
      const Qt::WindowType type = other->windowType();
      if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
      others.push_back(onPage(other));
    }
    const pic::TPictureSpot spot =
        pic::PlaceClearOfWindow(placed, QPoint(X, Y), PageInView(), onPage(this), others);
    X = spot.Picture.x();
    Y = spot.Picture.y();
    // Set only when the gallery itself has to move. The spot is in page coordinates, while move()
    // on a top-level window takes screen coordinates.
    if (spot.Window) moveTo = W.pb->mapToGlobal(*spot.Window);
  }
  // The press returns no result, so a grown list is the sign that the picture was added.
  const std::size_t before = MasterLists[0].size();
  // The event kind and the file name must both be set before the press, because the press takes
  // them up to insert the picture at X, Y.
  Board.SetEventKind(TEventKind::ekImage);
  Board.Pictures().strClipArt = file.u16string();
  Board.pbMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  // No release follows this made-up press. The drawing flags are cleared by hand, or the board
  // would go on as if a stroke were under way, and MayAct() would hold back the ring buttons.
  DrawingFlags[0] = false;
  Board.PenInput().bMouseDrawing = false;
  Board.SetEventKind(TEventKind::ekSelect);
  // If nothing was added, the selection stays untouched and the gallery does not move.
  if (MasterLists[0].size() > before) {
    // The new picture is the last in the list and becomes the selection, so it can be moved or
    // sized at once.
    AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(),
                 MasterLists[0].back().get());
    Board.UpdateCanvas(false, true);
    if (moveTo) move(*moveTo);
  }
}

void TfrmGallery::btnBGClick() {
  const QListWidgetItem* item = lv1->currentItem();
  if (!item) return;
  Board.Pages().ChangeBackground(ItemFile(item).u16string());
}

void TfrmGallery::btnAddClick() {
  TfrmAddGallery dialog(this);
  // Runs before the dialog is shown, so its fields can be filled in beforehand.
  if (PrepareAddDialog) PrepareAddDialog(dialog);
  if (platform::ExecDialog(dialog) != platform::IDOK) return;
  const std::u16string name = dialog.edt1->text().trimmed().toStdU16String();
  const std::u16string folder = dialog.edt2->text().trimmed().toStdU16String();
  // The dialog's rules again, because this text goes straight into the "Name|Folder" lines.
  if (name.empty() || folder.empty() || name.find(u'|') != std::u16string::npos) return;
  AddRoot(name, std::filesystem::path(folder));
  // Rebuilt from the tree rather than appended to, so the list follows the order of the roots. It
  // starts at 1 to leave out the built-in root: with Clipart, Maps and Birds, two lines are
  // written.
  UserGalleryList.clear();
  for (int i = 1; i < tv1->topLevelItemCount(); ++i) {
    const TNodeData data = NodeData(tv1->topLevelItem(i));
    UserGalleryList.push_back(data.Name + u"|" + data.Folder.u16string());
  }
}

void TfrmGallery::btnDelClick() {
  // The current node may be a sub-folder at any depth; the loop below climbs to its root, since
  // only whole roots can be removed.
  QTreeWidgetItem* root = tv1->currentItem();
  if (!root) return;
  while (root->parent()) root = root->parent();
  if (tv1->indexOfTopLevelItem(root) == 0) {
    Board.DisplayMsg(Lang(u"Messages", 107), 64, 0);
    return;
  }
  if (Board.DisplayMsg(Lang(u"Messages", 106), 32, 4) != platform::IDYES) return;
  // Copied before the delete, as the node's data goes with it. Deleting the item also takes it and
  // its sub-folders out of the tree.
  const TNodeData data = NodeData(root);
  delete root;
  // The root's own line: two roots may share a name, not name and folder.
  const auto line =
      std::find_if(UserGalleryList.begin(), UserGalleryList.end(), [&](const std::u16string& l) {
        const auto [name, folder] = SplitRootLine(l);
        // Folders are compared as paths, the form in which the node returned its own.
        return name == data.Name && std::filesystem::path(folder) == data.Folder;
      });
  if (line != UserGalleryList.end()) UserGalleryList.erase(line);
  if (tv1->topLevelItemCount() > 0) {
    // Removing a node can already make the first root current, and then this call signals no
    // change. The folder is therefore read explicitly below, and the flag is cleared so that the
    // next click reads it again.
    tv1->setCurrentItem(tv1->topLevelItem(0));
    FFolderJustRead = false;
    tv1Change();
  }
}

void TfrmGallery::showEvent(QShowEvent* event) {
  // The background cannot be changed from here during a recording. The state is taken when the
  // window is shown and is not followed while it stays open.
  btnBG->setEnabled(Board.RecState() != TRecState::rcRecording);
  QDialog::showEvent(event);
}

void TfrmGallery::closeEvent(QCloseEvent* event) {
  // With a floating tool window, closing the gallery also closes the note ring, if there is one,
  // and has the board undo its floating-form state before the dialog itself closes.
  if (Board.ToolPosition() == TToolPosition::fpFloating) {
    if (Board.Floats().FloatNote) Board.Floats().FloatNote->close();
    Board.UnSetFormFloat();
  }
  QDialog::closeEvent(event);
}

}  // namespace veltra
