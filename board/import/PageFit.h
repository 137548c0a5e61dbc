// Where an imported document's page lands on a note page, and what the new
// page is called: the geometry of the three routes (a rendered PDF page, a
// page of a printed TIFF, a picture sent to the printer) as plain functions
// that tests can read without a window.
#pragma once

#include <QRect>
#include <QSize>

#include <string>
#include <string_view>

namespace veltra {

// No imported page is larger than this, whatever the document's page: a
// page of extreme proportions is drawn smaller, whole, on a page of at most
// this size.
constexpr int kMaxImportedPageSide = 16384;
constexpr long long kMaxImportedPagePixels = 64LL * 1024 * 1024;

// A PDF page is rendered at kPdfRenderDpi, or, when that would pass the
// bound, at the finest whole resolution within it: no more pixels than
// kMaxRenderedPagePixels (an A0 sheet at about 140 dots per inch) and no
// side longer than kMaxRenderedPageSide. The board reads the bitmap as a
// 32-bit picture, which Qt's readers refuse beyond 128 MB; and the board
// fits a page to its own width, so finer renderings of a large page would
// only fill the disk.
constexpr int kPdfRenderDpi = 300;
constexpr double kMaxRenderedPagePixels = 30e6;
constexpr double kMaxRenderedPageSide = 30000;

// The resolution for a PDF page of w x h points (1/72 inch); 0 when even
// one dot per inch would pass the bound, or the size is no size: such a
// page is not rendered at all.
[[nodiscard]] int PdfPageDpi(double w, double h);
// The bitmap a page of w x h points becomes at dpi, each side rounded up;
// empty for a resolution at which the page passes the bound.
[[nodiscard]] QSize PdfPagePixels(double w, double h, int dpi);

// A new page's size and the rectangle the document's page is drawn into.
struct TPagePlacement {
  QSize Page;
  QRect Drawn;
  bool operator==(const TPagePlacement&) const = default;
};

// A rendered PDF page of w x h on a board of W x H. A portrait page is as
// wide as the board and as tall as its proportions ask; a landscape page is
// fitted to the board's height and centred, or, when that would make it
// wider than the board, fitted to the board's width and centred on a page
// of the board's size, so that nothing of it is cut off.
[[nodiscard]] TPagePlacement PdfPagePlacement(int w, int h, int W, int H);

// A page of a printed TIFF, iw x ih, on a board of W x H. A printed
// picture is fitted to the board's height, on a page wider than the board
// when it must be. A landscape page is fitted to the height and centred,
// or fitted to the width when that would be wider than the board; a
// portrait or square page is as wide as the board and as tall as its
// proportions ask.
[[nodiscard]] TPagePlacement PrintedPagePlacement(int iw, int ih, int W, int H, bool PrintingImage);

// A picture of w x h printed on paper of PW x PH: the height fills a
// portrait sheet and the width a landscape one, centred; a picture that
// would then overflow the sheet is fitted inside it instead.
[[nodiscard]] QRect PrintedPictureRect(int w, int h, int PW, int PH);

// The name of a PDF route page: the number of pages before it as three
// digits (more when it needs them) and the bitmap's extension, counted on
// while the name belongs to a page of the document or a file of the work
// folders.
[[nodiscard]] std::u16string NumberedPageName(int pagesBefore, std::u16string_view extension);

}  // namespace veltra
