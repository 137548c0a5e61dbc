// NoteOutput: the board's Save Note and Print Note commands. The board owns
// one TNoteOutput and hands it the few calls the commands need of it (the
// pages, their cache images, the message box, the floating window's place
// in front); the commands show their dialogs, write or print, and tell the
// teacher when something failed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "board/export/NoteExport.h"

class QWidget;

namespace veltra {

struct TNoteOutputHost {
  QWidget* Window = nullptr;  // owner of the dialogs
  std::function<int()> CurrNote;
  std::function<int()> PageCount;
  // Stores what the board shows into the page's cache image.
  std::function<void(int Page)> MemBmpToCache;
  // The cache image of a page, drawn first when it was not made yet.
  std::function<std::filesystem::path(int Page)> CacheImageFile;
  // Draws every cache image not made yet at once (before all pages are read).
  std::function<void()> MakeCacheImages;
  std::function<void()> SetFormFloat;
  std::function<void()> UnSetFormFloat;
  // The board's message box (text, icon value, button value) -> button.
  std::function<int(const std::u16string& Msg, int DlgType, int ButtonType)> DisplayMsg;
  // The board's flag of a running file operation: set while pages are
  // written or printed, so that the file commands wait; a command that
  // finds it set does nothing.
  bool* FileOperation = nullptr;
};

class TNoteOutput {
 public:
  explicit TNoteOutput(TNoteOutputHost Host);

  // Save Note: pages as BMP, JPEG or PNG files, or as one PDF file.
  void mnuSaveNoteClick();
  // Print Note: the current page, all pages or a range, one job per page.
  void mnuPrintNoteClick();

  // How PDF files are joined and counted: Ghostscript.
  TPdfTools PdfTools;

 private:
  // Writes the pages as the dialog chose; false after telling the teacher.
  bool WriteNotes(const TNoteExportOptions& Options);
  // A file operation of the board (or of this feature) is running.
  [[nodiscard]] bool Busy() const;
  void Tell(int Key, const std::string& Reason);
  // Tells where the pages went: the text of Key with the folder or file.
  void TellWhere(int Key, const std::filesystem::path& Where);
  // The PDF file Print Note writes when there is no printer, chosen in a
  // file dialog; nothing when the teacher cancelled.
  std::optional<std::filesystem::path> AskPdfFile();
  TNoteOutputHost FHost;
};

}  // namespace veltra
