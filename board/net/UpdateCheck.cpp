// The update check from the board's side: the check thread started and
// stopped, the server list's answer, the offer of a newer version and the
// close that hands over to the updater.
#include "board/canvas/FloatWindows.h"
#include "board/net/UpdateCheck.h"

#include <QString>

#include "board/net/uUpdateThread.h"
#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Version.h"
#include "shared/uLang.h"

#ifndef VELTRA_UPDATE_SERVER
#define VELTRA_UPDATE_SERVER ""
#endif

namespace veltra {

namespace {

constexpr int kQuestion = 32, kInformation = 64;
constexpr int kOk = 0, kYesNo = 4;
constexpr int kYes = 6;

}  // namespace

TUpdateCheck::TUpdateCheck(TfrmCanvas& Board) : Board(Board) {}

TUpdateCheck::~TUpdateCheck() = default;

void TUpdateCheck::TUpdateThreadStop::operator()(TUpdateThread* Thread) const {
  if (!Thread) return;
  Thread->Stop();
  delete Thread;
}

std::u16string TUpdateCheck::BuiltInUpdateServer() const {
  if (!Board.Environment().UpdateServer.empty()) return Board.Environment().UpdateServer;
  return QStringLiteral(VELTRA_UPDATE_SERVER).toStdU16String();
}

void TUpdateCheck::StopUpdateCheck() {
  FUpdateThread.reset();
}

namespace {

// A check thread of the board with its files and folders set.
std::unique_ptr<TUpdateThread, TUpdateCheck::TUpdateThreadStop> MakeUpdateThread(
    TfrmCanvas& board, const std::filesystem::path& program) {
  std::unique_ptr<TUpdateThread, TUpdateCheck::TUpdateThreadStop> t(
      new TUpdateThread(board.Handle(), &board));
  InitTempPath();
  t->Job.Files = {u"Veltra4Server.inf", u"VeltraUpgrade.inf"};
  t->Job.Section = BoardUpdateSection(LanguageID);
  t->Job.TempFolder = std::filesystem::path(TempPath);
  t->Job.ServerListDat = program / "ServerList.dat";
  t->Job.CodePage = platform::ActiveCodePage();
  t->Job.OwnVersion = platform::ProgramVersionString();
  t->OnNewVersion = [&board](const std::u16string& v) { board.UpdateCheck().UpdateFound(v); };
  return t;
}

}  // namespace

void TUpdateCheck::StartUpdateCheck() {
  Board.OnMessage(WM_UPDATE_SERVERLIST, [this](platform::TMessage& m) { WMUpdateServerList(m); });
  Board.OnMessage(WM_UPDATE_ACCEPTED, [this](platform::TMessage& m) { WMUpdateAccepted(m); });
  const std::u16string builtIn = BuiltInUpdateServer();
  // Without an update server there is nothing to ask.
  if (builtIn.empty()) return;
  StopUpdateCheck();
  FUpdateThread = MakeUpdateThread(Board, Board.ProgramDir());
  FUpdateThread->UpdateServer = builtIn;
  if (AppInfo.UseDefaultUpdateServer) {
    FUpdateThread->isGetList = false;
    UpdateServerURL = builtIn;
  } else {
    FUpdateThread->isGetList = true;
  }
  FUpdateThread->start();
}

void TUpdateCheck::WMUpdateServerList(platform::TMessage&) {
  if (AppInfo.UpdateServerIndex == -1) AppInfo.UpdateServerIndex = 0;
  // A chosen line the list does not hold (any more) chooses no server.
  const auto server = ServerOfLine(Board.ProgramDir() / "ServerList.dat", AppInfo.UpdateServerIndex,
                                   platform::ActiveCodePage());
  if (!server) return;
  UpdateServerURL = *server;
  StopUpdateCheck();
  FUpdateThread = MakeUpdateThread(Board, Board.ProgramDir());
  FUpdateThread->isGetList = false;
  FUpdateThread->UpdateServer = UpdateServerURL;
  FUpdateThread->start();
}

void TUpdateCheck::UpdateFound(const std::u16string& Version) {
  UpdateReady = true;
  // The updater fetches programs and runs them: it is only given a server
  // reached over https, and only when it is there to be started.
  const bool canUpdate = IsSafeUpdaterAddress(UpdateServerURL) &&
                         std::filesystem::is_regular_file(Board.ProgramDir() / "AutoUpdate");
  if (!canUpdate) {
    QString text = QString::fromStdU16String(Lang(u"Messages", 286));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(Version));
    Board.DisplayMsg(text.toStdU16String(), kInformation, kOk);
    return;
  }
  if (Board.DisplayMsg(Lang(u"Messages", 157), kQuestion, kYesNo) == kYes)
    platform::SendMessage(Board.Handle(), WM_UPDATE_ACCEPTED, 0, 0);
}

void TUpdateCheck::WMUpdateAccepted(platform::TMessage&) {
  CloseRequested = true;
  UpdateAccepted = true;
  // The floating menu's close asks its questions and closes the board.
  if (Board.ToolPosition() == TToolPosition::fpFloating && Board.Floats().FloatMain)
    Board.Floats().FloatMain->close();
  else
    Board.close();
}

}  // namespace veltra
