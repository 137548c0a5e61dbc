// The board program's main block: one board per user at a time; a second
// start hands its command-line file to the running board and ends.
#pragma once

#include <string>

namespace veltra {

// Sends the path to the running board's window (WM_COPYDATA, dwData 1, the
// path as NUL-terminated UTF-16) and brings that window to the front. False
// when no board window can be found.
bool HandOverToRunningBoard(const std::u16string& path);

// The whole program; returns the exit code.
int RunBoard(int argc, char** argv);

}  // namespace veltra
