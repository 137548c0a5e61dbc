// uBookmarkStorage: how the bookmarks and the last viewing position of a
// lesson are kept. A local lesson carries them inside its archive as
// "Bookmark.dat" (fixed 780-byte records, TBookmarkStorage) and
// "ViewTime.dat" (one line of text); a web-launched lesson reads them from
// its descriptor's INI form. The main window loads them when a lesson opens
// and stores them when it is closed; nothing here touches a window.
//
// What is read is outside input: a record file of any size gives at most
// kMaxBookmarks bookmarks from its whole records (a trailing part is
// ignored), strings never run past their fields, and a position that is no
// finite number of seconds at or after the start reads as the start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "player/uPub.h"
#include "shared/RecordLayout.h"
#include "shared/RecordStorage.h"

namespace veltra::player {

// One bookmark as "Bookmark.dat" holds it: 8-bit strings in the code page of
// the language in use.
struct TVLTBookmark {
  std::string Name;
  double MediaPos = 0;
  std::string MediaPosStr;
  std::string NoteName;
  std::int32_t NoteIndex = 0;  // written as the note's position; never read

  static constexpr std::size_t kSize = 780;
  static constexpr std::size_t kTextLen = 255;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{
        Field<&TVLTBookmark::Name, ShortString<kTextLen>>{0}, Field<&TVLTBookmark::MediaPos>{256},
        Field<&TVLTBookmark::MediaPosStr, ShortString<kTextLen>>{264},
        Field<&TVLTBookmark::NoteName, ShortString<kTextLen>>{520}, Field<&TVLTBookmark::NoteIndex>{776}};
  }
  friend bool operator==(const TVLTBookmark&, const TVLTBookmark&) = default;
};
static_assert(rec::RecordIsPacked<TVLTBookmark>() && TVLTBookmark::kSize == 780);

// The record store of "Bookmark.dat".
class TBookmarkStorage : public TRecordStorage<TVLTBookmark> {
 public:
  TVLTBookmark& BookmarkInfo() { return Buffer(); }
  const TVLTBookmark& BookmarkInfo() const { return Buffer(); }
};

inline constexpr char kBookmarkFileName[] = "Bookmark.dat";
inline constexpr char kViewTimeFileName[] = "ViewTime.dat";

// More bookmarks than anyone sets by hand; a file claiming more is damaged.
inline constexpr std::size_t kMaxBookmarks = 10000;

// A position read from a file as a media position: the start for anything
// that is not a finite number at or after it.
[[nodiscard]] double SaneMediaPos(double seconds);

// The record of a bookmark and back, texts in the code page (cut to 255
// bytes without splitting a character).
[[nodiscard]] TVLTBookmark BookmarkRecord(const TBookmark& bookmark, int noteIndex, int codePage);
[[nodiscard]] TBookmark BookmarkFromRecord(const TVLTBookmark& record, int codePage);

// The bookmarks of "Bookmark.dat" bytes, in file order.
[[nodiscard]] std::vector<TBookmark> ReadBookmarkBytes(std::span<const std::uint8_t> bytes, int codePage);
// The bookmarks of a "Bookmark.dat" file (none when it cannot be read); only
// the first kMaxBookmarks records are read from disk.
[[nodiscard]] std::vector<TBookmark> ReadBookmarkFile(const std::filesystem::path& file, int codePage);
// "Bookmark.dat" of the bookmarks, each record with its note's place in
// noteFiles (0 when it has none there).
[[nodiscard]] std::vector<std::uint8_t> BookmarkFileBytes(const std::vector<TBookmark>& bookmarks,
                                                          const std::vector<std::u16string>& noteFiles,
                                                          int codePage);

// "ViewTime.dat": one line, the position in seconds with a decimal point
// (up to 15 significant digits), ended by CR LF. Reading takes the first
// line, with a point or a comma as the decimal separator; anything else
// reads as 0.
[[nodiscard]] std::string ViewTimeText(double seconds);
[[nodiscard]] double ParseViewTime(std::string_view text);
[[nodiscard]] double ReadViewTimeFile(const std::filesystem::path& file);

// The web form: bookmarks of sections "bookmark1".."bookmark<count>" and the
// position "ViewTime" of "contents_Info"; a missing file gives none and 0.
[[nodiscard]] std::vector<TBookmark> ReadWebBookmarks(const std::filesystem::path& file);
[[nodiscard]] double ReadWebViewTime(const std::filesystem::path& file);

// The note number text of a bookmark: its note's place among the lesson's
// notes, counted from 1 as the note list counts, over their number
// ("2 / 5"); "- / 5" for a note the lesson does not have.
[[nodiscard]] std::u16string NoteNumberText(const std::u16string& noteName,
                                            const std::vector<std::u16string>& noteFiles);

}  // namespace veltra::player
