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
//
// A bookmark keeps a picture of its note as it stood at the bookmark's
// position. The pictures travel in "BookmarkPicture.dat" beside
// "Bookmark.dat", which keeps its records as they always were: a lesson
// whose bookmarks were stored without pictures still loads them, each
// without a picture.
#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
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

// ---- the bookmarks' pictures

// A picture kept with a bookmark: the note as it stood, and the same as PNG
// (made once, when the picture is taken or read, and stored as it is).
struct TBookmarkPicture {
  QImage Image;
  std::vector<std::uint8_t> Png;
};

// "BookmarkPicture.dat", little-endian: the tag "VBPK", the layout's
// version (32 bits, 1) and the number of pictures (32 bits); then per
// picture, in the order of the bookmarks, its bookmark's position (double),
// the PNG's length (32 bits) and the PNG. Only bookmarks with a picture
// have an entry.
inline constexpr char kBookmarkPictureFileName[] = "BookmarkPicture.dat";
inline constexpr std::uint32_t kBookmarkPictureVersion = 1;

// A kept picture is at most this size: a larger note is scaled down to fit,
// keeping its shape, which is still far more than a thumbnail shows.
inline constexpr int kBookmarkPictureWidth = 800, kBookmarkPictureHeight = 600;
// What a damaged file may claim is refused beyond these: a picture larger
// than a note can be, a PNG longer than such a picture; of a longer file
// only the first kMaxPictureFileBytes are read.
inline constexpr int kMaxReadPictureSide = 4096;
inline constexpr std::uint32_t kMaxPictureBytes = 16u << 20;
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{128} << 20;

// The picture a bookmark keeps of the note bitmap; null for an empty note.
[[nodiscard]] std::shared_ptr<const TBookmarkPicture> BookmarkPictureOf(const QImage& note);

// "BookmarkPicture.dat" of the bookmarks, record numbers in list order.
[[nodiscard]] std::vector<std::uint8_t> BookmarkPictureBytes(const std::vector<TBookmark>& bookmarks);
// Gives the bookmarks (as read from "Bookmark.dat") their pictures from the
// bytes: the pictures at one position go to the bookmarks at that position,
// both in their order, so that records rewritten by a player that does not
// know pictures (a bookmark deleted, one added) keep the pictures of the
// bookmarks that remain; a picture without a bookmark at its position is
// dropped. Damaged or unreadable entries are skipped; a file of another
// tag or version gives no pictures.
void AttachBookmarkPictures(std::vector<TBookmark>& bookmarks, std::span<const std::uint8_t> bytes);
// The same from the file; a missing file gives no pictures.
void AttachBookmarkPictureFile(std::vector<TBookmark>& bookmarks, const std::filesystem::path& file);

// The note number text of a bookmark: its note's place among the lesson's
// notes, counted from 1 as the note list counts, over their number
// ("2 / 5"); "- / 5" for a note the lesson does not have.
[[nodiscard]] std::u16string NoteNumberText(const std::u16string& noteName,
                                            const std::vector<std::u16string>& noteFiles);

}  // namespace veltra::player
