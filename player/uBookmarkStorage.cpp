/*
 * Converts bookmarks, the last view time and the bookmarks' pictures between memory and their
 * stored forms. Record files pass through ReadBookmarkFile, ReadBookmarkBytes and
 * BookmarkFromRecord; on the way out BookmarkFileBytes builds the bytes and leaves writing them to
 * the caller. Pictures are stored apart from the records and find their bookmarks by media
 * position, so they can be attached only after the bookmarks are loaded. No state is kept between
 * calls. Input may be damaged: counts and sizes are capped, and what cannot be read becomes an
 * empty list, a position of 0 or a missing picture.
 */
#include "player/uBookmarkStorage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/IniFile.h"
#include "shared/RecordCodec.h"

namespace veltra::player {

namespace {

std::u16string CutTo(std::u16string text, std::size_t units) {
  if (text.size() > units) text.resize(units);
  return text;
}

}  // namespace

// Negative values, infinities and NaN become 0. NaN matters most: it equals nothing, itself
// included, so a bookmark holding it could never be matched with its picture.
double SaneMediaPos(double seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// The position is stored as it is and checked only on reading. The picture has no place in the
// record. Reading needs the same code page, or the texts come back changed.
TVLTBookmark BookmarkRecord(const TBookmark& bookmark, int noteIndex, int codePage) {
  TVLTBookmark r;
  r.Name = rec::ShortStringFromText(bookmark.Name, TVLTBookmark::kTextLen, codePage);
  r.MediaPos = bookmark.MediaPos;
  r.MediaPosStr = rec::ShortStringFromText(bookmark.MediaPosStr, TVLTBookmark::kTextLen, codePage);
  r.NoteName = rec::ShortStringFromText(bookmark.NoteName, TVLTBookmark::kTextLen, codePage);
  r.NoteIndex = noteIndex;
  return r;
}

// The record's NoteIndex is dropped: in memory a bookmark knows its note by name. Its picture
// stays unset until one is attached.
TBookmark BookmarkFromRecord(const TVLTBookmark& record, int codePage) {
  TBookmark b;
  b.Name = rec::TextFromShortString(record.Name, codePage);
  b.MediaPos = SaneMediaPos(record.MediaPos);
  b.MediaPosStr = rec::TextFromShortString(record.MediaPosStr, codePage);
  b.NoteName = rec::TextFromShortString(record.NoteName, codePage);
  return b;
}

std::vector<TBookmark> ReadBookmarkBytes(std::span<const std::uint8_t> bytes, int codePage) {
  // The division drops an incomplete record at the end, so bytes for three and a half records give
  // 3; the cap then limits what a huge input can make the loop do.
  const std::size_t whole = std::min(bytes.size() / TVLTBookmark::kSize, kMaxBookmarks);
  TBookmarkStorage store;
  store.LoadRecFromBytes(bytes.first(whole * TVLTBookmark::kSize));
  std::vector<TBookmark> out;
  out.reserve(whole);
  store.GoFirst();
  for (int32_t i = 0; i < store.RecCount(); ++i) {
    // BookmarkInfo reads the record at the store's cursor, so the loop needs GoFirst before it and
    // one GoNext per round.
    out.push_back(BookmarkFromRecord(store.BookmarkInfo(), codePage));
    store.GoNext();
  }
  return out;
}

std::vector<TBookmark> ReadBookmarkFile(const std::filesystem::path& file, int codePage) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(kMaxBookmarks * TVLTBookmark::kSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer puts the stream in a failed state, but gcount still tells how
  // many bytes arrived, so the buffer is cut to that instead of checking the stream.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return ReadBookmarkBytes(bytes, codePage);
}

std::vector<std::uint8_t> BookmarkFileBytes(const std::vector<TBookmark>& bookmarks,
                                            const std::vector<std::u16string>& noteFiles, int codePage) {
  TBookmarkStorage store;
  for (const TBookmark& b : bookmarks) {
    const auto at = std::find(noteFiles.begin(), noteFiles.end(), b.NoteName);
    // A note that is not in the list gets index 0, the same as the first note. ReadBookmarkBytes
    // is not misled, as it goes by the name.
    const int noteIndex = at == noteFiles.end() ? 0 : static_cast<int>(at - noteFiles.begin());
    store.SaveRec(BookmarkRecord(b, noteIndex, codePage));
  }
  const auto bytes = store.Bytes();
  return {bytes.begin(), bytes.end()};
}

// Ends in one line break and uses up to 15 significant digits: 12.5 gives "12.5", a negative
// position gives "0".
std::string ViewTimeText(double seconds) {
  // A point whatever the user's locale: the file travels with the lesson.
  return QString::number(SaneMediaPos(seconds), 'g', 15).toStdString() + "\r\n";
}

// Takes the first line, trims blanks and accepts a comma as the decimal sign: " 12,5 " gives 12.5.
// The whole line must be a number, so "12.5s" gives 0, and so does "1,234.5", which turns into
// "1.234.5".
double ParseViewTime(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  std::string line(text.substr(0, end));
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  std::replace(line.begin(), line.end(), ',', '.');
  double value = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc() || ptr != line.data() + line.size()) return 0;
  // from_chars also accepts words such as "inf" and "nan", and a minus sign; these end as 0 here.
  return SaneMediaPos(value);
}

double ReadViewTimeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  // One short line; a longer file is not a position.
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return ParseViewTime(text);
}

std::vector<TBookmark> ReadWebBookmarks(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  const platform::TIniFile ini(file);
  // The count comes from the file, so a negative one is raised to 0 and a huge one cut to the cap.
  // Sections are numbered from 1, and a missing one still yields a bookmark, with position 0 and
  // empty texts.
  const int count =
      std::clamp(ini.ReadInteger(u"bookmark_Info", u"count", 0), 0, static_cast<int>(kMaxBookmarks));
  std::vector<TBookmark> out;
  for (int i = 1; i <= count; ++i) {
    const std::u16string section = u"bookmark" + QString::number(i).toStdU16String();
    TBookmark b;
    b.MediaPos = SaneMediaPos(
        ParseViewTime(QString::fromStdU16String(ini.ReadString(section, u"MediaPos", u"0")).toStdString()));
    b.MediaPosStr = CutTo(ini.ReadString(section, u"MediaPosStr", u""), TVLTBookmark::kTextLen);
    b.NoteName = CutTo(ini.ReadString(section, u"NoteName", u""), TVLTBookmark::kTextLen);
    out.push_back(std::move(b));
  }
  return out;
}

double ReadWebViewTime(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  const platform::TIniFile ini(file);
  return ParseViewTime(
      QString::fromStdU16String(ini.ReadString(u"contents_Info", u"ViewTime", u"0")).toStdString());
}

// ---- the bookmarks' pictures

namespace {

constexpr char kPictureTag[4] = {'V', 'B', 'P', 'K'};
// An entry is 8 bytes of position and 4 of length, followed by that many bytes of PNG.
constexpr std::size_t kPictureHeaderSize = 12;  // tag, version, count
constexpr std::size_t kPictureEntrySize = 12;   // position, length

// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Stores the exact bits of the value, so a position read back compares equal to the one written;
// the matching in AttachBookmarkPictures depends on that.
void PutF64(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}
// Does no bounds check: the caller makes sure that 4 bytes follow the offset, and 8 for F64At.
std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}
double F64At(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[at + static_cast<std::size_t>(i)];
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return v;
}

// The picture of PNG bytes from a file; null for what is no PNG of a sane
// size. The size is read from the PNG's header before any pixels are.
std::shared_ptr<const TBookmarkPicture> PictureFromPng(std::span<const std::uint8_t> png) {
  QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  QImageReader reader(&buffer, "png");
  // Keeps the reader to the PNG format named above, so bytes of another image type are refused
  // instead of being recognised by their content.
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > kMaxReadPictureSide ||
      size.height() > kMaxReadPictureSide)
    return nullptr;
  QImage image;
  if (!reader.read(&image) || image.isNull() || image.size() != size) return nullptr;
  // Kept as the same bytes: storing it again writes what was read.
  auto picture = std::make_shared<TBookmarkPicture>();
  picture->Image = image.convertToFormat(QImage::Format_RGB32);
  picture->Png.assign(png.begin(), png.end());
  return picture;
}

}  // namespace

// Only shrinks, never enlarges, and keeps the proportions: a note of twice the allowed width and
// exactly the allowed height comes out at half its size both ways. Null if there is no image or
// the encoding fails.
std::shared_ptr<const TBookmarkPicture> BookmarkPictureOf(const QImage& note) {
  if (note.isNull() || note.width() < 1 || note.height() < 1) return nullptr;
  QImage image = note.convertToFormat(QImage::Format_RGB32);
  if (image.width() > kBookmarkPictureWidth || image.height() > kBookmarkPictureHeight)
    image = image.scaled(kBookmarkPictureWidth, kBookmarkPictureHeight, Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return nullptr;
  auto picture = std::make_shared<TBookmarkPicture>();
  picture->Image = std::move(image);
  picture->Png.assign(png.begin(), png.end());
  return picture;
}

std::vector<std::uint8_t> BookmarkPictureBytes(const std::vector<TBookmark>& bookmarks) {
  std::vector<std::uint8_t> out(kPictureTag, kPictureTag + 4);
  PutU32(out, kBookmarkPictureVersion);
  const std::size_t countAt = out.size();
  PutU32(out, 0);
  std::uint32_t count = 0;
  for (const TBookmark& b : bookmarks) {
    const TBookmarkPicture* p = b.Picture.get();
    // Bookmarks without a usable picture write no entry, so the count is known only after the loop
    // and is filled in over the zero. Of three bookmarks with the middle one lacking a picture,
    // two entries are written.
    if (!p || p->Png.empty() || p->Png.size() > kMaxPictureBytes) continue;
    PutF64(out, b.MediaPos);
    PutU32(out, static_cast<std::uint32_t>(p->Png.size()));
    out.insert(out.end(), p->Png.begin(), p->Png.end());
    ++count;
  }
  for (int i = 0; i < 4; ++i)
    out[countAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
  return out;
}

void AttachBookmarkPictures(std::vector<TBookmark>& bookmarks, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPictureHeaderSize || !std::equal(kPictureTag, kPictureTag + 4, bytes.begin()) ||
      U32At(bytes, 4) != kBookmarkPictureVersion)
    return;
  // No more entries than bookmarks can take, whatever the count says.
  const std::uint32_t count =
      std::min<std::uint32_t>(U32At(bytes, 8), static_cast<std::uint32_t>(kMaxBookmarks));
  // The pictures at one position, in file order, go to the bookmarks at
  // that position, in list order: a picture whose bookmark is gone goes
  // nowhere, or to another bookmark of the same moment, whose note was the
  // same.
  std::vector<bool> taken(bookmarks.size(), false);
  std::size_t at = kPictureHeaderSize;
  // The subtraction cannot wrap below zero: the header check and the length check keep the offset
  // within the data.
  for (std::uint32_t n = 0; n < count && bytes.size() - at >= kPictureEntrySize; ++n) {
    const double pos = F64At(bytes, at);
    const std::uint32_t length = U32At(bytes, at + 8);
    at += kPictureEntrySize;
    if (length > bytes.size() - at) return;  // cut short: nothing after this is whole
    const auto png = bytes.subspan(at, length);
    at += length;
    // Takes the first free bookmark with exactly this position. With two bookmarks at 5.0 and two
    // pictures at 5.0, the first picture goes to the first and the second to the second.
    std::size_t owner = 0;
    while (owner < bookmarks.size() && (taken[owner] || bookmarks[owner].MediaPos != pos)) ++owner;
    if (owner == bookmarks.size()) continue;
    // Marked before the picture is decoded, so one that turns out unreadable still uses up its
    // bookmark and the next picture does not slip into its place.
    taken[owner] = true;
    if (length <= kMaxPictureBytes) bookmarks[owner].Picture = PictureFromPng(png);
  }
}

void AttachBookmarkPictureFile(std::vector<TBookmark>& bookmarks, const std::filesystem::path& file) {
  if (bookmarks.empty()) return;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // Only what the cap allows is read; the entries beyond it are dropped.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, kMaxPictureFileBytes)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  // If the cap cut the file inside an entry, the parser stops there and the pictures before it
  // stay attached.
  AttachBookmarkPictures(bookmarks, bytes);
}

// Numbers count from 1: the third of twelve notes gives "3 / 12", and a name not in the list gives
// "- / 12".
std::u16string NoteNumberText(const std::u16string& noteName, const std::vector<std::u16string>& noteFiles) {
  const auto at = std::find(noteFiles.begin(), noteFiles.end(), noteName);
  const QString count = QString::number(noteFiles.size());
  if (at == noteFiles.end()) return (QStringLiteral("- / ") + count).toStdU16String();
  return QStringLiteral("%1 / %2").arg(at - noteFiles.begin() + 1).arg(count).toStdU16String();
}

}  // namespace veltra::player
