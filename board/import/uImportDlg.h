// TfrmImportDlg: the page-range dialog of a PDF import. It shows the
// document's name and page count, lets the teacher choose the pages, and on
// Ok has Ghostscript render them, a batch at a time, into a private folder,
// handing each rendered page to the board (which makes it a note page)
// before the next batch is rendered, so the temporary disk holds at most a
// batch of page bitmaps. Each page's size is read before it is rendered: a
// page too large for the pixel bound is rendered at the finest resolution
// that fits it, and one too large even at one dot per inch is left out.
// Before each batch the free disk is checked. Cancel (or the close box, or
// Escape) stops the conversion at the next page.
#pragma once

#include <QDialog>
#include <QSize>
#include <QSpinBox>

#include <cstdint>
#include <filesystem>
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
  // Set when the teacher stopped the conversion, or when the disk had no
  // room for the next batch; the pages handed on before stay handed on.
  bool Cancelled = false;
  bool DiskFull = false;
  // The pages of the range and how many of them were handed on.
  int RangePages = 0;
  int HandedPages() const { return FHandedPages; }
  // The first page rendered below the normal resolution for its size: its
  // number, its size in inches and the resolution used (0: none).
  int LargePage = 0;
  double LargeWidthInches = 0, LargeHeightInches = 0;
  int LargeDpi = 0;
  // The first page left out because it is too large to render even at one
  // dot per inch: its number and size in inches (0: none); and how many
  // pages of the range were left out so.
  int TooLargePage = 0;
  double TooLargeWidthInches = 0, TooLargeHeightInches = 0;
  int TooLargePages = 0;
  // The board's size: what a page file is made for, to reckon the disk a
  // batch takes.
  QSize BoardSize{1920, 1080};
  // The bytes free on the disk of a folder (the real disk unless a test
  // says otherwise).
  std::function<std::uintmax_t(const std::filesystem::path&)> DiskSpace;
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
  // text, or empty on success, on Cancel and on a full disk.
  std::u16string Convert(int From, int To);
  // Whether the disks have room for the rendered bitmaps and the page files
  // of these pages (sizes in pixels).
  bool RoomFor(const std::vector<QSize>& bitmaps, const std::filesystem::path& bitmapFolder) const;
  void ShowProgress();

  bool FChecksDetached = false;
  bool FConverting = false;
  bool FCancelRequested = false;
  int FFrom = 0;
  int FRenderedPages = 0;
  int FHandedPages = 0;
  int FSkippedPages = 0;
};

}  // namespace veltra
