// Ghostscript, the console program that reads PDF files for the board: it
// counts a document's pages, renders pages to 24-bit bitmaps, prints a
// document to a multi-page TIFF and joins PDF files into one.
//
// Every run keeps Ghostscript's SAFER mode. A file name never becomes part
// of PostScript text: the page count reads the name from a string option
// and is allowed to read that one file. Ghostscript treats "%" in names and
// a leading "-" specially, so a document whose path it might misread is
// handed over as a link with a plain name in a private folder of the run.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltra::platform {

// The program run ("gs", looked up on PATH).
std::u16string GhostscriptProgram();
// True when the program can be found.
[[nodiscard]] bool GhostscriptAvailable();

// How a run ended.
struct TGhostscriptRun {
  bool Started = false;    // the program could be started
  bool Exited = false;     // it ended by itself
  int ExitCode = -1;       // its exit code when Exited
  bool TimedOut = false;   // it ran past its limit and was ended
  bool Cancelled = false;  // the caller stopped it
  std::string Output;      // what it wrote (its last lines), for a message
  [[nodiscard]] bool Ok() const { return Started && Exited && ExitCode == 0; }
};

// Asked between reads; true stops the program (a closing window).
using TGhostscriptCancel = std::function<bool()>;

// The number of pages of the PDF; nothing when Ghostscript failed or
// counted no page (a damaged file may give 0 with success).
[[nodiscard]] std::optional<int> CountPdfPages(const std::filesystem::path& pdf, TGhostscriptRun* run = nullptr,
                                               const TGhostscriptCancel& cancel = {});

// A page's size in points (1/72 inch), its user unit applied.
struct TPdfPageSize {
  double Width = 0, Height = 0;
};

// The sizes of pages First..Last of the PDF, in page order; nothing when
// Ghostscript failed or did not name every page.
[[nodiscard]] std::optional<std::vector<TPdfPageSize>> PdfPageSizes(const std::filesystem::path& pdf,
                                                                    int First, int Last,
                                                                    TGhostscriptRun* run = nullptr,
                                                                    const TGhostscriptCancel& cancel = {});

// Renders pages First..Last of the PDF at Dpi dots per inch as 24-bit BMP
// files "001.bmp", "002.bmp", ... (numbered within the range) into Folder.
// OnPage hears the number of each page as Ghostscript begins it.
TGhostscriptRun RenderPdfToBitmaps(const std::filesystem::path& pdf, int First, int Last,
                                   const std::filesystem::path& Folder, int Dpi,
                                   const std::function<void(int page)>& OnPage = {},
                                   const TGhostscriptCancel& cancel = {});

// Prints every page of the PDF into one multi-page 24-bit TIFF at Dpi, or
// pages First..Last of it when First > 0. The TIFF is a BigTIFF: a long
// document is not cut where a classic TIFF's 4 GiB of offsets end.
TGhostscriptRun PrintPdfToTiff(const std::filesystem::path& pdf, const std::filesystem::path& tiff, int Dpi,
                               const TGhostscriptCancel& cancel = {}, int First = 0, int Last = 0);

// Writes the pages of the PDFs, in order, as one PDF. The output is written
// beside its final name and renamed over it only when Ghostscript succeeded,
// so a failed join leaves a previous file of that name as it was.
TGhostscriptRun JoinPdfFiles(const std::vector<std::filesystem::path>& pdfs, const std::filesystem::path& output,
                             const TGhostscriptCancel& cancel = {});

// The argument lists of the runs above, as Ghostscript receives them (the
// inputs already safe to name).
std::vector<std::u16string> PageCountArguments(const std::filesystem::path& pdf);
std::vector<std::u16string> PageSizeArguments(const std::filesystem::path& pdf, int First, int Last);
std::vector<std::u16string> BitmapArguments(const std::filesystem::path& pdf, int First, int Last,
                                            const std::filesystem::path& Folder, int Dpi);
std::vector<std::u16string> TiffArguments(const std::filesystem::path& pdf, const std::filesystem::path& tiff,
                                          int Dpi, int First = 0, int Last = 0);
std::vector<std::u16string> JoinArguments(const std::vector<std::filesystem::path>& pdfs,
                                          const std::filesystem::path& output);

// An output name as Ghostscript's OutputFile option reads it: "%" doubled.
std::u16string GhostscriptOutputName(const std::filesystem::path& file);

}  // namespace veltra::platform
