// Where imported pages land on a board, what a new page is called, which
// route a chosen file takes, and the help text's language: the plain rules
// of the import, read without a window.
#include "board/import/PageFit.h"

#include <gtest/gtest.h>

#include <QRect>
#include <filesystem>
#include <string>

#include "board/import/DocumentImport.h"
#include "board/import/uImportMsg.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// One row of a table: the size of the source, the size of the board, then the expected page and
// the part of it the source covers. Drawn is given as x, y, width and height.
struct TPlacementCase {
  const char* What;
  int w, h, W, H;
  QSize Page;
  QRect Drawn;
};

TEST(PdfPagePlacement, FitsEveryPageWhole) {
  const TPlacementCase cases[] = {
      // Letter landscape at 300 dpi: fitted to the height, centred on grey.
      {"landscape that fits", 3300, 2550, 1920, 1080, {1920, 1080}, {261, 0, 1398, 1080}},
      // A4 portrait: as wide as the board, taller than it.
      {"portrait", 2480, 3508, 1920, 1080, {1920, 2716}, {0, 0, 1920, 2716}},
      {"square", 1000, 1000, 1920, 1080, {1920, 1920}, {0, 0, 1920, 1920}},
      // A 4:3 page on a board narrower than 4:3: fitted inside, nothing cut.
      {"4:3 on a 5:4 board", 4000, 3000, 1280, 1024, {1280, 1024}, {0, 32, 1280, 960}},
      {"a wide band", 4000, 1000, 1920, 1080, {1920, 1080}, {0, 300, 1920, 480}},
      {"exactly the board", 1920, 1080, 1920, 1080, {1920, 1080}, {0, 0, 1920, 1080}},
  };
  for (const TPlacementCase& c : cases) {
    const TPagePlacement p = PdfPagePlacement(c.w, c.h, c.W, c.H);
    EXPECT_EQ(p.Page, c.Page) << c.What;
    EXPECT_EQ(p.Drawn, c.Drawn) << c.What;
    EXPECT_TRUE(QRect(QPoint(0, 0), p.Page).contains(p.Drawn)) << c.What << ": nothing of the page is cut off";
  }
  // A zero side in the source or the board gives an empty page, which callers can test for.
  EXPECT_TRUE(PdfPagePlacement(0, 100, 1920, 1080).Page.isEmpty());
  EXPECT_TRUE(PdfPagePlacement(100, 100, 0, 1080).Page.isEmpty());
}

// The last argument selects the rule: false for a document page, true for a printed picture. The
// same 4000 x 1000 source shows the difference, shrunk to 1920 x 480 as a document and kept at
// full board height as a picture.
TEST(PrintedPagePlacement, DocumentPagesAndPrintedPictures) {
  const TPlacementCase documents[] = {
      {"A4 portrait at 200 dpi", 1654, 2339, 1920, 1080, {1920, 2715}, {0, 0, 1920, 2715}},
      {"A4 landscape at 200 dpi", 2339, 1654, 1920, 1080, {1920, 1080}, {196, 0, 1527, 1080}},
      // Wider than the board at its height: fitted to the width, not squeezed.
      {"a wide landscape page", 4000, 1000, 1920, 1080, {1920, 1080}, {0, 300, 1920, 480}},
      {"square", 800, 800, 1920, 1080, {1920, 1920}, {0, 0, 1920, 1920}},
  };
  for (const TPlacementCase& c : documents) {
    // The landscape A4 row shows the rounding: 2339 x 1080 / 1654 = 1527.3 gives 1527, and the
    // margin of 196.5 becomes 196.
    const TPagePlacement p = PrintedPagePlacement(c.w, c.h, c.W, c.H, false);
    EXPECT_EQ(p.Page, c.Page) << c.What;
    EXPECT_EQ(p.Drawn, c.Drawn) << c.What;
  }
  // A picture is scaled to the board's height whatever its shape. At 4000 x 1000 that makes it
  // 4320 wide, so the page widens with it. At 1654 x 2339 it is 764 wide, so the page keeps the
  // board's width and the picture starts at (1920 - 764) / 2 = 578.
  const TPlacementCase pictures[] = {
      {"a wide picture keeps its shape on a wider page", 4000, 1000, 1920, 1080, {4320, 1080}, {0, 0, 4320, 1080}},
      {"a narrow picture is centred", 1000, 1000, 1920, 1080, {1920, 1080}, {420, 0, 1080, 1080}},
      {"a tall picture", 1654, 2339, 1920, 1080, {1920, 1080}, {578, 0, 764, 1080}},
  };
  for (const TPlacementCase& c : pictures) {
    const TPagePlacement p = PrintedPagePlacement(c.w, c.h, c.W, c.H, true);
    EXPECT_EQ(p.Page, c.Page) << c.What;
    EXPECT_EQ(p.Drawn, c.Drawn) << c.What;
  }
}

TEST(PagePlacementLimits, PagesOfExtremeProportionsStayWithinTheLimitsWhole) {
  struct TCase {
    const char* What;
    TPagePlacement Placement;
    int W, H;
  };
  const TCase cases[] = {
      {"a thread of a printed picture", PrintedPagePlacement(20000, 1, 1920, 1080, true), 1920, 1080},
      {"a ribbon of a document", PrintedPagePlacement(1, 20000, 1920, 1080, false), 1920, 1080},
      {"a scroll of a PDF", PdfPagePlacement(100, 20000, 1920, 1080), 1920, 1080},
      {"a tall page on a very wide board", PdfPagePlacement(1000, 9000, 8000, 4500), 8000, 4500},
  };
  for (const TCase& c : cases) {
    const QSize page = c.Placement.Page;
    EXPECT_LE(page.width(), kMaxImportedPageSide) << c.What;
    EXPECT_LE(page.height(), kMaxImportedPageSide) << c.What;
    // Multiplied as long long, so that a page far too large fails the comparison instead of
    // overflowing an int.
    EXPECT_LE(static_cast<long long>(page.width()) * page.height(), kMaxImportedPagePixels) << c.What;
    // The limits shrink what is drawn, but the page still covers the board in both directions.
    EXPECT_GE(page.width(), c.W) << c.What;
    EXPECT_GE(page.height(), c.H) << c.What;
    EXPECT_TRUE(QRect(QPoint(0, 0), page).contains(c.Placement.Drawn)) << c.What;
    // A very thin source must keep at least one pixel across after scaling, or nothing of it would
    // show.
    EXPECT_FALSE(c.Placement.Drawn.isEmpty()) << c.What;
  }
  // Scaled to the height of 1080 the picture would be 21,600,000 pixels wide. Held to 16384, its
  // height works out at 0.8 and is kept at 1, centred at (1080 - 1) / 2 = 539.
  EXPECT_EQ(cases[0].Placement, (TPagePlacement{{16384, 1080}, {0, 539, 16384, 1}}));
  // At the full width of 8000 the page would be 72000 tall. It stops at 8388, well short of the
  // 16384 allowed for a side above, so here the pixel count decides. The drawing narrows to 8388 /
  // 9 = 932 and starts at (8000 - 932) / 2 = 3534.
  EXPECT_EQ(cases[3].Placement, (TPagePlacement{{8000, 8388}, {3534, 0, 932, 8388}}));
}

// The picture grows until it meets the first pair of sheet edges and is centred between the other
// two. At 900 x 1000, filling the height of 3508 would need a width of 3157, more than the sheet's
// 2480, so the width is filled: 1000 x 2480 / 900 = 2756 high, starting at (3508 - 2756) / 2 =
// 376.
TEST(PrintedPictureRect, FillsTheSheetWithoutLeavingIt) {
  struct TCase {
    const char* What;
    int w, h, PW, PH;
    QRect Drawn;
  };
  const TCase cases[] = {
      {"portrait on portrait", 1000, 2000, 2480, 3508, {363, 0, 1754, 3508}},
      {"landscape on landscape", 4000, 1000, 3508, 2480, {0, 801, 3508, 877}},
      // Taller than the sheet's proportions: the width decides.
      {"nearly square portrait", 900, 1000, 2480, 3508, {0, 376, 2480, 2756}},
      {"nearly square landscape", 1000, 900, 3508, 2480, {376, 0, 2756, 2480}},
  };
  for (const TCase& c : cases) {
    const QRect r = PrintedPictureRect(c.w, c.h, c.PW, c.PH);
    EXPECT_EQ(r, c.Drawn) << c.What;
    EXPECT_TRUE(QRect(0, 0, c.PW, c.PH).contains(r)) << c.What;
  }
}

class NumberedPageNames : public ::testing::Test {
 protected:
  // The folders and page lists are globals, so each test starts from a reset state with new, empty
  // folders, and the reset is repeated in TearDown for the tests that follow.
  void SetUp() override {
    ResetGlobals();
    const fs::path root = FreshDir("names");
    fs::create_directories(root / "work");
    fs::create_directories(root / "cache");
    WorkArea = (root / "work").u16string() + u"/";
    CacheArea = (root / "cache").u16string() + u"/";
  }
  void TearDown() override { ResetGlobals(); }
};

TEST_F(NumberedPageNames, CountOnPastNamesTheDocumentStillUses) {
  // The number is padded to three digits but not cut to three, as 1234 shows.
  EXPECT_EQ(NumberedPageName(5, u".bmp"), u"005.bmp");
  EXPECT_EQ(NumberedPageName(1234, u".bmp"), u"1234.bmp");
  // Pages 005 and 006 of an earlier import are still there after pages
  // before them were deleted: the sixth page's name moves on past them.
  NoteFileList = {u"a.bmp", u"b.bmp", u"c.bmp", u"d.bmp", u"005.bmp", u"006.bmp"};
  CacheNoteList = NoteFileList;
  EXPECT_EQ(NumberedPageName(4, u".bmp"), u"004.bmp");
  // The number asked for is only where the search starts: 005 and 006 are in the page lists, so
  // 007 is the first free name. Reusing a listed name would make two pages share one file.
  EXPECT_EQ(NumberedPageName(5, u".bmp"), u"007.bmp");
  // A file of that name in either folder is taken too.
  WriteFile(fs::path(WorkArea) / "007.bmp", "x");
  WriteFile(fs::path(CacheArea) / "008.bmp", "x");
  // 007 is now taken by a file in the work folder and 008 by one in the cache folder, though
  // neither is in the page lists.
  EXPECT_EQ(NumberedPageName(5, u".bmp"), u"009.bmp");
  EXPECT_EQ(NumberedPageName(5, u".png"), u"005.png") << "another extension is another name";
}

// Case does not matter, and whatever is not a known picture or PDF extension goes to Office. A
// file called just .pdf goes there too, as its name has no extension after a stem.
TEST(ImportRoutes, TheExtensionChoosesTheRoute) {
  struct TCase {
    const char16_t* File;
    TImportRoute Route;
  };
  const TCase cases[] = {
      {u"/a/slides.pdf", TImportRoute::Pdf},         {u"/a/SLIDES.Pdf", TImportRoute::Pdf},
      {u"/a/photo.Jpg", TImportRoute::Picture},      {u"/a/p.bmp", TImportRoute::Picture},
      {u"/a/p.GIF", TImportRoute::Picture},          {u"/a/p.png", TImportRoute::Picture},
      {u"/a/scan.TIFF", TImportRoute::Picture},      {u"/a/clip.wmf", TImportRoute::PictureByOffice},
      {u"/a/clip.EMF", TImportRoute::PictureByOffice},
      // The other spellings of JPEG and TIFF are the same pictures.
      {u"/a/photo.jpeg", TImportRoute::Picture},     {u"/a/scan.tif", TImportRoute::Picture},
      {u"/a/PHOTO.JPEG", TImportRoute::Picture},     {u"/a/scan.Tif", TImportRoute::Picture},
      {u"/a/deck.pptx", TImportRoute::Office},       {u"/a/notes.txt", TImportRoute::Office},
      {u"/a/.pdf", TImportRoute::Office},            {u"/a/no extension", TImportRoute::Office},
  };
  for (const TCase& c : cases) EXPECT_EQ(RouteOf(c.File), c.Route) << QString::fromStdU16String(c.File).toStdString();
}

// The filter is a single string of labels and patterns separated by bars. The PDF label is spelt
// file in English and File in Korean, and find tells the two apart.
TEST(ImportRoutes, TheFilterOffersHwpFilesInKoreanOnly) {
  const std::u16string english = ImportFilter(1033), korean = ImportFilter(1042);
  EXPECT_EQ(english.find(u"HWP"), std::u16string::npos);
  EXPECT_NE(korean.find(u"HWP file|*.hwp"), std::u16string::npos);
  EXPECT_NE(english.find(u"Acrobat file|*.pdf"), std::u16string::npos);
  EXPECT_NE(korean.find(u"Acrobat File|*.pdf"), std::u16string::npos);
  // Searching backwards from position 0 can match only at the start, so this checks that the entry
  // for all files comes first.
  EXPECT_EQ(english.rfind(u"All file|*.*|", 0), 0u);
}

// Several numbers can share a text, and one with no text of its own, such as 12345, falls back to
// ENU, so a code comes back in either case.
TEST(ImportHelp, EachLanguageFindsItsText) {
  EXPECT_EQ(HelpLanguageCode(1042), u"KOR");
  EXPECT_EQ(HelpLanguageCode(2057), u"ENU");
  EXPECT_EQ(HelpLanguageCode(1043), u"ENU") << "Dutch reads the English text";
  EXPECT_EQ(HelpLanguageCode(3082), u"ESN");
  EXPECT_EQ(HelpLanguageCode(16385), u"ARA");
  EXPECT_EQ(HelpLanguageCode(4100), u"CHS");
  EXPECT_EQ(HelpLanguageCode(12345), u"ENU");
}

}  // namespace
}  // namespace veltra::test
