// ProjectUpgrade: turns a project of the versions 4.1.18 and 4.2 of the
// board (one event file "MainEvt.evt", one point file "Pts.evt", bitmap
// pages) into a current project archive, without any window. The old file
// is only read; the new archive is written beside it under a name of its
// own ("upgrade_" + the old name, numbered when that is taken), so that
// the converted lesson is saved where the teacher keeps the old one.
//
// Everything the old file names (pages, pictures, the page of an object) is
// used only as a plain file name, and every record and picture is checked
// before anything is written beside the old file: a damaged project fails
// with a description and leaves no new archive.
#pragma once

#include <QDate>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/uEvent.h"
#include "shared/uEvent_43.h"

namespace veltra {

// Why an upgrade failed, in English, for the trace.
class EProjectUpgrade : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The current kind of an old object kind.
[[nodiscard]] TEventKind UpgradedKind(TDrawTool old);

// The name of a page file (and of the page in the records) in the current
// form: a leading "20" goes, "d_" + two characters becomes "d_", any other
// name stays.
[[nodiscard]] std::u16string UpgradedPageName(std::u16string_view oldName);

// A float rectangle of the old records as whole pixels: each value rounded
// to the nearest integer, halves to even; the size kept to 16 bits. Values
// that are not numbers count as 0, values beyond the integer range as its
// bound.
[[nodiscard]] TMyRect UpgradedRect(const TGPRectF& r);

// Events of a project beyond this cannot be numbered by the current records.
inline constexpr std::size_t kMaxUpgradedEvents = 65536;

struct TProjectUpgrade {
  std::filesystem::path OldArchive;     // the project to convert; never written
  std::filesystem::path SourceFolder;   // an empty folder for its members
  std::filesystem::path WorkFolder;     // an empty folder for the new members
  std::u16string ProgramVersion;        // "a.b.c.d", stored in the new header
  int CodePage = 0;                     // of the names in the old records
  QDate Today;                          // the twins' "makedate"

  // Converts and packs; returns the path of the new archive beside the old
  // one. Throws EProjectUpgrade (or the platform's file errors) on failure,
  // with no archive left beside the old file.
  std::filesystem::path Run() const;
};

// "upgrade_" + the file name, in the file's folder; when a file of that
// name exists, " (2)", " (3)" ... before the extension.
[[nodiscard]] std::filesystem::path FreeUpgradeName(const std::filesystem::path& oldArchive);

}  // namespace veltra
