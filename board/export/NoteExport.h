// NoteExport: board pages written out of the program, from their cache
// images: one picture file per page (BMP, JPEG or PNG), or one PDF file of
// all the chosen pages. The names of the files, the writing of one picture
// and the making of the PDF live here; they ask nothing and read no
// globals, so the Save Note command and the tests call the same code.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

enum class TNoteFormat { nfBmp, nfJpg, nfPng, nfPdf };

// ".bmp", ".jpg", ".png" or ".pdf".
[[nodiscard]] std::u16string_view NoteExtension(TNoteFormat Format);

// What the Save Note dialog chose.
struct TNoteExportOptions {
  std::filesystem::path Folder;  // the target folder, without a trailing separator
  std::u16string Name;           // the base name, without an extension
  TNoteFormat Format = TNoteFormat::nfJpg;
  bool AllPages = false;  // all pages, else the current one
};

// A page number in a file name: at least three digits ("001", "012",
// "1000").
[[nodiscard]] std::u16string PageNumberText(int Page);

// One file the export writes and the page (1-based) it comes from; the PDF
// file names page 0, since all pages go into it.
struct TNoteTarget {
  int Page = 0;
  std::filesystem::path File;
};

// The files the export writes: Folder/Name + extension for the current page
// or the PDF; Folder/Name + page number + extension for each page when all
// pages are written as pictures.
[[nodiscard]] std::vector<TNoteTarget> NoteTargets(const TNoteExportOptions& Options, int CurrNote,
                                                   int PageCount);

// Writes the picture file Image to Target in the format Target's extension
// names (".bmp", ".jpg", ".png", in any letter case; JPEG at the encoder's
// default quality). The file is written beside the target and renamed over
// it, so an earlier file of that name stays whole when the writing fails.
// False, with the reason, when the picture cannot be read, the extension
// names no format or the file cannot be written.
[[nodiscard]] bool SaveNoteImage(const std::filesystem::path& Image, const std::filesystem::path& Target,
                                 std::string& Error);

// Joins one-page PDF files, in order, into Output; false with the reason
// when it did not. Ghostscript's pdfwrite in the program.
using TPdfJoin = std::function<bool(const std::vector<std::filesystem::path>& Inputs,
                                    const std::filesystem::path& Output, std::string& Error)>;
// The page count of a PDF file; -1 when it cannot be read.
using TPdfPageCount = std::function<int(const std::filesystem::path& File)>;

struct TPdfTools {
  TPdfJoin Join;
  TPdfPageCount PageCount;  // optional: the joined file is checked with it
};

// Makes Target, one PDF page per picture in Images, in order: each picture
// becomes a one-page file in a private folder made under WorkRoot, the
// files are joined into a file beside Target, which is checked (it must be
// a PDF file, with one page per picture when PageCount is given) and then
// renamed over Target. The private folder and the joined file are removed
// whatever happens, so nothing is left beside Target and an earlier Target
// stays unchanged unless the whole export succeeded. Progress, when given,
// hears each page's number as its one-page file is written. False, with the
// reason, on any failure.
[[nodiscard]] bool ExportNotesPdf(const std::vector<std::filesystem::path>& Images,
                                  const std::filesystem::path& Target, const std::filesystem::path& WorkRoot,
                                  const TPdfTools& Tools, std::string& Error,
                                  const std::function<void(int)>& Progress = {});

}  // namespace veltra
