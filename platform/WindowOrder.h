// The order of a program's windows on the screen: one main window (the
// board, which covers the screen) and every other window of the program
// above it: tool windows, button strips, dialogs and message boxes.
//
// A window manager keeps a window above the window it is transient for, and
// puts a focused window that covers the whole screen above every ordinary
// one; so each of these windows is made transient for the main window
// before it first maps. Without a window manager the X server stacks
// windows only in the order they are raised: a window is raised as it is
// shown, and a raise of the main window is followed by a raise of the
// windows that belong above it.
#pragma once

#include <memory>

class QObject;
class QWidget;

namespace veltra::platform {

// While the returned object lives, every other top-level window of the
// program that is shown becomes transient for `main` (unless it already
// belongs to another window) and is raised as it appears. Menus and tool
// tips, which the X server keeps on top by themselves, are left alone.
[[nodiscard]] std::unique_ptr<QObject> KeepWindowsAbove(QWidget* main);

// Raises one window, where the platform stacks windows at all (not on the
// offscreen platform of the tests, which has no stack to put it on). The
// windows kept in front of it (KeepInFront) go back up after it, and an
// open modal dialog and an open menu stay on top of all of them.
void RaiseWindow(QWidget* window);

// From now on `front` stands in front of `back` whenever both are shown:
// each time this layer raises `back` (as it is shown, or with the main
// window's group), `front` is raised after it. A window manager restacks
// a window by its own rules when it leaves or joins the top band; whoever
// moves it so raises it again here. The tie ends with either window.
void KeepInFront(QWidget* front, QWidget* back);

// Raises the shown windows that belong above `main`, in the order they
// were last shown, dialogs after the others and the active modal dialog
// last.
void RaiseOwnedWindows(QWidget* main);

// Raises `main`, then the windows that belong above it.
void RaiseWindowGroup(QWidget* main);

}  // namespace veltra::platform
