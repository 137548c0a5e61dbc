// What the tests of pages taken out of the board share: the board program
// started as a teacher starts it, clicks and typing on shown widgets and
// menus, a run of the test inside a modal window the board opens, the
// message boxes the dialog script answered, and Ghostscript asked about the
// PDF files the board wrote (page count, page boxes, a page as a picture).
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

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {

namespace fs = std::filesystem;

inline bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A left click in the middle of a shown, enabled widget (or at `at`).
inline void Click(QWidget* w, QPoint at = {}) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w->window()); }, 20000)) << w->objectName().toStdString();
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
  if (at.isNull()) at = w->rect().center();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

// A click into the edit, everything in it selected, then the text typed.
inline void TypeInto(QLineEdit* edit, const QString& text) {
  Click(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

// A click on an item of a menu that is showing.
inline void ClickMenuItem(QMenu* menu, QAction* item) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(menu); }, 20000)) << "the menu did not open";
  ASSERT_TRUE(item->isEnabled()) << item->text().toStdString() << " is disabled";
  const QRect r = menu->actionGeometry(item);
  ASSERT_FALSE(r.isEmpty()) << item->text().toStdString() << " is not in the menu";
  QTest::mouseMove(menu, r.center());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
}

// The board's logo opens its main menu (tool bar docked at the bottom);
// then the item.
inline void ClickBoardMenu(TfrmCanvas& b, QAction* item) {
  Click(b.img1);
  ClickMenuItem(b.mnuMain, item);
}

// Runs `act` on the modal window of type T that `open` makes the board
// show, as soon as it is up; false when no such window came. `act` closes it.
template <class T>
bool WithModal(const std::function<void()>& open, const std::function<void(T&)>& act) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = dynamic_cast<T*>(modal);
    if (modal && !window) {
      ADD_FAILURE() << "an unexpected window: " << modal->windowTitle().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    if (!window || !Exposed(window)) return;
    poll.stop();
    ran = true;
    act(*window);
  });
  poll.start();
  open();
  poll.stop();
  return ran;
}

// The message boxes the script answered, in order.
inline std::vector<platform::TShownDialog> Boxes() {
  std::vector<platform::TShownDialog> boxes;
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    if (!d.FileDialog) boxes.push_back(d);
  return boxes;
}

inline std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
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

// ---------------------------------------------------------------- the board

// The board program on a fresh install: settings and program folder of its
// own, the tool bar docked at the bottom (its logo opens the file menu),
// dialogs answered by the script, printers only those the test adds.
class ExportBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    platform::TPrinter::RemovePdfPrinters();
    settings = FreshDir("settings");
    program = FreshDir("program");
    out = FreshDir("out");
  }
  void TearDown() override {
    app.reset();
    platform::TPrinter::RemovePdfPrinters();
    platform::TDialogScript::End();
  }

  void SetIni(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    platform::TIniFile ini(settings / "Config.ini");
    ini.WriteString(section, key, value);
    ASSERT_TRUE(ini.UpdateFile());
  }

  // The board on one 1024 x 768 screen (a classroom projector): its pages
  // are 4:3.
  TfrmCanvas& StartBoard(std::u16string_view toolPos = u"1") {
    SetIni(u"Option", u"ToolPos", toolPos);
    SetIni(u"Folder", u"SaveNote", out.u16string());
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.ScreenSource = [] {
      platform::TScreenMetrics m;
      m.Width = m.DesktopWidth = 1024;
      m.Height = m.DesktopHeight = 768;
      m.MonitorCount = 1;
      return m;
    };
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    return b;
  }

  // A picture the size of the board in four colours, placed on the page.
  void PaintQuarters(TfrmCanvas& b, const std::array<QColor, 4>& colors) {
    QImage picture(b.width(), b.height(), QImage::Format_RGB32);
    const int w = picture.width() / 2, h = picture.height() / 2;
    picture.fill(colors[0]);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixelColor(x, y, colors[(y >= h ? 2 : 0) + (x >= w ? 1 : 0)]);
    const fs::path file = FreshDir("pictures") / "quarters.png";
    ASSERT_TRUE(picture.save(Q(file)));
    ASSERT_TRUE(b.AddImageFile(-1, -1, file.u16string()));
  }

  fs::path settings, program, out;
  std::unique_ptr<TBoardWindows> app;
};

}  // namespace veltra::test
