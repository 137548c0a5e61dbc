#include "board/uMainBlock.h"

#include "board/uCanvas.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/Messages.h"
#include "platform/ProcessBus.h"

#include <QApplication>
#include <QFileInfo>

#include <clocale>
#include <memory>
#include <vector>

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
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Veltra"));
  QApplication::setApplicationDisplayName(QStringLiteral("Veltra"));

  std::vector<std::u16string> commandLine;
  const QStringList args = QApplication::arguments();
  // A path relative to where this start was made means nothing to a board
  // that runs in another folder: hand over and open full paths.
  for (int i = 1; i < args.size(); ++i)
    commandLine.push_back(args[i].isEmpty() ? std::u16string() : QFileInfo(args[i]).absoluteFilePath().toStdU16String());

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

  auto canvas = std::make_unique<TfrmCanvas>(commandLine);
  auto menu = std::make_unique<TfrmMenu>();
  frmMenu = menu.get();
  auto spot = std::make_unique<TfrmSpot>();
  frmSpot = spot.get();
  auto warp = std::make_unique<TfrmWarp>();
  frmWarp = warp.get();
  auto user1 = std::make_unique<TfrmMenu_User1>();
  frmMenu_User1 = user1.get();
  auto user2 = std::make_unique<TfrmMenu_User2>();
  frmMenu_User2 = user2.get();
  auto user3 = std::make_unique<TfrmMenu_User3>();
  frmMenu_User3 = user3.get();

  canvas->show();
  const int code = QApplication::exec();

  frmMenu = nullptr;
  frmSpot = nullptr;
  frmWarp = nullptr;
  frmMenu_User1 = nullptr;
  frmMenu_User2 = nullptr;
  frmMenu_User3 = nullptr;
  platform::TProcessBus::Stop();
  return code;
}

}  // namespace veltra
