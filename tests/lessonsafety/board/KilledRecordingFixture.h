// A board killed (SIGKILL, as a crash or a power cut ends it) in the middle
// of a lesson, and started again on its folders. The recording board is the
// test program run again as a process of its own (marked by an environment
// variable): it records from the test's sound server, draws a stroke every
// two seconds and writes each stroke's moment to a file, with readings of
// the recorder's clock next to the steady clock, then waits to be killed.
#pragma once

#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

#include "LessonSafetyFixture.h"
#include "board/recording/Recording.h"
#include "player-open/PlayerFixture.h"
#include "player-open/WatchedMedia.h"
#include "player/uPub.h"

namespace veltra::test {

namespace fs = std::filesystem;

inline constexpr char kChildBase[] = "VELTRA_KILLED_RECORDING_BASE";
inline constexpr char kChildMode[] = "VELTRA_KILLED_RECORDING_MODE";
inline constexpr char kChildSeconds[] = "VELTRA_KILLED_RECORDING_SECONDS";
// The sound server's source the recording board records from, when not the
// sine source.
inline constexpr char kChildSource[] = "VELTRA_KILLED_RECORDING_SOURCE";

struct TStamp {
  std::uint16_t EventID = 0;
  float MediaPos = 0;
};

// ---------------------------------------------------------------- the recording board

// Runs in the child: records until killed. Its progress goes to
// <base>/progress.txt, one line at a time: "stroke <id> <moment>", "clock
// <recorder's clock in s> <steady clock in us>" every 50 ms, then "ready"
// once everything the test needs is on disk. In the mode "stop" it clicks
// Stop instead of waiting, for the test to end it in the middle of the save.
inline void RecordUntilKilled(const fs::path& base, const std::string& mode, double seconds) {
  TLessonBoard where;
  where.Base = base;
  where.Settings = base / "settings";
  where.Program = base / "program";
  where.Lessons = base / "lessons";
  where.Temp = base / "tmp";
  TTempFolderScope temp(where.Temp);
  ResetGlobals();
  // No script: a question the board asks stays open, as on a teacher's screen.
  auto board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                            TCanvasEnvironment{where.Settings, where.Program});
  board->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
  TLessonBoard::SetUpRecording(mode == "camera" ? 0 : 1, where.Lessons);
  if (const QByteArray source = qgetenv(kChildSource); !source.isEmpty()) {
    AppInfo.AudioDevice = -1;
    for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.InputFormat == "pulse" && d.Url == source.toStdString())
        AppInfo.AudioDevice = IndexIn(AudioDeviceList, d.FriendlyName);
  }
  ASSERT_GE(AppInfo.AudioDevice, 0) << "the sound source is listed";
  if (mode == "camera") {
    ASSERT_GE(AppInfo.VideoDevice, 0) << "the synthetic camera is listed";
  }

  std::ofstream progress(base / "progress.txt");
  progress << std::setprecision(9);
  TLessonBoard::ClickRecord(*board);
  ASSERT_EQ(board->RecState(), TRecState::rcRecording);
  const platform::TMediaRecorder* recorder = board->Recording().Capture()->Recorder();
  ASSERT_NE(recorder, nullptr);
  auto clock = [&] { return static_cast<double>(recorder->Position()) * 1e-7; };
  progress << "start " << recorder->StartTime() << std::endl;
  QTimer readings;
  QObject::connect(&readings, &QTimer::timeout,
                   [&] { progress << "clock " << clock() << ' ' << SteadyUs() << std::endl; });
  readings.start(50);
  for (int i = 1; 2.0 * i < seconds; ++i) {
    ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 2.0 * i; }, 60'000));
    const TEventMaster& m = TLessonBoard::Stroke(*board, QPoint(60 + 40 * i, 80 + 30 * (i % 8)));
    progress << "stroke " << m.EventID << ' ' << m.MediaPos << std::endl;
  }
  ASSERT_TRUE(WaitUntil([&] { return clock() >= seconds; }, 60'000));
  if (mode == "paused") {
    TLessonBoard::ClickRecord(*board);
    ASSERT_EQ(board->RecState(), TRecState::rcPauseRecording);
    // Drawn while the lesson is paused: it waits for the moment the pause began.
    const TEventMaster& m = TLessonBoard::Stroke(*board, QPoint(500, 300));
    progress << "stroke " << m.EventID << ' ' << m.MediaPos << std::endl;
  }
  if (mode == "stop") {
    readings.stop();
    progress << "stopping" << std::endl;
    TLessonBoard::ClickStop(*board);
  }
  // The journal takes in the last changes within a few ticks of the clock.
  const std::int64_t from = SteadyUs();
  QTimer::singleShot(1500, [&] { progress << "ready" << std::endl; });
  // The pause question opens over the board and stays open until the kill.
  WaitUntil([&] { return SteadyUs() - from > 600'000'000; }, 600'000);
}

// ---------------------------------------------------------------- the tests

class KilledRecording : public PlayerTest {
 protected:
  void SetUp() override {
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    if (const QByteArray base = qgetenv(kChildBase); !base.isEmpty()) {
      child_ = true;
      return;
    }
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
    PlayerTest::SetUp();
  }
  void TearDown() override {
    if (child_) return;
    board.reset();
    if (window) window->SetMediaControl(nullptr);
    PlayerTest::TearDown();
    server.Stop();
  }

  // In the child: the recording board, never returning. In the test: false.
  bool RunAsChild() {
    if (!child_) return false;
    RecordUntilKilled(fs::path(qgetenv(kChildBase).toStdString()), qgetenv(kChildMode).toStdString(),
                      qEnvironmentVariable(kChildSeconds, "20").toDouble());
    return true;
  }

  // Starts the recording board as a process of its own, waits until it has
  // recorded `seconds` and drawn, and kills it (in the mode "stop" the test
  // program's own hook ends it). The strokes it drew.
  std::vector<TStamp> RecordAndKill(const std::string& mode, double seconds) {
    const bool endsItself = mode == "stop";
    where.Make(FreshDir("killed-" + mode));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildBase, QString::fromStdString(where.Base.string()));
    env.insert(kChildMode, QString::fromStdString(mode));
    env.insert(kChildSeconds, QString::number(seconds));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(QString::fromStdString((where.Base / "child.log").string()));
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const QString filter =
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    EXPECT_TRUE(child.waitForStarted());
    const fs::path progress = where.Base / "progress.txt";
    const bool ready = WaitUntil(
        [&] {
          return child.state() != QProcess::Running ||
                 (fs::exists(progress) && ReadFile(progress).find("ready") != std::string::npos);
        },
        180'000);
    const bool running = child.state() == QProcess::Running;
    if (running) ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    killedUs = SteadyUs();
    child.waitForFinished(30'000);
    if (endsItself) {
      EXPECT_FALSE(running) << "the recording board was not ended by the save";
      EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << ReadFile(where.Base / "child.log");
    } else {
      EXPECT_TRUE(ready && running) << "the recording board ended before it was killed:\n"
                                    << ReadFile(where.Base / "child.log");
    }
    std::vector<TStamp> stamps;
    std::istringstream lines(fs::exists(progress) ? ReadFile(progress) : std::string());
    for (std::string word; lines >> word;) {
      if (word == "clock") {
        lines >> lastClock >> lastClockUs;
        continue;
      }
      if (word == "start") {
        lines >> startedUs;
        continue;
      }
      if (word != "stroke") continue;
      TStamp s;
      unsigned id = 0;
      lines >> id >> s.MediaPos;
      s.EventID = static_cast<std::uint16_t>(id);
      stamps.push_back(s);
    }
    return stamps;
  }

  // Starts the board again on the killed board's folders, answering its
  // questions with `answers`; what it showed.
  void StartAgain(std::initializer_list<int> answers) {
    board.reset();
    platform::TDialogScript::End();
    platform::TDialogScript::Begin();
    for (int a : answers) platform::TDialogScript::AnswerMessageBox(a);
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{where.Settings, where.Program});
    board->show();
  }

  // The recorder's clock at the kill, at most: its last reading, moved on
  // by the time from that reading to the kill.
  [[nodiscard]] double ClockAtKill() const {
    return lastClock + static_cast<double>(killedUs - lastClockUs) * 1e-6;
  }

  // The time from the recording's start to the kill, at most, on the steady
  // clock: what the teacher saw go by.
  [[nodiscard]] double RecordedUntilKill() const { return static_cast<double>(killedUs - startedUs) * 1e-6; }

  std::size_t KeptRecordings() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(where.RecordingsRoot(), ec)) n += e.is_directory(ec);
    return n;
  }

  // The recovered lesson in the player: each stroke at its moment, and, with
  // `play`, drawn by the replay on the first reading of its clock that has
  // reached the moment (or the next one, when that reading came after the
  // step had looked), never before.
  void CheckInPlayer(const fs::path& file, const std::vector<TStamp>& stamps, bool play) {
    auto& w = Start();
    std::vector<std::optional<double>> drawnAt(stamps.size());
    std::vector<std::int64_t> drawnInStep(stamps.size(), -1), dueInStep(stamps.size(), -1);
    double last = -1;
    std::int64_t lastStep = -1;
    bool watching = false;
    auto drawn = [&](const TStamp& s) {
      for (const auto& p : w.Contents43.FreePenLists[0])
        if (p->EventID == s.EventID) return p->Drawed;
      return false;
    };
    TWatchedMedia media(w.MediaPlayer, [&](double reading) {
      if (!watching || !w.Contents43.Loaded) return;
      for (std::size_t i = 0; i < stamps.size(); ++i) {
        if (!drawnAt[i] && last >= 0 && drawn(stamps[i])) {
          drawnAt[i] = last;
          drawnInStep[i] = lastStep;
        }
        if (dueInStep[i] < 0 && last >= stamps[i].MediaPos) dueInStep[i] = lastStep;
      }
      last = reading;
      lastStep = w.StepsRun[0];
    });
    w.SetMediaControl(&media);
    watching = play;
    w.OpenFile(file.u16string());
    ASSERT_TRUE(WaitMediaOpen(30'000));
    ASSERT_TRUE(w.Contents43.Loaded);
    for (const TStamp& s : stamps) {
      const TEventMaster* found = nullptr;
      for (const auto& m : w.Contents43.MasterLists[0])
        if (m->EventID == s.EventID && m->Kind == TEventKind::ekFree) found = m.get();
      ASSERT_NE(found, nullptr) << "stroke " << s.EventID << " is in the contents file";
      EXPECT_FLOAT_EQ(found->MediaPos, s.MediaPos) << "stroke " << s.EventID << " keeps its moment";
    }
    if (!play) {
      w.StopTimers();
      return;
    }
    // What reached the disk of the sound ends up to two seconds before the
    // kill; strokes drawn after that wait at the end of the replay.
    std::size_t heard = 0;
    while (heard < stamps.size() && stamps[heard].MediaPos + 0.5 < w.MediaPlayer->duration()) ++heard;
    ASSERT_GE(heard, stamps.size() - 2);
    const float end = stamps[heard - 1].MediaPos;
    ASSERT_TRUE(
        WaitUntil([&] { return w.MediaPlayer->playState() == platform::TPlayState::psPlaying; }, 15'000))
        << "the recovered lesson does not play";
    ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->currentPosition() > end + 0.25; }, 90'000))
        << "the replay stands at " << w.MediaPlayer->currentPosition() << " of " << w.MediaPlayer->duration()
        << ", state " << static_cast<int>(w.MediaPlayer->playState());
    watching = false;
    for (std::size_t i = 0; i < heard; ++i) {
      ASSERT_TRUE(drawnAt[i].has_value()) << "stroke " << i << " was never drawn";
      EXPECT_GE(*drawnAt[i], stamps[i].MediaPos) << "stroke " << i << " was drawn early";
      ASSERT_GE(dueInStep[i], 0) << i;
      EXPECT_LE(drawnInStep[i], dueInStep[i] + 1) << "stroke " << i << " was drawn late";
    }
    w.StopTimers();
  }

  TPulseServer server;
  TLessonBoard where;
  std::unique_ptr<TfrmCanvas> board;
  bool child_ = false;
  std::int64_t startedUs = 0;    // when the recorder's clock read 0 (steady clock, us)
  double lastClock = 0;          // the child's last reading of the recorder's clock (s)
  std::int64_t lastClockUs = 0;  // when it was read (steady clock, us)
  std::int64_t killedUs = 0;     // when the child was killed (steady clock, us)
};

}  // namespace veltra::test
