#include "player/uBookmarkStorage.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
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

double SaneMediaPos(double seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

TVLTBookmark BookmarkRecord(const TBookmark& bookmark, int noteIndex, int codePage) {
  TVLTBookmark r;
  r.Name = rec::ShortStringFromText(bookmark.Name, TVLTBookmark::kTextLen, codePage);
  r.MediaPos = bookmark.MediaPos;
  r.MediaPosStr = rec::ShortStringFromText(bookmark.MediaPosStr, TVLTBookmark::kTextLen, codePage);
  r.NoteName = rec::ShortStringFromText(bookmark.NoteName, TVLTBookmark::kTextLen, codePage);
  r.NoteIndex = noteIndex;
  return r;
}

TBookmark BookmarkFromRecord(const TVLTBookmark& record, int codePage) {
  TBookmark b;
  b.Name = rec::TextFromShortString(record.Name, codePage);
  b.MediaPos = SaneMediaPos(record.MediaPos);
  b.MediaPosStr = rec::TextFromShortString(record.MediaPosStr, codePage);
  b.NoteName = rec::TextFromShortString(record.NoteName, codePage);
  return b;
}

std::vector<TBookmark> ReadBookmarkBytes(std::span<const std::uint8_t> bytes, int codePage) {
  const std::size_t whole = std::min(bytes.size() / TVLTBookmark::kSize, kMaxBookmarks);
  TBookmarkStorage store;
  store.LoadRecFromBytes(bytes.first(whole * TVLTBookmark::kSize));
  std::vector<TBookmark> out;
  out.reserve(whole);
  store.GoFirst();
  for (int32_t i = 0; i < store.RecCount(); ++i) {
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
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return ReadBookmarkBytes(bytes, codePage);
}

std::vector<std::uint8_t> BookmarkFileBytes(const std::vector<TBookmark>& bookmarks,
                                            const std::vector<std::u16string>& noteFiles, int codePage) {
  TBookmarkStorage store;
  for (const TBookmark& b : bookmarks) {
    const auto at = std::find(noteFiles.begin(), noteFiles.end(), b.NoteName);
    const int noteIndex = at == noteFiles.end() ? 0 : static_cast<int>(at - noteFiles.begin());
    store.SaveRec(BookmarkRecord(b, noteIndex, codePage));
  }
  const auto bytes = store.Bytes();
  return {bytes.begin(), bytes.end()};
}

std::string ViewTimeText(double seconds) {
  // A point whatever the user's locale: the file travels with the lesson.
  return QString::number(SaneMediaPos(seconds), 'g', 15).toStdString() + "\r\n";
}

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

std::u16string NoteNumberText(const std::u16string& noteName, const std::vector<std::u16string>& noteFiles) {
  const auto at = std::find(noteFiles.begin(), noteFiles.end(), noteName);
  const QString count = QString::number(noteFiles.size());
  if (at == noteFiles.end()) return (QStringLiteral("- / ") + count).toStdU16String();
  return QStringLiteral("%1 / %2").arg(at - noteFiles.begin() + 1).arg(count).toStdU16String();
}

}  // namespace veltra::player
