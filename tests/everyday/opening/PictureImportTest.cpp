// Pictures imported from the page ring under every spelling of their
// extension: a multi-page TIFF named ".tif" becomes one fitted page per
// picture exactly as under ".tiff", a ".jpeg" as a ".jpg"; and the import's
// file dialog lists them under its picture filter.
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <map>

#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"

namespace veltra::test {
namespace picture_import_test {

namespace fs = std::filesystem;

struct TCase {
  const char* Name;
  const char* File;
  bool Tiff;  // three pictures in one TIFF, else one JPEG
};

void PrintTo(const TCase& c, std::ostream* out) {
  *out << c.Name;
}

const QColor kColours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200)};

class PicturesImport : public ImportBoardTest, public ::testing::WithParamInterface<TCase> {
 protected:
  TfrmTiffImport* ImportWindow() const { return board->DocumentImport()->TiffImport(); }
  bool Loaded() {
    return WaitUntil(
        [&] {
          TfrmTiffImport* w = ImportWindow();
          return w && Exposed(w) && w->btnImport->isEnabled();
        },
        60000);
  }
  // The pages a picture of the file makes, as a teacher imports it: the
  // page ring's Office button, the file, the import window's Import.
  std::vector<QImage> Import(const fs::path& file, QString& pageInfo) {
    Choose(file);
    ClickOffice();
    if (!Loaded()) {
      ADD_FAILURE() << "the import window did not show the file";
      return {};
    }
    pageInfo = ImportWindow()->lblPageInfo->text();
    const int before = PageCount();
    Click(ImportWindow()->btnImport);
    if (!WaitUntil([&] { return !ImportWindow()->isVisible(); }, 120000)) {
      ADD_FAILURE() << "the import did not end";
      return {};
    }
    std::vector<QImage> pages;
    for (int n = before + 1; n <= PageCount(); ++n) pages.push_back(PageFile(n));
    return pages;
  }
};

TEST_P(PicturesImport, AsFittedPictures) {
  const TCase& c = GetParam();
  const fs::path folder = FreshDir("pictures");
  const fs::path file = folder / c.File;
  if (c.Tiff) {
    MakeTiff(file, {{1654, 2339, kColours[0]}, {2339, 1654, kColours[1]}, {1654, 2339, kColours[2]}});
  } else {
    SavePicture(file, {2339, 1654}, kColours[1], "JPEG");
  }
  StartBoard();
  QString pageInfo;
  const std::vector<QImage> pages = Import(file, pageInfo);
  ASSERT_EQ(pages.size(), c.Tiff ? 3u : 1u) << "one page for each picture";
  EXPECT_EQ(pageInfo, c.Tiff ? QStringLiteral("Page 1 of 3") : QStringLiteral("Page 1 of 1"));
  // Every picture is fitted whole on a page of the board's shape, in its
  // own colour, with the paper around it.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const QImage& page = pages[i];
    SCOPED_TRACE(i);
    const QColor colour = c.Tiff ? kColours[i] : kColours[1];
    EXPECT_EQ(page.size(), QSize(1920, 1080));
    const QColor middle = page.pixelColor(960, 540);
    EXPECT_LE(std::abs(middle.red() - colour.red()) + std::abs(middle.green() - colour.green()) +
                  std::abs(middle.blue() - colour.blue()),
              30)
        << middle.name().toStdString();
    EXPECT_EQ(page.pixelColor(2, 540), QColor(Qt::white)) << "paper beside the picture";
  }
  // The board shows the first imported page.
  EXPECT_TRUE(WaitUntil([&] {
    const QColor shown = Screen().pixelColor(Screen().width() / 2, Screen().height() / 2);
    return std::abs(shown.red() - (c.Tiff ? kColours[0] : kColours[1]).red()) < 20;
  }));
}

INSTANTIATE_TEST_SUITE_P(Extensions, PicturesImport,
                         ::testing::Values(TCase{"Tif", "scan.tif", true},
                                           TCase{"TifInCapitals", "SCAN.TIF", true},
                                           TCase{"Tiff", "scan.tiff", true},
                                           TCase{"Jpeg", "photo.jpeg", false},
                                           TCase{"JpegInCapitals", "PHOTO.JPEG", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The file names the list of a shown file dialog holds.
std::vector<QString> Listed(const QTreeView& view) {
  std::vector<QString> names;
  const QAbstractItemModel* model = view.model();
  for (int r = 0; r < model->rowCount(view.rootIndex()); ++r)
    names.push_back(model->index(r, 0, view.rootIndex()).data().toString());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ImportBoardTest, ThePictureFilterListsEverySpellingOfThePictures) {
  const fs::path folder = FreshDir("dialog-pictures");
  for (const char* name : {"scan.tif", "SCAN2.TIF", "scan3.tiff", "photo.jpeg", "PHOTO2.JPEG", "photo3.jpg"})
    WriteFile(folder / name, "picture");
  WriteFile(folder / "notes.txt", "text");
  StartBoard();
  platform::TDialogScript::End();
  std::vector<QString> listed;
  const bool shown = WithModal<QFileDialog>([&] { ClickOffice(); },
                                            [&](QFileDialog& d) {
                                              d.setDirectory(QString::fromStdString(folder.string()));
                                              QString pictures;
                                              for (const QString& f : d.nameFilters())
                                                if (f.startsWith(QStringLiteral("Image file"))) pictures = f;
                                              EXPECT_FALSE(pictures.isEmpty());
                                              d.selectNameFilter(pictures);
                                              auto* view =
                                                  d.findChild<QTreeView*>(QStringLiteral("treeView"));
                                              if (!view) {
                                                ADD_FAILURE() << "the dialog has no file list";
                                              } else {
                                                WaitUntil([&] { return Listed(*view).size() >= 6; }, 20000);
                                                listed = Listed(*view);
                                              }
                                              d.reject();
                                            });
  platform::TDialogScript::Begin();
  ASSERT_TRUE(shown) << "no file dialog came";
  EXPECT_EQ(listed, (std::vector<QString>{"PHOTO2.JPEG", "SCAN2.TIF", "photo.jpeg", "photo3.jpg", "scan.tif",
                                          "scan3.tiff"}));
}

}  // namespace picture_import_test
}  // namespace veltra::test
