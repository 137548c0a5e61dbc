/*
 * Lists the system's printers together with the registered PDF printers and runs one print job at
 * a time on the chosen one. BeginDoc resolves the printer, sets up a QPrinter and opens a QPainter
 * on it; the caller draws through that painter until EndDoc or AbortDoc closes both. A non-null
 * FPainter is what marks a running job. The PDF printers live in a list shared by the whole
 * process, behind a mutex of their own.
 */
#include "platform/Printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace veltra::platform {

namespace {

struct TPdfPrinter {
  std::u16string Name;
  std::filesystem::path Folder;
};

// The PDF printers; window thread only, the mutex keeps a stray call from
// another thread harmless.
std::mutex& PdfMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<TPdfPrinter>& PdfPrinters() {
  static std::vector<TPdfPrinter> printers;
  return printers;
}

std::vector<std::u16string> SystemPrinters() {
  std::vector<std::u16string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdU16String());
  return names;
}

// The caller holds PdfMutex for as long as it uses the result, which points into the list. Null
// means the name is not a PDF printer's.
const TPdfPrinter* FindPdfPrinter(const std::u16string& name) {
  for (const TPdfPrinter& p : PdfPrinters())
    if (p.Name == name) return &p;
  return nullptr;
}

// The first job-NNN.pdf of the folder that does not exist yet.
std::filesystem::path NextJobFile(const std::filesystem::path& folder) {
  // Gaps are filled: with job-001.pdf and job-003.pdf present the result is job-002.pdf. The name
  // is not reserved, as no file is created here.
  std::error_code ec;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "job-%03d.pdf", n);
    std::filesystem::path file = folder / name;
    if (!std::filesystem::exists(file, ec)) return file;
  }
}

std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

}  // namespace

TPrinter& TPrinter::Instance() {
  static TPrinter printer;
  return printer;
}

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  AbortDoc();
}

// Takes PdfMutex, which is not recursive, so it must not be called with that mutex held.
std::vector<std::u16string> TPrinter::Printers() const {
  std::vector<std::u16string> names = SystemPrinters();
  std::lock_guard lock(PdfMutex());
  for (const TPdfPrinter& p : PdfPrinters()) names.push_back(p.Name);
  return names;
}

int TPrinter::PrinterIndex() const {
  const std::vector<std::u16string> names = Printers();
  if (names.empty()) return -1;
  auto indexOf = [&](const std::u16string& name) -> int {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  };
  // A chosen printer that has left the list is passed over but not forgotten: it is used again
  // once it is back. With A, B and C listed, B the default and C chosen, the index is 2, and 1
  // while C is gone.
  if (!FChosen.empty())
    if (const int i = indexOf(FChosen); i >= 0) return i;
  if (const int i = indexOf(QPrinterInfo::defaultPrinterName().toStdU16String()); i >= 0) return i;
  return 0;
}

void TPrinter::SetPrinterIndex(int index) {
  const std::vector<std::u16string> names = Printers();
  if (index < 0 || index >= static_cast<int>(names.size())) return;
  // The name is kept rather than the index, because the list is read anew each time and positions
  // can shift.
  FChosen = names[static_cast<std::size_t>(index)];
}

// A job still running is ended first. The members are set only after the painter has begun, so a
// failure leaves no job behind.
bool TPrinter::BeginDoc(std::string& error) {
  AbortDoc();
  const int index = PrinterIndex();
  if (index < 0) {
    error = "no printer is installed";
    return false;
  }
  const std::u16string name = Printers()[static_cast<std::size_t>(index)];
  auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
  std::filesystem::path jobFile;
  {
    std::lock_guard lock(PdfMutex());
    if (const TPdfPrinter* pdf = FindPdfPrinter(name)) jobFile = NextJobFile(pdf->Folder);
  }
  // An empty jobFile means a system printer.
  if (!jobFile.empty()) {
    job->setOutputFormat(QPrinter::PdfFormat);
    job->setOutputFileName(QString::fromStdString(jobFile.string()));
    job->setPageSize(QPageSize(QPageSize::A4));
    // A file has no edge a printer cannot reach: the whole sheet is printable.
    job->setFullPage(true);
  } else {
    job->setOutputFormat(QPrinter::NativeFormat);
    job->setPrinterName(QString::fromStdU16String(name));
    // setPrinterName reports no failure, so the name is read back to keep the job from going to
    // another printer.
    if (job->printerName() != QString::fromStdU16String(name)) {
      error = "the printer \"" + Utf8(name) + "\" is not available";
      return false;
    }
  }
  // Set before the painter begins, so that the page size read below matches the orientation.
  job->setPageOrientation(Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
  job->setDocName(QStringLiteral("Veltra"));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(job.get())) {
    error = "the printer \"" + Utf8(name) + "\" did not take the job";
    return false;
  }
  FPageWidth = job->width();
  FPageHeight = job->height();
  FJobFile = jobFile;
  FJob = std::move(job);
  FPainter = std::move(painter);
  return true;
}

bool TPrinter::EndDoc(std::string& error) {
  if (!FPainter) return true;
  // Ending the painter completes the job; the printer's state has to be read before FJob is
  // released.
  const bool ended = FPainter->end();
  const bool failed = !ended || FJob->printerState() == QPrinter::Error;
  // The painter goes before the printer it paints on.
  FPainter.reset();
  FJob.reset();
  FPageWidth = FPageHeight = 0;
  std::error_code ec;
  if (!failed && !FJobFile.empty() && !std::filesystem::exists(FJobFile, ec)) {
    error = "the PDF file " + FJobFile.string() + " was not written";
    return false;
  }
  FJobFile.clear();
  if (failed) error = "the printer did not finish the job";
  return !failed;
}

// Ends the painter rather than cancelling the print, so pages already drawn may still come out.
// Does nothing without a job, which lets BeginDoc and the destructor call it freely.
void TPrinter::AbortDoc() {
  if (!FPainter) return;
  if (FPainter->isActive()) FPainter->end();
  FPainter.reset();
  FJob.reset();
  FJobFile.clear();
  FPageWidth = FPageHeight = 0;
}

void TPrinter::AddPdfPrinter(const std::u16string& name, const std::filesystem::path& folder) {
  std::lock_guard lock(PdfMutex());
  auto& printers = PdfPrinters();
  // Adding a known name replaces its folder and moves it to the end: A, B becomes B, A.
  printers.erase(
      std::remove_if(printers.begin(), printers.end(), [&](const TPdfPrinter& p) { return p.Name == name; }),
      printers.end());
  if (!folder.empty()) printers.push_back({name, folder});
}

// A running PDF job is unaffected, since BeginDoc has already given it its file.
void TPrinter::RemovePdfPrinters() {
  std::lock_guard lock(PdfMutex());
  PdfPrinters().clear();
}

}  // namespace veltra::platform
