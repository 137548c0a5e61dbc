/*
 * Checks the look-up of pictures, cursors and files among the program's resources. Pictures and
 * files are found without regard to letter case, and a skin set chosen with SetSkinSet is searched
 * before the common pictures. The chosen set and the cursor slots are kept between calls, so a
 * test that changes the set has to put it back.
 */
#include "platform/Resources.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace veltra::platform;

TEST(Resources, PicturesAreFoundWhateverTheLetterCase) {
  const QImage a = LoadPngResource(u"AddNote_Over");
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a, LoadPngResource(u"addnote_over"));
  EXPECT_EQ(a, LoadPngResource(u"ADDNOTE_OVER"));
  EXPECT_TRUE(LoadPngResource(u"no_such_picture").isNull());
  EXPECT_FALSE(PngResourceExists(u"no_such_picture"));
}

TEST(Resources, EveryPictureTheBoardLoadsByNameExists) {
  // Some names appear in two spellings, such as eraserall and ERASERALL; each spelling must
  // resolve.
  const std::u16string_view startup[] = {
      u"Logo1", u"Logo2", u"topbottom_bg", u"leftright_bg", u"addnote", u"AddNote_over", u"AddNote_Down",
      u"winmode", u"winmode_over", u"winmode_Down", u"eraserall", u"eraserall_over", u"eraserall_Down",
      u"prevnote", u"prevnote_over", u"prevnote_disable", u"prevnote_Down", u"nextnote", u"nextnote_over",
      u"nextnote_disable", u"nextnote_Down", u"notelist", u"notelist_over", u"notelist_Down", u"undo",
      u"undo_over", u"undo_disable", u"undo_Down", u"redo", u"redo_over", u"redo_disable", u"redo_Down", u"rec",
      u"rec_over", u"rec_disable", u"rec_Down", u"stop", u"stop_over", u"stop_disable", u"stop_Down",
      u"viewvideo", u"viewvideo_over", u"viewvideo_disable", u"viewvideo_Down", u"b", u"b_over", u"b_down",
      u"ERASERALL", u"ERASERALL_over", u"ERASERALL_down", u"ERASERAREA", u"ERASERAREA_over", u"ERASERAREA_down"};
  for (auto name : startup) EXPECT_TRUE(PngResourceExists(name)) << QString::fromStdU16String(std::u16string(name)).toStdString();

  // Generic, so that one check takes tables of different sizes and row lengths.
  auto checkTable = [](const auto& table) {
    for (const auto& row : table)
      for (auto name : row)
        EXPECT_TRUE(PngResourceExists(name)) << QString::fromStdU16String(std::u16string(name)).toStdString();
  };
  using namespace veltra;
  checkTable(PenWidthImages);
  checkTable(NoteKindImages);
  checkTable(PenColorImages);
  checkTable(FigureImages);
  checkTable(ShapeImages);
  checkTable(EraserImages);
  checkTable(EraserSizeImages);
  checkTable(ZoomImages);
  checkTable(WinModeImages);
  checkTable(SelectImages);
}

TEST(Resources, AProgramsOwnSkinSetComesBeforeTheCommonPictures) {
  // The board's record button and the player's play button both have a
  // "pause_over", of different sizes.
  const QImage board = LoadPngResource(u"pause_over");
  ASSERT_FALSE(board.isNull());
  SetSkinSet(u"Player");
  const QImage player = LoadPngResource(u"PAUSE_OVER");
  const QImage common = LoadPngResource(u"addnote_over");
  const bool playOnly = PngResourceExists(u"play_normal");
  // Put back before the next ASSERT, because a failed ASSERT leaves the test at once and the set
  // would stay chosen for later tests.
  SetSkinSet(u"");
  ASSERT_FALSE(player.isNull());
  // Differing sizes prove that the set's own picture was found and not the common one of the same
  // name.
  EXPECT_NE(player.size(), board.size());
  EXPECT_FALSE(common.isNull()) << "pictures the set lacks come from the common folder";
  EXPECT_TRUE(playOnly);
  EXPECT_FALSE(PngResourceExists(u"play_normal")) << "the set's pictures stay out of the common look-up";
  EXPECT_EQ(LoadPngResource(u"pause_over"), board);
}

TEST(Resources, CursorsCarryTheirHotSpot) {
  for (auto name : {u"CR_DotPEN", u"CR_Rotate", u"CR_ERASER1", u"CR_ERASER2", u"CR_ERASER3"}) {
    const QCursor c = LoadCursorResource(name);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor);
    EXPECT_EQ(c.hotSpot(), QPoint(16, 16));
  }
  // An unknown name gives the plain arrow, not an empty cursor.
  EXPECT_EQ(LoadCursorResource(u"CR_Missing").shape(), Qt::ArrowCursor);
}

TEST(Resources, CursorSlotsHoldWhatWasPutThere) {
  // A slot that nothing has filled yet answers with the arrow.
  EXPECT_EQ(AppCursor(42).shape(), Qt::ArrowCursor);
  SetAppCursor(42, QCursor(Qt::CrossCursor));
  EXPECT_EQ(AppCursor(42).shape(), Qt::CrossCursor);
}

TEST(Resources, ResourceFilesAreMatchedComponentByComponentAndStayInside) {
  const auto skin = FindResourceFile(u"SKIN/AddNote.PNG");
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->filename(), "addnote.png");
  // With the parent step resolved this would be the file found above, yet the path is refused.
  EXPECT_FALSE(FindResourceFile(u"Skin/../Skin/addnote.png"));
  EXPECT_FALSE(FindResourceFile(u"Skin/missing.png"));
  EXPECT_FALSE(FindResourceFile(u""));
}
