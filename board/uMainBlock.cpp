#include "board/uMainBlock.h"

#include <QApplication>
#include <QFileInfo>
#include <clocale>
#include <memory>
#include <vector>

#include "board/uCanvas.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/Messages.h"
#include "platform/ProcessBus.h"

namespace veltra {

namespace {

// Paths up to 256 units travel in the fixed 257-unit block that running
// boards have always read; longer paths travel whole instead of being cut,
// so that a board never opens a different, truncated name.
constexpr std::size_t kHandOverUnits = 257;

}  // namespace

bool HandOverToRunningBoard(const std::u16string& path) {
  const platform::HWND board = platform::FindWindow(u"TfrmCanvas", u"");
  if (board == 0) return false;
  std::vector<char16_t> block(std::max(kHandOverUnits, path.size() + 1), u'\0');
  std::copy(path.begin(), path.end(), block.begin());
  platform::COPYDATASTRUCT cds;
  cds.dwData = 1;
  cds.cbData = block.size() == kHandOverUnits ? 513 : static_cast<std::uint32_t>(block.size() * 2);
  cds.lpData = block.data();
  platform::SendCopyData(board, 0, cds);
  platform::SetForegroundWindow(board);
  return true;
}

int RunBoard(int argc, char** argv) {
  // The desktop mode shapes its window, grabs the pointer and hands clicks
  // on through the X server: on a Wayland desktop the board runs through
  // XWayland, unless the platform is chosen explicitly.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Veltra"));
  QApplication::setApplicationDisplayName(QStringLiteral("Veltra"));

  std::vector<std::u16string> commandLine;
  const QStringList args = QApplication::arguments();
  // A path relative to where this start was made means nothing to a board
  // that runs in another folder: hand over and open full paths.
  for (int i = 1; i < args.size(); ++i)
    commandLine.push_back(args[i].isEmpty() ? std::u16string()
                                            : QFileInfo(args[i]).absoluteFilePath().toStdU16String());

  platform::TInstanceLock lock("Veltra");
  // Only a lock that another board holds sends this start away; a lock that
  // cannot be had at all must not keep the board from starting.
  if (lock.HeldElsewhere()) {
    // Another board runs: hand it the file (an empty text when there is
    // none only brings it to the front) and end without showing anything.
    HandOverToRunningBoard(commandLine.empty() ? std::u16string() : commandLine.front());
    return 0;
  }
  platform::TProcessBus::Start();

  int code = 0;
  {
    TBoardWindows windows(commandLine, TCanvasEnvironment{});
    windows.Board().show();
    code = QApplication::exec();
  }
  platform::TProcessBus::Stop();
  return code;
}

TBoardSideWindows::TBoardSideWindows() {
  FMenu = std::make_unique<TfrmMenu>();
  frmMenu = FMenu.get();
  FSpot = std::make_unique<TfrmSpot>();
  frmSpot = FSpot.get();
  FWarp = std::make_unique<TfrmWarp>();
  frmWarp = FWarp.get();
  FUser1 = std::make_unique<TfrmMenu_User1>();
  frmMenu_User1 = FUser1.get();
  FUser2 = std::make_unique<TfrmMenu_User2>();
  frmMenu_User2 = FUser2.get();
  FUser3 = std::make_unique<TfrmMenu_User3>();
  frmMenu_User3 = FUser3.get();
}

TBoardSideWindows::~TBoardSideWindows() {
  frmMenu = nullptr;
  frmSpot = nullptr;
  frmWarp = nullptr;
  frmMenu_User1 = nullptr;
  frmMenu_User2 = nullptr;
  frmMenu_User3 = nullptr;
}

TBoardWindows::TBoardWindows(std::vector<std::u16string> commandLine, const TCanvasEnvironment& environment)
    : FBoard(std::make_unique<TfrmCanvas>(std::move(commandLine), environment)),
      FSide(std::make_unique<TBoardSideWindows>()) {}

TBoardWindows::~TBoardWindows() {
  // The board goes first: its teardown may still close the strips.
  FBoard.reset();
  FSide.reset();
}

}  // namespace veltra
