// THttpClient: blocking HEAD and GET requests for a worker thread (the
// update checks, the player's web-launch download). Only http and https
// addresses are asked, redirects only to http or https, the status is
// checked, and every request ends within its connect and total time-outs.
// A body goes to memory under a cap, or to a file that appears under its
// own name only when it arrived whole; a file's body is streamed through a
// bounded buffer (GetToFile bounds it when the options do not).
//
// A client is used on the thread that made it; Cancel may be called from
// any thread and is a request to that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QUrl;

namespace veltra::platform {

enum class THttpError {
  None,
  BadAddress,  // not an http or https address
  Connect,     // refused, unreachable, name not found
  Timeout,     // connect or total time-out
  Status,      // an answer other than 2xx
  TooLarge,    // the body passed the cap
  Short,       // fewer bytes than the answer announced
  Redirect,    // a redirect elsewhere than http or https, or too many
  File,        // the target file could not be written
  Cancelled,
  Stalled,  // nothing arrived for the stall time-out
  Network,  // any other failure of the link or the answer
};

struct THttpOptions {
  int ConnectTimeoutMs = 10000;
  int TotalTimeoutMs = 10000;
  std::int64_t MaxBodyBytes = -1;  // -1: no cap
  // The most of the body held in memory between the socket and the sink
  // (0: no bound). With a bound the link is read only as fast as the sink
  // takes the bytes, so a fast server cannot fill the memory.
  std::int64_t ReadBufferBytes = 0;
  // Ends a request with Stalled when no byte arrived for this long (0: no
  // stall time-out).
  int StallTimeoutMs = 0;
};

struct THttpResult {
  THttpError Error = THttpError::None;
  int Status = 0;                   // the final answer's status, 0 when none came
  std::int64_t ContentLength = -1;  // announced length, -1 when none
  std::int64_t Received = 0;        // body bytes received
  std::string Detail;               // English, for the trace
  [[nodiscard]] bool Ok() const { return Error == THttpError::None; }
};

// True for an http or https address with a host.
[[nodiscard]] bool IsHttpAddress(const QUrl& url);

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  [[nodiscard]] THttpResult Head(const QUrl& url, const THttpOptions& options);
  // The body into `body` (emptied first).
  [[nodiscard]] THttpResult Get(const QUrl& url, const THttpOptions& options, std::string& body);
  // The body into `target`: written as a temporary file beside it and
  // renamed over it only when the answer was 2xx and whole; on any failure
  // the temporary file is removed and `target` is left as it was.
  // `progress` (bytes so far, announced total or -1) runs on this thread.
  using TProgress = std::function<void(std::int64_t, std::int64_t)>;
  [[nodiscard]] THttpResult GetToFile(const QUrl& url, const THttpOptions& options,
                                      const std::filesystem::path& target, const TProgress& progress = {});

  // Ends the running request, and every later one, with Cancelled.
  void Cancel();
  [[nodiscard]] bool Cancelled() const { return cancelled_.load(); }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace veltra::platform
