// The program's folders: the private temporary folder is $TMPDIR only when
// that is private, else a private folder of its own; nothing planted at its
// name by someone else (a link, a foreign folder) is ever used.
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  // The old value is copied into old_ before setenv runs, because the pointer from getenv may stop
  // being valid once the environment changes. A null value removes the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // An empty old_ means the variable did not exist, so it is removed again. A variable that
  // existed with an empty value is restored as empty, which is not the same thing.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after another test had set it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The pointer is kept, not the text, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Uses lstat, so a link reports its own mode and not that of its target. The mask 07777 keeps the
// sticky and set-id bits along with the permissions.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The mode is set with chmod because the umask does not reduce it, as it would for a mode given to
// mkdir. That matters for 01777 and 0777.
fs::path MakeFolder(const std::string& name, mode_t mode) {
  const fs::path dir = test::FreshDir(name);
  EXPECT_EQ(chmod(dir.c_str(), mode), 0);
  return dir;
}

// The name PrivateTempFolder is expected to use inside a shared folder: for effective user id 1000
// it is "veltra-1000".
std::string OwnName() {
  return "veltra-" + std::to_string(geteuid());
}

TEST(Folders, DocumentsFolderIsInHome) {
  EXPECT_EQ(DocumentsFolder(), test::HomeDir() / "Documents");
}

TEST(Folders, ProgramFolderIsTheFolderOfTheRunningProgram) {
  // fs::equivalent compares the folders themselves, so a different spelling of the path does not
  // fail the test.
  EXPECT_TRUE(fs::equivalent(ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST(PrivateTempFolder, UsesAPrivateTmpdirAsItIs) {
  const fs::path own = MakeFolder("own-tmp", 0700);
  ScopedEnv env("TMPDIR", own.c_str());
  EXPECT_EQ(PrivateTempFolder(), own);
  // A $TMPDIR that is already private gets no further subfolder.
  EXPECT_FALSE(fs::exists(own / OwnName()));
}

// Mode 01777 is that of the usual /tmp: anyone may create entries, but the sticky bit keeps other
// users from removing or renaming them. That is what makes a subfolder with mode 0700 enough here.
TEST(PrivateTempFolder, MakesAPrivateFolderInASharedTmpdir) {
  const fs::path shared = MakeFolder("shared-tmp", 01777);
  ScopedEnv env("TMPDIR", shared.c_str());
  const auto folder = PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, shared / OwnName());
  EXPECT_TRUE(fs::is_directory(*folder));
  EXPECT_EQ(ModeOf(*folder), 0700u);
  EXPECT_TRUE(IsPrivateFolder(*folder));
}

// A folder left from earlier with mode 0755 is narrowed to 0700 and reused, not deleted and made
// anew, so kept.txt must still be there.
TEST(PrivateTempFolder, TightensAnExistingFolderOfItsOwn) {
  const fs::path shared = MakeFolder("shared-loose", 01777);
  const fs::path mine = shared / OwnName();
  fs::create_directory(mine);
  ASSERT_EQ(chmod(mine.c_str(), 0755), 0);
  test::WriteFile(mine / "kept.txt", "x");
  ScopedEnv env("TMPDIR", shared.c_str());
  EXPECT_EQ(PrivateTempFolder(), mine);
  EXPECT_EQ(ModeOf(mine), 0700u);
  EXPECT_TRUE(fs::exists(mine / "kept.txt"));
}

TEST(PrivateTempFolder, NeverUsesALinkPlantedAtItsName) {
  const fs::path shared = MakeFolder("shared-link", 01777);
  const fs::path victim = MakeFolder("victim", 0755);
  fs::create_directory_symlink(victim, shared / OwnName());
  ScopedEnv env("TMPDIR", shared.c_str());
  const auto folder = PrivateTempFolder();
  // Returning no folder is accepted, and so is one made elsewhere. The test fixes just what must
  // not happen: using the link, its target or a folder inside that target.
  if (folder) {
    EXPECT_FALSE(fs::is_symlink(*folder));
    EXPECT_TRUE(IsPrivateFolder(*folder));
    EXPECT_NE(fs::weakly_canonical(*folder).parent_path(), fs::weakly_canonical(victim));
    EXPECT_NE(fs::weakly_canonical(*folder), fs::weakly_canonical(victim));
  }
  // A chmod that followed the link would have changed this mode from 0755 to 0700.
  EXPECT_EQ(ModeOf(victim), 0755u);
  EXPECT_TRUE(fs::is_empty(victim));
  EXPECT_TRUE(fs::is_symlink(shared / OwnName()));
}

// The folder stands at exactly the name the program would choose, so its owner is what must rule
// it out.
TEST(PrivateTempFolder, NeverUsesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can plant a folder owned by another user";
  const fs::path shared = MakeFolder("shared-foreign", 01777);
  const fs::path foreign = shared / OwnName();
  fs::create_directory(foreign);
  ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  ScopedEnv env("TMPDIR", shared.c_str());
  const auto folder = PrivateTempFolder();
  if (folder) {
    EXPECT_NE(*folder, foreign);
    EXPECT_TRUE(IsPrivateFolder(*folder));
  }
}

// Without the sticky bit any user can rename or delete entries of this folder, whoever owns them.
// A 0700 subfolder could therefore be swapped for another, so the result must lie elsewhere.
TEST(PrivateTempFolder, AvoidsAWorldWritableTmpdirWithoutStickyBit) {
  const fs::path open = MakeFolder("open-tmp", 0777);
  ScopedEnv env("TMPDIR", open.c_str());
  const auto folder = PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(folder->parent_path(), open);
  EXPECT_TRUE(IsPrivateFolder(*folder));
}

TEST(PrivateTempFolder, WithoutTmpdirUsesTheCacheFolder) {
  ScopedEnv env("TMPDIR", nullptr);
  const auto folder = PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, test::HomeDir() / ".cache" / "Veltra" / "tmp");
  EXPECT_TRUE(IsPrivateFolder(*folder));
  EXPECT_EQ(ModeOf(*folder), 0700u);
}

// Private is about writing, not reading: 0755 passes, while 0770 fails through the group's write
// bit. The link is refused although its target passes by itself.
TEST(IsPrivateFolder, AcceptsOnlyARealFolderNoOneElseCanWrite) {
  const fs::path base = test::FreshDir("privacy");
  const fs::path privateDir = base / "private";
  const fs::path groupWritable = base / "group";
  const fs::path readableByAll = base / "readable";
  fs::create_directory(privateDir);
  fs::create_directory(groupWritable);
  fs::create_directory(readableByAll);
  chmod(privateDir.c_str(), 0700);
  chmod(groupWritable.c_str(), 0770);
  chmod(readableByAll.c_str(), 0755);
  fs::create_directory_symlink(privateDir, base / "link");
  test::WriteFile(base / "file", "x");

  EXPECT_TRUE(IsPrivateFolder(privateDir));
  EXPECT_TRUE(IsPrivateFolder(readableByAll));
  EXPECT_FALSE(IsPrivateFolder(groupWritable));
  EXPECT_FALSE(IsPrivateFolder(base / "link"));
  EXPECT_FALSE(IsPrivateFolder(base / "file"));
  EXPECT_FALSE(IsPrivateFolder(base / "missing"));
  EXPECT_FALSE(IsPrivateFolder(""));
}

class RecreateFolderInRefuses : public ::testing::TestWithParam<std::string> {};

TEST_P(RecreateFolderInRefuses, NamesThatAreNotPlain) {
  // The target folder sits one level down, so that ".." or "../up" would hit this test's own
  // folder if a name were let through.
  const fs::path base = MakeFolder("recreate-bad", 0700);
  const fs::path inner = base / "inner";
  fs::create_directory(inner);
  test::WriteFile(inner / "keep.txt", "x");
  EXPECT_FALSE(RecreateFolderIn(inner, GetParam()));
  EXPECT_TRUE(fs::exists(inner / "keep.txt"));
  // Exactly one entry must remain, which also shows that no refused name created something in the
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(inner), fs::directory_iterator()), 1);
}

// An empty name or "." would mean the base folder itself, and emptying that would delete keep.txt.
// The backslash is refused although Linux allows it in file names. The last name needs its length
// of 3, since otherwise it would end at the NUL and be a plain "a".
INSTANTIATE_TEST_SUITE_P(Names, RecreateFolderInRefuses,
                         ::testing::Values("", ".", "..", "a/b", "/abs", "../up", "a\\b",
                                           std::string("a\0b", 3)));

// Covers both starting points: a folder with nested content, which must end up empty, and a name
// that does not exist yet.
TEST(RecreateFolderIn, MakesAnExistingFolderEmpty) {
  const fs::path base = MakeFolder("recreate", 0700);
  test::WriteFile(base / "$tmp_work" / "sub" / "old.txt", "old");
  ASSERT_TRUE(RecreateFolderIn(base, "$tmp_work"));
  EXPECT_TRUE(fs::is_directory(base / "$tmp_work"));
  EXPECT_TRUE(fs::is_empty(base / "$tmp_work"));
  ASSERT_TRUE(RecreateFolderIn(base, "fresh"));
  EXPECT_TRUE(fs::is_directory(base / "fresh"));
}

// Emptying the folder by following the link would delete precious.txt. The link itself has to go
// and a real folder take its place.
TEST(RecreateFolderIn, RemovesALinkWithoutTouchingItsTarget) {
  const fs::path base = MakeFolder("recreate-link", 0700);
  const fs::path victim = test::FreshDir("recreate-victim");
  test::WriteFile(victim / "precious.txt", "data");
  fs::create_directory_symlink(victim, base / "work");
  ASSERT_TRUE(RecreateFolderIn(base, "work"));
  EXPECT_FALSE(fs::is_symlink(base / "work"));
  EXPECT_TRUE(fs::is_directory(base / "work"));
  EXPECT_TRUE(fs::is_empty(base / "work"));
  EXPECT_EQ(test::ReadFile(victim / "precious.txt"), "data");
}

TEST(RecreateFolderIn, RefusesABaseThatIsNotPrivate) {
  const fs::path shared = MakeFolder("recreate-shared", 01777);
  EXPECT_FALSE(RecreateFolderIn(shared, "work"));
  EXPECT_FALSE(fs::exists(shared / "work"));
  const fs::path real = MakeFolder("recreate-real", 0700);
  // Removes a link left by an earlier run, since create_directory_symlink throws when the name is
  // taken. The folder behind the link is private, so the refusal comes from the link alone.
  fs::remove(test::TempDir() / "recreate-base-link");
  fs::create_directory_symlink(real, test::TempDir() / "recreate-base-link");
  EXPECT_FALSE(RecreateFolderIn(test::TempDir() / "recreate-base-link", "work"));
  EXPECT_FALSE(fs::exists(real / "work"));
}

}  // namespace
}  // namespace veltra::platform
