// A test's guard against filling the disk: files written meanwhile held
// below a bound, and the most a folder held while something ran.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace veltra::test {

// Holds the size of any file written meanwhile, by the test's process or a
// program it starts, below a bound: a write past it fails instead.
class FileSizeBound {
 public:
  explicit FileSizeBound(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeBound() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeBound(const FileSizeBound&) = delete;
  FileSizeBound& operator=(const FileSizeBound&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_{};
};

// The bytes of the regular files below the folder.
inline std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

// Runs `run` (which waits in event loops of its own) with every file written
// meanwhile held below `bound`, and gives the most the folder held at any
// look, fifty a second.
template <typename Run>
std::uintmax_t PeakBytesWhile(const std::filesystem::path& folder, rlim_t bound, Run run) {
  std::uintmax_t peak = 0;
  const FileSizeBound held(bound);
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] { peak = std::max(peak, FolderBytes(folder)); });
  watch.start();
  run();
  return peak;
}

}  // namespace veltra::test
