// A process's program name is its kernel "comm" (the file name it was
// started from, also for scripts, cut to 15 bytes); a cut name is completed
// from the executable's link or the first word of its command line.
#include "platform/Processes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/CodePage.h"

namespace veltra::platform {

namespace {

constexpr std::size_t kCommLimit = 15;

std::string ReadSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramName(const std::filesystem::path& procDir) {
  std::string comm = ReadSmallFile(procDir / "comm");
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
  if (comm.size() < kCommLimit) return comm;

  std::error_code ec;
  const std::string exe = BaseName(std::filesystem::read_symlink(procDir / "exe", ec).string());
  if (!ec && exe.rfind(comm, 0) == 0) return exe;
  const std::string cmdline = ReadSmallFile(procDir / "cmdline");
  const std::string first = BaseName(cmdline.substr(0, cmdline.find('\0')));
  if (first.rfind(comm, 0) == 0) return first;
  return comm;
}

// A process that has ended but not yet been collected by its parent (a
// zombie) no longer runs and counts as gone.
bool Running(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  const std::string stat = ReadSmallFile(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  return stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

}  // namespace

std::vector<TProcessEntry> ListProcesses() {
  std::vector<TProcessEntry> list;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    const std::string program = ProgramName(entry.path());
    if (program.empty()) continue;  // the process ended while we looked
    list.push_back({Utf8ToUtf16(program), static_cast<pid_t>(pid)});
  }
  return list;
}

bool TerminateProcessById(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, SIGTERM) != 0) return false;
  // Children are not collected here: whoever started them (a QProcess)
  // does that, and a zombie already counts as ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::kill(pid, SIGKILL) == 0 || !Running(pid);
}

}  // namespace veltra::platform
