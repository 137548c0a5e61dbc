// Imported pages as the document keeps every page: the page file in the work
// folder, its cache image (the same picture with the logo) in the cache
// folder, both names at the end of the page lists; the page-change record of
// an import; and the pages of a failed import taken away again.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

struct TEventMaster;

// Saves the picture as page file WorkArea + name and, with the logo, as
// cache image CacheArea + name, and appends name to both page lists. False,
// with nothing listed and no file left, when either file cannot be written.
[[nodiscard]] bool AppendImportedPage(const QImage& page, const std::u16string& name);

// The page-change record of an import, naming the page: scale 1, no
// scroll, the recording clock's position. Null when slot 0 can take no
// more events.
TEventMaster* AppendImportRecord(const std::u16string& pageName);
// Takes the record back out of slot 0 (an import that failed).
void RemoveImportRecord(const TEventMaster* record);

// Takes every page after the first `count` off both lists and deletes its
// files (a failed import leaves the document as it was).
void RemovePagesAfter(int count);

// Takes exactly these pages off both lists and deletes their files: an
// import takes back its own pages and never one the teacher made meanwhile.
// A name no longer listed is passed over.
void RemoveImportedPages(const std::vector<std::u16string>& names);

// The bytes free for this process on the file system of the folder; the
// largest number when it cannot be told (the write itself then says so).
[[nodiscard]] std::uintmax_t FreeDiskSpace(const std::filesystem::path& folder);
// What an import keeps free on the disks it writes to, beyond its next
// batch: the lesson's own saves need room too.
constexpr std::uintmax_t kImportDiskReserve = 256ull << 20;

// A new, empty folder of this import's own below the temporary folder (mode
// 0700, a name no other has); empty when none can be made.
[[nodiscard]] std::filesystem::path MakeImportFolder(std::string_view prefix);

// True when the file lies in the folder itself (not below it, not through
// a link out of it).
[[nodiscard]] bool IsFileDirectlyIn(const std::u16string& file, const std::u16string& folder);

}  // namespace veltra
