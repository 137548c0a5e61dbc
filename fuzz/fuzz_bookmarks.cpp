// Reads arbitrary bytes as the bookmark files a lesson carries in its
// archive ("Bookmark.dat" records and the "ViewTime.dat" line) and as the
// INI form a web-launched lesson gives them in, the way the player reads
// them when a lesson opens, then stores them as it does when the lesson
// closes. Whatever the bytes: no more bookmarks than whole records (and at
// most kMaxBookmarks), every position a finite number of seconds at or
// after the start, no text longer than its field; what is stored reads
// back as it was stored, and a stored position reads back as the same text.
// The pictures kept beside the records are given to those bookmarks: none
// larger than a note may be, each at a bookmark of its position, and
// stored again they come back to the same bookmarks.
//
// Tags (see FuzzLesson.h): 0 "Bookmark.dat", 1 "ViewTime.dat", 2 the web
// form, 3 "BookmarkPicture.dat"; the control byte picks the code page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "FuzzLesson.h"
#include "FuzzSupport.h"
#include "player/uBookmarkStorage.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;
using namespace veltra::player;
using veltra::fuzz::TFuzzFolder;

#define Check(ok) veltra::fuzz::CheckAt((ok), "fuzz_bookmarks", __LINE__)

constexpr uint8_t kBookmarkTag = 0, kViewTimeTag = 1, kWebTag = 2, kPictureTag = 3;
// A single-byte, a double-byte and the Unicode code page.
constexpr int kCodePages[] = {1252, 949, 65001};

bool SanePos(double seconds) {
  return std::isfinite(seconds) && seconds >= 0;
}

void CheckBookmarks(const std::vector<TBookmark>& bookmarks) {
  Check(bookmarks.size() <= kMaxBookmarks);
  for (const TBookmark& b : bookmarks) {
    Check(SanePos(b.MediaPos));
    for (const std::u16string* text : {&b.Name, &b.MediaPosStr, &b.NoteName})
      Check(text->size() <= TVLTBookmark::kTextLen);
  }
}

// Stored and read again, and once more: the first store cuts what does not
// fit its fields or its code page, after that nothing changes.
void CheckStoredAgain(const std::vector<TBookmark>& read, const std::vector<std::u16string>& notes, int cp) {
  const std::vector<uint8_t> once = BookmarkFileBytes(read, notes, cp);
  Check(once.size() == read.size() * TVLTBookmark::kSize);
  const std::vector<TBookmark> again = ReadBookmarkBytes(once, cp);
  Check(again.size() == read.size());
  for (std::size_t i = 0; i < read.size(); ++i) Check(again[i].MediaPos == read[i].MediaPos);
  const std::vector<uint8_t> twice = BookmarkFileBytes(again, notes, cp);
  Check(twice == once);
  // Each record carries the place of its note in the list, 0 when unlisted.
  TBookmarkStorage store;
  store.LoadRecFromBytes(std::span<const uint8_t>(once));
  store.GoFirst();
  for (std::size_t i = 0; i < read.size(); ++i, store.GoNext()) {
    const auto at = std::find(notes.begin(), notes.end(), read[i].NoteName);
    Check(store.BookmarkInfo().NoteIndex ==
          (at == notes.end() ? 0 : static_cast<int32_t>(at - notes.begin())));
  }
}

void CheckPictures(const std::vector<TBookmark>& bookmarks) {
  for (const TBookmark& b : bookmarks) {
    if (!b.Picture) continue;
    Check(!b.Picture->Image.isNull() && !b.Picture->Png.empty());
    Check(b.Picture->Image.width() <= kMaxReadPictureSide &&
          b.Picture->Image.height() <= kMaxReadPictureSide);
  }
  // Stored and read onto the same records, every picture returns to its
  // bookmark.
  std::vector<TBookmark> again = bookmarks;
  for (TBookmark& b : again) b.Picture.reset();
  AttachBookmarkPictures(again, BookmarkPictureBytes(bookmarks));
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    Check(static_cast<bool>(again[i].Picture) == static_cast<bool>(bookmarks[i].Picture));
    if (again[i].Picture) Check(again[i].Picture->Png == bookmarks[i].Picture->Png);
  }
}

void CheckViewTime(double seconds) {
  Check(SanePos(seconds));
  const std::string text = ViewTimeText(seconds);
  Check(text.size() >= 3 && text.ends_with("\r\n"));
  const double back = ParseViewTime(text);
  Check(SanePos(back));
  Check(std::abs(back - seconds) <= std::abs(seconds) * 1e-14);
  Check(ViewTimeText(back) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltra::fuzz::EnsureGuiApplication("fuzz_bookmarks");
  static const TFuzzFolder sandbox("bookmarks");
  const veltra::fuzz::TTaggedInput input = veltra::fuzz::SplitTagged(data, size);
  const int cp = kCodePages[input.Control % 3];
  const auto chunk = [&](uint8_t tag) {
    const auto it = input.Chunks.find(tag);
    return it == input.Chunks.end() ? std::string() : it->second;
  };

  const std::string records = chunk(kBookmarkTag);
  const fs::path bookmarkFile = sandbox.Path() / kBookmarkFileName;
  std::ofstream(bookmarkFile, std::ios::binary | std::ios::trunc) << records;
  std::vector<TBookmark> bookmarks = ReadBookmarkFile(bookmarkFile, cp);
  Check(bookmarks.size() == std::min(records.size() / TVLTBookmark::kSize, kMaxBookmarks));
  CheckBookmarks(bookmarks);
  // The bookmarks' own notes make the note list, in the order first named,
  // so that some are listed and the one named last is not.
  std::vector<std::u16string> notes;
  for (const TBookmark& b : bookmarks)
    if (std::find(notes.begin(), notes.end(), b.NoteName) == notes.end()) notes.push_back(b.NoteName);
  if (!notes.empty()) notes.pop_back();
  CheckStoredAgain(bookmarks, notes, cp);
  for (const TBookmark& b : bookmarks) (void)NoteNumberText(b.NoteName, notes);

  const fs::path pictureFile = sandbox.Path() / kBookmarkPictureFileName;
  std::ofstream(pictureFile, std::ios::binary | std::ios::trunc) << chunk(kPictureTag);
  AttachBookmarkPictureFile(bookmarks, pictureFile);
  CheckPictures(bookmarks);

  const fs::path viewFile = sandbox.Path() / kViewTimeFileName;
  std::ofstream(viewFile, std::ios::binary | std::ios::trunc) << chunk(kViewTimeTag);
  CheckViewTime(ReadViewTimeFile(viewFile));

  const fs::path webFile = sandbox.Path() / "descriptor.ini";
  std::ofstream(webFile, std::ios::binary | std::ios::trunc) << chunk(kWebTag);
  const std::vector<TBookmark> web = ReadWebBookmarks(webFile);
  CheckBookmarks(web);
  CheckViewTime(ReadWebViewTime(webFile));
  return 0;
}
