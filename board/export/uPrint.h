// TfrmPrint: the Print Note dialog. The teacher picks the printer and the
// pages: the current one, all, or a range typed or stepped in two number
// fields (each an edit with its up-down), which are enabled only while the
// range is chosen. The dialog prints nothing itself: the command reads the
// choice after OK.
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace veltra {

class TfrmPrint : public QDialog {
 public:
  explicit TfrmPrint(QWidget* owner = nullptr);

  void FormCreate();
  // The handler of rbCurPage and rbEntirePage: the range fields rest.
  void rbCurPageClick();
  void rbSelPageClick();
  void btnOkClick();
  void btnCancelClick();

  QGroupBox* gbSelPrint;
  QLabel* lblPrint;
  QComboBox* cbPrinters;
  QFrame* Bevel1;
  QRadioButton* rbCurPage;
  QRadioButton* rbEntirePage;
  QRadioButton* rbSelPage;
  // The first and last page of the range, each an edit with its up-down.
  QSpinBox* udFirstPage;
  QSpinBox* udLastPage;
  QLabel* Label2;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 private:
  void EnableRange(bool Enabled);
};

}  // namespace veltra
