// The clock a lesson without its media plays on reports as the media-player
// control does: what a handler causes (the stop the end of stream asks for,
// the play the ready state asks for) is reported before anything else the
// event loop holds, so that the window is never seen between the two.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "player/uLessonMedia.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using namespace std::chrono_literals;

TEST(LessonClockDelivery, WhatAHandlerCausesIsReportedBeforeTheLoopGoesOn) {
  std::chrono::steady_clock::time_point now{};
  player::TLessonClock clock(0.05, [&] { return now; });
  std::vector<std::string> seen;
  // Something else the event loop holds, queued by a handler before it
  // acts on the clock.
  const auto queueOther = [&](const std::string& what) {
    QMetaObject::invokeMethod(
        qApp, [&seen, what] { seen.push_back(what); }, Qt::QueuedConnection);
  };
  clock.OnOpenStateChange = [&](int state) { seen.push_back("open " + std::to_string(state)); };
  clock.OnPlayStateChange = [&](int state) {
    seen.push_back("state " + std::to_string(state));
    if (state == 10) {
      queueOther("other after ready");
      clock.Play();
    }
    // The lesson's time runs out once it plays.
    if (state == 3) now += 1s;
  };
  clock.OnEndOfStream = [&] {
    seen.push_back("end");
    queueOther("other after end");
    clock.Stop();
  };
  clock.Open();
  const auto has = [&](const std::string& what) {
    return std::find(seen.begin(), seen.end(), what) != seen.end();
  };
  ASSERT_TRUE(WaitUntil([&] { return has("other after end") && has("state 1"); }, 10000));
  const std::vector<std::string> expected = {"open 13", "state 10", "state 3", "other after ready",
                                             "state 8", "end",      "state 1", "other after end"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(clock.PlayState(), 1);
  EXPECT_EQ(clock.Position(), 0.0);
}

// A handler that gives the clock up ends its reports: nothing of what was
// still to come reaches the handlers of a clock that is gone.
TEST(LessonClockDelivery, AClockGivenUpInAHandlerReportsNothingMore) {
  auto clock = std::make_unique<player::TLessonClock>(5.0);
  std::vector<int> states;
  bool opened = false;
  clock->OnOpenStateChange = [&](int) {
    opened = true;
    clock.reset();
  };
  clock->OnPlayStateChange = [&](int state) { states.push_back(state); };
  clock->Open();
  ASSERT_TRUE(WaitUntil([&] { return opened; }, 5000));
  // The ready state was queued behind the open: let the loop run dry.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(clock, nullptr);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace veltra::test
