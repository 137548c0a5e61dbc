// The update check and document import hooks of the board window.
#include "board/uCanvas.h"

#include "board/import/DocumentImport.h"
#include "board/uFloatMain.h"
#include "board/net/uUpdateThread.h"
#include "board/upload/uSendContents.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Version.h"
#include "shared/uLang.h"

#include <QString>

#ifndef VELTRA_UPDATE_SERVER
#define VELTRA_UPDATE_SERVER ""
#endif

namespace veltra {

namespace {

constexpr int kQuestion = 32, kInformation = 64;
constexpr int kOk = 0, kYesNo = 4;
constexpr int kYes = 6;

}  // namespace

void TfrmCanvas::TUpdateThreadStop::operator()(TUpdateThread* Thread) const {
  if (!Thread) return;
  Thread->Stop();
  delete Thread;
}

std::u16string TfrmCanvas::BuiltInUpdateServer() const {
  if (!FEnvironment.UpdateServer.empty()) return FEnvironment.UpdateServer;
  return QStringLiteral(VELTRA_UPDATE_SERVER).toStdU16String();
}

void TfrmCanvas::StopUpdateCheck() { FUpdateThread.reset(); }

namespace {

// A check thread of the board with its files and folders set.
std::unique_ptr<TUpdateThread, TfrmCanvas::TUpdateThreadStop> MakeUpdateThread(TfrmCanvas& board,
                                                                                const std::filesystem::path& program) {
  std::unique_ptr<TUpdateThread, TfrmCanvas::TUpdateThreadStop> t(new TUpdateThread(board.Handle(), &board));
  InitTempPath();
  t->Job.Files = {u"Veltra4Server.inf", u"VeltraUpgrade.inf"};
  t->Job.Section = BoardUpdateSection(LanguageID);
  t->Job.TempFolder = std::filesystem::path(TempPath);
  t->Job.ServerListDat = program / "ServerList.dat";
  t->Job.CodePage = platform::ActiveCodePage();
  t->Job.OwnVersion = platform::ProgramVersionString();
  t->OnNewVersion = [&board](const std::u16string& v) { board.UpdateFound(v); };
  return t;
}

}  // namespace

void TfrmCanvas::StartUpdateCheck() {
  OnMessage(WM_UPDATE_SERVERLIST, [this](platform::TMessage& m) { WMUpdateServerList(m); });
  OnMessage(WM_UPDATE_ACCEPTED, [this](platform::TMessage& m) { WMUpdateAccepted(m); });
  const std::u16string builtIn = BuiltInUpdateServer();
  // Without an update server there is nothing to ask.
  if (builtIn.empty()) return;
  StopUpdateCheck();
  FUpdateThread = MakeUpdateThread(*this, FProgramFolder);
  FUpdateThread->UpdateServer = builtIn;
  if (AppInfo.UseDefaultUpdateServer) {
    FUpdateThread->isGetList = false;
    UpdateServerURL = builtIn;
  } else {
    FUpdateThread->isGetList = true;
  }
  FUpdateThread->start();
}

void TfrmCanvas::WMUpdateServerList(platform::TMessage&) {
  if (AppInfo.UpdateServerIndex == -1) AppInfo.UpdateServerIndex = 0;
  // A chosen line the list does not hold (any more) chooses no server.
  const auto server =
      ServerOfLine(FProgramFolder / "ServerList.dat", AppInfo.UpdateServerIndex, platform::ActiveCodePage());
  if (!server) return;
  UpdateServerURL = *server;
  StopUpdateCheck();
  FUpdateThread = MakeUpdateThread(*this, FProgramFolder);
  FUpdateThread->isGetList = false;
  FUpdateThread->UpdateServer = UpdateServerURL;
  FUpdateThread->start();
}

void TfrmCanvas::UpdateFound(const std::u16string& Version) {
  UpdateReady = true;
  // The updater fetches programs and runs them: it is only given a server
  // reached over https, and only when it is there to be started.
  const bool canUpdate = IsSafeUpdaterAddress(UpdateServerURL) &&
                         std::filesystem::is_regular_file(FProgramFolder / "AutoUpdate");
  if (!canUpdate) {
    QString text = QString::fromStdU16String(Lang(u"Messages", 286));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(Version));
    DisplayMsg(text.toStdU16String(), kInformation, kOk);
    return;
  }
  if (DisplayMsg(Lang(u"Messages", 157), kQuestion, kYesNo) == kYes)
    platform::SendMessage(Handle(), WM_UPDATE_ACCEPTED, 0, 0);
}

void TfrmCanvas::WMUpdateAccepted(platform::TMessage&) {
  CloseRequested = true;
  UpdateAccepted = true;
  // The floating menu's close asks its questions and closes the board.
  if (FToolPosition == TToolPosition::fpFloating && FloatMain)
    FloatMain->close();
  else
    close();
}

void TfrmCanvas::mnuSendFileClick() {
  SetFormFloat();
  struct TFloatBack {
    TfrmCanvas& Board;
    ~TFloatBack() { Board.UnSetFormFloat(); }
  } floatBack{*this};
  TfrmSendContents window(AppInfo, ContentsFileName, TUploadTimeouts{}, this);
  SetFormFont(&window);
  platform::ExecDialog(window);
}

void TfrmCanvas::ShowTiffImportWaiting() {
  if (FDocumentImport && !FDocumentImport->Stopped()) FDocumentImport->ShowWaiting();
}

}  // namespace veltra
