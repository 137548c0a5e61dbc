// The viewing position and a bookmark with the real media player: a lesson
// whose sound is a tone, opened with the open button, goes on where the
// user stopped last time on a yes, and what the user marks there is in the
// lesson's archive after the player has closed.
#include <gtest/gtest.h>

#include <QTest>

#include "SidePaneFixture.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

class BookmarksWithMedia : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    fs::copy_file(BinDir() / "Language" / "Player" / "ENU.lng", program / "Language" / "Player" / "ENU.lng",
                  fs::copy_options::overwrite_existing);
  }
};

TEST_F(BookmarksWithMedia, TheLessonGoesOnWhereTheUserStoppedAndKeepsTheMark) {
  Lesson43 lesson;
  lesson.Seconds = 8;
  Files files = Lesson43Files(lesson);
  files["ViewTime.dat"] = "5.5\r\n";
  const fs::path file = PackContents("media-resume.vlt", files);

  auto& w = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  QTest::mouseClick(w.btnOpen, Qt::LeftButton, {}, w.btnOpen->rect().center());
  ASSERT_TRUE(WaitMediaOpen());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == player43::kMediaPlaying; }, 15000));
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);  // the file dialog and the question
  EXPECT_EQ(shown[1].Text, u"You stopped at 0:00:05 last time. Do you want to continue from there?");
  EXPECT_EQ(shown[1].Style, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TOPMOST);
  EXPECT_GE(w.Media()->Position(), 5.4) << "the media goes on at the stored position";

  QTest::keyClick(&w, Qt::Key_Space);  // pause
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == player43::kMediaPaused; }, 10000));
  const double marked = w.Media()->Position();
  QTest::keyClick(&w, Qt::Key_F7);
  QTest::mouseClick(w.lblBookmarkAdd, Qt::LeftButton, {}, w.lblBookmarkAdd->rect().center());
  ASSERT_EQ(player::BookmarkList.size(), 1u);
  w.close();

  const platform::TZipData bookmarks = platform::ReadMember(file, "Bookmark.dat");
  ASSERT_TRUE(bookmarks.Ok()) << bookmarks.Error;
  ASSERT_EQ(bookmarks.Bytes.size(), 780u);
  double pos = 0;
  std::memcpy(&pos, bookmarks.Bytes.data() + 256, 8);
  EXPECT_DOUBLE_EQ(pos, marked);
  // The lesson itself still opens and plays.
  window.reset();
  player::ResetPlayerGlobals();
  auto& again = Start();
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  again.OpenFile(file.u16string());
  ASSERT_TRUE(WaitMediaOpen());
  EXPECT_TRUE(WaitUntil([&] { return again.Media()->PlayState() == player43::kMediaPlaying; }, 15000));
  EXPECT_EQ(player::BookmarkList.size(), 1u);
}

}  // namespace
}  // namespace veltra::test
