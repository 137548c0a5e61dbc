// A save that fails part-way (the disk full while the members are assembled
// or while the archive is written, or a folder the file may not be written
// to) leaves the file it was to replace byte for byte as it was and nothing
// else beside it, and says so. A contents save that fails keeps the
// recording, the only copy of the lesson's sound, beside the file it was
// meant for.
//
// The tests run as root, for whom a read-only folder is no obstacle; a full
// disk is simulated with a file-size limit on this process instead: every
// write past the limit fails with EFBIG (SIGXFSZ ignored), as a full disk
// fails it with ENOSPC.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <random>
#include <set>

#include "FilesFixture.h"

namespace veltra::test {
namespace {

// Limits the size of every file this process writes until destroyed.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

constexpr std::u16string_view kSaveFailed = u"could not be saved";
constexpr std::u16string_view kRecordingKept = u"The recording was kept as ";

// Where the disk runs full: with 1 KB no member file can be written; with
// 200 KB every member fits (four pictures of 96 KB that do not compress),
// but the archive holding them all does not.
struct TFullDisk {
  const char* Name;
  rlim_t Limit;
};

void PrintTo(const TFullDisk& d, std::ostream* os) { *os << d.Name; }

const TFullDisk kFullDisks[] = {{"WhileAssembling", 1024}, {"WhileWritingTheArchive", 200 * 1024}};

class SaveFailure : public FilesTest, public ::testing::WithParamInterface<TFullDisk> {
 protected:
  // Four inserted pictures that do not compress (and are stored as they are).
  void AddLargePictures() {
    for (unsigned i = 0; i < 4; ++i) {
      const std::u16string name = u"img_24010212000000" + std::u16string(1, char16_t(u'0' + i)) + u".png";
      WriteFile(fs::path(WorkArea) / fs::path(name), RandomBytes(96 * 1024, i));
      StrDataList.push_back(name);
    }
  }
};

TEST_P(SaveFailure, AProjectSavedOverAnOldFileLeavesItUnchangedAndNothingBesideIt) {
  TfrmCanvas& b = StartBoard();
  Draw(0);
  const fs::path file = Out("lesson.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  const std::string before = ReadFile(file);
  ASSERT_FALSE(before.empty());

  Draw(0, 0, 40);
  AddLargePictures();
  ProjectState.Modified = true;
  bool saved = true;
  {
    TFileSizeLimit full(GetParam().Limit);
    saved = b.SaveDoc(file.u16string(), 0);
  }

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FilesIn(file.parent_path()), std::set<std::string>{"lesson.vlp"});
  EXPECT_TRUE(Contains(ShownTexts(), kSaveFailed));
  // The document still counts as unsaved.
  EXPECT_TRUE(ProjectState.Modified);
  // And a save once there is room again succeeds and holds the new state.
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  EXPECT_NE(ReadFile(file), before);
  EXPECT_EQ(FilesIn(file.parent_path()), std::set<std::string>{"lesson.vlp"});
}

// A contents save fails while the recording lies in the save folder: the
// recording must survive, moved beside the file it was meant for.
class ContentsSaveFailure : public SaveFailure {};

TEST_P(ContentsSaveFailure, KeepsTheRecordingBesideTheTarget) {
  for (const bool oldFile : {false, true}) {
    SCOPED_TRACE(oldFile ? "over an old file" : "a new file");
    ResetGlobals();
    platform::TDialogScript::Begin();
    TfrmCanvas& b = StartBoard();
    Draw(0);
    const fs::path folder = FreshDir("contents-target");
    const fs::path file = folder / "lesson.vlt";
    const std::string old = "an older contents file";
    if (oldFile) WriteFile(file, old);
    ContentsHeader.fill(0);
    ContentsHeader[0] = 1;
    // A recording that does not compress; it fits under the larger limit
    // alone, but not packed with the rest.
    const std::string recording = RandomBytes(150 * 1024, 7);
    WriteFile(fs::path(SaveArea) / "$Audio.wma", recording);
    AddLargePictures();

    bool saved = true;
    {
      TFileSizeLimit full(GetParam().Limit);
      saved = b.SaveDoc(file.u16string(), 1);
    }

    EXPECT_FALSE(saved);
    const fs::path kept = folder / "lesson.wma";
    std::set<std::string> expected{"lesson.wma"};
    if (oldFile) {
      expected.insert("lesson.vlt");
      EXPECT_EQ(ReadFile(file), old);
    }
    EXPECT_EQ(FilesIn(folder), expected);
    EXPECT_EQ(ReadFile(kept), recording);
    EXPECT_TRUE(Contains(ShownTexts(), std::u16string(kRecordingKept) + kept.u16string()));
    board.reset();
    platform::TDialogScript::End();
  }
}

INSTANTIATE_TEST_SUITE_P(FullDisk, ContentsSaveFailure, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(FullDisk, SaveFailure, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder the file may not be written to. Root may write anywhere, so the
// case runs only where the folder really refuses.
class SaveIntoReadOnlyFolder : public FilesTest {};

TEST_F(SaveIntoReadOnlyFolder, LeavesTheOldFileAndSaysSo) {
  TfrmCanvas& b = StartBoard();
  Draw(0);
  const fs::path folder = FreshDir("read-only");
  const fs::path file = folder / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  const std::string before = ReadFile(file);
  Draw(0, 0, 40);

  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  struct TRestore {
    fs::path folder;
    ~TRestore() { chmod(folder.c_str(), 0755); }
  } restore{folder};
  {
    const fs::path probe = folder / "probe";
    if (FILE* f = std::fopen(probe.c_str(), "w")) {
      std::fclose(f);
      fs::remove(probe);
      GTEST_SKIP() << "this process may write into a read-only folder (root)";
    }
  }

  EXPECT_FALSE(b.SaveDoc(file.u16string(), 0));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FilesIn(folder), std::set<std::string>{"lesson.vlp"});
  EXPECT_TRUE(Contains(ShownTexts(), kSaveFailed));
}

}  // namespace
}  // namespace veltra::test
