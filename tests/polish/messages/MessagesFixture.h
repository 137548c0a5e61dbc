// What the tests of the board's messages share: clicks on shown widgets and
// menus, a run of the test inside a modal window the board opens, stand-in
// programs on PATH (an opener, a keyboard) that note how they were called,
// and the message boxes the dialog script took, with their captions.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/uCanvas.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "support/BoardProgram.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

// PATH changed for the life of the object, and put back after.
class TPathGuard {
 public:
  explicit TPathGuard(const std::string& path) {
    if (const char* old = std::getenv("PATH")) old_ = old, had_ = true;
    setenv("PATH", path.c_str(), 1);
  }
  ~TPathGuard() {
    if (had_)
      setenv("PATH", old_.c_str(), 1);
    else
      unsetenv("PATH");
  }
  TPathGuard(const TPathGuard&) = delete;
  TPathGuard& operator=(const TPathGuard&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

// Writes an executable shell script.
inline void WriteScript(const std::filesystem::path& file, const std::string& body) {
  WriteFile(file, body);
  ::chmod(file.c_str(), 0755);
}

}  // namespace veltra::test
