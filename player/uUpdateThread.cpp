/*
 * Supplies the player's part of the update check: MakeJob describes what to fetch and compare, and
 * NewVersionOffered carries a found version to the receiver's thread, where AskUpdate talks to the
 * user. The folders and isRun have to be set before the check uses them.
 */
#include "player/uUpdateThread.h"

#include <QString>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "platform/Version.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"

namespace veltra::player {

TUpdateThread::TUpdateThread(platform::HWND Owner, QObject* receiver)
    : TUpdateCheckThread(Owner, receiver, WM_SERVER_LIST) {}

// Stops here rather than leaving it to the base class, because the overrides and the folders they
// read are gone once this destructor has finished.
TUpdateThread::~TUpdateThread() {
  Stop();
}

std::u16string TUpdateThread::GetLangCode() {
  return PlayerUpdateSection(platform::SystemDefaultLangID());
}

// The job gets copies, so folders or Http options changed afterwards do not reach it.
TUpdateCheckJob TUpdateThread::MakeJob() const {
  TUpdateCheckJob job;
  job.Files = {u"VeltraPlayer4Server.inf", u"VeltraPlayerUpgrade.inf"};
  job.Section = GetLangCode();
  job.TempFolder = TempFolder;
  job.ServerListDat = ProgramFolder / "ServerList.dat";
  job.CodePage = platform::ActiveCodePage();
  job.OwnVersion = platform::ProgramVersionString();
  job.Http = Http;
  job.LeadingGet = true;
  return job;
}

void TUpdateThread::NewVersionOffered(const std::u16string& version) {
  // The queued call captures copies and not this, so it does not depend on the thread object still
  // existing. Qt drops it if the receiver is destroyed first.
  QMetaObject::invokeMethod(
      FReceiver,
      [owner = FOwner, server = UpdateServer, program = ProgramFolder, v = version, ask = isRun] {
        UpdateAvailable = true;
        if (ask) AskUpdate(owner, server, program, v);
      },
      Qt::QueuedConnection);
}

void TUpdateThread::AskUpdate(platform::HWND Owner, const std::u16string& Server,
                              const std::filesystem::path& Program, const std::u16string& Version) {
  constexpr std::uint32_t style = platform::MB_ICONINFORMATION | platform::MB_TOPMOST;
  // The updater fetches programs and runs them: it is only offered a server
  // reached over https, and only when it is there.
  if (!IsSafeUpdaterAddress(Server) || !std::filesystem::is_regular_file(Program / "AutoUpdate")) {
    QString text = QLang(u"Messages", 122);
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(Version));
    platform::MessageBox(nullptr, text.toStdU16String(), u"VeltraPlayer", style | platform::MB_OK);
    return;
  }
  // Only Yes sends the message to Owner; any other answer leaves things as they are.
  if (platform::MessageBox(nullptr, Lang(u"Messages", 104), u"VeltraPlayer", style | platform::MB_YESNO) ==
      platform::IDYES)
    platform::SendMessage(Owner, WM_UPDATE_ACCEPTED, 0, 0);
}

}  // namespace veltra::player
