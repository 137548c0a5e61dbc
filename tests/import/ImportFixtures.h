// Documents the import tests read: PDF files written by Ghostscript itself
// (pages of a chosen size, each with its number and a coloured block) and
// multi-page TIFF files written with FreeImage.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FreeBitmap.h"

namespace veltra::test {

// A PDF of `pages` pages of w x h points. Page n shows "Page n" in large
// type and a block filling the page's left quarter in the page's colour:
// red, green, blue in turn from page 1.
inline void MakePdf(const std::filesystem::path& file, int pages, int w = 595, int h = 842) {
  const QString ps = QStringLiteral(
                         "/Helvetica findfont 40 scalefont setfont "
                         "1 1 %1 { /n exch def "
                         "n 3 mod dup 0 eq { pop 0 0 1 } { 1 eq { 1 0 0 } { 0 0.6 0 } ifelse } ifelse setrgbcolor "
                         "0 0 %2 %3 rectfill 0 setgray "
                         "%4 %5 moveto (Page ) show n 5 string cvs show showpage } for")
                         .arg(pages)
                         .arg(w / 4)
                         .arg(h)
                         .arg(w / 3)
                         .arg(h / 2);
  QProcess gs;
  gs.start("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                  QStringLiteral("-dDEVICEWIDTHPOINTS=%1").arg(w), QStringLiteral("-dDEVICEHEIGHTPOINTS=%1").arg(h),
                  "-dFIXEDMEDIA", "-sOutputFile=" + QString::fromStdU16String(file.u16string()).replace("%", "%%"),
                  "-c", ps});
  ASSERT_TRUE(gs.waitForFinished(60000)) << "Ghostscript did not end";
  ASSERT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
}

// A PDF that Ghostscript cannot open: the first bytes of a real one.
inline void MakeTruncatedPdf(const std::filesystem::path& file) {
  const std::filesystem::path whole = file.parent_path() / "whole-for-truncation.pdf";
  MakePdf(whole, 3);
  std::filesystem::resize_file(whole, 400);
  std::filesystem::rename(whole, file);
}

// A picture of one colour.
inline void SavePicture(const std::filesystem::path& file, QSize size, QColor color, const char* format = "PNG") {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdU16String(file.u16string()), format)) << file;
}

// One page of a multi-page TIFF: its size and its colour.
struct TTiffPage {
  int Width = 0, Height = 0;
  QColor Color = Qt::white;
};

// A FreeImage bitmap of the page: its colour everywhere, with a black
// block in its top-left corner (a tenth of each side) so that a rotation
// shows.
inline FIBITMAP* TiffPageBitmap(const TTiffPage& page) {
  QImage image(page.Width, page.Height, QImage::Format_RGB888);
  image.fill(page.Color);
  for (int y = 0; y < page.Height / 10; ++y)
    for (int x = 0; x < page.Width / 10; ++x) image.setPixelColor(x, y, Qt::black);
  FIBITMAP* dib = FreeImage_Allocate(page.Width, page.Height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                     FI_RGBA_BLUE_MASK);
  for (int y = 0; y < page.Height; ++y) {
    // FreeImage keeps its rows bottom-up.
    BYTE* row = FreeImage_GetScanLine(dib, page.Height - 1 - y);
    const uchar* src = image.constScanLine(y);
    for (int x = 0; x < page.Width; ++x) {
      row[x * 3 + FI_RGBA_RED] = src[x * 3 + 0];
      row[x * 3 + FI_RGBA_GREEN] = src[x * 3 + 1];
      row[x * 3 + FI_RGBA_BLUE] = src[x * 3 + 2];
    }
  }
  return dib;
}

inline void MakeTiff(const std::filesystem::path& file, const std::vector<TTiffPage>& pages) {
  platform::InstallTiffMessageFilter();
  FIMULTIBITMAP* multi =
      FreeImage_OpenMultiBitmap(FIF_TIFF, file.string().c_str(), TRUE, FALSE, FALSE, TIFF_DEFAULT);
  ASSERT_NE(multi, nullptr) << file;
  for (const TTiffPage& page : pages) {
    FIBITMAP* dib = TiffPageBitmap(page);
    FreeImage_AppendPage(multi, dib);
    FreeImage_Unload(dib);
  }
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(multi, TIFF_DEFAULT));
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
}

}  // namespace veltra::test
