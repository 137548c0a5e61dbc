/*
 * Gives the window thread a timer on top of QTimer, a process-wide steady clock in milliseconds,
 * and a periodic timer that ticks on a thread of its own. The window timer's setters store their
 * value and leave it to Apply to restart or stop the QTimer. The periodic timer and its thread
 * meet in one atomic stop flag, which Stop sets before it joins.
 */
#include "platform/Timers.h"

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace veltra::platform {

namespace {

class TSystemClock final : public IClock {
 public:
  std::int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

const IClock& SystemClock() {
  static const TSystemClock clock;
  return clock;
}

TTimer::TTimer() : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (onTimer_) onTimer_();
  });
  Apply();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms) {
  interval_ = ms;
  Apply();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

// QTimer::start on a running timer begins the interval anew, so setting even the same value
// postpones the next tick.
void TTimer::Apply() {
  // As with window timers, an interval of 0 means the timer does not run.
  if (enabled_ && interval_ > 0)
    timer_->start(interval_);
  else
    timer_->stop();
}

bool TMultimediaTimer::Start(int periodMs, std::function<void()> callback) {
  if (periodMs < kMinPeriodMs || periodMs > kMaxPeriodMs || thread_.joinable() || !callback) return false;
  // An earlier Stop leaves the flag true, and a new thread would then end before its first tick.
  stop_ = false;
  thread_ = std::thread([this, periodMs, callback = std::move(callback)] {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = clock::now() + period;
    while (!stop_.load()) {
      std::this_thread::sleep_until(next);
      if (stop_.load()) break;
      callback();
      next += period;
      // After a long stall, do not fire a burst of late ticks.
      const auto now = clock::now();
      // With a period of 10, a tick due at 100 that ends at 150 has next at 110 and moves it to
      // 160; one that ends at 115 keeps 110, and that tick follows at once.
      if (next + period < now) next = now + period;
    }
  });
  return true;
}

void TMultimediaTimer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace veltra::platform
