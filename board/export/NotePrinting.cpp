/*
 * Prints a range of pages, each as a print job of its own, by drawing its image into the rectangle
 * PlacePageOnPaper returns. The first failure ends the run, but jobs already finished aren't taken
 * back. A range with First above Last prints nothing and counts as success.
 */
#include "board/export/NotePrinting.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include "board/export/PageOnPaper.h"
#include "platform/Printer.h"

namespace veltra {

bool PrintNotes(platform::TPrinter& Printer, const std::function<std::filesystem::path(int)>& PageImage,
                int First, int Last, std::string& Error) {
  for (int i = First; i <= Last; ++i) {
    // Returns false so that each failing step can leave with one statement, after naming the page
    // in Error.
    auto fail = [&](const std::string& why) {
      Printer.AbortDoc();
      Error = "page " + std::to_string(i) + ": " + why;
      return false;
    };
    const QString file = QString::fromStdU16String(PageImage(i).u16string());
    QImageReader reader(file);
    const QImage page = reader.read();
    if (page.isNull())
      return fail("the page picture " + file.toStdString() + " cannot be read (" +
                  reader.errorString().toStdString() + ")");
    const int W = page.width(), H = page.height();
    // Set before BeginDoc, while the paper size is read after it, so the placement is worked out
    // for the chosen orientation.
    Printer.Orientation = LandscapeFor(W, H) ? platform::TPrinterOrientation::poLandscape
                                             : platform::TPrinterOrientation::poPortrait;
    std::string why;
    if (!Printer.BeginDoc(why)) return fail(why);
    const TPaperPlacement at = PlacePageOnPaper(W, H, Printer.PageWidth(), Printer.PageHeight());
    Printer.Canvas()->drawImage(QRect(at.X, at.Y, at.Width, at.Height), page, page.rect());
    if (!Printer.EndDoc(why)) return fail(why);
  }
  return true;
}

}  // namespace veltra
