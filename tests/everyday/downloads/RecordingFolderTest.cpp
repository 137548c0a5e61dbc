// A web link cannot take the place of either program's work files: lessons
// downloaded under every name the board and the player work with in the
// temporary folder leave those names alone, and the board records a sound
// lesson afterwards. A file that an earlier player left where the board
// keeps its recordings is moved aside whole and the recording starts; when
// even that cannot be done, the teacher is told why.
#include "DownloadsFixture.h"
#include "board/uCanvas.h"
#include "export/window/ExportBoard.h"
#include "platform/CaptureDevices.h"
#include "shared/uLang.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"

namespace veltra::test {
namespace recording_folder_test {

using namespace downloads_fixture;

class BoardAfterDownloads : public ExportBoardTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!pulse.Start(why)) VELTRA_MISSING(why);
    ExportBoardTest::SetUp();
    player.SetUp();
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      fs::copy(BinDir() / folder, program / folder, fs::copy_options::recursive);
    lessons = FreshDir("lessons");
  }
  void TearDown() override {
    player.TearDown();
    ExportBoardTest::TearDown();
    pulse.Stop();
  }

  // The board set to record sound, without questions, from the sound
  // server's sine source into the lessons folder.
  void SetUpSoundRecording() {
    std::u16string sine;
    for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.InputFormat == "pulse" && d.Url == TPulseServer::kSine) sine = d.FriendlyName;
    AppInfo.ContentsType = 1;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.AudioDevice = -1;
    for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
      if (AudioDeviceList[i] == sine) AppInfo.AudioDevice = static_cast<int>(i);
    ASSERT_GE(AppInfo.AudioDevice, 0) << "the sine source is not listed";
  }

  // The lesson files in the lessons folder.
  std::vector<fs::path> Lessons() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(lessons))
      if (entry.path().extension() == ".vlt") found.push_back(entry.path());
    return found;
  }

  // A second of sound recorded with the bar's buttons; true once its lesson
  // file is saved.
  bool RecordASecond(TfrmCanvas& b) {
    Click(ToolButton(b, "btnRec"));
    if (b.RecState() != TRecState::rcRecording) return false;
    EXPECT_TRUE(WaitUntil([&] { return CurrMediaPos >= 1.0; }, 30000))
        << "the recording's clock does not run";
    Click(ToolButton(b, "btnStop"));
    EXPECT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 30000));
    return WaitUntil([&] { return !Lessons().empty(); }, 30000);
  }

  // The messages that a recording did not start.
  static std::vector<std::u16string> NotStarted() {
    std::vector<std::u16string> texts;
    for (const auto& box : Boxes())
      if (box.Text.starts_with(Lang(u"Messages", 139))) texts.push_back(box.Text);
    return texts;
  }

  TPulseServer pulse;
  TPlayerSide player;
  fs::path lessons;
};

TEST_F(BoardAfterDownloads, LessonsNamedAfterTheWorkFilesOfBothProgramsLeaveRecordingWorking) {
  const fs::path temp = WorkTemp();
  // Every name either program keeps in the temporary folder.
  const char* const names[] = {
      "$tmp_Veltra4_rec",
      "$tmp_Veltra4",
      "$tmp_Veltra4_save",
      "$tmp_Veltra4_saveproject",
      "$tmp_Veltra4_open",
      "$tmp_CacheNote",
      "$tmp_VeltraPrint",
      "$tmp_VeltraPlayer4Cache",
      "$tmp_VeltraPlayer4Cache2",
      "$tmp_VeltraPlayer4Downloads",
      "veltra-bus",
      "mictest.wav",
      "VeltraUpgrade.inf",
      "Veltra4Server.inf",
      "VeltraPlayerUpgrade.inf",
      "VeltraPlayer4Server.inf",
  };
  TLessonServer server(LessonBytes("Named lesson"));
  int n = 0;
  for (const char* name : names) {
    const fs::path link =
        player.Link(server.Url("/lesson.vlt"), U16(name), "link-" + std::to_string(++n) + ".VLX");
    if (!player.Window)
      player.Start(link);
    else
      player.HandOver(link);
    ASSERT_TRUE(WaitUntil([&] { return TPlayerSide::Opened(link, "Named lesson"); }, 40000)) << name;
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(temp / name)))
        << name << " was written by the download";
    EXPECT_EQ(LeftInDownloads(), std::vector<fs::path>{}) << name;
  }
  player.Close();
  EXPECT_EQ(LeftInDownloads(), std::vector<fs::path>{});

  TfrmCanvas& b = StartBoard();
  SetUpSoundRecording();
  EXPECT_TRUE(RecordASecond(b)) << "no lesson was recorded";
  EXPECT_EQ(NotStarted(), std::vector<std::u16string>{});
}

TEST_F(BoardAfterDownloads, AFileWhereTheRecordingsGoIsMovedAsideWholeOrTheReasonIsTold) {
  TfrmCanvas& b = StartBoard();
  SetUpSoundRecording();
  const fs::path root = fs::path(TempPath) / "$tmp_Veltra4_rec";
  const std::string stray = "a lesson an earlier player downloaded here";
  fs::remove_all(root);  // what a board of an earlier test here made
  WriteFile(root, stray);
  // Every name beside it is taken: nothing may be replaced, so the
  // recording cannot start, and the teacher learns why.
  std::vector<fs::path> taken;
  for (int i = 1; i < 100; ++i) {
    fs::path aside = root;
    aside += ".moved-aside" + (i > 1 ? "-" + std::to_string(i) : std::string());
    WriteFile(aside, "taken " + std::to_string(i));
    taken.push_back(aside);
  }
  EXPECT_FALSE(RecordASecond(b));

  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  const auto told = NotStarted();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(Utf8(told[0]), Utf8(Lang(u"Messages", 139)) + "\r\n\r\nCannot make the folder for recordings " +
                               root.string() + ": a file stands in its place");
  EXPECT_EQ(ReadFile(root), stray);
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(ReadFile(taken[i]), "taken " + std::to_string(i + 1));

  // With a name free beside it, the file goes there whole and the lesson
  // is recorded.
  fs::remove(taken.front());
  EXPECT_TRUE(RecordASecond(b)) << "no lesson was recorded";
  EXPECT_EQ(NotStarted().size(), 1u) << "the recording started this time";
  EXPECT_EQ(ReadFile(taken.front()), stray);
  EXPECT_TRUE(fs::is_directory(root));
}

}  // namespace recording_folder_test
}  // namespace veltra::test
