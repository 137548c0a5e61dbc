// The whole board program (the board, its floating menu and rings, the tool
// windows beside it) started as a teacher starts it on a fresh install:
// settings and program folder of its own, dialogs answered by the script;
// and the message boxes the script answered.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

// The board lays itself out on one screen of the size (support/WindowDriving.cpp).
void UseOneScreen(TfrmCanvas& board, QSize screen);

class BoardProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
  }
  void TearDown() override {
    app.reset();
    platform::TDialogScript::End();
  }

  // The board, shown and through its first show; on one screen of the size
  // when one is given.
  TfrmCanvas& StartBoard(QSize screen = {}) {
    TCanvasEnvironment environment;
    environment.SettingsFolder = settings;
    environment.ProgramFolder = program;
    app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, environment);
    TfrmCanvas& b = app->Board();
    if (screen.isValid()) UseOneScreen(b, screen);
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    return b;
  }

  std::filesystem::path settings, program;
  std::unique_ptr<TBoardWindows> app;
};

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

}  // namespace veltra::test
