// The board program as a teacher starts it, on a screen of 1920 x 1080,
// with its dialogs answered by the script: the import command reached from
// the floating menu's page ring or the page strip, and a look at what the
// board and its page files show afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "board/canvas/PaintBox.h"
#include "board/import/DocumentImport.h"
#include "board/import/ImportBoard.h"
#include "board/import/uTiffImport.h"
#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/BoardProgram.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

// PATH pointing at one folder while it lives (programs hidden, or fakes).
class TPathOverride {
 public:
  explicit TPathOverride(const std::filesystem::path& folder) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~TPathOverride() { ::setenv("PATH", saved_.c_str(), 1); }
  TPathOverride(const TPathOverride&) = delete;
  TPathOverride& operator=(const TPathOverride&) = delete;

 private:
  std::string saved_;
};

class ImportBoardTest : public BoardProgramTest {
 protected:
  void TearDown() override {
    BoardProgramTest::TearDown();
    ResetGlobals();
  }

  // The board on a screen of the size, its help window switched off unless
  // asked for.
  TfrmCanvas& StartBoard(QSize screen = {1920, 1080}, bool help = false) {
    TfrmCanvas& b = BoardProgramTest::StartBoard(screen);
    EXPECT_EQ(b.size(), screen);
    AppInfo.ShowImportMsg = help;
    board = &b;
    return b;
  }

  // The page ring's Office button, as the teacher reaches it from the
  // floating menu; what the command shows runs inside the click.
  void ClickOffice() {
    TfrmCanvas& b = *board;
    ASSERT_TRUE(FloatMainOf(b));
    Click(FloatMainOf(b)->btnNote);
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }, 20000))
        << "the page ring did not open";
    ASSERT_TRUE(FloatNoteOf(b)->btnOffice->isEnabled()) << "the Office button is offered";
    Click(FloatNoteOf(b)->btnOffice);
  }

  // The file dialog's answer for the next command.
  static void Choose(const std::filesystem::path& file) {
    platform::TDialogScript::AnswerFileDialog(file.u16string());
  }

  // How often a message with this text was shown.
  static int Shown(const std::u16string& text) {
    int n = 0;
    for (const auto& d : platform::TDialogScript::Shown()) n += d.Text == text ? 1 : 0;
    return n;
  }

  static int PageCount() { return static_cast<int>(NoteFileList.size()); }

  // The page file of page n (1-based) as the work folder holds it.
  static QImage PageFile(int n) {
    if (n < 1 || n > PageCount()) return {};
    return QImage(QString::fromStdU16String(
        (std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[static_cast<std::size_t>(n) - 1]))
            .u16string()));
  }
  static QSize PageFileSize(int n) {
    if (n < 1 || n > PageCount()) return {};
    return QImageReader(QString::fromStdU16String(
                            (std::filesystem::path(WorkArea) /
                             std::filesystem::path(NoteFileList[static_cast<std::size_t>(n) - 1]))
                                .u16string()))
        .size();
  }

  // The page-change records of slot 0.
  static std::vector<std::u16string> PageRecords() {
    std::vector<std::u16string> names;
    for (const auto& m : MasterLists[0])
      if (m->Kind == TEventKind::ekNoteChange) names.push_back(m->NoteName);
    return names;
  }

  // What the board shows on the screen now.
  QImage Screen() const { return PagePaintBox(*board)->grab().toImage(); }

  // Adds plain pages until the document has n.
  void GrowTo(int n) {
    while (PageCount() < n) board->LoadNote(1);
  }

  TfrmCanvas* board = nullptr;
};

}  // namespace veltra::test
