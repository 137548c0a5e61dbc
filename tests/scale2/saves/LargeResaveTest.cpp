// A project whose record files and twins hold more than a gigabyte, saved,
// changed by one stroke of one writer and saved again over itself: the pack
// takes every file that did not change from the previous archive as it
// stands, compresses the others in blocks, and the archive holds, member by
// member, what a save from nothing holds, while the pack keeps only a few
// blocks in memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDateTime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "shared/uProjectHeader.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCodePage = 1252;
constexpr int kPages = 600;
constexpr int kPointsPerStroke = 110;
// Strokes of each writer: ten writers' files then hold some 1.14 GB.
constexpr int kStrokesPerWriter = 6600;
constexpr int kChangedWriter = 3;

std::u16string PageStem(int page) {
  const std::string s = "w_2401021200" + std::to_string(10000 + page);
  return {s.begin(), s.end()};
}

// One writer's strokes: each on the page that is the writer's in turn, ids
// the writer's own count; `extra` strokes more on its first page.
void FillWriter(TDocumentLists& lists, int slot, int extra) {
  const int strokes = kStrokesPerWriter + extra;
  for (int s = 0; s < strokes; ++s) {
    const auto id = static_cast<uint16_t>(lists.Masters[slot].size());
    const int page = s < kStrokesPerWriter ? (s * kSlotCount + slot) % kPages : slot;
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFree;
    EM->EventID = id;
    EM->NoteName = PageStem(page);
    EM->MediaPos = -1;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = id;
    const int x = (s * 13 + slot * 7) % 800, y = (s * 7 + slot * 11) % 600;
    D->osP = D->msP = {x, y};
    D->oeP = D->meP = {x + 2 * kPointsPerStroke, y + kPointsPerStroke};
    D->OriginRF = D->BoundRF = {x, y, 2 * kPointsPerStroke, kPointsPerStroke};
    D->PenColor = static_cast<TColor>(0x102030 * (s % 7 + 1) + slot);
    D->PenWidth = static_cast<int16_t>(2 + s % 5);
    D->Transparent = 255;
    D->NoteWidth = 1024;
    D->NoteHeight = 768;
    for (int i = 0; i < kPointsPerStroke; ++i) {
      TFreePenPoints F;
      F.EventID = id;
      F.MouseAction = i == 0                      ? TMouseBtn::mobDown
                       : i + 1 == kPointsPerStroke ? TMouseBtn::mobUp
                                                   : TMouseBtn::mobMove;
      F.Press = static_cast<float>((s + i) % 64) / 64.0f;
      F.oP = F.mP = {x + 2 * i + (s + i) % 3, y + i + (i * s) % 5};
      lists.FreePens[slot].push_back(F);
    }
    lists.Masters[slot].push_back(std::move(EM));
    lists.Details[slot].push_back(std::move(D));
  }
}

// Writes the writer's files into the folder, the others' left as they are;
// one writer's records at a time are held.
void WriteWriter(const fs::path& folder, int slot, int extra) {
  TDocumentLists lists;
  FillWriter(lists, slot, extra);
  WriteSlotFiles(folder, lists.View(), TTwinStamp{u"lesson.vlp", u"2024/01/02"}, kCodePage);
}

std::uint64_t PeakResidentBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<std::uint64_t>(u.ru_maxrss) * 1024;
}

std::vector<std::string> MemberNames(const fs::path& archive) {
  const platform::TZipListing listing = platform::ListMembers(archive);
  EXPECT_TRUE(listing.Ok()) << listing.Error;
  std::vector<std::string> names;
  for (const auto& m : listing.Members) names.push_back(m.Name);
  return names;
}

// A file's bytes, read whole.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fs::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return in ? bytes : std::vector<std::uint8_t>{};
}

// What the project and its archives take on the disk at once, with room
// to spare: the files, the archive, its replacement while it is written and
// the archive saved from nothing.
constexpr std::uintmax_t kDiskNeeded = std::uintmax_t{4} << 30;

TEST(LargeResave, TakesOverWhatDidNotChangeAndHoldsWhatASaveFromNothingHolds) {
  const fs::path folder = FreshDir("members");
  std::error_code spaceError;
  const fs::space_info space = fs::space(folder, spaceError);
  if (!spaceError && space.available < kDiskNeeded)
    GTEST_SKIP() << "needs " << (kDiskNeeded >> 20) << " MiB of free disk, the temporary folder has "
                 << (space.available >> 20) << " MiB";
  for (int slot = 0; slot < kSlotCount; ++slot) WriteWriter(folder, slot, 0);
  TProjectHeader header;
  header.Version = "4.3.0.23";
  header.NoteCount = kPages;
  header.FormWidth = 1024;
  header.FormHeight = 768;
  WriteWholeFile(folder / fs::path(kProjectHeaderName), EncodeProjectHeader(header));
  std::vector<std::u16string> notes;
  for (int p = 0; p < kPages; ++p) notes.push_back(PageStem(p) + u".jpg");
  WriteTextList(folder / fs::path(kNoteListName), notes, kCodePage);
  std::uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(folder)) total += e.file_size();
  // Past the size up to which a pack once held every member in memory.
  ASSERT_GT(total, std::uint64_t{1} << 30);

  const fs::path file = FreshDir("saved") / "lesson.vlp";
  platform::TZipAddOptions options = DocumentZipOptions();
  options.FirstMember = platform::Utf16ToUtf8(kProjectHeaderName);
  // The board's level 9 takes the same road, several times slower: what is
  // tested here is which bytes go where, not how tightly.
  options.AddCompLevel = 1;
  platform::TZipAddOptions::TReport first;
  options.Report = &first;
  const std::uint64_t before = PeakResidentBytes();
  const platform::TZipResult saved = platform::PackFolder(folder, file, options);
  ASSERT_TRUE(saved.Ok()) << saved.Error;
  ASSERT_TRUE(first.Written.has_value());
  // A few blocks per core in memory, not the members.
  EXPECT_LT(PeakResidentBytes(), before + (std::uint64_t{400} << 20));

  // One stroke more of one writer: its files are written again.
  WriteWriter(folder, kChangedWriter, 1);
  platform::TZipAddOptions::TReport again;
  options.Report = &again;
  options.PreviousArchive = file;
  options.PreviousStamp = first.Written;
  const platform::TZipResult resaved = platform::PackFolder(folder, file, options);
  ASSERT_TRUE(resaved.Ok()) << resaved.Error;

  // Every file of the other writers was taken over (an empty one has
  // nothing to take); the changed ones not.
  std::set<std::string> expectKept;
  const auto expect = [&](const std::u16string& name) {
    std::error_code ec;
    if (fs::file_size(folder / fs::path(name), ec) > 0 && !ec) expectKept.insert(platform::Utf16ToUtf8(name));
  };
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slot == kChangedWriter) continue;
    for (TSlotFamily family : kSlotFamilies) {
      expect(SlotFileName(family, slot, u".dat"));
      if (HasXmlTwin(family)) expect(SlotFileName(family, slot, u".xml"));
    }
  }
  ASSERT_GE(expectKept.size(), std::size_t{9 * 4});
  const std::set<std::string> kept(again.CopiedMembers.begin(), again.CopiedMembers.end());
  for (const std::string& name : expectKept)
    EXPECT_TRUE(kept.contains(name)) << name << " was compressed again";
  for (const char* changed : {"FreePts_3.dat", "FreePts_3.xml", "EM_3.dat", "ED_3.xml"})
    EXPECT_FALSE(kept.contains(changed)) << changed << " changed, yet was taken from the previous file";

  const fs::path fresh = FreshDir("fresh") / "lesson.vlp";
  options.Report = nullptr;
  options.PreviousArchive.clear();
  options.PreviousStamp.reset();
  const platform::TZipResult full = platform::PackFolder(folder, fresh, options);
  ASSERT_TRUE(full.Ok()) << full.Error;

  const std::vector<std::string> names = MemberNames(file);
  ASSERT_EQ(names, MemberNames(fresh));
  ASSERT_EQ(names.front(), "VLP.dat");
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
  ASSERT_EQ(names.size(), files);
  // Both read as the board opens a project, member by member (no second
  // copy of the project on the disk), and compared with what was packed.
  platform::TZipReader resavedReader(file), fullReader(fresh);
  ASSERT_TRUE(resavedReader.IsOpen()) << resavedReader.Error();
  ASSERT_TRUE(fullReader.IsOpen()) << fullReader.Error();
  for (const std::string& name : names) {
    const platform::TZipData a = resavedReader.ReadMember(name, std::uint64_t{1} << 30);
    const platform::TZipData b = fullReader.ReadMember(name, std::uint64_t{1} << 30);
    ASSERT_TRUE(a.Ok()) << name << ": " << a.Error;
    ASSERT_TRUE(b.Ok()) << name << ": " << b.Error;
    EXPECT_TRUE(a.Bytes == b.Bytes) << name << " differs from a save from nothing";
    EXPECT_TRUE(a.Bytes == FileBytes(folder / name)) << name << " is not the file packed";
  }
}

}  // namespace
}  // namespace veltra::test
