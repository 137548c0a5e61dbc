// TfrmSelSlideSave: the Save Note dialog. The teacher picks the folder and
// the base name of the files, the format (JPEG, PNG, BMP or PDF) and the
// pages (the current one or all); OK checks the choice and asks before any
// existing file is overwritten. The dialog writes nothing itself: the
// command reads Options() after OK.
#pragma once

#include <QDialog>
#include <string>

#include "board/export/NoteExport.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace veltra {

class TfrmSelSlideSave : public QDialog {
 public:
  TfrmSelSlideSave(QWidget* owner, int CurrNote, int PageCount);

  QLabel* lblFolder;
  QToolButton* btnFolder;
  QGroupBox* gbSelSlide;
  QRadioButton* gbCurrSlide;
  QRadioButton* gbEntireSlide;
  QFrame* Bevel1;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QGroupBox* gbSelFileType;
  QRadioButton* rbBmp;
  QRadioButton* rbPng;
  QRadioButton* rbJpg;
  QLabel* lblFileName;
  QLineEdit* edtFolderName;
  QLineEdit* edtFileName;
  QPushButton* SpeedButton3;
  QRadioButton* rbPdf;

  void btnFolderClick();
  void btnOkClick();
  void btnCancelClick();
  void edtFolderNameEnter();
  void SpeedButton3Click();

  // The choice as the fields stand (after OK: as checked).
  [[nodiscard]] TNoteExportOptions Options() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The board's message box over this dialog (Windows icon and button
  // values in, the button pressed out).
  int DisplayMsg(const std::u16string& Msg, int DlgType, int ButtonType);
  int FCurrNote;
  int FPageCount;
};

}  // namespace veltra
