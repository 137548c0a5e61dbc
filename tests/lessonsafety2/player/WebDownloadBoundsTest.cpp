// A web-launch download streams to the disk with bounded memory whatever
// the server's speed: a body of several hundred megabytes served over
// loopback at full speed leaves the player's resident memory within 64 MB
// of where it was; a body beyond the free disk space or a lesson's size is
// refused with its reason and leaves no file; a server that stops sending
// is given up; and Cancel in the progress window ends an endless body.
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "WebLaunchFixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of its heap (its header is not installed
// with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kMemoryBound = 64 * kMiB;

// The memory this process holds: its resident memory, from /proc. Under the
// address sanitizer, which keeps every freed block resident in its
// quarantine for a while (a quarter of a gigabyte), the bytes its heap has
// handed out and not taken back instead: a body held in memory shows there
// as it would in the resident size.
std::int64_t ResidentBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
#endif
}

// A megabyte of a pattern, sent again and again: the body is made as it
// goes, never held whole.
const std::string& Block() {
  static const std::string block = [] {
    std::string b(static_cast<std::size_t>(kMiB), '\0');
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return b;
  }();
  return block;
}

// Serves `total` bytes of body (-1: without end and without a length) as
// fast as the link takes them, sampling the resident memory as it goes.
struct TFastBody {
  std::int64_t Total = 0;
  std::atomic<std::int64_t> Sent{0};
  std::atomic<std::int64_t> Baseline{-1}, Peak{0};
  std::atomic<bool> Ended{false};

  THttpTestServer::THandler Handler() {
    return [this](int fd, const THttpRequest& req, const std::atomic<bool>& stop) {
      const std::string length = Total >= 0 ? "Content-Length: " + std::to_string(Total) + "\r\n" : "";
      const std::string head = "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n";
      if (!SendAll(fd, head) || req.Method == "HEAD") return;
      Baseline = ResidentBytes();
      std::int64_t sent = 0;
      while (!stop && (Total < 0 || sent < Total)) {
        const std::size_t n =
            static_cast<std::size_t>(Total < 0 ? kMiB : std::min<std::int64_t>(kMiB, Total - sent));
        if (!SendAll(fd, Block().substr(0, n))) break;
        sent += static_cast<std::int64_t>(n);
        Sent = sent;
        if (sent % (8 * kMiB) == 0) Peak = std::max<std::int64_t>(Peak, ResidentBytes());
      }
      Peak = std::max<std::int64_t>(Peak, ResidentBytes());
      Ended = true;
    };
  }
};

using WebDownload = WebLaunchTest;

TEST_F(WebDownload, AFastLargeBodyStreamsToDiskWithBoundedMemory) {
  TFastBody body;
  body.Total = 640 * kMiB;
  THttpTestServer server(body.Handler());
  const std::string url = server.Url("/big.vlt");
  Start(Descriptor(url, u"big.vlt"));
  // The body is no lesson: the player says so once it is whole on the disk.
  ASSERT_TRUE(WaitUntil([&] { return body.Ended && MessagesShown() > 0; }, 240000))
      << "sent " << body.Sent / kMiB << " MB";
  EXPECT_EQ(body.Sent, body.Total);
  EXPECT_FALSE(Told(120, url)) << "the download itself went well";
  EXPECT_TRUE(Told(100)) << "the whole body arrived and was found no lesson";
  EXPECT_EQ(Downloaded("big.vlt"), std::vector<fs::path>{}) << "what is no lesson does not stay on the disk";
  ASSERT_GT(body.Baseline, 0);
  EXPECT_LT(body.Peak - body.Baseline, kMemoryBound)
      << "resident memory grew from " << body.Baseline / kMiB << " MB to " << body.Peak / kMiB << " MB";
}

struct CapCase {
  const char* Name;
  bool Announced;  // the length is in the answer's head
  bool ByDisk;     // the free disk space is the bound, not a lesson's size
  std::int64_t Body;
  int Message;
};

class WebDownloadCap : public WebLaunchTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(WebDownloadCap, ABodyBeyondTheCapIsRefusedWithItsReasonAndLeavesNoFile) {
  const CapCase& c = GetParam();
  std::atomic<std::int64_t> sent{0};
  std::atomic<int> gets{0};
  THttpTestServer server([&](int fd, const THttpRequest& req, const std::atomic<bool>& stop) {
    const std::string length = c.Announced ? "Content-Length: " + std::to_string(c.Body) + "\r\n" : "";
    if (!SendAll(fd, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n") || req.Method == "HEAD")
      return;
    ++gets;
    std::int64_t n = 0;
    while (!stop && n < c.Body && SendAll(fd, Block())) sent = n += kMiB;
  });
  const std::string url = server.Url("/cap.vlt");
  auto& w = Start(Descriptor(url, u"cap.vlt"));
  if (c.ByDisk) {
    // The disk keeps free all but 8 MB of what it has: the lesson may take
    // those 8 MB only.
    const auto space = fs::space(downloads);
    w.WebDownloadKeepFreeBytes = static_cast<std::int64_t>(space.available) - 8 * kMiB;
  }
  // A lesson's plausible size caps the download unless the disk leaves
  // less: on a small disk the disk is the bound, and the player rightly
  // names that reason.
  constexpr std::int64_t kPlausibleLessonBytes = std::int64_t{16} << 30;
  const std::int64_t room =
      static_cast<std::int64_t>(fs::space(downloads).available) - w.WebDownloadKeepFreeBytes;
  const int expected = !c.ByDisk && room < kPlausibleLessonBytes ? 123 : c.Message;
  ASSERT_TRUE(WaitUntil([&] { return Told(expected, url); }, 60000))
      << (MessagesShown()
              ? QString::fromStdU16String(platform::TDialogScript::Shown().back().Text).toStdString()
              : std::string("nothing told"));
  EXPECT_EQ(MessagesShown(), 1u);
  EXPECT_EQ(Downloaded("cap.vlt"), std::vector<fs::path>{});
  EXPECT_TRUE(player::ContentsFile.empty());
  if (c.Announced) {
    EXPECT_EQ(gets, 0) << "an announced size beyond the cap is not fetched";
  } else
    EXPECT_LT(sent, c.Body) << "the body was given up on the way";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(player::TempFolder), ec))
    EXPECT_FALSE(entry.path().filename().string().starts_with("cap.vlt"))
        << entry.path() << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Caps, WebDownloadCap,
    // The disk cases' bodies lie gigabytes beyond the 8 MB the disk leaves:
    // tests running beside this one free and fill the same disk, and a
    // gigabyte freed between the test's look and the player's must not turn
    // a refusal into a download.
    ::testing::Values(CapCase{"TeraByteAnnounced", true, false, std::int64_t{1} << 40, 124},
                      CapCase{"BeyondTheFreeDiskAnnounced", true, true, std::int64_t{8} << 30, 123},
                      CapCase{"BeyondTheFreeDiskUnannounced", false, true, std::int64_t{4} << 30, 123}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WebDownload, AServerThatStopsSendingIsGivenUpAndTold) {
  std::atomic<bool> release{false};
  THttpTestServer server([&](int fd, const THttpRequest& req, const std::atomic<bool>& stop) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4000000\r\nConnection: close\r\n\r\n";
    if (!SendAll(fd, head) || req.Method == "HEAD") return;
    SendAll(fd, std::string(100000, 's'));
    while (!stop && !release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  const std::string url = server.Url("/stalled.vlt");
  const fs::path vlx = Descriptor(url, u"stalled.vlt");
  window = std::make_unique<player::TfrmPlayerMain>(
      std::vector<std::u16string>{vlx.u16string()},
      player::TPlayerEnvironment{settings, program, downloads / "data"});
  window->WebDownloadOptions.StallTimeoutMs = 1500;
  window->show();
  EXPECT_TRUE(WaitUntil([&] { return Told(125, url); }, 60000)) << "the stall was not told";
  release = true;
  EXPECT_EQ(Downloaded("stalled.vlt"), std::vector<fs::path>{});
  EXPECT_TRUE(player::ContentsFile.empty());
}

TEST_F(WebDownload, CancelInTheProgressWindowEndsAnEndlessFastBody) {
  TFastBody body;
  body.Total = -1;
  THttpTestServer server(body.Handler());
  const std::string url = server.Url("/endless.vlt");
  bool clicked = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!clicked && frmProgress && frmProgress->isVisible() && body.Sent > 96 * kMiB) {
      clicked = true;
      QTest::mouseClick(frmProgress->btnCancel, Qt::LeftButton, {}, frmProgress->btnCancel->rect().center());
    }
  });
  watch.start();
  Start(Descriptor(url, u"endless.vlt"));
  ASSERT_TRUE(WaitUntil([&] { return clicked && !frmProgress; }, 120000))
      << "sent " << body.Sent / kMiB << " MB";
  EXPECT_TRUE(WaitUntil([&] { return body.Ended.load(); }, 20000)) << "the link was not let go";
  EXPECT_EQ(Downloaded("endless.vlt"), std::vector<fs::path>{});
  EXPECT_TRUE(player::ContentsFile.empty());
  EXPECT_EQ(MessagesShown(), 0u) << "a cancel is the user's own choice";
  EXPECT_LT(body.Peak - body.Baseline, kMemoryBound);
}

}  // namespace
}  // namespace veltra::test
