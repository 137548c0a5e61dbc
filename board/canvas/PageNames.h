// PageNames: the names of page files and cache images. A page file is
// named by a prefix ("w_" plain, "d_" blackboard, "p_" picture, none for
// the other paper templates) and the 15-digit time stamp YYMMDDHHNNSSZZZ;
// its objects name the page by the file name up to its first ".". Two pages
// made within one millisecond must not share a name, so the stamp moves on
// a millisecond at a time until the name is free.
#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

namespace veltra {

// The page's name in the event records: the file name up to its first "."
// (all of it when there is none), at most 21 characters.
[[nodiscard]] std::u16string RecordName(std::u16string_view fileName);

// prefix + stamp + ".bmp" for the first stamp from `now` on, a millisecond
// at a time, that names no page (NoteFileList), no cache image
// (CacheNoteList) and no file in WorkArea or CacheArea.
[[nodiscard]] std::u16string FreeImageName(std::u16string_view prefix,
                                           const QDateTime& now = QDateTime::currentDateTime());

// A name taken from the document or a project file is used only when it is
// a plain file name: not empty, no folder separator, no drive, not "." or "..",
// no control character, no lone surrogate, not longer than a file name may
// be (shared/uOutsideName.h).
[[nodiscard]] bool IsPlainFileName(std::u16string_view name);

}  // namespace veltra
