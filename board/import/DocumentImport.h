// TDocumentImport: the board's document import, owned by the board window.
// It holds the virtual printer, its spool folder and the printed-document
// window, and runs the import command: the teacher chooses a file, and its
// route makes its pages new pages at the end of the document: a PDF through
// the page-range dialog, a picture laid out on paper and printed, any other
// document converted by the office program and printed. The board is reached
// only through IImportBoard (ImportBoard.h; the window's in
// CanvasImportBoard.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace veltra {

class IImportBoard;
class TVirtualPrinter;
class TfrmTiffImport;

// The route of a chosen file, by its extension (letter case ignored).
enum class TImportRoute { Pdf, Picture, PictureByOffice, Office };
[[nodiscard]] TImportRoute RouteOf(const std::u16string& fileName);

// The import command's file filter for the language.
[[nodiscard]] std::u16string ImportFilter(int languageId);

class TDocumentImport {
 public:
  explicit TDocumentImport(std::unique_ptr<IImportBoard> board);
  // Stops the printer first (see Stop).
  ~TDocumentImport();
  TDocumentImport(const TDocumentImport&) = delete;
  TDocumentImport& operator=(const TDocumentImport&) = delete;

  // Ends the printer's work and silences the import window; messages under
  // way still arrive, and are ignored.
  void Stop();
  [[nodiscard]] bool Stopped() const { return FStopped; }

  // The import command: picks a document and runs its route.
  void DocumentPrint();
  // While an import adds pages, what would change the pages under it (New,
  // Open, a new page, the page list, a second import) is refused: true,
  // after saying so.
  bool RefusedWhileImporting();

  // The PDF route: count, choose the range, render and append; a failure
  // is said and leaves the document as it was.
  void ImportPdf(const std::u16string& fileName);
  // The picture route: every picture of the file (every page of a TIFF)
  // laid out on an A4 sheet of its own, written as a PDF to the spool
  // folder and handed to the printer. False when the file holds no
  // readable picture or the PDF cannot be written.
  [[nodiscard]] bool PrintImageFile(const std::u16string& fileName);
  // The office route: false (after saying so) when the office program is
  // not installed.
  bool PrintOfficeDocument(const std::u16string& fileName, bool picture);
  // The printed-document window in its waiting look, made the first time.
  void ShowWaiting();

  // The printer's private folder below the temporary folder, made (and
  // cleared of an earlier run's files) the first time; empty when it
  // cannot be made.
  [[nodiscard]] const std::filesystem::path& SpoolFolder();
  [[nodiscard]] TfrmTiffImport* TiffImport() const { return FTiffImport.get(); }
  [[nodiscard]] TVirtualPrinter& Printer();
  [[nodiscard]] IImportBoard& Board() const { return *FBoard; }
  // True while pages are being added (a PDF converted, or a printed
  // document imported): the board refuses what would change its pages.
  [[nodiscard]] bool Running() const;

 private:
  void Say(int importTextKey);

  std::unique_ptr<IImportBoard> FBoard;
  std::filesystem::path FSpool;
  bool FSpoolTried = false;
  std::unique_ptr<TVirtualPrinter> FPrinter;
  std::unique_ptr<TfrmTiffImport> FTiffImport;
  bool FStopped = false;
  bool FRunning = false;
  int FPictureNumber = 0;
};

}  // namespace veltra
