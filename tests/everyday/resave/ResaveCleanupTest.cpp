// The work folder a save assembled its members in goes out of the next
// save's way at once and is removed on a thread of its own: the folder is
// gone (or aside) when the save returns, the aside is removed after it, a
// removal cut short is finished by the next start, and only our own folder
// and files are ever removed. The resaved project opens with every page and
// the change the user made.
#include <sys/stat.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <set>

#include "board/files/Files.h"
#include "board/canvas/PaintBox.h"
#include "board/files/FilesFixture.h"
#include "board/uFloatMain.h"
#include "platform/AsideRemoval.h"
#include "platform/Folders.h"
#include "platform/SaveJournal.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace resave_cleanup_test {

constexpr std::string_view kSaveFolder = "$tmp_Veltra4_saveproject";

// A folder that holds a save's members: many small files.
fs::path MakeMemberFolder(const fs::path& base, int files) {
  const fs::path folder = base / std::string(kSaveFolder);
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) WriteFile(folder / ("w_" + std::to_string(i) + ".jpg"), "page picture");
  return folder;
}

// The names in `base` that are the save folder or one of its asides.
std::set<std::string> SaveFoldersIn(const fs::path& base) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(base)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(kSaveFolder)) names.insert(name);
  }
  return names;
}

struct TNameCase {
  const char* Name;
  bool Aside;
};

TEST(AsideRemoval, KnowsItsAsidesByNameOnly) {
  const TNameCase cases[] = {
      {"$tmp_Veltra4_saveproject.aside-Ab12Cd", true},
      {"$tmp_Veltra4_saveproject.aside-000000", true},
      {"$tmp_Veltra4_saveproject", false},
      {"$tmp_Veltra4_saveproject.aside-Ab12C", false},
      {"$tmp_Veltra4_saveproject.aside-Ab12Cde", false},
      {"$tmp_Veltra4_saveproject.aside-Ab1/Cd", false},
      {"$tmp_Veltra4_saveproject.aside-Ab1.Cd", false},
      {"$tmp_Veltra4_open.aside-Ab12Cd", false},
      {"x$tmp_Veltra4_saveproject.aside-Ab12Cd", false},
  };
  for (const TNameCase& c : cases) EXPECT_EQ(platform::IsAsideOf(c.Name, kSaveFolder), c.Aside) << c.Name;
}

TEST(AsideRemoval, TakesTheFolderOutOfTheWayAtOnceAndRemovesItAfter) {
  const fs::path base = FreshDir("aside-base");
  const fs::path folder = MakeMemberFolder(base, 200);

  platform::TAsideRemoval removal;
  ASSERT_TRUE(removal.PutAside(folder));
  // The name is free for the next save whatever the thread has done yet.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  ASSERT_TRUE(fs::create_directory(folder)) << "the next save makes its folder anew";
  removal.Wait();
  EXPECT_EQ(SaveFoldersIn(base), std::set<std::string>{std::string(kSaveFolder)})
      << "only the new folder is left; the aside went";

  // Nothing there: nothing to move, and the way is free.
  EXPECT_TRUE(removal.PutAside(base / "$tmp_never_made"));
}

TEST(AsideRemoval, LeavesWhatIsNotOneOfOurWorkFoldersWhereItIs) {
  const fs::path base = FreshDir("aside-refused");
  const fs::path plain = base / "Documents";
  fs::create_directories(plain);
  WriteFile(plain / "lesson.vlp", "a document");
  const fs::path shared = FreshDir("aside-shared");
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const fs::path inShared = MakeMemberFolder(shared, 1);
  const fs::path target = MakeMemberFolder(FreshDir("aside-target"), 1);
  const fs::path link = FreshDir("aside-link") / std::string(kSaveFolder);
  fs::create_directory_symlink(target, link);

  // A work folder of ours that holds a link: it goes aside, its own files
  // go, the link and what it points to stay.
  const fs::path holder = FreshDir("aside-holder");
  const fs::path withLink = MakeMemberFolder(holder, 2);
  const fs::path document = FreshDir("aside-document") / "lesson.vlp";
  WriteFile(document, "the document");
  fs::create_symlink(document, withLink / "link.vlp");

  platform::TAsideRemoval removal;
  EXPECT_FALSE(removal.PutAside(plain)) << "not a work folder's name";
  EXPECT_FALSE(removal.PutAside(inShared)) << "in a folder others may write to";
  EXPECT_FALSE(removal.PutAside(link)) << "a link to a folder";
  EXPECT_TRUE(removal.PutAside(withLink));
  removal.Wait();
  EXPECT_EQ(ReadFile(plain / "lesson.vlp"), "a document");
  EXPECT_TRUE(fs::exists(inShared / "w_0.jpg"));
  EXPECT_TRUE(fs::exists(target / "w_0.jpg"));
  EXPECT_TRUE(fs::is_symlink(link));
  const std::set<std::string> left = SaveFoldersIn(holder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(platform::IsAsideOf(*left.begin(), kSaveFolder));
  std::set<std::string> inAside;
  for (const auto& e : fs::directory_iterator(holder / *left.begin()))
    inAside.insert(e.path().filename().string());
  EXPECT_EQ(inAside, std::set<std::string>{"link.vlp"});
  EXPECT_EQ(ReadFile(document), "the document");
}

TEST(AsideRemoval, ARemovalCutShortIsFinishedByTheNextSweep) {
  const fs::path base = FreshDir("aside-cut");
  {
    platform::TAsideRemoval removal;
    ASSERT_TRUE(removal.PutAside(MakeMemberFolder(base, 3000)));
    // Ends with the removal under way or not begun; what is left is aside.
  }
  // An aside of an earlier run that ended before its removal began, and
  // neighbours that are not asides of the save folder.
  const fs::path earlier = base / (std::string(kSaveFolder) + ".aside-Ab12Cd");
  fs::create_directories(earlier);
  WriteFile(earlier / "EM_0.dat", "records");
  fs::create_directories(base / "$tmp_Veltra4_open.aside-Ab12Cd");
  WriteFile(base / "$tmp_Veltra4_save" / "$Audio.wma", "a recording");
  for (const std::string& name : SaveFoldersIn(base))
    EXPECT_TRUE(platform::IsAsideOf(name, kSaveFolder)) << name;

  platform::TAsideRemoval next;
  next.SweepAsides(base, kSaveFolder);
  next.Wait();
  EXPECT_TRUE(SaveFoldersIn(base).empty());
  EXPECT_TRUE(fs::exists(base / "$tmp_Veltra4_open.aside-Ab12Cd"));
  EXPECT_EQ(ReadFile(base / "$tmp_Veltra4_save" / "$Audio.wma"), "a recording");
}

class ResaveCleanup : public FilesTest {
 protected:
  // A board with `pages` pages, each with a picture of its own and a line
  // and a stroke on it.
  TfrmCanvas& StartLesson(int pages) {
    TfrmCanvas& b = StartBoard();
    for (int p = 1; p < pages; ++p) {
      const std::u16string name =
          QString::fromStdString("w_2401021200" + std::to_string(10000 + p) + ".bmp").toStdU16String();
      NoteFileList.push_back(name);
      CacheNoteList.push_back(name);
    }
    for (int p = 0; p < pages; ++p) {
      QImage image(W, H, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(p * 40 % 360, 60, 250));
      const fs::path file = fs::path(WorkArea) / fs::path(NoteFileList[static_cast<std::size_t>(p)]);
      EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
      Draw(0, static_cast<std::size_t>(p), 3 * p);
    }
    SetCurrNote(b, 1);
    LoadCurrNote(b, false);
    ProjectState.Modified = true;
    return b;
  }

  static fs::path Temp() { return fs::path(TempPath); }
};

TEST_F(ResaveCleanup, EachSaveLeavesNoWorkFolderOnceItsCleanUpIsDoneAndTheFileOpensWithEveryPage) {
  constexpr int kPages = 5;
  TfrmCanvas& b = StartLesson(kPages);
  const fs::path file = Out("lesson.vlp");
  const fs::path journal = settings / platform::kSaveJournalName;
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  EXPECT_FALSE(fs::exists(Temp() / std::string(kSaveFolder)))
      << "the members are out of the way when it returns";
  b.Files().WaitForCleanup();
  EXPECT_TRUE(SaveFoldersIn(Temp()).empty());

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Draw(0, static_cast<std::size_t>(round), 50 + 7 * round);
    ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
    EXPECT_FALSE(fs::exists(journal)) << "a finished save leaves no entry";
  }
  b.Files().WaitForCleanup();
  EXPECT_TRUE(SaveFoldersIn(Temp()).empty());

  const TDocumentSnapshot saved = Snapshot();
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  EXPECT_TRUE(ShownTexts().empty());
  EXPECT_TRUE(Snapshot() == saved) << "the file holds the document as it was saved";
  EXPECT_EQ(NoteFileList.size(), static_cast<std::size_t>(kPages));
}

TEST_F(ResaveCleanup, WhatABoardQuittingRightAfterItsSaveLeftAsideGoesAtTheNextStart) {
  // A board saves and quits at once, its clean-up under way or not begun.
  TfrmCanvas& first = StartLesson(6);
  const fs::path file = Out("lesson.vlp");
  ASSERT_TRUE(first.SaveDoc(file.u16string(), 0));
  const TDocumentSnapshot saved = Snapshot();
  const fs::path temp = Temp();
  board.reset();

  // Its temporary folder, as the next start finds it: besides what that
  // board may have left, the work folder of a save a kill cut short lies
  // aside, half removed, beside another program's file.
  const fs::path aside = temp / (std::string(kSaveFolder) + ".aside-Zz99Yy");
  fs::create_directories(aside);
  for (int i = 0; i < 50; ++i) WriteFile(aside / ("w_" + std::to_string(i) + ".jpg"), "page picture");
  WriteFile(temp / "other.txt", "another program's");

  ResetGlobals();
  platform::TDialogScript::Begin();
  TfrmCanvas& next = StartBoard();
  ASSERT_EQ(Temp(), temp);
  next.Files().WaitForCleanup();
  EXPECT_TRUE(SaveFoldersIn(temp).empty());
  EXPECT_EQ(ReadFile(temp / "other.txt"), "another program's");
  EXPECT_TRUE(platform::TDialogScript::Shown().empty()) << "the clean-up says nothing";

  next.OpenDoc(file.u16string());
  EXPECT_TRUE(ShownTexts().empty());
  EXPECT_TRUE(Snapshot() == saved) << "the file holds the document as it was saved";
}

// ---------------------------------------------------------------- the window

bool Shown(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

class ResaveWindow : public ResaveCleanup {
 protected:
  TfrmFloatMain& Menu() { return *FloatMainOf(*board); }

  void ChooseFromMenu(QAction* item) {
    TfrmFloatMain& m = Menu();
    QTest::mouseClick(m.imgMain, Qt::RightButton, Qt::NoModifier, m.imgMain->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Shown(m.mnuMenu); })) << "the menu did not open";
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    const QRect r = m.mnuMenu->actionGeometry(item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseMove(m.mnuMenu, r.center());
    QTest::mouseClick(m.mnuMenu, Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }

  void DrawStroke(QPoint from, QPoint to) {
    QWidget* pb = PagePaintBox(*board);
    QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(pb, from + (to - from) * i / 12);
    QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }
};

TEST_F(ResaveWindow, AStrokeSavedFromTheMenuIsInTheFileAndTheWorkFolderGoes) {
  constexpr int kPages = 4;
  TfrmCanvas& b = StartLesson(kPages);
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  ASSERT_TRUE(WaitUntil([&] { return Shown(&b) && Shown(&Menu()); }));
  const fs::path file = Out("lesson.vlp");
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuSaveas);
  ASSERT_TRUE(fs::exists(file));
  ASSERT_FALSE(ProjectState.Modified);
  const TDocumentSnapshot first = Snapshot();

  // The teacher writes on the page and saves again from the menu.
  DrawStroke({W / 8, H / 3}, {7 * W / 8, H / 3 + 40});
  ASSERT_TRUE(ProjectState.Modified);
  const TDocumentSnapshot drawn = Snapshot();
  ASSERT_NE(drawn.Records, first.Records) << "the stroke is in the document";
  ChooseFromMenu(Menu().mnuSave);
  EXPECT_FALSE(ProjectState.Modified);
  EXPECT_FALSE(Contains(ShownTexts(), u"could not be saved"));

  b.Files().WaitForCleanup();
  EXPECT_TRUE(SaveFoldersIn(Temp()).empty()) << "no work folder and no aside is left";

  // The file on disk, opened from the menu, holds the stroke and every page.
  ChooseFromMenu(Menu().mnuNew);
  ASSERT_EQ(NoteFileList.size(), 1u);
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuOpen);
  EXPECT_EQ(NoteFileList.size(), static_cast<std::size_t>(kPages));
  EXPECT_TRUE(Snapshot().Records == drawn.Records);
}

}  // namespace resave_cleanup_test
}  // namespace veltra::test
