// What the settings tests share: a settings dialog made on a program folder
// of the test's own, its messages collected instead of shown, and a sound
// server variable that points nowhere unless a test starts its own server.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/config/uConfig.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

// Points this process's sound clients at a server for the life of the
// object, and back.
class TPulseServerVariable {
 public:
  explicit TPulseServerVariable(const std::string& value) {
    if (const char* old = std::getenv("PULSE_SERVER")) old_ = old;
    setenv("PULSE_SERVER", value.c_str(), 1);
  }
  ~TPulseServerVariable() {
    if (old_)
      setenv("PULSE_SERVER", old_->c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }
  TPulseServerVariable(const TPulseServerVariable&) = delete;
  TPulseServerVariable& operator=(const TPulseServerVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    program = FreshDir("program");
    for (const char* name :
         {"Profile 320x240 300K.prx", "Profile 640x480 700K.prx", "Profile 160x120 100K.prx"})
      WriteFile(program / "Video Profiles" / name, "<profile/>");
    for (const char* name : {"Profile 32K Stereo.prx", "Profile 24K Mono.prx"})
      WriteFile(program / "Audio Profiles" / name, "<profile/>");
    // Every language of the list has its file, so the list offers them all.
    for (const char* code : {"ARA", "BGR", "CHS", "CHT", "CSY", "DAN", "DEU", "ESN", "FAR", "FIN", "FRA", "IND",
                             "ITA", "JPN", "KOR", "LTH", "MNN", "NON", "PLK", "PTB", "ROM", "RUS", "SVE", "VIT"})
      WriteFile(program / "Language" / (std::string(code) + ".lng"), "[Common]\r\n");
    docs = FreshDir("docs");
    contents = FreshDir("contents");
    info.DocFolder = docs.u16string();
    info.RecFolder = contents.u16string();
    info.VideoProfile = u"Profile 320x240 300K.prx";
    info.AudioProfile = u"Profile 32K Stereo.prx";
    if (!server)
      noServer = std::make_unique<TPulseServerVariable>("unix:" + (FreshDir("no-pulse") / "native").string());
  }
  void TearDown() override {
    dialog.reset();
    noServer.reset();
    platform::TDialogScript::End();
    ResetGlobals();
  }

  TConfigBoard Board() {
    TConfigBoard b;
    b.ProgramDir = program;
    b.VideoDevices = videoDevices;
    b.AudioDevices = audioDevices;
    b.Capture = capture;
    b.MonitorCount = monitors;
    b.DisplayMsg = [this](const std::u16string& text, int, int) {
      messages.push_back(text);
      return 1;
    };
    return b;
  }

  // The dialog filled from `info`, shown.
  TfrmConfig& Open(int languageInUse = 1033) {
    dialog.reset();  // one dialog at a time, as the board opens it
    dialog = std::make_unique<TfrmConfig>(Board());
    dialog->Fill(info, languageInUse);
    dialog->show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(dialog.get()); }));
    return *dialog;
  }

  TInfo Stored() const {
    TInfo out = info;
    dialog->Store(out);
    return out;
  }

  std::filesystem::path program, docs, contents;
  TInfo info;
  std::vector<std::u16string> videoDevices, audioDevices{u"Microphone"};
  TVideoCap* capture = nullptr;
  int monitors = 1;
  std::vector<std::u16string> messages;
  std::unique_ptr<TfrmConfig> dialog;
  bool server = false;  // a test of the volumes starts its own server
  std::unique_ptr<TPulseServerVariable> noServer;
};

}  // namespace veltra::test
