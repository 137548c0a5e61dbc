/*
 * Runs the Save Note and Print Note commands from the dialog to the finished files or print jobs.
 * Each command does nothing while a file operation runs; otherwise it stores the shown page in its
 * cache image, asks the user, and hands cache images to ExportNotesPdf, SaveNoteImage or
 * PrintNotes. Small scope objects hold the hourglass, the busy flag and the floating window's
 * state, so every return gives them back. The hourglass is released early, before a message is
 * shown.
 */
#include "board/export/NoteOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "board/export/NotePrinting.h"
#include "board/export/PdfWriter.h"
#include "board/export/uPrint.h"
#include "board/export/uSelSaveSlide.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr int kError = 16, kQuestion = 32, kInformation = 64;
// kOk and kYesNo choose the buttons DisplayMsg shows; kYes is compared with the button it returns.
constexpr int kOk = 0, kYesNo = 4, kYes = 6;

// The hourglass while the pages are written or printed, taken away before
// any message and however the command ends.
class TWaitCursor {
 public:
  // Qt keeps override cursors on a stack, so this needs exactly one matching restore.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { Release(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
  void Release() {
    // FOn makes a second Release do nothing, so the destructor may follow an explicit call without
    // popping someone else's cursor.
    if (FOn) QApplication::restoreOverrideCursor();
    FOn = false;
  }

 private:
  bool FOn = true;
};

// The board's file commands wait while pages are written or printed (the
// PDF writer lets the window's events run), and the flag comes back however
// the writing ends.
class TBusy {
 public:
  explicit TBusy(bool* flag) : FFlag(flag) {
    if (FFlag) *FFlag = true;
  }
  ~TBusy() {
    // Clears the flag instead of putting back an earlier value, so two of these must not be nested
    // on one flag.
    if (FFlag) *FFlag = false;
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  bool* FFlag;
};

// The floating window gives up its place in front while a dialog is open,
// and takes it back however the command ends.
class TFloatAside {
 public:
  explicit TFloatAside(const TNoteOutputHost& host) : FHost(host) {
    if (FHost.SetFormFloat) FHost.SetFormFloat();
  }
  ~TFloatAside() {
    if (FHost.UnSetFormFloat) FHost.UnSetFormFloat();
  }
  TFloatAside(const TFloatAside&) = delete;
  TFloatAside& operator=(const TFloatAside&) = delete;

 private:
  // A reference, not a copy: the host must outlive this object, as TNoteOutput's own FHost does
  // during a command.
  const TNoteOutputHost& FHost;
};

}  // namespace

TNoteOutput::TNoteOutput(TNoteOutputHost Host) : PdfTools(GhostscriptPdfTools()), FHost(std::move(Host)) {}

// Shows the error text of Key with each "%s" in it replaced by Reason; a text without "%s" is
// shown as it stands.
void TNoteOutput::Tell(int Key, const std::string& Reason) {
  QString text = QString::fromStdU16String(Lang(u"Messages", Key));
  text.replace(QStringLiteral("%s"), QString::fromStdString(Reason));
  FHost.DisplayMsg(text.toStdU16String(), kError, kOk);
}

void TNoteOutput::TellWhere(int Key, const fs::path& Where) {
  QString text = QString::fromStdU16String(Lang(u"Messages", Key));
  text.replace(QStringLiteral("%s"), QString::fromStdU16String(Where.u16string()));
  FHost.DisplayMsg(text.toStdU16String(), kInformation, kOk);
}

bool TNoteOutput::Busy() const {
  // A host that gives no flag never counts as busy.
  return FHost.FileOperation && *FHost.FileOperation;
}

void TNoteOutput::mnuSaveNoteClick() {
  if (Busy()) return;
  TFloatAside aside(FHost);
  const int curr = FHost.CurrNote();
  // The export reads cache images, not the board's bitmap, so what is on show has to be stored
  // first.
  FHost.MemBmpToCache(curr);
  TfrmSelSlideSave dialog(FHost.Window, curr, FHost.PageCount());
  dialog.edtFolderName->setText(QString::fromStdU16String(AppInfo.SaveNote));
  if (dialog.exec() != QDialog::Accepted) return;
  // Remembered before the writing, so the folder is kept even when that fails; a cancelled dialog
  // leaves it as it was. AskPdfFile starts from the same folder.
  AppInfo.SaveNote = dialog.edtFolderName->text().toStdU16String();
  WriteNotes(dialog.Options());
}

bool TNoteOutput::WriteNotes(const TNoteExportOptions& Options) {
  // Lives until the function returns, so the flag is still set while the closing message is open.
  TBusy busy(FHost.FileOperation);
  TWaitCursor wait;
  const int curr = FHost.CurrNote();
  const int count = FHost.PageCount();
  if (Options.AllPages && FHost.MakeCacheImages) FHost.MakeCacheImages();
  std::string error;
  if (Options.Format == TNoteFormat::nfPdf) {
    std::vector<fs::path> images;
    if (Options.AllPages)
      for (int i = 1; i <= count; ++i) images.push_back(FHost.CacheImageFile(i));
    else
      images.push_back(FHost.CacheImageFile(curr));
    // NoteTargets gives exactly one target for a PDF, so front() is valid whatever the page count.
    const fs::path target = NoteTargets(Options, curr, count).front().File;
    if (!ExportNotesPdf(images, target, fs::path(TempPath), PdfTools, error)) {
      wait.Release();
      Tell(263, error);
      return false;
    }
    wait.Release();
    TellWhere(302, target);
    return true;
  }
  for (const TNoteTarget& t : NoteTargets(Options, curr, count)) {
    // Each picture is finished on its own: if page 3 fails, the files of pages 1 and 2 stay and
    // the later pages aren't tried.
    if (!SaveNoteImage(FHost.CacheImageFile(t.Page), t.File, error)) {
      wait.Release();
      Tell(261, error);
      return false;
    }
  }
  wait.Release();
  TellWhere(301, Options.Folder);
  return true;
}

void TNoteOutput::mnuPrintNoteClick() {
  if (Busy()) return;
  const int curr = FHost.CurrNote();
  FHost.MemBmpToCache(curr);
  platform::TPrinter& printer = platform::TPrinter::Instance();
  // Without a printer the dialog offers a PDF file in the printer's place.
  const bool toPdf = printer.Printers().empty();
  TfrmPrint dialog(FHost.Window);
  TFloatAside aside(FHost);
  // Keeps the spin boxes' maximum at 1 or more, even when the board reports no pages.
  const int count = std::max(1, FHost.PageCount());
  dialog.udFirstPage->setMaximum(count);
  dialog.udFirstPage->setValue(1);
  dialog.udLastPage->setMaximum(count);
  dialog.udLastPage->setValue(count);
  if (dialog.exec() != QDialog::Accepted) return;
  // Stays empty when a printer is used; further down it alone decides between the PDF and the
  // print job.
  std::optional<fs::path> pdf;
  if (toPdf) {
    // Asked before the busy flag and the hourglass are set, so cancelling here has nothing to
    // undo.
    pdf = AskPdfFile();
    if (!pdf) return;
  } else {
    // The row in the combo box is used directly as the printer's index, so both lists must have
    // the same order.
    printer.SetPrinterIndex(dialog.cbPrinters->currentIndex());
  }
  TBusy busy(FHost.FileOperation);
  TWaitCursor wait;
  // The current page is the default, kept when neither of the two buttons tested below is checked.
  int first = curr, last = curr;
  if (dialog.rbEntirePage->isChecked()) {
    first = 1;
    // Taken without the minimum of 1 used for the spin boxes, so a board with no pages gives the
    // empty range 1 to 0.
    last = FHost.PageCount();
  } else if (dialog.rbSelPage->isChecked()) {
    first = dialog.udFirstPage->value();
    last = dialog.udLastPage->value();
  }
  // Drawing the images in one go pays only for several pages; a single one is drawn by
  // CacheImageFile if needed.
  if (last > first && FHost.MakeCacheImages) FHost.MakeCacheImages();
  std::string error;
  if (pdf) {
    std::vector<fs::path> images;
    // The two spin boxes aren't compared with each other, so first 5 and last 3 leave the list
    // empty.
    for (int i = first; i <= last; ++i) images.push_back(FHost.CacheImageFile(i));
    // A range that holds no page prints nothing, as on a printer.
    if (images.empty()) return;
    if (!ExportNotesPdf(images, *pdf, fs::path(TempPath), PdfTools, error)) {
      wait.Release();
      Tell(263, error);
      return;
    }
    wait.Release();
    TellWhere(302, *pdf);
    return;
  }
  // Takes the callback itself and fetches each page's image as its turn comes. Success shows no
  // message, unlike the PDF branch.
  if (!PrintNotes(printer, FHost.CacheImageFile, first, last, error)) {
    wait.Release();
    Tell(262, error);
  }
}

std::optional<fs::path> TNoteOutput::AskPdfFile() {
  platform::TFileDialogOptions options;
  options.Save = true;
  options.Title = Lang(u"Print", 600);
  options.Filter = u"PDF|*.pdf";
  options.DefaultExt = u"pdf";
  options.FileName = u"noname.pdf";
  // Where the notes are saved, when that folder is there.
  std::error_code ec;
  // The overload with ec reports a missing or unreadable folder as false instead of throwing.
  if (!AppInfo.SaveNote.empty() && fs::is_directory(fs::path(AppInfo.SaveNote), ec))
    options.InitialDir = AppInfo.SaveNote;
  const std::optional<std::u16string> chosen = platform::FileDialog(FHost.Window, options);
  if (!chosen || chosen->empty()) return std::nullopt;
  fs::path file(*chosen);
  // Comes before the overwrite question, so that it asks about the name really written: "notes"
  // becomes "notes.pdf", while "notes.v2" already has an extension and stays.
  if (file.extension().empty()) file += ".pdf";
  // Answering no ends the command; the file dialog isn't opened again.
  if (fs::exists(file, ec) && FHost.DisplayMsg(Lang(u"Messages", 105), kQuestion, kYesNo) != kYes)
    return std::nullopt;
  return file;
}

}  // namespace veltra
