// The save journal's staging folders: a project save lists the folder it
// assembles its members in for as long as it runs, and the sweep at the next
// start removes such a folder only when it is ours: named as our work
// folders are, a real folder of this user directly inside a private folder
// of this user, and of what it holds only regular files of this user.
// Whatever is not ours stays, and so does what a link points to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/SaveJournal.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStaging = "$tmp_Veltra4_saveproject";

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

void List(const fs::path& journal, const std::string& entry) {
  std::ofstream out(journal, std::ios::binary | std::ios::app);
  out.write(entry.c_str(), static_cast<std::streamsize>(entry.size() + 1));
}

TEST(SaveJournalSweep, AStagingFolderIsListedWhileTheSaveRunsAndNotAfter) {
  const fs::path journal = FreshDir("entry-settings") / "SaveJournal.lst";
  const fs::path folder = FreshDir("entry-tmp") / kStaging;
  fs::create_directory(folder);
  {
    const platform::TSaveJournalEntry entry(journal, folder, platform::TSaveJournalKind::StagingFolder);
    const platform::TSaveJournalEntry temp(journal, folder.parent_path() / ".a.vlp.Ab12Cd");
    const std::string listed = ReadFile(journal);
    EXPECT_EQ(listed, folder.string() + "/" + std::string(1, '\0') +
                          (folder.parent_path() / ".a.vlp.Ab12Cd").string() + std::string(1, '\0'));
  }
  EXPECT_FALSE(fs::exists(journal)) << "a finished save leaves no entry";
  EXPECT_TRUE(fs::is_directory(folder)) << "dropping the entry removes nothing";
}

struct TSweepCase {
  const char* Name;
  // Makes what the journal lists below `tmp` (a private folder) and
  // returns the listed path and the files expected afterwards under `tmp`.
  std::function<std::string(const fs::path& tmp, const fs::path& elsewhere)> Make;
  std::set<std::string> LeftInTmp;  // names directly under tmp afterwards
  std::set<std::string> LeftInStaging;
  bool Removed;
};

TEST(SaveJournalSweep, OnlyOurStagingFolderAndOurFilesInItAreRemoved) {
  const auto filled = [](const fs::path& folder) {
    fs::create_directories(folder);
    WriteFile(folder / "EM_0.xml", std::string(4096, 'x'));
    WriteFile(folder / "FreePts_0.dat", std::string(4096, 'y'));
    WriteFile(folder / "p_240102120010000.jpg", "jpeg");
  };
  const TSweepCase cases[] = {
      {"our staging folder",
       [&](const fs::path& tmp, const fs::path&) {
         filled(tmp / kStaging);
         return (tmp / kStaging).string() + "/";
       },
       {"keep.txt"},
       {},
       true},
      {"a folder not named as our work folders",
       [&](const fs::path& tmp, const fs::path&) {
         filled(tmp / "lessons");
         return (tmp / "lessons").string() + "/";
       },
       {"keep.txt", "lessons"},
       {},
       false},
      {"a link where the staging folder was",
       [&](const fs::path& tmp, const fs::path& elsewhere) {
         filled(elsewhere / "documents");
         fs::create_directory_symlink(elsewhere / "documents", tmp / kStaging);
         return (tmp / kStaging).string() + "/";
       },
       {"keep.txt", kStaging},
       {"EM_0.xml", "FreePts_0.dat", "p_240102120010000.jpg"},
       false},
      {"a staging folder holding a link and a file of another user",
       [&](const fs::path& tmp, const fs::path& elsewhere) {
         filled(tmp / kStaging);
         WriteFile(elsewhere / "document.vlp", "the document");
         fs::create_symlink(elsewhere / "document.vlp", tmp / kStaging / "link.vlp");
         WriteFile(tmp / kStaging / "foreign.dat", "another user's");
         EXPECT_EQ(chown((tmp / kStaging / "foreign.dat").c_str(), 65534, 65534), 0);
         return (tmp / kStaging).string() + "/";
       },
       {"keep.txt", kStaging},
       {"foreign.dat", "link.vlp"},
       false},
      {"a staging folder in a folder others may write to",
       [&](const fs::path& tmp, const fs::path&) {
         fs::create_directory(tmp / "shared");
         fs::permissions(tmp / "shared", fs::perms::all);
         filled(tmp / "shared" / kStaging);
         return (tmp / "shared" / kStaging).string() + "/";
       },
       {"keep.txt", "shared"},
       {},
       false},
      {"a relative path",
       [&](const fs::path&, const fs::path&) { return std::string(kStaging) + "/"; },
       {"keep.txt"},
       {},
       false},
  };
  for (const TSweepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path tmp = FreshDir(std::string("sweep-tmp-") + c.Name);
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path elsewhere = FreshDir(std::string("sweep-elsewhere-") + c.Name);
    WriteFile(tmp / "keep.txt", "not listed");
    const fs::path journal = FreshDir(std::string("sweep-settings-") + c.Name) / "SaveJournal.lst";
    List(journal, c.Make(tmp, elsewhere));

    const auto removed = platform::SweepSaveJournal(journal);
    EXPECT_EQ(removed.size(), c.Removed ? 1u : 0u);
    EXPECT_EQ(Names(tmp), c.LeftInTmp);
    if (fs::is_directory(tmp / kStaging)) {
      EXPECT_FALSE(c.Removed);
      if (!c.LeftInStaging.empty()) {
        EXPECT_EQ(Names(tmp / kStaging), c.LeftInStaging);
      }
    }
    EXPECT_FALSE(fs::exists(journal));
    // Nothing a link points to is touched.
    for (const auto& e : fs::recursive_directory_iterator(elsewhere))
      EXPECT_TRUE(fs::is_regular_file(e.symlink_status()) || fs::is_directory(e.symlink_status()))
          << e.path();
    if (fs::exists(elsewhere / "document.vlp")) {
      EXPECT_EQ(ReadFile(elsewhere / "document.vlp"), "the document");
    }
    if (fs::exists(elsewhere / "documents")) {
      EXPECT_EQ(Names(elsewhere / "documents"),
                (std::set<std::string>{"EM_0.xml", "FreePts_0.dat", "p_240102120010000.jpg"}));
    }
  }
}

}  // namespace
}  // namespace veltra::test
