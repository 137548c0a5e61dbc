// The player program's main block: one player per user at a time; a second
// start hands its command-line file to the running player and ends.
#pragma once

#include <chrono>
#include <string>

namespace veltra::player {

// How long a second start keeps looking for the running player's window:
// the first start may still be making it.
constexpr std::chrono::milliseconds kHandOverPatience{10000};

// Sends the path to the running player's window (WM_COPYDATA, dwData 0, the
// whole path as NUL-terminated UTF-16) and brings that window to the front.
// False when no player window took it.
bool HandOverToRunningPlayer(const std::u16string& path);

// The whole program; returns the exit code.
int RunPlayer(int argc, char** argv);

}  // namespace veltra::player
