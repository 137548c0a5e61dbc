// Settings-dialog tests: a program folder with a language file that has
// every text of the dialog and the shipped list of shortcut keys, and a way
// to act on a modal window while the code under test waits in it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/Dialogs.h"
#include "player-open/PlayerFixture.h"
#include "player/uConfig.h"
#include "player/uLang.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

namespace veltra::test {

inline constexpr char16_t kRestartText[] = u"The new language is used from the next start of the player.";

// Config 900..922 read "Config <key>" (the label texts end in a colon, as
// captions of edits do), Common 4 "Close".
inline std::string ConfigLanguageFile() {
  std::string text =
      "[Common]\r\n4=Close\r\n[Messages]\r\n106=The new language is used from the next start of the "
      "player.\r\n[Config]\r\n";
  for (int key = 900; key <= 922; ++key) {
    text += std::to_string(key) + "=Config " + std::to_string(key);
    if (key >= 908 && key <= 910) text += ":";
    text += "\r\n";
  }
  return text;
}

// A program folder as the build lays it out for the dialog: the language
// file and the shipped list of shortcut keys.
inline void MakeConfigProgramFolder(const std::filesystem::path& program) {
  WriteFile(program / "Language" / "Player" / "ENU.lng", ConfigLanguageFile());
  // Every language of the box has its file, so the box offers them all.
  for (const char* code : {"ARA", "BGR", "CHS", "CHT", "CSY", "DAN", "DEU", "ESN", "FAR", "FIN", "FRA", "IND",
                           "ITA", "JPN", "KOR", "LTH", "MNN", "NON", "PLK", "PTB", "ROM", "RUS", "SVE", "VIT"})
    WriteFile(program / "Language" / "Player" / (std::string(code) + ".lng"), ConfigLanguageFile());
  std::filesystem::copy_file(BinDir() / "InfoShortkey_ENU.txt", program / "InfoShortkey_ENU.txt",
                             std::filesystem::copy_options::overwrite_existing);
}

// Runs act on the modal window of type T as soon as it is up (the caller
// then starts what opens it modally). A window that never comes fails the
// test; one still up long after is closed, so that a failing test does not
// hang in a modal loop.
template <class T>
void WhenModal(std::function<void(T&)> act, int timeoutMs = 10000) {
  // Owned by the application: a test may end before the deleteLater below
  // runs, and the timer must not outlive it as a leak.
  auto* timer = new QTimer(qApp);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  auto done = std::make_shared<bool>(false);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, started, done, act = std::move(act), timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!*done) {
      if (auto* w = dynamic_cast<T*>(modal)) {
        *done = true;
        act(*w);
        return;
      }
      if (started->elapsed() > timeoutMs) {
        ADD_FAILURE() << "the modal window did not come up";
        timer->deleteLater();
        timer->stop();
      }
      return;
    }
    if (dynamic_cast<T*>(modal) == nullptr) {
      timer->stop();
      timer->deleteLater();
    } else if (started->elapsed() > 3 * timeoutMs) {
      ADD_FAILURE() << "the modal window was left open";
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    }
  });
  timer->start();
}

}  // namespace veltra::test
