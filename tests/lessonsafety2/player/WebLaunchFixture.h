// The player started as a web page starts it: with a web-launch descriptor
// on its command line, its settings, program and download folders its own,
// the dialogs answered by the script, media played headless.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "network/NetServers.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "player/uDownloadFolder.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "player/uWebLaunch.h"
#include "shared/uProgress.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {

class WebLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("web-settings");
    program = FreshDir("web-program");
    downloads = FreshDir("web-downloads");
    WriteFile(settings / "Config.ini", "[Option]\r\nLanguage=1033\r\n");
  }
  void TearDown() override {
    window.reset();
    CloseProgress(frmProgress);
    platform::TDialogScript::End();
    player::ResetPlayerGlobals();
  }

  // A descriptor in the 8-bit form naming the lesson at `url`.
  std::filesystem::path Descriptor(const std::string& url, const std::u16string& name) {
    const std::filesystem::path file = downloads / "launch.VLX";
    WriteFile(file, player::WriteDescriptor8(
                        player::TDescriptor{u"Web lesson", u"http://127.0.0.1/m.wma",
                                            QString::fromStdString(url).toStdU16String(), name},
                        1252));
    return file;
  }
  player::TfrmPlayerMain& Start(const std::filesystem::path& vlx) { return Start(vlx.u16string()); }
  player::TfrmPlayerMain& Start(const std::u16string& argument) {
    window = std::make_unique<player::TfrmPlayerMain>(
        std::vector<std::u16string>{argument},
        player::TPlayerEnvironment{settings, program, downloads / "data"});
    window->WebDownloadOptions.ConnectTimeoutMs = 5000;
    window->show();
    return *window;
  }
  // The message of the key was shown, with `arg` for its "%s".
  static bool Told(int key, const std::string& arg = {}) {
    QString t = player::QLang(u"Messages", key);
    t.replace(QStringLiteral("%s"), QString::fromStdString(arg));
    for (const auto& d : platform::TDialogScript::Shown())
      if (d.Text == t.toStdU16String()) return true;
    return false;
  }
  // The files whose names begin with `name` below the player's download
  // folders (a download in progress bears a longer name).
  static std::vector<std::filesystem::path> Downloaded(const std::string& name) {
    std::vector<std::filesystem::path> found;
    const auto temp = platform::PrivateTempFolder();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             player::DownloadsRoot(temp.value_or(std::filesystem::path())), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename().string().starts_with(name)) found.push_back(it->path());
    return found;
  }
  static std::size_t MessagesShown() { return platform::TDialogScript::Shown().size(); }

  std::filesystem::path settings, program, downloads;
  std::unique_ptr<player::TfrmPlayerMain> window;
};

}  // namespace veltra::test
