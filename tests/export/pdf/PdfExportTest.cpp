// The PDF of several pages: Ghostscript joins the one-page files in page
// order, each page keeps its picture's size; the one-page files live in a
// private folder, so nothing is left beside the target and a page name can
// never be the target's; a writer that fails, or says it succeeded without
// writing a PDF, is reported and leaves an earlier file of the name whole.
#include <cstdlib>

#include "../ExportSupport.h"
#include "board/export/NoteExport.h"
#include "board/export/PdfWriter.h"

namespace veltra::test {
namespace {

class PdfExport : public ::testing::Test {
 protected:
  void SetUp() override {
    pictures = FreshDir("pictures");
    target = FreshDir("target");
    work = FreshDir("work");
  }

  fs::path Picture(const std::string& name, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const fs::path file = pictures / name;
    EXPECT_TRUE(image.save(Q(file), "BMP"));
    return file;
  }

  fs::path pictures, target, work;
};

// PATH with only the folder of a stand-in "gs" (or none), for the life of
// the object.
class TGsOnPath {
 public:
  explicit TGsOnPath(const std::string* script) {
    folder_ = FreshDir("fake-gs");
    if (script) {
      WriteFile(folder_ / "gs", *script);
      fs::permissions(folder_ / "gs", fs::perms::owner_all);
    }
    old_ = std::getenv("PATH");
    setenv("PATH", folder_.c_str(), 1);
  }
  ~TGsOnPath() { setenv("PATH", old_.c_str(), 1); }
  TGsOnPath(const TGsOnPath&) = delete;
  TGsOnPath& operator=(const TGsOnPath&) = delete;

 private:
  fs::path folder_;
  std::string old_;
};

TEST_F(PdfExport, JoinsThePagesInOrderEachAtItsPicturesSize) {
  const std::vector<fs::path> images = {Picture("a.bmp", {80, 60}, Qt::red),
                                        Picture("b.bmp", {60, 80}, Qt::green),
                                        Picture("c.bmp", {50, 50}, Qt::blue)};
  std::vector<int> progress;
  std::string error;
  ASSERT_TRUE(ExportNotesPdf(images, target / "lesson.pdf", work, GhostscriptPdfTools(), error,
                             [&](int page) { progress.push_back(page); }))
      << error;
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));

  const auto boxes = PdfPageBoxes(target / "lesson.pdf");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], (std::array<double, 4>{0, 0, 80, 60}));
  EXPECT_EQ(boxes[1], (std::array<double, 4>{0, 0, 60, 80}));
  EXPECT_EQ(boxes[2], (std::array<double, 4>{0, 0, 50, 50}));
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
  for (int page = 1; page <= 3; ++page) {
    const QImage shown = RenderPdfPage(target / "lesson.pdf", page, 72);
    ASSERT_FALSE(shown.isNull()) << page;
    EXPECT_TRUE(Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), colors[page - 1], 16)) << page;
  }

  // Nothing beside the PDF, nothing left in the work folder.
  EXPECT_EQ(Listing(target), (std::vector<std::string>{"lesson.pdf"}));
  EXPECT_TRUE(Listing(work).empty());
  EXPECT_EQ(Listing(pictures), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
  // A file others may read, as any new document is.
  EXPECT_NE(fs::status(target / "lesson.pdf").permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(PdfExport, ATargetNamedAsAPageIsNeverTakenForAPage) {
  // The pages and the PDF in one folder, the PDF named as a page would be.
  const std::vector<fs::path> images = {Picture("005.bmp", {40, 30}, Qt::red),
                                        Picture("006.bmp", {40, 30}, Qt::blue)};
  std::string error;
  ASSERT_TRUE(ExportNotesPdf(images, pictures / "005.pdf", work, GhostscriptPdfTools(), error)) << error;
  EXPECT_EQ(PdfPageBoxes(pictures / "005.pdf").size(), 2u);
  EXPECT_EQ(Listing(pictures), (std::vector<std::string>{"005.bmp", "005.pdf", "006.bmp"}));
}

TEST_F(PdfExport, ReplacesAnEarlierFileOnlyWhenTheNewOneIsGood) {
  const std::vector<fs::path> images = {Picture("a.bmp", {40, 30}, Qt::red)};
  WriteFile(target / "lesson.pdf", "the earlier lesson");
  std::string error;
  ASSERT_TRUE(ExportNotesPdf(images, target / "lesson.pdf", work, GhostscriptPdfTools(), error)) << error;
  EXPECT_EQ(PdfPageBoxes(target / "lesson.pdf").size(), 1u);
}

struct TFailingWriter {
  const char* Name;
  const char* Script;    // the stand-in gs; nullptr: none on PATH
  const char* Expected;  // a part of the reason told
};

class FailingPdfWriter : public PdfExport, public ::testing::WithParamInterface<TFailingWriter> {};

TEST_P(FailingPdfWriter, IsReportedAndLeavesTheEarlierFileAndNothingElse) {
  const TFailingWriter& c = GetParam();
  const std::vector<fs::path> images = {Picture("a.bmp", {40, 30}, Qt::red),
                                        Picture("b.bmp", {40, 30}, Qt::green)};
  WriteFile(target / "lesson.pdf", "the earlier lesson");
  std::string error;
  {
    const std::string script = c.Script ? c.Script : "";
    TGsOnPath path(c.Script ? &script : nullptr);
    EXPECT_FALSE(ExportNotesPdf(images, target / "lesson.pdf", work, GhostscriptPdfTools(), error));
  }
  EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
  EXPECT_EQ(ReadFile(target / "lesson.pdf"), "the earlier lesson");
  EXPECT_EQ(Listing(target), (std::vector<std::string>{"lesson.pdf"}));
  EXPECT_TRUE(Listing(work).empty());
}

// The stand-ins find their output file in their arguments as Ghostscript
// would ("-sOutputFile=...").
INSTANTIATE_TEST_SUITE_P(
    Writers, FailingPdfWriter,
    ::testing::Values(
        TFailingWriter{"NotInstalled", nullptr, "not installed"},
        TFailingWriter{"FailsWithItsExitCode", "#!/bin/sh\necho 'Error: /ioerror'\nexit 3\n", "exit code 3"},
        TFailingWriter{"SaysSuccessButWritesNothing", "#!/bin/sh\nexit 0\n", "no file"},
        TFailingWriter{
            "WritesSomethingElse",
            "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in -sOutputFile=*) "
            "printf 'not a pdf at all, only words' > \"${a#-sOutputFile=}\";; esac; done\nexit 0\n",
            "no PDF file"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PdfExport, APageThatCannotBeReadIsNamedAndNothingIsWritten) {
  const std::vector<fs::path> images = {Picture("a.bmp", {40, 30}, Qt::red), pictures / "missing.bmp"};
  std::string error;
  EXPECT_FALSE(ExportNotesPdf(images, target / "lesson.pdf", work, GhostscriptPdfTools(), error));
  EXPECT_NE(error.find("page 2"), std::string::npos) << error;
  EXPECT_NE(error.find("missing.bmp"), std::string::npos) << error;
  EXPECT_TRUE(Listing(target).empty());
  EXPECT_TRUE(Listing(work).empty());
}

TEST_F(PdfExport, AJoinWithTooFewPagesIsNotTakenForTheDocument) {
  const std::vector<fs::path> images = {Picture("a.bmp", {40, 30}, Qt::red),
                                        Picture("b.bmp", {40, 30}, Qt::green)};
  TPdfTools tools = GhostscriptPdfTools();
  const TPdfJoin join = tools.Join;
  // A writer that loses the last page without a word.
  tools.Join = [join](const std::vector<fs::path>& inputs, const fs::path& output, std::string& error) {
    return join({inputs.front()}, output, error);
  };
  std::string error;
  EXPECT_FALSE(ExportNotesPdf(images, target / "lesson.pdf", work, tools, error));
  EXPECT_NE(error.find("holds 1 of the 2 pages"), std::string::npos) << error;
  EXPECT_TRUE(Listing(target).empty());
}

}  // namespace
}  // namespace veltra::test
