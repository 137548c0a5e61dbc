// The clip-art gallery and pictures as objects: the folder tree (nested,
// looped through a link, too deep), the thumbnails of every picture kind,
// the user's roots added and deleted, a double click that puts the picture
// on the page, and the board's insertion of a picture file (fitted, kept
// under a name of its own, refused when unreadable or too large).
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "board/input/InputFixture.h"
#include "board/pictures/Pictures.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uGallery.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// A 1 x 1 GIF whose only pixel is palette entry 0, red.
constexpr unsigned char kRedGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                     0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                     0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// The format is passed apart from the file name, so a test can store PNG data under a name such as
// "g.tif". A failed save ends only this helper; the calling test runs on and fails later, where
// the file is needed.
void SavePicture(const fs::path& file, QSize size, QColor color, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
}

// The margins allow for the small colour shifts of JPEG and scaling: 254, 0, 0 still counts as
// red, while white fails on its green and blue parts.
bool IsReddish(QRgb c) {
  return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// Drives the gallery with real widget events and checks the result in the widgets, in the board's
// global lists and in the painted page. A test puts its folders on disk before the first
// OpenGallery(), because the tree is built then and not read again. Begin() has to run before
// anything that touches the board.
class GalleryTest : public InputTest {
 protected:
  // Only forms the path; a test that wants the folder to exist creates it itself.
  fs::path Clipart() const { return program / "Clipart"; }
  // The board with the pen, and the language texts the messages are checked against.
  void Begin() {
    StartBoard();
    LoadLanguage(1033, BinDir());
  }

  // Goes through the same call again on a later open, so the window and its tree are reused. The
  // reference is to the window the board's picture object holds, not to a copy.
  TfrmGallery& OpenGallery() {
    board->Pictures().OpenClipart();
    EXPECT_TRUE(board->Pictures().frmGallery);
    TfrmGallery& g = *board->Pictures().frmGallery;
    EXPECT_TRUE(g.isVisible());
    // Opens every level, so that nested nodes have a place in the view where they can be clicked.
    g.tv1->expandAll();
    return g;
  }
  // The texts of the tree below the node, depth first, each indented by its level.
  static std::vector<std::string> Tree(const QTreeWidgetItem* node, int level = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < node->childCount(); ++i) {
      // The node itself is not listed, so its children stand at level 0 without indent: "Animals"
      // gives "Animals", and "Birds" one level down gives "  Birds".
      out.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') +
                    node->child(i)->text(0).toStdString());
      // Adding the subtree right after its parent gives the depth-first order the expected lists
      // are written in.
      for (const std::string& s : Tree(node->child(i), level + 1)) out.push_back(s);
    }
    return out;
  }
  // Searches all levels and takes the first exact match, so a test needs names that occur once in
  // the tree. Null means no such node; one test relies on that to prove a folder is absent.
  static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Clicks with the mouse instead of setting the current item, so the gallery's own reaction to a
  // user's choice runs. Asserts here leave only the helper, not the test.
  static void ClickNode(TfrmGallery& g, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    // A node scrolled out of sight would have its centre outside the viewport, and the click would
    // miss it.
    g.tv1->scrollToItem(node);
    // visualItemRect() answers in viewport coordinates, so the click goes to the viewport and not
    // to the tree widget around it.
    QTest::mouseClick(g.tv1->viewport(), Qt::LeftButton, {}, g.tv1->visualItemRect(node).center());
    ASSERT_EQ(g.tv1->currentItem(), node);
  }
  static std::vector<std::string> Items(const TfrmGallery& g) {
    std::vector<std::string> out;
    for (int i = 0; i < g.lv1->count(); ++i) out.push_back(g.lv1->item(i)->text().toStdString());
    return out;
  }
  // The script keeps adding to its record of shown dialogs, so back() is the latest message.
  static std::vector<std::u16string> ShownTexts() {
    std::vector<std::u16string> out;
    for (const auto& d : platform::TDialogScript::Shown()) out.push_back(d.Text);
    return out;
  }
  // Counts picture events in list 0 alone; events of other kinds there do not disturb the number.
  static std::size_t Pictures() {
    return static_cast<std::size_t>(
        std::count_if(MasterLists[0].begin(), MasterLists[0].end(),
                      [](const auto& m) { return m->Kind == TEventKind::ekImage; }));
  }
};

TEST_F(GalleryTest, TreeFollowsNestedFoldersButNeitherLinksNorEndlessDepth) {
  fs::create_directories(Clipart() / "Animals" / "Birds");
  fs::create_directories(Clipart() / "Animals" / "Fish");
  fs::create_directories(Clipart() / "Shapes");
  // A link back to the root would make the walk endless if it were followed.
  fs::create_directory_symlink(Clipart(), Clipart() / "Animals" / "loop");
  fs::path deep = FreshDir("deep");
  // Four levels more than the limit, so the walk has to be cut off and cannot just run out of
  // folders.
  for (int i = 0; i < TfrmGallery::kMaxFolderDepth + 4; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  Begin();
  // A user root is one line, "name|folder". It is set before the gallery first opens, since the
  // tree is built from the list at that moment.
  UserGalleryList = {u"Mine|" + (TempDir() / "deep").u16string()};

  TfrmGallery& g = OpenGallery();
  ASSERT_EQ(g.tv1->topLevelItemCount(), 2);
  EXPECT_EQ(g.tv1->topLevelItem(0)->text(0), "Clipart");
  EXPECT_EQ(g.tv1->topLevelItem(1)->text(0), "Mine");
  // "loop" is missing from the expected names altogether: the link is not even shown as an empty
  // node.
  EXPECT_EQ(Tree(g.tv1->topLevelItem(0)),
            (std::vector<std::string>{"Animals", "  Birds", "  Fish", "Shapes"}));
  EXPECT_EQ(TfrmGallery::NodeData(Find(g.tv1, "Birds")).Folder, Clipart() / "Animals" / "Birds");
  // Each folder of the chain has one child, so the number of lines equals the number of levels
  // shown below the root; the last four folders are left out.
  EXPECT_EQ(Tree(g.tv1->topLevelItem(1)).size(), static_cast<std::size_t>(TfrmGallery::kMaxFolderDepth));
  // Folders wear a folder picture, open or closed.
  QTreeWidgetItem* animals = Find(g.tv1, "Animals");
  EXPECT_FALSE(animals->icon(0).isNull());
  g.tv1->expandItem(animals);
  EXPECT_FALSE(animals->icon(0).isNull());

  // The tree is built once; a second open keeps it.
  fs::create_directories(Clipart() / "Later");
  // "Later" is on disk by now, so its absence shows that the tree was not read again.
  board->Pictures().OpenClipart();
  EXPECT_EQ(Find(g.tv1, "Later"), nullptr);
}

TEST_F(GalleryTest, ThumbnailsOfEveryPictureKindAndNoOtherFiles) {
  const fs::path folder = Clipart() / "Kinds";
  fs::create_directories(folder);
  // The wide and the high picture matter for the corner checks below: if the shape were kept, a 40
  // x 20 picture would leave bands above and below it in a square tile.
  SavePicture(folder / "a.bmp", {40, 20}, Qt::red, "BMP");
  SavePicture(folder / "b.png", {20, 40}, Qt::red, "PNG");
  SavePicture(folder / "c.jpg", {30, 30}, Qt::red, "JPG");
  // An upper-case extension has to be recognised too.
  SavePicture(folder / "D.JPG", {30, 30}, Qt::red, "JPG");
  WriteFile(folder / "e.gif", std::string_view(reinterpret_cast<const char*>(kRedGif), sizeof kRedGif));
  // This file and the next hold readable pictures, so their absence from the list shows that the
  // extension decides, not the content.
  SavePicture(folder / "f.jpeg", {30, 30}, Qt::red, "JPG");
  SavePicture(folder / "g.tif", {30, 30}, Qt::red, "PNG");
  WriteFile(folder / "h.emf", "not read here");
  WriteFile(folder / "i.wmf", "not read here");
  // The reverse case: a listed extension with content that cannot be decoded. Such a file gets no
  // item.
  WriteFile(folder / "j.png", "broken");
  // A folder named like a picture must not be taken for one.
  fs::create_directory(folder / "k.png");
  Begin();

  TfrmGallery& g = OpenGallery();
  ClickNode(g, Find(g.tv1, "Kinds"));
  EXPECT_EQ(g.CurrDir, folder);
  // Upper case sorts before lower case here, so "D.JPG" comes first. Later item numbers depend on
  // this order.
  ASSERT_EQ(Items(g), (std::vector<std::string>{"D.JPG", "a.bmp", "b.png", "c.jpg", "e.gif"}));
  for (int i = 0; i < g.lv1->count(); ++i) {
    // An icon may hand out a smaller pixmap than asked for but does not enlarge it, so a size of
    // 100 x 100 shows that the tile itself was made that large.
    const QImage icon = g.lv1->item(i)->icon().pixmap(100, 100).toImage();
    ASSERT_EQ(icon.size(), QSize(100, 100)) << Items(g)[static_cast<std::size_t>(i)];
    // Stretched over the whole tile, whatever the picture's own shape.
    for (const QPoint p : {QPoint(2, 2), QPoint(50, 50), QPoint(97, 97)})
      EXPECT_TRUE(IsReddish(icon.pixel(p)))
          << Items(g)[static_cast<std::size_t>(i)] << " at " << p.x() << "," << p.y();
  }

  // A click shows the preview.
  const QListWidgetItem* png = g.lv1->item(2);
  QTest::mouseClick(g.lv1->viewport(), Qt::LeftButton, {}, g.lv1->visualItemRect(png).center());
  EXPECT_FALSE(g.Image1->pixmap().isNull());
}

TEST_F(GalleryTest, UserRootsAreAddedAndDeletedByTheirOwnLineAndTheBuiltInRootStays) {
  fs::create_directories(Clipart() / "Shapes");
  const fs::path one = FreshDir("one"), two = FreshDir("two"), three = FreshDir("three");
  fs::create_directory(two / "inner");
  Begin();
  TfrmGallery& g = OpenGallery();

  const std::vector<std::pair<QString, fs::path>> roots = {{"One", one}, {"Two", two}, {"Three", three}};
  for (const auto& root : roots) {
    // The root is captured by value because the gallery keeps the function beyond this turn of the
    // loop. It fills the dialog's fields in place of a typing user.
    g.PrepareAddDialog = [root](TfrmAddGallery& d) {
      d.edt1->setText(root.first);
      d.edt2->setText(QString::fromStdU16String(root.second.u16string()));
    };
    // The answer has to be queued before the click, because the click runs the dialog to its end
    // before it returns.
    platform::TDialogScript::AnswerMessageBox(platform::IDOK);
    QTest::mouseClick(g.btnAdd, Qt::LeftButton);
  }
  // Three user roots follow the built-in one, so "One", "Two" and "Three" stand at indexes 1, 2
  // and 3.
  ASSERT_EQ(g.tv1->topLevelItemCount(), 4);
  EXPECT_EQ(Tree(g.tv1->topLevelItem(2)), std::vector<std::string>{"inner"});
  // The built-in root has no line in this list; tree index 1 belongs to list index 0.
  EXPECT_EQ(UserGalleryList,
            (std::vector<std::u16string>{u"One|" + one.u16string(), u"Two|" + two.u16string(),
                                         u"Three|" + three.u16string()}));

  // A cancelled dialog adds nothing.
  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  QTest::mouseClick(g.btnAdd, Qt::LeftButton);
  EXPECT_EQ(g.tv1->topLevelItemCount(), 4);

  // The built-in root, chosen through one of its folders, is refused.
  ClickNode(g, Find(g.tv1, "Shapes"));
  QTest::mouseClick(g.btnDel, Qt::LeftButton);
  EXPECT_EQ(ShownTexts().back(), Lang(u"Messages", 107));
  EXPECT_EQ(g.tv1->topLevelItemCount(), 4);

  // "No" keeps the root; "Yes" removes it (chosen through its subfolder) and its line only.
  ClickNode(g, Find(g.tv1, "inner"));
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  QTest::mouseClick(g.btnDel, Qt::LeftButton);
  EXPECT_EQ(ShownTexts().back(), Lang(u"Messages", 106));
  EXPECT_EQ(g.tv1->topLevelItemCount(), 4);
  // After "No" the node "inner" is still the current one, so the second attempt needs no new click
  // in the tree.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  QTest::mouseClick(g.btnDel, Qt::LeftButton);
  // Removing the middle root shows that the right one goes: "Three" moves from index 3 to 2, and
  // "One" keeps its place.
  ASSERT_EQ(g.tv1->topLevelItemCount(), 3);
  EXPECT_EQ(g.tv1->topLevelItem(1)->text(0), "One");
  EXPECT_EQ(g.tv1->topLevelItem(2)->text(0), "Three");
  EXPECT_EQ(UserGalleryList,
            (std::vector<std::u16string>{u"One|" + one.u16string(), u"Three|" + three.u16string()}));
  EXPECT_EQ(g.tv1->currentItem(), g.tv1->topLevelItem(0));

  // The roots outlive the board through its settings file.
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Gallery", u"User").find(u"Two|"), std::u16string::npos);
}

TEST_F(GalleryTest, AddDialogRefusesAnEmptyFieldAndAMissingFolder) {
  Begin();
  TfrmAddGallery d(board.get());
  d.show();
  const auto ok = [&](const QString& name, const fs::path& folder) {
    d.edt1->setText(name);
    d.edt2->setText(QString::fromStdU16String(folder.u16string()));
    // Clears the outcome of the previous call; otherwise an earlier acceptance could be read as
    // the answer to this one.
    d.setResult(QDialog::Rejected);
    QTest::mouseClick(d.btn2, Qt::LeftButton);
    return d.result() == QDialog::Accepted;
  };
  EXPECT_FALSE(ok("", FreshDir("x")));
  EXPECT_EQ(ShownTexts().back(), Lang(u"Messages", 110));
  // The empty path becomes an empty text in the folder field.
  EXPECT_FALSE(ok("Name", {}));
  // The bar separates name and folder in a saved line. "Na|me" would be cut after "Na" and the
  // rest taken as part of the folder.
  EXPECT_FALSE(ok("Na|me", FreshDir("x")));
  EXPECT_FALSE(ok("Name", TempDir() / "no-such-folder"));
  EXPECT_EQ(ShownTexts().back(), Lang(u"Messages", 108));
  EXPECT_TRUE(ok("Name", FreshDir("x")));
}

TEST_F(GalleryTest, AddDialogShowsTheKeyboardOverItsEditsAndClosesItWithItself) {
  const fs::path keyboard = FreshDir("osk") / "onboard";
  // The script loops until it is stopped. One that ended by itself would make the checks for a
  // closed keyboard pass without the dialog doing anything.
  WriteFile(keyboard, "#!/bin/sh\nwhile :; do sleep 1; done\n");
  // Without the execute right the script could not be started as a program.
  fs::permissions(keyboard, fs::perms::owner_all);
  SetOskProgram(keyboard.u16string());
  Begin();
  {
    TfrmAddGallery d(board.get());
    d.show();
    EXPECT_FALSE(IsOskRunning());
    // The event is sent directly, so the test does not depend on where the mouse pointer stands.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(d.edt2, &enter);
    EXPECT_TRUE(IsOskRunning());
    QTest::mouseClick(d.btn3, Qt::LeftButton);
    EXPECT_FALSE(IsOskRunning());
    // Starts the keyboard again, so that the check after reject() has something running to see
    // closed.
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(IsOskRunning());
    d.reject();
    EXPECT_FALSE(IsOskRunning());
  }
  // The program name is set for the whole process, so later tests would otherwise start this
  // script.
  SetOskProgram(u"onboard");
}

TEST_F(GalleryTest, DoubleClickPlacesThePictureInSightOnThePageAndSelectsIt) {
  fs::create_directories(Clipart());
  SavePicture(Clipart() / "red.png", {60, 40}, Qt::red, "PNG");
  Begin();
  TfrmGallery& g = OpenGallery();
  ClickNode(g, g.tv1->topLevelItem(0));
  ASSERT_EQ(Items(g), std::vector<std::string>{"red.png"});

  const QRect item = g.lv1->visualItemRect(g.lv1->item(0));
  QTest::mouseClick(g.lv1->viewport(), Qt::LeftButton, {}, item.center());
  QTest::mouseDClick(g.lv1->viewport(), Qt::LeftButton, {}, item.center());

  ASSERT_EQ(Pictures(), 1u);
  const TEventMaster& EM = *MasterLists[0].back();
  ASSERT_EQ(EM.Kind, TEventKind::ekImage);
  const TEventDetail* D = FindEventDetail(&EM);
  ASSERT_NE(D, nullptr);
  // Centred on the page, unless the gallery stands there: then beside it.
  const int cx = (board->width() - 60) / 2, cy = (board->height() - 40) / 2;
  // The window frame is in screen coordinates and the picture in page coordinates; without the
  // mapping the overlap test would compare unlike numbers.
  const QRect gallery(PagePaintBox(*board)->mapFromGlobal(g.frameGeometry().topLeft()),
                      g.frameGeometry().size());
  const QRect placed(D->BoundRF.X, D->BoundRF.Y, D->BoundRF.Width, D->BoundRF.Height);
  EXPECT_EQ(placed.size(), QSize(60, 40));
  // Where the gallery stands depends on the window system, so the exact centre is required only if
  // it is free. The two checks after it hold in both cases.
  if (!gallery.intersects(QRect(cx, cy, 60, 40))) {
    EXPECT_EQ(placed.topLeft(), QPoint(cx, cy));
  }
  EXPECT_FALSE(placed.intersects(gallery));
  EXPECT_TRUE(PagePaintBox(*board)->rect().contains(placed));
  const int x = placed.x(), y = placed.y();
  EXPECT_EQ(D->OriginRF, D->BoundRF);
  EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
  ASSERT_EQ(SelectionList.size(), 1u);
  EXPECT_EQ(SelectionList.front()->EM, &EM);
  // The page shows it, drawn from the copy the document keeps.
  EXPECT_TRUE(IsReddish(Page(x + 30, y + 20)));
  EXPECT_FALSE(IsReddish(Page(x - 5, y + 20)));
  // StrData is an index into StrDataList, so it is checked before it is used. The entry is a bare
  // file name, resolved against WorkArea.
  ASSERT_LT(EM.StrData, StrDataList.size());
  EXPECT_EQ(StrDataList[EM.StrData], u"red.png");
  EXPECT_TRUE(fs::exists(fs::path(WorkArea) / "red.png"));
  EXPECT_TRUE(ProjectState.Modified);
}

TEST_F(GalleryTest, APictureDraggedFromTheListIsDroppedWhereItIsReleased) {
  fs::create_directories(Clipart());
  SavePicture(Clipart() / "red.png", {60, 40}, Qt::red, "PNG");
  Begin();
  TfrmGallery& g = OpenGallery();
  ClickNode(g, g.tv1->topLevelItem(0));
  const QRect item = g.lv1->visualItemRect(g.lv1->item(0));
  QTest::mouseClick(g.lv1->viewport(), Qt::LeftButton, {}, item.center());
  // What the list hands a drag of its item, arriving over the page.
  std::unique_ptr<QMimeData> data(g.lv1->model()->mimeData({g.lv1->currentIndex()}));
  const QPoint at(300, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(PagePaintBox(*board), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // No button is held any more: the release is what makes the drop.
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(PagePaintBox(*board), &drop);

  ASSERT_EQ(Pictures(), 1u);
  const TEventDetail* D = FindEventDetail(MasterLists[0].back().get());
  ASSERT_NE(D, nullptr);
  // The release point becomes the top left corner, and the size stays the picture's own.
  EXPECT_EQ(D->BoundRF, (TMyRect{300, 200, 60, 40}));
  EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
  EXPECT_EQ(SelectionList.size(), 1u);
  EXPECT_TRUE(IsReddish(Page(330, 220)));

  // Anything else dragged over the page is refused.
  QMimeData text;
  text.setText("not a picture");
  QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(PagePaintBox(*board), &other);
  EXPECT_FALSE(other.isAccepted());
}

TEST_F(GalleryTest, PicturesLargerThanTheBoardAreFittedKeepingTheirShape) {
  Begin();
  const int FW = board->width(), FH = board->height();
  struct Case {
    QSize picture;
    QSize placed;
  };
  // On a board of 1000 x 800 the fourth case is 1250 x 2400. Fitting the width gives 1000 x 1920,
  // still too high, so the height is fitted as well: about 417 x 800. The fifth, 2000 x 1200,
  // becomes 1000 x 600 and needs no second step.
  const Case cases[] = {
      {{FW / 2, FH / 2}, {FW / 2, FH / 2}},       // fits: its own size
      {{FW * 2, FH / 2}, {FW, FH / 4}},           // too wide
      {{FW / 4, FH * 2}, {FW / 8, FH}},           // too high
      {{FW * 5 / 4, FH * 3}, {FW * 5 / 12, FH}},  // both, the height still too large at the fitted width
      {{FW * 2, FH * 3 / 2}, {FW, FH * 3 / 4}},   // both, the width decides
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = FreshDir("big" + std::to_string(n)) / ("big" + std::to_string(n) + ".png");
    ++n;
    SavePicture(file, c.picture, Qt::red, "PNG");
    ASSERT_TRUE(board->AddImageFile(0, 0, file.u16string()))
        << c.picture.width() << "x" << c.picture.height();
    const TEventDetail* D = FindEventDetail(MasterLists[0].back().get());
    ASSERT_NE(D, nullptr);
    // Whole-number division in the table and rounding in the fit may differ by a pixel: 416
    // against 417 in the example above.
    EXPECT_NEAR(D->BoundRF.Width, c.placed.width(), 1) << c.picture.width() << "x" << c.picture.height();
    EXPECT_NEAR(D->BoundRF.Height, c.placed.height(), 1) << c.picture.width() << "x" << c.picture.height();
    EXPECT_TRUE(fs::exists(file));
  }
}

TEST_F(GalleryTest, UnreadableOrOversizedPicturesInsertNothingAndSaySoOnce) {
  Begin();
  const fs::path folder = FreshDir("bad");
  WriteFile(folder / "broken.png", "not a picture");
  // More pixels than the board may hold, though a small file.
  SavePicture(folder / "huge.png", {board->width() * 5, board->height()}, Qt::red, "PNG");
  const std::size_t strings = StrDataList.size();
  // If the two texts were equal, for instance because the language was not loaded, the checks
  // below could not tell the refusals apart.
  ASSERT_NE(Lang(u"Messages", 185), Lang(u"Messages", 186));
  struct Case {
    fs::path File;
    int Message;
  };
  const std::vector<Case> cases = {
      {folder / "broken.png", 185}, {folder / "huge.png", 186}, {folder / "missing.png", 185}};
  for (const Case& c : cases) {
    // Taking the count before the call lets the test demand exactly one new message, not just a
    // correct last one.
    const std::size_t shown = platform::TDialogScript::Shown().size();
    EXPECT_FALSE(board->AddImageFile(-1, -1, c.File.u16string())) << c.File;
    ASSERT_EQ(platform::TDialogScript::Shown().size(), shown + 1) << c.File;
    EXPECT_EQ(ShownTexts().back(), Lang(u"Messages", c.Message)) << c.File;
  }
  // A refused picture leaves no trace: no event, no new string, and the drawing flag is down
  // again.
  EXPECT_EQ(Pictures(), 0u);
  EXPECT_EQ(StrDataList.size(), strings);
  EXPECT_FALSE(DrawingFlags[0]);
}

TEST_F(GalleryTest, APictureNeverReplacesAnotherOfTheSameName) {
  Begin();
  // The same file name in different folders, with different colours, so that a mix-up shows both
  // in the bytes and on the page.
  const fs::path a = FreshDir("a") / "pic.png", b = FreshDir("b") / "pic.png",
                 bmp = FreshDir("c") / "pic.bmp";
  SavePicture(a, {10, 10}, Qt::red, "PNG");
  SavePicture(b, {10, 10}, Qt::blue, "PNG");
  SavePicture(bmp, {10, 10}, Qt::green, "BMP");
  ASSERT_TRUE(board->AddImageFile(10, 10, a.u16string()));
  ASSERT_TRUE(board->AddImageFile(30, 10, b.u16string()));
  // The same content a second time: the copy already kept is used again, so the name is "pic.png"
  // and no new number is spent.
  ASSERT_TRUE(board->AddImageFile(50, 10, a.u16string()));
  // Its PNG name is taken by the red picture and "pic_1.png" by the blue one, which leaves
  // "pic_2.png".
  ASSERT_TRUE(board->AddImageFile(70, 10, bmp.u16string()));  // kept as a PNG of the same name
  std::vector<std::u16string> names;
  for (const auto& m : MasterLists[0])
    if (m->Kind == TEventKind::ekImage) names.push_back(StrDataList[m->StrData]);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"pic.png", u"pic_1.png", u"pic.png", u"pic_2.png"}));
  // Comparing bytes shows that a PNG is kept exactly as it was, and that the second "pic.png" did
  // not overwrite the first.
  EXPECT_EQ(ReadFile(fs::path(WorkArea) / "pic.png"), ReadFile(a));
  EXPECT_EQ(ReadFile(fs::path(WorkArea) / "pic_1.png"), ReadFile(b));
  for (const fs::path& source : {a, b, bmp}) EXPECT_TRUE(fs::exists(source));
  // Each object shows its own picture.
  EXPECT_TRUE(IsReddish(Page(15, 15)));
  // The second picture covers x 30 to 39 and y 10 to 19, so this point is inside it. PNG loses no
  // colour, which allows an exact value.
  EXPECT_EQ(qBlue(Page(35, 15)), 255);
  EXPECT_EQ(qGreen(Page(75, 15)), 255);
}

TEST_F(GalleryTest, TheShippedClipArtIsListed) {
  fs::copy(BinDir() / "Clipart", Clipart(), fs::copy_options::recursive);
  Begin();
  TfrmGallery& g = OpenGallery();
  EXPECT_EQ(Tree(g.tv1->topLevelItem(0)), std::vector<std::string>{"Shapes"});
  ClickNode(g, g.tv1->topLevelItem(0));
  // A folder lists its own files only; the pictures in "Shapes" appear after that node is clicked.
  EXPECT_EQ(Items(g), (std::vector<std::string>{"apple.png", "house.png", "sun.png"}));
  ClickNode(g, Find(g.tv1, "Shapes"));
  EXPECT_EQ(Items(g), (std::vector<std::string>{"arrow.png", "check.png", "star.png"}));
}

TEST_F(GalleryTest, SetBackgroundIsOffWhileALessonIsRecorded) {
  Begin();
  board->StoreRecState(TRecState::rcRecording);
  TfrmGallery& g = OpenGallery();
  EXPECT_FALSE(g.btnBG->isEnabled());
  g.close();
  board->StoreRecState(TRecState::rcNone);
  // Opens the same window again, so g stays valid. The button's state is worked out at each
  // opening, unlike the tree.
  board->Pictures().OpenClipart();
  EXPECT_TRUE(g.btnBG->isEnabled());
}

TEST_F(GalleryTest, ThePictureDialogPlacesItsPicturesAsSelectedObjects) {
  Begin();
  const fs::path folder = FreshDir("dialog");
  SavePicture(folder / "one.png", {40, 40}, Qt::red, "PNG");
  SavePicture(folder / "two.jpg", {20, 30}, Qt::blue, "JPG");
  // A line break between the paths stands for several files chosen at once. Both answers are
  // queued before LoadImage(), which asks for them while it runs.
  platform::TDialogScript::AnswerFileDialog((folder / "one.png").u16string() + u"\n" +
                                            (folder / "two.jpg").u16string());
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);  // not as backgrounds of new pages
  const std::size_t pages = NoteFileList.size();
  board->LoadImage();
  EXPECT_EQ(NoteFileList.size(), pages);
  ASSERT_EQ(Pictures(), 2u);
  EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
  EXPECT_EQ(SelectionList.size(), 2u);
  EXPECT_FALSE(DrawingFlags[0]);
  // The centre is taken from the screen's size here. The last event is the 20 x 30 picture, so a
  // screen of 1920 x 1080 puts it at 950, 525.
  const platform::TScreenMetrics m = board->Screen();
  const TEventDetail* D = FindEventDetail(MasterLists[0].back().get());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->BoundRF, (TMyRect{(m.Width - 20) / 2, (m.Height - 30) / 2, 20, 30}));
}

TEST_F(GalleryTest, APlacedPictureIsSavedAndOpenedWithTheProject) {
  Begin();
  const fs::path source = FreshDir("src") / "red.png";
  SavePicture(source, {50, 30}, Qt::red, "PNG");
  ASSERT_TRUE(board->AddImageFile(100, 80, source.u16string()));
  const fs::path file = FreshDir("saved") / "pictures.vlp";
  ASSERT_TRUE(board->SaveDoc(file.u16string(), 0));
  // With the source gone, the reopened project cannot fall back on it.
  fs::remove(source);

  board->OpenDoc(file.u16string());
  ASSERT_EQ(Pictures(), 1u);
  // The count checked just above guarantees a match, so the result of find_if can be dereferenced.
  const TEventMaster& EM = *std::find_if(MasterLists[0].begin(), MasterLists[0].end(), [](const auto& m) {
                              return m->Kind == TEventKind::ekImage;
                            })->get();
  ASSERT_LT(EM.StrData, StrDataList.size());
  EXPECT_TRUE(fs::exists(fs::path(WorkArea) / fs::path(StrDataList[EM.StrData])));
  board->UpdateCanvas(true, true);
  const TEventDetail* D = FindEventDetail(&EM);
  ASSERT_NE(D, nullptr);
  // The middle of the stored bounds is used, so the check does not depend on the position given at
  // insertion.
  EXPECT_TRUE(IsReddish(Page(D->BoundRF.X + D->BoundRF.Width / 2, D->BoundRF.Y + D->BoundRF.Height / 2)));
}

TEST_F(GalleryTest, SetBackgroundMakesThePictureThePage) {
  fs::create_directories(Clipart());
  SavePicture(Clipart() / "red.jpg", {120, 90}, Qt::red, "JPG");
  Begin();
  TfrmGallery& g = OpenGallery();
  ClickNode(g, g.tv1->topLevelItem(0));
  ASSERT_EQ(g.lv1->count(), 1);
  QTest::mouseClick(g.lv1->viewport(), Qt::LeftButton, {}, g.lv1->visualItemRect(g.lv1->item(0)).center());
  QTest::mouseClick(g.btnBG, Qt::LeftButton);
  // CurrNote() counts from 1 and the list from 0, so page 1 is entry 0.
  const std::u16string page = NoteFileList[static_cast<std::size_t>(board->CurrNote()) - 1];
  EXPECT_EQ(page.substr(0, 2), u"p_");
  EXPECT_TRUE(IsReddish(Page(PageBitmap(*board)->Width() / 2, PageBitmap(*board)->Height() / 2)));
  EXPECT_EQ(Pictures(), 0u);  // a background, not an object
}

TEST_F(GalleryTest, WithTheFloatingMenuTheGalleryStandsAboveItUntilItCloses) {
  Begin();
  board->SetToolPosition(TToolPosition::fpFloating);
  ASSERT_TRUE(FloatMainOf(*board) && FloatNoteOf(*board));
  // Reads the flag at each call, because it changes when the gallery opens and again when it
  // closes.
  const auto onTop = [&] { return FloatMainOf(*board)->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
  ASSERT_TRUE(onTop());
  // The ring has to be visible first, or finding it hidden after the click would prove nothing.
  FloatNoteOf(*board)->show();
  // The page ring's clip-art button opens the gallery.
  ASSERT_TRUE(FloatNoteOf(*board)->btnClipart->isEnabled());
  FloatNoteOf(*board)->btnClipart->Click();
  ASSERT_TRUE(board->Pictures().frmGallery);
  EXPECT_TRUE(board->Pictures().frmGallery->isVisible());
  EXPECT_FALSE(FloatNoteOf(*board)->isVisible());
  // While the gallery is open the menu gives up its place on top, so it cannot cover the gallery;
  // closing gives the flag back.
  EXPECT_FALSE(onTop());
  QTest::mouseClick(board->Pictures().frmGallery->btnClose, Qt::LeftButton);
  EXPECT_FALSE(board->Pictures().frmGallery->isVisible());
  EXPECT_TRUE(onTop());
}

TEST_F(GalleryTest, TheClipartButtonsOpenTheGallery) {
  Begin();
  // The hook is called directly below, and calling an empty function object would throw.
  ASSERT_TRUE(board->Hooks.OpenClipart);
  board->Hooks.OpenClipart();
  ASSERT_TRUE(board->Pictures().frmGallery);
  EXPECT_TRUE(board->Pictures().frmGallery->isVisible());
  QTest::mouseClick(board->Pictures().frmGallery->btnClose, Qt::LeftButton);
  EXPECT_FALSE(board->Pictures().frmGallery->isVisible());
}

}  // namespace
}  // namespace veltra::test
