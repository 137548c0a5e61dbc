// TfrmWinMode: the desktop mode's window. It lies over the whole screen, on
// top and on the task bar, but the X server shows and hands the pointer to
// only its two side panels (its shape follows them), so the desktop stays
// in sight and in use around them. The panels park at the screen edges with
// a grip showing and slide in when their grip is pressed. Their buttons
// turn the screen into a new page, put a region of it on the current page
// or go back to the board.
//
// The board creates one window per stay in desktop mode and reaches it
// through the few calls below; the window reaches the board only through
// TWinModeBoard.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Screens.h"
#include "shared/uToolForm.h"

class QTimer;

namespace veltra {

class TPngImageButton;

// What the desktop-mode window asks of the board.
struct TWinModeBoard {
  // A new page of the screen (DoCapture).
  std::function<void()> DoCapture;
  // Back to drawing on pages (ClassState := csNoteDraw).
  std::function<void()> BackToBoard;
  // A question with the question icon; Buttons 3 yes/no/cancel, 4 yes/no;
  // the answer 6 yes, 7 no, 2 cancel.
  std::function<int(std::u16string_view Msg, int Buttons)> Ask;
  // A picture file put in the middle of the current page, to be selected
  // when the board comes back (AddImageFile, SelCaptured).
  std::function<void(const std::u16string& File)> InsertPicture;
  // The window was closed from the task bar: the board closes the program.
  std::function<void()> CloseProgram;
  // The screens, and whether the board spreads over all of them.
  std::function<platform::TScreenMetrics()> Screen;
  std::function<bool()> UseDual;
};

// A side panel: its picture stretched over it, cut to the picture's shape
// (every pixel unlike the top-left one). Pressing the picture itself (its
// grip) runs OnBackgroundPress.
class TWinModePanel : public QWidget {
 public:
  explicit TWinModePanel(QWidget* parent);
  void SetBackground(const QImage& picture);
  // The panel's visible part, in panel coordinates.
  [[nodiscard]] const QRegion& Shape() const { return FShape; }
  std::function<void()> OnBackgroundPress;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Recut();
  QImage FBackground;
  QRegion FShape;
};

class TfrmWinMode : public TToolForm {
 public:
  TfrmWinMode(TWinModeBoard board, int tag);
  ~TfrmWinMode() override;

  // Lays the window out for its Tag (1 window mode); once, after creation.
  void FormSetting();
  void AlignBtnsForWinMode();
  // The board leaves the desktop mode: timers off, the window goes.
  void CloseByBoard();

  // Runs the region capture and hands a chosen region on (WM_USER+109).
  void StartRegionCapture();
  void SetButtonSkin(TPngImageButton* Button, std::u16string_view Normal, std::u16string_view Over,
                     std::u16string_view Down);

  // The right edge R: the whole desktop's width with UseDual on several
  // monitors, else the primary screen's.
  [[nodiscard]] int RightEdge() const;
  [[nodiscard]] bool Parked() const;
  void ParkPanels();
  // The part of the window the X server shows and gives the pointer to.
  [[nodiscard]] QRegion VisibleShape() const;
  void UpdateShape();

  // Handlers of the panels.
  void Image1MouseDown();
  void Image2MouseDown();
  void btnCaptureRClick();
  void btnSelCaptureRClick();
  void btnRestoreRClick();
  void WMRegionCaptured();

  TWinModePanel* pnlToolL;
  TWinModePanel* pnlToolR;
  TPngImageButton *btnCaptureL, *btnCaptureR;
  TPngImageButton *btnSelCaptureL, *btnSelCaptureR;
  TPngImageButton *btnRestoreL, *btnRestoreR;

  std::unique_ptr<QTimer> tmrTopMost;
  std::unique_ptr<QTimer> tmrSelCapture;
  // The last region captured (null when none).
  QImage SelCaptureBmp;
  bool bShowMessageBox = false;
  // A region capture form is open.
  [[nodiscard]] bool Capturing() const { return FCapturing; }
  // A panel is sliding in.
  [[nodiscard]] bool Sliding() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void StartSlide(TWinModePanel* panel, int step, int target);
  void SlideStep();
  void KeepOnTop();

  TWinModeBoard Board;
  bool FClosingByBoard = false;
  bool FCapturing = false;
  std::unique_ptr<QTimer> FSlideTimer;
  TWinModePanel* FSlidePanel = nullptr;
  int FSlideStep = 0, FSlideTarget = 0;
};

// The window of the present stay in desktop mode, or null.
inline TfrmWinMode* frmWinMode = nullptr;

}  // namespace veltra
