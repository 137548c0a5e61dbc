#include "board/import/uImportDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

#include "board/import/ImportedPages.h"
#include "platform/Dialogs.h"
#include "platform/Ghostscript.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr int kRenderDpi = 300;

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
  FChecksDetached = true;
  PageCount = Count;
  edtTo->setRange(1, Count);
  edtTo->setValue(Count);
  edtFrom->setRange(1, Count);
  edtFrom->setValue(1);
  FChecksDetached = false;
  lblSelected->setText(QString::fromStdU16String(fs::path(DocName).filename().u16string()));
  lblSelected->setToolTip(lblSelected->text());
  lblTotal->setText(QString::number(Count));
}

bool TfrmImportDlg::UpDown1ChangingEx(int NewValue) { return FChecksDetached || NewValue <= edtTo->value(); }

bool TfrmImportDlg::UpDown2ChangingEx(int NewValue) { return FChecksDetached || NewValue >= edtFrom->value(); }

void TfrmImportDlg::Handle_WM_STEP_PROGRESS(platform::TMessage& message) {
  // Ghostscript names the page it begins: the ones before it are rendered.
  FRenderedPages = std::max(FRenderedPages, static_cast<int>(message.LParam) - FFrom);
  ProgressBar->setValue(std::min(ProgressBar->maximum(), FRenderedPages + FHandedPages));
}

void TfrmImportDlg::btnOkClick() {
  const int From = edtFrom->value(), To = edtTo->value();
  if (To < From || From < 1) {
    platform::MessageBox(this, u"Incorrect range", u"Veltra", platform::MB_ICONERROR | platform::MB_OK);
    return;
  }
  TBusyCursor busy;
  btnOk->setEnabled(false);
  btnCancel->setEnabled(false);
  edtFrom->setEnabled(false);
  edtTo->setEnabled(false);
  ImportList.clear();
  FConverting = true;
  FailureText = Convert(From, To);
  FConverting = false;
  Failed = !FailureText.empty();
  if (Failed)
    reject();
  else
    accept();
}

std::u16string TfrmImportDlg::Convert(int From, int To) {
  const std::u16string unreadable = Lang(u"Import", 1405);
  if (!platform::GhostscriptAvailable()) return Lang(u"Import", 1406);
  const TBitmapFolder folder;
  if (folder.Path().empty()) return unreadable;
  FFrom = From;
  FRenderedPages = FHandedPages = 0;
  ProgressBar->setRange(0, 2 * (To - From + 1));
  ProgressBar->setValue(0);
  ProgressBar->show();
  QApplication::processEvents();
  const int batch = std::max(1, BatchSize);
  for (int first = From; first <= To; first += batch) {
    const int last = std::min(To, first + batch - 1);
    const platform::TGhostscriptRun run =
        platform::RenderPdfToBitmaps(fs::path(DocName), first, last, folder.Path(), kRenderDpi, [&](int page) {
          platform::SendMessage(Handle(), WM_STEP_PROGRESS, 0, page);
        });
    if (!run.Ok()) {
      WriteTrace(u"Import: Ghostscript failed on " + DocName + u": " +
                 QString::fromStdString(run.Output).trimmed().toStdU16String());
      return run.TimedOut ? Lang(u"Import", 1407) : unreadable;
    }
    FRenderedPages = last - From + 1;
    for (int d = 1; d <= last - first + 1; ++d) {
      const fs::path bitmap = folder.Path() / (ThreeDigits(d) + u".bmp");
      std::error_code ec;
      // Ghostscript may succeed on a damaged file and write nothing.
      if (!fs::is_regular_file(bitmap, ec)) return unreadable;
      ImportList.push_back(bitmap.u16string());
      if (OnPageBitmap && !OnPageBitmap(bitmap.u16string())) return Lang(u"Import", 1408);
      fs::remove(bitmap, ec);
      ++FHandedPages;
      ProgressBar->setValue(std::min(ProgressBar->maximum(), FRenderedPages + FHandedPages));
      QApplication::processEvents();
    }
  }
  return {};
}

void TfrmImportDlg::btnCancelClick() { reject(); }

void TfrmImportDlg::reject() {
  if (!FConverting) QDialog::reject();
}

void TfrmImportDlg::closeEvent(QCloseEvent* event) {
  if (FConverting) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace veltra
