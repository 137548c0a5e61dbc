// Web launch: a descriptor handed over by a web page is read and deleted,
// checked, and the lesson it names is downloaded into the player's own
// download folder (the name it gives is used there only, never beside the
// work folders of either program) on a worker thread while the progress
// window offers Cancel. The lesson streams to the disk through a bounded
// buffer, so that a fast server cannot fill the memory; it may take no more
// than the disk has free and no more than a lesson plausibly is, and a
// server that stops sending is given up after a while. The lesson file
// appears under its name only when it arrived whole, and goes once its open
// has ended; anything that keeps the lesson from opening is told to the
// user.
#include "player/uPlayerMain.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "player/uLang.h"
#include "player/uWebLaunch.h"
#include "shared/uOutsideName.h"
#include "shared/uProgress.h"
#include "shared/uTrace.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace veltra::player {

namespace {

// Far beyond a lesson of a whole school day with camera video: a larger
// body is no lesson, whatever the disk could take.
constexpr std::int64_t kMaxLessonBytes = std::int64_t{16} << 30;

// A server that will not answer HEAD (405, 501, or any refusal) may still
// serve the lesson: its length is then learnt from the GET, which has the
// last word.
bool HeadRefused(const platform::THttpResult& r) { return r.Error == platform::THttpError::Status; }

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
    if (HeadRefused(Result)) Result = platform::THttpResult{};
    // An announced length beyond the cap is refused before a byte comes.
    if (Result.Ok() && Options.MaxBodyBytes >= 0 && Result.ContentLength > Options.MaxBodyBytes) {
      Result.Error = platform::THttpError::TooLarge;
      Result.Detail = "the lesson announces " + std::to_string(Result.ContentLength) + " bytes";
    }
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

// What the download may write: what the disk of `folder` has free beyond
// `keepFree` (room for the unpacking), at most a plausible lesson's size,
// and at most `asked` when that is set.
struct TDownloadCap {
  std::int64_t Bytes = 0;
  bool ByDisk = false;  // the free disk space set it, not the lesson's size
};

TDownloadCap DownloadCap(const std::filesystem::path& folder, std::int64_t keepFree, std::int64_t asked) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  const std::int64_t free =
      ec ? 0 : static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX));
  TDownloadCap cap{kMaxLessonBytes, false};
  if (free - keepFree < cap.Bytes) cap = {std::max<std::int64_t>(free - keepFree, 0), true};
  if (asked >= 0 && asked < cap.Bytes) cap.Bytes = asked;
  return cap;
}

// The first bytes of a descriptor, when it is a regular file. A FIFO, a
// device or a folder of that name is no descriptor: it is not waited on
// (opened without blocking) and not deleted.
struct TDescriptorBytes {
  bool Read = false;
  std::string Bytes;
};

TDescriptorBytes ReadDescriptorFile(const std::filesystem::path& path) {
  TDescriptorBytes r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return r;
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    return r;
  }
  r.Bytes.assign(kDescriptor16Size, '\0');
  std::size_t got = 0;
  while (got < r.Bytes.size()) {
    const ssize_t n = ::read(fd, r.Bytes.data() + got, r.Bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.Bytes.resize(got);
  r.Read = true;
  return r;
}

}  // namespace

std::u16string TfrmPlayerMain::OpenDescriptor(const std::u16string& FileName) {
  // The descriptor and everything in it come from a web page: nothing read
  // from it may end the player.
  try {
    return ReadAndDownload(FileName);
  } catch (const std::exception& e) {
    WriteTrace(u"OpenDescriptor: " + platform::Utf8ToUtf16(e.what()));
  }
  CloseProgress(frmProgress);
  Tell(this, 117);
  return {};
}

std::u16string TfrmPlayerMain::ReadAndDownload(const std::u16string& FileName) {
  const TOutsideName given = PathFromOutside(FileName);
  if (!given.Ok()) {
    WriteTrace(u"OpenDescriptor: " + NameFaultText(given.Fault));
    Tell(this, 121, FileName);
    return {};
  }
  const std::filesystem::path& path = given.Path;
  // 1. The descriptor is read whole and deleted: it is used once. unlink
  //    never takes a folder that came to stand there meanwhile.
  const TDescriptorBytes file = ReadDescriptorFile(path);
  if (!file.Read) {
    Tell(this, 121, FileName);
    return {};
  }
  const std::string& bytes = file.Bytes;
  ::unlink(path.c_str());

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
      WriteTrace(u"OpenDescriptor: " + NameFaultText(PlainNameFromOutside(WebContentsFileName).Fault));
      Tell(this, 119);
      return {};
  }
  const TOutsideName name = PlainNameFromOutside(WebContentsFileName);
  if (!name.Ok()) {
    Tell(this, 119);
    return {};
  }
  if (TempFolder.empty() && !InitTempPath()) {
    Tell(this, 120, WebContentsURL);
    return {};
  }
  std::string folderError;
  if (!FDownloads.Open(std::filesystem::path(TempFolder), folderError)) {
    WriteTrace(u"OpenDescriptor: " + platform::Utf8ToUtf16(folderError));
    Tell(this, 120, WebContentsURL);
    return {};
  }
  // What an earlier open may have left goes before the next lesson comes.
  FDownloads.Clear();

  // 5.
  const std::filesystem::path folder = FDownloads.Path();
  const std::filesystem::path target = folder / name.Path;
  const TDownloadCap cap = DownloadCap(folder, WebDownloadKeepFreeBytes, WebDownloadOptions.MaxBodyBytes);
  TWebDownload download;
  download.Url = QUrl(QString::fromStdU16String(WebContentsURL), QUrl::TolerantMode);
  download.Target = target;
  download.Options = WebDownloadOptions;
  download.Options.MaxBodyBytes = cap.Bytes;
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
  if (r.Ok()) return PathText(target);
  WriteTrace(u"OpenDescriptor: the download failed: " + platform::Utf8ToUtf16(r.Detail));
  switch (r.Error) {
    case platform::THttpError::Cancelled:
      break;  // the user's own choice
    case platform::THttpError::TooLarge:
      Tell(this, cap.ByDisk ? 123 : 124, WebContentsURL);
      break;
    case platform::THttpError::Stalled:
      Tell(this, 125, WebContentsURL);
      break;
    default:
      Tell(this, 120, WebContentsURL);
      break;
  }
  return {};
}

void TfrmPlayerMain::DropDownloadedLesson() { FDownloads.Clear(); }

}  // namespace veltra::player
