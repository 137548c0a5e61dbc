// File reading and atomic file replacement for the record stores.
#include "shared/RecordStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace veltra::rec {

namespace {

std::string Describe(const std::string& what, const std::filesystem::path& fileName, int error) {
  std::string text = what + " \"" + fileName.string() + "\"";
  if (error != 0) text += ". " + std::string(std::strerror(error));
  return text;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked: 4096 of 10000 leaves done at 4096, and the next turn
    // offers the remaining 5904.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> ReadStoreFile(const std::filesystem::path& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EStreamError(Describe("Cannot open file", fileName, errno));
  std::error_code ec;
  // Opening a folder for reading can succeed on Linux, so it is turned away here; the error_code
  // overload keeps the test itself from throwing.
  if (std::filesystem::is_directory(fileName, ec))
    throw EStreamError(Describe("Cannot open file", fileName, EISDIR));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw EStreamError(Describe("Cannot read file", fileName, 0));
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxStreamSize) throw EStreamError(Describe("File too large", fileName, 0));
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  // An empty file skips the read and gives an empty vector; a file that shrank after it was
  // measured fails here instead of returning a zero-filled tail.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw EStreamError(Describe("Cannot read file", fileName, 0));
  return bytes;
}

void WriteStoreFile(const std::filesystem::path& fileName, std::span<const uint8_t> bytes) {
  // A new file beside the target, so the rename stays on one file system.
  int fd = -1;
  std::filesystem::path temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = fileName;
    // For a target a.evt and process 42 the names tried are a.evt.~42.0.tmp, a.evt.~42.1.tmp and
    // so on; O_EXCL makes open fail on a name already taken.
    temp += ".~" + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EStreamError(Describe("Cannot create file", fileName, errno));

  // Flushed to disk before the rename, so the target's name is not given to data still only in
  // memory.
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeError = written ? 0 : errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    throw EStreamError(Describe("Cannot write file", fileName, written ? errno : writeError));
  }
  if (::rename(temp.c_str(), fileName.c_str()) != 0) {
    // Kept because unlink may change errno.
    const int error = errno;
    ::unlink(temp.c_str());
    throw EStreamError(Describe("Cannot create file", fileName, error));
  }
}

}  // namespace veltra::rec
