/*
 * Builds test contents: binary headers written at fixed byte offsets, whole lessons as a map from
 * member name to bytes, zip archives, and short media made by running ffmpeg. The Put helpers
 * write into a string already filled with zeros to its full size and do not grow it. Lesson43Files
 * sorts the events by time and numbers them, and that number ties the records of the member files
 * together. PackContents turns a finished map into an archive, while WriteRawArchive goes to
 * libzip directly.
 */
#include "support/ContentsFixtures.h"

#include "platform/Bitmap32.h"
#include "shared/records/RecordFixture.h"

#include "platform/Archive.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QProcess>

#include <algorithm>
#include <bit>
#include <cstring>

namespace veltra::test {

namespace {

// Lowest byte first, whatever the machine's own order: 320 is 0x140 and becomes 40 01 00 00. The
// cast to unsigned gives a negative value its two's complement bytes.
void PutI32(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

void PutF64(std::string& b, std::size_t at, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void PutShort(std::string& b, std::size_t at, std::size_t maxLen, const std::string& text) {
  const std::size_t n = std::min(maxLen, text.size());
  b[at] = static_cast<char>(n);
  std::memcpy(&b[at + 1], text.data(), n);
}

// Two bytes a unit, low byte first, with no length: a shorter text ends at the zeros already in
// the buffer, and one that fills the field has no terminator.
void PutWide(std::string& b, std::size_t at, std::size_t units, const std::u16string& text) {
  for (std::size_t i = 0; i < units && i < text.size(); ++i) {
    b[at + 2 * i] = static_cast<char>(text[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
}

std::string MakeMedia(const std::string& name, const QStringList& arguments) {
  const auto file = FreshDir("media-" + name) / name;
  QProcess ffmpeg;
  QStringList all{"-v", "error", "-y"};
  all << arguments << QString::fromStdString(file.string());
  ffmpeg.start("ffmpeg", all);
  const bool done = ffmpeg.waitForFinished(60000);
  EXPECT_TRUE(done && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
  return ReadFile(file);
}

}  // namespace

std::string OldHeaderBytes(const OldHeader& h) {
  // Bytes that no field writes stay zero, such as 52 to 159 between the title, with its length
  // byte at 1, and the version.
  std::string b(528, '\0');
  b[0] = static_cast<char>(h.MediaKind);
  PutShort(b, 1, 50, h.Title);
  PutShort(b, 160, 20, h.Version);
  PutI32(b, 184, 320);
  PutI32(b, 188, 240);
  PutI32(b, 192, h.NoteWidth);
  PutI32(b, 196, h.NoteHeight);
  PutI32(b, 200, h.NoteBColor);
  PutShort(b, 204, 255, h.LogoFile);
  PutI32(b, 460, h.LogoTrans);
  PutI32(b, 464, h.LogoPos);
  PutI32(b, 468, h.StartNote);
  PutI32(b, 472, 77);
  return b;
}

std::string BoardHeaderBytes(const BoardHeader& h) {
  std::string b(851, '\0');
  b[0] = static_cast<char>(h.MediaKind);
  PutWide(b, 1, 50, h.Title);
  PutF64(b, 141, h.SaveDate);
  PutWide(b, 157, 50, h.Text157);
  PutF64(b, 257, h.MediaDuration);
  PutWide(b, 265, 20, h.Version);
  PutI32(b, 305, h.VideoWidth);
  PutI32(b, 309, h.VideoHeight);
  PutI32(b, 313, h.FormWidth);
  PutI32(b, 317, h.FormHeight);
  PutI32(b, 321, h.NoteColor);
  // The fields here lie end to end without alignment: 255 units from 325 take 510 bytes, so the
  // next integer starts at 835.
  PutWide(b, 325, 255, h.LogoFile);
  PutI32(b, 835, h.LogoTrans);
  PutI32(b, 839, h.LogoPos);
  PutI32(b, 843, h.StartNote);
  PutI32(b, 847, h.StartEventIndex);
  return b;
}

std::filesystem::path PackContents(const std::string& archiveName, const Files& files) {
  const auto folder = FreshDir("pack-" + archiveName);
  for (const auto& [name, data] : files) WriteFile(folder / name, data);
  const auto archive = TempDir() / "contents" / archiveName;
  std::filesystem::create_directories(archive.parent_path());
  const auto packed = platform::PackFolder(folder, archive, platform::TZipAddOptions{});
  EXPECT_TRUE(packed.Ok()) << packed.Error;
  std::filesystem::remove_all(folder);
  return archive;
}

std::filesystem::path WriteRawArchive(const std::string& archiveName, const std::vector<RawEntry>& entries) {
  const auto archive = TempDir() / "contents" / archiveName;
  std::filesystem::create_directories(archive.parent_path());
  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(za, nullptr);
  if (!za) return archive;
  for (const auto& e : entries) {
    // With the last argument 0 libzip neither copies nor frees the buffer and reads it in
    // zip_close, so the entries must live until then; e refers to the caller's vector, not to a
    // copy.
    zip_source_t* s = zip_source_buffer(za, e.Data.data(), e.Data.size(), 0);
    const zip_int64_t i = zip_file_add(za, e.Name.c_str(), s, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(i, 0) << e.Name << ": " << zip_strerror(za);
    if (e.Symlink && i >= 0) {
      // Unix keeps the file mode in the upper 16 bits: octal 120777 is a symbolic link with mode
      // 777, and the entry's Data is then the link's target.
      EXPECT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                                 (0120777u) << 16),
                0);
    }
  }
  EXPECT_EQ(zip_close(za), 0);
  return archive;
}

Files Contents43(const BoardHeader& header, const std::string& media) {
  Files files;
  files["VLT.dat"] = BoardHeaderBytes(header);
  files["Notes.inx"] = "240101120000000.jpg\r\n";
  files["240101120000000.jpg"] = "not really a picture";
  files["StrData.dat"] = "";
  files["EM_0.dat"] = std::string(40, '\0');
  if (header.MediaKind == 1) files["$Audio.wma"] = media;
  if (header.MediaKind == 2) files["$Video.wmv"] = media;
  return files;
}

namespace {

// files[name] starts as an empty string on first use, so records follow one another in the order
// of the calls, with nothing between them.
void AppendRecord(Files& files, const std::string& name, const RecordBuilder& b) { files[name] += b.Bytes(); }

}  // namespace

std::string LessonMedia(std::uint8_t mediaKind, double seconds) {
  const QString length = QString::number(seconds, 'f', 3);
  if (mediaKind == 2)
    return MakeMedia("lesson.wmv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + length, "-f",
                                    "lavfi", "-i", "sine=duration=" + length, "-c:v", "wmv2", "-b:v", "300k", "-c:a",
                                    "wmav2", "-ac", "2"});
  return MakeMedia("lesson.wma", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length,
                                  "-ac", "2", "-c:a", "wmav2", "-b:a", "64k"});
}

Files Lesson43Files(const Lesson43& lesson) {
  constexpr int kStartRec = 29, kNoteChange = 1, kImage = 2, kFree = 3;
  constexpr int kDown = 1, kMove = 2, kUp = 3;
  BoardHeader header;
  header.MediaKind = lesson.MediaKind;
  header.FormWidth = lesson.NoteWidth;
  header.FormHeight = lesson.NoteHeight;
  header.MediaDuration = lesson.Seconds;
  header.LogoFile.clear();
  Files files;
  files["VLT.dat"] = BoardHeaderBytes(header);
  std::string texts;
  for (const auto& p : lesson.Pictures) {
    // The line order here is the picture's index, which its master record later carries in
    // StrData; both run over lesson.Pictures.
    texts += p.File + "\r\n";
    files[p.File] = p.Bytes;
  }
  files["StrData.dat"] = texts;
  std::string list;
  for (const auto& n : lesson.Notes) list += n + ".jpg\r\n";
  files["Notes.inx"] = list;
  // White note pictures, JPEG as the board keeps them.
  {
    const auto dir = FreshDir("lesson-notes");
    platform::TBitmap32 white(lesson.NoteWidth, lesson.NoteHeight);
    white.Clear(0xFFFFFFFF);
    for (const auto& n : lesson.Notes) {
      const auto file = dir / (n + ".jpg");
      EXPECT_TRUE(white.SaveToFile(file));
      files[n + ".jpg"] = ReadFile(file);
    }
  }
  int id = 0;
  const auto master = [&](float pos, int kind, int eventId, const std::string& note, int strData) {
    RecordBuilder b(EMLayout(21));
    b.Float("MediaPos", pos).Int("Kind", kind).Int("StrData", strData).Int("EventID", eventId);
    b.Int("TouchIndex", 0).Str("NoteName", note);
    AppendRecord(files, "EM_0.dat", b);
  };
  // The masters in time order: the start, the note changes and the strokes.
  struct TItem {
    float Pos;
    int Kind;
    const LessonStroke* Stroke;
    std::string Note;
    int Picture = -1;
  };
  std::vector<TItem> items{{0, kStartRec, nullptr, lesson.Notes.front()}};
  for (const auto& c : lesson.NoteChanges) items.push_back({c.Pos, kNoteChange, nullptr, c.Note});
  for (const auto& s : lesson.Strokes) items.push_back({s.Start, kFree, &s, s.Note});
  for (std::size_t i = 0; i < lesson.Pictures.size(); ++i)
    items.push_back({lesson.Pictures[i].Pos, kImage, nullptr, lesson.Pictures[i].Note, static_cast<int>(i)});
  // Stable, so items at the same time keep the order they were added in: start, note changes,
  // strokes, pictures. A note change at 3.0 thus still comes before a stroke at 3.0 on the new
  // note.
  std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.Pos < b.Pos; });
  for (const auto& item : items) {
    // Numbers run from 1 in time order; the master, its ED_0 record and the points in FreePts_0
    // share the number.
    const int eventId = ++id;
    // Items without a picture hold -1 and write 0, the same as the first picture; Kind tells them
    // apart.
    master(item.Pos, item.Kind, eventId, item.Note, std::max(item.Picture, 0));
    if (item.Picture >= 0) {
      const LessonPicture& p = lesson.Pictures[static_cast<std::size_t>(item.Picture)];
      RecordBuilder d(EDLayout());
      d.Int("EventID", eventId);
      d.Int("osP.X", p.X).Int("osP.Y", p.Y).Int("msP.X", p.X).Int("msP.Y", p.Y);
      d.Int("oeP.X", p.X + p.Width)
          .Int("oeP.Y", p.Y + p.Height)
          .Int("meP.X", p.X + p.Width)
          .Int("meP.Y", p.Y + p.Height);
      for (const char* r : {"OriginRF", "BoundRF"})
        d.Int(std::string(r) + ".X", p.X)
            .Int(std::string(r) + ".Y", p.Y)
            .Int(std::string(r) + ".Width", p.Width)
            .Int(std::string(r) + ".Height", p.Height);
      d.Int("PenWidth", 1).Int("Transparent", 255);
      d.Int("NoteWidth", lesson.NoteWidth).Int("NoteHeight", lesson.NoteHeight);
      AppendRecord(files, "ED_0.dat", d);
      continue;
    }
    if (!item.Stroke) continue;
    const LessonStroke& s = *item.Stroke;
    RecordBuilder d(EDLayout());
    // The rectangles get a top left corner and a size that is not negative even for a stroke drawn
    // backwards: X0 300 and X1 100 give x 100 and w 200, while osP and oeP keep the direction.
    const int x = std::min(s.X0, s.X1), y = std::min(s.Y0, s.Y1);
    const int w = std::abs(s.X1 - s.X0), h = std::abs(s.Y1 - s.Y0);
    d.Int("EventID", eventId);
    d.Int("osP.X", s.X0).Int("osP.Y", s.Y0).Int("msP.X", s.X0).Int("msP.Y", s.Y0);
    d.Int("oeP.X", s.X1).Int("oeP.Y", s.Y1).Int("meP.X", s.X1).Int("meP.Y", s.Y1);
    for (const char* r : {"OriginRF", "BoundRF"})
      d.Int(std::string(r) + ".X", x).Int(std::string(r) + ".Y", y).Int(std::string(r) + ".Width", w).Int(
          std::string(r) + ".Height", h);
    d.Int("PenColor", s.Color).Int("PenWidth", s.Width).Int("Transparent", 255);
    d.Int("NoteWidth", lesson.NoteWidth).Int("NoteHeight", lesson.NoteHeight);
    AppendRecord(files, "ED_0.dat", d);
    // Two points at least, for a down and an up, and so that n - 1 is never zero in the divisions
    // below.
    const int n = std::max(s.Points, 2);
    for (int i = 0; i < n; ++i) {
      RecordBuilder p(FreePenLayout());
      // Multiplying before the integer division keeps the points evenly spread and the last
      // exactly on the end: from 0 to 70 with 8 points, i = 3 gives 210 / 7 = 30.
      const int px = s.X0 + (s.X1 - s.X0) * i / (n - 1), py = s.Y0 + (s.Y1 - s.Y0) * i / (n - 1);
      const int action = i == 0 ? kDown : i == n - 1 ? kUp : kMove;
      p.Int("EventID", eventId).Float("MediaPos", s.Start + s.Duration * static_cast<float>(i) / (n - 1));
      p.Int("MouseAction", action).Float("Press", 0);
      p.Int("oP.X", px).Int("oP.Y", py).Int("mP.X", px).Int("mP.Y", py);
      AppendRecord(files, "FreePts_0.dat", p);
    }
  }
  // The kind is tested as in LessonMedia, any value but 2 meaning sound, so name and bytes agree.
  files[lesson.MediaKind == 2 ? "$Video.wmv" : "$Audio.wma"] = LessonMedia(lesson.MediaKind, lesson.Seconds);
  return files;
}

const std::string& SampleWma() {
  // Made once in a test process and kept, as in the two functions below; a failure is reported
  // only in the test that calls first, and later ones get the same bytes.
  static const std::string bytes = MakeMedia(
      "tone.wma",
      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "wmav2", "-b:a",
       "64k"});
  return bytes;
}

const std::string& SampleWmv() {
  static const std::string bytes =
      MakeMedia("picture.wmv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=duration=2", "-c:v", "wmv2", "-b:v", "500k", "-c:a", "wmav2", "-ac", "2"});
  return bytes;
}

const std::string& SampleMp3() {
  static const std::string bytes =
      MakeMedia("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-c:a",
                             "libmp3lame", "-b:a", "64k"});
  return bytes;
}

}  // namespace veltra::test
