// Servers on 127.0.0.1 that the network tests start in their own process:
// an HTTP responder whose answer per request a test chooses (good, slow,
// garbage, truncated, redirecting ...), an upload-protocol server that plays
// the contents server, a port that refuses and one that never accepts.
// Each runs on threads of its own, so that a client blocking on the test's
// thread still gets its answers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltra::test {

// Writes all bytes to the socket; false when the peer went.
bool SendAll(int fd, const std::string& bytes);

struct THttpRequest {
  std::string Method, Path;
  std::string Head;  // the whole request head
};

class THttpTestServer {
 public:
  // The handler writes the answer to fd (raw bytes) and returns; the
  // connection is closed after it. `stop` turns true when the server ends.
  using THandler = std::function<void(int fd, const THttpRequest&, const std::atomic<bool>& stop)>;
  explicit THttpTestServer(THandler handler);
  ~THttpTestServer();

  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& path) const;
  std::vector<THttpRequest> Requests() const;
  int RequestCount() const;

  // Ready-made answers.
  static std::string Answer(int status, const std::string& body, const std::string& extraHeaders = {});

 private:
  void Serve(int fd);
  THandler handler_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex lock_;  // guards requests_ and workers_
  std::vector<THttpRequest> requests_;
  std::vector<std::thread> workers_;
};

// A port with nothing listening: connects are refused.
std::uint16_t RefusedPort();

// A listening socket whose backlog is full and that never accepts: a
// connect to it hangs until the client gives up.
class TNeverAcceptingServer {
 public:
  TNeverAcceptingServer();
  ~TNeverAcceptingServer();
  std::uint16_t Port() const { return port_; }

 private:
  int listen_ = -1;
  std::vector<int> fillers_;
  std::uint16_t port_ = 0;
};

// The contents server: answers a login, sends subjects, takes a file.
class TUploadTestServer {
 public:
  struct TOptions {
    bool AcceptLogin = true;
    std::u16string DisplayName = u"Ms Kim";
    std::vector<std::u16string> Subjects = {u"12;Mathematics", u"7;History;modern"};
    bool ConfirmFile = true;       // answer 11 once the file is whole
    std::int64_t HangUpAfter = -1;  // close after this many file bytes (-1: never)
    bool Ready = true;              // answer 8 with 8
    std::int64_t StallAfter = -1;   // stop reading after this many file bytes until Resume
  };
  explicit TUploadTestServer(TOptions options);
  ~TUploadTestServer();

  std::uint16_t Port() const { return port_; }
  // Every byte the board sent, in order.
  std::string Received() const;
  // The file bytes of the last upload once it was whole.
  std::string File() const;
  bool FileComplete() const;
  bool ClientClosed() const;
  int Connections() const;
  // A server stalled in a file reads on.
  void Resume() { resume_ = true; }
  // Sends one packet to the client of the last connection.
  void SendPacket(std::uint8_t command, std::int32_t value, const std::u16string& text);

 private:
  void Serve(int fd);
  TOptions options_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> resume_{false};
  std::thread acceptor_;
  mutable std::mutex lock_;  // guards everything below
  std::string received_, file_;
  bool fileComplete_ = false, clientClosed_ = false;
  int connections_ = 0;
  int client_ = -1;
  std::vector<std::thread> workers_;
};

std::string UploadPacketBytes(std::uint8_t command, std::int32_t value, const std::u16string& text);

}  // namespace veltra::test
