// TfrmImportDlg: the page-range dialog of a PDF import. It shows the
// document's name and page count, lets the teacher choose the pages, and on
// Ok has Ghostscript render them, a batch at a time, into a private folder,
// handing each rendered page to the board (which makes it a note page)
// before the next batch is rendered, so the temporary disk holds at most a
// batch of page bitmaps.
#pragma once

#include <QDialog>
#include <QSpinBox>

#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "shared/uTypes.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace veltra {

// Ghostscript's progress: lParam the page it begins.
constexpr std::uint32_t WM_STEP_PROGRESS = platform::WM_USER + 135;

// A range edit with its up-down arrows. The arrows ask Changing first; a
// typed number is taken as it is (the range is checked on Ok). Only digits
// and editing keys reach the edit.
class TRangeEdit : public QSpinBox {
 public:
  explicit TRangeEdit(QWidget* parent) : QSpinBox(parent) {}
  // Whether the arrows may move to the value; empty: always.
  std::function<bool(int NewValue)> Changing;
  void stepBy(int steps) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TfrmImportDlg : public QDialog, public platform::TMessageWindow {
 public:
  explicit TfrmImportDlg(QWidget* owner);
  ~TfrmImportDlg() override;

  // Counts the document's pages and sets the range to all of them; false
  // (and the controls as they were) when the count failed.
  bool GetPageCount(const std::u16string& FileName);
  void btnOkClick();
  void btnCancelClick();
  bool UpDown1ChangingEx(int NewValue);
  bool UpDown2ChangingEx(int NewValue);
  void Handle_WM_STEP_PROGRESS(platform::TMessage& message);

  std::u16string DocName;
  TImportType ImportType = TImportType::itNone;
  // The rendered page bitmaps, in page order, as they were handed on.
  std::vector<std::u16string> ImportList;
  // Takes one rendered page bitmap (its file is deleted afterwards); false
  // stops the conversion as failed.
  std::function<bool(const std::u16string& Bitmap)> OnPageBitmap;
  // Set when Ok ended in a failure; the reason for the message.
  bool Failed = false;
  std::u16string FailureText;
  // The page count the dialog was set up with (0: none).
  int PageCount = 0;
  // Pages rendered per Ghostscript run.
  int BatchSize = 8;

  QLabel* lblSelDoc;
  QLabel* lblSelected;
  QLabel* lblTotalPage;
  QLabel* lblTotal;
  QLabel* lblSelPage;
  QLabel* lblTilde;
  TRangeEdit* edtFrom;  // with its up-down, UpDown1
  TRangeEdit* edtTo;    // with its up-down, UpDown2
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QProgressBar* ProgressBar;

 protected:
  // While pages are converted the dialog stays: neither Escape nor its
  // close box ends it halfway.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void SetPageRange(int Count);
  // Renders From..To batch by batch and hands each page on; the failure's
  // text, or empty on success.
  std::u16string Convert(int From, int To);

  bool FChecksDetached = false;
  bool FConverting = false;
  int FFrom = 0;
  int FRenderedPages = 0;
  int FHandedPages = 0;
};

}  // namespace veltra
