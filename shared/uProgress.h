// TfrmProgress: the progress window of long operations (saving, opening and
// packing documents, rebuilding the page cache, unpacking contents files in
// the player). The caller sets its caption, status line and bar range, shows
// it without waiting, advances the bar, then closes and frees it.
#pragma once

#include "shared/uToolForm.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace veltra {

class TfrmProgress : public TToolForm {
 public:
  explicit TfrmProgress(QWidget* owner = nullptr);

  QProgressBar* ProgressBar;
  QPushButton* btnCancel;  // hidden unless the caller shows it; closes the window
  QLabel* lblStatus;

  void SetCaption(const QString& caption);

  // How the window gets its language font and, with Tag 1, its own texts;
  // the board's language unit by default, the player sets its own.
  struct TTexts {
    QString Caption, Status, Cancel;
  };
  static void SetLanguageHooks(void (*applyFont)(QWidget*), TTexts (*tagOneTexts)());

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool closingByCaller_ = false;
  friend void CloseProgress(std::unique_ptr<TfrmProgress>&);
};

// The one progress window in use, or empty; made by the operation that
// shows it.
inline std::unique_ptr<TfrmProgress> frmProgress;

// Closes the window and frees it (the caller's close).
void CloseProgress(std::unique_ptr<TfrmProgress>& window);

}  // namespace veltra
