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

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Screens.h"
#include "shared/uEvent_43.h"
#include "shared/uToolForm.h"
#include "shared/uTypes.h"

class QLabel;
class QTimer;

namespace veltra::platform {
class TGPGraphics;
}

namespace veltra {

class TPngImageButton;
class TKeltTracker;
class TSmoothPen;

// The marker of a pointer event: a plain mouse, or a pen or a finger.
constexpr std::uint32_t kMarkerMouse = 0;
constexpr std::uint32_t kMarkerPen = 0xFFFE;

// What the desktop-mode window asks of the board.
struct TWinModeBoard {
  // A new page of the screen (DoCapture).
  std::function<void()> DoCapture;
  // Back to drawing on pages (ClassState := csNoteDraw).
  std::function<void()> BackToBoard;
  // A question with the question icon; Buttons 3 yes/no/cancel, 4 yes/no;
  // the answer 6 yes, 7 no, 2 cancel.
  std::function<int(std::u16string_view Msg, int Buttons)> Ask;
  // A yes/no/cancel question whose buttons say what each answer does
  // (their words in that order); the answer 6, 7 or 2 as with Ask.
  std::function<int(std::u16string_view Msg, const std::vector<std::u16string>& Buttons)> Choose;
  // Tells the teacher that something could not be done, and why.
  std::function<void(std::u16string_view Msg)> Tell;
  // A picture file put in the middle of the current page, to be selected
  // when the board comes back (AddImageFile, SelCaptured).
  std::function<void(const std::u16string& File)> InsertPicture;
  // The window was closed from the task bar: the board closes the program.
  std::function<void()> CloseProgram;
  // The screens, and whether the board spreads over all of them.
  std::function<platform::TScreenMetrics()> Screen;
  std::function<bool()> UseDual;
  // The board's pen colour (a Windows colour) and its width buttons.
  std::function<TColor()> PenColor;
  std::function<void(TColor)> SetPenColor;
  std::function<void()> ChangePenWidthRes;
  std::function<bool()> ConfirmAllEraser;
};

// A picture stretched over a panel and the panel cut to the picture's
// shape (every pixel unlike the top-left one): the side panels, and the
// eraser that follows the pen.
class TShapedPicture : public QWidget {
 public:
  TShapedPicture(QWidget* parent, QSize size);
  void SetBackground(const QImage& picture);
  // The panel's visible part, in panel coordinates.
  [[nodiscard]] const QRegion& Shape() const { return FShape; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Recut();
  QImage FBackground;
  QRegion FShape;
};

// A side panel. Pressing its picture itself (its grip) runs
// OnBackgroundPress.
class TWinModePanel : public TShapedPicture {
 public:
  explicit TWinModePanel(QWidget* parent);
  std::function<void()> OnBackgroundPress;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TfrmWinMode;

// A piece of the screen where ink was drawn: a window of its own under the
// desktop-mode window, shaped to the ink's pixels in it, taking no input.
// Ink changes the shape of the one or two pieces it touches only, so a move
// costs the same however much ink there is.
class TInkTile : public QWidget {
 public:
  TInkTile(TfrmWinMode& owner, const QRect& area);
  // The ink's pixels in the piece's area, in window coordinates.
  void Reshape(const QRegion& ink);
  [[nodiscard]] const QRect& InkArea() const { return Area; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TfrmWinMode& Owner;
  QRect Area;  // in the desktop-mode window's coordinates
};

class TfrmWinMode : public TToolForm {
 public:
  TfrmWinMode(TWinModeBoard board, int tag);
  ~TfrmWinMode() override;

  // Lays the window out for its Tag (1 window mode, 2 intelligent mode);
  // once, after creation.
  void FormSetting();
  void AlignBtnsForWinMode();
  void AlignBtnsForInteligent();
  // The layout of the window's Tag.
  void AlignBtns();
  // The board leaves the desktop mode: timers off, the window goes.
  void CloseByBoard();
  // A screen capture that closed the window made no page: the window comes
  // back as it was, with its ink, and the teacher goes on where they were.
  void ReturnAfterFailedCapture();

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

  // ---- intelligent mode (board/desktop/WinModeInput.cpp)
  void SetEraserSkin(bool On);
  void SetPenColorSkin(TColor Color);
  void SetPenWidthSkin(int Width);
  void btnColorLClick();
  void btnColorRClick();
  void btnPenWidthLClick();
  void btnPenWidthRClick();
  void btnEraserLClick();
  void btnEraseAllRClick();
  void PngImageButton1Click(TPngImageButton* Sender);
  void trPenWidthChangedValue(double NewValue);
  // The window takes the pointer of the whole screen and turns it into pen
  // events, until KillHook.
  void RunHook();
  void KillHook();
  [[nodiscard]] bool HookRunning() const { return FHookRunning; }
  // A mouse action is being handed on; the pen waits.
  [[nodiscard]] bool HandingOn() const { return FHandingOn; }
  // The X server gives the window the pointer: the pen draws.
  [[nodiscard]] bool PointerHeld() const { return FPointerHeld; }
  void SetPenCursors();
  void RestoreSystemCursors();
  // The pointer events, each with its screen point and marker.
  void PenDown(QPoint P, std::uint32_t M);
  void PenMove(QPoint P, std::uint32_t M);
  void PenUp(QPoint P, std::uint32_t M);
  void tmrMouseWaitTimer();
  void tmrCheckDblclickTimer();
  // The ink over the desktop, as the window shows it.
  [[nodiscard]] const platform::TBitmap32& Ink() const { return FInk; }
  [[nodiscard]] const platform::TBitmap32& StrokeInk() const { return FStroke; }
  // The pixels with ink in an area of the window.
  [[nodiscard]] QRegion InkShape(const QRect& area) const;
  // The pieces of the screen that show ink, as rows and columns.
  [[nodiscard]] int InkTileColumns() const { return FTileColumns; }
  [[nodiscard]] int InkTileRows() const { return FTileRows; }

  TPngImageButton *btnColorL, *btnColorR, *btnPenWidthL, *btnPenWidthR;
  TPngImageButton *btnEraserL, *btnEraserR, *btnEraseAllL, *btnEraseAllR;
  QWidget* pnlColor;
  std::array<TPngImageButton*, 16> ColorButtons{};
  QWidget* pnlPenWidth;
  // The width panel's picture, under the bar.
  QLabel* img1;
  TKeltTracker* trPenWidth;
  TShapedPicture* pnlEraser;
  std::unique_ptr<QTimer> tmrMouseWait;
  std::unique_ptr<QTimer> tmrCheckDblclick;

  bool bDrawing = false;
  bool bDown = false;
  bool bUp = false;
  TTandrelState TandrelState = TTandrelState::psNone;
  bool bFirstDown = false;
  QPoint DownPos, MovePos;
  int WaitCount = 0;
  std::int64_t DoubleClickTime = 0;
  std::int64_t dFirstTime = 0, dSecondTime = 0, dRaiseDblClickedTime = 0;
  TCursorState CursorState = TCursorState::csNothing;
  TColor FPenColor = 0;
  int FPenWidth = 1;
  bool EraserMode = false;
  // Left-button events handed on to the programs below since the window
  // was made: presses and releases.
  int SentPresses = 0, SentReleases = 0;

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
  // The colour panel and the width bar go; the caller reshapes the window.
  void HidePopUps();
  void StartSlide(TWinModePanel* panel, int step, int target);
  void SlideStep();
  void KeepOnTop();
  // Shows why something failed, the pen waiting meanwhile.
  void TellFault(std::u16string_view Msg);
  // Puts the region captured last on the page; false when it could not be
  // kept (the teacher was told why).
  bool InsertRegion();

  void CreateInteligentControls();
  bool EraserActive() const;
  // A stroke's records, as the capture replays them.
  void AppendStroke(TEventKind Kind);
  void AppendPoint(TObjectList<TFreePenPoints>& List, TMouseBtn Action, QPoint P, bool AtDown);
  void DrawTo(QPoint P);
  // The stroke's ink reaches the pen's lift at P.
  void InkToLift(QPoint P);
  void EraseTo(QPoint P);
  // The stroke just ended: its ink joins the rest, or goes when it was a
  // mouse action.
  void EndStroke(bool keepInk);
  // Hands a mouse action on: the window lets go of the pointer, the press,
  // moves and release reach the program below, then the window takes the
  // pointer back.
  void HandOn(const std::vector<QPoint>& trail, int clicks);
  // Takes the pointer, or tries again shortly while it is refused.
  void TakePointer();
  // The ink of an area changed: its pieces are shaped and painted anew.
  void InkChanged(const QRect& area);
  void ReshapeAll();
  void ShowTiles(bool show);
  void PlaceEraser(QPoint P);
  // The ink bitmaps hold at least the window; what was drawn stays where
  // it is on the screen (outside a smaller screen too, as the records keep
  // it), and the pieces are laid anew for the window's size.
  void FitInk();
  void LayTiles();
  // A new stroke of the live pen at a window point.
  void StartInk(QPointF w);
  // Whether a press at a screen point is on one of the window's controls
  // (the panels, the colour panel, the width bar), which answer it as a
  // click rather than a stroke.
  [[nodiscard]] bool OnControl(QPoint global) const;
  [[nodiscard]] std::int64_t Ticks() const { return FClock.elapsed(); }
  QPoint ToWindow(QPoint global) const { return global - geometry().topLeft(); }
  bool PointerEvent(QEvent* event);

  TWinModeBoard Board;
  bool FClosingByBoard = false;
  bool FHookRunning = false;
  bool FHandingOn = false;
  bool FPointerHeld = false;
  std::unique_ptr<QTimer> FGrabRetry;
  bool FStrokeWrote = false;  // the stroke drew ink, so it is no tap
  std::vector<QPoint> FMouseTrail;
  QRect FStrokeArea;  // where the stroke under way has drawn
  QPoint FPrevErase;
  platform::TBitmap32 FInk, FStroke;
  std::unique_ptr<platform::TGPGraphics> FStrokeGraphics;
  std::unique_ptr<TSmoothPen> SmoothPen;
  std::vector<std::unique_ptr<TInkTile>> FTiles;  // by row and column, each made when first inked
  int FTileColumns = 0, FTileRows = 0;
  QPoint FTileOrigin;  // the window's place on the screen when the pieces were laid
  // The touch or the tablet press under way began on a control: its events
  // are the control's.
  bool FTouchOnControl = false, FTabletOnControl = false;
  QElapsedTimer FClock;
  bool FCapturing = false;
  std::unique_ptr<QTimer> FSlideTimer;
  TWinModePanel* FSlidePanel = nullptr;
  int FSlideStep = 0, FSlideTarget = 0;
};

// The window of the present stay in desktop mode, or null.
inline TfrmWinMode* frmWinMode = nullptr;

}  // namespace veltra
