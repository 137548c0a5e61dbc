// TfrmToolFrontForm: the floating tool bar of the two full-screen views (the
// note window and the video over the whole main window). It appears when
// the pointer reaches the bottom band of the view and offers play and
// pause, stop, previous and next note, the repeat range, the way back to
// the window, a seek bar, the volume with its mute button, and the times.
//
// It holds no playback state of its own: its buttons and bars call the main
// window's handlers, and the main window hands it its state (ShowMainState)
// whenever that state changes while the bar is up, and as the bar appears.
#pragma once

#include <QWidget>

class QLabel;

namespace veltra {
class TPngImageButton;
}

namespace veltra::player {

class TfrmPlayerMain;
class TVorskTracker;

class TfrmToolFrontForm : public QWidget {
 public:
  // The band at the bottom of a full-screen view that shows the bar, and
  // the width the bar is centred by.
  static constexpr int kBandHeight = 62;
  static constexpr int kCentringWidth = 921;

  explicit TfrmToolFrontForm(TfrmPlayerMain& main);
  ~TfrmToolFrontForm() override;

  // ---- the form's events
  void FormCreate();
  void FormShow();
  // The shortcut keys of the full-screen views; true when the key was taken.
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool FormKeyPress(QChar Key);

  // ---- buttons and bars
  void btnPlayClick();
  void btnStopClick();
  void btnPrevClick();
  void btnNextClick();
  void btnSelStartClick();
  void btnSelEndClick();
  void btnSelClearClick();
  void btnRestoreClick();
  void jtMediaTrackerMouseDown();
  void jtMediaTrackerMouseUp();
  void btnMuteClick();
  void jtVolumeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void jtVolumeMouseUp();

  // The pointer moved to height Y (in `view`'s own pixels) over a
  // full-screen view: in the bottom band the bar shows, centred near the
  // view's bottom edge above it; elsewhere it goes.
  void FollowPointer(QWidget& view, int Y);

  // Takes what the main window shows: which buttons are enabled, the play
  // or pause picture with its hint, the seek bar (value, range, repeat
  // range), the times, the volume and the mute picture. A bar the user is
  // dragging keeps its thumb under the pointer.
  void ShowMainState();

  // ---- components
  QLabel* Image1;  // the background; its picture is also the window's shape
  TPngImageButton *btnSelStart, *btnSelEnd, *btnSelClear;
  TPngImageButton *btnPlay, *btnStop, *btnPrev, *btnNext;
  QLabel* Image3;
  TPngImageButton* btnRestore;
  TPngImageButton* btnMute;
  TVorskTracker* jtVolume;
  QLabel *lblTime, *Label2, *lblTotalTime;
  TVorskTracker* jtMediaTracker;

 protected:
  void showEvent(QShowEvent* event) override;
  // Its controls take no keys: the bar sees them all.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TfrmPlayerMain& FMain;
  bool bFirstShow = true;
};

}  // namespace veltra::player
