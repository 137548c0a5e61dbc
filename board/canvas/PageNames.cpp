/*
 * Derives the record name of a page from its image file's name and finds unused names for new page
 * images by checking the document's page lists and both the work and cache folders.
 */
#include "board/canvas/PageNames.h"

#include <algorithm>
#include <filesystem>

#include "shared/uOutsideName.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr std::size_t kRecordNameLength = 21;
// A day of milliseconds; no document makes that many pages at once.
constexpr int kMaxSteps = 86'400'000;

bool Listed(const std::vector<std::u16string>& list, const std::u16string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool FileIn(const std::u16string& folder, const std::u16string& name) {
  // An unset folder holds no file, and a failing lookup also counts as no file instead of
  // throwing.
  if (folder.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(folder) / std::filesystem::path(name), ec);
}

}  // namespace

std::u16string RecordName(std::u16string_view fileName) {
  // Cuts at the first dot, not the last: "a.b.bmp" gives "a". A name without a dot is kept whole,
  // up to the length limit.
  std::u16string name(fileName.substr(0, fileName.find(u'.')));
  if (name.size() > kRecordNameLength) name.resize(kRecordNameLength);
  return name;
}

std::u16string FreeImageName(std::u16string_view prefix, const QDateTime& now) {
  QDateTime stamp = now;
  // A taken name moves the stamp on by one millisecond. Nothing is reserved, so the caller must
  // list or write the name before asking for another.
  for (int step = 0; step < kMaxSteps; ++step, stamp = stamp.addMSecs(1)) {
    std::u16string name = std::u16string(prefix) + DateTimeToFileStamp(stamp) + u".bmp";
    if (!Listed(NoteFileList, name) && !Listed(CacheNoteList, name) && !FileIn(WorkArea, name) &&
        !FileIn(CacheArea, name))
      return name;
  }
  return std::u16string(prefix) + DateTimeToFileStamp(stamp) + u".bmp";
}

bool IsPlainFileName(std::u16string_view name) {
  return IsPlainOutsideName(name);
}

}  // namespace veltra
