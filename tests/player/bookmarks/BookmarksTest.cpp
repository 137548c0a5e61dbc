// The bookmark page of the player and the last viewing position, driven as
// a user drives them: lessons opened with the open button, bookmarks added
// with the "Add" link, jumped to by a double click, edited in their dialog;
// what the player stores is read back from the lesson's archive at its byte
// offsets, and the offer to go on where the user stopped is answered.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <csignal>
#include <cstring>

#include "SidePaneFixture.h"
#include "player/config/ConfigFixture.h"
#include "player/uModifyBookmark.h"
#include "player/uSidePane.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Expected word for word both for a read-only lesson and for one replaced while it was open.
constexpr char16_t kNotStored[] =
    u"The bookmarks of this lesson cannot be saved in its file: it is read-only, was opened from the web or "
    u"has "
    u"been replaced since it was opened. They are kept until VeltraPlayer is closed.";

// The time is written as hours, minutes and seconds, such as 0:02:05 for 125.37 s.
std::u16string ResumeQuestion(const std::u16string& time) {
  return u"You stopped at " + time + u" last time. Do you want to continue from there?";
}

// A member that cannot be read gives its error in angle brackets. A failed comparison then shows
// the reason, and a missing member is not mistaken for an empty one.
std::string Member(const fs::path& archive, const char* name) {
  const platform::TZipData data = platform::ReadMember(archive, name);
  if (!data.Ok()) return "<" + data.Error + ">";
  return {data.Bytes.begin(), data.Bytes.end()};
}
bool HasMember(const fs::path& archive, const char* name) {
  return platform::ReadMember(archive, name).Ok();
}

// The length byte goes through unsigned char because plain char may be signed: 255 would turn into
// -1, then into a huge count, and substr would return the rest of the file.
std::string ShortString(const std::string& bytes, std::size_t at) {
  return bytes.substr(at + 1, static_cast<unsigned char>(bytes[at]));
}
// Copies the bytes instead of casting the pointer, as the offset in the string need not be aligned
// for a double.
double DoubleAt(const std::string& bytes, std::size_t at) {
  double v = 0;
  std::memcpy(&v, bytes.data() + at, 8);
  return v;
}
std::int32_t Int32At(const std::string& bytes, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Adds to the side pane fixture a known jump length and helpers that work through keys and clicks.
// Tests compare both the player's own bookmark list, through Names, and the texts shown, through
// Column.
class Bookmarks : public SidePaneTest {
 protected:
  // The settings are written before a test starts the player. The language is fixed because the
  // tests compare messages word for word.
  void SetUp() override {
    SidePaneTest::SetUp();
    // The arrow keys jump by 3 seconds.
    WriteFile(settings / "Config.ini", "[Config]\r\nJumpTime=3\r\n[Option]\r\nLanguage=1033\r\n");
  }

  // Opens the lesson, lets its media open, pauses at its start and shows
  // the bookmark page in the view given.
  void OpenPaused(const fs::path& lesson, int view = 0) {
    // The pause comes only once the media has opened. From then on the position moves by the
    // test's own jumps, so exact times can be expected.
    OpenWithButton(lesson);
    MediaOpens();
    Pause();
    ShowPage(Qt::Key_F7);
    SelectView(view);
  }
  // Chooses the entry of the view box with the keyboard.
  void SelectView(int view) {
    // Home goes to the first entry whatever was chosen before, and each Down moves one further, so
    // view is the index of the entry: 0 large pictures, 1 small pictures, 2 details.
    QComboBox* box = W().cbBookmarkView;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < view; ++i) QTest::keyClick(box, Qt::Key_Down);
    // An ASSERT in a helper leaves only the helper; the test that called it goes on, marked as
    // failed.
    ASSERT_EQ(box->currentIndex(), view);
  }
  // The replay jumps forward by the arrow key's jump.
  void JumpForward() {
    QTest::keyClick(window.get(), Qt::Key_Right);
    media->Deliver(W());
  }
  void AddBookmark() { ClickLabel(W().lblBookmarkAdd); }
  QTreeWidget& List() { return *W().lvBookmark; }
  // Reads the bookmarks the player holds, not the rows on the screen, so a list that was not
  // refilled shows as a difference between Names and Column.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (const auto& b : player::BookmarkList) out.push_back(b->Name);
    return out;
  }
};

TEST_F(Bookmarks, TwoBookmarksAreStoredInTheArchiveAndListedAfterReopening) {
  const fs::path lesson = MakeLesson("two.vlt");
  // Listed before the player touches the lesson, to be compared with the archive after it was
  // written.
  const auto untouched = platform::ListMembers(lesson);
  StartPlayer();
  OpenPaused(lesson, 2);
  JumpForward();  // 3 s, note n1
  AddBookmark();
  JumpForward();  // 6 s, note n2
  // CurrNote counts from zero: 1 is the second note, shown as "2 / 3" in the list.
  ASSERT_EQ(W().CurrNote(), 1);
  AddBookmark();
  EXPECT_EQ(Column(List(), 0), (QStringList{"Bookmark1", "Bookmark2"}));
  EXPECT_EQ(Column(List(), 1), (QStringList{"00:03", "00:06"}));
  EXPECT_EQ(Column(List(), 2), (QStringList{"1 / 3", "2 / 3"}));
  EXPECT_FALSE(List().isHeaderHidden());
  // The player is closed before the archive is read back, because closing is what saves the
  // bookmarks and the position.
  ClosePlayer();

  const std::string file = Member(lesson, "Bookmark.dat");
  ASSERT_EQ(file.size(), 1560u);
  // Each row gives where a record starts and what its fields must hold; the fields are at the same
  // distances from either start.
  const struct {
    std::size_t at;
    const char *name, *time, *note;
    double pos;
    std::int32_t index;
  } records[] = {{0, "Bookmark1", "00:03", "n1.jpg", 3.0, 0}, {780, "Bookmark2", "00:06", "n2.jpg", 6.0, 1}};
  for (const auto& r : records) {
    EXPECT_EQ(ShortString(file, r.at), r.name);
    EXPECT_EQ(DoubleAt(file, r.at + 256), r.pos);
    EXPECT_EQ(ShortString(file, r.at + 264), r.time);
    EXPECT_EQ(ShortString(file, r.at + 520), r.note);
    EXPECT_EQ(Int32At(file, r.at + 776), r.index);
  }
  // The second jump left the replay at 6 s, and that is where it was closed.
  EXPECT_EQ(Member(lesson, "ViewTime.dat"), "6\r\n");
  // Every member of the lesson is still there with its bytes.
  ASSERT_TRUE(untouched.Ok());
  // Goes through the members listed at the start, so the bookmark and position files added since
  // do not matter. Each is looked up by name and its size compared with the earlier listing.
  for (const auto& m : untouched.Members) {
    const platform::TZipData now = platform::ReadMember(lesson, m.Name);
    ASSERT_TRUE(now.Ok()) << m.Name;
    EXPECT_EQ(now.Bytes.size(), m.Size) << m.Name;
  }
  // One entry in the folder means the lesson alone; a temporary archive left behind would be a
  // second.
  EXPECT_EQ(std::distance(fs::directory_iterator(lessons), fs::directory_iterator{}), 1)
      << "nothing is left beside the lesson";

  // Reopened, the lesson lists its two bookmarks (in the large pictures,
  // the view of every start) and offers to go on at 6 s.
  RestartPlayer();
  // The answer has to be waiting before the lesson is opened, as the question comes up during the
  // opening.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  OpenWithButton(lesson);
  MediaOpens();
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{ResumeQuestion(u"0:00:06")});
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Bookmark1", u"Bookmark2"}));
  // The picture views have one column, so name, time and note number are joined into one caption.
  EXPECT_EQ(Column(List(), 0), (QStringList{"[Bookmark1] - 00:03 1 / 3", "[Bookmark2] - 00:06 2 / 3"}));
}

TEST_F(Bookmarks, TheViewingPositionIsOfferedAndRestored) {
  struct Case {
    const char* what;
    std::string viewTime;  // empty: no "ViewTime.dat"
    bool usePlayPos;
    int answer;
    std::u16string asked;  // the time in the question; empty: none
    double pos;
  };
  // The question needs a stored position of at least a second and the setting switched on. 125.37
  // is asked as 0:02:05 with the fraction dropped, but Yes goes back to 125.37 exactly. Unusable
  // texts behave as if there were no file.
  const Case cases[] = {
      {"yes", "125.37\r\n", true, platform::IDYES, u"0:02:05", 125.37},
      {"no", "125.37\r\n", true, platform::IDNO, u"0:02:05", 0},
      {"a comma for the point", "125,37\r\n", true, platform::IDYES, u"0:02:05", 125.37},
      {"below a second", "0.4\r\n", true, platform::IDYES, u"", 0},
      {"not a number", "abc\r\n", true, platform::IDYES, u"", 0},
      {"no file", "", true, platform::IDYES, u"", 0},
      {"the setting off", "125.37\r\n", false, platform::IDYES, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files extra;
    if (!c.viewTime.empty()) extra["ViewTime.dat"] = c.viewTime;
    // The index in the table gives each case a file of its own, so a position saved by one case
    // cannot reach the next.
    const fs::path lesson = MakeLesson(std::string("resume-") + std::to_string(&c - cases) + ".vlt", extra);
    WriteFile(settings / "Config.ini", std::string("[Config]\r\nUsePlayPos=") + (c.usePlayPos ? "1" : "0") +
                                           "\r\n[Option]\r\nLanguage=1033\r\n");
    // A fresh dialog script for each case keeps messages and unused answers of the case before out
    // of this one.
    platform::TDialogScript::End();
    platform::TDialogScript::Begin();
    StartPlayer();
    // An answer is queued even where no question is expected; should one come up after all, the
    // list of messages shows it.
    platform::TDialogScript::AnswerMessageBox(c.answer);
    OpenWithButton(lesson);
    MediaOpens();
    if (c.asked.empty()) {
      EXPECT_TRUE(MessageTexts().empty());
    } else
      EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{ResumeQuestion(c.asked)});
    // Without play ranges the time on the bar and the media position are the same, so both must
    // equal the expected value.
    EXPECT_DOUBLE_EQ(media->Pos, c.pos);
    EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), c.pos);
    EXPECT_EQ(media->State, player43::kMediaPlaying) << "the lesson plays in every case";
    ClosePlayer();
  }
}

// The file gives the ranges in tenths of a second, so 20 means 2 s. The first range is 2 s long,
// so bar time 3 s lies 1 s into the second: 6 + 1 = 7.
TEST_F(Bookmarks, WithPlayRangesThePositionIsKeptAsAMediaPosition) {
  // Ranges 2..4 s and 6..9 s: bar time 3 s is media time 7 s.
  const fs::path lesson =
      MakeLesson("ranges.vlt",
                 {{"PlayRange.dat",
                   "[Range]\r\nCount=2\r\n[Track1]\r\nStartPos=20\r\nEndPos=40\r\n[Track2]\r\nStartPos=60\r\n"
                   "EndPos=90\r\n"}});
  StartPlayer();
  OpenWithButton(lesson);
  MediaOpens();
  Pause();
  ASSERT_DOUBLE_EQ(media->Pos, 2) << "the replay starts at the first range";
  QTest::keyClick(window.get(), Qt::Key_Right);
  ASSERT_DOUBLE_EQ(W().jtMediaTracker->Value(), 3);
  ASSERT_DOUBLE_EQ(media->Pos, 7);
  ClosePlayer();
  // The media position 7 is stored, not the bar's 3, so the value does not depend on the ranges.
  EXPECT_EQ(Member(lesson, "ViewTime.dat"), "7\r\n");

  RestartPlayer();
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  OpenWithButton(lesson);
  MediaOpens();
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{ResumeQuestion(u"0:00:07")});
  // Both values are checked because the stored 7 has to be turned back into 3 for the bar, without
  // the start of the first range, 2 s, taking its place.
  EXPECT_DOUBLE_EQ(media->Pos, 7) << "the ready media does not go back to the first range";
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 3);
}

TEST_F(Bookmarks, AFailedArchiveWriteLeavesTheLessonByteForByte) {
  const fs::path lesson = MakeLesson("locked.vlt");
  StartPlayer();
  OpenPaused(lesson);
  AddBookmark();
  // Read while the bookmark exists only in the player, so the comparison below covers what closing
  // does to the file.
  const std::string original = ReadFile(lesson);
  // No file of the process may grow beyond the lesson: the new archive
  // cannot be written, the small settings and lists can.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit small = old;
  // The new archive would hold everything the lesson has plus a bookmark, so it cannot be
  // completed within the old size.
  small.rlim_cur = original.size();
  setrlimit(RLIMIT_FSIZE, &small);
  // The limit covers just the closing. No ASSERT may stand between the two setrlimit calls, since
  // leaving the test early would keep the limit on for the tests that follow.
  window->close();
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_TRUE(ReadFile(lesson) == original);
  EXPECT_EQ(std::distance(fs::directory_iterator(lessons), fs::directory_iterator{}), 1)
      << "nothing is left beside the lesson";
  EXPECT_EQ(MessageTexts(),
            std::vector<std::u16string>{u"The bookmarks could not be saved in locked.vlt; the file "
                                        u"was left as it was. They are kept until VeltraPlayer is "
                                        u"closed."});
}

// Follows one lesson through three stages: bookmarks added, the lesson opened again in the same
// session, and a new session that knows nothing of them.
TEST_F(Bookmarks, AReadOnlyLessonKeepsItsBookmarksForTheSessionAndSaysSoOnce) {
  const fs::path lesson = MakeLesson("readonly.vlt");
  fs::permissions(lesson, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string original = ReadFile(lesson);
  StartPlayer();
  OpenPaused(lesson, 2);
  AddBookmark();
  JumpForward();
  AddBookmark();
  // The message comes when a bookmark is added, without waiting for the closing, and the second
  // one adds no further message.
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{kNotStored}) << "told once";

  // Opened again in the same session, it has its bookmarks and position.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  OpenWithButton(lesson);
  MediaOpens();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Bookmark1", u"Bookmark2"}));
  const auto texts = MessageTexts();
  // Stops the test here if a message is missing, as the next line reads the second entry.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], ResumeQuestion(u"0:00:03"));
  ClosePlayer();
  EXPECT_TRUE(ReadFile(lesson) == original);
  EXPECT_EQ(MessageTexts().size(), 2u) << "closing says nothing more";

  // A new session starts from what the file holds.
  StartPlayer();
  OpenPaused(lesson);
  // The file was never changed, so the new session finds neither bookmarks nor a position to ask
  // about.
  EXPECT_TRUE(player::BookmarkList.empty());
}

TEST_F(Bookmarks, ALessonReplacedWhileOpenIsNotWritten) {
  const fs::path lesson = MakeLesson("replaced.vlt");
  const fs::path other = MakeLesson("other.vlt");
  StartPlayer();
  OpenPaused(lesson);
  AddBookmark();
  // Another program saves a new file under the lesson's name.
  const std::string replacement = ReadFile(other);
  // The rename puts a different file under the name that the player has open. Saving by name alone
  // would write the old lesson's bookmarks into it.
  fs::rename(other, lesson);
  ClosePlayer();
  EXPECT_TRUE(ReadFile(lesson) == replacement);
  EXPECT_FALSE(HasMember(lesson, "Bookmark.dat"));
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{kNotStored});
}

// Covers two ways of closing without a change: after the stored position was taken up again, and
// before the media was ready.
TEST_F(Bookmarks, ALessonWhoseBookmarksAndPositionDidNotChangeIsNotWritten) {
  const fs::path lesson = MakeLesson(
      "same.vlt",
      {{"Bookmark.dat", BookmarkRecordBytes("Start", 0, "00:00", "n1.jpg")}, {"ViewTime.dat", "4\r\n"}});
  // The time is kept beside the bytes, since a rewrite with the same content would leave the bytes
  // equal and show only here.
  const auto before = fs::last_write_time(lesson);
  const std::string original = ReadFile(lesson);
  StartPlayer();
  // Yes is needed here: it brings the replay to 4 s, the value already stored. With No the replay
  // would start at 0 and closing would have a new position to save.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  OpenWithButton(lesson);
  MediaOpens();
  Pause();
  ASSERT_DOUBLE_EQ(media->Pos, 4);
  ClosePlayer();
  EXPECT_TRUE(ReadFile(lesson) == original);
  EXPECT_EQ(fs::last_write_time(lesson), before);

  // Closed before its media has opened, it keeps its position.
  StartPlayer();
  OpenWithButton(lesson);
  ClosePlayer();
  EXPECT_TRUE(ReadFile(lesson) == original);
}

TEST_F(Bookmarks, WithoutTheSettingNoPositionIsWrittenButBookmarksAre) {
  // Replaces the settings from SetUp, the jump length included; nothing below depends on how far
  // the arrow key jumps.
  WriteFile(settings / "Config.ini", "[Config]\r\nUsePlayPos=0\r\n[Option]\r\nLanguage=1033\r\n");
  const fs::path lesson = MakeLesson("noplaypos.vlt");
  StartPlayer();
  OpenPaused(lesson);
  QTest::keyClick(window.get(), Qt::Key_Right);
  AddBookmark();
  ClosePlayer();
  // One record of 780 bytes shows that the setting holds back the position only and not the
  // bookmarks.
  EXPECT_EQ(Member(lesson, "Bookmark.dat").size(), 780u);
  EXPECT_FALSE(HasMember(lesson, "ViewTime.dat"));

  StartPlayer();
  OpenPaused(lesson);
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"Bookmark1"});
  EXPECT_TRUE(MessageTexts().empty()) << "no question";
}

TEST_F(Bookmarks, ADamagedBookmarkFileGivesItsWholeRecords) {
  // 1,000 bytes: one record and a part.
  const std::string second = BookmarkRecordBytes("Second", 6, "00:06", "n2.jpg");
  const fs::path lesson = MakeLesson(
      "damaged.vlt",
      {{"Bookmark.dat", BookmarkRecordBytes("First", 3, "00:03", "n1.jpg") + second.substr(0, 220)}});
  StartPlayer();
  OpenPaused(lesson, 2);
  EXPECT_EQ(Column(List(), 0), QStringList{"First"});
}

// The bookmark is at 6 s and each case starts at 1.5 s, so a jump cannot be mistaken for staying
// put. A buffering media is left where it is.
TEST_F(Bookmarks, ADoubleClickJumpsToTheBookmarkUnlessTheMediaIsBusy) {
  struct Case {
    const char* what;
    int state;
    double pos;
    bool plays;
  };
  const Case cases[] = {{"stopped", player43::kMediaStopped, 6, false},
                        {"paused", player43::kMediaPaused, 6, false},
                        {"playing", player43::kMediaPlaying, 6, true},
                        {"buffering", 6, 1.5, false}};
  const fs::path lesson = MakeLesson("jump.vlt");
  StartPlayer();
  OpenPaused(lesson, 2);
  JumpForward();
  JumpForward();
  AddBookmark();
  ASSERT_EQ(List().topLevelItemCount(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the timers stopped, nothing but the double click can change the state and position set
    // here.
    W().StopTimers();
    media->State = c.state;
    media->Pos = 1.5;
    // Play calls are counted from here, because earlier steps have made some already. A new one is
    // expected only if the media was playing; a stopped or paused one moves without starting.
    const int plays = media->Plays;
    DoubleClickItem(List(), List().topLevelItem(0));
    EXPECT_DOUBLE_EQ(media->Pos, c.pos);
    EXPECT_EQ(media->Plays > plays, c.plays);
    media->Deliver(W());
  }
  // The arrow keys do not move through the list.
  W().StopTimers();
  media->State = player43::kMediaPaused;
  List().setCurrentItem(List().topLevelItem(0));
  QTest::keyClick(&List(), Qt::Key_Down);
  QTest::keyClick(&List(), Qt::Key_Up);
  EXPECT_EQ(List().currentItem(), List().topLevelItem(0));
}

// Takes one bookmark through the three views, picking pixels of the thumbnail to prove that it
// shows the right note.
TEST_F(Bookmarks, TheViewsShowThumbnailsOfTheBookmarkedNote) {
  const fs::path lesson = MakeLesson("views.vlt");
  StartPlayer();
  OpenPaused(lesson, 0);
  // 9 s and on: note n3, whose left half is grey.
  for (int i = 0; i < 4; ++i) JumpForward();
  ASSERT_EQ(W().CurrNote(), 2);
  AddBookmark();

  // Takes the picture at the size the list draws it. If there is no item the image is empty, and
  // the size check stops the test before a pixel is read.
  const auto thumbnail = [&] {
    QTreeWidgetItem* item = List().topLevelItem(0);
    return item ? item->icon(0).pixmap(List().iconSize()).toImage() : QImage();
  };
  // Colours are compared with some room, as scaling the note down may shift them slightly.
  const auto isGrey = [](QRgb c) { return std::abs(qRed(c) - 128) < 12 && std::abs(qBlue(c) - 128) < 12; };
  const auto isWhite = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };

  const QSize large = player::PaneThumbnailSize(0, List().width());
  EXPECT_EQ(List().iconSize(), large);
  EXPECT_TRUE(List().isHeaderHidden());
  EXPECT_EQ(Column(List(), 0), QStringList{"[Bookmark1] - 00:12 3 / 3"});
  QImage picture = thumbnail();
  ASSERT_EQ(picture.size(), large);
  // A quarter of the width lies in the grey half and three quarters in the white one, both well
  // away from the edge between them and from the frame.
  EXPECT_TRUE(isGrey(picture.pixel(large.width() / 4, large.height() / 2)));
  EXPECT_TRUE(isWhite(picture.pixel(large.width() * 3 / 4, large.height() / 2)));
  EXPECT_EQ(qRed(picture.pixel(0, 0)), 0) << "a black frame";

  SelectView(1);
  EXPECT_EQ(List().iconSize(), QSize(160, 120));
  picture = thumbnail();
  ASSERT_EQ(picture.size(), QSize(160, 120));
  EXPECT_TRUE(isGrey(picture.pixel(40, 60)));
  EXPECT_EQ(List().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  SelectView(2);
  EXPECT_FALSE(List().isHeaderHidden());
  EXPECT_TRUE(List().topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(Column(List(), 2), QStringList{"3 / 3"});

  // A bookmark without a picture of its own whose note picture is gone is
  // still listed.
  SelectView(0);
  // The name leads to no note and the bookmark's own picture is dropped, so neither can supply a
  // thumbnail.
  player::BookmarkList.front()->NoteName = u"gone.jpg";
  player::BookmarkList.front()->Picture.reset();
  W().FillBookmarkList();
  ASSERT_EQ(List().topLevelItemCount(), 1);
  EXPECT_TRUE(List().topLevelItem(0)->icon(0).isNull());
}

// Asking how wide the pane would like to be must not change the list or its pictures.
TEST_F(Bookmarks, MeasuringThePaneLeavesTheLargePicturesAtTheListsWidth) {
  const fs::path lesson = MakeLesson("measure.vlt");
  StartPlayer();
  OpenPaused(lesson, 0);
  AddBookmark();
  // A caption wider than the list: the pane's texts need more than the
  // list has.
  player::BookmarkList.front()->Name = std::u16string(120, u'W');
  W().FillBookmarkList();
  const int width = List().width();
  // Without this the test would prove nothing: only texts wider than the list could make the
  // measuring leave a different width behind.
  ASSERT_GT(player::ListWidthForTexts(List(), 3), width);
  ASSERT_EQ(List().iconSize(), player::PaneThumbnailSize(0, width));

  // The window asks how wide the pane's texts want it, as it does when a
  // lesson's media opens; what it is shown meanwhile follows the list's
  // width, with no event run in between.
  (void)W().LeftPaneWidth(player::kDesignedLeftPaneWidth);
  EXPECT_EQ(List().width(), width);
  EXPECT_EQ(List().iconSize(), player::PaneThumbnailSize(0, List().width()));
  // Filling the list again works out the picture size anew, so a width left over from the
  // measuring would show here.
  W().FillBookmarkList();
  EXPECT_EQ(List().iconSize(), player::PaneThumbnailSize(0, width));
}

// Adds to the bookmark fixture a lesson with three stored bookmarks and a way to work in the
// dialog while it is up.
class BookmarkEditor : public Bookmarks {
 protected:
  // A lesson with three stored bookmarks, open and paused, its list in
  // details; from here on the dialogs are real windows.
  void OpenThree() {
    // The three records differ in name, position and note, so a row mixed up with another one is
    // noticed.
    lesson =
        MakeLesson("edit.vlt", {{"Bookmark.dat", BookmarkRecordBytes("first", 1, "00:01", "n1.jpg") +
                                                     BookmarkRecordBytes("second", 6, "00:06", "n2.jpg") +
                                                     BookmarkRecordBytes("third", 10, "00:10", "n3.jpg")}});
    StartPlayer();
    OpenPaused(lesson, 2);
    ASSERT_EQ(Column(List(), 0), (QStringList{"first", "second", "third"}));
    platform::TDialogScript::End();
  }
  static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
  static void ClickRow(QTreeWidget& list, int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, PointOf(list, list.topLevelItem(row)));
  }
  // Runs act on the dialog while the edit link's dialog is up.
  void Edit(std::function<void(player::TfrmModifyBookmark&)> act) {
    bool seen = false;
    WhenModal<player::TfrmModifyBookmark>([&](player::TfrmModifyBookmark& dlg) {
      seen = true;
      act(dlg);
    });
    ClickLabel(W().lblBookmarkEdit);
    EXPECT_TRUE(seen);
  }
  fs::path lesson;
};

TEST_F(BookmarkEditor, RenamingAndDeletingTakeEffectOnOK) {
  OpenThree();
  Edit([](player::TfrmModifyBookmark& dlg) {
    QTreeWidget& list = *dlg.lvBookmark;
    EXPECT_EQ(Column(list, 0), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(Column(list, 2), (QStringList{"1 / 3", "2 / 3", "3 / 3"}));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0)) << "the first is selected";
    // Tick the second, delete it.
    ClickCheckBox(list, 1);
    ASSERT_EQ(list.topLevelItem(1)->checkState(0), Qt::Checked);
    Click(dlg.btnDelete);
    ASSERT_EQ(Column(list, 0), (QStringList{"first", "third"}));
    // Rename the first to 300 letters.
    ClickRow(list, 0);
    Click(dlg.btnModifyName);
    // The tree creates its line editor only while a caption is being edited, so finding one proves
    // that the button started it.
    auto* editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the caption is being edited";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QString(300, u'x'));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the events left by closing the editor run before the row is looked at.
    QApplication::processEvents();
    EXPECT_EQ(list.topLevelItem(0)->text(0), QString(300, u'x')) << "Return ends the editing";
    Click(dlg.btnOk);
  });
  // The dialog showed all 300 letters; the cut to 255, the most a record can hold, appears once OK
  // has taken the names over.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{std::u16string(255, u'x'), u"third"}));
  EXPECT_EQ(Column(List(), 0), (QStringList{QString(255, u'x'), "third"}));
  ClosePlayer();
  const std::string file = Member(lesson, "Bookmark.dat");
  ASSERT_EQ(file.size(), 1560u);
  EXPECT_EQ(ShortString(file, 0), std::string(255, 'x'));
  // Position 1 stays with the renamed bookmark and 10 with the third, so deleting the second took
  // its whole record and did not shift the fields of its neighbours.
  EXPECT_EQ(DoubleAt(file, 256), 1.0);
  EXPECT_EQ(ShortString(file, 780), "third");
  EXPECT_EQ(DoubleAt(file, 780 + 256), 10.0);
}

// OK has to finish an open editor itself, since no Return was pressed; Escape has to bring the old
// caption back before OK is pressed.
TEST_F(BookmarkEditor, ACaptionStillBeingEditedIsTakenByOKAndOneLeftWithEscapeIsNot) {
  OpenThree();
  Edit([](player::TfrmModifyBookmark& dlg) {
    ClickRow(*dlg.lvBookmark, 2);
    Click(dlg.btnModifyName);
    auto* editor = dlg.lvBookmark->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "last one");
    Click(dlg.btnOk);
  });
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"first", u"second", u"last one"}));

  // An editing left with Escape is not taken.
  Edit([](player::TfrmModifyBookmark& dlg) {
    ClickRow(*dlg.lvBookmark, 0);
    Click(dlg.btnModifyName);
    auto* editor = dlg.lvBookmark->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "dropped");
    // Ends the editing before OK, so the typed text is no longer open when OK takes the names
    // over.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    Click(dlg.btnOk);
  });
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"first", u"second", u"last one"}));
}

// The dialog's list is emptied first, which shows that deleting there works on the dialog's own
// rows until OK is pressed.
TEST_F(BookmarkEditor, CancelKeepsTheBookmarks) {
  OpenThree();
  Edit([](player::TfrmModifyBookmark& dlg) {
    Click(dlg.btnSelect);
    Click(dlg.btnDelete);
    EXPECT_EQ(dlg.lvBookmark->topLevelItemCount(), 0);
    Click(dlg.btnCancel);
  });
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"first", u"second", u"third"}));
  EXPECT_EQ(List().topLevelItemCount(), 3);
}

// An empty list is a change that has to be saved; otherwise the three old bookmarks would be back
// at the next opening.
TEST_F(BookmarkEditor, DeletingAllStoresAnEmptyBookmarkFile) {
  OpenThree();
  Edit([](player::TfrmModifyBookmark& dlg) {
    Click(dlg.btnSelect);
    Click(dlg.btnDelete);
    Click(dlg.btnOk);
  });
  EXPECT_TRUE(player::BookmarkList.empty());
  EXPECT_EQ(List().topLevelItemCount(), 0);
  ClosePlayer();
  // The member must remain, with a length of 0 bytes, and not be removed from the archive.
  ASSERT_TRUE(HasMember(lesson, "Bookmark.dat"));
  EXPECT_EQ(Member(lesson, "Bookmark.dat"), "");
}

}  // namespace
}  // namespace veltra::test
