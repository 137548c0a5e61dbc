// The board's virtual printer: documents the board cannot read itself are
// printed here into multi-page TIFF files and handed to the printed-document
// import the way a printer program of its own would do it. It works on a
// thread of its own and talks to the board only by window messages, found
// by class name: WM_COPYDATA with dwData 3 to "TfrmCanvas" when a job
// begins (the board shows the import window waiting), then WM_COPYDATA with
// the TIFF files' full paths (a line each, NUL-terminated UTF-16) to
// "TfrmTiffImport", or WM_PRINT_FAILED to "TfrmTiffImport" when the job
// could not be printed.
//
// A document is printed a batch of pages at a time, a TIFF file per batch,
// so that no file grows without end, and the free disk is checked before
// each batch. When a later batch cannot be printed (no room, or a failure)
// the batches printed come with WM_PRINT_SHORT first, which says how many
// pages of how many they hold: a document never arrives cut without a word.
//
// A job is a PDF (a picture the board laid out on A4 paper) or any other
// document, which the office program converts to PDF first. The TIFF is
// written to the printer's spool folder, a private folder below the
// temporary folder; the import deletes it when done.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Messages.h"

namespace veltra {

// To "TfrmTiffImport": the job failed; WParam is the key of the reason's
// text in the [Import] section.
constexpr std::uint32_t WM_PRINT_FAILED = platform::WM_USER + 1101;
// dwData of the board message that a job begins.
constexpr std::uint64_t kPrintedDocumentData = 3;

struct TPrintJob {
  enum class TKind { Pdf, Office };
  TKind Kind = TKind::Pdf;
  std::filesystem::path Source;
  // The source is the board's own file in the spool folder, deleted once
  // printed.
  bool DeleteSource = false;
  // A picture: its TIFF is announced as one (kPrintedPictureData).
  bool Picture = false;
};

class TVirtualPrinter {
 public:
  // spoolFolder: the private folder the TIFF files are written to.
  explicit TVirtualPrinter(std::filesystem::path spoolFolder);
  // Stops: the running program is ended and no message is sent any more.
  ~TVirtualPrinter();
  TVirtualPrinter(const TVirtualPrinter&) = delete;
  TVirtualPrinter& operator=(const TVirtualPrinter&) = delete;

  // Queues the job; jobs are printed one after the other.
  void Submit(TPrintJob job);
  // Called on the window thread: ends the work. A message the printer is
  // sending meanwhile still reaches its window, so the printer is never
  // left waiting for a thread that waits for it.
  void Stop();

  [[nodiscard]] const std::filesystem::path& SpoolFolder() const { return FSpool; }
  // True while a job is queued or printing.
  [[nodiscard]] bool Busy() const { return FBusy.load(); }

  // The office program's name, looked up on PATH; true when it is there.
  static std::u16string OfficeProgram();
  [[nodiscard]] static bool OfficeAvailable();

  // Resolution of the printed TIFF.
  static constexpr int kDpi = 200;
  int Dpi = kDpi;
  // Pages per TIFF file: about 1.2 GB of A4 pages at 200 dots per inch.
  int PagesPerFile = 100;
  // The bytes free on the disk of a folder (the real disk unless a test
  // says otherwise); asked on the printer's thread.
  std::function<std::uintmax_t(const std::filesystem::path&)> DiskSpace;
  // The office program's conversion of one document may take this long.
  std::chrono::milliseconds OfficeLimit{std::chrono::minutes(3)};

 private:
  void Work();
  void Print(const TPrintJob& job);
  // The path of the converted PDF, or the [Import] key of the failure.
  std::filesystem::path ConvertOffice(const std::filesystem::path& source, const std::filesystem::path& runFolder,
                                      int& failure);
  // Sends within the gate that Stop closes; false once stopped.
  bool SendCopyData(std::u16string_view windowClass, std::uint64_t dwData, const std::u16string& text);
  bool SendFailure(int reasonKey);
  bool SendShort(int printedPages, int documentPages);
  [[nodiscard]] bool Stopping() const { return FStopping.load(); }

  std::filesystem::path FSpool;
  std::thread FThread;
  // Guards FJobs; the condition tells the thread of a job or the stop.
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<TPrintJob> FJobs;
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FBusy{false};
  // Held by the printer while it sends a message; Stop takes it once to
  // know that no message is under way.
  std::mutex FSendGate;
  bool FClosed = false;  // guarded by FSendGate
  int FJobNumber = 0;    // the printer thread's own
};

}  // namespace veltra
