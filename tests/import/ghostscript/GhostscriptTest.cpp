// Ghostscript as the board runs it: page counts that never take a damaged
// file for a document, rendering a range of pages with its progress,
// printing to a multi-page TIFF and joining PDFs, for documents whose names
// Ghostscript would otherwise misread, always in SAFER mode.
#include "platform/Ghostscript.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/ImportFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace veltra::platform;

// PATH without Ghostscript while it lives.
class TNoGhostscript {
 public:
  // An unset PATH is saved as an empty string, so the destructor then leaves PATH set but empty.
  // Anything that has to start Ghostscript itself, such as MakePdf, must run before an object of
  // this class exists.
  TNoGhostscript() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const fs::path empty = FreshDir("empty-path");
    ::setenv("PATH", empty.c_str(), 1);
  }
  ~TNoGhostscript() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  // A copy of the text, because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  std::string saved_;
};

// Loads the whole bitmap for each pixel asked for. A missing or unreadable file gives a null image
// and so an invalid colour, which fails the comparison with a real one.
QColor PixelAt(const fs::path& bmp, int x, int y) { return QImage(QString::fromStdU16String(bmp.u16string())).pixelColor(x, y); }

TEST(GhostscriptPageCount, CountsThePagesOfADocument) {
  const fs::path dir = FreshDir("count");
  MakePdf(dir / "twelve.pdf", 12);
  TGhostscriptRun run;
  EXPECT_EQ(CountPdfPages(dir / "twelve.pdf", &run), 12);
  EXPECT_TRUE(run.Ok()) << run.Output;
}

TEST(GhostscriptPageCount, ADamagedOrMissingFileIsNoDocument) {
  const fs::path dir = FreshDir("damaged");
  MakeTruncatedPdf(dir / "cut.pdf");
  TGhostscriptRun run;
  // The file holds only the first 400 bytes of a real PDF. The run did start, as the next check
  // shows, so the missing count comes from the document and not from a missing program.
  EXPECT_EQ(CountPdfPages(dir / "cut.pdf", &run), std::nullopt) << "a count of 0 with success is a failure";
  EXPECT_TRUE(run.Started);
  EXPECT_EQ(CountPdfPages(dir / "not there.pdf"), std::nullopt);
  WriteFile(dir / "text.pdf", "this is no PDF at all\n");
  EXPECT_EQ(CountPdfPages(dir / "text.pdf"), std::nullopt);
}

// Names that break PostScript strings, look like options or name devices
// to Ghostscript; one written to read another file if it were pasted into
// PostScript text.
class GhostscriptNames : public ::testing::TestWithParam<const char*> {};

// Each name is tried three ways: with its full path, alone from inside its folder, and as the
// source of a rendering. The folder must hold nothing but the document at the end.
TEST_P(GhostscriptNames, CountAndRenderDocumentsOfAnyName) {
  const fs::path dir = FreshDir("names");
  const fs::path pdf = dir / fs::u8path(GetParam());
  MakePdf(pdf, 3);
  EXPECT_EQ(CountPdfPages(pdf), 3);
  // Relative to the working folder too.
  const fs::path saved = fs::current_path();
  // With the folder as working directory the bare name is passed, so a leading dash, percent sign
  // or bracket is the first character, with no path before it.
  fs::current_path(dir);
  EXPECT_EQ(CountPdfPages(fs::u8path(GetParam())), 3);
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  // The check above is an EXPECT, which does not return early and skip this.
  fs::current_path(saved);

  const fs::path out = FreshDir("names-out");
  const TGhostscriptRun run = RenderPdfToBitmaps(pdf, 2, 2, out, 30);
  EXPECT_TRUE(run.Ok()) << run.Output;
  EXPECT_TRUE(fs::exists(out / "001.bmp"));
  // Page 2 was written as 001.bmp, so a 002.bmp would mean that files were numbered by document
  // page or that a second page was rendered.
  EXPECT_FALSE(fs::exists(out / "002.bmp"));
  // Nothing but the document was read or written beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{GetParam()});
}

// The last name closes a bracket and opens another: pasted between ( and ) it would read as (x)
// pop (secret.txt) (r) file (.pdf), which is valid PostScript that opens secret.txt.
INSTANTIATE_TEST_SUITE_P(Names, GhostscriptNames,
                         ::testing::Values("we(ird) \\name.pdf", "unbalanced ) paren.pdf", "( open.pdf",
                                           ".hidden.pdf", "-dFirstPage=2.pdf", "%pipe%echo.pdf", "50% off.pdf",
                                           "a:b*c?.pdf", "Füße ölig.pdf",
                                           "x) pop (secret.txt) (r) file (.pdf"));

TEST(GhostscriptRender, RendersTheRangeNumberedWithinItAndReportsEachPage) {
  const fs::path dir = FreshDir("render");
  MakePdf(dir / "five.pdf", 5);
  const fs::path out = FreshDir("render-out");
  std::vector<int> pages;
  // The callback gets page numbers of the document, 3 to 5, while the files count from 001 within
  // the range.
  const TGhostscriptRun run = RenderPdfToBitmaps(dir / "five.pdf", 3, 5, out, 300, [&](int p) { pages.push_back(p); });
  ASSERT_TRUE(run.Ok()) << run.Output;
  EXPECT_EQ(pages, (std::vector<int>{3, 4, 5}));
  for (const char* name : {"001.bmp", "002.bmp", "003.bmp"}) {
    const QImageReader reader(QString::fromStdU16String((out / name).u16string()));
    // 595 points x 300 / 72 = 2479.2 and 842 x 300 / 72 = 3508.3, each rounded to the nearest
    // pixel.
    EXPECT_EQ(reader.size(), QSize(2479, 3508)) << name << ": A4 at 300 dots per inch";
  }
  EXPECT_FALSE(fs::exists(out / "004.bmp"));
  // Page 3 is blue, 4 red, 5 green: the block on the left shows which page
  // each bitmap holds.
  EXPECT_EQ(PixelAt(out / "001.bmp", 100, 1700), QColor(0, 0, 255));
  EXPECT_EQ(PixelAt(out / "002.bmp", 100, 1700), QColor(255, 0, 0));
  // MakePdf picks the colour by page number modulo 3, and 5 mod 3 = 2 gives a green of 0.6, which
  // is 153 of 255. Column 100 lies well inside the block, which is 148 points or about 616 pixels
  // wide, and left of the text.
  EXPECT_EQ(PixelAt(out / "003.bmp", 100, 1700).green(), 153);
}

TEST(GhostscriptRender, AFolderWithAPercentSignTakesTheBitmaps) {
  const fs::path dir = FreshDir("render-percent");
  MakePdf(dir / "two.pdf", 2);
  // Ghostscript reads its output name as a printf-like pattern for the page number, so a percent
  // sign in the folder must not be taken for part of that pattern.
  const fs::path out = FreshDir("100% pages");
  ASSERT_TRUE(RenderPdfToBitmaps(dir / "two.pdf", 1, 2, out, 30).Ok());
  EXPECT_TRUE(fs::exists(out / "001.bmp"));
  EXPECT_TRUE(fs::exists(out / "002.bmp"));
}

TEST(GhostscriptRender, AnEmptyRangeRunsNothing) {
  const fs::path dir = FreshDir("render-empty");
  MakePdf(dir / "two.pdf", 2);
  // The last page lies before the first here, and the next call asks for page 0 although pages
  // count from 1. Both are turned down before a process is started.
  EXPECT_FALSE(RenderPdfToBitmaps(dir / "two.pdf", 2, 1, dir, 30).Started);
  EXPECT_FALSE(RenderPdfToBitmaps(dir / "two.pdf", 0, 1, dir, 30).Started);
}

TEST(GhostscriptRender, ACancelledRunEndsTheProgram) {
  const fs::path dir = FreshDir("render-cancel");
  MakePdf(dir / "many.pdf", 40);
  const fs::path out = FreshDir("render-cancel-out");
  int seen = 0;
  // The first page reported sets seen to 1, and from then on the cancel function answers true.
  // Forty pages at 300 dots per inch leave plenty of work to interrupt.
  const TGhostscriptRun run =
      RenderPdfToBitmaps(dir / "many.pdf", 1, 40, out, 300, [&](int) { ++seen; }, [&] { return seen >= 1; });
  EXPECT_TRUE(run.Cancelled);
  EXPECT_FALSE(run.Ok());
  // Only the last page is checked, since some pages may be finished before the cancel takes
  // effect.
  EXPECT_FALSE(fs::exists(out / "040.bmp"));
}

TEST(GhostscriptTiff, PrintsEveryPageIntoOneTiff) {
  const fs::path dir = FreshDir("tiff");
  MakePdf(dir / "three (a4).pdf", 3);
  const TGhostscriptRun run = PrintPdfToTiff(dir / "three (a4).pdf", dir / "out.tif", 200);
  ASSERT_TRUE(run.Ok()) << run.Output;
  FIMULTIBITMAP* multi =
      FreeImage_OpenMultiBitmap(FIF_TIFF, (dir / "out.tif").c_str(), FALSE, TRUE, FALSE, TIFF_DEFAULT);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(FreeImage_GetPageCount(multi), 3);
  // Pages count from 0 here. A locked page has to be unlocked before the file is closed.
  FIBITMAP* page = FreeImage_LockPage(multi, 0);
  ASSERT_NE(page, nullptr);
  // 595 x 842 points at 200 dots per inch.
  EXPECT_EQ(FreeImage_GetWidth(page), 1653u);
  // 842 x 200 / 72 = 2338.9 and 595 x 200 / 72 = 1652.8, both rounded up to the nearest pixel.
  EXPECT_EQ(FreeImage_GetHeight(page), 2339u);
  EXPECT_EQ(FreeImage_GetBPP(page), 24u);
  FreeImage_UnlockPage(multi, page, FALSE);
  FreeImage_CloseMultiBitmap(multi, 0);
}

TEST(GhostscriptJoin, JoinsDocumentsInOrderAndKeepsTheOldFileOnFailure) {
  const fs::path dir = FreshDir("join");
  MakePdf(dir / "two.pdf", 2);
  // Width and height are swapped against the first document, so the size of a rendered page tells
  // which document it came from.
  MakePdf(dir / "three%.pdf", 3, 842, 595);
  const TGhostscriptRun run = JoinPdfFiles({dir / "two.pdf", dir / "three%.pdf"}, dir / "all 100%.pdf");
  ASSERT_TRUE(run.Ok()) << run.Output;
  EXPECT_EQ(CountPdfPages(dir / "all 100%.pdf"), 5);
  const fs::path pages = FreshDir("join-pages");
  ASSERT_TRUE(RenderPdfToBitmaps(dir / "all 100%.pdf", 3, 3, pages, 30).Ok());
  // 842 x 30 / 72 = 350.8 and 595 x 30 / 72 = 247.9 give 351 x 248. A portrait page from the first
  // document would be 248 x 351.
  EXPECT_EQ(QImageReader(QString::fromStdU16String((pages / "001.bmp").u16string())).size(), QSize(351, 248))
      << "the third page is the first of the landscape document";

  const std::string before = ReadFile(dir / "all 100%.pdf");
  MakeTruncatedPdf(dir / "cut.pdf");
  WriteFile(dir / "text.pdf", "no PDF\n");
  // The first input is sound and only the second is not, and the target already exists, so this
  // failure could cost the earlier result if the join wrote straight into it.
  EXPECT_FALSE(JoinPdfFiles({dir / "two.pdf", dir / "text.pdf"}, dir / "all 100%.pdf").Ok());
  EXPECT_EQ(ReadFile(dir / "all 100%.pdf"), before) << "a failed join keeps the previous file";
  EXPECT_FALSE(fs::exists(dir / "all 100%.pdf.part"));
  // An empty list counts as a failure and creates no file.
  EXPECT_FALSE(JoinPdfFiles({}, dir / "none.pdf").Ok());
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));
}

TEST(GhostscriptMissing, WithoutTheProgramNothingStarts) {
  const fs::path dir = FreshDir("missing");
  // Made before PATH is changed, because MakePdf finds Ghostscript through PATH as well.
  MakePdf(dir / "one.pdf", 1);
  TNoGhostscript hidden;
  EXPECT_FALSE(GhostscriptAvailable());
  TGhostscriptRun run;
  EXPECT_EQ(CountPdfPages(dir / "one.pdf", &run), std::nullopt);
  EXPECT_FALSE(run.Started);
  EXPECT_FALSE(run.Output.empty()) << "the reason is kept for the message";
  EXPECT_FALSE(RenderPdfToBitmaps(dir / "one.pdf", 1, 1, dir, 30).Started);
  EXPECT_FALSE(PrintPdfToTiff(dir / "one.pdf", dir / "one.tif", 30).Started);
}

}  // namespace
}  // namespace veltra::test
