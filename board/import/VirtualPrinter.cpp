#include "board/import/VirtualPrinter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <system_error>
#include <vector>

#include "platform/ConsoleProgram.h"
#include "platform/Ghostscript.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// Keys of the [Import] texts that say why a job was not printed.
constexpr int kNoOfficeText = 1404;
constexpr int kUnreadableText = 1405;
constexpr int kNoGhostscriptText = 1406;
constexpr int kTooLongText = 1407;
// dwData of the path message of a printed picture (as the import window
// reads it).
constexpr std::uint64_t kPictureData = 1;

bool MakePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  return true;
}

bool NonEmptyFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

void RemoveAll(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

}  // namespace

TVirtualPrinter::TVirtualPrinter(fs::path spoolFolder) : FSpool(std::move(spoolFolder)) {}

TVirtualPrinter::~TVirtualPrinter() { Stop(); }

std::u16string TVirtualPrinter::OfficeProgram() { return u"soffice"; }

bool TVirtualPrinter::OfficeAvailable() {
  return !QStandardPaths::findExecutable(QString::fromStdU16String(OfficeProgram())).isEmpty();
}

void TVirtualPrinter::Submit(TPrintJob job) {
  {
    std::lock_guard lock(FMutex);
    if (Stopping()) return;
    FJobs.push_back(std::move(job));
    FBusy = true;
    if (!FThread.joinable()) FThread = std::thread([this] { Work(); });
  }
  FWake.notify_all();
}

void TVirtualPrinter::Stop() {
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FWake.notify_all();
  // The printer may be waiting for this very thread to take its message:
  // let it arrive, then close the gate behind it.
  while (!FSendGate.try_lock()) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FClosed = true;
  FSendGate.unlock();
  if (FThread.joinable()) FThread.join();
}

void TVirtualPrinter::Work() {
  for (;;) {
    TPrintJob job;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return Stopping() || !FJobs.empty(); });
      if (Stopping()) {
        for (const TPrintJob& left : FJobs)
          if (left.DeleteSource) RemoveAll(left.Source);
        FJobs.clear();
        FBusy = false;
        return;
      }
      job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    Print(job);
    std::lock_guard lock(FMutex);
    if (FJobs.empty()) FBusy = false;
  }
}

void TVirtualPrinter::Print(const TPrintJob& job) {
  const int number = ++FJobNumber;
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(number);
  const fs::path run = FSpool / ("job-" + tag);
  const fs::path tiff = FSpool / ("printed-" + tag + ".tif");
  // The board shows its import window, waiting, as soon as a job arrives.
  SendCopyData(u"TfrmCanvas", kPrintedDocumentData, job.Source.u16string());

  int failure = 0;
  fs::path pdf = job.Source;
  if (!MakePrivateFolder(run)) {
    failure = kUnreadableText;
  } else if (job.Kind == TPrintJob::TKind::Office) {
    pdf = ConvertOffice(job.Source, run, failure);
  }
  if (failure == 0 && !platform::GhostscriptAvailable()) failure = kNoGhostscriptText;
  if (failure == 0) {
    const platform::TGhostscriptRun printed =
        platform::PrintPdfToTiff(pdf, tiff, kDpi, [this] { return Stopping(); });
    if (printed.TimedOut)
      failure = kTooLongText;
    else if (!printed.Ok() || !NonEmptyFile(tiff))
      failure = kUnreadableText;
  }
  RemoveAll(run);
  if (job.DeleteSource) RemoveAll(job.Source);
  if (Stopping()) {
    RemoveAll(tiff);
    return;
  }
  if (failure != 0) {
    RemoveAll(tiff);
    SendFailure(failure);
    return;
  }
  // Nobody to take the file: it is not left behind.
  if (!SendCopyData(u"TfrmTiffImport", job.Picture ? kPictureData : 0, tiff.u16string())) RemoveAll(tiff);
}

fs::path TVirtualPrinter::ConvertOffice(const fs::path& source, const fs::path& runFolder, int& failure) {
  failure = 0;
  if (!OfficeAvailable()) {
    failure = kNoOfficeText;
    return {};
  }
  // A profile and a home of the run's own: two office programs sharing a
  // profile make the second one end at once without writing anything.
  const fs::path home = runFolder / "home", profile = runFolder / "profile", out = runFolder / "out";
  std::error_code ec;
  const fs::path absolute = fs::absolute(source, ec);
  if (ec || !fs::is_regular_file(absolute, ec) || !MakePrivateFolder(home) || !MakePrivateFolder(out)) {
    failure = kUnreadableText;
    return {};
  }
  // The document under a plain name, so that no name of it is taken for
  // an option; its extension tells the office program what it reads.
  const fs::path link = runFolder / ("document" + source.extension().string());
  fs::create_symlink(absolute, link, ec);
  if (ec) {
    failure = kUnreadableText;
    return {};
  }
  platform::TConsoleOptions options;
  options.RunLimit = OfficeLimit;
  options.Cancelled = [this] { return Stopping(); };
  options.Environment = {{"HOME", home.string()}};
  const std::u16string profileUrl =
      QUrl::fromLocalFile(QString::fromStdU16String(profile.u16string())).toString(QUrl::FullyEncoded).toStdU16String();
  platform::TConsoleResult result;
  try {
    result = platform::RunConsole(OfficeProgram(),
                                  {u"--headless", u"--norestore", u"--nologo", u"--nodefault", u"--nolockcheck",
                                   u"-env:UserInstallation=" + profileUrl, u"--convert-to", u"pdf", u"--outdir",
                                   out.u16string(), link.u16string()},
                                  {}, options);
  } catch (const std::system_error&) {
    failure = kNoOfficeText;
    return {};
  }
  if (result.TimedOut) {
    failure = kTooLongText;
    return {};
  }
  // The office program can end with success and have written nothing.
  const fs::path pdf = out / "document.pdf";
  if (!result.Exited || result.ExitCode != 0 || !NonEmptyFile(pdf) || !platform::CountPdfPages(pdf)) {
    failure = kUnreadableText;
    return {};
  }
  return pdf;
}

bool TVirtualPrinter::SendCopyData(std::u16string_view windowClass, std::uint64_t dwData, const std::u16string& text) {
  std::lock_guard gate(FSendGate);
  if (FClosed || Stopping()) return false;
  const platform::HWND window = platform::FindWindow(windowClass, u"");
  if (window == 0) return false;
  std::vector<char16_t> block(text.begin(), text.end());
  block.push_back(u'\0');
  platform::COPYDATASTRUCT cds;
  cds.dwData = dwData;
  cds.cbData = static_cast<std::uint32_t>(block.size() * sizeof(char16_t));
  cds.lpData = block.data();
  platform::SendCopyData(window, 0, cds);
  return true;
}

bool TVirtualPrinter::SendFailure(int reasonKey) {
  std::lock_guard gate(FSendGate);
  if (FClosed || Stopping()) return false;
  const platform::HWND window = platform::FindWindow(u"TfrmTiffImport", u"");
  if (window == 0) return false;
  platform::SendMessage(window, WM_PRINT_FAILED, static_cast<std::uint64_t>(reasonKey), 0);
  return true;
}

}  // namespace veltra
