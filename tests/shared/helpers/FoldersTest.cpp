// Work folders, folder deletion and the deletion of the files of a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
 protected:
  // TempPath and the work area paths are globals that these tests change, so they are reset on
  // both sides of a test. InitTempPath has to follow the reset, because the tests build on the
  // TempPath it sets.
  void SetUp() override {
    ResetGlobals();
    ASSERT_TRUE(InitTempPath());
  }
  void TearDown() override { ResetGlobals(); }

  static std::u16string Text(const fs::path& p) { return p.u16string(); }
};

TEST_F(FoldersTest, WorkAreasAreMadeEmptyBelowTheTemporaryFolder) {
  CreateWorkAreas();
  const std::u16string areas[] = {WorkArea, SaveArea, CacheArea};
  const std::u16string names[] = {u"$tmp_Veltra4/", u"$tmp_Veltra4_save/", u"$tmp_CacheNote/"};
  for (int i = 0; i < 3; ++i) {
    // The names are appended directly, so TempPath must end with a separator, and so must each
    // area path.
    EXPECT_EQ(areas[i], TempPath + names[i]);
    EXPECT_TRUE(fs::is_directory(fs::path(areas[i])));
  }
  // The second call has to clear out what an earlier session left behind: page.png must be gone
  // while the folder itself remains.
  test::WriteFile(fs::path(WorkArea) / "page.png", "x");
  CreateWorkAreas();
  EXPECT_TRUE(fs::is_empty(fs::path(WorkArea)));
}

TEST_F(FoldersTest, WorkAreasThatCannotBeMadeRaiseTheFixedText) {
  // The parent folder does not exist, so no area can be made below it. TearDown puts the global
  // back.
  TempPath = u"/nonexistent-veltra-base/";
  try {
    CreateWorkAreas();
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot Create Work Area!");
  }
}

TEST_F(FoldersTest, DeletesAFolderBelowTheTemporaryFolderNamedWithATrailingSeparator) {
  const fs::path dir = test::FreshDir("work") / "doomed";
  test::WriteFile(dir / "sub" / "file.txt", "x");
  // The folder is not empty, so the deletion must be recursive. The result tells whether something
  // was deleted, which is why the second call, without the separator, returns false.
  EXPECT_TRUE(DeleteFolder(Text(dir) + u"/"));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(DeleteFolder(Text(dir))) << "nothing left to delete";
}

TEST_F(FoldersTest, LongPathsAreNeverCutShortOntoAnotherFolder) {
  // Two siblings whose names differ only after the 255th character of the
  // full path: cutting the longer path there would name the other one.
  const fs::path parent = test::FreshDir("long");
  // The prefix is the parent's length plus one for the separator. With a prefix of 60, for
  // example, the sibling gets 195 letters, for a full path of 255, and the target one more, for
  // 256.
  const std::size_t prefix = parent.string().size() + 1;
  // The lengths are unsigned, so a prefix above 255 would wrap around in the subtraction below to
  // a huge string size.
  ASSERT_LT(prefix, 200u);
  const fs::path sibling = parent / std::string(255 - prefix, 'a');
  const fs::path target = parent / (std::string(255 - prefix, 'a') + "b");
  ASSERT_EQ(sibling.string().size(), 255u);
  test::WriteFile(sibling / "keep.txt", "keep");
  test::WriteFile(target / "deep" / "file.txt", "x");

  EXPECT_TRUE(DeleteFolder(Text(target)));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(test::ReadFile(sibling / "keep.txt"), "keep");
}

TEST_F(FoldersTest, RefusesPathsThatAreNotOurs) {
  const fs::path outside = test::HomeDir() / "Documents" / "lesson";
  test::WriteFile(outside / "work.vlp", "x");
  // Each entry must be refused without touching the disk: empty and root paths, the home folder
  // and its parent, a folder outside the temporary one, the temporary folder itself, and a
  // relative path. The entries with ".." begin with the right prefix but lead out of it, so
  // comparing the text of the path alone would let them through.
  const std::u16string refused[] = {
      u"",
      u"/",
      u"//",
      Text(test::HomeDir()),
      Text(test::HomeDir()) + u"/",
      Text(test::HomeDir().parent_path()),
      Text(outside),
      Text(fs::path(TempPath)),  // the base itself
      Text(fs::path(TempPath) / ".."),
      Text(fs::path(TempPath) / "x" / ".." / ".." / "Documents"),
      u"relative/folder",
  };
  for (const auto& path : refused) EXPECT_FALSE(DeleteFolder(path)) << fs::path(path);
  EXPECT_TRUE(fs::exists(outside / "work.vlp"));
  EXPECT_TRUE(fs::exists(fs::path(TempPath)));
}

// Links are judged by where they lead. The link itself and "link/." are both refused, as the
// latter resolves to the outside folder. A real folder that contains a link may go, but the link
// is removed as an entry and not followed, so data.txt survives.
TEST_F(FoldersTest, FollowsNoLinkOutOfTheTemporaryFolder) {
  const fs::path outside = test::HomeDir() / "precious";
  test::WriteFile(outside / "data.txt", "keep");
  const fs::path work = test::FreshDir("links");
  fs::create_directory_symlink(outside, work / "link");
  fs::create_directories(work / "holder");
  fs::create_directory_symlink(outside, work / "holder" / "inner-link");

  EXPECT_FALSE(DeleteFolder(Text(work / "link"))) << "a link is not a folder of ours";
  EXPECT_FALSE(DeleteFolder(Text(work / "link" / "."))) << "nor what it points to";
  EXPECT_TRUE(DeleteFolder(Text(work / "holder")));
  EXPECT_FALSE(fs::exists(work / "holder"));
  EXPECT_EQ(test::ReadFile(outside / "data.txt"), "keep");
}

TEST_F(FoldersTest, FoldersTheUserChoseMayBeDeleted) {
  const fs::path gallery = test::HomeDir() / "Clipart";
  test::WriteFile(gallery / "Animals" / "cat.png", "x");
  EXPECT_FALSE(DeleteFolder(Text(gallery / "Animals")));

  // Allowing a folder covers what lies below it as well as the folder itself, so first Animals and
  // then Clipart can be deleted, though Animals was refused a moment ago.
  AllowFolderDeletion(Text(gallery));
  AllowFolderDeletion(Text(test::HomeDir()));  // never accepted
  AllowFolderDeletion(u"/");                   // never accepted
  EXPECT_TRUE(DeleteFolder(Text(gallery / "Animals")));
  EXPECT_TRUE(DeleteFolder(Text(gallery)));
  EXPECT_FALSE(fs::exists(gallery));

  // This proves that the home folder and the root were not accepted above: either of them would
  // have covered Other and let it be deleted.
  const fs::path other = test::HomeDir() / "Other";
  test::WriteFile(other / "x.txt", "x");
  EXPECT_FALSE(DeleteFolder(Text(other)));
  EXPECT_TRUE(fs::exists(other / "x.txt"));
}

// Only entries directly in the folder are removed. A symbolic link goes as an entry while the file
// it points to stays.
TEST_F(FoldersTest, DeleteFilesInFolderKeepsSubFoldersAndLinkTargets) {
  const fs::path dir = test::FreshDir("imported");
  const fs::path outside = test::HomeDir() / "target.txt";
  test::WriteFile(outside, "keep");
  test::WriteFile(dir / "page1.tif", "x");
  test::WriteFile(dir / "page2.tif", "x");
  test::WriteFile(dir / "sub" / "inner.tif", "x");
  fs::create_symlink(outside, dir / "link.tif");

  DeleteFilesInFolder(Text(dir));
  EXPECT_FALSE(fs::exists(dir / "page1.tif"));
  EXPECT_FALSE(fs::exists(dir / "page2.tif"));
  // is_symlink looks at the link itself, whereas exists would follow it to the target.
  EXPECT_FALSE(fs::is_symlink(dir / "link.tif"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "inner.tif"));
  EXPECT_EQ(test::ReadFile(outside), "keep");
}

TEST_F(FoldersTest, DeleteFilesInFolderRefusesAnEmptyOrRelativePathAndHome) {
  const fs::path cwd = fs::current_path();
  const fs::path here = test::FreshDir("cwd");
  test::WriteFile(here / "a.txt", "x");
  test::WriteFile(test::HomeDir() / "home.txt", "x");
  // With this as the current folder, both an empty path and "." would resolve to it if they were
  // accepted, and a.txt would be lost.
  fs::current_path(here);
  DeleteFilesInFolder(u"");
  DeleteFilesInFolder(u".");
  DeleteFilesInFolder(Text(test::HomeDir()));
  // The current folder belongs to the whole process, so it is restored for the tests that follow.
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(here / "a.txt"));
  EXPECT_TRUE(fs::exists(test::HomeDir() / "home.txt"));
}

}  // namespace
}  // namespace veltra
