// A board window made for a test: settings in a fresh folder, dialogs
// answered by the script, the shared state of the program reset.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
    // The strips, spotlight and screen shade the program makes beside the board.
    side = std::make_unique<TBoardSideWindows>();
  }
  void TearDown() override {
    board.reset();
    side.reset();
    platform::TDialogScript::End();
  }

  TfrmCanvas& Start(std::vector<std::u16string> commandLine = {}) {
    board = std::make_unique<TfrmCanvas>(std::move(commandLine), TCanvasEnvironment{settings, program});
    board->show();
    return *board;
  }

  // Closes the board as a user would; true when it really closed.
  bool Close() {
    const bool closed = board->close();
    return closed;
  }

  std::u16string Ini(std::u16string_view section, std::u16string_view key) {
    platform::TIniFile ini(settings / "Config.ini");
    return ini.ReadString(section, key, u"<missing>");
  }

  void SetIni(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    platform::TIniFile ini(settings / "Config.ini");
    ini.WriteString(section, key, value);
    ASSERT_TRUE(ini.UpdateFile());
  }

  std::filesystem::path settings;
  std::filesystem::path program;
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> side;
};

}  // namespace veltra::test
