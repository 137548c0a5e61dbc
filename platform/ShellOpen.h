// Shell open: a file handed to the desktop's program for its type, and a
// file shown in the desktop's file manager. Neither holds the caller up: the
// answer comes later, on the caller's thread, so that the board keeps
// drawing while a slow desktop makes up its mind. A caller that tells the
// teacher about a failure learns of it here instead of from a trace line.
#pragma once

#include <filesystem>
#include <functional>

class QObject;

namespace veltra::platform {

// Called once with true when the desktop took the file, false when it could
// not (no opener program, no program for the type, a file manager that
// refused). Never called when `context` is destroyed first.
using TShellDone = std::function<void(bool)>;

// Opens the file with the program the desktop has for its type ("xdg-open",
// looked up on PATH). An opener that is still busy after a while is taken to
// be showing the file: a later end of it is not reported.
void ShellOpen(const std::filesystem::path& file, QObject* context, TShellDone done);

// Shows the file in the file manager: the desktop's file manager service on
// the session bus selects it in its folder; without that service the folder
// is opened as ShellOpen opens a file.
void ShowInFileManager(const std::filesystem::path& file, QObject* context, TShellDone done);

}  // namespace veltra::platform
