// A board killed (SIGKILL) while it records the screen, on a real X server
// with the test's sound server as the microphone: the encoder's unfinished
// video file is offered at the next start, finished there with the packets it
// holds under a header written anew, played back to its end about as long as
// the recording ran, and no unfinished file is left in the lessons folder.
//
// The recording board is this test program run again (marked by an
// environment variable) on the same X server: it starts the screen
// recording from the record ring, notes when, and waits to be killed.
#include <sys/prctl.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "board/uFloatRec.h"
#include "board/uMainBlock.h"
#include "lessonsafety/board/LessonSafetyFixture.h"
#include "shared/uLang.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr char kScreenChild[] = "VELTRA_KILLED_SCREEN_RECORDING_BASE";
constexpr double kRecordSeconds = 6.0;

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// The playing time ffprobe reads, and whether ffmpeg decodes the file to its
// end without an error: without a message of its own at level error or
// worse. Its messages carry their level; other text on the same stream, such
// as a library's complaint about the environment it was started in (an
// OpenMP thread count it cannot read), says nothing about the file.
struct TPlayedBack {
  std::optional<double> Duration;
  std::optional<double> SoundEnd;  // where the sound's last packet ends
  bool Decodes = false;
  std::string Errors;
};

TPlayedBack PlayBack(const fs::path& file) {
  TPlayedBack r;
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                          QString::fromStdString(file.string())});
  if (probe.waitForFinished(60'000) && probe.exitCode() == 0) {
    bool ok = false;
    const double d = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (ok) r.Duration = d;
  }
  QProcess sound;
  sound.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pts_time,duration_time",
                          "-of", "csv=p=0", QString::fromStdString(file.string())});
  if (sound.waitForFinished(60'000) && sound.exitCode() == 0) {
    std::istringstream lines(sound.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
      const QStringList fields = QString::fromStdString(line).split(',');
      bool ok = false, okDuration = false;
      const double at = fields.value(0).toDouble(&ok), length = fields.value(1).toDouble(&okDuration);
      if (ok) r.SoundEnd = std::max(r.SoundEnd.value_or(0.0), at + (okDuration ? length : 0.0));
    }
  }
  QProcess decode;
  decode.start("ffmpeg", {"-v", "level+error", "-nostdin", "-i", QString::fromStdString(file.string()), "-f",
                          "null", "-"});
  if (decode.waitForFinished(120'000)) {
    std::istringstream lines(decode.readAllStandardError().toStdString());
    for (std::string line; std::getline(lines, line);)
      for (const char* level : {"[error] ", "[fatal] ", "[panic] "})
        if (line.find(level) != std::string::npos) {
          r.Errors += line + '\n';
          break;
        }
    r.Decodes = decode.exitStatus() == QProcess::NormalExit && decode.exitCode() == 0 && r.Errors.empty();
  }
  return r;
}

class KilledScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    if (const QByteArray base = qgetenv(kScreenChild); !base.isEmpty()) {
      child_ = true;
      Folders(fs::path(base.toStdString()));
      return;
    }
    std::string why;
    if (!sound.Start(why)) VELTRA_MISSING(why);
    // The microphone hands its sound over as soon as it is taken, as a sound
    // card does: the output the test plays into, seen through a source of its
    // own. (The sine source hands it over in blocks of up to two seconds,
    // which the video waits for.)
    output = std::make_unique<TClickPlayer>();
    if (!output->Start(why)) VELTRA_MISSING(why);
    ASSERT_TRUE(sound.Pactl({"load-module", "module-remap-source", "source_name=prompt_mic",
                             QString("master=%1").arg(TPulseServer::kMonitor)}));
    ASSERT_TRUE(sound.Pactl({"set-default-source", "prompt_mic"}));
    Folders(FreshDir("killed-screen"));
    for (const fs::path& p : {settings, program, lessons, temp}) fs::create_directories(p);
    fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);
    // The board finds the encoder library in its own folder.
    fs::create_symlink(BinDir() / "libFramegrab.so", program / "libFramegrab.so");
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    app.reset();
    output.reset();
    platform::TDialogScript::End();
  }

  void Folders(const fs::path& at) {
    base = at;
    settings = at / "settings";
    program = at / "program";
    lessons = at / "lessons";
    temp = at / "tmp";
  }

  TfrmCanvas& StartBoard() {
    ResetGlobals();
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(
        WaitUntil([&] { return Exposed(&b) && !b.FirstShow && Exposed(FloatMainOf(b).get()); }, 20000));
    AppInfo.ContentsType = 2;  // the screen
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    return b;
  }

  // In the child: starts the screen recording from the record ring and
  // waits to be killed. Its progress goes to <base>/progress.txt: "started
  // <steady us before the click> <after>", then "ready".
  void RecordUntilKilled() {
    TTempFolderScope scope(temp);
    TfrmCanvas& b = StartBoard();
    std::ofstream progress(base / "progress.txt");
    QTest::mouseClick(FloatMainOf(b)->btnRec, Qt::LeftButton, Qt::NoModifier,
                      FloatMainOf(b)->btnRec->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatRecOf(b).get()); }, 20000))
        << "the record ring did not open";
    const std::int64_t before = SteadyUs();
    QTest::mouseClick(FloatRecOf(b)->btnRec, Qt::LeftButton, Qt::NoModifier,
                      FloatRecOf(b)->btnRec->rect().center());
    const std::int64_t after = SteadyUs();
    ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);
    progress << "started " << before << ' ' << after << std::endl;
    // The board keeps the recording's time about once a second.
    ASSERT_TRUE(WaitUntil([&] { return SteadyUs() - after >= kRecordSeconds * 1e6; }, 60'000));
    progress << "ready" << std::endl;
    WaitUntil([] { return false; }, 600'000);
  }

  // The recording board as a process of its own, killed once ready. The
  // steady-clock span the recording ran, at most.
  double RecordAndKill() {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScreenChild, QString::fromStdString(base.string()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(QString::fromStdString((base / "child.log").string()));
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KilledScreenRecording.IsOfferedFinishedAndPlaysBackAtTheNextStart"});
    EXPECT_TRUE(child.waitForStarted());
    const fs::path progress = base / "progress.txt";
    const bool ready = WaitUntil(
        [&] {
          return child.state() != QProcess::Running ||
                 (fs::exists(progress) && ReadFile(progress).find("ready") != std::string::npos);
        },
        180'000);
    const bool running = child.state() == QProcess::Running;
    if (running) ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    const std::int64_t killed = SteadyUs();
    child.waitForFinished(30'000);
    EXPECT_TRUE(ready && running) << "the recording board ended before it was killed:\n"
                                  << ReadFile(base / "child.log");
    std::istringstream lines(fs::exists(progress) ? ReadFile(progress) : std::string());
    std::string word;
    std::int64_t before = 0, after = 0;
    while (lines >> word)
      if (word == "started") lines >> before >> after;
    EXPECT_GT(before, 0);
    return static_cast<double>(killed - before) * 1e-6;
  }

  std::size_t KeptRecordings() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp / std::string(kRecordingsFolder), ec))
      n += e.is_directory(ec);
    return n;
  }

  std::vector<fs::path> Unfinished() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(lessons))
      if (e.path().filename().string().find(".wmv.part-") != std::string::npos) found.push_back(e.path());
    return found;
  }

  TPulseServer sound;
  std::unique_ptr<TClickPlayer> output;
  fs::path base, settings, program, lessons, temp;
  std::unique_ptr<TBoardWindows> app;
  bool child_ = false;
};

TEST_F(KilledScreenRecording, IsOfferedFinishedAndPlaysBackAtTheNextStart) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("KilledScreenRecording.IsOfferedFinishedAndPlaysBackAtTheNextStart",
                        {QSize(800, 600), {}});
    return;
  }
  if (child_) {
    RecordUntilKilled();
    return;
  }
  const double ranAtMost = RecordAndKill();
  // What the kill leaves: the encoder's unfinished file, and the board's
  // note of the recording.
  ASSERT_EQ(Unfinished().size(), 1u);
  ASSERT_EQ(KeptRecordings(), 1u);
  const fs::path unfinished = Unfinished()[0];
  const std::string stem =
      unfinished.filename().string().substr(0, unfinished.filename().string().find(".part-"));

  // Recover it: Yes; the message that says where it went; No to playing it.
  TTempFolderScope scope(temp);
  platform::TDialogScript::Begin();
  for (int answer : {platform::IDYES, platform::IDOK, platform::IDNO})
    platform::TDialogScript::AnswerMessageBox(answer);
  StartBoard();
  auto shown = [](std::u16string_view text) {
    for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
      if (d.Text.find(text) != std::u16string::npos) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return shown(u"was recovered"); }, 120'000))
      << "the recording was not recovered";
  EXPECT_TRUE(shown(u"was interrupted. Recover it?"));
  EXPECT_TRUE(shown(Lang(u"Messages", 104))) << "the board offers to play the video";

  const fs::path video = lessons / stem;
  EXPECT_TRUE(shown(video.u16string())) << "the message names the video";
  EXPECT_TRUE(Unfinished().empty()) << "the unfinished file is left behind";
  EXPECT_EQ(FolderNames(lessons), std::vector<std::string>{stem});
  EXPECT_EQ(KeptRecordings(), 0u) << "the recovered recording is not offered again";

  const TPlayedBack played = PlayBack(video);
  ASSERT_TRUE(played.Duration) << "the finished video cannot be read";
  ASSERT_TRUE(played.SoundEnd) << "the finished video has no sound";
  std::printf("ran at most %.3f s, the finished video plays %.3f s, its sound %.3f s\n", ranAtMost,
              *played.Duration, *played.SoundEnd);
  EXPECT_TRUE(played.Decodes) << played.Errors;
  EXPECT_LE(*played.Duration, ranAtMost + 0.2);
  EXPECT_GE(*played.Duration, ranAtMost - 1.5) << "more than a second and a half of the screen was lost";
  EXPECT_GE(*played.Duration, kRecordSeconds - 0.5);
  // The sound reached the disk at most a second behind the microphone.
  EXPECT_GE(*played.SoundEnd, ranAtMost - 1.0) << "more than a second of the sound was lost";
}

}  // namespace
}  // namespace veltra::test
