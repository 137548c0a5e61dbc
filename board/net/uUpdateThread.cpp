/*
 * Relays an offered version to the receiver's thread.
 */
#include "board/net/uUpdateThread.h"

namespace veltra {

TUpdateThread::TUpdateThread(platform::HWND Owner, QObject* receiver)
    : TUpdateCheckThread(Owner, receiver, WM_UPDATE_SERVERLIST) {}

TUpdateThread::~TUpdateThread() {
  // Stopped before Job and BytesRead, which the check uses, are destroyed.
  Stop();
}

void TUpdateThread::NewVersionOffered(const std::u16string& version) {
  // Captured copies let the queued call outlive this object.
  if (OnNewVersion)
    QMetaObject::invokeMethod(
        FReceiver, [f = OnNewVersion, v = version] { f(v); }, Qt::QueuedConnection);
}

}  // namespace veltra
