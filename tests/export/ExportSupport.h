// What the tests of pages taken out of the board share: clicks and typing on
// shown widgets and menus, a run of the test inside a modal window, and
// Ghostscript asked about the PDF files the board wrote (page count, page
// boxes, a page as a picture). The board program itself, for the tests that
// drive its window, is in window/ExportBoard.h.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

namespace fs = std::filesystem;

// A click into the edit, everything in it selected, then the text typed.
inline void TypeInto(QLineEdit* edit, const QString& text) {
  Click(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

inline QString Q(const fs::path& p) {
  return QString::fromStdU16String(p.u16string());
}

// The files of a folder, by name.
inline std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- Ghostscript

// Ghostscript's standard output for the arguments; empty when it failed.
inline QByteArray Gs(const QStringList& arguments) {
  QProcess gs;
  gs.start(QStringLiteral("gs"), arguments);
  if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) return {};
  return gs.readAllStandardOutput();
}

// The media boxes of the PDF's pages as Ghostscript reads them ([x0 y0 x1 y1]
// in points), in page order; empty when it cannot read the file.
inline std::vector<std::array<double, 4>> PdfPageBoxes(const fs::path& pdf) {
  const QString file = Q(pdf);
  const QByteArray out =
      Gs({"-q", "-dNODISPLAY", "-dSAFER", "-sFile=" + file, "--permit-file-read=" + file, "-c",
          "File (r) file runpdfbegin 1 1 pdfpagecount { pdfgetpage /MediaBox pget pop "
          "{ =only ( ) print } forall (\\n) print } for quit"});
  std::vector<std::array<double, 4>> boxes;
  for (const QByteArray& line : out.split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() != 4) continue;
    std::array<double, 4> box{};
    for (int i = 0; i < 4; ++i) box[static_cast<std::size_t>(i)] = parts[i].toDouble();
    boxes.push_back(box);
  }
  return boxes;
}

// A page of the PDF as Ghostscript paints it at the resolution.
inline QImage RenderPdfPage(const fs::path& pdf, int page, int dpi) {
  const fs::path png = FreshDir("render") / "page.png";
  const QByteArray ok = Gs({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                            "-r" + QString::number(dpi), "-dFirstPage=" + QString::number(page),
                            "-dLastPage=" + QString::number(page), "-sOutputFile=" + Q(png), Q(pdf)});
  return QImage(Q(png));
}

// Colours compared with a margin for scaling and compression.
inline bool Near(QColor a, QColor b, int margin = 48) {
  return std::abs(a.red() - b.red()) <= margin && std::abs(a.green() - b.green()) <= margin &&
         std::abs(a.blue() - b.blue()) <= margin;
}

// The smallest rectangle holding every pixel that is not (nearly) white.
inline QRect InkBox(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 235 && c.green() > 235 && c.blue() > 235) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace veltra::test
