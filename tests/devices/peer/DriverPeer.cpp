// A pointer driver for the tests and the benchmark: a program of its own
// that reaches the board only over the process bus, as the interactive
// board's driver does. Its window carries the driver's title; it takes one
// command a line on its standard input and answers each with one line:
//
//   find                      the board's window: "board <handle>" (0: none)
//   findclass <class>         another window to send to: "window <handle>"
//   posts <msg> <count>       posts the message count times, WParam 0, 1, ..: "ok"
//   handshake                 2024 to the board: "reply <lParam>" or "reply none"
//   send <msg> <wParam> <lParam>   any message: "result <value>"
//   pen <slot> <action> <x> <y>    one pen message (X in the high word): "ok"
//   stroke <slot> <x> <y> ...      down, moves, up through the points: "ok"
//   notices                   the 2024 the board sent on its own: "notices <lParam> ..."
//   bench <pens> <moves>      every pen draws a stroke of that many moves,
//                             the pens taking turns as at 200 Hz each:
//                             "bench <messages> <seconds> <median µs> <p95 µs>"
//   quit
//
// With --figure it finds the board itself, shakes hands and draws a square
// with the main pen and a circle with the pen of slot 4, then ends.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/ProcessBus.h"

namespace {

using namespace veltra::platform;

constexpr std::uint32_t kHandshake = 2024;
constexpr std::uint32_t kSlot0 = WM_USER + 126;
constexpr std::uint32_t kSlot1 = WM_USER + 115;
constexpr int kDown = 50, kMove = 10, kUp = 60;

std::uint32_t SlotMessage(int slot) {
  return slot == 0 ? kSlot0 : kSlot1 + static_cast<std::uint32_t>(slot) - 1;
}

std::uint64_t PointParam(int x, int y) {
  return (static_cast<std::uint64_t>(x & 0xFFFF) << 16) | static_cast<std::uint64_t>(y & 0xFFFF);
}

class TDriver : public TMessageWindow {
 public:
  explicit TDriver(QWidget* widget) : TMessageWindow(u"TOmnelTool", widget) {
    OnMessage(kHandshake, [this](TMessage& m) {
      if (inHandshake_)
        reply_ = m.LParam;
      else
        notices_.push_back(m.LParam);
      board_ = static_cast<HWND>(m.WParam);
    });
  }

  HWND FindBoard() {
    board_ = FindWindow(u"TfrmCanvas", u"");
    return board_;
  }

  // The board's answer, given from inside the send.
  std::optional<std::int64_t> Handshake() {
    reply_.reset();
    inHandshake_ = true;
    SendMessage(board_, kHandshake, Handle(), 0);
    inHandshake_ = false;
    return reply_;
  }

  void Pen(int slot, int action, int x, int y) {
    SendMessage(board_, SlotMessage(slot), PointParam(x, y), action);
  }

  void Stroke(int slot, const std::vector<std::pair<int, int>>& points) {
    if (points.empty()) return;
    Pen(slot, kDown, points.front().first, points.front().second);
    for (std::size_t i = 1; i < points.size(); ++i) Pen(slot, kMove, points[i].first, points[i].second);
    Pen(slot, kUp, points.back().first, points.back().second);
  }

  // Each pen a wavy stroke of its own band of the screen.
  std::string Bench(int pens, int moves) {
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(pens) * (moves + 2));
    QElapsedTimer all, one;
    auto timed = [&](int slot, int action, int x, int y) {
      one.start();
      Pen(slot, action, x, y);
      latencies.push_back(static_cast<double>(one.nsecsElapsed()) / 1000.0);
    };
    auto at = [](int pen, int i) {
      return std::pair<int, int>{60 + (i * 3) % 700,
                                 40 + pen * 50 + static_cast<int>(15 * std::sin(i / 6.0))};
    };
    all.start();
    for (int pen = 0; pen < pens; ++pen) timed(pen, kDown, at(pen, 0).first, at(pen, 0).second);
    for (int i = 1; i <= moves; ++i)
      for (int pen = 0; pen < pens; ++pen) timed(pen, kMove, at(pen, i).first, at(pen, i).second);
    for (int pen = 0; pen < pens; ++pen) timed(pen, kUp, at(pen, moves).first, at(pen, moves).second);
    const double seconds = static_cast<double>(all.nsecsElapsed()) / 1e9;
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    const double p95 = latencies[latencies.size() * 95 / 100];
    std::ostringstream out;
    out << "bench " << latencies.size() << ' ' << seconds << ' ' << median << ' ' << p95;
    return out.str();
  }

  std::string Notices() {
    std::ostringstream out;
    out << "notices";
    for (auto n : notices_) out << ' ' << n;
    return out.str();
  }

  HWND board_ = 0;

 private:
  bool inHandshake_ = false;
  std::optional<std::int64_t> reply_;
  std::vector<std::int64_t> notices_;
};

std::string Run(TDriver& driver, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "find") return "board " + std::to_string(driver.FindBoard());
  if (command == "findclass") {
    std::string name;
    in >> name;
    driver.board_ = FindWindow(QString::fromStdString(name).toStdU16String(), u"");
    return "window " + std::to_string(driver.board_);
  }
  if (command == "posts") {
    std::uint32_t msg = 0;
    int count = 0;
    in >> msg >> count;
    for (int i = 0; i < count; ++i) PostMessage(driver.board_, msg, static_cast<std::uint64_t>(i), 0);
    return "ok";
  }
  if (command == "handshake") {
    const auto reply = driver.Handshake();
    return reply ? "reply " + std::to_string(*reply) : std::string("reply none");
  }
  if (command == "send") {
    std::uint32_t msg = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    in >> msg >> wParam >> lParam;
    return "result " + std::to_string(SendMessage(driver.board_, msg, wParam, lParam));
  }
  if (command == "pen") {
    int slot = 0, action = 0, x = 0, y = 0;
    in >> slot >> action >> x >> y;
    driver.Pen(slot, action, x, y);
    return "ok";
  }
  if (command == "stroke") {
    int slot = 0;
    in >> slot;
    std::vector<std::pair<int, int>> points;
    int x = 0, y = 0;
    while (in >> x >> y) points.emplace_back(x, y);
    driver.Stroke(slot, points);
    return "ok";
  }
  if (command == "notices") return driver.Notices();
  if (command == "bench") {
    int pens = 10, moves = 100;
    in >> pens >> moves;
    return driver.Bench(std::clamp(pens, 1, 10), std::max(moves, 1));
  }
  return "unknown " + command;
}

int DrawFigure(TDriver& driver) {
  QElapsedTimer waited;
  waited.start();
  while (!driver.FindBoard()) {
    if (waited.elapsed() > 30000) {
      std::puts("no board");
      return 1;
    }
    QThread::msleep(200);
  }
  const auto reply = driver.Handshake();
  std::printf("reply %s\n", reply ? std::to_string(*reply).c_str() : "none");
  std::vector<std::pair<int, int>> square;
  for (int i = 0; i <= 30; ++i) square.emplace_back(300 + 10 * i, 300);
  for (int i = 1; i <= 30; ++i) square.emplace_back(600, 300 + 10 * i);
  for (int i = 1; i <= 30; ++i) square.emplace_back(600 - 10 * i, 600);
  for (int i = 1; i <= 30; ++i) square.emplace_back(300, 600 - 10 * i);
  driver.Stroke(0, square);
  std::vector<std::pair<int, int>> circle;
  for (int i = 0; i <= 120; ++i) {
    const double a = i * 2 * M_PI / 120;
    circle.emplace_back(1000 + static_cast<int>(std::lround(150 * std::cos(a))),
                        450 + static_cast<int>(std::lround(150 * std::sin(a))));
  }
  driver.Stroke(4, circle);
  std::puts("drawn");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The driver shows nothing of its own.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!TProcessBus::Start()) {
    std::puts("no bus");
    return 2;
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("Omnel-Tool"));
  TDriver driver(&window);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (app.arguments().contains(QStringLiteral("--figure"))) {
    const int code = DrawFigure(driver);
    TProcessBus::Stop();
    return code;
  }
  std::printf("hello %llu\n", static_cast<unsigned long long>(driver.Handle()));
  // Commands come in while the bus is served.
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      app.quit();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "quit") {
        app.quit();
        return;
      }
      std::printf("%s\n", Run(driver, line).c_str());
    }
  });
  const int code = QApplication::exec();
  TProcessBus::Stop();
  return code;
}
