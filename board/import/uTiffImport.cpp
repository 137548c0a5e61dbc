/*
 * Receives printed documents through window messages, previews the first page and turns the pages
 * into note pages of the board. The message handlers copy what they need into an arrival and leave
 * the work to a zero timer; Take then shows it at once or queues it while another is on screen or
 * being imported. The import button starts a chain of ImportStep calls, one page per timer turn,
 * and FinishImport settles whether the pages stay. Done deletes the printed files, returns the
 * window to its waiting look and takes the next arrival from the queue. FShowing and FImporting
 * guard this path, and the reader and page objects are shared, so the file open in them must be
 * closed before another is opened.
 */
#include "board/import/uTiffImport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTransform>

#include <algorithm>

#include "board/canvas/PageNames.h"
#include "board/import/ImportBoard.h"
#include "board/import/ImportedPages.h"
#include "board/import/VirtualPrinter.h"
#include "platform/FreeBitmap.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uOutsideName.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr int kClientWidth = 471, kClientHeight = 360;
// The preview keeps no more of the first page than it can show.
constexpr int kPreviewSide = 1200;
// The 14xx numbers are keys of texts in the language section Import. The two keep texts take the
// pages so far and the total, the short text the printed pages and the document's pages.
constexpr int kUnreadableText = 1405;
constexpr int kStoppedKeepText = 1409;
constexpr int kDiskFullKeepText = 1410;
constexpr int kNoRoomText = 1411;
constexpr int kPrintedShortText = 1414;
// These three follow the values of the Win32 message box: question icon, Yes and No buttons, and
// the answer Yes.
constexpr int kIconQuestion = 32;
constexpr int kButtonsYesNo = 4;
constexpr int kAnswerYes = 6;

QString Text(std::u16string_view section, int key) { return QString::fromStdU16String(Lang(section, key)); }

// Reads the message's bytes as UTF-16 with the low byte first, so 0x41 0x00 becomes "A". Text ends
// at the first zero character or at the end of the data, whichever comes first, so no terminator
// is needed; an odd last byte is dropped, and a null pointer gives an empty text.
std::u16string CopyDataText(const platform::COPYDATASTRUCT& cds) {
  std::u16string text;
  if (!cds.lpData) return text;
  const auto* bytes = static_cast<const unsigned char*>(cds.lpData);
  for (std::size_t i = 0; i + 1 < cds.cbData; i += 2) {
    const auto c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// A quarter turn clockwise: a 600 x 800 image comes back as 800 x 600.
QImage Rotated90(const QImage& image) { return image.transformed(QTransform().rotate(90)); }

}  // namespace

void TTiffPreview::SetPicture(const QImage& picture) {
  FPicture = picture;
  update();
}

void TTiffPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(128, 128, 128));
  if (FPicture.isNull()) return;
  // The largest size of the picture's shape that fits the widget. In 447 x 236 a picture of 850 x
  // 1100 is drawn 182 x 236, with its left edge at (447 - 182) / 2 = 132; the grey fill stays
  // visible around it.
  const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, FPicture);
}

TfrmTiffImport::TfrmTiffImport(IImportBoard& board, fs::path spoolFolder, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      platform::TMessageWindow(u"TfrmTiffImport", this),
      FBoard(board),
      FSpool(std::move(spoolFolder)) {
  setObjectName("frmTiffImport");
  setFixedSize(kClientWidth, kClientHeight);
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setGeometry(12, 8, 300, 24);
  lblInfo->setWordWrap(true);
  lblPageInfo = new QLabel(this);
  lblPageInfo->setObjectName("lblPageInfo");
  lblPageInfo->setGeometry(312, 8, 147, 24);
  lblPageInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(12, 36, 447, 236);
  Image321 = new TTiffPreview(Panel1);
  Image321->setObjectName("Image321");
  Image321->setGeometry(0, 0, 447, 236);
  Animate1 = new QProgressBar(Panel1);
  Animate1->setObjectName("Animate1");
  Animate1->setGeometry(73, 104, 300, 24);
  Animate1->setRange(0, 0);  // runs without end: the printer is at work
  Animate1->setTextVisible(false);
  chkRotate = new QCheckBox(this);
  chkRotate->setObjectName("chkRotate");
  chkRotate->setGeometry(12, 278, 447, 26);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(12, 320, 236, 20);
  ProgressBar1->setTextVisible(false);
  btnImport = new QPushButton(this);
  btnImport->setObjectName("btnImport");
  btnImport->setGeometry(262, 312, 96, 36);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(363, 312, 96, 36);
  FMultiBitmap = std::make_unique<platform::TFreeMultiBitmap>();
  FPage = std::make_unique<platform::TFreeWinBitmap>();

  connect(chkRotate, &QCheckBox::clicked, this, [this] { chkRotateClick(); });
  connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  OnMessage(platform::WM_COPYDATA, [this](platform::TMessage& m) { WMCopyData(m); });
  OnMessage(WM_PRINT_FAILED, [this](platform::TMessage& m) { WMPrintFailed(m); });
  OnMessage(WM_PRINT_SHORT, [this](platform::TMessage& m) { WMPrintShort(m); });
  FormCreate();
  SetWaitingLook();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

// FShutDown goes up first, since the handlers and steps return as soon as they see it. The wait
// cursor belongs to the whole application and would outlive a window destroyed in mid-import.
TfrmTiffImport::~TfrmTiffImport() {
  FShutDown = true;
  if (FImporting) QGuiApplication::restoreOverrideCursor();
  CloseTiff();
}

void TfrmTiffImport::FormCreate() {
  SetFormFont(this);
  setWindowTitle(Text(u"TiffImport", 2000));
  chkRotate->setText(Text(u"TiffImport", 2004));
  chkRotate->adjustSize();
  chkRotate->resize(std::min(chkRotate->width(), kClientWidth - 24), chkRotate->height());
  btnImport->setText(Text(u"TiffImport", 2005));
  btnCancel->setText(Text(u"Common", 2));
}

// A failure on screen counts as busy too, because ShowFailure sets FShowing.
bool TfrmTiffImport::Busy() const { return FShowing || FImporting || !FQueue.empty(); }

// Besides the look, this resets the rotation, so a turn chosen for one document does not carry
// over to the next. Unticking from code emits no clicked signal, so chkRotateClick does not run
// here.
void TfrmTiffImport::SetWaitingLook() {
  ProgressBar1->hide();
  lblPageInfo->hide();
  Image321->hide();
  Image321->SetPicture({});
  chkRotate->setChecked(false);
  chkRotate->setEnabled(false);
  btnImport->setEnabled(false);
  btnCancel->setEnabled(false);
  Animate1->show();
  lblInfo->setText(Text(u"TiffImport", 2001));
}

// When a document is shown, imported or queued the window just comes to the front; its controls
// must not be reset under it.
void TfrmTiffImport::ShowWaiting() {
  if (FShutDown) return;
  if (!Busy()) SetWaitingLook();
  show();
  raise();
  activateWindow();
}

// Takes in the paths of a printed document. The message's data is good only while the handler
// runs, so everything is copied into the arrival, which the timer's lambda holds by value. Result
// becomes 1 only when all the parts were accepted; one bad part refuses the whole document.
void TfrmTiffImport::WMCopyData(platform::TMessage& message) {
  if (FShutDown) return;
  const auto* cds = reinterpret_cast<const platform::COPYDATASTRUCT*>(message.LParam);
  if (!cds) return;
  TArrival arrival;
  // One path, or the paths of a long document's files, a line each.
  const std::u16string text = CopyDataText(*cds);
  // Splits at line feeds and skips empty lines. For "a\nb" the first turn takes "a" and sets from
  // to 2; there find has no match, so min cuts the end to 3, "b" is taken, and from = 4 ends the
  // loop.
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find(u'\n', from), text.size());
    if (end > from) arrival.Parts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  std::error_code ec;
  // A name of no file changes nothing: the window keeps waiting.
  if (arrival.Parts.empty()) return;
  // The printer's text: a name no file can bear is no file either.
  for (const std::u16string& part : arrival.Parts) {
    const TOutsideName checked = PathFromOutside(part);
    if (!checked.Ok()) {
      WriteTrace(u"Printed file refused: " + NameFaultText(checked.Fault));
      return;
    }
    if (!fs::is_regular_file(checked.Path, ec)) return;
  }
  // Whether it is a picture is the message's own word: a picture printed
  // before or after this document never makes it one.
  arrival.Picture = cds->dwData == kPrintedPictureData;
  // A notice of short printing belongs to the next document accepted. It is cleared once used, so
  // that a later, complete document is not announced as short; a refused message returns earlier
  // and leaves it waiting.
  if (FShortTotal > 0) {
    arrival.PrintedPages = FShortPrinted;
    arrival.DocumentPages = FShortTotal;
    FShortPrinted = FShortTotal = 0;
  }
  message.Result = 1;
  // The sender waits for this handler: the file is taken in once it is free.
  QTimer::singleShot(0, this, [this, arrival] { Take(arrival); });
}

// Must arrive before the document it speaks of: the counts are only stored here, and WMCopyData
// attaches them. A total of zero or less counts as no notice.
void TfrmTiffImport::WMPrintShort(platform::TMessage& message) {
  if (FShutDown) return;
  FShortPrinted = static_cast<int>(message.WParam);
  FShortTotal = static_cast<int>(message.LParam);
  message.Result = 1;
}

void TfrmTiffImport::WMPrintFailed(platform::TMessage& message) {
  if (FShutDown) return;
  TArrival arrival;
  // The number is a text key. Zero marks an arrival that is a document, so a failure sent without
  // a usable key gets the general unreadable text instead.
  arrival.FailureKey = static_cast<int>(message.WParam);
  if (arrival.FailureKey <= 0) arrival.FailureKey = kUnreadableText;
  // The document that a stored short notice was meant for has failed, so the notice must not stick
  // to the next one.
  FShortPrinted = FShortTotal = 0;
  QTimer::singleShot(0, this, [this, arrival] { Take(arrival); });
}

// The one gate to the window, for new arrivals and for those Done takes from the queue. Failures
// queue like documents, so their messages appear in turn and do not replace the document on
// screen.
void TfrmTiffImport::Take(const TArrival& arrival) {
  if (FShutDown) return;
  if (FShowing || FImporting) {
    FQueue.push_back(arrival);
    return;
  }
  if (arrival.FailureKey != 0) {
    ShowFailure(arrival.FailureKey);
  } else {
    LoadTiff(arrival);
  }
}

void TfrmTiffImport::LoadTiff(const TArrival& arrival) {
  TiffParts = arrival.Parts;
  TiffName = TiffParts.front();
  FPicture = arrival.Picture;
  // Set before the window is shown, so that closing it runs Done and further arrivals are queued.
  FShowing = true;
  CloseTiff();
  int count = 0;
  QImage first;
  bool readable = true;
  // Opens the parts one after another to add up their pages: parts of 8, 8 and 3 pages give 19. A
  // part that cannot be opened or has no pages rejects the document before anything is added to
  // the board. Only the first page of the first part becomes an image.
  for (std::size_t i = 0; i < TiffParts.size() && readable; ++i) {
    readable = FMultiBitmap->Open(fs::path(TiffParts[i])) && FMultiBitmap->GetPageCount() > 0;
    if (!readable) break;
    count += FMultiBitmap->GetPageCount();
    if (i == 0 && FMultiBitmap->LockPage(0, *FPage)) first = FPage->ToImage();
    CloseTiff();
  }
  CloseTiff();
  Animate1->hide();
  show();
  raise();
  activateWindow();
  if (!readable || first.isNull()) {
    WriteTrace(u"Import: cannot read the printed document " + TiffName);
    ShowFailure(kUnreadableText);
    return;
  }
  // A first page of 2480 x 3508 is kept as 848 x 1200; a page within the bound on both sides is
  // not enlarged. The import reads the pages again from the file, so this reduction does not touch
  // the note pages.
  FPreview = first.width() > kPreviewSide || first.height() > kPreviewSide
                 ? first.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 : first;
  FCount = count;
  // FPreview stays unrotated; the turn is applied when it is shown, so ticking and unticking the
  // box never adds up turns.
  Image321->SetPicture(chkRotate->isChecked() ? Rotated90(FPreview) : FPreview);
  Image321->show();
  lblPageInfo->setText(QStringLiteral("Page %1 of %2").arg(1).arg(count));
  lblPageInfo->show();
  chkRotate->setEnabled(true);
  btnImport->setEnabled(true);
  btnCancel->setEnabled(true);
  // A document printed only in part says so before it is imported.
  if (arrival.DocumentPages > 0)
    lblInfo->setText(Text(u"Import", kPrintedShortText).arg(arrival.PrintedPages).arg(arrival.DocumentPages));
  else
    lblInfo->setText(Text(u"TiffImport", 2003));
}

// Leaves Cancel as the only enabled button. FShowing keeps later arrivals in the queue until the
// user dismisses the message, which leads to Done.
void TfrmTiffImport::ShowFailure(int key) {
  FShowing = true;
  Animate1->hide();
  Image321->hide();
  lblPageInfo->hide();
  ProgressBar1->hide();
  chkRotate->setEnabled(false);
  btnImport->setEnabled(false);
  btnCancel->setEnabled(true);
  lblInfo->setText(Text(u"Import", key));
  show();
  raise();
  activateWindow();
}

void TfrmTiffImport::chkRotateClick() {
  if (FPreview.isNull()) return;
  Image321->SetPicture(chkRotate->isChecked() ? Rotated90(FPreview) : FPreview);
}

// Closes the current part and starts the given one at its first page. An index past the last part
// gives false, so ImportStep may ask for FPart + 1 without checking.
bool TfrmTiffImport::OpenPart(std::size_t part) {
  CloseTiff();
  FPart = part;
  FPartPage = 0;
  return part < TiffParts.size() && FMultiBitmap->Open(fs::path(TiffParts[part])) &&
         FMultiBitmap->GetPageCount() > 0;
}

void TfrmTiffImport::btnImportClick() {
  if (FImporting || TiffParts.empty() || FShutDown) return;
  FImporting = true;
  FCancelRequested = false;
  FAddedNames.clear();
  FRecord = nullptr;
  FPageIndex = 0;
  if (!OpenPart(0)) {
    FinishImport(TEnd::Failed);
    return;
  }
  lblPageInfo->setText(QStringLiteral("Page 1 of %1").arg(FCount));
  ProgressBar1->setRange(0, FCount);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  lblInfo->setText(Text(u"TiffImport", 2006));
  chkRotate->setEnabled(false);
  btnImport->setEnabled(false);
  // Cancel stays: a long document can be stopped at any page.
  btnCancel->setEnabled(true);
  Image321->show();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  FBoard.KeepCurrentPage();
  // The first step, like the later ones, runs from the event loop, so the window can repaint and
  // Cancel can be clicked between pages.
  QTimer::singleShot(0, this, [this] { ImportStep(); });
}

// Draws the image on a white page; the placement decides the page's size and where the image lands
// on it. A null image means an empty placement or no memory for the page, and the caller treats it
// as a failed import.
QImage TfrmTiffImport::FitImportedPage(const QImage& Image, int Width, int Height, bool Picture) {
  const TPagePlacement placement = PrintedPagePlacement(Image.width(), Image.height(), Width, Height, Picture);
  if (placement.Page.isEmpty()) return {};
  QImage page(placement.Page, QImage::Format_ARGB32_Premultiplied);
  if (page.isNull()) return {};
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(placement.Drawn, Image);
  painter.end();
  return page;
}

// Imports one page and schedules the next step. FPageIndex counts through the whole document and
// FPartPage through the open part: with parts of 8 and 3 pages, the ninth step finds FPartPage at
// 8, opens part 1 and reads its page 0 while FPageIndex is 8.
void TfrmTiffImport::ImportStep() {
  if (FShutDown || !FImporting) return;
  if (FCancelRequested) {
    FinishImport(TEnd::Cancelled);
    return;
  }
  // The part read to its end: its file goes (the disk is wanted for the
  // pages) and the next one is opened.
  if (FPartPage >= FMultiBitmap->GetPageCount()) {
    // The part is closed before its file is removed, as Windows may refuse to delete an open file.
    // FPart still names the part just read; OpenPart moves it on.
    CloseTiff();
    if (IsFileDirectlyIn(TiffParts[FPart], FSpool.u16string())) {
      std::error_code ec;
      fs::remove(fs::path(TiffParts[FPart]), ec);
    }
    if (!OpenPart(FPart + 1)) {
      FinishImport(TEnd::Failed);
      return;
    }
  }
  QImage image;
  if (FMultiBitmap->LockPage(FPartPage, *FPage)) image = FPage->ToImage();
  FMultiBitmap->UnlockPage(*FPage);
  if (image.isNull()) {
    FinishImport(TEnd::Failed);
    return;
  }
  if (chkRotate->isChecked()) image = Rotated90(image);
  const QSize board = FBoard.BoardSize();
  const QImage page = FitImportedPage(image, board.width(), board.height(), FPicture);
  // Lets go of the full-size image before the page is saved, so that both are not held longer than
  // needed.
  image = QImage();
  if (page.isNull()) {
    FinishImport(TEnd::Failed);
    return;
  }
  // The page file and its cache image, with room left for the lesson's
  // own saves; a full disk stops the import before it is full.
  const std::uintmax_t pageBytes = 2 * static_cast<std::uintmax_t>(page.width()) * page.height() * 3;
  // Both files are counted against both disks, which also covers the two folders sharing one. A
  // 1920 x 1080 page reckons 2 * 1920 * 1080 * 3 = 12,441,600 bytes, on top of the reserve.
  if (FreeDiskSpace(fs::path(WorkArea)) < pageBytes + kImportDiskReserve ||
      FreeDiskSpace(fs::path(CacheArea)) < pageBytes + kImportDiskReserve) {
    FinishImport(TEnd::DiskFull);
    return;
  }
  const std::u16string name = FreeImageName(u"");
  if (!AppendImportedPage(page, name)) {
    FinishImport(TEnd::Failed);
    return;
  }
  // A name is listed only after its page was appended, because FinishImport removes exactly the
  // listed pages when the import is undone.
  FAddedNames.push_back(name);
  if (FAddedNames.size() == 1) {
    // One record stands for the whole import and is made with its first page. Without a record the
    // user is told, but the pages still come in.
    FRecord = AppendImportRecord(name);
    if (!FRecord) FBoard.Message(std::u16string(kSlotFullMessage), 64, 0);
  }
  ++FPageIndex;
  ++FPartPage;
  ProgressBar1->setValue(FPageIndex);
  lblPageInfo->setText(QStringLiteral("Page %1 of %2").arg(FPageIndex).arg(FCount));
  if (FPageIndex < FCount) {
    QTimer::singleShot(0, this, [this] { ImportStep(); });
  } else {
    FinishImport(TEnd::Done);
  }
}

// Every way an import ends comes through here. Done keeps the pages, a failure removes them, and a
// stop by the user or a full disk asks first if there are any. FImporting stays set until that is
// settled, so a document arriving during the question is queued.
void TfrmTiffImport::FinishImport(TEnd end) {
  CloseTiff();
  QGuiApplication::restoreOverrideCursor();
  bool keep = end == TEnd::Done;
  if ((end == TEnd::Cancelled || end == TEnd::DiskFull) && !FAddedNames.empty()) {
    // Stopped halfway: the teacher says whether the pages so far stay.
    const int key = end == TEnd::DiskFull ? kDiskFullKeepText : kStoppedKeepText;
    const QString question = Text(u"Import", key).arg(static_cast<int>(FAddedNames.size())).arg(FCount);
    // An answer other than Yes removes the pages.
    keep = FBoard.Message(question.toStdU16String(), kIconQuestion, kButtonsYesNo) == kAnswerYes;
  }
  if (!keep) {
    // A document read only in part is not half imported; only the pages
    // this import made go, whatever else the board did meanwhile.
    RemoveImportedPages(FAddedNames);
    RemoveImportRecord(FRecord);
    FAddedNames.clear();
    // The board stayed usable meanwhile: a page it went to may be gone.
    if (FBoard.CurrentPage() > FBoard.PageCount()) FBoard.ShowImportedPage(FBoard.PageCount());
  }
  FRecord = nullptr;
  FImporting = false;
  if (!FAddedNames.empty()) {
    // The first new page is looked up by name, since its position may have changed during the
    // import. The list counts from 0 and the board from 1, so index 4 is shown as page 5.
    const auto it = std::find(NoteFileList.begin(), NoteFileList.end(), FAddedNames.front());
    if (it != NoteFileList.end()) FBoard.ShowImportedPage(static_cast<int>(it - NoteFileList.begin()) + 1);
  }
  FAddedNames.clear();
  if (end == TEnd::Failed) {
    WriteTrace(u"Import: cannot import the printed document " + TiffName);
    DeleteTiff();
    ShowFailure(kUnreadableText);
    return;
  }
  // No page was handled, so no question was asked; the user gets the reason here. With pages
  // already made, the question itself named the full disk.
  if (end == TEnd::DiskFull && FPageIndex == 0) {
    DeleteTiff();
    ShowFailure(kNoRoomText);
    return;
  }
  Done();
}

// During an import this only leaves a request, which the next ImportStep sees before it reads a
// page. Otherwise it dismisses the document or the failure shown.
void TfrmTiffImport::btnCancelClick() {
  if (FImporting) {
    // The import stops at the next page and asks about the pages so far.
    FCancelRequested = true;
    btnCancel->setEnabled(false);
    return;
  }
  Done();
}

// Ends the arrival on screen. The files must be deleted before TiffParts is cleared, and FShowing
// must be false before the next arrival is taken, or Take would put it straight back into the
// queue.
void TfrmTiffImport::Done() {
  DeleteTiff();
  TiffName.clear();
  TiffParts.clear();
  FPreview = QImage();
  FShowing = false;
  hide();
  SetWaitingLook();
  // The board takes the activation back, and with it its floating menu,
  // which steps aside while another window of the board's is active.
  if (QWidget* boardWindow = FBoard.Window()) boardWindow->activateWindow();
  if (!FQueue.empty()) {
    // Copied out, because pop_front destroys the element.
    const TArrival next = FQueue.front();
    FQueue.pop_front();
    Take(next);
  }
}

void TfrmTiffImport::DeleteTiff() {
  // Only the printer's own files go, and only from its folder.
  for (const std::u16string& part : TiffParts) {
    // A path outside the spool folder is left alone, whatever the message named.
    if (!IsFileDirectlyIn(part, FSpool.u16string())) continue;
    std::error_code ec;
    // Parts already removed by ImportStep are met here again; the error code form reports a
    // failure without throwing.
    fs::remove(fs::path(part), ec);
  }
}

// The page is unlocked before its document closes. Several paths call this more than once in a
// row, and the destructor relies on it too.
void TfrmTiffImport::CloseTiff() {
  if (!FMultiBitmap) return;
  if (FPage) FMultiBitmap->UnlockPage(*FPage);
  FMultiBitmap->Close();
}

void TfrmTiffImport::closeEvent(QCloseEvent* event) {
  // The close box hides the window; a document shown goes as with Cancel,
  // one being imported stops at the next page as with Cancel.
  if (FImporting) {
    // Ignoring the event keeps the window open, so the question about the pages so far still has
    // its window behind it.
    event->ignore();
    btnCancelClick();
    return;
  }
  event->accept();
  // While the window is merely waiting there is nothing to delete or dequeue, so it just closes;
  // LoadTiff shows it again when a document arrives.
  if (FShowing) Done();
}

}  // namespace veltra
