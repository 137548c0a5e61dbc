/*
 * Adds imported pages to the document and takes them back again. A page is a file in the work
 * folder plus an image in the cache folder, and its name stands in NoteFileList and CacheNoteList;
 * both files are written before either list grows. A separate event record in slot 0 marks where
 * the import begins, and the caller appends it after the pages. The removal functions undo pages
 * by count or by name, deleting the files along with the list entries.
 */
#include "board/import/ImportedPages.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

bool AppendImportedPage(const QImage& page, const std::u16string& name) {
  if (page.isNull() || !IsPlainFileName(name)) return false;
  const fs::path pageFile = fs::path(WorkArea) / fs::path(name);
  const fs::path cacheFile = fs::path(CacheArea) / fs::path(name);
  // Imported pages are opaque: kept without alpha they are written at
  // three quarters of the size, and sooner.
  const QImage opaque = page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
  std::error_code ec;
  // Deletes whatever was written of either file and returns false, so a failed page leaves no file
  // behind and the lists are untouched.
  const auto fail = [&](std::u16string_view what) {
    WriteTrace(u"Import: cannot write the " + std::u16string(what) + u" " + name);
    fs::remove(pageFile, ec);
    fs::remove(cacheFile, ec);
    return false;
  };
  if (!opaque.save(QString::fromStdU16String(pageFile.u16string()), "BMP")) return fail(u"page file");
  if (AppInfo.LogoFile.empty() || !fs::is_regular_file(fs::path(AppInfo.LogoFile), ec)) {
    // Without a logo the cache image is the page file itself.
    if (!fs::copy_file(pageFile, cacheFile, fs::copy_options::overwrite_existing, ec)) return fail(u"cache image");
  } else {
    // The logo goes only into the cache image; the page file stays without it.
    platform::TBitmap32 bmp(opaque.width(), opaque.height());
    const QImage pixels = opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::uint32_t* bits = bmp.Bits();
    if (!bits || pixels.isNull()) return fail(u"cache image");
    // Rows are copied one by one because the two images may pad their rows differently. Stride
    // counts 32-bit pixels here, while memcpy takes bytes: a row 100 pixels wide is 400 bytes.
    for (int y = 0; y < pixels.height(); ++y)
      std::memcpy(bits + y * bmp.Stride(), pixels.constScanLine(y), static_cast<std::size_t>(pixels.width()) * 4);
    DrawLogo(bmp, AppInfo);
    if (!bmp.SaveToFile(cacheFile)) return fail(u"cache image");
  }
  NoteFileList.push_back(name);
  CacheNoteList.push_back(name);
  return true;
}

// Returns null when slot 0 has no event ID left. The list owns the record, so the returned pointer
// holds only while the record stays listed.
TEventMaster* AppendImportRecord(const std::u16string& pageName) {
  const std::optional<uint16_t> id = NextEventID(0);
  if (!id) return nullptr;
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekNoteChange;
  EM->NoteName = RecordName(pageName);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = kNoStrData;
  EM->EventID = *id;
  EM->Scale = 1.0f;
  EM->VScroll = 0;
  EM->HScroll = 0;
  EM->TouchIndex = 0;
  EM->Group = TGUID{};
  // Taken before the move, which leaves EM null.
  TEventMaster* record = EM.get();
  MasterLists[0].push_back(std::move(EM));
  return record;
}

// The record is found by address and never read through the pointer, so one that is no longer
// listed changes nothing.
void RemoveImportRecord(const TEventMaster* record) {
  if (!record) return;
  auto& list = MasterLists[0];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == record) {
      list.erase(it);
      return;
    }
  }
}

// Pages go from the end: with 5 pages and a count of 3, the fifth goes and then the fourth. A
// negative count counts as 0.
void RemovePagesAfter(int count) {
  const auto keep = static_cast<std::size_t>(std::max(count, 0));
  const auto drop = [&](std::vector<std::u16string>& list, const std::u16string& folder) {
    while (list.size() > keep) {
      // Copied, because pop_back destroys the string in the list.
      const std::u16string name = list.back();
      list.pop_back();
      if (!IsPlainFileName(name)) continue;
      std::error_code ec;
      fs::remove(fs::path(folder) / fs::path(name), ec);
    }
  };
  drop(NoteFileList, WorkArea);
  drop(CacheNoteList, CacheArea);
}

void RemoveImportedPages(const std::vector<std::u16string>& names) {
  const auto drop = [](std::vector<std::u16string>& list, const std::u16string& folder,
                       const std::u16string& name) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end()) return;
    list.erase(it);
    // A name that is not a plain file name leaves the list, but no file is deleted for it.
    if (!IsPlainFileName(name)) return;
    std::error_code ec;
    fs::remove(fs::path(folder) / fs::path(name), ec);
  };
  for (const std::u16string& name : names) {
    drop(NoteFileList, WorkArea, name);
    drop(CacheNoteList, CacheArea, name);
  }
}

std::uintmax_t FreeDiskSpace(const fs::path& folder) {
  std::error_code ec;
  const fs::space_info space = fs::space(folder, ec);
  // A failed query reads as unlimited space, so it is not mistaken for a full disk.
  if (ec) return std::numeric_limits<std::uintmax_t>::max();
  return space.available;
}

fs::path MakeImportFolder(std::string_view prefix) {
  if (TempPath.empty()) return {};
  std::string pattern = (fs::path(TempPath) / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen letters over the six X's in place, so the pattern holds the real
  // folder name afterwards.
  if (!::mkdtemp(pattern.data())) return {};
  return fs::path(pattern);
}

bool IsFileDirectlyIn(const std::u16string& file, const std::u16string& folder) {
  if (file.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path f(file);
  // symlink_status does not follow links, so a link to a regular file is refused.
  if (!f.is_absolute() || !fs::is_regular_file(fs::symlink_status(f, ec))) return false;
  // Both folders are resolved before comparing, so different spellings of one folder match, while
  // a file in a subfolder does not.
  const fs::path parent = fs::canonical(f.parent_path(), ec);
  if (ec) return false;
  const fs::path base = fs::canonical(fs::path(folder), ec);
  return !ec && parent == base;
}

}  // namespace veltra
