// TfrmSendContents: the upload window. The teacher logs in to the contents
// server of the settings, picks a subject from the list the server sends,
// names the lesson and sends its contents file; the status bar shows the
// connection, the speed and the time left. The connection and its packets
// are TSendFile's (uSendFile); this window only shows and asks.
#pragma once

#include "board/upload/uSendFile.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace veltra {

struct TInfo;

class TfrmSendContents : public QDialog {
 public:
  // info: the settings record (server, port, remembered ID), updated when
  // the window closes. lastContents: the contents file of the last
  // recording, offered when it is one.
  TfrmSendContents(TInfo& info, std::u16string lastContents, TUploadTimeouts timeouts = {},
                   QWidget* owner = nullptr);
  ~TfrmSendContents() override;

  QGroupBox* gbLoginInfo;
  QLabel *lblUserID, *lblPassword;
  QLineEdit *edtUserID, *edtPW;
  QPushButton* btnLogin;
  QCheckBox* chkSaveID;
  QGroupBox* gbContentsInfo;
  QLabel *lblFileName, *lblCategory, *lblTitle, *lblDesc;
  QLineEdit* edtFileName;
  QPushButton* btnFile;
  QComboBox* cbCategory;
  QLineEdit *edtTitle, *edtDesc;
  QPushButton* btnTrans;
  QProgressBar* ProgressBar;
  QPushButton* btnClose;
  QPushButton* SpeedButton3;
  QStatusBar* StatusBar1;
  QLabel* StatusPanels[3];
  QTimer Timer1;

  // Subject ids, parallel to the items of cbCategory.
  std::vector<std::u16string> CategoryIDList;
  std::int64_t MaxValue = 0;
  std::int64_t PrevWorkCount = 0;
  int SendCount = 0;
  bool bSending = false;
  bool Connected() const { return FConnected; }

  void btnLoginClick();
  void btnTransClick();
  void btnFileClick();
  void btnCloseClick();
  void Timer1Timer();

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void StopReader();
  void SetLoginControls(bool enabled);
  void SetContentControls(bool enabled);
  void TCPClientConnected();
  void TCPClientDisconnected();
  void TCPClientWorkBegin(std::int64_t total);
  void TCPClientWork(std::int64_t done);
  void TCPClientWorkEnd();
  void Handle_WM_SENDFILE_DONE();
  void Handle_WM_LOGIN_FAILURE();
  void UploadFailed(TUploadFailure why);
  int Msg(int key, int dlgType, int buttons);

  TInfo& FInfo;
  TUploadTimeouts FTimeouts;
  std::unique_ptr<TSendFile> FReader;
  bool FConnected = false;
  int FGeneration = 0;
  bool FClosed = false;
};

}  // namespace veltra
