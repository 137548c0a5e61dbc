// Opens arbitrary bytes as a project through the board window itself, as
// the Open command does (TfrmCanvas::OpenDoc: version, unpacking within the
// budget, records, lists, pages, scaling, the page cache), then shows its
// first pages as a page move does (LoadCurrNote) and redraws each from its
// page image and objects (DrawBS). Message boxes are answered by the dialog
// script. Whatever the bytes: the open ends with no progress window and no
// file operation running and leaves no staging folder; a refused open
// leaves the open document as it was; an accepted one has one cache image
// per page, each page listed once, and every shown page is as wide as the
// board.
#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "board/canvas/PageNames.h"
#include "board/files/Files.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/Dialogs.h"
#include "shared/uProgress.h"
#include "shared/uTypes.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;

namespace fs = std::filesystem;
using namespace veltra;

constexpr int kPagesShown = 3;

// The board, made and shown once: making a window per input would measure
// nothing but Qt.
TfrmCanvas& Board(const TFuzzFolder& sandbox) {
  static TfrmCanvas* board = [&] {
    static int argc = 1;
    static char name[] = "fuzz_board_open";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The temporary folder is the sandbox's, so that the board's work
    // folders go with it.
    qputenv("TMPDIR", QByteArray::fromStdString(sandbox.Path().string()));
    // Neither the application nor the board is destroyed at exit: Qt's
    // thread storage is gone by then.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    ResetGlobals();
    platform::TDialogScript::Begin();
    auto* b = new TfrmCanvas({}, TCanvasEnvironment{sandbox.Path() / "settings", sandbox.Path() / "program"});
    b->show();
    QCoreApplication::processEvents();
    return b;
  }();
  return *board;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

// fontconfig keeps the configuration Qt loads for the board's fonts for the
// life of the process; it is not ours to free, and would be taken for a leak
// of the first input.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One folder for the whole run, removed at exit: the settings, the program
  // folder and the file opened.
  static const TFuzzFolder sandbox("board-open", {"settings", "program"});
  TfrmCanvas& board = Board(sandbox);
  // Every input is answered anew; what earlier inputs showed is forgotten.
  platform::TDialogScript::Begin();
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);  // no upgrade of old projects

  const fs::path file = sandbox.Path() / "input.vlp";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::vector<std::u16string> notesBefore = NoteFileList;
  const std::u16string nameBefore = ProjectState.FileName;
  ProjectState.FileName.clear();

  board.OpenDoc(file.u16string());

  Check(!frmProgress);
  Check(!board.Files().FileOperationRunning());
  Check(!Exists(fs::path(TempPath) / "$tmp_Veltra4_open"));
  Check(!Exists(fs::path(TempPath) / "$tmp_Veltra4_opencache"));
  if (ProjectState.FileName != file.u16string()) {
    Check(NoteFileList == notesBefore);
    ProjectState.FileName = nameBefore;
    return 0;
  }

  Check(!NoteFileList.empty());
  Check(CacheNoteList == NoteFileList);
  std::set<std::u16string> pages;
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    const std::u16string& page = NoteFileList[i];
    Check(IsPlainFileName(page) && pages.insert(page).second);
    Check(Exists(fs::path(WorkArea) / fs::path(page)));
    // Cache images are drawn when first asked for; every page has one then.
    Check(Exists(board.Pages().CacheImageFile(static_cast<int>(i) + 1)));
  }
  const int shown = std::min<int>(kPagesShown, static_cast<int>(NoteFileList.size()));
  for (int page = 1; page <= shown; ++page) {
    board.Pages().SetCurrNote(page);
    board.Pages().LoadCurrNote(false);
    board.PageView().DrawBS();
    Check(board.PageView().MemBMP && board.PageView().MemBMP->Width() == board.width());
  }
  return 0;
}
