// uRunOsk: the on-screen keyboard, shown when an edit field gets the focus
// and closed when its dialog closes. The keyboard is the "onboard" program
// when it is installed. Only the keyboard this program started is ever asked
// about or closed: a keyboard the user runs on their own is left alone.
#pragma once

#include <string>
#include <string_view>

namespace veltra {

// Shows the on-screen keyboard: starts it unless the one we started still
// runs. False when no keyboard program is installed or it cannot start.
bool RunOsk();

// True while the keyboard we started runs.
bool IsOskRunning();

// Closes the keyboard we started; false when none of ours runs.
bool CloseOsk();

// True for the names callers use for the keyboard: "osk.exe", "tabtip.exe"
// and the keyboard program's own name (letter case and blanks ignored).
bool IsOskName(std::u16string_view exeName);

// The keyboard program (a name looked up on PATH, or a path); "onboard"
// unless changed. Tests put a stand-in here.
void SetOskProgram(std::u16string program);
const std::u16string& OskProgram();

}  // namespace veltra
