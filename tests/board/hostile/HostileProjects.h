// Project files of the shapes a hostile or damaged file takes, made by hand
// for the hostile-input tests and the open benchmark: many objects, one page
// listed again and again, pages that are tiny tall pictures, and an archive
// that inflates to gigabytes of zeros from a couple of megabytes. Nothing
// here asserts; the tests and the benchmark check what the board makes of
// these files.
#pragma once

#include <zlib.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "platform/Archive.h"
#include "shared/RecordLayout.h"
#include "shared/uEvent_43.h"
#include "shared/uProjectHeader.h"

namespace veltra::test::hostile {

namespace fs = std::filesystem;

using TMembers = std::map<std::string, std::string>;

inline const std::string kPageStem = "w_240102120000000";

template <typename Info>
std::string Bytes(const Info& info) {
  const auto bytes = rec::EncodeRecord(info);
  return std::string(bytes.begin(), bytes.end());
}

inline std::string Jpeg(int w, int h, QColor color = Qt::white) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes.toStdString();
}

// "VLP.dat" of a current project with that many pages.
inline std::string Header(int pages) {
  TProjectHeader h;
  h.Version = "4.3.0.23";
  h.NoteCount = pages;
  const auto bytes = EncodeProjectHeader(h);
  return std::string(bytes.begin(), bytes.end());
}

// A project of one page of pageW x pageH holding `count` line objects in
// slot 0: master i and detail i share the EventID i mod 65536, as a slot
// that ran past 65,536 events would have them, so every master must find
// the first detail of its EventID among all of them.
inline TMembers ManyObjects(int count, int pageW = 64, int pageH = 48) {
  TMembers m;
  m["VLP.dat"] = Header(1);
  m["Notes.inx"] = kPageStem + ".jpg\r\n";
  m["StrData.dat"] = "";
  m[kPageStem + ".jpg"] = Jpeg(pageW, pageH);
  std::string masters, details;
  masters.reserve(static_cast<std::size_t>(count) * TEMInfo::kSize);
  details.reserve(static_cast<std::size_t>(count) * TEDInfo::kSize);
  for (int i = 0; i < count; ++i) {
    TEventMaster EM;
    EM.Kind = TEventKind::ekLine;
    EM.NoteName = std::u16string(kPageStem.begin(), kPageStem.end());
    EM.EventID = static_cast<uint16_t>(i & 0xFFFF);
    masters += Bytes(ToInfo(EM, 1252));
    TEventDetail D;
    D.EventID = EM.EventID;
    const int x = i % pageW, y = (i / pageW) % pageH;
    D.osP = D.msP = {x, y};
    D.oeP = D.meP = {x + 1, y};
    D.OriginRF = D.BoundRF = {x, y, 1, 1};
    D.PenColor = 0x000000FF;
    D.PenWidth = 1;
    D.Transparent = 255;
    D.NoteWidth = static_cast<uint16_t>(pageW);
    D.NoteHeight = static_cast<uint16_t>(pageH);
    details += Bytes(ToInfo(D));
  }
  m["EM_0.dat"] = std::move(masters);
  m["ED_0.dat"] = std::move(details);
  return m;
}

// A project whose page list names its one page `times` times.
inline TMembers RepeatedPage(int times) {
  TMembers m;
  m["VLP.dat"] = Header(times);
  m["StrData.dat"] = "";
  m[kPageStem + ".jpg"] = Jpeg(320, 200);
  std::string notes;
  for (int i = 0; i < times; ++i) notes += kPageStem + ".jpg\r\n";
  m["Notes.inx"] = std::move(notes);
  return m;
}

// A project of `pages` pages, each a w x h picture.
inline TMembers PicturePages(int pages, int w, int h) {
  TMembers m;
  m["VLP.dat"] = Header(pages);
  m["StrData.dat"] = "";
  const std::string picture = Jpeg(w, h, Qt::blue);
  std::string notes;
  for (int i = 0; i < pages; ++i) {
    const std::string name = "p_2401021200" + std::to_string(10000 + i) + ".jpg";
    m[name] = picture;
    notes += name + "\r\n";
  }
  m["Notes.inx"] = std::move(notes);
  return m;
}

// Packs the members as the board packs a project, but at the fastest
// level (record files of repeated records take seconds at the board's);
// throws when it cannot.
inline void Pack(const TMembers& members, const fs::path& folder, const fs::path& archive) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : members) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  platform::TZipAddOptions options = DocumentZipOptions();
  options.AddCompLevel = 1;
  const platform::TZipResult packed = platform::PackFolder(folder, archive, options);
  if (!packed.Ok()) throw std::runtime_error(packed.Error);
}

// A ZIP archive of the members (stored as they are) and a last deflated
// member "bomb.dat" of `zeros` zero bytes (below 4 GiB), every size declared
// truthfully. The deflate stream is one fully flushed block of a million
// zeros repeated: about a kilobyte per megabyte, so two billion zeros take
// under two megabytes.
inline void WriteZipBomb(const fs::path& archive, std::uint32_t zeros, const TMembers& members = {}) {
  constexpr std::uint32_t kBlock = 1'000'000;
  const std::string zeroBlock(kBlock, '\0');
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  auto run = [&](const std::string& in, int flush) {
    std::string out(in.size() / 2 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  const std::string block = run(zeroBlock, Z_FULL_FLUSH);
  const std::uint32_t blocks = zeros / kBlock, rest = zeros % kBlock;
  const std::string tail =
      (rest ? run(std::string(rest, '\0'), Z_FULL_FLUSH) : std::string()) + run({}, Z_FINISH);
  deflateEnd(&z);

  const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeroBlock.data()), kBlock);
  uLong bombCrc = 0;
  for (std::uint32_t i = 0; i < blocks; ++i) bombCrc = crc32_combine(bombCrc, blockCrc, kBlock);
  if (rest)
    bombCrc = crc32_combine(bombCrc, crc32(0, reinterpret_cast<const Bytef*>(zeroBlock.data()), rest), rest);
  const std::uint64_t bombCompressed = std::uint64_t{blocks} * block.size() + tail.size();

  struct TEntry {
    std::string Name;
    std::uint32_t Crc, Compressed, Size, Offset;
    bool Deflated;
  };
  std::vector<TEntry> entries;
  std::ofstream file(archive, std::ios::binary | std::ios::trunc);
  std::uint64_t offset = 0;
  std::string out;
  auto u16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF), out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto common = [&](const TEntry& e) {
    u16(20), u16(0), u16(e.Deflated ? 8 : 0), u16(0), u16(0x21);  // needs 2.0, no flags, 1980-01-01
    u32(e.Crc), u32(e.Compressed), u32(e.Size);
    u16(static_cast<std::uint32_t>(e.Name.size())), u16(0);
  };
  auto flush = [&] {
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    offset += out.size();
    out.clear();
  };
  auto local = [&](const TEntry& e) {
    u32(0x04034b50);
    common(e);
    out += e.Name;
    flush();
  };
  for (const auto& [name, bytes] : members) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const TEntry e{name,
                   static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), size)),
                   size,
                   size,
                   static_cast<std::uint32_t>(offset),
                   false};
    local(e);
    out += bytes;
    flush();
    entries.push_back(e);
  }
  const TEntry bomb{
      "bomb.dat", static_cast<std::uint32_t>(bombCrc), static_cast<std::uint32_t>(bombCompressed),
      zeros,      static_cast<std::uint32_t>(offset),  true};
  local(bomb);
  for (std::uint32_t i = 0; i < blocks; ++i)
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
  file.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  offset += bombCompressed;
  entries.push_back(bomb);

  const std::uint64_t directoryAt = offset;
  for (const TEntry& e : entries) {
    u32(0x02014b50);
    u16((3 << 8) | 20);
    common(e);
    u16(0), u16(0), u16(0), u32(0100644u << 16), u32(e.Offset);  // comment, disk, internal, external, offset
    out += e.Name;
  }
  const auto directorySize = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint32_t>(entries.size());
  u32(0x06054b50), u16(0), u16(0), u16(count), u16(count), u32(directorySize);
  u32(static_cast<std::uint32_t>(directoryAt)), u16(0);
  flush();
  if (!file) throw std::runtime_error("cannot write the bomb");
}

}  // namespace veltra::test::hostile
