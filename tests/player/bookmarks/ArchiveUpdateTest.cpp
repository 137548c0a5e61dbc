// Putting the bookmark files into a lesson's archive: the other members come
// through with their names, bytes, compression and times; the archive is
// replaced only by a complete new one, only when it is still the file that
// was opened, and a failure leaves it byte for byte with nothing beside it.
#include "platform/ArchiveUpdate.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// What has to survive an update. Data and checksum would also match after unpacking and packing
// again; method and compressed size help to tell a plain copy from that.
struct Member {
  std::string data;
  zip_uint16_t method = 0;
  zip_uint64_t compressedSize = 0;
  zip_uint32_t crc = 0;
  time_t mtime = 0;
};

// Every member of the archive as libzip reads it, by raw name.
std::map<std::string, Member> Members(const fs::path& archive) {
  std::map<std::string, Member> out;
  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  EXPECT_NE(za, nullptr) << "cannot open " << archive;
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded above and
  // an empty map is returned.
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    // The raw flag gives the name's bytes as stored. Without it libzip may convert a name that is
    // not UTF-8, and a changed name could go unseen.
    zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
    Member m;
    m.method = st.comp_method;
    m.compressedSize = st.comp_size;
    m.crc = st.crc;
    m.mtime = st.mtime;
    m.data.resize(st.size);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, m.data.data(), st.size), static_cast<zip_int64_t>(st.size));
      zip_fclose(f);
    }
    out[st.name] = m;
  }
  zip_close(za);
  return out;
}

// A lesson-like archive: a stored (already compressed) media file, a
// deflated record file, a name in the system's 8-bit code page without the
// UTF-8 flag, and an old bookmark file in other letter case.
fs::path MakeArchive(const fs::path& dir) {
  const fs::path archive = dir / "lesson.vlt";
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive even if a file is already at the path.
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(za, nullptr);
  // zip_source_buffer does not copy the data, and libzip reads it only in zip_close. The buffers
  // must therefore outlive the calls to add, which these statics do.
  static const std::string media(50000, 'm');
  static const std::string records = [] {
    std::string s;
    // The bytes 0 to 6 repeat, so deflate shrinks them well and the compressed size clearly
    // differs from the full 4000.
    for (int i = 0; i < 4000; ++i) s += static_cast<char>(i % 7);
    return s;
  }();
  static const std::string oldBookmarks(780, 'b');
  static const std::string latin = "caf\xE9";
  // As the lambda returns nothing, ASSERT may be used in it, but it ends only the lambda and not
  // MakeArchive.
  const auto add = [&](const std::string& name, const std::string& data, zip_int32_t method,
                       zip_flags_t enc) {
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t i = zip_file_add(za, name.c_str(), s, enc);
    ASSERT_GE(i, 0) << zip_strerror(za);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), method, 0);
    // A fixed time in the past, so that a member stamped anew during the update would stand out.
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), 1400000000, 0);
  };
  add("$Audio.wma", media, ZIP_CM_STORE, ZIP_FL_ENC_UTF_8);
  add("EM0.dat", records, ZIP_CM_DEFLATE, ZIP_FL_ENC_UTF_8);
  add("note " + latin + ".jpg", latin, ZIP_CM_DEFLATE, ZIP_FL_ENC_CP437);
  add("BOOKMARK.DAT", oldBookmarks, ZIP_CM_DEFLATE, ZIP_FL_ENC_UTF_8);
  // libzip writes the archive only when it is closed, so this is where a write error would show.
  EXPECT_EQ(zip_close(za), 0);
  return archive;
}

std::vector<platform::TZipNewMember> BookmarkMembers() {
  // Both the size and the bytes differ from the old bookmark member, which holds 780 times 'b', so
  // old data cannot pass for new.
  return {{"Bookmark.dat", std::vector<std::uint8_t>(1560, 7)}, {"ViewTime.dat", {'6', '\r', '\n'}}};
}

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives the names in no fixed order; sorting lets them be compared with a
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArchiveUpdate, ReplacesByNameAndKeepsEveryOtherMemberAsItWas) {
  const auto dir = FreshDir("update-keeps");
  const fs::path archive = MakeArchive(dir);
  const auto before = Members(archive);
  // These rights, 0640, differ from what a new file commonly gets, so the test notices if the
  // replacement does not take over the old file's rights.
  fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto identity = platform::IdentifyFile(archive);
  ASSERT_TRUE(identity);

  platform::TArchiveUpdateOptions options;
  // Makes the update depend on the file still being the one identified above; here nothing has
  // changed it since, so the update must go through.
  options.Expected = identity;
  const auto result = platform::ReplaceArchiveMembers(archive, BookmarkMembers(), options);
  ASSERT_TRUE(result.Ok()) << result.Error;

  const auto after = Members(archive);
  EXPECT_EQ(after.count("BOOKMARK.DAT"), 0u) << "the old member of the same name without case is replaced";
  ASSERT_EQ(after.count("Bookmark.dat"), 1u);
  EXPECT_EQ(after.at("Bookmark.dat").data, std::string(1560, '\x07'));
  EXPECT_EQ(after.at("ViewTime.dat").data, "6\r\n");
  for (const auto& [name, old] : before) {
    if (name == "BOOKMARK.DAT") continue;
    ASSERT_EQ(after.count(name), 1u) << name;
    const Member& now = after.at(name);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 50000 bytes; the name tells
    // which member it was.
    EXPECT_TRUE(now.data == old.data) << name;
    EXPECT_EQ(now.method, old.method) << name;
    EXPECT_EQ(now.compressedSize, old.compressedSize) << name << " is copied, not packed again";
    EXPECT_EQ(now.crc, old.crc) << name;
    EXPECT_EQ(now.mtime, old.mtime) << name;
  }
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"lesson.vlt"}) << "nothing is left beside the archive";
}

TEST(ArchiveUpdate, ALinkStaysALinkToTheReplacedFile) {
  const auto dir = FreshDir("update-link");
  const fs::path archive = MakeArchive(dir);
  const fs::path link = dir / "link.vlt";
  fs::create_symlink(archive, link);
  // The update is given the link's path. Moving a new file onto that path would turn the link into
  // a plain file and leave the real archive old, so the link has to be followed first.
  ASSERT_TRUE(platform::ReplaceArchiveMembers(link, BookmarkMembers(), {}).Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(Members(archive).count("Bookmark.dat"), 1u);
}

TEST(ArchiveUpdate, FailuresLeaveTheArchiveByteForByte) {
  const auto dir = FreshDir("update-fails");
  const fs::path archive = MakeArchive(dir);
  const std::string original = ReadFile(archive);
  const auto identity = platform::IdentifyFile(archive);

  struct Case {
    const char* what;
    std::function<platform::TZipResult()> run;
  };
  const Case cases[] = {
      {"a member name that is no plain name",
       [&] {
         // The name points out of the archive's folder, so it has to be refused before anything is
         // written.
         return platform::ReplaceArchiveMembers(archive, {{"../Bookmark.dat", {1}}}, {});
       }},
      {"an archive that is no longer the file that was opened",
       [&] {
         platform::TArchiveUpdateOptions options;
         options.Expected = identity;
         // The file itself is untouched; only the expected time is moved back by one second in
         // nanoseconds. A difference in time alone must be enough to refuse.
         options.Expected->ModifiedNs -= 1'000'000'000;
         return platform::ReplaceArchiveMembers(archive, BookmarkMembers(), options);
       }},
      {"the new archive cannot be written in full",
       [&] {
         // No file of this process may grow beyond the old archive.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit old{};
         getrlimit(RLIMIT_FSIZE, &old);
         rlimit small = old;
         // Only the soft limit is lowered, so the old value can be set again. The new archive
         // gains ViewTime.dat and needs more room than the old size.
         small.rlim_cur = original.size();
         setrlimit(RLIMIT_FSIZE, &small);
         auto result = platform::ReplaceArchiveMembers(archive, BookmarkMembers(), {});
         // The limit holds for the whole process, so it is lifted before the test writes files
         // again.
         setrlimit(RLIMIT_FSIZE, &old);
         return result;
       }},
  };
  // The cases share one archive, which works because each has to leave it unchanged for the next.
  for (const Case& c : cases) {
    const auto result = c.run();
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_TRUE(ReadFile(archive) == original) << c.what;
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"lesson.vlt"}) << c.what;
  }

  // What is not an archive is not replaced by one.
  WriteFile(dir / "lesson.vlt", "not an archive");
  // The old file cannot be read as an archive, so there are no members to carry over. The update
  // must fail and not put a fresh archive in its place.
  EXPECT_FALSE(platform::ReplaceArchiveMembers(archive, BookmarkMembers(), {}).Ok());
  EXPECT_EQ(ReadFile(archive), "not an archive");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"lesson.vlt"});
}

TEST(ArchiveUpdate, AnArchiveReplacedAtItsPathIsLeftAlone) {
  const auto dir = FreshDir("update-replaced");
  const fs::path archive = MakeArchive(dir);
  const auto identity = platform::IdentifyFile(archive);
  // Another file takes the path (as a program saving it anew does).
  const fs::path other = MakeArchive(FreshDir("update-other"));
  // Both archives are built alike, so their contents would hardly tell them apart. It is the
  // identity taken before the rename that no longer fits the file at this path.
  fs::rename(other, archive);
  // Read after the rename and before the update, so the comparison below is with the newcomer and
  // not with the archive first made here.
  const std::string replaced = ReadFile(archive);
  platform::TArchiveUpdateOptions options;
  options.Expected = identity;
  EXPECT_FALSE(platform::ReplaceArchiveMembers(archive, BookmarkMembers(), options).Ok());
  EXPECT_TRUE(ReadFile(archive) == replaced);
}

}  // namespace
}  // namespace veltra::test
