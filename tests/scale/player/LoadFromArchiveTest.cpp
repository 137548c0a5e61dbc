// A lesson of many notes packed into an archive as the board packs it,
// unpacked as the player unpacks it (its members inflated side by side) and
// loaded: the play folder holds every file as it was packed, the progress
// tells each member in order, and the document equals the one loaded from
// the folder the archive was made of, first note picture included. A member
// that is damaged, and an extraction that is cancelled, leave no partial file.
#include "ManyNotesLesson.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace veltra::test {
namespace {

using namespace manynotes;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path FreshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("veltra-load-archive-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The regular files directly in a folder, by name.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The lesson with copies of its large record files beside it, so that the
// archive holds members of very different sizes, as a lesson with its
// recording does.
struct Packed {
  Lesson lesson{"load-archive"};
  fs::path out = FreshFolder("out");
  fs::path archive = out / "lesson.vlt";
  Packed() {
    for (int k = 0; k < 6; ++k)
      fs::copy_file(lesson.folder.Dir() / "FreePts_0.dat", lesson.folder.Dir() / ("Copy" + std::to_string(k) + ".dat"));
    const platform::TZipResult r = platform::PackFolder(lesson.folder.Dir(), archive, platform::TZipAddOptions{});
    EXPECT_TRUE(r.Ok()) << r.Error;
  }
  ~Packed() { fs::remove_all(out); }
};

bool SamePixels(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelS(x, y) != b.PixelS(x, y)) return false;
  return true;
}

TEST(LoadFromArchive, TheUnpackedLessonLoadsAsTheFolderItWasPackedFrom) {
  Packed packed;
  const fs::path play = FreshFolder("play");
  std::vector<platform::TZipProgress> events;
  platform::TZipReader reader(packed.archive);
  ASSERT_TRUE(reader.IsOpen()) << reader.Error();
  const platform::TZipResult r =
      reader.ExtractAll(play, [&](const platform::TZipProgress& p) { events.push_back(p); });
  ASSERT_TRUE(r.Ok()) << r.Error;

  // Every file as it was packed, and nothing else.
  const std::vector<std::string> names = FileNames(packed.lesson.folder.Dir());
  ASSERT_EQ(FileNames(play), names);
  for (const std::string& name : names)
    EXPECT_TRUE(ReadAll(play / name) == ReadAll(packed.lesson.folder.Dir() / name)) << name;

  // The progress: the total, the members in archive order adding up to it, the end.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().ProgrType, platform::TZipProgressType::TotalSize2Process);
  EXPECT_EQ(events.back().ProgrType, platform::TZipProgressType::EndOfBatch);
  EXPECT_EQ(events.back().FileCount, static_cast<std::int64_t>(names.size()));
  std::vector<std::string> told;
  std::int64_t sum = 0, number = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].ProgrType, platform::TZipProgressType::ProgressUpdate);
    EXPECT_GE(events[i].FileCount, number);
    number = events[i].FileCount;
    sum += events[i].FileSize;
    if (told.empty() || told.back() != events[i].FileName) told.push_back(events[i].FileName);
  }
  std::vector<std::string> members;
  for (const platform::TZipMember& m : reader.Members()) members.push_back(m.Name);
  EXPECT_EQ(told, members);
  EXPECT_EQ(sum, events.front().FileSize);

  // The document from the play folder equals the one from the lesson's own.
  TContents43 want, got;
  packed.lesson.folder.Configure(want);
  packed.lesson.folder.Configure(got);
  got.WorkFolder = play;
  got.CacheFolder2 = FreshFolder("cache");
  ASSERT_TRUE(want.LoadContents());
  ASSERT_TRUE(got.LoadContents());
  for (int t = 0; t < kTrackCount; ++t) {
    ASSERT_EQ(got.MasterLists[t].size(), want.MasterLists[t].size()) << t;
    for (std::size_t i = 0; i < want.MasterLists[t].size(); ++i) {
      const TEventMaster &g = *got.MasterLists[t][i], &w = *want.MasterLists[t][i];
      EXPECT_TRUE(g.MediaPos == w.MediaPos && g.Kind == w.Kind && g.EventID == w.EventID && g.NoteName == w.NoteName &&
                  g.TouchIndex == w.TouchIndex)
          << "master " << i << " of track " << t;
    }
    ASSERT_EQ(got.FreePenLists[t].size(), want.FreePenLists[t].size()) << t;
    for (std::size_t i = 0; i < want.FreePenLists[t].size(); ++i) {
      const TPenPoint43 &g = *got.FreePenLists[t][i], &w = *want.FreePenLists[t][i];
      EXPECT_TRUE(g.EventID == w.EventID && g.MediaPos == w.MediaPos && g.MouseAction == w.MouseAction &&
                  g.oP.X == w.oP.X && g.oP.Y == w.oP.Y && !g.Drawed)
          << "pen point " << i << " of track " << t;
    }
    ASSERT_EQ(got.DetailLists[t].size(), want.DetailLists[t].size()) << t;
    for (std::size_t i = 0; i < want.DetailLists[t].size(); ++i) {
      const TEventDetail &g = *got.DetailLists[t][i], &w = *want.DetailLists[t][i];
      EXPECT_TRUE(g.EventID == w.EventID && g.BoundRF.X == w.BoundRF.X && g.BoundRF.Width == w.BoundRF.Width &&
                  g.PenWidth == w.PenWidth)
          << "detail " << i << " of track " << t;
      // Each detail is found by its id through the index.
      EXPECT_EQ(got.FindDetail(*got.MasterLists[t].front()) != nullptr,
                want.FindDetail(*want.MasterLists[t].front()) != nullptr);
    }
    EXPECT_EQ(got.ErasePointsLists[t].size(), want.ErasePointsLists[t].size()) << t;
    EXPECT_EQ(got.ModifyEventLists[t].size(), want.ModifyEventLists[t].size()) << t;
    EXPECT_EQ(got.DetailSubLists[t].size(), want.DetailSubLists[t].size()) << t;
  }
  EXPECT_EQ(got.NoteFileList, want.NoteFileList);
  // The first note, read while the records were, is the picture itself.
  platform::TBitmap32 first;
  ASSERT_TRUE(first.LoadFromFile(play / (NoteName(0) + ".jpg")));
  EXPECT_EQ(got.CurrNoteFile, std::u16string(u"s0.jpg"));
  EXPECT_TRUE(SamePixels(got.NoteBmp, first));
  EXPECT_TRUE(SamePixels(got.BackBmp, first));
  EXPECT_TRUE(SamePixels(got.NoteBmp, want.NoteBmp));
  fs::remove_all(play);
  fs::remove_all(got.CacheFolder2);
}

// The data of a member damaged in the archive file itself: a byte in the
// middle of its stored data turned over.
void Damage(const fs::path& archive, const std::string& member) {
  std::string bytes = ReadAll(archive);
  const std::string header = std::string("PK\x03\x04", 4);
  std::size_t at = 0;
  for (;;) {
    at = bytes.find(header, at);
    ASSERT_NE(at, std::string::npos) << member;
    const auto u16 = [&](std::size_t p) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[p])) |
             static_cast<std::size_t>(static_cast<unsigned char>(bytes[p + 1])) << 8;
    };
    const auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
    const std::size_t nameLength = u16(at + 26), extra = u16(at + 28), size = u32(at + 18);
    if (bytes.compare(at + 30, nameLength, member) == 0) {
      const std::size_t data = at + 30 + nameLength + extra;
      for (std::size_t k = size / 3; k < size / 3 + 16 && k < size; ++k)
        bytes[data + k] = static_cast<char>(~bytes[data + k]);
      break;
    }
    at += 4;
  }
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(LoadFromArchive, ADamagedOrCancelledExtractionLeavesNoPartialFile) {
  struct Case {
    const char* what;
    bool damage;  // else cancelled as soon as the extraction asks
  };
  for (const Case c : {Case{"damaged", true}, Case{"cancelled", false}}) {
    SCOPED_TRACE(c.what);
    Packed packed;
    if (c.damage) Damage(packed.archive, "FreePts_0.dat");
    const fs::path play = FreshFolder(std::string("broken-") + c.what);
    platform::TZipReadOptions options;
    if (!c.damage) options.Cancelled = [] { return true; };
    platform::TZipReader reader(packed.archive, options);
    ASSERT_TRUE(reader.IsOpen()) << reader.Error();
    std::vector<platform::TZipProgressType> events;
    const platform::TZipResult r =
        reader.ExtractAll(play, [&](const platform::TZipProgress& p) { events.push_back(p.ProgrType); });
    ASSERT_FALSE(r.Ok());
    if (c.damage) {
      EXPECT_EQ(r.Fault, platform::TZipFault::Failed);
      EXPECT_NE(r.Error.find("FreePts_0.dat"), std::string::npos) << r.Error;
      EXPECT_NE(r.Error.find("damaged"), std::string::npos) << r.Error;
    } else {
      EXPECT_EQ(r.Fault, platform::TZipFault::Cancelled) << r.Error;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), platform::TZipProgressType::EndOfBatch);
    // Whatever is there is whole: no temporary file, the damaged member
    // nowhere, and every file there as it was packed.
    for (const std::string& name : FileNames(play)) {
      EXPECT_EQ(name.rfind(".unpack-", 0), std::string::npos) << name;
      if (c.damage) {
        EXPECT_NE(name, "FreePts_0.dat");
      }
      EXPECT_TRUE(ReadAll(play / name) == ReadAll(packed.lesson.folder.Dir() / name)) << name;
    }
    fs::remove_all(play);
  }
}

}  // namespace
}  // namespace veltra::test
