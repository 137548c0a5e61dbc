// TTcpClient: a blocking IPv4 TCP connection for a worker thread (the
// contents upload). Connects within a time-out, reads exact lengths without
// ever dropping the bytes of a read that timed out, writes a packet with one
// write, and streams a file of a known length with progress.
//
// The socket belongs to the thread that made the client; Cancel may be
// called from any thread and is a request to that thread: the running and
// every later call ends with Cancelled and the connection is closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace veltra::platform {

enum class TTcpStatus {
  Ok,
  Timeout,    // nothing complete within the time; nothing was consumed
  Closed,     // the peer closed, or the link broke
  Refused,    // the connect failed (refused, no route, name not found)
  Cancelled,
  FileShort,  // the file ended before the length announced
  FileError,  // the file could not be opened or read
};

class TTcpClient {
 public:
  TTcpClient();
  ~TTcpClient();
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  // host: an IPv4 address or a name that resolves to one.
  [[nodiscard]] TTcpStatus Connect(const std::string& host, std::uint16_t port, int timeoutMs);
  [[nodiscard]] bool IsOpen() const;
  void Close();

  // Fills `out` only when all of its bytes have arrived; bytes of an
  // incomplete read stay buffered for the next call.
  [[nodiscard]] TTcpStatus ReadExact(std::span<std::uint8_t> out, int timeoutMs);
  // Bytes received and not yet read.
  [[nodiscard]] std::int64_t Buffered() const;

  // One write of all the bytes; returns when they have left, the link
  // broke or the time is up.
  [[nodiscard]] TTcpStatus Write(std::span<const std::uint8_t> bytes, int timeoutMs);

  // Streams the first `count` bytes of the file in pieces of PieceSize,
  // keeping at most a few pieces queued; `progress` (bytes written so far)
  // runs after every piece. A piece may wait `stallMs` for the peer to take
  // data. A file shorter than `count` ends with FileShort.
  using TProgress = std::function<void(std::int64_t)>;
  [[nodiscard]] TTcpStatus WriteFile(const std::filesystem::path& file, std::int64_t count, int stallMs,
                                     const TProgress& progress);
  static constexpr std::int64_t PieceSize = 256 * 1024;

  void Cancel();
  [[nodiscard]] bool Cancelled() const { return cancelled_.load(); }

 private:
  [[nodiscard]] TTcpStatus Flush(std::int64_t leave, int timeoutMs);
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace veltra::platform
