/*
 * Text lists are read whole and cut into lines, while record files pass through one reused buffer
 * to a callback. The record walk measures the file first and derives the count of whole records
 * from its size. It then fills and hands on one slice at a time, so a later failure can follow
 * slices already delivered.
 */
#include "player/uContentsFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/CodePage.h"
#include "shared/RecordStorage.h"

namespace veltra::player {

std::vector<std::u16string> ReadTextList(const std::filesystem::path& file, int codePage) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EStreamError("Cannot open file " + file.string());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EStreamError("Cannot read file " + file.string());
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Blank lines stay as empty entries, but a final newline adds none: "a\n\nb\n" gives "a", "" and
  // "b".
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(platform::FromCodePage(line, codePage));
    start = end + 1;
  }
  return lines;
}

namespace {

std::string Describe(const std::string& what, const std::filesystem::path& file, int error) {
  std::string text = what + " \"" + file.string() + "\"";
  if (error != 0) text += ". " + std::string(std::strerror(error));
  return text;
}

}  // namespace

void ReadRecordSlices(const std::filesystem::path& file, std::size_t recordSize,
                      const std::function<void(const std::uint8_t*, std::size_t)>& slice) {
  if (recordSize == 0) return;
  std::error_code ec;
  // Opening a directory read-only succeeds on POSIX, so it is refused here.
  if (std::filesystem::is_directory(file, ec)) throw EStreamError(Describe("Cannot open file", file, EISDIR));
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EStreamError(Describe("Cannot open file", file, errno));
  // Closes the descriptor on every exit, including an exception from slice.
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0 || ::lseek(fd, 0, SEEK_SET) != 0) throw EStreamError(Describe("Cannot read file", file, errno));
  if (size > rec::kMaxStreamSize) throw EStreamError(Describe("File too large", file, 0));
  std::size_t left = static_cast<std::size_t>(size) / recordSize;
  // Records of 100 bytes go 2621 to a slice; one larger than 256 KiB still goes alone.
  const std::size_t perSlice = std::max<std::size_t>(1, (std::size_t{256} << 10) / recordSize);
  std::vector<std::uint8_t> bytes(std::min(left, perSlice) * recordSize);
  while (left > 0) {
    const std::size_t count = std::min(left, perSlice);
    const std::size_t want = count * recordSize;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::read(fd, bytes.data() + got, want - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended before its measured size; errno is then stale and left out.
      if (n <= 0) throw EStreamError(Describe("Cannot read file", file, n < 0 ? errno : 0));
      got += static_cast<std::size_t>(n);
    }
    // The next round overwrites these bytes, so the callback must not keep the pointer.
    slice(bytes.data(), count);
    left -= count;
  }
}

}  // namespace veltra::player
