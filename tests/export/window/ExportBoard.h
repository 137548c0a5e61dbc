// The board program for the tests that take pages out of its window: started
// on a fresh install with the tool bar docked at the bottom and the printers
// the test adds, and a page to take out.
#pragma once

#include <QColor>
#include <QImage>
#include <array>
#include <filesystem>
#include <string_view>

#include "../ExportSupport.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "support/BoardProgram.h"
#include "support/TestSupport.h"

namespace veltra::test {

// ---------------------------------------------------------------- the board

// The board program on a fresh install: settings and program folder of its
// own, the tool bar docked at the bottom (its logo opens the file menu),
// dialogs answered by the script, printers only those the test adds.
class ExportBoardTest : public BoardProgramTest {
 protected:
  void SetUp() override {
    BoardProgramTest::SetUp();
    platform::TPrinter::RemovePdfPrinters();
    out = FreshDir("out");
  }
  void TearDown() override {
    app.reset();
    platform::TPrinter::RemovePdfPrinters();
    BoardProgramTest::TearDown();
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
    return BoardProgramTest::StartBoard({1024, 768});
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

  fs::path out;
};

}  // namespace veltra::test
