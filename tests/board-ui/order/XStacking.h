// The X server's own view of the windows: their stacking order, read on a
// connection of the test's own, so that a check sees what the screen shows
// rather than what Qt believes.
#pragma once

#include <cstdint>

namespace veltra::test {

// The place of the window in the stack of the screen's top-level windows
// (0 at the bottom): under a window manager the place of the frame that
// holds it. -1 when the window is not on the screen.
int StackIndex(std::uint64_t window);

}  // namespace veltra::test
