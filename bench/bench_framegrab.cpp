// The screen encoder keeping up with the screen: each profile records the
// whole screen (run it on a 1920 x 1080 X server) and the default sound
// input for ten seconds through the library beside this program, the way
// the board does, once with a still screen and once with one whose every
// pixel changes 25 times a second (the encoder's worst case). Reported: the pictures in the file against those the
// profile's frame rate asks for over the recorded time, and the share of
// one processor core the recording used while it ran (user and system time
// of this process, which only waits while the library records).
//
//   Xvfb :91 -screen 0 1920x1080x24 & DISPLAY=:91 ./bench_framegrab
// (a sound server with a default input must be running, as for the board).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "framegrab/FramegrabProfiles.h"

namespace {

namespace fs = std::filesystem;

struct TLibrary {
  void* Handle = nullptr;
  int (*StartEnc)(const char*, int) = nullptr;
  void (*EndEnc)() = nullptr;

  TLibrary() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    Handle = dlopen((self.parent_path() / "libFramegrab.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) return;
    StartEnc = reinterpret_cast<int (*)(const char*, int)>(dlsym(Handle, "StartEnc"));
    EndEnc = reinterpret_cast<void (*)()>(dlsym(Handle, "EndEnc"));
  }
};

TLibrary& Library() {
  static TLibrary library;
  return library;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TVideo {
  int Frames = 0;
  int Width = 0, Height = 0;
};

TVideo CountFrames(const fs::path& file) {
  TVideo v;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return v;
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                         : -1;
  if (stream >= 0) {
    v.Width = format->streams[stream]->codecpar->width;
    v.Height = format->streams[stream]->codecpar->height;
  }
  AVPacket* packet = av_packet_alloc();
  while (stream >= 0 && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) ++v.Frames;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return v;
}

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Paints noise that moves over the whole root window 25 times a second
// while it lives; its own processor time is kept apart from the library's.
class TBusyScreen {
 public:
  TBusyScreen() {
    thread_ = std::thread([this] { Paint(); });
  }
  ~TBusyScreen() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  double CpuSeconds() const { return cpu_.load(); }

 private:
  void Paint() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    GC gc = XCreateGC(display, root, 0, nullptr);
    // Twice the screen's width of noise, shown from a moving column.
    const int stride = 2 * width;
    std::vector<std::uint32_t> noise(static_cast<std::size_t>(stride) * height);
    std::mt19937 random(1);
    for (auto& p : noise) p = random() & 0xFFFFFFu;
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(noise.data()), static_cast<unsigned>(stride),
                                 static_cast<unsigned>(height), 32, stride * 4);
    int column = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
      XPutImage(display, root, gc, image, column, 0, 0, 0, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
      XSync(display, False);
      column = (column + 37) % width;
      next += std::chrono::milliseconds(40);
      std::this_thread::sleep_until(next);
    }
    image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(image);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    cpu_ = ThreadCpuSeconds();
  }

  std::atomic<bool> stop_{false};
  std::atomic<double> cpu_{0};
  std::thread thread_;
};

void BM_ScreenRecording(benchmark::State& state) {
  TLibrary& library = Library();
  if (!library.StartEnc || !library.EndEnc) {
    state.SkipWithError("libFramegrab.so is not beside this program");
    return;
  }
  const int selector = static_cast<int>(state.range(0));
  const bool busy = state.range(1) != 0;
  const int fps = framegrab::ProfileOf(selector).FrameRate;
  std::string folder = (fs::temp_directory_path() / "bench-framegrab-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path file = fs::path(folder) / "screen.wmv";
  double frames = 0, expected = 0, cpu = 0, wall = 0;
  TVideo video;
  for (auto _ : state) {
    if (library.StartEnc(file.c_str(), selector) != 1) {
      state.SkipWithError("StartEnc refused: is DISPLAY set and a sound server running?");
      break;
    }
    double painterCpu = 0;
    const double cpuStarted = CpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    std::optional<TBusyScreen> painter;
    if (busy) painter.emplace();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpuEnding = CpuSeconds();
    const auto ending = std::chrono::steady_clock::now();
    if (painter) {
      painter->Stop();
      painterCpu = painter->CpuSeconds();
    }
    library.EndEnc();
    const double recorded = std::chrono::duration<double>(ending - started).count();
    state.SetIterationTime(recorded);
    cpu += cpuEnding - cpuStarted - painterCpu;
    wall += recorded;
    video = CountFrames(file);
    frames += video.Frames;
    expected += recorded * fps;
    fs::remove(file);
  }
  fs::remove_all(folder);
  state.counters["fps"] = fps;
  state.counters["width"] = video.Width;
  state.counters["height"] = video.Height;
  state.counters["frames"] = frames;
  state.counters["expected"] = expected;
  state.counters["kept"] = expected > 0 ? frames / expected : 0;
  state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}

BENCHMARK(BM_ScreenRecording)
    ->ArgNames({"profile", "busy"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
