// TfrmImportMsg: the help window the import command shows before the file
// dialog: how documents become pages, in the user's language, and a check
// box that stops it from being shown again.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace veltra {

class TfrmImportMsg : public QDialog {
 public:
  explicit TfrmImportMsg(QWidget* owner);

  void FormCreate();
  void btnOkClick();

  QTextBrowser* RichEdit1;
  QCheckBox* chkShowMsg;
  QPushButton* btnOk;
};

// The code of the help text's language ("ENU", "KOR", ...) for a language
// id; "ENU" for every id without a text of its own.
[[nodiscard]] std::u16string HelpLanguageCode(int languageId);

}  // namespace veltra
