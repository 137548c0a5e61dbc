// Web launch: a descriptor handed over by a web page is read and deleted,
// checked, and the lesson it names is downloaded into the temporary folder
// on a worker thread while the progress window offers Cancel. The lesson
// file appears under its name only when it arrived whole; anything that
// keeps the lesson from opening is told to the user.
#include "player/uPlayerMain.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "player/uLang.h"
#include "player/uWebLaunch.h"
#include "shared/uProgress.h"
#include "shared/uTrace.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include <fstream>
#include <mutex>

namespace veltra::player {

namespace {

// The lesson's download: HEAD for its length, then GET into the file.
class TWebDownload : public QThread {
 public:
  QUrl Url;
  std::filesystem::path Target;
  platform::THttpOptions Options;
  // Runs on this thread with the bytes so far and the announced length.
  std::function<void(std::int64_t, std::int64_t)> OnProgress;
  platform::THttpResult Result;

  void Cancel() {
    std::lock_guard lock(FLock);
    FCancelled = true;
    if (FHttp) FHttp->Cancel();
  }

 protected:
  void run() override {
    platform::THttpClient http;
    {
      std::lock_guard lock(FLock);
      if (FCancelled) {
        Result.Error = platform::THttpError::Cancelled;
        return;
      }
      FHttp = &http;
    }
    Result = http.Head(Url, Options);
    if (Result.Ok()) {
      if (OnProgress) OnProgress(0, Result.ContentLength);
      Result = http.GetToFile(Url, Options, Target, OnProgress);
    }
    std::lock_guard lock(FLock);
    FHttp = nullptr;
  }

 private:
  std::mutex FLock;  // guards FHttp and FCancelled, reached by Cancel from the window's thread
  platform::THttpClient* FHttp = nullptr;
  bool FCancelled = false;
};

void Tell(QWidget* owner, int key, const std::u16string& detail = {}) {
  QString text = QLang(u"Messages", key);
  text.replace(QStringLiteral("%s"), QString::fromStdU16String(detail));
  platform::MessageBox(owner, text.toStdU16String(), u"VeltraPlayer",
                       platform::MB_ICONERROR | platform::MB_TOPMOST | platform::MB_OK);
}

}  // namespace

std::u16string TfrmPlayerMain::OpenDescriptor(const std::u16string& FileName) {
  const std::filesystem::path path(FileName);
  // 1. The descriptor is read whole and deleted: it is used once.
  std::string bytes(kDescriptor16Size, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      Tell(this, 121, FileName);
      return {};
    }
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);

  // 2., 3.
  const TDescriptorRead read = ReadDescriptor(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), platform::ActiveCodePage());
  if (read.FieldsRead) {
    WebTitle = read.Fields.Title;
    WebMediaURL = read.Fields.MediaURL;
    WebContentsURL = read.Fields.ContentsURL;
    WebContentsFileName = read.Fields.FileName;
  }
  // 4. What cannot be used is refused before anything is fetched.
  switch (read.Problem) {
    case TDescriptorProblem::None:
      break;
    case TDescriptorProblem::Used:
      Tell(this, 115);
      return {};
    case TDescriptorProblem::Incomplete:
      Tell(this, 116);
      return {};
    case TDescriptorProblem::Damaged:
      Tell(this, 117);
      return {};
    case TDescriptorProblem::Scheme:
      Tell(this, 118);
      return {};
    case TDescriptorProblem::Name:
      Tell(this, 119);
      return {};
  }
  if (TempFolder.empty() && !InitTempPath()) {
    Tell(this, 120, WebContentsURL);
    return {};
  }

  // 5.
  const std::filesystem::path target = std::filesystem::path(TempFolder) / std::filesystem::path(WebContentsFileName);
  TWebDownload download;
  download.Url = QUrl(QString::fromStdU16String(WebContentsURL), QUrl::TolerantMode);
  download.Target = target;
  download.Options = WebDownloadOptions;
  CloseProgress(frmProgress);
  frmProgress = std::make_unique<TfrmProgress>();
  player::SetFormFont(frmProgress.get());
  TfrmProgress* progress = frmProgress.get();
  progress->SetCaption(QLang(u"Progress", 1100));
  progress->lblStatus->setText(QLang(u"Progress", 1101) + QStringLiteral(" - ") +
                               QString::fromStdU16String(WebContentsFileName));
  progress->lblStatus->adjustSize();
  progress->ProgressBar->setRange(0, 1000);
  progress->ProgressBar->setValue(0);
  progress->btnCancel->setText(QLang(u"Common", 2).isEmpty() ? QStringLiteral("Cancel") : QLang(u"Common", 2));
  progress->btnCancel->show();
  connect(progress->btnCancel, &QPushButton::clicked, progress, [&download] { download.Cancel(); });
  download.OnProgress = [progress](std::int64_t done, std::int64_t total) {
    if (total <= 0) return;
    const int permille = static_cast<int>(std::min<std::int64_t>(1000, done * 1000 / total));
    QMetaObject::invokeMethod(progress, [progress, permille] { progress->ProgressBar->setValue(permille); },
                              Qt::QueuedConnection);
  };
  QEventLoop wait;
  connect(&download, &QThread::finished, &wait, &QEventLoop::quit);
  // Only Cancel answers while the lesson arrives: nothing else may open or
  // close a lesson under the download.
  progress->setWindowModality(Qt::ApplicationModal);
  progress->show();
  download.start();
  // The window keeps painting, and Cancel can be pressed, while the lesson
  // arrives.
  if (!download.isFinished()) wait.exec();
  download.wait();
  CloseProgress(frmProgress);

  const platform::THttpResult& r = download.Result;
  if (r.Ok()) return target.u16string();
  WriteTrace(u"OpenDescriptor: the download failed: " + platform::Utf8ToUtf16(r.Detail));
  if (r.Error != platform::THttpError::Cancelled) Tell(this, 120, WebContentsURL);
  return {};
}

}  // namespace veltra::player
