// TfrmFullScreen: the note drawing alone, in a borderless window over the
// whole main window. The main window makes it when the notes go full screen
// and drops it when they come back; the replay draws for its paint box
// while it exists (a portrait note takes the width and scrolls, a landscape
// note is fitted and centred). Escape (with shortcuts on) leaves it; its
// other shortcut keys act on the main window; the pointer at its bottom
// edge brings up the tool bar.
#pragma once

#include <QWidget>

class QScrollArea;

namespace veltra::player {

class TfrmPlayerMain;
class TPaintBox;

// The shortcut keys of the two full-screen windows (the note window and its
// tool bar), with shortcuts on: Space plays or pauses, Left and Right jump,
// Up and Down step the volume; S stops, "[" "]" "\" set and clear the repeat
// range, M mutes. Each acts through the main window's handler; true when the
// key was taken. Other keys are left alone.
bool FullScreenKeyDown(TfrmPlayerMain& main, int Key, Qt::KeyboardModifiers Shift);
bool FullScreenKeyPress(TfrmPlayerMain& main, QChar Key);

class TfrmFullScreen : public QWidget {
 public:
  explicit TfrmFullScreen(TfrmPlayerMain& main);
  ~TfrmFullScreen() override;

  void FormKeyDown(QKeyEvent& event);
  void pbBigMouseMove(int Y);

  QScrollArea* ScrollBox1;
  TPaintBox* pbBig;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The window sees the keys of its controls first (the scroll box would
  // take the arrows), and the pointer's moves over the note.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmPlayerMain& FMain;
};

}  // namespace veltra::player
