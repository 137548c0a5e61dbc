// The player's volume bar and mute button against a private sound server
// with a null output: changes made from outside with pactl show on the
// controls, the mouse and the keys change what the server has, and without a
// server the controls are there but do nothing.
#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "platform/Resources.h"
#include "platform/Volume.h"
#include "player-open/PlayerFixture.h"
#include "support/PulseSound.h"

namespace veltra::test {
namespace {

constexpr const char* kSink = TPulseServer::kSink;

class PlayerVolume : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
  }
  void TearDown() override {
    PlayerTest::TearDown();
    server.Stop();
  }

  // Sets the sink from outside and waits until the bar shows it.
  void SetSinkFromOutside(int percent) {
    ASSERT_TRUE(Pactl({"set-sink-volume", kSink, QString("%1%").arg(percent)}));
    ASSERT_TRUE(WaitUntil([&] { return window->jtVolume->Value() == percent; }))
        << "the bar shows " << window->jtVolume->Value() << ", the sink has " << percent;
  }

  bool ShowsMuted(bool muted) const {
    return window->btnMute->PngNormal() == platform::LoadPngResource(muted ? u"VOLUME_OFF" : u"VOLUME_ON") &&
           window->btnMute->PngPress() == window->btnMute->PngNormal() &&
           window->btnMute->PngEnter() == window->btnMute->PngNormal() &&
           window->btnMute->PngDisable() == window->btnMute->PngNormal();
  }

  TPulseServer server;
};

TEST_F(PlayerVolume, ControlsShowTheSystemStateAndFollowOutsideChanges) {
  ASSERT_TRUE(Pactl({"set-sink-volume", kSink, "45%"}));
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "1"}));
  auto& w = Start();
  // What the sink has when the window opens.
  EXPECT_FALSE(w.jtVolume->isHidden());
  EXPECT_TRUE(w.jtVolume->isEnabled());
  EXPECT_TRUE(w.btnMute->isEnabled());
  EXPECT_EQ(w.jtVolume->Value(), 45);
  EXPECT_TRUE(ShowsMuted(true));

  // Changes made by another program.
  SetSinkFromOutside(37);
  SetSinkFromOutside(100);
  SetSinkFromOutside(0);
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "0"}));
  EXPECT_TRUE(WaitUntil([&] { return ShowsMuted(false); }));
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "1"}));
  EXPECT_TRUE(WaitUntil([&] { return ShowsMuted(true); }));
  // The volume does not change with the mute.
  EXPECT_EQ(w.jtVolume->Value(), 0);
}

// The player reads the sink and then watches it; a change made in between
// must not be lost, so a watch reports once when it begins.
TEST_F(PlayerVolume, AWatchReportsWhenItBeginsAndOnEveryChange) {
  const auto volume = platform::TEndpointVolume::OpenDefault(platform::TEndpointKind::ekRender);
  ASSERT_TRUE(volume);
  std::atomic<int> reports{0};
  const auto watch = volume->WatchChanges([&] { ++reports; });
  ASSERT_TRUE(watch);
  EXPECT_TRUE(WaitUntil([&] { return reports.load() >= 1; })) << "no report when the watch began";
  const int before = reports.load();
  ASSERT_TRUE(Pactl({"set-sink-volume", kSink, "37%"}));
  EXPECT_TRUE(WaitUntil([&] { return reports.load() > before; })) << "no report of the change";
}

TEST_F(PlayerVolume, MouseOnTheBarSetsTheSinkVolume) {
  auto& w = Start();
  SetSinkFromOutside(100);
  player::TVorskTracker& bar = *w.jtVolume;
  const int y = bar.height() / 2;
  for (const double fraction : {0.3, 0.75, 0.0}) {
    const int x = bar.TumbMin() + static_cast<int>(fraction * (bar.TumbMax() - bar.TumbMin()));
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, y));
    const int shown = static_cast<int>(bar.Value());
    EXPECT_NEAR(shown, fraction * 100, 6) << "pressed at " << x;
    EXPECT_EQ(SinkPercent(), shown) << "pressed at " << x;
    // The server's news of the change does not move the bar elsewhere.
    QTest::qWait(200);
    EXPECT_EQ(bar.Value(), shown);
  }
}

TEST_F(PlayerVolume, MuteButtonAndMKeyToggleTheSink) {
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "0"}));
  auto& w = Start();
  ASSERT_TRUE(ShowsMuted(false));
  struct TStep {
    bool byKey;
    bool muted;
  };
  for (const TStep step : {TStep{false, true}, TStep{false, false}, TStep{true, true}, TStep{true, false}}) {
    if (step.byKey)
      QTest::keyClick(w.lvNotes, Qt::Key_M);
    else
      QTest::mouseClick(w.btnMute, Qt::LeftButton, {},
                        QPoint(w.btnMute->width() / 2, w.btnMute->height() / 2));
    EXPECT_EQ(SinkMuted(), step.muted) << (step.byKey ? "key" : "click");
    EXPECT_TRUE(ShowsMuted(step.muted)) << (step.byKey ? "key" : "click");
    QTest::qWait(100);
    EXPECT_TRUE(ShowsMuted(step.muted)) << "the server's news of the change shows the same state";
  }
}

TEST_F(PlayerVolume, UpAndDownStepATenthAndTheSinkFollows) {
  struct TCase {
    int from;
    Qt::Key key;
    int to;
  };
  const TCase cases[] = {{95, Qt::Key_Up, 100}, {100, Qt::Key_Up, 100}, {5, Qt::Key_Down, 0},
                         {10, Qt::Key_Down, 0}, {50, Qt::Key_Up, 60},   {50, Qt::Key_Down, 40},
                         {0, Qt::Key_Down, 0},  {91, Qt::Key_Up, 100}};
  auto& w = Start();
  for (const TCase& c : cases) {
    SetSinkFromOutside(c.from);
    // The keys work wherever the focus is in the window.
    QTest::keyClick(w.lvNotes, c.key);
    EXPECT_EQ(w.jtVolume->Value(), c.to) << c.from << (c.key == Qt::Key_Up ? " up" : " down");
    EXPECT_EQ(SinkPercent(), c.to) << c.from << (c.key == Qt::Key_Up ? " up" : " down");
  }
  // In a view box the key steps the volume and still chooses the next entry.
  SetSinkFromOutside(50);
  QComboBox* box = w.cbNotesListView;
  box->setCurrentIndex(0);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_EQ(w.jtVolume->Value(), 40);
  EXPECT_EQ(SinkPercent(), 40);
}

// No sound server at all: the controls are in place, disabled, and neither
// the keys nor the mouse do anything.
class PlayerVolumeNoServer : public PlayerTest {};

TEST_F(PlayerVolumeNoServer, ControlsAreDisabledAndDoNothing) {
  const QByteArray oldServer = qgetenv("PULSE_SERVER");
  const std::filesystem::path nowhere = FreshDir("no-sound-server") / "native";
  qputenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str());
  auto& w = Start();
  EXPECT_FALSE(w.jtVolume->isHidden());
  EXPECT_FALSE(w.btnMute->isHidden());
  EXPECT_FALSE(w.jtVolume->isEnabled());
  EXPECT_FALSE(w.btnMute->isEnabled());
  const double before = w.jtVolume->Value();
  QTest::keyClick(&w, Qt::Key_Up);
  QTest::keyClick(&w, Qt::Key_Down);
  QTest::mouseClick(w.btnMute, Qt::LeftButton);
  QTest::mouseClick(w.jtVolume, Qt::LeftButton, {},
                    QPoint(w.jtVolume->width() - 5, w.jtVolume->height() / 2));
  EXPECT_EQ(w.jtVolume->Value(), before);
  window.reset();
  if (oldServer.isNull())
    qunsetenv("PULSE_SERVER");
  else
    qputenv("PULSE_SERVER", oldServer);
}

}  // namespace
}  // namespace veltra::test
