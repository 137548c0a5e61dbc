// Runs a console program (Ghostscript above all) with an argument list, never
// through a shell, and hands its output to the caller line by line while the
// window thread's own events keep running.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

struct TConsoleResult {
  bool Exited = false;  // the program ended by itself, within the wait
  int ExitCode = -1;    // its exit code when Exited
};

// Starts the program (looked up on PATH when it names no folder) with
// standard input from /dev/null and standard output and error joined, calls
// onLine for every output line (without its line end, bytes as written) and
// lets pending events run between reads. Reading stops when the output ends
// or the program has ended. Then it waits at most exitWait for the program
// to end; one that outlives the wait is killed, and it and one that died by
// a signal are reported as not Exited. Throws std::system_error when the
// program cannot be started.
TConsoleResult RunConsole(const std::u16string& program, const std::vector<std::u16string>& arguments,
                          const std::function<void(std::string_view line)>& onLine,
                          std::chrono::milliseconds exitWait);

}  // namespace veltra::platform
