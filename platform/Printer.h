// The program's printer object, as the board's printing uses it: the list of
// installed printers and the one jobs go to, the orientation of the next
// job, and print jobs of their own with a canvas and the printable area in
// device pixels. Behind it stands Qt's print support (the system's CUPS
// printers). A printer whose every job becomes a PDF file of its own can be
// added to the list; tests print through it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

namespace veltra::platform {

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
 public:
  // The program's one printer object.
  static TPrinter& Instance();

  // The names of the printers, in the system's order (the PDF printers
  // added last); read anew on every call.
  [[nodiscard]] std::vector<std::u16string> Printers() const;
  // The index in Printers() of the printer jobs go to: the one chosen last,
  // else the system's default printer, else the first; -1 when there is
  // none.
  [[nodiscard]] int PrinterIndex() const;
  // Makes that printer the one jobs go to for the rest of the run; an index
  // outside the list changes nothing.
  void SetPrinterIndex(int index);

  // The orientation of the jobs begun from now on.
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;

  // Begins a job on the current printer. False, with the reason, when no
  // job could begin (no printer, or the printer refused).
  [[nodiscard]] bool BeginDoc(std::string& error);
  [[nodiscard]] bool Printing() const { return FPainter != nullptr; }
  // The job's canvas, its origin at the top-left corner of the printable
  // area; null when no job runs.
  [[nodiscard]] QPainter* Canvas() const { return FPainter.get(); }
  // The printable area of the job's sheet in device pixels; 0 when no job
  // runs.
  [[nodiscard]] int PageWidth() const { return FPageWidth; }
  [[nodiscard]] int PageHeight() const { return FPageHeight; }
  // Ends the running job and hands it to the printer; false, with the
  // reason, when it could not be finished. Nothing when no job runs.
  bool EndDoc(std::string& error);
  // Ends a running job whatever happens (a failed page).
  void AbortDoc();

  // Adds a printer named `name` whose jobs are written one by one to
  // `folder`/job-001.pdf, job-002.pdf ... on A4 paper; an empty folder
  // removes it again. The file of a job exists once EndDoc returned true.
  static void AddPdfPrinter(const std::u16string& name, const std::filesystem::path& folder);
  static void RemovePdfPrinters();

  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;
  ~TPrinter();

 private:
  TPrinter();
  std::u16string FChosen;  // the printer chosen by SetPrinterIndex; empty: none yet
  std::unique_ptr<QPrinter> FJob;
  std::unique_ptr<QPainter> FPainter;
  std::filesystem::path FJobFile;  // the PDF file a PDF printer's job goes to
  int FPageWidth = 0, FPageHeight = 0;
};

}  // namespace veltra::platform
