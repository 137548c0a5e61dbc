/*
 * Builds a one-page PDF in memory from the first picture of a list and then saves it in one go.
 * CreatePDF reads the picture, ImageToPdfBytes lays out the bytes and Put formats the lines that
 * hold numbers. The five objects are numbered by hand (catalog, page tree, page, picture, drawing
 * commands), and the position of each is noted as it begins, for the table at the end.
 */
#include "board/export/bmp2pdf.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>
#include <array>
#include <cstdio>
#include <utility>

namespace veltra {

namespace {

// Text of the file: plain decimals, LF line ends.
void Put(std::string& out, const char* format, long long a = 0, long long b = 0) {
  char buffer[96];
  // snprintf returns the full length even when it cuts the text, so a formatted line has to stay
  // under 96 characters. A format with one number ignores the second argument.
  const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
  if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

TImageToPDF::TImageToPDF(const std::vector<std::u16string>& List, std::u16string FileName)
    : BmpList(List), OutputFile(std::move(FileName)) {}

std::string ImageToPdfBytes(const QImage& Image) {
  // Three bytes a pixel are needed below, whatever the source format; an alpha channel is not
  // kept.
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
  const long long W = rgb.width(), H = rgb.height();
  std::array<std::size_t, 6> offset{};
  std::string out;
  out.reserve(static_cast<std::size_t>(W * H * 3) + 1024);

  out += "%PDF-1.2\n";
  // Noted just before the object is written: here 9, the length of the header line.
  offset[1] = out.size();
  Put(out, "%lld 0 obj\n", 1);
  out += "<<\n/Type /Catalog\n/Pages 2 0 R\n/OpenAction [3 0 R /XYZ -32768 -32768 1 ]\n>>\nendobj\n";
  offset[2] = out.size();
  Put(out, "%lld 0 obj\n", 2);
  out += "<<\n/Type /Pages\n/Kids [ 3 0 R ]\n";
  Put(out, "/Count %lld\n", 1);
  out += ">>\nendobj\n";
  offset[3] = out.size();
  Put(out, "%lld 0 obj\n", 3);
  out += "<<\n/Type /Page\n/Parent 2 0 R\n/Resources\n<<\n";
  Put(out, "/XObject << /Im%lld %lld 0 R >>\n", 0, 4);
  out += "/ProcSet [ /PDF /ImageC ]\n>>\n";
  Put(out, "/MediaBox [ 0 0 %lld %lld ]\n", W, H);
  Put(out, "/Contents %lld 0 R\n", 5);
  out += ">>\nendobj\n";
  offset[4] = out.size();
  Put(out, "%lld 0 obj\n", 4);
  out += "<<\n/Type /XObject\n/Subtype /Image\n";
  Put(out, "/Name /Im%lld\n", 0);
  Put(out, "/Width %lld\n", W);
  Put(out, "/Height %lld\n", H);
  out += "/BitsPerComponent 8\n/Filter []\n/ColorSpace /DeviceRGB\n";
  Put(out, "/Length %lld >>\n", W * H * 3);
  out += "stream\n";
  // Row by row, because QImage pads rows to four bytes: of a row 3 pixels wide, 9 of its 12 bytes
  // are written.
  for (int y = 0; y < H; ++y)
    out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<std::size_t>(W * 3));
  out += "endstream\nendobj\n";
  std::string content = "q\n";
  // PDF draws a picture into a square of one by one, which this matrix stretches over the W x H
  // page.
  Put(content, "%lld 0 0 %lld 0 0 cm\n", W, H);
  Put(content, "/Im%lld Do\n", 0);
  content += "Q\n";
  offset[5] = out.size();
  Put(out, "%lld 0 obj\n", 5);
  Put(out, "<< /Length %lld >>\n", static_cast<long long>(content.size()));
  out += "stream\n";
  out += content;
  out += "endstream\nendobj\n";
  const std::size_t xref = out.size();
  out += "xref\n";
  Put(out, "0 %lld\n", 6);
  out += "0000000000 65535 f \n";
  // Every entry must be 20 bytes long, as readers compute where entry n stands: ten digits and the
  // ten characters after them. Object 1 gets 0000000009.
  for (std::size_t i = 1; i <= 5; ++i) {
    Put(out, "%0.10lld", static_cast<long long>(offset[i]));
    out += " 00000 n \n";
  }
  out += "trailer\n<<\n";
  Put(out, "/Size %lld\n", 6);
  out += "/Root 1 0 R\n>>\nstartxref\n";
  Put(out, "%lld\n", static_cast<long long>(xref));
  out += "%%EOF";
  return out;
}

bool TImageToPDF::CreatePDF(std::string* Error) const {
  auto fail = [&](std::string why) {
    if (Error) *Error = std::move(why);
    return false;
  };
  if (BmpList.empty()) return fail("no picture was given");
  const QString source = QString::fromStdU16String(BmpList.front());
  QImageReader reader(source);
  const QImage image = reader.read();
  if (image.isNull())
    return fail("the picture " + source.toStdString() + " cannot be read (" +
                reader.errorString().toStdString() + ")");
  const std::string bytes = ImageToPdfBytes(image);
  // QSaveFile writes beside the target and replaces it only at commit, so a failure before that
  // leaves an existing file as it was.
  QSaveFile file(QString::fromStdU16String(OutputFile));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit())
    return fail("the file " + file.fileName().toStdString() + " cannot be written (" +
                file.errorString().toStdString() + ")");
  return true;
}

}  // namespace veltra
