// Timers: the window timer (fires on the window thread through its event
// loop) and the periodic multimedia timer, which ticks on a thread of its own
// against steady-clock deadlines so that it keeps its period while the window
// thread is busy. A multimedia timer's callback only posts messages.
// IClock is the steady clock that a wait with a time limit measures itself
// on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QTimer;

namespace veltra::platform {

class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

 private:
  void Apply();
  std::unique_ptr<QTimer> timer_;
  int interval_ = 1000;
  bool enabled_ = true;
  std::function<void()> onTimer_;
};

// A monotonic clock in milliseconds. The programs read the system's steady
// clock; a test about the order of events (a window that shows, then goes)
// gives a clock it moves itself, so that no time limit runs out behind its
// back on a busy machine.
class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since a fixed start of the clock's own.
  [[nodiscard]] virtual std::int64_t NowMs() const = 0;
};

// The system's steady clock.
[[nodiscard]] const IClock& SystemClock();

class TMultimediaTimer {
 public:
  static constexpr int kMinPeriodMs = 1;
  static constexpr int kMaxPeriodMs = 100;

  TMultimediaTimer() = default;
  ~TMultimediaTimer() { Stop(); }
  TMultimediaTimer(const TMultimediaTimer&) = delete;
  TMultimediaTimer& operator=(const TMultimediaTimer&) = delete;

  // Starts ticking every periodMs (1..100) on the timer's own thread; false
  // for a period outside that range or when already running.
  [[nodiscard]] bool Start(int periodMs, std::function<void()> callback);
  // Stops and joins the thread; no callback runs after it returns.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace veltra::platform
