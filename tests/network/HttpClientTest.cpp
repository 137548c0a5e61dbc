// The HTTP and TCP clients against servers that misbehave: each call ends
// within its time-out with its own error, and a download never leaves a
// partial file or touches the file it would replace.
#include "NetServers.h"

#include "platform/HttpClient.h"
#include "platform/TcpClient.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::THttpClient;
using platform::THttpError;
using platform::THttpOptions;
using platform::TTcpClient;
using platform::TTcpStatus;

// It is longer than the one-second gap between the bytes that Slow sends, so a limit on silence
// alone would not end the slow case.
constexpr int kTimeoutMs = 1500;
// What a busy machine may add to a time-out before the call returns.
constexpr qint64 kSlackMs = 8000;

// The directory iterator gives no fixed order, so the result can be compared directly only while
// the folder holds at most one entry, as the tests here expect.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// With a null Handler, Url is either a literal address or one of the words "refused" and "never",
// which the test body swaps for an address whose port is known only at run time. Name becomes part
// of both the folder and the test name, so it has to be unique.
struct HostileCase {
  const char* Name;
  THttpTestServer::THandler Handler;  // null: the URL is given
  std::string Url;                    // for cases without a server
  THttpError Expected;
};

// Sends one byte and then sleeps 20 times 50 ms, so the promised 100 bytes take about 100 seconds,
// far past the limits the tests set. The second is cut into short sleeps so that `stop` is seen
// within about 50 ms and the server's destructor is not held up in its join.
void Slow(int fd, const THttpRequest&, const std::atomic<bool>& stop) {
  SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
  for (int i = 0; i < 100 && !stop; ++i) {
    // A failed send means the client has gone, so the handler ends early instead of sleeping
    // through the remaining bytes.
    if (!SendAll(fd, "x")) return;
    for (int k = 0; k < 20 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

class HostileServer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileServer, EndsWithinItsTimeOutAndLeavesTheTargetAlone) {
  const HostileCase& c = GetParam();
  // Both servers are held at test scope, since the address built below is good only while its
  // server lives. At most one is created, and a case with a literal address creates neither.
  std::unique_ptr<THttpTestServer> server;
  std::unique_ptr<TNeverAcceptingServer> never;
  std::string url = c.Url;
  if (c.Handler) {
    server = std::make_unique<THttpTestServer>(c.Handler);
    url = server->Url("/lesson.vlt");
  } else if (url == "never") {
    never = std::make_unique<TNeverAcceptingServer>();
    url = "http://127.0.0.1:" + std::to_string(never->Port()) + "/lesson.vlt";
  } else if (url == "refused") {
    url = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/lesson.vlt";
  }
  const fs::path folder = FreshDir(std::string("hostile-") + c.Name);
  const fs::path target = folder / "lesson.vlt";
  // The target exists beforehand, so a failing download that replaced, emptied or deleted it would
  // show up in the checks at the end.
  WriteFile(target, "the earlier lesson");

  THttpClient http;
  QElapsedTimer clock;
  clock.start();
  // The last option caps the body at 1000 bytes. That is below the 5000 of the oversize case but
  // above the 800 declared by the truncated one and the 100 of the slow one, so those two fail for
  // their own reasons.
  const auto r = http.GetToFile(QUrl(QString::fromStdString(url)), THttpOptions{kTimeoutMs, kTimeoutMs, 1000}, target);
  EXPECT_LT(clock.elapsed(), kTimeoutMs + kSlackMs);
  EXPECT_EQ(r.Error, c.Expected) << r.Detail;
  EXPECT_EQ(ReadFile(target), "the earlier lesson");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"lesson.vlt"}) << "no partial file stays";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileServer,
    ::testing::Values(
        HostileCase{"refused", nullptr, "refused", THttpError::Connect},
        HostileCase{"never", nullptr, "never", THttpError::Timeout},
        HostileCase{"slow", Slow, "", THttpError::Timeout},
        HostileCase{"garbage",
                    [](int fd, const THttpRequest&, const std::atomic<bool>&) {
                      SendAll(fd, std::string("\x01\x02garbage\r\n\r\nnot http at all", 27));
                    },
                    "", THttpError::Network},
        HostileCase{"oversize",
                    [](int fd, const THttpRequest&, const std::atomic<bool>&) {
                      SendAll(fd, THttpTestServer::Answer(200, std::string(5000, 'x')));
                    },
                    "", THttpError::TooLarge},
        HostileCase{"notfound",
                    [](int fd, const THttpRequest&, const std::atomic<bool>&) {
                      SendAll(fd, THttpTestServer::Answer(404, "no such lesson"));
                    },
                    "", THttpError::Status},
        HostileCase{"truncated",
                    [](int fd, const THttpRequest&, const std::atomic<bool>&) {
                      // Promises 800 bytes and sends 300. The server closes the connection once
                      // the handler returns, so the client sees the end 500 bytes early and has to
                      // report that rather than accept the part it got.
                      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 800\r\nConnection: close\r\n\r\n" +
                                      std::string(300, 'y'));
                    },
                    "", THttpError::Short},
        HostileCase{"redirect-to-file",
                    [](int fd, const THttpRequest&, const std::atomic<bool>&) {
                      // The redirect leads away from HTTP to a local path. The client has to
                      // refuse that step; following it would copy a local file over the target.
                      SendAll(fd, THttpTestServer::Answer(302, "", "Location: file:///etc/passwd\r\n"));
                    },
                    "", THttpError::Redirect},
        HostileCase{"not-http", nullptr, "file:///etc/passwd", THttpError::BadAddress},
        HostileCase{"ftp", nullptr, "ftp://127.0.0.1/lesson.vlt", THttpError::BadAddress}),
    [](const auto& info) {
      // Google Test accepts only letters, digits and underscores in a parameter name, so
      // "redirect-to-file" becomes "redirect_to_file".
      std::string n = info.param.Name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

// The first answer names a path without a host, so the client has to resolve it against the server
// it asked. Only the body of the second answer may reach the target.
TEST(HttpClient, AWholeAnswerReplacesTheTargetAfterARedirectToHttp) {
  THttpTestServer server([](int fd, const THttpRequest& req, const std::atomic<bool>&) {
    if (req.Path == "/old")
      SendAll(fd, THttpTestServer::Answer(301, "", "Location: /new\r\n"));
    else
      SendAll(fd, THttpTestServer::Answer(200, "new lesson bytes"));
  });
  const fs::path folder = FreshDir("http-whole");
  const fs::path target = folder / "lesson.vlt";
  WriteFile(target, "old");
  THttpClient http;
  std::vector<std::int64_t> seen;
  const auto r = http.GetToFile(QUrl(QString::fromStdString(server.Url("/old"))), THttpOptions{}, target,
                                [&](std::int64_t done, std::int64_t) { seen.push_back(done); });
  ASSERT_TRUE(r.Ok()) << r.Detail;
  EXPECT_EQ(ReadFile(target), "new lesson bytes");
  EXPECT_EQ(r.Status, 200);
  ASSERT_FALSE(seen.empty());
  // "new lesson bytes" is 16 bytes long, so the last progress call has to report the complete
  // body.
  EXPECT_EQ(seen.back(), 16);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"lesson.vlt"});
}

TEST(HttpClient, HeadReportsTheLengthAndGetCapsTheBody) {
  THttpTestServer server([](int fd, const THttpRequest& req, const std::atomic<bool>&) {
    const std::string body(3000, 'b');
    // The HEAD answer is written by hand because Answer() takes the length from the body it sends,
    // while a HEAD answer states a length and carries no body.
    if (req.Method == "HEAD")
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n");
    else
      SendAll(fd, THttpTestServer::Answer(200, body));
  });
  THttpClient http;
  const QUrl url(QString::fromStdString(server.Url("/f")));
  const auto head = http.Head(url, THttpOptions{});
  ASSERT_TRUE(head.Ok()) << head.Detail;
  EXPECT_EQ(head.ContentLength, 3000);
  std::string body;
  EXPECT_TRUE(http.Get(url, THttpOptions{2000, 2000, 3000}, body).Ok());
  EXPECT_EQ(body.size(), 3000u);
  // The cap is inclusive: 3000 bytes pass under a cap of 3000, and the same body fails under 2999.
  EXPECT_EQ(http.Get(url, THttpOptions{2000, 2000, 2999}, body).Error, THttpError::TooLarge);
}

TEST(HttpClient, CancelFromAnotherThreadEndsTheRunningDownload) {
  THttpTestServer server(Slow);
  const fs::path folder = FreshDir("http-cancel");
  // Points into the worker's stack, so it can be used only while the download is still running.
  // Slow keeps it running for far longer than this test needs.
  THttpClient* running = nullptr;
  std::atomic<bool> started{false};
  platform::THttpResult result;
  std::thread worker([&] {
    THttpClient http;
    running = &http;
    started = true;
    result = http.GetToFile(QUrl(QString::fromStdString(server.Url("/slow"))), THttpOptions{5000, 60000, -1},
                            folder / "lesson.vlt");
    started = false;
  });
  // A counted request shows that the worker has set `running` and is inside GetToFile, so Cancel()
  // meets a transfer in progress.
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() > 0; }, 20000));
  QElapsedTimer clock;
  clock.start();
  running->Cancel();
  worker.join();
  // The join has to return well before the 60000 ms limit and the 100 seconds of Slow, so only the
  // cancel can explain an end this early.
  EXPECT_LT(clock.elapsed(), kSlackMs);
  EXPECT_EQ(result.Error, THttpError::Cancelled);
  EXPECT_TRUE(FilesIn(folder).empty());
}

// ---------------------------------------------------------------- TCP

TEST(TcpClient, RefusedAndNeverAcceptingConnectsEndWithinTheTimeOut) {
  TTcpClient refused;
  EXPECT_EQ(refused.Connect("127.0.0.1", RefusedPort(), kTimeoutMs), TTcpStatus::Refused);
  TNeverAcceptingServer never;
  TTcpClient hanging;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(hanging.Connect("127.0.0.1", never.Port(), kTimeoutMs), TTcpStatus::Timeout);
  // The lower bound proves that the connect really waited: an immediate failure reported as
  // Timeout would end long before 1450 ms.
  EXPECT_GE(clock.elapsed(), kTimeoutMs - 50);
  EXPECT_LT(clock.elapsed(), kTimeoutMs + kSlackMs);
}

// The HTTP server serves here as a plain byte source. Its handler sends 300 bytes, pauses for
// about a second and sends 215 more, which together fill one 515-byte packet.
TEST(TcpClient, AReadThatTimesOutKeepsItsBytesForTheNextRead) {
  THttpTestServer server([](int fd, const THttpRequest&, const std::atomic<bool>& stop) {
    SendAll(fd, std::string(300, 'a'));
    for (int k = 0; k < 20 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SendAll(fd, std::string(215, 'b'));
    // Keeps the connection open for up to five seconds, because the server closes it as soon as
    // the handler returns.
    for (int k = 0; k < 100 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  TTcpClient tcp;
  ASSERT_EQ(tcp.Connect("127.0.0.1", server.Port(), kTimeoutMs), TTcpStatus::Ok);
  // The handler starts only after the server has read a blank line, so the client has to send a
  // minimal request head first.
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(tcp.Write(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()), kTimeoutMs),
            TTcpStatus::Ok);
  std::array<std::uint8_t, 515> packet{};
  // The 300 here is milliseconds: the read gives up during the pause, when at most the first 300
  // bytes have arrived.
  EXPECT_EQ(tcp.ReadExact(packet, 300), TTcpStatus::Timeout);
  EXPECT_TRUE(WaitUntil([&] { return tcp.Buffered() >= 300; }, 10000));
  ASSERT_EQ(tcp.ReadExact(packet, 20000), TTcpStatus::Ok);
  EXPECT_EQ(packet[0], 'a');
  EXPECT_EQ(packet[299], 'a');
  // Offset 300 is where the second block begins. Had the timed-out read dropped its bytes, the
  // packet would not fill up or this boundary would move.
  EXPECT_EQ(packet[300], 'b');
  EXPECT_EQ(packet[514], 'b');
}

}  // namespace
}  // namespace veltra::test
