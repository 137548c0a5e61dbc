// uRunOsk: the on-screen keyboard, shown when an edit field gets the focus
// and closed when its dialog closes. The keyboard is the "onboard" program
// when it is installed. Only the keyboard this program started is ever asked
// about or closed: a keyboard the user runs on their own is left alone.
#pragma once

#include <string>
#include <string_view>

namespace veltra {

// What became of a request to show the on-screen keyboard.
enum class TOskStart {
  Running,       // ours runs (started now or before)
  NotInstalled,  // the keyboard program is not on this computer
  NotStarted,    // it is there but would not start
};

// Shows the on-screen keyboard: starts it unless the one we started still
// runs. A command the teacher chose tells them when this fails; the keyboard
// shown by itself for an edit field stays quiet (RunOsk).
[[nodiscard]] TOskStart StartOsk();

// StartOsk for callers that go on without a keyboard: true when it runs.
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
