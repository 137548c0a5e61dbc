// Media durations of recordings (probed with libavformat) and the volumes of
// the sound server's default devices.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Volume.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// Runs a tool to its end and reports success only for a normal exit with code 0. A tool that
// cannot start or takes longer than 60 seconds gives false and leaves output untouched; a tool
// that ends with an error code gives false too, but its text is still handed over.
bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr) {
  QProcess p;
  // Error text is merged into standard output, so the single readAll below returns both.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000)) return false;
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class RecordedMediaDuration : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) VELTRA_MISSING("ffmpeg is not installed");
  }

  // Writes a generated sine tone as a stereo WMA file, so no sample media is needed. The ASSERT
  // leaves only this helper: after a failure the calling test is marked failed but carries on with
  // its next line.
  static void MakeAudio(const fs::path& file, double seconds) {
    ASSERT_TRUE(
        RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac",
                           "2", "-c:a", "wmav2", "-b:a", "64k", QString::fromStdString(file.string())}));
  }
};

// Kind 1 is looked up as $Audio.wma in the folder passed in. The second, empty folder shows that
// the answer comes from that folder and that a missing file gives 0.
TEST_F(RecordedMediaDuration, MeasuresTheAudioRecordingInTheFolderItWasSavedTo) {
  // The recording is written to the save folder; the work folder holds none.
  const fs::path save = test::FreshDir("save"), work = test::FreshDir("work");
  MakeAudio(save / "$Audio.wma", 2.0);
  // The folder is accepted with and without a closing slash. The tolerance is there because an
  // encoder writes whole frames, so the stored length need not be exactly 2 seconds.
  EXPECT_NEAR(GetRecordedMediaDuration(1, save.u16string() + u"/"), 2.0, 0.1);
  EXPECT_NEAR(GetRecordedMediaDuration(1, save.u16string()), 2.0, 0.1);
  EXPECT_EQ(GetRecordedMediaDuration(1, work.u16string()), 0.0);
}

TEST_F(RecordedMediaDuration, MeasuresTheVideoRecording) {
  const fs::path save = test::FreshDir("video");
  // At 15 frames a second, 1.5 seconds is 22.5 frames. A file of 22 frames lasts about 1.47
  // seconds and one of 23 about 1.53, both inside the 0.15 tolerance used below.
  ASSERT_TRUE(RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=160x120:rate=15:duration=1.5", "-c:v", "wmv2", "-b:v", "200k",
                                 QString::fromStdString((save / "$Video.wmv").string())}));
  EXPECT_NEAR(GetRecordedMediaDuration(2, save.u16string()), 1.5, 0.15);
  EXPECT_EQ(GetRecordedMediaDuration(1, save.u16string()), 0.0) << "kind 1 is the audio file";
}

TEST_F(RecordedMediaDuration, OtherKindsAndUnreadableFilesGiveZero) {
  const fs::path save = test::FreshDir("odd");
  // A valid recording lies in the folder, so the zeros for kinds 0 and 3 come from the kind and
  // not from a missing file.
  MakeAudio(save / "$Audio.wma", 1.0);
  EXPECT_EQ(GetRecordedMediaDuration(0, save.u16string()), 0.0);
  EXPECT_EQ(GetRecordedMediaDuration(3, save.u16string()), 0.0);
  EXPECT_EQ(GetRecordedMediaDuration(1, u""), 0.0);

  const fs::path broken = test::FreshDir("broken");
  // The file has the expected name and is not empty, but its content is one repeated byte. This
  // takes the path where the file exists and probing it fails, which has to end in 0 as well.
  test::WriteFile(broken / "$Audio.wma", std::string(4096, '\x5a'));
  EXPECT_EQ(GetRecordedMediaDuration(1, broken.u16string()), 0.0);
}

// Points the process at a sound server for one test and back.
class PulseServerVariable {
 public:
  explicit PulseServerVariable(const std::string& value) {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The comma joins both assignments into the one statement governed by the if.
    if (const char* old = std::getenv("PULSE_SERVER")) old_ = old, hadOld_ = true;
    setenv("PULSE_SERVER", value.c_str(), 1);
  }
  // Puts the environment back as it was found: an old value is written again, and a variable that
  // was not set is removed rather than left empty.
  ~PulseServerVariable() {
    if (hadOld_) {
      setenv("PULSE_SERVER", old_.c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  }

 private:
  std::string old_;
  // Tells a variable that was set to an empty text from one that was not set at all; old_ alone
  // cannot.
  bool hadOld_ = false;
};

TEST(Volume, WithoutASoundServerTheControlsStayDisabled) {
  // The address names a socket in a fresh folder where no server listens, so connecting fails. The
  // object has to stay alive to the end of the test, because its destructor restores the variable.
  const PulseServerVariable none("unix:" + (test::FreshDir("no-pulse") / "native").string());
  ResetGlobals();
  EXPECT_EQ(GetSpeakerVolume(), 0);
  EXPECT_EQ(GetMicVolume(), 0);
  EXPECT_EQ(SpeakerEndpointVolume, nullptr);
  EXPECT_EQ(MicEndpointVolume, nullptr);
}

// A private PulseAudio server with a null sink, as a machine without sound
// hardware has.
class PulseServerTest : public ::testing::Test {
 protected:
  // Starts the server, waits until it answers and only then lets the test body run. The order
  // matters: the folder must exist before the server puts its socket there, and PULSE_SERVER must
  // be set before the code under test looks for a device.
  void SetUp() override {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
        QStandardPaths::findExecutable("pactl").isEmpty())
      VELTRA_MISSING("PulseAudio is not installed");
    runtime_ = test::FreshDir("pulse-runtime");
    // A runtime folder is meant to be open to its owner alone, mode 0700. The replace option also
    // drops group and other rights that the folder was created with.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    socket_ = runtime_ / "native";
    // The changed runtime folder goes into a copy of the environment given to the server, so this
    // process keeps its own XDG_RUNTIME_DIR.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    // With -n the default start-up script is skipped, and only the two modules named by -L are
    // loaded. Without daemonizing, the server stays a child of server_, which the state, terminate
    // and kill calls rely on. The idle time of -1 keeps it up while no client is connected.
    server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                 "--use-pid-file=no", "--log-target=stderr", "-L",
                                 QString("module-native-protocol-unix auth-anonymous=1 socket=%1")
                                     .arg(QString::fromStdString(socket_.string())),
                                 "-L", "module-null-sink sink_name=test_sink rate=48000"});
    ASSERT_TRUE(server_.waitForStarted());
    variable_ = std::make_unique<PulseServerVariable>("unix:" + socket_.string());
    // A started process does not yet mean an open socket, so pactl is tried until the server
    // answers.
    if (!test::WaitUntil([&] { return Pactl({"info"}); }, 10000))
      VELTRA_MISSING("PulseAudio did not start here");
    ResetGlobals();
  }
  // GoogleTest calls this even when SetUp ended early, so each step has to cope with a server that
  // was never started and an empty variable_.
  void TearDown() override {
    // Runs while the server is still up and PULSE_SERVER still names it; the variable and the
    // process go afterwards.
    ResetGlobals();
    variable_.reset();
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      // The server gets five seconds to end by itself before it is killed. The last wait collects
      // the ended process before server_ is destroyed.
      if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
      }
    }
  }

  bool Pactl(const QStringList& args, QString* output = nullptr) {
    // The server is named on the command line, so these calls reach the private one whatever
    // PULSE_SERVER says.
    QStringList all{"--server", QString::fromStdString("unix:" + socket_.string())};
    all << args;
    return RunTool("pactl", all, output);
  }

  fs::path runtime_, socket_;
  QProcess server_;
  // Held by pointer because the address is known only once SetUp has chosen the socket path, and
  // so that TearDown can restore the variable at a chosen moment.
  std::unique_ptr<PulseServerVariable> variable_;
};

TEST_F(PulseServerTest, ReadsAndSetsTheSpeakerVolume) {
  // The level is set from outside with pactl and read through the program, then the other way
  // round below. A fault in one direction therefore cannot cancel out a fault in the other.
  ASSERT_TRUE(Pactl({"set-sink-volume", "test_sink", "30%"}));
  EXPECT_EQ(GetSpeakerVolume(), 30);
  ASSERT_NE(SpeakerEndpointVolume, nullptr);
  EXPECT_EQ(SpeakerEndpointVolume->DeviceName(), "test_sink");

  // The scalar runs from 0 to 1 while GetSpeakerVolume answers in whole percent: 0.55 has to show
  // as 55% in pactl and as 55 in the next reading.
  ASSERT_TRUE(SpeakerEndpointVolume->SetMasterVolumeLevelScalar(0.55f));
  QString out;
  ASSERT_TRUE(Pactl({"get-sink-volume", "test_sink"}, &out));
  EXPECT_TRUE(out.contains("55%")) << out.toStdString();
  EXPECT_EQ(GetSpeakerVolume(), 55);

  ASSERT_TRUE(SpeakerEndpointVolume->SetMute(true));
  EXPECT_EQ(SpeakerEndpointVolume->GetMute(), std::optional<bool>(true));
  // The mute is lifted behind the object's back, so a GetMute that only remembered the last
  // SetMute would still answer true here.
  ASSERT_TRUE(Pactl({"set-sink-mute", "test_sink", "0"}));
  EXPECT_EQ(SpeakerEndpointVolume->GetMute(), std::optional<bool>(false));
}

TEST_F(PulseServerTest, AMonitorOfTheSpeakerIsNoMicrophone) {
  // With only the null sink, the server's default source is its monitor.
  EXPECT_EQ(GetMicVolume(), 0);
  EXPECT_EQ(MicEndpointVolume, nullptr);

  // A real source appears after a first call that found none, so the next GetMicVolume has to look
  // again instead of keeping its earlier answer.
  ASSERT_TRUE(Pactl({"load-module", "module-null-source", "source_name=test_mic"}));
  ASSERT_TRUE(Pactl({"set-default-source", "test_mic"}));
  ASSERT_TRUE(Pactl({"set-source-volume", "test_mic", "80%"}));
  EXPECT_EQ(GetMicVolume(), 80);
  ASSERT_NE(MicEndpointVolume, nullptr);
  EXPECT_EQ(MicEndpointVolume->DeviceName(), "test_mic");
}

TEST_F(PulseServerTest, AServerThatWentAwayAnswersNothing) {
  // The volume has to be above 0 first, or the 0 expected at the end would prove nothing.
  ASSERT_GT(GetSpeakerVolume(), 0);
  ASSERT_NE(SpeakerEndpointVolume, nullptr);
  // Killed rather than asked to end, and waited for, so the server is certainly gone before the
  // calls below.
  server_.kill();
  server_.waitForFinished();
  EXPECT_EQ(SpeakerEndpointVolume->GetMasterVolumeLevelScalar(), std::nullopt);
  EXPECT_FALSE(SpeakerEndpointVolume->SetMasterVolumeLevelScalar(0.2f));
  // The existing object merely failed its calls; this reading is what clears the global. Code that
  // keeps using SpeakerEndpointVolume has to check it for null again after each GetSpeakerVolume.
  EXPECT_EQ(GetSpeakerVolume(), 0);
  EXPECT_EQ(SpeakerEndpointVolume, nullptr);
}

}  // namespace
}  // namespace veltra
