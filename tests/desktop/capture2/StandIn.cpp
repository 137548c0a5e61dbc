// The program that stands for the desktop in the desktop-mode tests, built
// into this test program as well: it starts this program again as the
// stand-in.
#include "desktop/DesktopStandIn.cpp"  // NOLINT(bugprone-suspicious-include)
