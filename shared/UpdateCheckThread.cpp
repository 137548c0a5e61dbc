/*
 * Runs an update check on its own thread, with a lock-guarded pointer through which Stop cancels
 * the HTTP client living on run's stack.
 */
#include "shared/UpdateCheckThread.h"

namespace veltra {

TUpdateCheckThread::TUpdateCheckThread(platform::HWND Owner, QObject* receiver, std::uint32_t listMessage)
    : FOwner(Owner), FReceiver(receiver), FListMessage(listMessage) {}

TUpdateCheckThread::~TUpdateCheckThread() {
  Stop();
}

void TUpdateCheckThread::Stop() {
  {
    std::lock_guard lock(FLock);
    FStopped = true;
    if (FHttp) FHttp->Cancel();
  }
  // Waits with the lock released, since run needs it to clear FHttp before it can finish.
  wait();
}

void TUpdateCheckThread::run() {
  platform::THttpClient http;
  {
    std::lock_guard lock(FLock);
    if (FStopped) return;
    FHttp = &http;
  }
  TUpdateCheckJob job = MakeJob();
  job.Server = UpdateServer;
  job.ListOnly = isGetList;
  const TUpdateCheckOutcome outcome = RunUpdateCheck(job, http, Progress());
  {
    std::lock_guard lock(FLock);
    // Cleared before http goes out of scope, so Stop cannot reach a destroyed client.
    FHttp = nullptr;
    if (FStopped) return;
  }
  if (isGetList) {
    platform::PostMessage(FOwner, FListMessage, 0, 0);
    return;
  }
  if (outcome.NewVersion) NewVersionOffered(outcome.OfferedVersion);
}

}  // namespace veltra
