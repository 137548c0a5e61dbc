// The settings dialog's two volume sliders on a private sound server: a
// slider the user moved sets its device's level on OK, keeping the balance
// between the channels; one left alone writes nothing; without a server
// both are disabled after telling why.
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>

#include "settings/SettingsFixture.h"

namespace veltra::test {
namespace {

// Runs the settings dialog against a throwaway PulseAudio daemon that holds one null sink and one
// null source. SetUp starts the daemon, points this process at its socket and waits until it
// answers. The tests then set known levels with pactl, open the dialog, move a slider by keys and
// press OK or Cancel. The result is read back through pactl, not from the dialog, so it shows what
// reached the server. The last test uses the base fixture directly and starts no daemon.
class VolumeSliders : public ConfigDialogTest {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
        QStandardPaths::findExecutable("pactl").isEmpty())
      VELTRA_MISSING("PulseAudio is not installed (scripts/setup-deps.sh installs it)");
    server = true;
    ConfigDialogTest::SetUp();
    const std::filesystem::path runtime = FreshDir("pulse-runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    socket_ = "unix:" + (runtime / "native").string();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    // An address inherited from the user's session must not reach the daemon. This changes only
    // the child's copy of the environment.
    env.remove("PULSE_SERVER");
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    // -n skips the default startup script, so only the modules given with -L are loaded.
    // --daemonize=no keeps the server as our direct child, which lets TearDown stop it through
    // server_.
    server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                 "--use-pid-file=no", "-L",
                                 QString("module-native-protocol-unix auth-anonymous=1 socket=%1")
                                     .arg(QString::fromStdString((runtime / "native").string())),
                                 "-L", "module-null-sink sink_name=test_sink rate=48000 channels=2", "-L",
                                 "module-null-source source_name=test_mic rate=48000 channels=2"});
    ASSERT_TRUE(server_.waitForStarted());
    variable_ = std::make_unique<TPulseServerVariable>(socket_);
    // A started process does not yet listen on its socket, so pactl is retried until it gets an
    // answer.
    ASSERT_TRUE(WaitUntil([&] { return Pactl({"info"}); }, 20000)) << "the sound server did not start";
    ASSERT_TRUE(Pactl({"set-default-sink", "test_sink"}));
    ASSERT_TRUE(Pactl({"set-default-source", "test_mic"}));
  }
  void TearDown() override {
    // The dialog's side goes down first, while the server is still there to answer it.
    ConfigDialogTest::TearDown();
    variable_.reset();
    // TearDown also runs when SetUp gave up early; then there may be no process to stop.
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished();
      }
    }
  }

  bool Pactl(const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("pactl", QStringList{"--server", QString::fromStdString(socket_)} + args);
    // Also false when pactl could not be started; output is then left untouched.
    if (!p.waitForFinished(30000)) return false;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  // The channels' levels in percent, as the server reports them.
  std::vector<int> Levels(const char* what, const char* device) {
    QString out;
    EXPECT_TRUE(Pactl({what, device}, &out));
    std::vector<int> levels;
    // Takes each number directly before a percent sign: "13107 / 20% / -41.94 dB, 26214 / 40%"
    // gives {20, 40}. If pactl fails, the list is empty.
    auto it = QRegularExpression(QStringLiteral("(\\d+)%")).globalMatch(out);
    while (it.hasNext()) levels.push_back(it.next().captured(1).toInt());
    return levels;
  }

  // Moves the slider by the arrow keys, as a user does on its page.
  static void Move(TfrmConfig& d, QSlider* slider, int to) {
    QTest::mouseClick(d.pc->tabBar(), Qt::LeftButton, {},
                      d.pc->tabBar()->tabRect(d.pc->indexOf(d.tsVolume)).center());
    slider->setFocus();
    // Ends only on an exact match, so the target must lie in the slider's range and be reachable
    // by its key steps.
    while (slider->value() != to)
      QTest::keyClick(slider, slider->value() < to ? Qt::Key_Right : Qt::Key_Left);
  }

  std::string socket_;
  QProcess server_;
  std::unique_ptr<TPulseServerVariable> variable_;
};

TEST_F(VolumeSliders, AMovedSliderSetsItsLevelAndKeepsTheBalanceAnUntouchedOneWritesNothing) {
  ASSERT_TRUE(Pactl({"set-sink-volume", "test_sink", "40%", "80%"}));
  // One value sets both channels, which is why two equal levels are read back.
  ASSERT_TRUE(Pactl({"set-source-volume", "test_mic", "30%"}));
  TfrmConfig& d = Open();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(d.tbSound->isEnabled());
  EXPECT_EQ(d.tbSound->maximum(), 100);
  EXPECT_EQ(d.tbSound->value(), 80) << "the loudest channel";
  EXPECT_EQ(d.tbMic->value(), 30);

  Move(d, d.tbMic, 55);
  // Changed elsewhere while the dialog is open: OK must not undo it.
  ASSERT_TRUE(Pactl({"set-sink-volume", "test_sink", "20%", "40%"}));
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  ASSERT_FALSE(d.isVisible());
  EXPECT_EQ(Levels("get-source-volume", "test_mic"), (std::vector<int>{55, 55}));
  // Writing the untouched slider's 80 back would have raised the louder channel from 40 to 80.
  EXPECT_EQ(Levels("get-sink-volume", "test_sink"), (std::vector<int>{20, 40}));

  ASSERT_TRUE(Pactl({"set-sink-volume", "test_sink", "40%", "80%"}));
  TfrmConfig& again = Open();
  // The loudest channel goes from 80 to 40, half its level, so the other must go from 40 to 20.
  Move(again, again.tbSound, 40);
  QTest::mouseClick(again.btnOk, Qt::LeftButton);
  EXPECT_EQ(Levels("get-sink-volume", "test_sink"), (std::vector<int>{20, 40}));
}

TEST_F(VolumeSliders, CancelLeavesTheVolumesAsTheyWere) {
  ASSERT_TRUE(Pactl({"set-sink-volume", "test_sink", "35%"}));
  TfrmConfig& d = Open();
  Move(d, d.tbSound, 70);
  QTest::mouseClick(d.btnCancel, Qt::LeftButton);
  EXPECT_EQ(Levels("get-sink-volume", "test_sink"), (std::vector<int>{35, 35}));
}

TEST_F(ConfigDialogTest, WithoutASoundServerBothSlidersAreDisabledAfterSayingWhy) {
  TfrmConfig& d = Open();
  EXPECT_EQ(messages, (std::vector<std::u16string>{Lang(u"Messages", 147), Lang(u"Messages", 148)}));
  EXPECT_FALSE(d.tbSound->isEnabled());
  EXPECT_FALSE(d.tbMic->isEnabled());
  // Emptied so that the last check sees only what OK itself would report.
  messages.clear();
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace veltra::test
