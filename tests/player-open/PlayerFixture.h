// A player main window made for a test: settings, program and data folders
// of its own, dialogs answered by the script, media played headless, the
// shared state of the player reset.
#pragma once

#include "platform/Dialogs.h"
#include "platform/MediaPlayer.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltra::test {

// The player's text for an unsupported file in the test's language file.
inline constexpr char16_t kUnsupportedText[] = u"This contents file cannot be played.";

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("player-settings");
    program = FreshDir("player-program");
    data = TempDir() / "player-data-not-yet-made";
    std::filesystem::remove_all(data);
    WriteFile(settings / "Config.ini", "[Option]\r\nLanguage=1033\r\n");
    WriteFile(program / "Language" / "Player" / "ENU.lng",
              "[Messages]\r\n100=This contents file cannot be played.\r\n[Progress]\r\n1100=Progress status\r\n"
              "1104=Opening\r\n");
  }
  void TearDown() override {
    window.reset();
    platform::TDialogScript::End();
    player::ResetPlayerGlobals();
  }

  player::TfrmPlayerMain& Start(std::vector<std::u16string> commandLine = {}) {
    window = std::make_unique<player::TfrmPlayerMain>(std::move(commandLine),
                                                      player::TPlayerEnvironment{settings, program, data});
    window->show();
    return *window;
  }

  bool WaitMediaOpen(int ms = 15000) {
    return WaitUntil(
        [&] { return window->MediaPlayer->openState() == platform::TOpenState::osMediaOpen; }, ms);
  }

  QString Caption() const { return window->windowTitle(); }

  std::filesystem::path settings, program, data;
  std::unique_ptr<player::TfrmPlayerMain> window;
};

}  // namespace veltra::test
