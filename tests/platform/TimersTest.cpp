/*
 * Checks a timer that ticks on the event loop and a multimedia timer that runs a callback at a
 * short period, here posting messages to a window. WaitUntil runs the event loop while it waits,
 * which ticks and posted messages need.
 */
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

using namespace veltra::platform;
using veltra::test::WaitUntil;

TEST(Timers, WindowTimerFiresOnTheEventLoopOnlyWhileEnabled) {
  TTimer timer;
  int ticks = 0;
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetInterval(5);
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 2; }));
  timer.SetEnabled(false);
  const int stopped = ticks;
  // The condition never holds, so the event loop runs for the whole time and a late tick would
  // show.
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, stopped);
}

TEST(Timers, WindowTimerWithIntervalZeroDoesNotRun) {
  TTimer timer;
  int ticks = 0;
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetInterval(0);
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, 0);
}

TEST(Timers, MultimediaTimerRefusesPeriodsOutsideItsRange) {
  TMultimediaTimer timer;
  for (int period : {0, -1, 101}) EXPECT_FALSE(timer.Start(period, [] {})) << period;
  ASSERT_TRUE(timer.Start(100, [] {}));
  EXPECT_FALSE(timer.Start(10, [] {}));  // already running
  timer.Stop();
  EXPECT_FALSE(timer.Running());
}

TEST(Timers, MultimediaTimerPostsToTheWindowAndStopsForGood) {
  // Declared before the timer, whose callback uses it, so it is destroyed after the timer.
  TMessageWindow window(u"TProbe", nullptr);
  int delivered = 0;
  window.OnMessage(WM_USER + 100, [&](TMessage&) { ++delivered; });
  std::atomic<int> fired{0};
  TMultimediaTimer timer;
  ASSERT_TRUE(timer.Start(1, [&] {
    ++fired;
    PostMessage(window.Handle(), WM_USER + 100, 0, 0);
  }));
  ASSERT_TRUE(WaitUntil([&] { return delivered >= 20; }));
  timer.Stop();
  const int afterStop = fired.load();
  // Sleeps without the event loop, since only the callback's own count matters here.
  QThread::msleep(20);
  EXPECT_EQ(fired.load(), afterStop);
}
