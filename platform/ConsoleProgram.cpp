// The program is started with posix_spawnp on a pipe of our own, so the end
// of its output is seen exactly (a read of 0 bytes), whether or not the
// program itself has ended; between reads the window thread's events run.
#include "platform/ConsoleProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"

extern char** environ;

namespace veltra::platform {

namespace {

constexpr int kReadSliceMs = 50;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

void DeliverLines(std::string& pending, bool flushAll, const std::function<void(std::string_view)>& onLine) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = pending.find('\n', start);
    if (end == std::string::npos) break;
    std::string_view line(pending.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (onLine) onLine(line);
    start = end + 1;
  }
  pending.erase(0, start);
  if (flushAll && !pending.empty()) {
    std::string_view line(pending);
    if (line.back() == '\r') line.remove_suffix(1);
    if (onLine) onLine(line);
    pending.clear();
  }
}

// Only the window thread has events to keep running; a worker that runs a
// program just waits for it.
void PumpEvents() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// True once the child has ended; it stays to be collected by WaitForExit.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Waits up to `wait` for the child to end; its wait status, or nothing.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

TConsoleResult RunConsole(const std::u16string& program, const std::vector<std::u16string>& arguments,
                          const std::function<void(std::string_view line)>& onLine,
                          std::chrono::milliseconds exitWait) {
  TConsoleOptions options;
  options.ExitWait = exitWait;
  return RunConsole(program, arguments, onLine, options);
}

TConsoleResult RunConsole(const std::u16string& program, const std::vector<std::u16string>& arguments,
                          const std::function<void(std::string_view line)>& onLine,
                          const TConsoleOptions& options) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  Fd readEnd(fds[0]), writeEnd(fds[1]);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 1);
  posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 2);

  const std::string file = Utf16ToUtf8(program);
  std::vector<std::string> args{file};
  for (const auto& a : arguments) args.push_back(Utf16ToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The program's own variables replace those of the same name.
  std::vector<std::string> variables;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : options.Environment) replaced = replaced || n == name;
    if (!replaced) variables.emplace_back(entry);
  }
  for (const auto& [n, v] : options.Environment) variables.push_back(n + "=" + v);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  // A group of its own, so that ending it also ends the helpers it started
  // (an office program runs its real work in a child).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, file.c_str(), actions.Get(), &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "cannot start " + file);
  writeEnd.Close();

  const auto started = std::chrono::steady_clock::now();
  TConsoleResult result;
  const auto mustStop = [&] {
    if (options.RunLimit.count() > 0 && std::chrono::steady_clock::now() - started > options.RunLimit)
      result.TimedOut = true;
    else if (options.Cancelled && options.Cancelled())
      result.Cancelled = true;
    return result.TimedOut || result.Cancelled;
  };

  // Read until the program closes its output. Once the program has ended,
  // what is left in the pipe is read and no more is waited for: a child of
  // its own may hold the output open for a long time.
  ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);
  std::string pending;
  char buffer[4096];
  bool ended = false;
  for (;;) {
    if (!ended && mustStop()) break;
    pollfd p{readEnd.Get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, ended ? 0 : kReadSliceMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      DeliverLines(pending, false, onLine);
    } else if (ready == 0) {
      if (ended) break;
      ended = HasEnded(pid);
    }
    PumpEvents();
  }
  DeliverLines(pending, true, onLine);
  readEnd.Close();

  std::optional<int> status;
  if (!result.TimedOut && !result.Cancelled) status = WaitForExit(pid, options.ExitWait);
  if (!status) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  if (WIFEXITED(*status)) {
    result.Exited = true;
    result.ExitCode = WEXITSTATUS(*status);
  }
  return result;
}

}  // namespace veltra::platform
