// A writer's record files that changed since the last save are packed again
// block by block: the blocks whose bytes did not change keep the previous
// archive's compressed bytes, only the others are deflated, and the archive
// still holds, member by member, what a save from nothing holds. A previous
// archive that changed behind the board's back, or blocks that do not
// describe it, leave the members to be deflated whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace veltra::test::block_resave {
namespace {

namespace fs = std::filesystem;

constexpr int kCodePage = 1252;
constexpr int kSlot = 2;
constexpr int kPointsPerStroke = 110;
// Enough strokes for the writer's point file and twin to span many blocks.
constexpr int kStrokes = 2500;

void AddStroke(TDocumentLists& lists, int s) {
  const auto id = static_cast<uint16_t>(lists.Masters[kSlot].size());
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFree;
  EM->EventID = id;
  EM->NoteName = u"w_240102120010000";
  EM->MediaPos = -1;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = id;
  const int x = (s * 13) % 800, y = (s * 7) % 600;
  D->osP = D->msP = {x, y};
  D->oeP = D->meP = {x + 2 * kPointsPerStroke, y + kPointsPerStroke};
  D->OriginRF = D->BoundRF = {x, y, 2 * kPointsPerStroke, kPointsPerStroke};
  D->PenColor = static_cast<TColor>(0x102030 * (s % 7 + 1));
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
    lists.FreePens[kSlot].push_back(F);
  }
  lists.Masters[kSlot].push_back(std::move(EM));
  lists.Details[kSlot].push_back(std::move(D));
}

// The writer's files, replacing what the folder held of them.
void WriteMembers(const fs::path& folder, TDocumentLists& lists) {
  WriteSlotFiles(folder, lists.View(), TTwinStamp{u"lesson.vlp", u"2024/01/02"}, kCodePage);
}

platform::TZipAddOptions Options() {
  platform::TZipAddOptions options = DocumentZipOptions();
  // The quick level takes the same road as the board's level 9, faster.
  options.AddCompLevel = 1;
  return options;
}

// Every member of the archive by name, as the board reads them.
std::map<std::string, std::vector<std::uint8_t>> Members(const fs::path& archive) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  platform::TZipReader reader(archive);
  EXPECT_TRUE(reader.IsOpen()) << reader.Error();
  for (const platform::TZipMember& m : reader.Members()) {
    platform::TZipData data = reader.ReadMember(m.Name);
    EXPECT_TRUE(data.Ok()) << m.Name << ": " << data.Error;
    out[m.Name] = std::move(data.Bytes);
  }
  return out;
}

// What a save from nothing of the folder holds.
std::map<std::string, std::vector<std::uint8_t>> FreshSave(const fs::path& folder) {
  const fs::path fresh = FreshDir("fresh") / "lesson.vlp";
  const platform::TZipResult packed = platform::PackFolder(folder, fresh, Options());
  EXPECT_TRUE(packed.Ok()) << packed.Error;
  return Members(fresh);
}

std::size_t BlocksOf(const platform::TZipAddOptions::TReport& report, const std::string& name) {
  const auto found = report.Blocks.find(name);
  return found == report.Blocks.end() ? 0 : found->second.size();
}

// The saved file, the folder its members come from and what the last pack
// reported.
struct TSavedLesson {
  fs::path Folder = FreshDir("members");
  fs::path File = FreshDir("saved") / "lesson.vlp";
  TDocumentLists Lists;
  platform::TZipAddOptions::TReport Last;

  TSavedLesson() {
    for (int s = 0; s < kStrokes; ++s) AddStroke(Lists, s);
    WriteMembers(Folder, Lists);
    platform::TZipAddOptions options = Options();
    options.Report = &Last;
    const platform::TZipResult saved = platform::PackFolder(Folder, File, options);
    EXPECT_TRUE(saved.Ok()) << saved.Error;
  }

  // The members written again and packed over the file, taking what the
  // last pack reported.
  platform::TZipAddOptions::TReport Resave(
      const std::map<std::string, std::vector<platform::TDeflatedBlock>>& blocks) {
    WriteMembers(Folder, Lists);
    platform::TZipAddOptions::TReport report;
    platform::TZipAddOptions options = Options();
    options.Report = &report;
    options.PreviousArchive = File;
    options.PreviousStamp = Last.Written;
    options.PreviousBlocks = blocks;
    const platform::TZipResult saved = platform::PackFolder(Folder, File, options);
    EXPECT_TRUE(saved.Ok()) << saved.Error;
    return report;
  }
};

TEST(BlockResave, ChangedWriterFilesKeepTheirUnchangedBlocksAndHoldWhatASaveFromNothingHolds) {
  TSavedLesson lesson;
  const std::size_t pointBlocks = BlocksOf(lesson.Last, "FreePts_2.dat");
  const std::size_t twinBlocks = BlocksOf(lesson.Last, "FreePts_2.xml");
  ASSERT_GE(pointBlocks, 8u);
  ASSERT_GE(twinBlocks, 8u);
  struct TCase {
    const char* edit;
    std::function<void(TDocumentLists&)> apply;
  };
  // One after the other, each resave taking over from the one before.
  const TCase cases[] = {
      {"a stroke appended", [](TDocumentLists& l) { AddStroke(l, kStrokes); }},
      {"a point changed in the middle",
       [](TDocumentLists& l) { l.FreePens[kSlot][l.FreePens[kSlot].size() / 2].Press = 0.99f; }},
      {"two strokes appended", [](TDocumentLists& l) {
         AddStroke(l, kStrokes + 1);
         AddStroke(l, kStrokes + 2);
       }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.edit);
    c.apply(lesson.Lists);
    const platform::TZipAddOptions::TReport report = lesson.Resave(lesson.Last.Blocks);
    // At most the block that changed and the last of each file are deflated
    // again; the point file's blocks stay where they were (its records keep
    // their places), and so does the twin's text before the change.
    EXPECT_GE(report.BlocksTakenOver, pointBlocks - 2 + twinBlocks / 2 - 1);
    const auto resaved = Members(lesson.File);
    EXPECT_TRUE(resaved == FreshSave(lesson.Folder)) << "differs from a save from nothing";
    for (const auto& [name, bytes] : resaved) {
      std::ifstream in(lesson.Folder / name, std::ios::binary);
      const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
      EXPECT_TRUE(bytes == file) << name << " is not the file packed";
    }
    // The blocks reported are the new member's, for the next resave.
    EXPECT_EQ(BlocksOf(report, "FreePts_2.dat"),
              (fs::file_size(lesson.Folder / "FreePts_2.dat") + (1 << 20) - 1) >> 20);
    lesson.Last = report;
  }
}

TEST(BlockResave, DeflatesWholeWhenThePreviousArchiveOrItsBlocksDoNotMatch) {
  struct TCase {
    const char* what;
    // Spoils the previous save as it is known; the blocks to pass.
    std::function<std::map<std::string, std::vector<platform::TDeflatedBlock>>(TSavedLesson&)> spoil;
  };
  const TCase cases[] = {{"the archive written again behind the board's back",
                          [](TSavedLesson& l) {
                            // The same bytes under a new stamp: the board cannot tell what
                            // changed, so nothing of it is trusted.
                            const fs::path copy = l.File.parent_path() / "copy.vlp";
                            fs::copy_file(l.File, copy);
                            fs::rename(copy, l.File);
                            return l.Last.Blocks;
                          }},
                         {"blocks that do not add up to the previous member",
                          [](TSavedLesson& l) {
                            auto blocks = l.Last.Blocks;
                            for (auto& [name, list] : blocks) list.front().CompressedSize += 1;
                            return blocks;
                          }},
                         {"blocks whose bytes differ from the file's", [](TSavedLesson& l) {
                            auto blocks = l.Last.Blocks;
                            for (auto& [name, list] : blocks)
                              for (platform::TDeflatedBlock& b : list) b.Digest.Low ^= 1;
                            return blocks;
                          }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSavedLesson lesson;
    AddStroke(lesson.Lists, kStrokes);
    const auto blocks = c.spoil(lesson);
    const platform::TZipAddOptions::TReport report = lesson.Resave(blocks);
    EXPECT_EQ(report.BlocksTakenOver, 0u);
    EXPECT_TRUE(Members(lesson.File) == FreshSave(lesson.Folder)) << "differs from a save from nothing";
  }
}

}  // namespace
}  // namespace veltra::test::block_resave
