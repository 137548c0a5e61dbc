#include "shared/uDocumentKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace veltra {

namespace {

constexpr std::size_t kNameLengthAt = 26;
constexpr std::size_t kNameAt = 30;
constexpr char kLocalHeader[] = "PK\x03\x04";

// Closes the descriptor however the read ends.
struct TFd {
  int Fd = -1;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

TDocumentKind DocumentKindOfHead(std::span<const std::uint8_t> head) {
  if (head.size() < kDocumentKindBytes) return TDocumentKind::dkNone;
  if (std::memcmp(head.data(), kLocalHeader, 4) != 0) return TDocumentKind::dkNone;
  const unsigned nameLength = head[kNameLengthAt] | (unsigned{head[kNameLengthAt + 1]} << 8);
  if (nameLength != 7) return TDocumentKind::dkNone;
  const auto* name = reinterpret_cast<const char*>(head.data() + kNameAt);
  if (std::memcmp(name, "VLP.dat", 7) == 0) return TDocumentKind::dkProject;
  if (std::memcmp(name, "VLT.dat", 7) == 0) return TDocumentKind::dkLesson;
  return TDocumentKind::dkNone;
}

TDocumentKind DocumentKindOfFile(const std::filesystem::path& file) {
  // Opened without waiting (a FIFO would block an open for reading until a
  // writer came), then looked at through the descriptor itself, so that a
  // file swapped in between cannot be read in its place.
  TFd fd{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (fd.Fd < 0) return TDocumentKind::dkNone;
  struct stat st {};
  if (::fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return TDocumentKind::dkNone;
  std::array<std::uint8_t, kDocumentKindBytes> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.Fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return DocumentKindOfHead(std::span<const std::uint8_t>(head.data(), got));
}

}  // namespace veltra
