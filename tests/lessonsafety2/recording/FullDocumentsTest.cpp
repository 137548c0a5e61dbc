// The folder the lessons go to is full (a small disk of its own, filled to
// the last byte): Stop, and the recovery of a killed recording at the next
// start, save the lesson elsewhere where there is room and say why it is not
// where it was meant to be, with the system's reason; nothing is kept back
// for a later start.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "lessonsafety/board/KilledRecordingFixture.h"

namespace veltra::test {
namespace {

class FullLessonsFolder : public KilledRecording {
 protected:
  void TearDown() override {
    KilledRecording::TearDown();
    if (mounted_) ::umount2(where.Lessons.c_str(), MNT_DETACH);
  }

  // Puts a small disk over the lessons folder and fills it to the last
  // byte; false (and the reason) when this machine does not let the test
  // mount one.
  bool FillLessonsFolder(std::string& why) {
    if (::mount("tmpfs", where.Lessons.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
      why = std::string("a small disk cannot be mounted here: ") + std::strerror(errno);
      return false;
    }
    mounted_ = true;
    std::ofstream filler(where.Lessons / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
    struct statvfs s {};
    ::statvfs(where.Lessons.c_str(), &s);
    if (s.f_bavail != 0) {
      why = "the small disk did not fill";
      return false;
    }
    return true;
  }

  // The contents files the home folder holds, none there before the test.
  static std::vector<fs::path> InHome() { return ContentsFiles(HomeDir()); }
  static void ClearHome() {
    for (const fs::path& f : InHome()) fs::remove(f);
  }

  // The message that tells where the lesson went instead, found among those
  // the board showed.
  std::u16string FallbackMessage() const {
    for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
      if (d.Text.find(u"could not be saved in") != std::u16string::npos) return d.Text;
    return {};
  }

  bool mounted_ = false;
};

TEST_F(FullLessonsFolder, StopSavesTheLessonInTheHomeFolderAndSaysWhy) {
  if (RunAsChild()) return;
  where.Make(FreshDir("full-stop"));
  ClearHome();
  std::string why;
  if (!FillLessonsFolder(why)) GTEST_SKIP() << why;
  TTempFolderScope temp(where.Temp);
  StartAgain({1, 1});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
  TLessonBoard::SetUpRecording(1, where.Lessons);
  ASSERT_GE(AppInfo.AudioDevice, 0);
  TLessonBoard::ClickRecord(*board);
  ASSERT_EQ(board->RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 1.5; }, 30'000));
  const TEventMaster& m = TLessonBoard::Stroke(*board, QPoint(120, 140));
  const std::vector<TStamp> stamps{{m.EventID, m.MediaPos}};
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 3.0; }, 30'000));
  TLessonBoard::ClickStop(*board);

  ASSERT_TRUE(WaitUntil([&] { return !FallbackMessage().empty(); }, 30'000))
      << "the stop did not say where the lesson went";
  const std::vector<fs::path> home = InHome();
  ASSERT_EQ(home.size(), 1u) << "the lesson is in the home folder";
  const std::u16string text = FallbackMessage();
  const std::string shown = QString::fromStdU16String(text).toStdString();
  EXPECT_NE(text.find(where.Lessons.u16string()), std::u16string::npos) << shown;
  EXPECT_NE(text.find(u"No space left on device"), std::u16string::npos) << shown;
  EXPECT_NE(text.find(home[0].u16string()), std::u16string::npos) << shown;
  EXPECT_FALSE(DialogShown(u"The contents file could not be saved. The recording was kept"));
  EXPECT_TRUE(ContentsFiles(where.Lessons).empty());
  EXPECT_EQ(KeptRecordings(), 0u) << "a saved lesson's folder goes";

  const std::optional<TContentsHeader> header = HeaderOf(home[0]);
  ASSERT_TRUE(header);
  EXPECT_GE(header->MediaDuration, 2.5);
  board.reset();
  CheckInPlayer(home[0], stamps, false);
}

TEST_F(FullLessonsFolder, RecoverySavesTheLessonElsewhereAndSaysWhy) {
  if (RunAsChild()) return;
  ClearHome();
  const std::vector<TStamp> stamps = RecordAndKill("sound", 4.5);
  ASSERT_EQ(stamps.size(), 2u);
  ASSERT_EQ(KeptRecordings(), 1u);
  std::string why;
  if (!FillLessonsFolder(why)) GTEST_SKIP() << why;

  TTempFolderScope temp(where.Temp);
  StartAgain({6, 1});
  ASSERT_TRUE(WaitUntil([&] { return !FallbackMessage().empty(); }, 120'000))
      << "the recovery did not say where the lesson went";
  EXPECT_TRUE(DialogShown(u"was interrupted. Recover it?"));
  EXPECT_FALSE(DialogShown(u"could not be recovered"));
  const std::u16string text = FallbackMessage();
  const std::string shown = QString::fromStdU16String(text).toStdString();
  EXPECT_NE(text.find(where.Lessons.u16string()), std::u16string::npos) << shown;
  EXPECT_NE(text.find(u"No space left on device"), std::u16string::npos) << shown;
  EXPECT_TRUE(ContentsFiles(where.Lessons).empty());
  EXPECT_EQ(KeptRecordings(), 0u) << "a recovered lesson's folder goes";

  // The file the message names holds the lesson.
  const std::size_t at = text.rfind(u"It was saved as ");
  ASSERT_NE(at, std::u16string::npos) << shown;
  std::u16string named = text.substr(at + 16);
  if (!named.empty() && named.back() == u'.') named.pop_back();
  const fs::path file(named);
  ASSERT_TRUE(fs::is_regular_file(file)) << shown;
  EXPECT_EQ(file.extension(), ".vlt");
  const std::optional<TContentsHeader> header = HeaderOf(file);
  ASSERT_TRUE(header);
  EXPECT_GE(header->MediaDuration, 3.0);
  board.reset();
  CheckInPlayer(file, stamps, false);
}

}  // namespace
}  // namespace veltra::test
