// "Do you want to play the recorded lecture?" answered Yes: a screen
// recording goes to the desktop's opener (a stand-in "xdg-open" on PATH that
// notes what it was asked and fails or succeeds as the case says). When no
// program plays it the teacher is told where the file is and may have its
// folder opened; when that fails too the message names the file again. A
// lesson whose player does not start names where the lesson was saved.
#include <sys/types.h>

#include <cerrno>
#include <csignal>

#include "MessagesFixture.h"
#include "board/recording/RecordingFixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::IDNO;
using platform::IDYES;
using platform::TDialogScript;

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) return lines;
  QString text = QString::fromStdString(ReadFile(file));
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) lines.push_back(line.toStdString());
  return lines;
}

// True once every process whose id is in the file has ended and been
// reaped by the board (a process not yet reaped still answers kill 0).
bool AllEnded(const fs::path& pids) {
  for (const std::string& line : Lines(pids)) {
    const pid_t pid = static_cast<pid_t>(std::stol(line));
    if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  }
  return true;
}

class RecordingPlayback : public RecordingTest {
 protected:
  void SetUp() override {
    // No session bus: the folder is opened by the opener, where the test
    // sees it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltra-test-bus", 1);
    RecordingTest::SetUp();
    bin = FreshDir("bin");
    log = bin / "opened.txt";
    pids = bin / "pids.txt";
  }

  // The stand-in opener: the video exits with fileCode, anything else (the
  // folder) with folderCode.
  void InstallOpener(int fileCode, int folderCode) {
    WriteScript(bin / "xdg-open",
                "#!/bin/sh\n"
                "echo $$ >> '" +
                    pids.string() +
                    "'\n"
                    "printf '%s\\n' \"$1\" >> '" +
                    log.string() +
                    "'\n"
                    "case \"$1\" in\n"
                    "  *.wmv) exit " +
                    std::to_string(fileCode) +
                    " ;;\n"
                    "  *) exit " +
                    std::to_string(folderCode) +
                    " ;;\n"
                    "esac\n");
  }

  // Waits until the opener was asked `calls` times and every call has
  // ended, then lets the board take in the answers.
  void WaitForOpener(std::size_t calls) {
    ASSERT_TRUE(WaitUntil([&] { return Lines(log).size() >= calls && AllEnded(pids); }, 30000))
        << Lines(log).size() << " calls of the opener";
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  fs::path bin, log, pids;
};

// ---------------------------------------------------------------- the screen

struct TScreenCase {
  const char* Name;
  int FileCode;               // the opener's exit code for the video
  int FolderAnswer;           // answer to the offer to show the folder (0: not offered)
  int FolderCode;             // the opener's exit code for the folder
  std::vector<int> Messages;  // after the play question
  bool FolderAsked;
};

class ScreenRecordingPlayback : public RecordingPlayback,
                                public ::testing::WithParamInterface<TScreenCase> {};

TEST_P(ScreenRecordingPlayback, NoProgramForTheVideoNamesTheFileAndOffersItsFolder) {
  const TScreenCase& c = GetParam();
  fs::create_symlink(fs::path(VELTRA_TEST_ENCODER_DIR) / "libFramegrab.so", program / "libFramegrab.so");
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(2);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
  AppInfo.ContentsType = 2;
  InstallOpener(c.FileCode, c.FolderCode);
  const char* oldPath = std::getenv("PATH");
  TPathGuard path(bin.string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

  Click(ToolButton(b, "btnRec"));
  ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);
  TDialogScript::Begin();                  // only what the stop brings
  TDialogScript::AnswerMessageBox(IDYES);  // play it
  if (c.FolderAnswer) TDialogScript::AnswerMessageBox(c.FolderAnswer);
  Click(ToolButton(b, "btnStop"));
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  WaitForOpener(c.FolderAsked ? 2 : 1);

  const fs::path video(ScreenRecFileName);
  const std::u16string where = QString::fromStdString(video.string()).toStdU16String();
  std::vector<std::string> expectedCalls{video.string()};
  if (c.FolderAsked) expectedCalls.push_back(video.parent_path().string());
  EXPECT_EQ(Lines(log), expectedCalls);

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1 + c.Messages.size());
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 104));
  for (std::size_t i = 0; i < c.Messages.size(); ++i) {
    const std::u16string& text = boxes[i + 1].Text;
    EXPECT_EQ(text.rfind(Lang(u"Messages", c.Messages[i]), 0), 0u) << Utf8(text);
    EXPECT_NE(text.find(where), std::u16string::npos) << "the message names the file: " << Utf8(text);
  }
}

INSTANTIATE_TEST_SUITE_P(Openers, ScreenRecordingPlayback,
                         ::testing::Values(TScreenCase{"TheVideoPlays", 0, 0, 0, {}, false},
                                           TScreenCase{"TheFolderOpens", 3, IDYES, 0, {242}, true},
                                           TScreenCase{
                                               "TheFolderDoesNotOpenEither", 3, IDYES, 4, {242, 244}, true},
                                           TScreenCase{"TheFolderIsNotWanted", 3, IDNO, 0, {242}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the lesson

TEST_F(RecordingPlayback, APlayerThatDoesNotStartNamesTheSavedLesson) {
  // A player is there, but its interpreter is not: it cannot start.
  WriteScript(program / "VeltraPlayer", "#!/nonexistent/veltra-shell\nexit 0\n");
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(1);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));

  Click(ToolButton(b, "btnRec"));
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([] { return CurrMediaPos > 0.3; }, 20000));
  TDialogScript::Begin();
  TDialogScript::AnswerMessageBox(IDYES);  // play it
  Click(ToolButton(b, "btnStop"));
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 104));
  EXPECT_EQ(boxes[1].Text, Lang(u"Messages", 245) + u"\r\n" + ContentsFileName);
  EXPECT_EQ(b.x(), 0) << "the board is back on screen";
  EXPECT_TRUE(b.isVisible());
}

}  // namespace
}  // namespace veltra::test
