// What a task bar's close item does to a window: the window system asks it
// to close (WM_DELETE_WINDOW), as a window manager passes such a request on.
#pragma once

namespace veltra::test {

bool AskWindowToClose(unsigned long window);

}  // namespace veltra::test
