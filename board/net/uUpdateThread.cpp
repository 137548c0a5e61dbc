#include "board/net/uUpdateThread.h"

namespace veltra {

TUpdateThread::TUpdateThread(platform::HWND Owner, QObject* receiver) : FOwner(Owner), FReceiver(receiver) {}

TUpdateThread::~TUpdateThread() { Stop(); }

void TUpdateThread::Stop() {
  {
    std::lock_guard lock(FLock);
    FStopped = true;
    if (FHttp) FHttp->Cancel();
  }
  wait();
}

void TUpdateThread::run() {
  platform::THttpClient http;
  {
    std::lock_guard lock(FLock);
    if (FStopped) return;
    FHttp = &http;
  }
  TUpdateCheckJob job = Job;
  job.Server = UpdateServer;
  job.ListOnly = isGetList;
  const TUpdateCheckOutcome outcome = RunUpdateCheck(job, http, &BytesRead);
  {
    std::lock_guard lock(FLock);
    FHttp = nullptr;
    if (FStopped) return;
  }
  if (isGetList) {
    platform::PostMessage(FOwner, WM_UPDATE_SERVERLIST, 0, 0);
    return;
  }
  if (outcome.NewVersion && OnNewVersion)
    QMetaObject::invokeMethod(
        FReceiver, [f = OnNewVersion, v = outcome.OfferedVersion] { f(v); }, Qt::QueuedConnection);
}

}  // namespace veltra
