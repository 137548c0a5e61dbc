// The documents, program and private temporary folders. The temporary folder
// is where every work folder is made, so it is checked with lstat and opened
// without following links: a link or a foreign folder planted at its name in a
// shared folder is never used.
#include "platform/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace veltra::platform {

namespace {

constexpr mode_t kPrivateMode = 0700;

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::filesystem::path FromQt(const QString& path) {
  return std::filesystem::path(path.toStdString());
}

// Makes `folder` (one level) with mode 0700 unless it exists, then accepts it
// only as a real folder owned by this user, tightened to 0700. The checks and
// the chmod act on one descriptor opened without following links, so the
// folder cannot be swapped for a link between them.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), kPrivateMode) != 0 && errno != EEXIST) return false;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (ok && (st.st_mode & 07777) != kPrivateMode) ok = fchmod(fd, kPrivateMode) == 0;
  close(fd);
  return ok;
}

// A folder others share safely: nobody else can write to it, or the sticky
// bit keeps them from removing or renaming what this user makes in it.
bool IsSafeSharedFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersWrite || (st.st_mode & S_ISVTX) != 0;
}

std::optional<std::filesystem::path> CacheTempFolder() {
  std::filesystem::path cache =
      FromQt(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
  if (cache.empty()) {
    const std::filesystem::path home = HomeFolder();
    if (home.empty()) return std::nullopt;
    cache = home / ".cache";
  }
  std::error_code ec;
  std::filesystem::create_directories(cache, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path app = cache / "Veltra";
  const std::filesystem::path tmp = app / "tmp";
  if (!MakePrivateFolder(app) || !MakePrivateFolder(tmp)) return std::nullopt;
  return tmp;
}

}  // namespace

std::filesystem::path DocumentsFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty()) return FromQt(docs);
  const std::filesystem::path home = HomeFolder();
  return home.empty() ? std::filesystem::path() : home / "Documents";
}

std::filesystem::path ProgramFolder() {
  if (QCoreApplication::instance()) return FromQt(QCoreApplication::applicationDirPath());
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (folder.empty() || lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::filesystem::path> PrivateTempFolder() {
  const char* env = std::getenv("TMPDIR");
  if (env && *env) {
    const std::filesystem::path tmpdir(env);
    if (IsPrivateFolder(tmpdir)) return tmpdir;
    if (IsSafeSharedFolder(tmpdir)) {
      const std::filesystem::path own = tmpdir / ("veltra-" + std::to_string(geteuid()));
      if (MakePrivateFolder(own)) return own;
    }
    // A $TMPDIR that is missing, unsafe, or holds something foreign at our
    // name: the folder in the user's cache serves instead.
  }
  return CacheTempFolder();
}

bool RecreateFolderIn(const std::filesystem::path& base, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Backslashes too: these names come from files written on Windows, where
  // a backslash separates folders.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  if (!IsPrivateFolder(base)) return false;
  const std::filesystem::path folder = base / std::string(name);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // removes a link itself, never what it points to
  if (ec) return false;
  return mkdir(folder.c_str(), kPrivateMode) == 0;
}

}  // namespace veltra::platform
