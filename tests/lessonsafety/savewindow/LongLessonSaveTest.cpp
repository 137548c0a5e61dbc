// A lesson of five hundred pages with two hundred strokes on each, saved
// through the board's own menu and file dialog and opened again the same
// way: its XML twins and record files unpack to several times the archive,
// as the board's own members do, and the project opens with every page,
// every object, and the pages showing what they showed before the save.
// The bulk of the drawing (every page after the first) is put into the
// lists directly; the teacher's strokes on the first page, the page turns,
// the menus and the dialogs' answers go through the window as a user gives
// them.
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <iostream>

#include "board/canvas/PaintBox.h"
#include "board/files/FilesFixture.h"
#include "board/uFloatMain.h"
#include "lessonsafety/archive/LessonDrawings.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

constexpr int kPages = 500;
constexpr int kStrokesPerPage = 200;
constexpr QPoint kMenuPlace{600, 380};

bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Pixels of two pictures of the page that differ by more than a shade.
int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
          std::abs(qBlue(p) - qBlue(q)) > 24)
        ++n;
    }
  return n;
}

class LongLessonSave : public FilesTest {
 protected:
  TfrmFloatMain& Menu() { return *FloatMainOf(*board); }

  // The floating menu's item, reached as a user does: a right click on its
  // disc opens the menu, a click on the item runs it.
  void ChooseFromMenu(QAction* item) {
    TfrmFloatMain& m = Menu();
    QTest::mouseClick(m.imgMain, Qt::RightButton, Qt::NoModifier, m.imgMain->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(m.mnuMenu); })) << "the menu did not open";
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    const QRect r = m.mnuMenu->actionGeometry(item);
    ASSERT_FALSE(r.isEmpty()) << item->text().toStdString();
    QTest::mouseMove(m.mnuMenu, r.center());
    QTest::mouseClick(m.mnuMenu, Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }

  // A page button of the floating menu, clicked on its face.
  void Click(TEzRgnBtn* button) {
    QTest::mouseClick(Menu().windowHandle(), Qt::LeftButton, {}, button->pos() + QPoint(26, 26));
    QApplication::processEvents();
  }

  QImage Page() { return PagePaintBox(*board)->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The message boxes shown, without the file dialogs.
  static std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const auto& d : platform::TDialogScript::Shown())
      if (!d.FileDialog) texts.push_back(d.Text);
    return texts;
  }

  void DrawStroke(QPoint from, QPoint to) {
    QWidget* pb = PagePaintBox(*board);
    QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(pb, from + (to - from) * i / 12);
    QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }
};

TEST_F(LongLessonSave, AFiveHundredPageLessonSavedThroughTheWindowOpensWithEveryPage) {
  TfrmCanvas& b = StartBoard();
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating) << "a fresh install starts with the floating menu";
  Menu().move(kMenuPlace);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && Exposed(&Menu()); }));

  // Five hundred pages of handwriting: the first page the board made and
  // as many more, each a page file of its own name as the board keeps them
  // (the same blank picture, so linked rather than copied).
  const fs::path madePage = fs::path(WorkArea) / fs::path(NoteFileList.at(0));
  ASSERT_TRUE(fs::is_regular_file(madePage));
  for (int p = 1; p < kPages; ++p) {
    const std::u16string name =
        QString::fromStdString("w_2401021200" + std::to_string(10000 + p) + ".bmp").toStdU16String();
    fs::create_hard_link(madePage, fs::path(WorkArea) / fs::path(name));
    NoteFileList.push_back(name);
    CacheNoteList.push_back(name);
  }
  std::vector<std::u16string> pages;
  for (const std::u16string& note : NoteFileList) pages.push_back(RecordName(note));
  lesson::TDrawing drawing;
  drawing.StrokesPerPage = kStrokesPerPage;
  drawing.NoteWidth = static_cast<uint16_t>(W);
  drawing.NoteHeight = static_cast<uint16_t>(H);
  // The first page is the teacher's, drawn below through the window; the
  // board keeps its picture as drawn.
  lesson::DrawLesson(BoardDocument(), std::vector<std::u16string>(pages.begin() + 1, pages.end()), drawing);
  // The board takes the pages as its own, as if they had been made one by one.
  SetCurrNote(b, 1);
  LoadCurrNote(b, false);

  // The page buttons show the drawing; the teacher writes on the first page.
  Click(Menu().btnNext);
  ASSERT_EQ(b.CurrNote(), 2);
  Click(Menu().btnPrev);
  ASSERT_EQ(b.CurrNote(), 1);
  for (int line = 0; line < 4; ++line)
    DrawStroke({W / 8, H / 5 + line * H / 6}, {7 * W / 8, H / 5 + line * H / 6 + 20});
  ASSERT_TRUE(ProjectState.Modified);
  const QImage first = Page();
  Click(Menu().btnNext);
  const QImage second = Page();
  Click(Menu().btnPrev);
  ASSERT_EQ(b.CurrNote(), 1);
  const TDocumentSnapshot drawn = Snapshot();
  ASSERT_EQ(drawn.Notes.size(), static_cast<std::size_t>(kPages));

  QElapsedTimer clock;
  clock.start();
  const fs::path file = Out("long lesson.vlp");
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuSaveas);
  const qint64 saveMs = clock.restart();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(ProjectState.Modified);
  EXPECT_EQ(Messages(), std::vector<std::u16string>{}) << "a save that worked says nothing";

  // The members unpack to several times the archive: the old budget of four
  // times its size refused such a project.
  std::uint64_t unpacked = 0;
  {
    platform::TZipReader reader(file, ProjectReadOptions());
    ASSERT_TRUE(reader.IsOpen()) << reader.Error();
    unpacked = reader.UnpackedBytes();
    EXPECT_GT(unpacked, 4 * fs::file_size(file));
    EXPECT_GT(unpacked, platform::kUnpackFloorBytes);
  }

  // A new document, then the project opened through the menu.
  ChooseFromMenu(Menu().mnuNew);
  ASSERT_EQ(NoteFileList.size(), 1u);
  clock.restart();
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuOpen);
  const qint64 openMs = clock.elapsed();
  EXPECT_EQ(Messages(), std::vector<std::u16string>{}) << "an open that worked says nothing";
  ASSERT_EQ(NoteFileList.size(), static_cast<std::size_t>(kPages));
  EXPECT_EQ(ProjectState.FileName, file.u16string());

  const TDocumentSnapshot opened = Snapshot();
  EXPECT_TRUE(opened.Records == drawn.Records) << "the objects of the pages differ";
  for (std::size_t p = 0; p < pages.size(); ++p)
    ASSERT_EQ(RecordName(opened.Notes[p]), pages[p]) << "page " << p + 1;

  // The first page shows the drawing and the teacher's stroke as before,
  // and so does the next one.
  ASSERT_EQ(b.CurrNote(), 1);
  const int area = W * H;
  EXPECT_LT(DifferentPixels(Page(), first), area / 500);
  Click(Menu().btnNext);
  ASSERT_EQ(b.CurrNote(), 2);
  EXPECT_LT(DifferentPixels(Page(), second), area / 500);
  QImage blank(second.size(), QImage::Format_RGB32);
  blank.fill(second.pixel(0, 0));
  EXPECT_GT(DifferentPixels(second, blank), area / 100) << "the page shows its drawing";

  std::cout << "[ figures  ] " << kPages << " pages: archive " << fs::file_size(file) / (1 << 20)
            << " MB, unpacked " << unpacked / (1 << 20) << " MB; save " << saveMs << " ms, open " << openMs
            << " ms\n";
}

}  // namespace
}  // namespace veltra::test
