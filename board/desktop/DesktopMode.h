// The board's side of the desktop mode: TDesktopMode, the board's stay on the
// desktop (stepping aside for the desktop-mode window, what it hid to give
// back on return, a captured region waiting to be selected); the
// desktop-mode window made for a stay and closed at its end; and the screen
// capture that turns the desktop, with what was drawn over it, into a new
// page after the current one. The window state itself (ClassState) is
// TLayout's; its writer calls in here.
#pragma once

#include <cstdint>
#include <string>

namespace veltra {

class TfrmCanvas;
class TfrmWinMode;

class TDesktopMode {
 public:
  explicit TDesktopMode(TfrmCanvas& Board);
  TDesktopMode(const TDesktopMode&) = delete;
  TDesktopMode& operator=(const TDesktopMode&) = delete;

  // The board hides behind the desktop-mode window (window mode, or the
  // intelligent mode when the swap button says so); nothing changes when
  // that window cannot be made.
  void EnterDesktopMode();
  // The board back on its pages, with what the stay hid shown again.
  void ReturnToNoteDraw();
  // Message 2024 to the pointer driver, when there is one.
  void SendDriverNotice(std::int64_t LParam);

  // The camera preview was visible when the desktop mode began.
  bool ViewPreviewVideo = false;
  // A region captured in desktop mode waits to be selected on return.
  bool SelCaptured = false;

 private:
  TfrmCanvas& Board;
};

// Frees the window of an earlier stay and makes the window of this one (Tag
// 1 window mode), laid over the screen, on top and shown. Null when it could
// not be made; the board then stays as it is.
TfrmWinMode* OpenDesktopWindow(TfrmCanvas& Board, int Tag);
// Closes the present stay's window, if any.
void CloseDesktopWindow();
// Fits the window to the screen again after the screens changed.
void FitDesktopWindow(TfrmCanvas& Board);

// Hides every window of the program, takes the screen when it is clear and
// makes it a page (with the strokes drawn over the desktop replayed onto
// it), then returns to the board. When no page could be made the teacher
// is told why and the desktop mode comes back as it was. The work goes on in later turns of the
// event loop; a second capture asked for meanwhile is ignored.
void DoCapture(TfrmCanvas& Board, bool bDrawPen);
[[nodiscard]] bool CaptureRunning();

// Why a capture made no page.
enum class TCaptureFault { None, NoPicture, NotWritten };

// The framed screenshot as a new page file in the work folder: its name, or
// empty when the screen could not be taken or the file not written (fault
// then says which). The board's page bitmap holds the page with the logo
// afterwards, its eraser background the page without it.
std::u16string DesktopCapture(TfrmCanvas& Board, TCaptureFault* fault = nullptr);

}  // namespace veltra
