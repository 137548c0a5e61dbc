// The pointer of the whole screen for the desktop mode's window, and the
// left button pressed and released for the programs below it. The window
// takes the pointer with an X pointer grab; to hand a click on, the window
// lets go of the pointer, and the press, moves and release are given to
// the X server as if from a mouse (XTEST), reaching whatever lies under the
// pointer. On platforms other than X11 nothing is grabbed or sent.
#pragma once

#include <QPoint>

class QWidget;

namespace veltra::platform {

// Every pointer event of the screen goes to the window until
// UngrabPointer. False when the X server refused (another grab holds it).
bool GrabPointer(QWidget* window);
void UngrabPointer();

// The system pointer moved to a point of the screen.
void MovePointer(QPoint global);
// The left button pressed or released where the pointer is.
bool SendLeftButton(bool down);
// Makes sure the X server has taken what was sent.
void FlushPointerInput();

}  // namespace veltra::platform
