// The stand-in for the desktop, started as a program of its own (peer/),
// driven from this test program as from the other desktop-mode suites.
#include "desktop/DesktopStandIn.cpp"  // NOLINT(bugprone-suspicious-include)
