// The journal is a list of absolute paths, each ended by a NUL byte (a file
// name may hold a line break, never a NUL); a staging folder's path ends
// with a "/". An entry is appended and synced before the temporary file or
// folder receives data; it is dropped by writing the rest of the list to a
// new file renamed over the journal.
#include "platform/SaveJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "platform/Folders.h"

namespace veltra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRandomPart = 6;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when `name` is `base` + "." + six letters or digits.
bool IsLibzipTempOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 1 + kRandomPart || name.substr(0, base.size()) != base) return false;
  if (name[base.size()] != '.') return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size() + 1), name.end(), IsAsciiAlnum);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<std::string> ReadEntries(const fs::path& journal) {
  std::vector<std::string> entries;
  const int fd = open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return entries;
  std::string bytes;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  std::size_t start = 0;
  // A last entry without its NUL was cut short by a crash while it was
  // appended: its file had not received data yet, and its path may be cut.
  for (std::size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    if (end > start) entries.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool WriteEntries(const fs::path& journal, const std::vector<std::string>& entries) {
  std::error_code ec;
  if (entries.empty()) return fs::remove(journal, ec) || !ec;
  fs::path next = journal;
  next += ".new";
  const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (const std::string& e : entries) ok = ok && WriteAll(fd, e) && WriteAll(fd, std::string_view("\0", 1));
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(next.c_str(), journal.c_str()) != 0) {
    fs::remove(next, ec);
    return false;
  }
  return true;
}

// Removes the file when it is a regular file of this user (never a link).
bool RemoveOwnFile(const fs::path& file) {
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
  return unlink(file.c_str()) == 0;
}

}  // namespace

bool IsStagingFolderName(std::string_view name) {
  constexpr std::string_view kPrefix = "$tmp_";
  return name.size() > kPrefix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
         name.find('/') == std::string_view::npos;
}

bool IsSaveTempName(std::string_view name) {
  // "." + something + "." + six letters or digits.
  if (name.size() < 1 + 1 + 1 + kRandomPart || name.front() != '.') return false;
  const std::string_view body = name.substr(1);
  const std::size_t dot = body.size() - kRandomPart - 1;
  if (body[dot] != '.' || dot == 0) return false;
  if (name.find('/') != std::string_view::npos) return false;
  return std::all_of(body.begin() + static_cast<std::ptrdiff_t>(dot + 1), body.end(), IsAsciiAlnum);
}

// The folder is opened without following a link, and its files are named
// relative to that descriptor, so that nothing outside it is reached
// whatever is renamed meanwhile.
bool RemoveStagingFolder(const fs::path& folder, const std::function<bool()>& stop) {
  if (!folder.is_absolute() || !IsStagingFolderName(folder.filename().string()) ||
      !IsPrivateFolder(folder.parent_path()))
    return false;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  // The listing gets a descriptor of its own; fd stays for the removals.
  const int listFd = dup(fd);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(listFd >= 0 ? fdopendir(listFd) : nullptr, closedir);
  if (!dir) {
    if (listFd >= 0) close(listFd);
    close(fd);
    return false;
  }
  std::vector<std::string> files;
  while (const dirent* item = readdir(dir.get())) {
    const std::string name = item->d_name;
    struct stat file {};
    if (name == "." || name == ".." || fstatat(fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(file.st_mode) && file.st_uid == geteuid()) files.push_back(name);
  }
  dir.reset();
  for (const std::string& name : files) {
    if (stop && stop()) {
      close(fd);
      return false;
    }
    unlinkat(fd, name.c_str(), 0);
  }
  close(fd);
  return rmdir(folder.c_str()) == 0;
}

TSaveJournalEntry::TSaveJournalEntry(fs::path journal, fs::path temp, TSaveJournalKind kind)
    : journal_(std::move(journal)) {
  if (journal_.empty() || temp.empty()) return;
  std::error_code ec;
  fs::path absolute = fs::absolute(temp, ec).lexically_normal();
  if (ec) return;
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  entry_ = absolute.string();
  if (kind == TSaveJournalKind::StagingFolder) entry_.push_back('/');
  const int fd = open(journal_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = entry_;
  line.push_back('\0');
  listed_ = WriteAll(fd, line) && fsync(fd) == 0;
  close(fd);
}

TSaveJournalEntry::~TSaveJournalEntry() {
  if (!listed_) return;
  std::vector<std::string> entries = ReadEntries(journal_);
  const auto it = std::find(entries.begin(), entries.end(), entry_);
  if (it != entries.end()) entries.erase(it);
  WriteEntries(journal_, entries);
}

std::vector<fs::path> SweepSaveJournal(const fs::path& journal) {
  std::vector<fs::path> removed;
  for (const std::string& entry : ReadEntries(journal)) {
    if (entry.size() > 1 && entry.back() == '/') {
      const fs::path folder(entry.substr(0, entry.size() - 1));
      if (RemoveStagingFolder(folder)) removed.push_back(folder);
      continue;
    }
    const fs::path temp(entry);
    const std::string name = temp.filename().string();
    if (!temp.is_absolute() || !IsSaveTempName(name)) continue;
    if (RemoveOwnFile(temp)) removed.push_back(temp);
    // libzip's own temporary file, written through ours.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(temp.parent_path().c_str()), closedir);
    if (!dir) continue;
    std::vector<fs::path> found;
    while (const dirent* item = readdir(dir.get()))
      if (IsLibzipTempOf(item->d_name, name)) found.push_back(temp.parent_path() / item->d_name);
    for (const fs::path& file : found)
      if (RemoveOwnFile(file)) removed.push_back(file);
  }
  std::error_code ec;
  fs::remove(journal, ec);
  // A journal being rewritten when the process died.
  fs::path next = journal;
  next += ".new";
  if (fs::is_regular_file(fs::symlink_status(next, ec))) fs::remove(next, ec);
  return removed;
}

}  // namespace veltra::platform
