// The one-page PDF file of a picture: every byte as the layout has it (the
// objects at the offsets the table names, raw RGB pixels from the top row
// down), Ghostscript reads it as one page of the picture's size in points,
// and a picture that cannot be read leaves an earlier file whole.
#include <QImage>

#include "../ExportSupport.h"
#include "board/export/bmp2pdf.h"

namespace veltra::test {
namespace {

// The file of a 2 x 1 picture, written from the layout piece by piece; the
// offsets in the table were counted by hand from these pieces.
const std::string kTwoPixels = std::string(
    "%PDF-1.2\n"
    // 9
    "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n/OpenAction [3 0 R /XYZ -32768 -32768 1 ]\n>>\nendobj\n"
    // 100
    "2 0 obj\n<<\n/Type /Pages\n/Kids [ 3 0 R ]\n/Count 1\n>>\nendobj\n"
    // 159
    "3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/Resources\n<<\n/XObject << /Im0 4 0 R >>\n"
    "/ProcSet [ /PDF /ImageC ]\n>>\n/MediaBox [ 0 0 2 1 ]\n/Contents 5 0 R\n>>\nendobj\n"
    // 313
    "4 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Name /Im0\n/Width 2\n/Height 1\n/BitsPerComponent 8\n"
    "/Filter []\n/ColorSpace /DeviceRGB\n/Length 6 >>\nstream\n"
    "\x0a\x14\x1e\x28\x32\x3c"
    "endstream\nendobj\n"
    // 482
    "5 0 obj\n<< /Length 27 >>\nstream\nq\n2 0 0 1 0 0 cm\n/Im0 Do\nQ\nendstream\nendobj\n"
    // 558
    "xref\n0 6\n0000000000 65535 f \n"
    "0000000009 00000 n \n"
    "0000000100 00000 n \n"
    "0000000159 00000 n \n"
    "0000000313 00000 n \n"
    "0000000482 00000 n \n"
    "trailer\n<<\n/Size 6\n/Root 1 0 R\n>>\nstartxref\n558\n%%EOF");

QImage TwoPixels() {
  QImage image(2, 1, QImage::Format_RGB32);
  image.setPixelColor(0, 0, QColor(10, 20, 30));
  image.setPixelColor(1, 0, QColor(40, 50, 60));
  return image;
}

TEST(ImageToPdf, WritesTheOnePageFileByteForByte) {
  const std::string bytes = ImageToPdfBytes(TwoPixels());
  EXPECT_EQ(bytes.size(), kTwoPixels.size());
  EXPECT_EQ(bytes, kTwoPixels);
  // Each object where the table says it is.
  for (const auto& [offset, start] : {std::pair<std::size_t, const char*>{9, "1 0 obj"},
                                      {100, "2 0 obj"},
                                      {159, "3 0 obj"},
                                      {313, "4 0 obj"},
                                      {482, "5 0 obj"},
                                      {558, "xref"}})
    EXPECT_EQ(bytes.compare(offset, std::strlen(start), start), 0) << start << " at " << offset;
}

TEST(ImageToPdf, TakesRowsFromTheTopDownAsRedGreenBlue) {
  QImage image(1, 3, QImage::Format_ARGB32_Premultiplied);
  image.setPixelColor(0, 0, QColor(255, 0, 0));
  image.setPixelColor(0, 1, QColor(0, 255, 0));
  image.setPixelColor(0, 2, QColor(0, 0, 255));
  const std::string bytes = ImageToPdfBytes(image);
  const std::size_t stream = bytes.find("/Length 9 >>\nstream\n");
  ASSERT_NE(stream, std::string::npos);
  EXPECT_EQ(bytes.substr(stream + 20, 9), std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9));
  EXPECT_NE(bytes.find("/MediaBox [ 0 0 1 3 ]\n"), std::string::npos);
  EXPECT_NE(bytes.find("q\n1 0 0 3 0 0 cm\n/Im0 Do\nQ\n"), std::string::npos);
}

TEST(ImageToPdf, GhostscriptReadsOnePageOfThePicturesSizeWithItsColours) {
  const fs::path dir = FreshDir("one-page");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 40));
  for (int y = 24; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixelColor(x, y, QColor(20, 40, 220));
  ASSERT_TRUE(picture.save(Q(dir / "page.bmp")));
  const std::vector<std::u16string> list{(dir / "page.bmp").u16string()};
  const TImageToPDF pdf(list, (dir / "page.pdf").u16string());
  std::string error;
  ASSERT_TRUE(pdf.CreatePDF(&error)) << error;

  const auto boxes = PdfPageBoxes(dir / "page.pdf");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::array<double, 4>{0, 0, 64, 48}));
  // One point per pixel: at 72 dpi the page is the picture again.
  const QImage shown = RenderPdfPage(dir / "page.pdf", 1, 72);
  ASSERT_EQ(shown.size(), QSize(64, 48));
  EXPECT_TRUE(Near(shown.pixelColor(32, 10), QColor(200, 30, 40), 8)) << "the top row comes first";
  EXPECT_TRUE(Near(shown.pixelColor(32, 40), QColor(20, 40, 220), 8));
}

TEST(ImageToPdf, APictureThatCannotBeReadLeavesTheFileAsItWas) {
  const fs::path dir = FreshDir("unreadable");
  WriteFile(dir / "page.bmp", "not a picture");
  WriteFile(dir / "page.pdf", "earlier");
  const std::vector<std::u16string> list{(dir / "page.bmp").u16string()};
  std::string error;
  EXPECT_FALSE(TImageToPDF(list, (dir / "page.pdf").u16string()).CreatePDF(&error));
  EXPECT_NE(error.find("page.bmp"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir / "page.pdf"), "earlier");
  const std::vector<std::u16string> none;
  EXPECT_FALSE(TImageToPDF(none, (dir / "x.pdf").u16string()).CreatePDF(&error));
  EXPECT_FALSE(fs::exists(dir / "x.pdf"));
}

}  // namespace
}  // namespace veltra::test
