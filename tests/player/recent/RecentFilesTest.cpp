// The recent-files page: lessons opened with the open button enter the list
// with today's date, the list survives a restart in "RecentFiles.dat",
// damaged lines and lines of files that are gone are skipped while the rest
// is kept, entries are ticked and deleted with the page's links and
// reopened by a double click.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QHeaderView>

#include "player/bookmarks/SidePaneFixture.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

QString Today() {
  return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

class RecentFiles : public SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    folder = QString::fromStdString(lessons.string()) + "/";
  }
  fs::path ListFile() const { return data / "RecentFiles.dat"; }
  void Seed(const std::string& text) {
    fs::create_directories(data);
    WriteFile(ListFile(), text);
  }
  std::string Line(const std::string& date, const std::string& name) const {
    return date + ";" + name + ";" + folder.toStdString() + "\r\n";
  }
  // A file the list may name (its contents do not matter until opened).
  fs::path Touch(const std::string& name) {
    WriteFile(lessons / name, "lesson");
    return lessons / name;
  }
  QTreeWidget& List() { return *W().lvRecentFile; }
  void ShowRecentPage() { ShowPage(Qt::Key_F8); }
  std::vector<QStringList> Rows() {
    std::vector<QStringList> rows;
    for (int i = 0; i < List().topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = List().topLevelItem(i);
      rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
  }
  std::vector<Qt::CheckState> Ticks() {
    std::vector<Qt::CheckState> out;
    for (int i = 0; i < List().topLevelItemCount(); ++i) out.push_back(List().topLevelItem(i)->checkState(0));
    return out;
  }

  QString folder;
};

TEST_F(RecentFiles, OpenedLessonsAreListedAndKeptAcrossRestarts) {
  const fs::path first = MakeLesson("First lesson.vlt");
  const fs::path second = MakeLesson("second.vlt");
  StartPlayer();
  ShowRecentPage();
  EXPECT_EQ(List().header()->sectionSize(0), 136);
  OpenWithButton(first);
  OpenWithButton(second);
  const std::vector<QStringList> expected{{Today(), "First lesson.vlt", folder},
                                          {Today(), "second.vlt", folder}};
  EXPECT_EQ(Rows(), expected);
  ClosePlayer();

  EXPECT_EQ(ReadFile(ListFile()),
            Line(Today().toStdString(), "First lesson.vlt") + Line(Today().toStdString(), "second.vlt"));
  for (const auto& e : fs::directory_iterator(data))
    EXPECT_TRUE(e.path().filename() == "RecentFiles.dat" || e.path().filename() == "WorkFolder.dat")
        << e.path().filename() << " is left in the data folder";

  StartPlayer();
  EXPECT_EQ(Rows(), expected);
}

TEST_F(RecentFiles, DamagedLinesAndLinesOfFilesThatAreGoneAreSkipped) {
  Touch("A.vlt");
  Touch("Tom's; lesson.vlt");
  Seed(Line("2014-03-07", "A.vlt") +              // kept
       Line("2014-03-07", "gone.vlt") +           // the file is gone
       "2014-03-07;A.vlt;\r\n" +                  // no folder
       "garbage\r\n" +                            // no entry at all
       Line("2014-13-40", "A.vlt") +              // no date
       "2014-03-09;A.vlt;relative/folder/\r\n" +  // no folder from the root
       Line("2014-03-08", "Tom's; lesson.vlt") +  // a name with a quote and ";"
       ";;\r\n\r\n" +                             // empty pieces
       Line("2014-03-10", "A.vlt"));              // listed twice: the later date
  StartPlayer();
  const std::vector<QStringList> expected{{"2014-03-10", "A.vlt", folder},
                                          {"2014-03-08", "Tom's; lesson.vlt", folder}};
  EXPECT_EQ(Rows(), expected);
  ClosePlayer();
  EXPECT_EQ(ReadFile(ListFile()), Line("2014-03-10", "A.vlt") + Line("2014-03-08", "Tom's; lesson.vlt"));
  StartPlayer();
  EXPECT_EQ(Rows(), expected) << "every name comes back as it went out";
}

TEST_F(RecentFiles, TheSameLessonOpenedAgainKeepsOneEntryWithTheLaterDate) {
  const fs::path a = MakeLesson("A.vlt");
  Touch("B.vlt");
  Seed(Line("2014-03-07", "A.vlt") + Line("2014-03-08", "B.vlt"));
  StartPlayer();
  OpenWithButton(a);
  OpenWithButton(a);
  const std::vector<QStringList> expected{{Today(), "A.vlt", folder}, {"2014-03-08", "B.vlt", folder}};
  EXPECT_EQ(Rows(), expected);
}

TEST_F(RecentFiles, LessonsWhosePathsDifferInLetterCaseAreTwoEntries) {
  const fs::path upper = MakeLesson("Lesson.vlt");
  const fs::path lower = MakeLesson("lesson.vlt");
  StartPlayer();
  OpenWithButton(upper);
  OpenWithButton(lower);
  OpenWithButton(upper);
  EXPECT_EQ(Column(List(), 1), (QStringList{"Lesson.vlt", "lesson.vlt"}));
}

TEST_F(RecentFiles, WebLaunchedLessonsNeverEnterTheList) {
  const fs::path lesson = MakeLesson("web.vlt");
  StartPlayer();
  // What the web launch leaves when it has opened a downloaded lesson.
  player::OpenMode = 2;
  player::ContentsFile = (lessons / "web.vlx").u16string();
  W().AddRecentFile();
  player::ContentsFile = lesson.u16string();
  W().AddRecentFile();
  EXPECT_EQ(List().topLevelItemCount(), 0);
  // A descriptor that cannot be opened adds nothing either.
  W().OpenFile((lessons / "web.vlx").u16string());
  EXPECT_EQ(List().topLevelItemCount(), 0);
  ClosePlayer();
  EXPECT_EQ(ReadFile(ListFile()), "");
}

TEST_F(RecentFiles, EntriesAreTickedAndDeleted) {
  for (const char* name : {"one.vlt", "two.vlt", "three.vlt"}) Touch(name);
  Seed(Line("2014-03-01", "one.vlt") + Line("2014-03-02", "two.vlt") + Line("2014-03-03", "three.vlt"));
  StartPlayer();
  ShowRecentPage();
  using enum Qt::CheckState;

  // The check box ticks every entry; the label beside it toggles the box
  // and the entries follow.
  QTest::mouseClick(W().chkRecentFileAllCheck, Qt::LeftButton, {},
                    W().chkRecentFileAllCheck->rect().center());
  EXPECT_EQ(Ticks(), (std::vector{Checked, Checked, Checked}));
  ClickLabel(W().lblRecentFileAllCheck);
  EXPECT_FALSE(W().chkRecentFileAllCheck->isChecked());
  EXPECT_EQ(Ticks(), (std::vector{Unchecked, Unchecked, Unchecked}));
  ClickLabel(W().lblRecentFileAllCheck);
  ClickLabel(W().lblRecentFileAllCheck);
  EXPECT_EQ(Ticks(), (std::vector{Unchecked, Unchecked, Unchecked})) << "twice: back as it was";

  // Deleting with nothing ticked changes nothing.
  ClickLabel(W().lblRecentFileDelete);
  EXPECT_EQ(List().topLevelItemCount(), 3);

  ClickCheckBox(List(), 1);
  EXPECT_EQ(Ticks(), (std::vector{Unchecked, Checked, Unchecked}));
  ClickLabel(W().lblRecentFileDelete);
  EXPECT_EQ(Column(List(), 1), (QStringList{"one.vlt", "three.vlt"}));
  ClickCheckBox(List(), 0);
  ClickLabel(W().imgRecentFileDelete);
  EXPECT_EQ(Column(List(), 1), QStringList{"three.vlt"});
  ClosePlayer();
  EXPECT_EQ(ReadFile(ListFile()), Line("2014-03-03", "three.vlt"));
}

TEST_F(RecentFiles, TheLinksLightUpUnderTheMouse) {
  StartPlayer();
  ShowRecentPage();
  QLabel* links[] = {W().lblRecentFileAllCheck, W().lblRecentFileDelete};
  for (QLabel* link : links) {
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::white));
    QTest::mouseMove(link, link->rect().center());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 255, 0))
        << link->objectName().toStdString();
    QTest::mouseMove(&List(), List().rect().center());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::white))
        << link->objectName().toStdString();
  }
}

TEST_F(RecentFiles, ADoubleClickReopensTheLessonOrSaysItIsGone) {
  const fs::path lesson = MakeLesson("again.vlt");
  const fs::path gone = MakeLesson("gone.vlt");
  Seed(Line("2014-03-01", "again.vlt") + Line("2014-03-02", "gone.vlt"));
  StartPlayer();
  ShowRecentPage();
  fs::remove(gone);

  DoubleClickItem(List(), List().topLevelItem(0));
  EXPECT_EQ(player::ContentsFile, lesson.u16string());
  EXPECT_EQ(Rows().front(), (QStringList{Today(), "again.vlt", folder}));

  DoubleClickItem(List(), List().topLevelItem(1));
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{
                                u"The file gone.vlt cannot be found. It may have been moved or deleted."});
  EXPECT_EQ(player::ContentsFile, lesson.u16string());
  EXPECT_EQ(List().topLevelItemCount(), 2) << "the entry stays";

  // The arrow keys do not move through the list.
  List().setCurrentItem(List().topLevelItem(0));
  QTest::keyClick(&List(), Qt::Key_Down);
  EXPECT_EQ(List().currentItem(), List().topLevelItem(0));
}

}  // namespace
}  // namespace veltra::test
