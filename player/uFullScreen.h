// TfrmFullScreen: the note drawing alone, in a borderless window over the
// whole main window. The main window makes it when the notes go full screen
// and drops it when they come back; the replay draws for its paint box
// while it exists. Escape (with shortcuts on) leaves it; the window's other
// shortcut keys act on the main window.
#pragma once

#include <QWidget>

class QScrollArea;

namespace veltra::player {

class TfrmPlayerMain;
class TPaintBox;

class TfrmFullScreen : public QWidget {
 public:
  explicit TfrmFullScreen(TfrmPlayerMain& main);
  ~TfrmFullScreen() override;

  QScrollArea* ScrollBox1;
  TPaintBox* pbBig;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TfrmPlayerMain& FMain;
};

}  // namespace veltra::player
