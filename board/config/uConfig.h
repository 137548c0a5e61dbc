// TfrmConfig: the board's modal settings dialog. The board fills it from a
// copy of its settings record (Fill), runs it, and on OK takes the record
// back (Store) and applies what changed. The dialog itself checks folders
// and picture files on OK, lists the recording devices and profiles, shows
// the page-look preview, sets the speaker and microphone volumes on OK and
// shows the program's version. It is made anew for every opening.
#pragma once

#include <QDialog>
#include <QSize>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/uVideoCap.h"
#include "shared/uTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace veltra {

// What the dialog learns from the board besides the settings record.
struct TConfigBoard {
  std::filesystem::path ProgramDir;  // the profile folders and "ServerList.dat" lie beside the program
  std::vector<std::u16string> VideoDevices;
  std::vector<std::u16string> AudioDevices;
  // The board's capture object: the stored camera is selected in it to list
  // its inputs (none: no camera probing).
  TVideoCap* Capture = nullptr;
  bool ScreenRecording = false;  // the recording folder stays as it is meanwhile
  bool UpdateFound = false;      // the update check found a newer version
  int MonitorCount = 1;
  QSize BoardSize;  // for the preview's logo scale
  // The board's message box (DlgType 64 information, 32 question; ButtonType
  // 0 OK, 4 Yes/No; result 1 OK, 6 Yes, 7 No).
  std::function<int(const std::u16string& Msg, int DlgType, int ButtonType)> DisplayMsg;
};

class TfrmConfig : public QDialog {
 public:
  explicit TfrmConfig(TConfigBoard board, QWidget* owner = nullptr);
  ~TfrmConfig() override;

  // The controls from the record. LanguageInUse is the board's language id
  // now: a language without an entry selects none.
  void Fill(const TInfo& Info, int LanguageInUse);
  // The controls into the record (the fields the dialog shows; the others
  // stay). The page look is taken only when one of its controls changed.
  void Store(TInfo& Info) const;
  // True when the note colour, logo, background or their opacities differ
  // from the record's.
  [[nodiscard]] bool PageLookChanged(const TInfo& Info) const;

  // Profile lists: filled from the folder beside the program; the index of
  // Profile (0 when it is empty, -1 when missing) is selected.
  int FillVideoProfile(const std::u16string& Profile);
  int FillAudioProfile(const std::u16string& Profile);

  // The pressed logo-position button's Tag, or 0 when none is pressed.
  [[nodiscard]] int LogoPosTag() const;

  // Handlers, connected to their controls when the dialog is made.
  void FormCreate();
  void btnOkClick();
  void btnCancelClick();
  void btnUpdateClick();
  void btnVKClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void btnBGFileClick();
  void btnLogoClick();
  void btnDelBGFileClick();
  void btnDelLogoFileClick();
  void btnNotePreviewClick();
  void tbBGTransChange();
  void tbLogoTransChange();
  void tbSoundChange();
  void tbMicChange();
  void cbVideoDeviceChange();
  void chkUseDVAudioClick();
  // True once the teacher changed the tool-bar position or the box that
  // keeps it at exit, since the dialog was filled.
  [[nodiscard]] bool ToolPosPicked() const { return FToolPosPicked; }
  void chkToolPosClick();
  void rbDefaultServerClick();
  void edtDocFolderEnter();

  // Pages and controls.
  QTabWidget* pc;
  QWidget *tsFolder, *tsPen, *tsNote, *tsDual, *tsRec, *tsUpload, *tsVolume, *tsOption, *tsUpdate, *tsAbout;
  QPushButton *btnOk, *btnCancel, *btnVK;

  QGroupBox* gbDoc;
  QLabel* lblDocFolder;
  QLineEdit* edtDocFolder;
  QToolButton* SpeedButton1;

  QGroupBox* gbFPenWidth;
  std::array<QLabel*, 4> lblFPenWidth{};
  std::array<QSpinBox*, 4> udFPenWidth{};

  QGroupBox* gbNoteColor;
  QLabel* lblNoteColor;
  QComboBox* cbNoteColor;
  QLabel* lblBGFile;
  QLineEdit* edtBGFile;
  QToolButton *btnBGFile, *btnDelBGFile;
  QLabel *lblBGTrans, *lblBGTransValue;
  QSlider* tbBGTrans;
  QLabel* lblLogoFile;
  QLineEdit* edtLogoFile;
  QToolButton *btnLogo, *btnDelLogoFile;
  QLabel* lblLogoPos;
  std::array<QToolButton*, 9> btnLogoPos{};  // Tag 1..9, rows of three from the top left
  QLabel *lblLogoTrans, *lblLogoTransValue;
  QSlider* tbLogoTrans;
  QPushButton* btnNotePreview;

  QGroupBox* gbDual;
  QCheckBox* chkUseDual;
  QLabel* lblDual;

  QGroupBox* gbRec;
  QLabel *lblContentsType, *lblVideoDevice, *lblInputType, *lblVideoProfile, *lblVideoPos, *lblAudioDevice,
      *lblAudioProfile, *lblRecFolder;
  QComboBox *cbContentsType, *cbVideoDevice, *cbInputType, *cbVideoProfile, *cbVideoPos, *cbAudioDevice,
      *cbAudioProfile;
  QCheckBox *chkUseDVAudio, *chkRecord, *chkConfirmRec;
  QLineEdit* edtRecFolder;
  QToolButton* SpeedButton2;

  QGroupBox* gbUpload;
  QLabel *lblServerIP, *lblServerPort;
  QLineEdit *edtServerIP, *edtServerPort;

  QGroupBox* gbVolume;
  QLabel *lblSndVolume, *lblMicVolume;
  QSlider *tbSound, *tbMic;

  QGroupBox* gbEraser;
  QCheckBox *chkConfirmEraser, *chkShowCursor;
  QGroupBox* grpToolPos;
  QRadioButton *rbTop, *rbBottom, *rbLeft, *rbRight, *rbFloating;
  QCheckBox* chkToolPos;
  QGroupBox* gbShowImportMsg;
  QCheckBox* chkShowImportMsg;
  QGroupBox* gbLanguage;
  QLabel *lblLanguage, *lblLanguage2;
  QComboBox* cbLanguage;

  QGroupBox* gbUpdate;
  QRadioButton *rbDefaultServer, *rbOtherServer;
  QComboBox* cbServerList;

  QLabel *img1, *lblVersion, *Label1, *lblUpdate;
  QPushButton* btnUpdate;

  // 1 once the user asked for the update from the dialog.
  int Tag = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFolderPage();
  void BuildPenPage();
  void BuildNotePage();
  void BuildDualPage();
  void BuildRecordPage();
  void BuildUploadPage();
  void BuildVolumePage();
  void BuildOptionPage();
  void BuildUpdatePage();
  void BuildAboutPage();
  void ReadVolumes();
  void ShowInputs(TVideoCap& Capture, const TInfo& Info);
  int Msg(const std::u16string& text, int dlgType, int buttonType);
  // Shows the page, the control focused, after a failed check.
  void FailCheck(const std::u16string& text, QWidget* page, QWidget* control);
  void FormClose();

  TConfigBoard FBoard;
  // The values the controls were filled with: what OK compares against.
  TInfo FFilled;
  bool FFilling = false;
  bool FSoundMoved = false;
  bool FMicMoved = false;
  bool FLanguagePicked = false;  // the user chose a language in the list
  bool FToolPosPicked = false;   // the user changed the tool-bar position or its box
  bool FOskStarted = false;      // the on-screen keyboard was started by this dialog
  bool FClosed = false;
};

}  // namespace veltra
