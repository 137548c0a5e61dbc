#include "player/uMainBlock.h"

#include "platform/Messages.h"
#include "platform/ProcessBus.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "shared/uProgress.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <memory>
#include <optional>
#include <vector>

namespace veltra::player {

namespace {

// Paths shorter than this travel in the 256-unit block running players have
// always read; longer ones travel whole instead of being cut.
constexpr std::size_t kHandOverUnits = 256;

}  // namespace

bool HandOverToRunningPlayer(const std::u16string& path) {
  const platform::HWND player = platform::FindWindow(u"TfrmPlayerMain", u"");
  if (player == 0) return false;
  std::vector<char16_t> block(std::max(kHandOverUnits, path.size() + 1), u'\0');
  std::copy(path.begin(), path.end(), block.begin());
  platform::COPYDATASTRUCT cds;
  cds.dwData = kHandOverData;
  cds.cbData = static_cast<std::uint32_t>(block.size() * sizeof(char16_t));
  cds.lpData = block.data();
  if (platform::SendCopyData(player, 0, cds) != 1) return false;
  platform::SetForegroundWindow(player);
  return true;
}

int RunPlayer(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("VeltraPlayer"));
  QApplication::setApplicationDisplayName(QStringLiteral("VeltraPlayer"));

  std::vector<std::u16string> commandLine;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) commandLine.push_back(args[i].toStdU16String());
  const std::u16string file = commandLine.empty() ? std::u16string() : commandLine.front();

  // Another player runs: hand it the file (an empty path only brings it to
  // the front) and end without showing anything. A player that is still
  // starting has no window yet, so keep trying for a while; a player that
  // ended meanwhile leaves the lock to this start.
  std::optional<platform::TInstanceLock> lock;
  lock.emplace("VeltraPlayer");
  if (!lock->Acquired()) {
    const auto deadline = std::chrono::steady_clock::now() + kHandOverPatience;
    for (;;) {
      if (HandOverToRunningPlayer(file)) return 0;
      lock.emplace("VeltraPlayer");
      if (lock->Acquired()) break;
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      QThread::msleep(100);
    }
  }
  platform::TProcessBus::Start();

  int code = 0;
  {
    auto main = std::make_unique<TfrmPlayerMain>(commandLine);
    // The progress window made at start; each open makes its own.
    frmProgress = std::make_unique<TfrmProgress>();
    player::SetFormFont(frmProgress.get());
    main->show();
    code = QApplication::exec();
    CloseProgress(frmProgress);
  }
  platform::TProcessBus::Stop();
  return code;
}

}  // namespace veltra::player
