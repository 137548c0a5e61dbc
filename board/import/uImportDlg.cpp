/*
 * Lets the user choose a page range of a PDF and renders it with Ghostscript into bitmaps, each
 * handed to a callback and then deleted. GetPageCount must succeed first, since it sets the range
 * the two fields allow. The OK button runs the whole conversion inside its click handler on the
 * window thread, so repainting and Cancel depend on the events processed between pages. Cancelling
 * only sets a flag, which Convert and the Ghostscript runs poll. The outcome is left in the flags
 * and the failure text, and the dialog ends accepted only when none of them is set.
 */
#include "board/import/uImportDlg.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "board/import/ImportedPages.h"
#include "board/import/PageFit.h"
#include "platform/Dialogs.h"
#include "platform/Ghostscript.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// Qt keeps override cursors on a stack, so each one set needs one restore; the destructor sees to
// that on whatever path the scope is left.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The private folder of one conversion, removed with its bitmaps however
// the conversion ends.
class TBitmapFolder {
 public:
  // The path is empty when no folder could be made. Convert tests for that before using it, and
  // the destructor then deletes nothing.
  TBitmapFolder() : path_(MakeImportFolder("$tmp_pdfpages_")) {}
  ~TBitmapFolder() {
    if (!path_.empty()) DeleteFolder(path_.u16string());
  }
  TBitmapFolder(const TBitmapFolder&) = delete;
  TBitmapFolder& operator=(const TBitmapFolder&) = delete;
  [[nodiscard]] const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

QString Text(std::u16string_view section, int key) { return QString::fromStdU16String(Lang(section, key)); }

std::u16string ThreeDigits(int n) { return QString::asprintf("%03d", n).toStdU16String(); }

}  // namespace

// Asks Changing about the value the step would reach, already clamped to the range: with To at 5,
// a step of From from 5 to 6 is refused. Typed numbers do not come through here, which is why
// btnOkClick compares the two fields again.
void TRangeEdit::stepBy(int steps) {
  const int target = std::clamp(value() + steps * singleStep(), minimum(), maximum());
  if (Changing && !Changing(target)) return;
  QSpinBox::stepBy(steps);
}

void TRangeEdit::keyPressEvent(QKeyEvent* event) {
  // Letters, signs and blanks never reach the number; digits and the keys
  // that edit or move do.
  const QString text = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Backspace, Enter and Tab carry no printable text and so pass on to the spin box, as do
  // shortcuts such as Ctrl+C. Accepting the event keeps a refused key from travelling on to the
  // dialog.
  if (!shortcut && text.size() == 1 && text[0].isPrint() && !text[0].isDigit()) {
    event->accept();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

TfrmImportDlg::TfrmImportDlg(QWidget* owner) : QDialog(owner), platform::TMessageWindow(u"TfrmImportDlg", this) {
  setObjectName("frmImportDlg");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(400, 196);
  const auto label = [this](const char* name, int x, int y, int w) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 24);
    return l;
  };
  lblSelDoc = label("lblSelDoc", 16, 14, 150);
  lblSelected = label("lblSelected", 170, 14, 214);
  lblTotalPage = label("lblTotalPage", 16, 44, 150);
  lblTotal = label("lblTotal", 170, 44, 214);
  lblSelPage = label("lblSelPage", 16, 78, 150);
  edtFrom = new TRangeEdit(this);
  edtFrom->setObjectName("edtFrom");
  edtFrom->setGeometry(170, 74, 84, 30);
  lblTilde = label("lblTilde", 262, 78, 16);
  lblTilde->setText(QStringLiteral("~"));
  edtTo = new TRangeEdit(this);
  edtTo->setObjectName("edtTo");
  edtTo->setGeometry(282, 74, 84, 30);
  for (TRangeEdit* e : {edtFrom, edtTo}) {
    // Both fields hold 0 until SetPageRange is called, and btnOkClick refuses a range that starts
    // below 1.
    e->setRange(0, 0);
    e->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  }
  edtFrom->Changing = [this](int v) { return UpDown1ChangingEx(v); };
  edtTo->Changing = [this](int v) { return UpDown2ChangingEx(v); };
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setGeometry(16, 116, 368, 20);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  btnOk = new QPushButton(this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(194, 148, 92, 32);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(292, 148, 92, 32);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  OnMessage(WM_STEP_PROGRESS, [this](platform::TMessage& m) { Handle_WM_STEP_PROGRESS(m); });
  FormCreate();
}

TfrmImportDlg::~TfrmImportDlg() = default;

void TfrmImportDlg::FormCreate() {
  SetFormFont(this);
  setWindowTitle(Text(u"Import", 1400));
  lblSelDoc->setText(Text(u"Import", 1401) + ": ");
  lblTotalPage->setText(Text(u"Import", 1402) + ": ");
  lblSelPage->setText(Text(u"Import", 1403) + ": ");
  btnOk->setText(Text(u"Common", 1));
  btnCancel->setText(Text(u"Common", 2));
}

// The name is stored before anything can fail, as SetPageRange and the trace read it. On false the
// page range is left as it was.
bool TfrmImportDlg::GetPageCount(const std::u16string& FileName) {
  DocName = FileName;
  if (ImportType != TImportType::itPDF) return false;
  platform::TGhostscriptRun run;
  const std::optional<int> count = platform::CountPdfPages(fs::path(FileName), &run);
  if (!count) {
    WriteTrace(u"Import: no page count for " + FileName + u": " +
               QString::fromStdString(run.Output).trimmed().toStdU16String());
    return false;
  }
  SetPageRange(*count);
  return true;
}

void TfrmImportDlg::SetPageRange(int Count) {
  // While this is set both checks let every value pass, so neither field is measured against a
  // value left from before.
  FChecksDetached = true;
  PageCount = Count;
  // The range comes before the value: setValue clamps to the current range, and the initial one of
  // 0 to 0 would hold the field at 0.
  edtTo->setRange(1, Count);
  edtTo->setValue(Count);
  edtFrom->setRange(1, Count);
  edtFrom->setValue(1);
  FChecksDetached = false;
  lblSelected->setText(QString::fromStdU16String(fs::path(DocName).filename().u16string()));
  lblSelected->setToolTip(lblSelected->text());
  lblTotal->setText(QString::number(Count));
}

// Equal values are allowed, which is how a single page is chosen.
bool TfrmImportDlg::UpDown1ChangingEx(int NewValue) { return FChecksDetached || NewValue <= edtTo->value(); }

bool TfrmImportDlg::UpDown2ChangingEx(int NewValue) { return FChecksDetached || NewValue >= edtFrom->value(); }

// LParam is a page number of the document: for a range from 11, a message for page 13 means 2
// pages rendered. The maximum keeps the bar from moving back.
void TfrmImportDlg::Handle_WM_STEP_PROGRESS(platform::TMessage& message) {
  // Ghostscript names the page it begins: the ones before it are rendered.
  FRenderedPages = std::max(FRenderedPages, static_cast<int>(message.LParam) - FFrom);
  ShowProgress();
}

// For 10 pages the bar's maximum is 20; with 4 rendered and 3 handed on it stands at 7.
void TfrmImportDlg::ShowProgress() {
  // Each page counts twice, rendered and handed on; one left out counts as
  // both.
  ProgressBar->setValue(std::min(ProgressBar->maximum(), FRenderedPages + FHandedPages + FSkippedPages));
}

void TfrmImportDlg::btnOkClick() {
  const int From = edtFrom->value(), To = edtTo->value();
  if (To < From || From < 1) {
    platform::MessageBox(this, u"Incorrect range", u"Veltra", platform::MB_ICONERROR | platform::MB_OK);
    return;
  }
  TBusyCursor busy;
  btnOk->setEnabled(false);
  // Cancel stays: a long document can be stopped at any page.
  btnCancel->setEnabled(true);
  edtFrom->setEnabled(false);
  edtTo->setEnabled(false);
  ImportList.clear();
  Cancelled = DiskFull = false;
  FCancelRequested = false;
  RangePages = To - From + 1;
  // While this is set, reject and closeEvent only ask for a stop. Closing the dialog then would
  // end it with Convert still running.
  FConverting = true;
  FailureText = Convert(From, To);
  FConverting = false;
  Failed = !FailureText.empty();
  // Pages already handed to OnPageBitmap are not taken back here; the flags tell the caller how
  // far to trust the result.
  if (Failed || Cancelled || DiskFull)
    QDialog::reject();
  else
    accept();
}

namespace {

// Page sizes read per Ghostscript run.
constexpr int kSizesPerRun = 256;

int DpiFor(const platform::TPdfPageSize& size) { return PdfPageDpi(size.Width, size.Height); }

// The size of a 24-bit BMP file: a 54-byte header and rows padded to a multiple of four bytes. A
// row 5 pixels wide has 15 bytes and takes 16.
std::uintmax_t BitmapBytes(QSize pixels) {
  const auto row = (static_cast<std::uintmax_t>(pixels.width()) * 3 + 3) / 4 * 4;
  return row * static_cast<std::uintmax_t>(pixels.height()) + 54;
}

// Also false when either folder cannot be examined; RoomFor then checks the two folders
// separately.
bool SameDisk(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

}  // namespace

bool TfrmImportDlg::RoomFor(const std::vector<QSize>& bitmaps, const fs::path& bitmapFolder) const {
  std::uintmax_t rendered = 0, pages = 0;
  const int W = std::max(1, BoardSize.width()), H = std::max(1, BoardSize.height());
  for (const QSize& b : bitmaps) {
    rendered += BitmapBytes(b);
    // The page file and its cache image, as wide as the board and as long
    // as the page is at that width.
    const long long h =
        std::max<long long>(H, static_cast<long long>(W) * b.height() / std::max(1, b.width()));
    // On a board of 1600 x 900 a bitmap of 2480 x 3509 counts as 1600 x 2263, twice, about 21.7
    // MB. The height is never taken below the board's, and the cap keeps it within an int.
    pages += 2 * BitmapBytes(QSize(W, static_cast<int>(std::min<long long>(h, 1 << 30))));
  }
  const auto space = [this](const fs::path& folder) {
    return DiskSpace ? DiskSpace(folder) : FreeDiskSpace(folder);
  };
  const fs::path work(WorkArea);
  // On one disk the two needs are added up, because separate checks would each count the same free
  // bytes as their own.
  if (SameDisk(bitmapFolder, work)) return space(work) >= rendered + pages + kImportDiskReserve;
  return space(bitmapFolder) >= rendered + kImportDiskReserve && space(work) >= pages + kImportDiskReserve;
}

// Returns the text of a failure. Empty stands for success but also for a cancelled run and a full
// disk, which Cancelled and DiskFull tell apart.
std::u16string TfrmImportDlg::Convert(int From, int To) {
  const std::u16string unreadable = Lang(u"Import", 1405);
  if (!platform::GhostscriptAvailable()) return Lang(u"Import", 1406);
  // Lives until Convert returns, so each return below also removes the bitmaps still in it.
  const TBitmapFolder folder;
  if (folder.Path().empty()) return unreadable;
  FFrom = From;
  FRenderedPages = FHandedPages = FSkippedPages = 0;
  LargePage = LargeDpi = 0;
  TooLargePage = TooLargePages = 0;
  ProgressBar->setRange(0, 2 * (To - From + 1));
  ProgressBar->setValue(0);
  ProgressBar->show();
  // Lets the bar appear before the first Ghostscript run keeps this thread busy.
  QApplication::processEvents();
  const auto stop = [this] { return FCancelRequested; };
  const auto failed = [&](const platform::TGhostscriptRun& run) {
    WriteTrace(u"Import: Ghostscript failed on " + DocName + u": " +
               QString::fromStdString(run.Output).trimmed().toStdU16String());
    return run.TimedOut ? Lang(u"Import", 1407) : unreadable;
  };
  const int batch = std::max(1, BatchSize);
  std::vector<platform::TPdfPageSize> known;
  int sizesFirst = From;
  for (int first = From; first <= To; first += batch) {
    if (FCancelRequested) break;
    const int last = std::min(To, first + batch - 1);
    // The sizes first: nothing is rendered before its size is known. They
    // are read for several batches at once (each run reads the document).
    if (last >= sizesFirst + static_cast<int>(known.size())) {
      // With batches of 10 in a document of 600 pages, the first run reads the sizes of pages
      // 1-256. Batch 251-260 goes past them, so the next run reads 251-506.
      const int upTo = std::min(To, first + kSizesPerRun - 1);
      platform::TGhostscriptRun sizing;
      auto read = platform::PdfPageSizes(fs::path(DocName), first, upTo, &sizing, stop);
      if (FCancelRequested) break;
      if (!read) return failed(sizing);
      known = std::move(*read);
      sizesFirst = first;
    }
    // The positions count from sizesFirst: with sizes known from page 1 on, batch 21-30 is taken
    // from positions 20 to 29.
    const std::vector<platform::TPdfPageSize> sizes(known.begin() + (first - sizesFirst),
                                                    known.begin() + (last - sizesFirst + 1));
    // Pages of one resolution are rendered together.
    for (int groupFirst = first; groupFirst <= last;) {
      // A single page of another resolution splits its batch: if only page 4 of 1-10 needs a lower
      // one, the runs are 1-3, 4 and 5-10.
      const int dpi = DpiFor(sizes[groupFirst - first]);
      int groupLast = groupFirst;
      while (groupLast < last && DpiFor(sizes[groupLast + 1 - first]) == dpi) ++groupLast;
      if (dpi == 0) {
        // Not even one dot per inch keeps these pages within the bound:
        // they are left out, and the teacher hears why.
        if (TooLargePage == 0) {
          // Only the first such page is kept with its size in inches; TooLargePages counts them
          // all.
          TooLargePage = groupFirst;
          TooLargeWidthInches = sizes[groupFirst - first].Width / 72.0;
          TooLargeHeightInches = sizes[groupFirst - first].Height / 72.0;
        }
        TooLargePages += groupLast - groupFirst + 1;
        WriteTrace(u"Import: pages " + QString::number(groupFirst).toStdU16String() + u" to " +
                   QString::number(groupLast).toStdU16String() + u" are too large to render");
        // Pages left out enter both counts, so the bar can still reach its maximum.
        FRenderedPages = groupLast - From + 1;
        FSkippedPages += groupLast - groupFirst + 1;
        ShowProgress();
        groupFirst = groupLast + 1;
        continue;
      }
      std::vector<QSize> pixels;
      for (int p = groupFirst; p <= groupLast; ++p)
        pixels.push_back(PdfPagePixels(sizes[p - first].Width, sizes[p - first].Height, dpi));
      if (!RoomFor(pixels, folder.Path())) {
        WriteTrace(u"Import: no room on the disk for pages " + QString::number(groupFirst).toStdU16String() +
                   u" to " + QString::number(groupLast).toStdU16String());
        // No failure text goes with it: the flag alone makes btnOkClick end the dialog as
        // rejected.
        DiskFull = true;
        return {};
      }
      // Remembers the first page rendered below the normal resolution, with the size and dpi it
      // got; later ones do not replace it.
      if (dpi < kPdfRenderDpi && LargePage == 0) {
        LargePage = groupFirst;
        LargeWidthInches = sizes[groupFirst - first].Width / 72.0;
        LargeHeightInches = sizes[groupFirst - first].Height / 72.0;
        LargeDpi = dpi;
      }
      const platform::TGhostscriptRun run = platform::RenderPdfToBitmaps(
          fs::path(DocName), groupFirst, groupLast, folder.Path(), dpi,
          [&](int page) { platform::SendMessage(Handle(), WM_STEP_PROGRESS, 0, page); }, stop);
      // Tested before the result, because a run that was stopped on request would otherwise be
      // reported as a Ghostscript failure.
      if (FCancelRequested) break;
      if (!run.Ok()) return failed(run);
      // No message follows the group's last page to count it as rendered, so the count is brought
      // up to date here.
      FRenderedPages = groupLast - From + 1;
      // The bitmaps are numbered from 001 in each run, whatever the document's page: a group of
      // pages 21-30 gives 001.bmp to 010.bmp.
      for (int d = 1; d <= groupLast - groupFirst + 1; ++d) {
        const fs::path bitmap = folder.Path() / (ThreeDigits(d) + u".bmp");
        std::error_code ec;
        // Ghostscript may succeed on a damaged file and write nothing.
        if (!fs::is_regular_file(bitmap, ec)) return unreadable;
        // These paths repeat from one run to the next and their files are deleted after the
        // hand-over, so they cannot be opened later.
        ImportList.push_back(bitmap.u16string());
        // The callback must be done with the file when it returns. False ends the import with a
        // failure text.
        if (OnPageBitmap && !OnPageBitmap(bitmap.u16string())) return Lang(u"Import", 1408);
        // Besides saving room this frees the name for the next run; a bitmap left over would hide
        // that the run had written none.
        fs::remove(bitmap, ec);
        ++FHandedPages;
        ShowProgress();
        // Gives a click on Cancel its chance to set the flag tested next.
        QApplication::processEvents();
        // Stopped between two pages: the rest of the batch is not added.
        if (FCancelRequested) break;
      }
      if (FCancelRequested) break;
      groupFirst = groupLast + 1;
    }
  }
  // Also reached when the request came with the last page: the import then counts as cancelled
  // although all pages were handed on.
  if (FCancelRequested) Cancelled = true;
  return {};
}

void TfrmImportDlg::btnCancelClick() { reject(); }

// The Cancel button, the Escape key and closing the window all arrive here, so one rule covers
// them.
void TfrmImportDlg::reject() {
  if (!FConverting) {
    QDialog::reject();
    return;
  }
  // Under way: the conversion stops at the next page and ends the dialog.
  FCancelRequested = true;
  btnCancel->setEnabled(false);
}

void TfrmImportDlg::closeEvent(QCloseEvent* event) {
  if (FConverting) {
    // The window has to stay while Convert is still running; btnOkClick ends the dialog once it
    // returns.
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace veltra
