// uDocumentKind: what a file handed to a program is by its content, read as
// the desktop's file-type lookup reads it (install/veltra-types.xml): a
// project or a lesson is a ZIP archive whose first member is the board's
// header, "VLP.dat" or "VLT.dat". The board and the player ask it for a file
// whose name does not say what it is (renamed, or saved by a browser under
// another name), so that both know our files as the desktop does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace veltra {

enum class TDocumentKind { dkNone, dkProject, dkLesson };

// The first bytes of a file the kind is told from; fewer tell nothing.
constexpr std::size_t kDocumentKindBytes = 37;

// The kind the first bytes of a file name: a ZIP local header (PK 3 4)
// whose member name (7 bytes at offset 30, its length at offset 26) is
// "VLP.dat" or "VLT.dat", exactly as written; dkNone for anything else.
[[nodiscard]] TDocumentKind DocumentKindOfHead(std::span<const std::uint8_t> head);

// The kind of the file at the path. Only a regular file is read (a FIFO, a
// device or a folder never holds the caller up): dkNone for those, for a
// missing or unreadable file and for any other content.
[[nodiscard]] TDocumentKind DocumentKindOfFile(const std::filesystem::path& file);

}  // namespace veltra
