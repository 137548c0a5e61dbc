// The unpack budget earned member by member: the members the board writes
// (record files and their XML twins, page lists, JPEG pages, recordings)
// deflate far below the ratio a member may unpack to, so every project the
// board saves opens again; a member made to inflate beyond it, alone or
// beside members whose shares would cover it, is refused before a byte is
// written, as are the hostile archives kept from the earlier hardening; and
// an extraction that would not leave the disk its reserve is refused with its
// own fault.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <zip.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LessonDrawings.h"
#include "board/files/DocumentFiles.h"
#include "board/canvas/PageNames.h"
#include "platform/Archive.h"
#include "shared/uProjectHeader.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::TZipFault;
using platform::TZipMember;
using platform::TZipMethod;

constexpr std::uint64_t MB = std::uint64_t{1} << 20;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A picture that compresses as a photograph or a scanned page does.
std::string JpegPage(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x * 7 + y * 13 + seed) % 64) * 4));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes.toStdString();
}

// ---------------------------------------------------------------- archives made by hand

// A member of an archive written with libzip: given bytes, or that many
// zeros made while the archive is written (never held whole).
struct TSpec {
  std::string Name;
  std::string Bytes;
  std::uint64_t Zeros = 0;
  bool Stored = false;
};

struct TZeroSource {
  std::uint64_t Size = 0, Done = 0;
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& self = *static_cast<TZeroSource*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        self.Done = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::uint64_t n = std::min<std::uint64_t>(length, self.Size - self.Done);
        std::fill_n(static_cast<char*>(data), n, '\0');
        self.Done += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = self.Size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        return -1;
    }
  }
};

fs::path MakeArchive(const fs::path& path, const std::vector<TSpec>& specs) {
  std::vector<std::unique_ptr<TZeroSource>> zeros;
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(za, nullptr);
  if (!za) return path;
  for (const TSpec& s : specs) {
    zip_source_t* source = nullptr;
    if (s.Zeros != 0) {
      zeros.push_back(std::make_unique<TZeroSource>(TZeroSource{s.Zeros}));
      source = zip_source_function(za, &TZeroSource::Callback, zeros.back().get());
    } else {
      source = zip_source_buffer(za, s.Bytes.data(), s.Bytes.size(), 0);
    }
    const zip_int64_t i = zip_file_add(za, s.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(i, 0) << zip_strerror(za);
    EXPECT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(i),
                                       s.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, s.Stored ? 0 : 9),
              0);
  }
  EXPECT_EQ(zip_close(za), 0) << zip_strerror(za);
  return path;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- the shares

TEST(UnpackBudget, AMemberEarnsItsStoredSizeOrTheRatioOfItsCompressedSize) {
  struct TCase {
    const char* Name;
    TZipMember Member;
    std::uint64_t Share;
  };
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  const std::uint64_t R = platform::kMemberUnpackRatio;
  const TCase cases[] = {
      {"stored page", {"p.jpg", 5 * MB, 5 * MB, TZipMethod::Stored, {}}, 5 * MB},
      {"deflated twin", {"EM_0.xml", 90 * MB, 10 * MB, TZipMethod::Deflated, {}}, 10 * MB * R},
      {"other method", {"x.bz2", 90 * MB, 1 * MB, TZipMethod::Other, {}}, 1 * MB * R},
      {"empty member", {"StrData.dat", 0, 0, TZipMethod::Deflated, {}}, 0},
      {"claims beyond any disk", {"x", kMax, kMax / 2, TZipMethod::Deflated, {}}, kMax},
  };
  std::vector<TZipMember> all;
  std::uint64_t shares = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(platform::MemberUnpackShare(c.Member), c.Share);
    EXPECT_EQ(platform::MemberUnpackBound(c.Member),
              c.Share == kMax ? kMax : platform::kUnpackFloorBytes + c.Share);
    if (c.Share != kMax) {
      all.push_back(c.Member);
      shares += c.Share;
    }
  }
  EXPECT_EQ(platform::UnpackByteBudget(all), platform::kUnpackFloorBytes + shares);
  EXPECT_EQ(platform::UnpackByteBudget({}), platform::kUnpackFloorBytes);
  all.push_back(cases[4].Member);
  EXPECT_EQ(platform::UnpackByteBudget(all), kMax) << "the sum saturates";
  // Deflate reaches about 1032 times; a member made to do so must be beyond
  // its share by a wide margin.
  EXPECT_LE(platform::kMemberUnpackRatio * 4, 1032u);
}

// ---------------------------------------------------------------- our own members

// "FreePts.xml" for "FreePts_3.xml", the extension alone for the rest.
std::string MemberKind(const std::string& name) {
  const std::string extension = fs::path(name).extension().string();
  for (const char* family : {"EM_", "ED_", "FreePts_", "ModifyEvent_", "ErasePts_", "EDSub_"})
    if (name.rfind(family, 0) == 0) return std::string(family, std::strlen(family) - 1) + extension;
  return extension;
}

struct TLessonCase {
  const char* Name;
  lesson::TDrawing Drawing;
};

TEST(UnpackBudget, TheBoardsOwnMembersDeflateWellBelowTheRatioAndOpen) {
  // Drawn with the mouse, so that one slot holds every object and each
  // kind of member is large enough to deflate as a long lesson's does.
  constexpr int kPages = 20;
  const auto mouse = [](lesson::TDrawingKind kind) {
    lesson::TDrawing d;
    d.Kind = kind;
    d.Slots = 1;
    return d;
  };
  const TLessonCase cases[] = {
      {"handwriting", mouse(lesson::TDrawingKind::Handwriting)},
      {"one stroke stamped on every place of every page", mouse(lesson::TDrawingKind::Stamped)},
      {"figures without points", mouse(lesson::TDrawingKind::Figures)},
      {"handwriting rubbed out in places", mouse(lesson::TDrawingKind::Erased)},
  };
  std::map<std::string, double> highest;  // by kind of member of 64 KB or more, over every lesson
  for (const TLessonCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path folder = FreshDir(std::string("members-") + c.Name);
    std::vector<std::u16string> notes, pages;
    for (int p = 0; p < kPages; ++p) {
      const std::string stem = "p_2401021200" + std::to_string(10000 + p);
      notes.push_back(QString::fromStdString(stem + ".jpg").toStdU16String());
      pages.push_back(RecordName(notes.back()));
      WriteFile(folder / (stem + ".jpg"), JpegPage(800, 600, p));
    }
    TDocumentLists lists;
    lesson::DrawLesson(lists.View(), pages, c.Drawing);
    WriteSlotFiles(folder, lists.View(), TTwinStamp{u"lesson.vlp", u"2024/01/02"}, 1252);
    WriteTextList(folder / fs::path(kNoteListName), notes, 1252);
    WriteTextList(folder / fs::path(kStrDataName), {}, 1252);
    TProjectHeader header;
    header.Version = "4.3.0.23";
    header.NoteCount = kPages;
    WriteWholeFile(folder / fs::path(kProjectHeaderName), EncodeProjectHeader(header));
    WriteFile(folder / "$Audio.wma", Noise(2 * MB, 7));

    const fs::path archive = FreshDir(std::string("archive-") + c.Name) / "lesson.vlp";
    const platform::TZipResult packed = platform::PackFolder(folder, archive, DocumentZipOptions());
    ASSERT_TRUE(packed.Ok()) << packed.Error;

    platform::TZipReader reader(archive);
    ASSERT_TRUE(reader.IsOpen()) << reader.Error();
    for (const TZipMember& m : reader.Members()) {
      if (m.CompressedSize == 0) continue;
      const double ratio = static_cast<double>(m.Size) / static_cast<double>(m.CompressedSize);
      // Small members are covered by the floor whatever they deflate to;
      // the ratio bounds the large ones.
      if (m.Size < 64 * 1024) continue;
      if (m.Size >= 256 * 1024) {
        EXPECT_LE(ratio * 2, static_cast<double>(platform::kMemberUnpackRatio))
            << m.Name << ": " << m.Size << " bytes in " << m.CompressedSize;
      }
      double& kind = highest[MemberKind(m.Name)];
      kind = std::max(kind, ratio);
    }
    const fs::path unpacked = FreshDir(std::string("unpacked-") + c.Name);
    const platform::TZipResult extracted = reader.ExtractAll(unpacked);
    EXPECT_TRUE(extracted.Ok()) << extracted.Error;
    EXPECT_EQ(FilesIn(unpacked), FilesIn(folder));
  }
  // The figures the ratio was chosen by, in the test's output.
  std::string figures;
  for (const auto& [kind, ratio] : highest)
    figures += kind + " " + QString::number(ratio, 'f', 1).toStdString() + "x; ";
  RecordProperty("HighestRatios", figures);
  std::cout << "[ figures  ] highest deflate ratio of members of 64 KB or more: " << figures << "\n";
}

// ---------------------------------------------------------------- refusals

struct THostileCase {
  const char* Name;
  std::function<fs::path(const fs::path& dir)> Make;
  TZipFault Fault;        // None: it opens
  const char* OneMember;  // also refused when extracted alone
};

fs::path CorpusArchive(const std::string& name) {
  return FixtureDir() / ".." / ".." / "fuzz" / "corpus" / "archive" / name;
}

TEST(UnpackBudget, AMemberBeyondItsBoundIsRefusedBeforeAnythingIsWritten) {
  const std::uint64_t floor = platform::kUnpackFloorBytes;
  const THostileCase cases[] = {
      {"zeros within the floor open",
       [](const fs::path& d) {
         return MakeArchive(d / "floor.zip", {{"VLP.dat", Noise(1400, 1)}, {"big.xml", {}, 96 * MB}});
       },
       TZipFault::None, nullptr},
      {"zeros past the floor and their share",
       [&](const fs::path& d) {
         return MakeArchive(d / "bomb.zip",
                            {{"VLP.dat", Noise(1400, 1)}, {"bomb.dat", {}, floor + 300 * MB}});
       },
       TZipFault::OverBudget, "bomb.dat"},
      {"a bomb beside members whose shares would cover it",
       [&](const fs::path& d) {
         // Six megabytes of noise earn six times the ratio, far more than
         // the bomb needs, but a member may only use its own share.
         return MakeArchive(
             d / "hidden.zip",
             {{"a.dat", Noise(6 * MB, 2)}, {"bomb.dat", {}, floor + 300 * MB}, {"z.dat", "z"}});
       },
       TZipFault::OverBudget, "bomb.dat"},
      {"names of the earlier hardening", [](const fs::path&) { return CorpusArchive("hostile.zip"); },
       TZipFault::Failed, nullptr},
      {"two members of one name", [](const fs::path&) { return CorpusArchive("duplicate.zip"); },
       TZipFault::Failed, nullptr},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = FreshDir(std::string("hostile-") + c.Name);
    const fs::path archive = c.Make(dir);
    ASSERT_TRUE(fs::exists(archive)) << archive;
    platform::TZipReader reader(archive);
    const fs::path target = FreshDir(std::string("hostile-target-") + c.Name);
    const platform::TZipResult all = reader.ExtractAll(target);
    if (c.Fault == TZipFault::None) {
      EXPECT_TRUE(all.Ok()) << all.Error;
      EXPECT_EQ(FilesIn(target).size(), reader.Members().size());
      continue;
    }
    EXPECT_FALSE(all.Ok());
    EXPECT_EQ(all.Fault, c.Fault) << all.Error;
    EXPECT_TRUE(FilesIn(target).empty()) << "written before the refusal";
    if (c.OneMember) {
      const platform::TZipResult one = reader.ExtractMember(c.OneMember, target);
      EXPECT_EQ(one.Fault, c.Fault) << one.Error;
      EXPECT_TRUE(FilesIn(target).empty());
    }
    // The board's open step says which refusal it was.
    if (c.Fault == TZipFault::OverBudget) {
      platform::TZipReader again(archive, ProjectReadOptions());
      EXPECT_EQ(UnpackProject(again, target).Fault, TOpenFault::OverBudget);
      EXPECT_TRUE(FilesIn(target).empty());
    }
  }
}

TEST(UnpackBudget, AnExtractionThatWouldNotLeaveTheDiskItsReserveIsRefused) {
  const fs::path dir = FreshDir("disk");
  const fs::path archive =
      MakeArchive(dir / "lesson.vlp", {{"VLP.dat", Noise(1400, 3)}, {"big.xml", {}, 200 * MB}});
  const fs::path target = FreshDir("disk-target");
  // Leave the disk with room for less than the members: what it holds now
  // less 100 MB must stay free.
  const std::uint64_t available = fs::space(target).available;
  ASSERT_GT(available, 400 * MB) << "the test needs some room on the disk";
  platform::TZipReadOptions options = ProjectReadOptions();
  options.KeepFreeBytes = available - 100 * MB;
  {
    platform::TZipReader reader(archive, options);
    ASSERT_TRUE(reader.IsOpen()) << reader.Error();
    EXPECT_EQ(reader.UnpackedBytes(), 200 * MB + 1400);
    const platform::TZipResult all = reader.ExtractAll(target);
    EXPECT_EQ(all.Fault, TZipFault::NoDiskSpace) << all.Error;
    EXPECT_EQ(reader.ExtractMember("big.xml", target).Fault, TZipFault::NoDiskSpace);
    EXPECT_EQ(UnpackProject(reader, target).Fault, TOpenFault::NoDiskSpace);
    EXPECT_TRUE(FilesIn(target).empty());
  }
  // With the usual reserve the same archive opens.
  platform::TZipReader reader(archive, ProjectReadOptions());
  const platform::TZipResult all = reader.ExtractAll(target);
  EXPECT_TRUE(all.Ok()) << all.Error;
  EXPECT_EQ(fs::file_size(target / "big.xml"), 200 * MB);
}

}  // namespace
}  // namespace veltra::test
