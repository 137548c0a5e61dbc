// The contents upload's file stream over loopback: a 256 MiB lesson written
// as the upload writes it (packet 10, the count, the file in pieces through
// TTcpClient), beside a plain socket copy of the same file with read() and
// send(). Counters: MB/s (1 MB = 10^6 bytes) and how much the resident
// memory grew during the run, which must stay under 32 MiB since the file
// is streamed, never held. Goal: the upload reaches 80 % of the plain copy.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/upload/uSendFile.h"
#include "platform/TcpClient.h"

namespace {

namespace fs = std::filesystem;
// 2^28 bytes (268,435,456), which fits the signed and unsigned 32-bit casts BM_UploadStream makes
// of it. It is a whole number of the 1 MiB blocks Lesson writes, so the file ends at exactly this
// size after 256 blocks.
constexpr std::int64_t kFileSize = 256LL << 20;

struct Lesson {
  fs::path folder, file;
  Lesson() {
    std::string pattern = (fs::temp_directory_path() / "bench-upload-XXXXXX").string();
    // mkdtemp overwrites the X's in place with the name it chose, so it gets the string's own
    // buffer and the folder is read back from it.
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    file = folder / "lesson.vlt";
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    for (std::int64_t done = 0; done < kFileSize; done += static_cast<std::int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ~Lesson() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const Lesson& TheLesson() {
  // Built at the first call and removed at program exit, so both benchmarks send the same file.
  static const Lesson lesson;
  return lesson;
}

// Takes one connection and reads until it ends; the count of bytes read.
class Sink {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. The
  // socket already listens before the thread starts: a client may connect as soon as the
  // constructor returns, even if accept has not run yet.
  Sink() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0) std::abort();
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      std::vector<char> buf(1 << 20);
      // Ends when the sender closes its side (0) or on an error (-1); what is read is only
      // counted, not kept.
      for (ssize_t r; (r = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) read_ += r;
      ::close(fd);
    });
  }
  // Joins first, since the thread still uses listen_ in accept and writes read_.
  ~Sink() {
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  std::uint16_t Port() const { return port_; }
  // The caller must have closed its end of the connection, or the join waits forever. Call it
  // once: a second join on the same thread throws. After the join the count is final.
  std::int64_t Finish() {
    thread_.join();
    return read_;
  }

 private:
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<std::int64_t> read_{0};
};

// Reads the VmRSS line of Linux's process status. The label is 6 characters long; atol skips the
// blanks after it and stops at the unit. 0 if there is no such line.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void Report(benchmark::State& state, std::int64_t bytes, long rssBefore, long rssPeak) {
  // kIsRate divides by the measured time: three runs of 268.4 MB in 1.5 s would show about 537
  // MB/s.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["rss_growth_MiB"] = static_cast<double>(rssPeak - rssBefore) / 1024.0;
}

void BM_UploadStream(benchmark::State& state) {
  const Lesson& lesson = TheLesson();
  std::int64_t total = 0;
  // Taken after the lesson is written, so that making the file does not count as growth.
  const long before = ResidentKiB();
  long peak = before;
  for (auto _ : state) {
    Sink sink;
    veltra::platform::TTcpClient tcp;
    if (tcp.Connect("127.0.0.1", sink.Port(), 10000) != veltra::platform::TTcpStatus::Ok) std::abort();
    const auto packet = veltra::EncodeUploadPacket(veltra::ucFile, static_cast<std::int32_t>(kFileSize), u"lesson.vlt");
    const auto count = veltra::UploadFileCount(static_cast<std::uint32_t>(kFileSize));
    if (tcp.Write(*packet, 5000) != veltra::platform::TTcpStatus::Ok) std::abort();
    if (tcp.Write(count, 5000) != veltra::platform::TTcpStatus::Ok) std::abort();
    std::int64_t pieces = 0;
    // Memory is sampled at every 256th call only, because each sample opens and parses a file
    // within the timed loop.
    if (tcp.WriteFile(lesson.file, kFileSize, 5000, [&](std::int64_t) {
          if (++pieces % 256 == 0) peak = std::max(peak, ResidentKiB());
        }) != veltra::platform::TTcpStatus::Ok)
      std::abort();
    // Closing is what ends the sink's read loop, so it has to come before Finish.
    tcp.Close();
    total += sink.Finish();
    peak = std::max(peak, ResidentKiB());
  }
  Report(state, total, before, peak);
}

void BM_PlainSocketCopy(benchmark::State& state) {
  const Lesson& lesson = TheLesson();
  std::int64_t total = 0;
  const long before = ResidentKiB();
  long peak = before;
  for (auto _ : state) {
    Sink sink;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(sink.Port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    const int in = ::open(lesson.file.c_str(), O_RDONLY);
    std::vector<char> buf(64 * 1024);
    for (ssize_t r; (r = ::read(in, buf.data(), buf.size())) > 0;) {
      // send may take less than it was offered: of 65,536 bytes read it might take 40,000, and the
      // next round then offers the remaining 25,536 from offset 40,000.
      for (ssize_t sent = 0; sent < r;) {
        const ssize_t s = ::send(fd, buf.data() + sent, static_cast<std::size_t>(r - sent), 0);
        if (s <= 0) std::abort();
        sent += s;
      }
    }
    ::close(in);
    ::close(fd);
    total += sink.Finish();
    peak = std::max(peak, ResidentKiB());
  }
  Report(state, total, before, peak);
}

// Wall-clock time is needed here: the sink works on a thread of its own, and the main thread's CPU
// time would leave out the waiting.
BENCHMARK(BM_UploadStream)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainSocketCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Writes the 256 MiB now, so that the first benchmark's timing does not include it.
  TheLesson();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
