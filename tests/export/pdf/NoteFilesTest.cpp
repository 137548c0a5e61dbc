// The names of the files Save Note writes, and one page written as a
// picture in the format its extension names, whatever the letter case;
// a page that cannot be read or a name with no picture format writes
// nothing and leaves an earlier file whole.
#include <QImageReader>

#include "../ExportSupport.h"
#include "board/export/NoteExport.h"

namespace veltra::test {
namespace {

// One choice of format and pages with the files it must give. In Expected the page is 0 for a PDF,
// even when it holds only the current page; a picture file carries its own page number.
struct TNamesCase {
  const char* Name;
  TNoteFormat Format;
  bool AllPages;
  int CurrNote, PageCount;
  std::vector<std::pair<int, std::string>> Expected;  // page, file name
};

class NoteNames : public ::testing::TestWithParam<TNamesCase> {};

// Only paths are compared here, so the folder need not exist on the machine running the test.
TEST_P(NoteNames, FollowTheFormatAndThePages) {
  const TNamesCase& c = GetParam();
  const fs::path folder = "/home/teacher/Notes";
  const auto targets = NoteTargets({folder, u"noname", c.Format, c.AllPages}, c.CurrNote, c.PageCount);
  // Stops the test on a wrong count, since the loop indexes Expected by the length of targets.
  ASSERT_EQ(targets.size(), c.Expected.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(targets[i].Page, c.Expected[i].first) << i;
    EXPECT_EQ(targets[i].File, folder / c.Expected[i].second) << i;
  }
}

// Numbering follows AllPages, not the page count: a one-page BMP export still gives noname001.bmp,
// while page 2 of 3 saved alone is plain noname.jpg.
INSTANTIATE_TEST_SUITE_P(
    Choices, NoteNames,
    ::testing::Values(
        TNamesCase{"CurrentPageAsJpeg", TNoteFormat::nfJpg, false, 2, 3, {{2, "noname.jpg"}}},
        TNamesCase{"AllPagesAsPng",
                   TNoteFormat::nfPng,
                   true,
                   2,
                   3,
                   {{1, "noname001.png"}, {2, "noname002.png"}, {3, "noname003.png"}}},
        TNamesCase{"AllPagesAsBmp", TNoteFormat::nfBmp, true, 1, 1, {{1, "noname001.bmp"}}},
        TNamesCase{"PdfOfAllPagesIsOneFile", TNoteFormat::nfPdf, true, 1, 3, {{0, "noname.pdf"}}},
        TNamesCase{"PdfOfTheCurrentPage", TNoteFormat::nfPdf, false, 3, 3, {{0, "noname.pdf"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NoteNames, PageNumbersHaveAtLeastThreeDigits) {
  EXPECT_EQ(PageNumberText(1), u"001");
  EXPECT_EQ(PageNumberText(42), u"042");
  EXPECT_EQ(PageNumberText(999), u"999");
  EXPECT_EQ(PageNumberText(1000), u"1000");
  // A thousand pages reach the step from three digits to four: index 998 is page 999, index 999 is
  // page 1000.
  const auto targets = NoteTargets({"/n", u"p", TNoteFormat::nfPng, true}, 1, 1000);
  ASSERT_EQ(targets.size(), 1000u);
  EXPECT_EQ(targets[998].File.filename(), "p999.png");
  EXPECT_EQ(targets[999].File.filename(), "p1000.png");
}

struct TFormatCase {
  const char* Target;
  const char* Format;  // as the image reader names it
};

class NotePicture : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(NotePicture, IsWrittenInTheFormatItsExtensionNames) {
  const fs::path dir = FreshDir("picture");
  QImage page(120, 90, QImage::Format_RGB32);
  page.fill(QColor(30, 160, 90));
  ASSERT_TRUE(page.save(Q(dir / "cache.bmp"), "BMP"));
  std::string error;
  ASSERT_TRUE(SaveNoteImage(dir / "cache.bmp", dir / GetParam().Target, error)) << error;
  QImageReader reader(Q(dir / GetParam().Target));
  // Makes the reader go by the file's bytes instead of its extension; otherwise a BMP stored under
  // the name n.png could pass as a PNG. It has to be set before format() is asked.
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), QByteArray(GetParam().Format));
  const QImage back = reader.read();
  ASSERT_EQ(back.size(), QSize(120, 90));
  // The margin of 6 leaves room for JPEG, which does not keep colours exactly.
  EXPECT_TRUE(Near(back.pixelColor(60, 45), QColor(30, 160, 90), 6));
  std::vector<std::string> expected{"cache.bmp", GetParam().Target};
  // Listing sorts by character code, so N.PNG comes before cache.bmp but n.png after it; the
  // expected names need the same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(dir), expected) << "nothing else beside it";
}

INSTANTIATE_TEST_SUITE_P(Formats, NotePicture,
                         ::testing::Values(TFormatCase{"n.bmp", "bmp"}, TFormatCase{"n.jpg", "jpeg"},
                                           TFormatCase{"n.png", "png"}, TFormatCase{"N.PNG", "png"},
                                           TFormatCase{"n.Jpg", "jpeg"}),
                         [](const auto& info) {
                           // GoogleTest allows no dots in test names, so n.png becomes n_png;
                           // N_PNG stays distinct from it by case.
                           std::string name = info.param.Target;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(NotePicture, NothingIsWrittenForAnUnknownFormatOrAnUnreadablePage) {
  const fs::path dir = FreshDir("refused");
  QImage page(10, 10, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(Q(dir / "cache.bmp"), "BMP"));
  std::string error;
  // The page itself is readable, so the refusal can only come from the extension.
  EXPECT_FALSE(SaveNoteImage(dir / "cache.bmp", dir / "n.gif", error));
  EXPECT_FALSE(fs::exists(dir / "n.gif"));

  // Starts with the two letters of a BMP file but has no valid header after them. The target's
  // extension is a supported one, so here the page is the cause.
  WriteFile(dir / "broken.bmp", "BM but no picture");
  WriteFile(dir / "n.png", "the earlier picture");
  EXPECT_FALSE(SaveNoteImage(dir / "broken.bmp", dir / "n.png", error));
  EXPECT_NE(error.find("broken.bmp"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir / "n.png"), "the earlier picture");
  // The exact list also shows that neither refused call left a partial or temporary file behind.
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"broken.bmp", "cache.bmp", "n.png"}));
}

}  // namespace
}  // namespace veltra::test
