/*
 * Runs queued print jobs one at a time on a worker thread and hands the resulting TIFF files to
 * the import window by message. Submit queues a job and starts the thread with the first one; the
 * thread takes jobs off the queue and turns each into a PDF if needed, then into TIFF files of a
 * batch of pages each. FMutex covers the queue and the busy flag, while FSendGate covers sending,
 * so a job can be queued while a message is under way. Stop must close the gate before it joins
 * the thread, or both threads could wait for each other.
 */
#include "board/import/VirtualPrinter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "board/import/ImportedPages.h"
#include "board/import/uTiffImport.h"
#include "platform/ConsoleProgram.h"
#include "platform/Ghostscript.h"
#include "shared/uTrace.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// Keys of the [Import] texts that say why a job was not printed.
constexpr int kNoOfficeText = 1404;
// Also reported when the run folder or the link in it cannot be made, and when the conversion
// yields no usable PDF.
constexpr int kUnreadableText = 1405;
constexpr int kNoGhostscriptText = 1406;
constexpr int kTooLongText = 1407;
constexpr int kNoRoomText = 1411;
// dwData of the path message of a printed picture (as the import window
// reads it).
constexpr std::uint64_t kPictureData = 1;

// mkdir fails on a name that already exists, so a folder or link already there is refused rather
// than shared.
bool MakePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  return true;
}

// On an error file_size returns the largest number, which would pass the test for more than zero;
// the last look at ec turns that into false.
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

// A thread that is still joinable when its object is destroyed ends the whole process, so the join
// in Stop has to come first.
TVirtualPrinter::~TVirtualPrinter() { Stop(); }

std::u16string TVirtualPrinter::OfficeProgram() { return u"soffice"; }

bool TVirtualPrinter::OfficeAvailable() {
  return !QStandardPaths::findExecutable(QString::fromStdU16String(OfficeProgram())).isEmpty();
}

void TVirtualPrinter::Submit(TPrintJob job) {
  {
    // The busy flag is set under the same lock under which Work clears it, so a job queued just as
    // another ends cannot be left marked as idle.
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
    // Stop runs on the window thread, which has to handle events for the printer's message to be
    // taken. Waiting here with a plain lock would hang both threads.
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Set while the gate is held: a sender that gets the gate later sees it and returns false, so
  // the join below cannot wait on a message.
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
        // Jobs that never reached Print still own their sources, so those marked for deletion are
        // removed here.
        for (const TPrintJob& left : FJobs)
          if (left.DeleteSource) RemoveAll(left.Source);
        FJobs.clear();
        FBusy = false;
        return;
      }
      job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    // Printed without the lock, so Submit and Stop do not wait for a long job.
    Print(job);
    std::lock_guard lock(FMutex);
    if (FJobs.empty()) FBusy = false;
  }
}

void TVirtualPrinter::Print(const TPrintJob& job) {
  // With the process id the number makes the names distinct between jobs and between programs
  // sharing the spool folder.
  const int number = ++FJobNumber;
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(number);
  const fs::path run = FSpool / ("job-" + tag);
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
  std::optional<int> count;
  if (failure == 0) {
    count = platform::CountPdfPages(pdf, nullptr, [this] { return Stopping(); });
    if (!count) failure = kUnreadableText;
  }
  std::vector<fs::path> parts;
  int printedPages = 0;
  const int perFile = std::max(1, PagesPerFile);
  // With 250 pages and 100 per file the batches are 1-100, 101-200 and 201-250. A document of 0
  // pages never enters the loop.
  for (int first = 1; failure == 0 && count && first <= *count && !Stopping(); first += perFile) {
    const int last = std::min(*count, first + perFile - 1);
    // The batch's size from its pages' sizes, before anything is written.
    std::uintmax_t need = 0;
    // Three bytes a pixel, uncompressed: a page of 595 x 842 points at 200 dpi counts as 1653 x
    // 2339 x 3, about 11.6 MB. When the sizes cannot be read, need stays 0 and only the reserve is
    // asked for.
    if (const auto sizes = platform::PdfPageSizes(pdf, first, last, nullptr, [this] { return Stopping(); })) {
      for (const platform::TPdfPageSize& s : *sizes)
        need += static_cast<std::uintmax_t>(s.Width / 72.0 * Dpi + 1) *
                static_cast<std::uintmax_t>(s.Height / 72.0 * Dpi + 1) * 3;
    }
    const fs::path part = FSpool / ("printed-" + tag + "-" + std::to_string(parts.size() + 1) + ".tif");
    bool printed = (DiskSpace ? DiskSpace(FSpool) : FreeDiskSpace(FSpool)) >= need + kImportDiskReserve;
    if (printed) {
      const platform::TGhostscriptRun result = platform::PrintPdfToTiff(
          pdf, part, Dpi, [this] { return Stopping(); }, first, last);
      printed = result.Ok() && NonEmptyFile(part);
      // Only a failed first batch fails the job. Later on failure stays 0, so the batches already
      // printed are still delivered.
      if (!printed && parts.empty()) failure = result.TimedOut ? kTooLongText : kUnreadableText;
    } else {
      WriteTrace(u"Printer: no room on the disk for pages " + QString::number(first).toStdU16String() +
                 u" to " + QString::number(last).toStdU16String());
      if (parts.empty()) failure = kNoRoomText;
    }
    if (!printed) {
      RemoveAll(part);
      break;
    }
    parts.push_back(part);
    printedPages = last;
  }
  // A converted PDF lies in this folder, so it can go only after the last batch has been printed.
  RemoveAll(run);
  if (job.DeleteSource) RemoveAll(job.Source);
  const auto removeParts = [&] {
    for (const fs::path& part : parts) RemoveAll(part);
  };
  if (Stopping()) {
    removeParts();
    return;
  }
  // Both can differ: a document without pages gives no part and no failure, and is reported as
  // unreadable.
  if (failure != 0 || parts.empty()) {
    removeParts();
    SendFailure(failure != 0 ? failure : kUnreadableText);
    return;
  }
  // Printed only in part: said before the pages arrive.
  if (printedPages < *count) SendShort(printedPages, *count);
  std::u16string paths;
  for (const fs::path& part : parts) paths += (paths.empty() ? u"" : u"\n") + part.u16string();
  // Nobody to take the files: they are not left behind.
  if (!SendCopyData(u"TfrmTiffImport", job.Picture ? kPictureData : 0, paths)) removeParts();
}

// The PDF returned lies inside runFolder, which the caller must keep until it has read it. An
// empty path comes with a failure key other than 0.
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
  // A relative link target would be looked up from the run folder instead of the working folder,
  // so the path is made absolute first.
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
  // The office program takes its profile as a URL; full encoding turns a blank in the path into
  // %20.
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
  // Counting the pages serves as the test that the file can be read as a PDF.
  if (!result.Exited || result.ExitCode != 0 || !NonEmptyFile(pdf) || !platform::CountPdfPages(pdf)) {
    failure = kUnreadableText;
    return {};
  }
  return pdf;
}

// True means that a window was found and the message sent, not that the receiver accepted it. The
// gate is held until the send returns.
bool TVirtualPrinter::SendCopyData(std::u16string_view windowClass, std::uint64_t dwData, const std::u16string& text) {
  std::lock_guard gate(FSendGate);
  if (FClosed || Stopping()) return false;
  const platform::HWND window = platform::FindWindow(windowClass, u"");
  if (window == 0) return false;
  std::vector<char16_t> block(text.begin(), text.end());
  block.push_back(u'\0');
  platform::COPYDATASTRUCT cds;
  cds.dwData = dwData;
  // In bytes and with the closing NUL: a text of two characters gives three units, 6 bytes.
  cds.cbData = static_cast<std::uint32_t>(block.size() * sizeof(char16_t));
  cds.lpData = block.data();
  platform::SendCopyData(window, 0, cds);
  return true;
}

bool TVirtualPrinter::SendShort(int printedPages, int documentPages) {
  std::lock_guard gate(FSendGate);
  if (FClosed || Stopping()) return false;
  const platform::HWND window = platform::FindWindow(u"TfrmTiffImport", u"");
  if (window == 0) return false;
  // After a third batch failed in a document of 250 pages this carries 200 and 250.
  platform::SendMessage(window, WM_PRINT_SHORT, static_cast<std::uint64_t>(printedPages), documentPages);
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
