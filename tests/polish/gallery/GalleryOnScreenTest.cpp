// The clip-art gallery on a 1920 x 1080 X server of its own, with and
// without a window manager: opened from the floating menu's page ring, it
// shows the built-in folder's pictures at once, and a double-clicked picture
// lands where the teacher sees it on the screen, never under the gallery:
// beside it, or, for a picture too large for the room beside it, with the
// gallery stepped aside into a corner.
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>
#include <string>

#include "board/canvas/PaintBox.h"
#include "board/pictures/Pictures.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uGallery.h"
#include "polish/gallery/GalleryFixture.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const QColor kMagenta(255, 0, 255);

bool IsMagenta(QRgb c) {
  return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230;
}

class GalleryOnScreen : public BoardProgramTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (OnPrivateXServer()) BoardProgramTest::SetUp();
  }
  void TearDown() override {
    if (OnPrivateXServer()) BoardProgramTest::TearDown();
  }
  // Runs the test in a child on its own screen; true in the child.
  bool OnOwnScreen(const char* test) {
    if (OnPrivateXServer()) return true;
    RunOnPrivateXServer(QStringLiteral("Managers/GalleryOnScreen.%1/%2")
                            .arg(QString::fromLatin1(test))
                            .arg(std::string(GetParam()).empty() ? 1 : 0),
                        {QSize(1920, 1080), QString::fromLatin1(GetParam())});
    return false;
  }

  // The built-in folder with a sub-folder and pictures; the board on a
  // fresh install; the gallery opened from the page ring as a teacher does.
  TfrmGallery& OpenGalleryFromThePageRing(QSize pictureSize) {
    const fs::path clipart = program / "Clipart";
    fs::create_directories(clipart / "Animals");
    SavePicture(clipart / "Animals" / "cat.png", {50, 50}, Qt::green, "PNG");
    SavePicture(clipart / "green.png", {120, 90}, Qt::green, "PNG");
    SavePicture(clipart / "magenta.png", pictureSize, kMagenta, "PNG");
    TfrmCanvas& b = StartBoard();
    board = &b;
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating) << "a fresh install starts with the floating menu";
    EXPECT_TRUE(WaitUntil([&] { return Exposed(FloatMainOf(b).get()); }, 20000));
    Click(FloatMainOf(b)->btnNote);
    EXPECT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }, 20000))
        << "the page ring did not open";
    Click(FloatNoteOf(b)->btnClipart);
    EXPECT_TRUE(WaitUntil([&] { return b.Pictures().frmGallery && Exposed(b.Pictures().frmGallery.get()); }, 20000))
        << "the gallery did not open";
    return *b.Pictures().frmGallery;
  }

  // The built-in folder is the one chosen, and its pictures are listed.
  static void ShowsTheBuiltInFolder(TfrmGallery& g) {
    ASSERT_GE(g.tv1->topLevelItemCount(), 1);
    EXPECT_EQ(g.tv1->currentItem(), g.tv1->topLevelItem(0));
    EXPECT_EQ(g.tv1->topLevelItem(0)->text(0), "Clipart");
    EXPECT_TRUE(g.tv1->topLevelItem(0)->isSelected());
    ASSERT_EQ(g.lv1->count(), 2);
    EXPECT_EQ(g.lv1->item(0)->text(), "green.png");
    EXPECT_EQ(g.lv1->item(1)->text(), "magenta.png");
    EXPECT_TRUE(g.lv1->visualItemRect(g.lv1->item(1)).intersects(g.lv1->viewport()->rect()));
  }

  // Double-clicks the picture in the list; the placed picture's rectangle
  // on the screen.
  QRect PlaceMagenta(TfrmGallery& g) {
    QListWidgetItem* item = g.lv1->item(1);
    const QPoint at = g.lv1->visualItemRect(item).center();
    QTest::mouseClick(g.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(g.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(MasterLists[0].empty());
    if (MasterLists[0].empty() || MasterLists[0].back()->Kind != TEventKind::ekImage) {
      ADD_FAILURE() << "no picture was placed";
      return {};
    }
    const TEventDetail* D = FindEventDetail(MasterLists[0].back().get());
    if (!D) {
      ADD_FAILURE() << "the picture has no detail";
      return {};
    }
    return {PagePaintBox(*board)->mapToGlobal(QPoint(D->BoundRF.X, D->BoundRF.Y)),
            QSize(D->BoundRF.Width, D->BoundRF.Height)};
  }

  // Every sampled pixel of the picture's inside, as the screen shows it, is
  // the picture's (the selection frame's handles stand on its edges).
  static bool WholeOnScreen(const QRect& picture) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect inside = picture.adjusted(14, 14, -14, -14);
    for (int y = inside.top(); y <= inside.bottom(); y += 7)
      for (int x = inside.left(); x <= inside.right(); x += 7)
        if (!IsMagenta(shot.pixel(x, y))) return false;
    return true;
  }

  TfrmCanvas* board = nullptr;
};

TEST_P(GalleryOnScreen, APictureDoubleClickedLandsBesideTheGallery) {
  if (!OnOwnScreen("APictureDoubleClickedLandsBesideTheGallery")) return;
  TfrmGallery& g = OpenGalleryFromThePageRing({300, 220});
  ShowsTheBuiltInFolder(g);
  const QRect gallery = g.frameGeometry();
  const QRect picture = PlaceMagenta(g);
  ASSERT_EQ(picture.size(), QSize(300, 220));
  EXPECT_FALSE(picture.intersects(gallery)) << "the picture lies under the gallery";
  EXPECT_EQ(g.frameGeometry(), gallery) << "the gallery stays where it was";
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(picture));
  EXPECT_TRUE(WaitUntil([&] { return WholeOnScreen(picture); }, 20000))
      << "the screen does not show the whole picture";
  EXPECT_TRUE(Exposed(&g));
  EXPECT_EQ(SelectionList.size(), 1u);
  EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
}

TEST_P(GalleryOnScreen, AGalleryInTheWayOfALargePictureStepsAside) {
  if (!OnOwnScreen("AGalleryInTheWayOfALargePictureStepsAside")) return;
  TfrmGallery& g = OpenGalleryFromThePageRing({1000, 640});
  ShowsTheBuiltInFolder(g);
  const QRect before = g.frameGeometry();
  const QRect picture = PlaceMagenta(g);
  ASSERT_EQ(picture.size(), QSize(1000, 640));
  ASSERT_TRUE(picture.intersects(before)) << "the test needs a picture that the gallery would have hidden";
  EXPECT_TRUE(WaitUntil([&] { return !g.frameGeometry().intersects(picture); }, 20000))
      << "the gallery still hides the picture";
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(g.frameGeometry()))
      << "the gallery left the screen";
  EXPECT_TRUE(WaitUntil([&] { return WholeOnScreen(picture); }, 20000))
      << "the screen does not show the whole picture";
  EXPECT_TRUE(Exposed(&g));
}

INSTANTIATE_TEST_SUITE_P(Managers, GalleryOnScreen, ::testing::Values("openbox", ""));

}  // namespace
}  // namespace veltra::test
