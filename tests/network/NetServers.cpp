/*
 * Runs small loopback servers inside the test process, so clients can be tested against chosen
 * answers and failures. The HTTP and upload servers share one pattern: an accept thread hands each
 * connection to a worker thread, which reads a whole request or packet, records it under lock_ and
 * then answers. Waits for input poll the stop flag, and the destructors set it, join the accept
 * thread and then join the workers. Refused and hanging connects need no threads, since the state
 * of the listening socket alone produces them.
 */
#include "NetServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace veltra::test {

namespace {

// Binds to port 0, so the system picks a free port and tests running side by side do not collide.
// The chosen port comes back through `port`, and the caller owns the returned descriptor. Throws
// when the socket cannot be made, bound or listened on.
int ListenLoopback(int backlog, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0)
    throw std::runtime_error("bind/listen");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // The port is known only after the bind, so it is taken from what getsockname wrote into `a`,
  // converted from network byte order.
  port = ntohs(a.sin_port);
  return fd;
}

// Waits for the socket to be readable; false when `stop` turned true.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms limit bounds how long a set stop flag goes unnoticed; a poll without a limit would
    // block the join in the destructors.
    const int r = ::poll(&p, 1, 50);
    // Poll also reports a hang-up or socket error this way. The recv that follows then returns
    // zero or less and ends the read.
    if (r > 0) return true;
    if (r < 0) return false;
  }
  return false;
}

// Reads exactly n bytes; false on end, error or stop.
bool RecvExact(int fd, char* out, std::size_t n, const std::atomic<bool>& stop) {
  std::size_t got = 0;
  while (got < n) {
    if (!WaitReadable(fd, stop)) return false;
    // TCP may deliver a packet in pieces, so each recv asks only for what is missing and writes
    // behind what has already come.
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// The thread keeps a reference to `stop`, so the flag has to outlive it; the server destructors
// join the thread before their members go. `serve` runs on the accept thread and must return
// quickly, or later connections wait in the queue.
template <typename Serve>
std::thread AcceptLoop(int listenFd, const std::atomic<bool>& stop, Serve serve) {
  return std::thread([listenFd, &stop, serve] {
    while (WaitReadable(listenFd, stop)) {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd >= 0) serve(fd);
    }
  });
}

}  // namespace

bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
    // would by default end the whole test process when a client hangs up.
    const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return false;
    sent += static_cast<std::size_t>(r);
  }
  return true;
}

// ---------------------------------------------------------------- HTTP

THttpTestServer::THttpTestServer(THandler handler) : handler_(std::move(handler)) {
  listen_ = ListenLoopback(16, port_);
  // Started last, when listen_ and port_ are set, because connections may arrive at once. Each
  // gets its own worker, so a slow handler does not hold up other clients.
  acceptor_ = AcceptLoop(listen_, stop_, [this](int fd) {
    std::lock_guard lock(lock_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  });
}

// The order matters. After the accept thread is joined no new worker can appear, so the swapped
// list is complete. The workers are joined without holding lock_, because a worker may still need
// it to record its request and would otherwise deadlock with the join.
THttpTestServer::~THttpTestServer() {
  stop_ = true;
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(lock_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  ::close(listen_);
}

std::string THttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<THttpRequest> THttpTestServer::Requests() const {
  std::lock_guard lock(lock_);
  return requests_;
}

int THttpTestServer::RequestCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(requests_.size());
}

// The length is taken from `body`, so a deliberately false length has to be written by hand. Every
// line in extraHeaders needs its own line end, since the one added after them is the blank line
// that closes the head.
std::string THttpTestServer::Answer(int status, const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Collects bytes up to the blank line, records the request, runs the handler and closes. The loop
// returns at the end of its first pass, so one request is answered per connection.
void THttpTestServer::Serve(int fd) {
  // A connection may carry several requests (the client keeps it open).
  std::string buffer;
  while (true) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      if (!WaitReadable(fd, stop_)) {
        ::close(fd);
        return;
      }
      const ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
      if (r <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(r));
    }
    THttpRequest request;
    request.Head = buffer.substr(0, end + 4);
    buffer.erase(0, end + 4);
    // For "GET /old HTTP/1.1" the spaces are at 3 and 8, so Method is the first 3 characters and
    // Path is the 4 from offset 4, "/old".
    const auto sp1 = request.Head.find(' ');
    const auto sp2 = request.Head.find(' ', sp1 + 1);
    request.Method = request.Head.substr(0, sp1);
    request.Path = request.Head.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard lock(lock_);
      // Recorded before the handler runs, so a test can wait for RequestCount() and know that the
      // answer is under way, even one that takes minutes. The handler itself runs without lock_,
      // which keeps the counters readable meanwhile.
      requests_.push_back(request);
    }
    handler_(fd, request, stop_);
    // Every answer says "Connection: close".
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return;
  }
}

// Takes a port from the system and closes the listener again, so the number is valid but nothing
// accepts on it.
std::uint16_t RefusedPort() {
  std::uint16_t port = 0;
  const int fd = ListenLoopback(1, port);
  ::close(fd);
  return port;
}

TNeverAcceptingServer::TNeverAcceptingServer() {
  listen_ = ListenLoopback(0, port_);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port_);
  // Connections that are never accepted fill the queue; later SYNs are
  // dropped, so a new connect neither succeeds nor is refused.
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hang the
    // constructor itself.
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers_.push_back(c);
  }
  ::usleep(0);
}

TNeverAcceptingServer::~TNeverAcceptingServer() {
  for (int c : fillers_) ::close(c);
  ::close(listen_);
}

// ---------------------------------------------------------------- upload

std::string UploadPacketBytes(std::uint8_t command, std::int32_t value, const std::u16string& text) {
  // The layout is 1 command byte, 4 value bytes with the lowest first, and 510 bytes for 255
  // UTF-16 units, together 515. A value of 300 is stored as 2C 01 00 00. Longer text is cut at 255
  // units and shorter text is followed by zeros.
  std::string p(515, '\0');
  p[0] = static_cast<char>(command);
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  for (std::size_t i = 0; i < text.size() && i < 255; ++i) {
    p[5 + 2 * i] = static_cast<char>(text[i] & 0xFF);
    p[6 + 2 * i] = static_cast<char>(text[i] >> 8);
  }
  return p;
}

TUploadTestServer::TUploadTestServer(TOptions options) : options_(std::move(options)) {
  listen_ = ListenLoopback(16, port_);
  acceptor_ = AcceptLoop(listen_, stop_, [this](int fd) {
    std::lock_guard lock(lock_);
    ++connections_;
    // The newest connection becomes the target of SendPacket, replacing an earlier one even if
    // that is still open.
    client_ = fd;
    workers_.emplace_back([this, fd] { Serve(fd); });
  });
}

TUploadTestServer::~TUploadTestServer() {
  stop_ = true;
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(lock_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  ::close(listen_);
}

std::string TUploadTestServer::Received() const {
  std::lock_guard lock(lock_);
  return received_;
}
std::string TUploadTestServer::File() const {
  std::lock_guard lock(lock_);
  return file_;
}
bool TUploadTestServer::FileComplete() const {
  std::lock_guard lock(lock_);
  return fileComplete_;
}
bool TUploadTestServer::ClientClosed() const {
  std::lock_guard lock(lock_);
  return clientClosed_;
}
int TUploadTestServer::Connections() const {
  std::lock_guard lock(lock_);
  return connections_;
}

void TUploadTestServer::SendPacket(std::uint8_t command, std::int32_t value, const std::u16string& text) {
  int fd;
  {
    std::lock_guard lock(lock_);
    // The descriptor is copied under the lock and used after its release, so a send that blocks
    // does not stop Serve from recording. With no client it is -1 and nothing is sent.
    fd = client_;
  }
  if (fd >= 0) SendAll(fd, UploadPacketBytes(command, value, text));
}

void TUploadTestServer::Serve(int fd) {
  auto keep = [this](const char* bytes, std::size_t n) {
    std::lock_guard lock(lock_);
    received_.append(bytes, n);
  };
  // Runs on every way out of Serve, also when the server itself hangs up or stops. client_ is
  // cleared only if it still names this connection, so that a newer one stays reachable.
  auto closed = [this, fd] {
    std::lock_guard lock(lock_);
    clientClosed_ = true;
    if (client_ == fd) client_ = -1;
    ::close(fd);
  };
  char packet[515];
  while (RecvExact(fd, packet, sizeof packet, stop_)) {
    keep(packet, sizeof packet);
    const auto command = static_cast<std::uint8_t>(packet[0]);
    std::int32_t value = 0;
    // Copied with memcpy because offset 1 is not aligned for a 32-bit integer.
    std::memcpy(&value, packet + 1, 4);
    switch (command) {
      case 3:
        if (options_.AcceptLogin) {
          SendAll(fd, UploadPacketBytes(4, 0, options_.DisplayName));
        } else {
          SendAll(fd, UploadPacketBytes(5, 0, u""));
        }
        break;
      case 6:
        SendAll(fd, UploadPacketBytes(6, 0, u""));
        for (const auto& s : options_.Subjects) SendAll(fd, UploadPacketBytes(7, 0, s));
        break;
      case 8:
        if (options_.Ready) SendAll(fd, UploadPacketBytes(8, 0, u""));
        break;
      // `value` is the file's length. Four more bytes and then the raw file follow the packet,
      // outside the 515-byte framing, so they have to be consumed here or the next packet would
      // start in the wrong place.
      case 10: {
        char count[4];
        if (!RecvExact(fd, count, 4, stop_)) break;
        keep(count, 4);
        // With StallAfter 1000 and a file of 5000, 1000 bytes are read, the thread waits for
        // Resume() and then reads the other 4000. A stall point at or past the file's end has no
        // effect.
        if (options_.StallAfter >= 0 && options_.StallAfter < value) {
          std::string part(static_cast<std::size_t>(options_.StallAfter), '\0');
          if (!part.empty() && !RecvExact(fd, part.data(), part.size(), stop_)) {
            closed();
            return;
          }
          keep(part.data(), part.size());
          // Reads nothing more until resumed: the client's sends back up.
          while (!stop_ && !resume_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          std::string rest(static_cast<std::size_t>(value - options_.StallAfter), '\0');
          // If stop_ ended the wait instead of Resume(), this read fails at once and the file is
          // not marked complete.
          const bool whole = RecvExact(fd, rest.data(), rest.size(), stop_);
          if (whole) {
            std::lock_guard lock(lock_);
            file_ = part + rest;
            fileComplete_ = true;
          }
          closed();
          return;
        }
        std::string file;
        // With HangUpAfter 1000 and a file of 5000 the limit is 1000, and the connection is cut
        // after those bytes. With 9000 the limit stays 5000 and the upload completes. A negative
        // length gives an empty buffer.
        const std::int64_t limit =
            options_.HangUpAfter >= 0 ? std::min<std::int64_t>(options_.HangUpAfter, value) : value;
        file.resize(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
        if (limit > 0 && !RecvExact(fd, file.data(), file.size(), stop_)) {
          closed();
          return;
        }
        if (limit < value) {
          // The server hangs up in the middle of the file.
          ::shutdown(fd, SHUT_RDWR);
          closed();
          return;
        }
        {
          // The bytes and the flag change under one lock, so whoever sees FileComplete() also gets
          // the whole File(). Packet 11 goes out afterwards, so a client that has it can rely on
          // both.
          std::lock_guard lock(lock_);
          received_ += file;
          file_ = file;
          fileComplete_ = true;
        }
        if (options_.ConfirmFile) SendAll(fd, UploadPacketBytes(11, 0, u""));
        break;
      }
      default:
        break;
    }
  }
  closed();
}

}  // namespace veltra::test
