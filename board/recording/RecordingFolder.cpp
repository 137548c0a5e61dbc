/*
 * Keeps one directory per recording and uses an flock on a file inside it to tell a running
 * recording from one left behind. Create makes the directory and takes its lock, Adopt does the
 * same for a directory that already exists, and KeepFiles then fills its Pages directory. Both
 * begin with Close, which drops the lock and forgets the path, so one object holds at most one
 * folder. FindInterruptedRecordings probes the same lock from outside; the kernel releases an
 * flock when its process ends, so the folder of a killed board can be taken.
 */
#include "board/recording/RecordingFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/uOutsideName.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// A separator or ".." in a name would lead KeepFiles out of its source folder or out of Pages.
bool IsPlainName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find(u'/') == std::u16string::npos &&
         name.find(u'\\') == std::u16string::npos;
}

// Opens and locks the folder's lock file; -1 when another process holds it.
int LockFolder(const fs::path& folder) {
  const fs::path lock = folder / kRecordingLockName;
  // O_NOFOLLOW makes a symbolic link under the lock's name fail. O_CLOEXEC keeps a program started
  // later from inheriting the descriptor and holding the lock after the board has gone.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // LOCK_NB answers at once instead of waiting. The lock belongs to this one open, so a second
  // open in the same process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Something that is not a folder (a plain file, a FIFO, a link to no
// folder) standing where the recordings' folder goes is renamed beside it,
// whole, so that recording works again and nothing is lost. A name already
// taken is never replaced.
bool MoveAsideFromRoot(const fs::path& root, std::string& error) {
  struct stat followed {};
  // stat follows links, so a link to a directory is accepted as the root; lstat below still sees a
  // link that leads nowhere.
  if (::stat(root.c_str(), &followed) == 0 && S_ISDIR(followed.st_mode)) return true;
  struct stat own {};
  if (::lstat(root.c_str(), &own) != 0) return true;  // nothing there: it is made below
  int why = EEXIST;
  // For a root "rec" this tries rec.moved-aside, then rec.moved-aside-2 up to -99. Only a taken
  // name leads to the next one; any other error ends the loop and becomes the reason.
  for (int n = 1; n < 100 && why == EEXIST; ++n) {
    fs::path aside = root;
    aside += ".moved-aside" + (n > 1 ? "-" + std::to_string(n) : std::string());
    if (::renameat2(AT_FDCWD, root.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    why = errno;
  }
  error = "Cannot make the folder for recordings " + root.string() + ": " +
          (why == EEXIST ? std::string("a file stands in its place") : std::string(std::strerror(why)));
  return false;
}

}  // namespace

TRecordingFolder::~TRecordingFolder() {
  Close();
}

bool TRecordingFolder::Create(const fs::path& root, const std::u16string& name, std::string& error) {
  Close();
  if (!MoveAsideFromRoot(root, error)) return false;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) {
    error = "Cannot make the folder for recordings " + root.string() + ": " +
            (ec == std::errc::not_a_directory || ec == std::errc::file_exists
                 ? std::string("a file stands in its place")
                 : ec.message());
    return false;
  }
  ::chmod(root.c_str(), 0700);
  // Tries the plain name, then name_1 to name_99. mkdir itself is the test for a free name, so two
  // boards that start together cannot get the same folder.
  for (int n = 0; n < 100; ++n) {
    fs::path folder = root / fs::path(name);
    if (n > 0) folder += "_" + std::to_string(n);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error = "Cannot make the recording folder " + folder.string() + ": " + std::strerror(errno);
      return false;
    }
    if (::mkdir((folder / kRecordingPagesName).c_str(), 0700) != 0) {
      error = "Cannot make the recording folder " + folder.string() + ": " + std::strerror(errno);
      fs::remove_all(folder, ec);
      return false;
    }
    FLock = LockFolder(folder);
    if (FLock < 0) {
      error = "Cannot lock the recording folder " + folder.string() + ": " + std::strerror(errno);
      fs::remove_all(folder, ec);
      return false;
    }
    FPath = folder;
    FKept.clear();
    return true;
  }
  error = "No free name for the recording folder in " + root.string();
  return false;
}

bool TRecordingFolder::Adopt(const fs::path& folder) {
  Close();
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is refused.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
  FLock = LockFolder(folder);
  if (FLock < 0) return false;
  FPath = folder;
  FKept.clear();
  // Files already in Pages count as kept, so KeepFiles will not put them there again.
  for (const auto& entry : fs::directory_iterator(PagesFolder(), ec))
    FKept.insert(PathText(entry.path().filename()));
  return true;
}

bool TRecordingFolder::KeepFiles(const fs::path& from, const std::vector<std::u16string>& names,
                                 std::string& error) {
  if (!Open()) return false;
  for (const std::u16string& name : names) {
    if (!IsPlainName(name) || FKept.count(name)) continue;
    const fs::path source = from / fs::path(name);
    const fs::path target = PagesFolder() / fs::path(name);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) continue;
    // A hard link cannot be made over an existing name.
    fs::remove(target, ec);
    // The board never writes into a page file once it is made, so a second
    // name for it is as good as a copy, and costs nothing.
    fs::create_hard_link(source, target, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        fs::remove(target, ec);
        error = "Cannot keep " + source.string() + " with the recording: " + ec.message();
        return false;
      }
    }
    FKept.insert(name);
  }
  return true;
}

void TRecordingFolder::Discard() {
  // Copied first because Close clears FPath; with no folder open the path is empty and nothing is
  // deleted.
  const fs::path folder = FPath;
  Close();
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
}

void TRecordingFolder::Close() {
  if (FLock >= 0) {
    ::flock(FLock, LOCK_UN);
    ::close(FLock);
  }
  FLock = -1;
  FPath.clear();
  FKept.clear();
}

std::vector<fs::path> FindInterruptedRecordings(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    std::error_code e;
    if (!entry.is_directory(e) || entry.is_symlink(e)) continue;
    if (!fs::is_regular_file(entry.path() / kRecordingJournalName, e)) continue;
    // Held: a board that records right now.
    const int fd = LockFolder(entry.path());
    if (fd < 0) continue;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::uint64_t> FreeBytesAt(const fs::path& folder) {
  fs::path at = folder;
  std::error_code ec;
  // The parent of "/" is "/" itself, which ends the climb. A relative path with no existing part
  // ends up empty and gives no answer.
  while (!at.empty() && !fs::exists(at, ec)) {
    const fs::path parent = at.parent_path();
    if (parent == at) break;
    at = parent;
  }
  struct statvfs s {};
  if (at.empty() || ::statvfs(at.c_str(), &s) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes.
  return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

}  // namespace veltra
