/*
 * Checks how window messages are sent, posted and looked up within a process, and how requests and
 * instance locks work between processes. A Probe owns a window whose handler records each kPing
 * and answers with twice its WParam, so a test can tell a delivered message from a lost one and
 * see which thread ran it. Sent messages are answered before the call returns; posted ones wait,
 * so tests that post run the event loop through WaitUntil.
 */
#include "platform/Messages.h"
#include "platform/ProcessBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace veltra::platform;
using veltra::test::WaitUntil;

namespace {

constexpr std::uint32_t kPing = WM_USER + 1;

struct Probe {
  Probe(std::u16string cls, QWidget* w = nullptr) : window(std::move(cls), w) {
    // The handler keeps a pointer to this Probe, so a Probe must stay where it was built; a copied
    // or moved one would still write to the old object.
    window.OnMessage(kPing, [this](TMessage& m) {
      ++calls;
      lastW = m.WParam;
      lastL = m.LParam;
      handlerThread = std::this_thread::get_id();
      m.Result = static_cast<std::int64_t>(m.WParam) * 2;
    });
  }
  TMessageWindow window;
  int calls = 0;
  std::uint64_t lastW = 0;
  std::int64_t lastL = 0;
  std::thread::id handlerThread;
};

}  // namespace

TEST(Messages, SendRunsTheHandlerAtOnceAndReturnsItsResult) {
  Probe p(u"TProbe");
  EXPECT_EQ(SendMessage(p.window.Handle(), kPing, 21, -5), 42);
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(p.lastL, -5);
}

TEST(Messages, PostQueuesUntilTheEventLoopRuns) {
  Probe p(u"TProbe");
  EXPECT_TRUE(PostMessage(p.window.Handle(), kPing, 3, 4));
  // Nothing has run the event loop since the post, so a call here would mean that PostMessage ran
  // the handler itself.
  EXPECT_EQ(p.calls, 0);
  ASSERT_TRUE(WaitUntil([&] { return p.calls == 1; }));
  EXPECT_EQ(p.lastW, 3u);
}

TEST(Messages, SendFromAnotherThreadRunsOnTheWindowThread) {
  Probe p(u"TProbe");
  std::atomic<std::int64_t> result{0};
  std::thread worker([&] { result = SendMessage(p.window.Handle(), kPing, 50, 0); });
  // The worker waits inside SendMessage until this thread runs the handler, so the event loop must
  // turn before the join; joining first would block both threads.
  ASSERT_TRUE(WaitUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result.load(), 100);
  EXPECT_EQ(p.handlerThread, std::this_thread::get_id());
}

TEST(Messages, PostFromAnotherThreadArrivesOnTheWindowThread) {
  Probe p(u"TProbe");
  std::thread worker([&] { PostMessage(p.window.Handle(), kPing, 1, 0); });
  worker.join();
  ASSERT_TRUE(WaitUntil([&] { return p.calls == 1; }));
  EXPECT_EQ(p.handlerThread, std::this_thread::get_id());
}

TEST(Messages, MessagesWithoutHandlerAndDeadWindowsAnswerZero) {
  HWND gone = 0;
  {
    Probe p(u"TProbe");
    EXPECT_EQ(SendMessage(p.window.Handle(), WM_USER + 99, 1, 1), 0);
    gone = p.window.Handle();
    EXPECT_TRUE(IsWindow(gone));
  }
  EXPECT_FALSE(IsWindow(gone));
  // A handler still reached would answer 2 here, twice the WParam of 1.
  EXPECT_EQ(SendMessage(gone, kPing, 1, 1), 0);
  EXPECT_FALSE(PostMessage(gone, kPing, 1, 1));
  EXPECT_EQ(SendMessage(0, kPing, 1, 1), 0);
}

TEST(Messages, ALaterHandlerReplacesTheEarlierOne) {
  TMessageWindow w(u"TProbe", nullptr);
  w.OnMessage(kPing, [](TMessage& m) { m.Result = 1; });
  w.OnMessage(kPing, [](TMessage& m) { m.Result = 2; });
  EXPECT_EQ(SendMessage(w.Handle(), kPing, 0, 0), 2);
}

TEST(Messages, FindWindowByClassNameOrTitleFirstMadeFirst) {
  // Declared before the probes so that it is destroyed after the one that points to it.
  QWidget titled;
  titled.setWindowTitle("Omnel-Tool");
  Probe first(u"TfrmAlpha");
  Probe second(u"TfrmAlpha");
  Probe third(u"TfrmBeta", &titled);
  EXPECT_EQ(FindWindow(u"TfrmAlpha", u""), first.window.Handle());
  EXPECT_EQ(FindWindow(u"", u"Omnel-Tool"), third.window.Handle());
  EXPECT_EQ(FindWindow(u"TfrmBeta", u"Omnel-Tool"), third.window.Handle());
  // Both names exist, but on different windows; one window must match both.
  EXPECT_EQ(FindWindow(u"TfrmAlpha", u"Omnel-Tool"), 0u);
  EXPECT_EQ(FindWindow(u"TfrmNobody", u""), 0u);
  EXPECT_LT(first.window.Handle(), second.window.Handle());
  EXPECT_EQ(WindowProcessId(first.window.Handle()), static_cast<std::uint32_t>(::getpid()));
}

TEST(Messages, CopyDataWithinTheProcessPointsAtTheSendersBlock) {
  TMessageWindow w(u"TProbe", nullptr);
  std::string seen;
  std::uint64_t kind = 0;
  w.OnMessage(WM_COPYDATA, [&](TMessage& m) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
    kind = cds->dwData;
    seen.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    m.Result = 1;
  });
  const char text[] = "abc";
  // The length 3 leaves out the terminating NUL of the four-byte array.
  COPYDATASTRUCT cds{7, 3, text};
  EXPECT_EQ(SendCopyData(w.Handle(), 0, cds), 1);
  EXPECT_EQ(kind, 7u);
  EXPECT_EQ(seen, "abc");
}

TEST(ProcessBus, RequestsSurviveEncodingAndMalformedFramesAreRefused) {
  TBusRequest send;
  send.op = TBusRequest::Op::Send;
  // Needs more than 32 bits: a field cut to 32 would come back as 7.
  send.window = (std::uint64_t{1234} << 32) | 7;
  send.msg = WM_COPYDATA;
  send.hasCopyData = true;
  send.dwData = 1;
  // The explicit length keeps the zero bytes; without it the array would end after the first
  // letter.
  send.data = QByteArray("p\0a\0t\0h\0", 8);
  const auto decoded = DecodeBusRequest(EncodeBusRequest(send));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->window, send.window);
  EXPECT_EQ(decoded->dwData, 1u);
  EXPECT_EQ(decoded->data, send.data);

  TBusRequest find;
  find.op = TBusRequest::Op::Find;
  find.className = "TfrmCanvas";
  ASSERT_TRUE(DecodeBusRequest(EncodeBusRequest(find)));
  EXPECT_EQ(DecodeBusRequest(EncodeBusRequest(find))->className, "TfrmCanvas");

  TBusRequest rawCopy;  // WM_COPYDATA without its bytes would carry a foreign pointer
  rawCopy.op = TBusRequest::Op::Send;
  rawCopy.msg = WM_COPYDATA;
  rawCopy.lParam = 0x7fff0000;

  const QByteArray good = EncodeBusRequest(send);
  const struct {
    const char* what;
    QByteArray bytes;
  } bad[] = {
      {"empty", QByteArray()},
      {"unknown op", QByteArray(1, '\x09')},
      {"truncated", good.left(good.size() - 3)},
      {"trailing bytes", good + QByteArray("x")},
      {"copy data as a pointer", EncodeBusRequest(rawCopy)},
  };
  for (const auto& b : bad) EXPECT_FALSE(DecodeBusRequest(b.bytes)) << b.what;
}

TEST(ProcessBus, InstanceLockIsHeldOnceAndFreedByItsOwner) {
  {
    TInstanceLock first("VeltraLockTest");
    ASSERT_TRUE(first.Acquired());
    TInstanceLock second("VeltraLockTest");
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_FALSE(first.HeldElsewhere());
  }
  TInstanceLock again("VeltraLockTest");
  EXPECT_TRUE(again.Acquired());
}

TEST(ProcessBus, TheLockOfAKilledProcessIsFreeAgain) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child stays in pause until it is killed, so this lock's destructor does not run and only
    // the system can free the lock.
    TInstanceLock lock("VeltraCrashTest");
    const char ok = lock.Acquired() ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  // Blocks until the child has tried the lock, so the check below cannot come too early.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  EXPECT_FALSE(TInstanceLock("VeltraCrashTest").Acquired());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // waitpid has returned, so the child is gone and its hold on the lock with it.
  EXPECT_TRUE(TInstanceLock("VeltraCrashTest").Acquired());
  ::close(ready[0]);
  ::close(ready[1]);
}
