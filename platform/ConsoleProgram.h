// Runs a console program (Ghostscript above all) with an argument list, never
// through a shell, and hands its output to the caller line by line while the
// window thread's own events keep running.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltra::platform {

struct TConsoleResult {
  bool Exited = false;     // the program ended by itself, within the wait
  int ExitCode = -1;       // its exit code when Exited
  bool TimedOut = false;   // it ran past the run limit and was ended
  bool Cancelled = false;  // the caller asked to stop it and it was ended
};

struct TConsoleOptions {
  // How long to wait for the program to end once its output has ended.
  std::chrono::milliseconds ExitWait{5000};
  // The program is ended when it runs longer than this; zero: no limit.
  std::chrono::milliseconds RunLimit{0};
  // Asked between reads (on the calling thread); true ends the program.
  std::function<bool()> Cancelled;
  // Variables given to the program on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> Environment;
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

// The same with a run limit, a way to stop the program from the caller's
// side and variables of its own; a program ended for either reason is
// reported as not Exited, with TimedOut or Cancelled set.
TConsoleResult RunConsole(const std::u16string& program, const std::vector<std::u16string>& arguments,
                          const std::function<void(std::string_view line)>& onLine,
                          const TConsoleOptions& options);

}  // namespace veltra::platform
