// The picture dialog, opened from the floating menu's page ring: it offers
// only the picture kinds the board can insert, lists no others, and its
// Size, Type and Date columns are wide enough for what they show at the
// dialog's own size.
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QStyle>
#include <QTreeView>
#include <map>
#include <set>
#include <string>

#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "polish/gallery/GalleryFixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// A picture of noise, which compresses badly: its size is shown in KiB.
void SaveNoise(const fs::path& file, QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  ASSERT_TRUE(image.save(QString::fromStdU16String(file.u16string()), format)) << file;
}

// What the view's rows show, by file name and column.
std::map<std::string, std::vector<QString>> Rows(const QTreeView& view) {
  std::map<std::string, std::vector<QString>> rows;
  const QAbstractItemModel* model = view.model();
  const QModelIndex root = view.rootIndex();
  for (int r = 0; r < model->rowCount(root); ++r) {
    std::vector<QString> texts;
    for (int c = 0; c < model->columnCount(root); ++c)
      texts.push_back(model->index(r, c, root).data().toString());
    rows[texts[0].toStdString()] = texts;
  }
  return rows;
}

class PictureDialog : public BoardProgramTest {
 protected:
  void TearDown() override {
    QDir::setCurrent(previousDir);
    BoardProgramTest::TearDown();
  }
  QString previousDir = QDir::currentPath();
};

TEST_F(PictureDialog, OffersWhatTheBoardInsertsWithColumnsThatShowTheirTexts) {
  // The pictures lie in the user's documents, where the dialog opens.
  const fs::path folder = HomeDir() / "Documents";
  fs::remove_all(folder);
  fs::create_directories(folder);
  SaveNoise(folder / "photo.png", {100, 100}, "PNG");
  SaveNoise(folder / "scan.bmp", {200, 150}, "BMP");
  SaveNoise(folder / "holiday.jpg", {120, 90}, "JPG");
  // Qt writes no GIF: a 1 x 1 one, its only pixel palette entry 0, red.
  constexpr unsigned char kGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                    0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  WriteFile(folder / "anim.gif", std::string_view(reinterpret_cast<const char*>(kGif), sizeof kGif));
  WriteFile(folder / "drawing.emf", "a Windows metafile");
  WriteFile(folder / "chart.wmf", "a Windows metafile");
  WriteFile(folder / "notes.txt", "text");
  const std::set<std::string> pictures = {"photo.png", "scan.bmp", "holiday.jpg", "anim.gif"};
  // Not in the folder the program was started from.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdU16String(FreshDir("shell").u16string())));

  TfrmCanvas& b = StartBoard();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatMainOf(b).get()); }, 20000));
  Click(FloatMainOf(b)->btnNote);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }, 20000))
      << "the page ring did not open";

  // The dialog itself must show: the script would only note its title.
  platform::TDialogScript::End();
  QStringList filters;
  std::map<std::string, std::vector<QString>> rows;
  const bool shown = WithModal<QFileDialog>(
      [&] { Click(FloatNoteOf(b)->btnLoadImage); },
      [&](QFileDialog& d) {
        filters = d.nameFilters();
        EXPECT_EQ(d.selectedNameFilter(), filters.value(0));
        EXPECT_EQ(QDir(d.directory()).canonicalPath(),
                  QDir(QString::fromStdU16String(folder.u16string())).canonicalPath());
        auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view) {
          ADD_FAILURE() << "the dialog has no detailed file list";
        } else {
          EXPECT_TRUE(view->isVisible()) << "the detailed list is not the one shown";
          // Qt's item delegate cuts a text that does not fit inside these margins.
          const QFontMetrics fm(view->font());
          const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
          const QHeaderView* header = view->header();
          const auto needs = [&](const QString& text) { return fm.horizontalAdvance(text) + 2 * margin; };
          const auto fits = [&] {
            for (const auto& [name, texts] : rows)
              for (int c = 1; c < static_cast<int>(texts.size()); ++c)
                if (header->sectionSize(c) < needs(texts[static_cast<std::size_t>(c)])) return false;
            return true;
          };
          // The list is read in the background, and the columns follow what
          // arrives: wait for every picture with its size and type, shown.
          const bool listed = WaitUntil(
              [&] {
                rows = Rows(*view);
                for (const std::string& p : pictures)
                  if (!rows.count(p) || rows[p].size() < 4 || rows[p][1].isEmpty() || rows[p][2].isEmpty())
                    return false;
                return fits();
              },
              20000);
          EXPECT_TRUE(listed) << "the pictures were not listed, or their texts never fitted";
          for (const auto& [name, texts] : rows) {
            for (int c = 1; c < static_cast<int>(texts.size()); ++c) {
              EXPECT_GE(header->sectionSize(c), needs(texts[static_cast<std::size_t>(c)]))
                  << name << ": \"" << texts[static_cast<std::size_t>(c)].toStdString()
                  << "\" is cut in column "
                  << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
          }
          // The names keep the room they need too.
          EXPECT_GE(header->sectionSize(0),
                    static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(0));
          // All of it inside the list, without scrolling sideways.
          EXPECT_LE(header->length(), view->viewport()->width());
        }
        QTest::keyClick(&d, Qt::Key_Escape);
      });
  platform::TDialogScript::Begin();
  ASSERT_TRUE(shown) << "the picture button did not open the picture dialog";

  EXPECT_EQ(filters, (QStringList{"All (*.gif *.png *.jpg *.jpeg *.bmp)", "GIF Image (*.gif)",
                                  "Portable Network Graphics (*.png)", "JPEG Image File (*.jpg *.jpeg)",
                                  "Bitmaps (*.bmp)"}));
  std::set<std::string> listed;
  for (const auto& [name, texts] : rows) listed.insert(name);
  EXPECT_EQ(listed, pictures) << "only the pictures the board can insert are listed";
}

}  // namespace
}  // namespace veltra::test
