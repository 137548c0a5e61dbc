// Upgrade of projects saved by the versions 4.1.18 and 4.2 of the board.
#include "board/files/Files.h"

#include <QDate>

#include <filesystem>

#include "board/files/ProjectUpgrade.h"
#include "board/uCanvas.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {
constexpr std::string_view kUpgradeSource = "$Veltra_VLP_UpgradeSour";
constexpr std::string_view kUpgradeWork = "$Veltra_VLP_UpgradeDestest";
}  // namespace

bool TFiles::UpgradeProject(const std::u16string& Filename, std::u16string& NewName) {
  namespace fs = std::filesystem;
  NewName.clear();
  const fs::path temp{TempPath};
  try {
    if (TempPath.empty() || !platform::RecreateFolderIn(temp, kUpgradeSource))
      throw EProjectUpgrade("Cannot Create VLP Upgrade Source Folder!");
    if (!platform::RecreateFolderIn(temp, kUpgradeWork))
      throw EProjectUpgrade("Cannot Create VLP Upgrade Destination Folder!");
    std::u16string version;
    GetFileVersionStr(u"", version);
    TProjectUpgrade upgrade{fs::path(Filename), temp / kUpgradeSource, temp / kUpgradeWork,
                            version.substr(0, 10), platform::ActiveCodePage(), QDate::currentDate()};
    // The converted project is opened from beside the old one, so that a
    // save goes where the teacher keeps it, not into the work folder the
    // next upgrade empties.
    NewName = upgrade.Run().u16string();
    WriteTrace(u"UpgradeProject: " + Filename + u" -> " + NewName);
    return true;
  } catch (const std::exception& e) {
    WriteTrace(u"UpgradeProject: " + Filename + u": " + QString::fromStdString(e.what()).toStdU16String());
    NewName.clear();
    return false;
  }
}

}  // namespace veltra
