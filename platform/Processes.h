// The running processes of the system, read from /proc: the program name of
// each with its process id, and ending one of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace veltra::platform {

struct TProcessEntry {
  std::u16string ExeName;  // the program's file name, without its folder
  pid_t ProcessId = 0;
};

// Every process the system shows, in the order of /proc.
std::vector<TProcessEntry> ListProcesses();

// Ends the process: a polite request first, then by force when it has not
// gone after a short grace time. False when it does not exist or may not be
// ended by this user.
[[nodiscard]] bool TerminateProcessById(pid_t pid);

}  // namespace veltra::platform
