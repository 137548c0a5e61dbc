// The player's settings: the nine settings of uPub read from "Config.ini" in
// the player's folder under the user's documents folder when the main window
// is created and written back when it closes, and the settings dialog
// TfrmConfig that edits them and shows the list of shortcut keys. The main
// window fills the dialog, runs it and takes its controls back on OK
// (TfrmPlayerMain::btnConfigClick); the dialog itself changes only the
// language setting, at once.
#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace veltra::player {

// The player's settings folder: documents folder + "VeltraPlayer".
std::filesystem::path PlayerSettingsFolder();

// Creates the folder when missing, then reads the settings with
// their defaults.
void LoadPlayerConfig(const std::filesystem::path& settingsFolder);
// Writes the settings; false when the file cannot be written.
[[nodiscard]] bool SavePlayerConfig(const std::filesystem::path& settingsFolder);

// The jump times the dialog accepts, in seconds: a jump of nothing would make
// the arrow keys dead, and no recording runs for a day.
inline constexpr int kMinJumpTime = 1;
inline constexpr int kMaxJumpTime = 86400;

// The jump time a jump edit's text stands for: an empty text is the default
// of that edit; a text that is not a whole number of seconds in the accepted
// range gives nothing.
[[nodiscard]] std::optional<int> JumpTimeFromText(std::u16string_view text, int defaultSeconds);

// The shortcut list read for a language id ("InfoShortkey_ENU.txt" ...).
[[nodiscard]] std::u16string ShortkeyFileName(int languageId);

// The dialog's language box: the language id of an entry, and the entry of
// a language id (-1 for an id without one).
[[nodiscard]] int LanguageIdOfIndex(int index);
[[nodiscard]] int LanguageIndexOfId(int languageId);

class TfrmConfig : public QDialog {
 public:
  // Builds the dialog and runs FormCreate; the shortcut list is read from
  // programFolder.
  TfrmConfig(QWidget* owner, std::filesystem::path programFolder);

  void FormCreate();
  void btnConfigClick();
  void btnShortkeyClick();
  void btnInitConfigClick();
  void btnInitPlayPosClick();
  void cbLanguageChange();
  // Selects the entry of a language id in the language box; none for an id
  // without an entry (or whose file is missing).
  void SelectLanguage(int languageId);
  void btnCloseClick();
  void btnUpdateClick();
  // Shrinks the dialog to its settings without the update groups.
  void HideUpdateGroups();

  // The left column: the two pages and the close button.
  QToolButton *btnConfig, *btnShortkey;
  QPushButton *btnHelp, *btnClose, *Button1;
  // The settings page.
  QWidget* Panel3;
  QGroupBox* gbGeneral;
  QCheckBox* chkUsePlayPos;
  QLabel* lblLanguage;
  QComboBox* cbLanguage;
  QGroupBox* gbPlay;
  QLabel *lblPlay, *lblJumpTime, *lblCtrlJumpTime, *lblShiftJumpTime, *lblSec1, *lblSec2, *lblSec3;
  QLineEdit *edtJumpTime, *edtCtrlJumpTime, *edtShiftJumpTime;
  QPushButton* btnInitPlayPos;
  QGroupBox* gbShortkey;
  QCheckBox* chkUseShortkey;
  QGroupBox* gbAutoUpdate;
  QCheckBox* chkUseAutoUpgrade;
  QPushButton* btnUpdate;
  QGroupBox* gbUpdate;
  QRadioButton *rbDefaultServer, *rbOtherServer;
  QComboBox* cbServerList;
  QLabel *lblVersion, *Label1;
  QPushButton* btnInitConfig;
  // The shortcut page.
  QWidget* Panel2;
  QPlainTextEdit* Memo1;

  // 1 when the dialog was closed by the update button.
  int Tag = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateWidgets();
  void LoadShortkeyHelp();
  // Only digits and backspace reach a jump edit; true when the key is dropped.
  [[nodiscard]] bool edtCtrlJumpTimeKeyPress(QChar Key) const;
  // False (after saying which edit is wrong) when a jump edit holds a text
  // that is no jump time.
  [[nodiscard]] bool JumpTimesValid();

  std::filesystem::path FProgramFolder;
};

}  // namespace veltra::player
