// TfrmSelRecType: the modal choice of the kind of the next recording (audio,
// camera video or screen) when the settings leave it open. The board
// preselects a kind, shows the dialog and reads Sel after OK. The device
// tests of the recording set-up are not part of this window yet; StopTest
// stops whatever test runs, which is none.
#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace veltra {

class TfrmSelRecType : public QDialog {
 public:
  explicit TfrmSelRecType(QWidget* owner = nullptr);

  // Checking a choice (by a click or from code) makes it the chosen kind.
  void rbAudioClick(QRadioButton* Sender);
  void StopTest() {}

  QGroupBox* gbSelRecType;
  QRadioButton* rbAudio;
  QRadioButton* rbVideo;
  QRadioButton* rbScreen;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  // 1 audio, 2 camera video, 3 screen: the choice checked last.
  int Sel = 0;
};

}  // namespace veltra
