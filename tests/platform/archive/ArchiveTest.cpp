// The archive layer: packing a folder into a real ZIP archive (checked with
// libzip and the system's unzip tools), progress, extraction, and the refusal
// of hostile, damaged and oversized archives without writing anything
// outside the target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;
using test::FreshDir;
using test::ReadFile;
using test::WriteFile;

// The extensions the board stores without compression.
const std::vector<std::string> kStoreSuffixes = {
    "GIF", "PNG", "Z",    "ZIP", "ZOO", "ARC", "LZH",  "ARJ", "TAZ", "TGZ", "LHA", "RAR", "ACE",
    "CAB", "GZ",  "GZIP", "JAR", "EXE", "JPG", "JPEG", "7Z",  "MP3", "WMV", "WMA", "DVR", "AVI"};

// Gives each caller its own copy of the common settings; a test that needs more, such as a report
// or a previous archive, adds it to that copy.
TZipAddOptions BoardOptions() {
  TZipAddOptions options;
  options.AddCompLevel = 9;
  options.AddStoreSuffixes = kStoreSuffixes;
  return options;
}

// Every file and folder below `root`, relative, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  // A folder gets a trailing slash, so an empty folder shows up and cannot be mistaken for a file.
  // symlink_status looks at the link itself, so a link to a folder is listed without the slash,
  // and the iterator does not enter it.
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string() + (fs::is_directory(e.symlink_status()) ? "/" : ""));
  // Directory iteration has no fixed order; sorting lets tests compare the result with a literal
  // list.
  std::sort(out.begin(), out.end());
  return out;
}

// Repeats one short record, which deflate shrinks to a small fraction. Tests call it again with
// the same size to get the expected bytes instead of keeping them.
std::string Compressible(std::size_t size) {
  std::string s;
  while (s.size() < size) s += "EMInfo_0 Kind=3 MediaPos=1200 EventID=17; ";
  // The loop stops at the first whole record at or past the size: for 100 bytes it has three
  // records of 42, 126 bytes, which are cut back to 100.
  s.resize(size);
  return s;
}

// Bytes from a linear congruential generator, which deflate cannot usefully shrink. The same size
// and seed give the same bytes on every run, so a test can compute the expected content a second
// time, and different seeds keep the files of one folder apart.
std::string Noise(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  // Unsigned arithmetic wraps around by definition, which the generator relies on here and in its
  // step below.
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state. The low bits of such a generator repeat after a few steps,
    // the lowest one simply alternates, and deflate would find that pattern.
    c = static_cast<char>(x >> 23);
  }
  return s;
}

// An archive member as libzip sees it.
struct RawMember {
  // The name's bytes as stored in the archive, without any conversion.
  std::string rawName;
  // Tells something only for a name with non-ASCII characters; for a pure ASCII name it is true
  // with or without the flag.
  bool utf8Flag = false;
  zip_int32_t method = 0;
  std::string data;
};

// Reads an archive with a second, independent implementation, so that a mistake shared by the
// packer and its own reader would still show. Members come in the order of the archive's
// directory. An archive that does not open fails the test and gives an empty list.
std::vector<RawMember> ReadWithLibzip(const fs::path& archive) {
  int code = 0;
  // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse an
  // archive where they disagree.
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  EXPECT_NE(za, nullptr) << "libzip error " << code;
  std::vector<RawMember> out;
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    RawMember m;
    m.rawName = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    // In strict mode libzip takes a name without the UTF-8 flag as CP437 and converts it, so a
    // non-ASCII name equals its raw bytes only when the flag is set.
    m.utf8Flag = m.rawName == zip_get_name(za, i, ZIP_FL_ENC_STRICT);
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    m.method = st.comp_method;
    zip_file_t* f = zip_fopen_index(za, i, 0);
    m.data.resize(st.size);
    // A short count or a read error, such as a wrong checksum, makes this comparison fail.
    EXPECT_EQ(zip_fread(f, m.data.data(), st.size), static_cast<zip_int64_t>(st.size));
    EXPECT_EQ(zip_fclose(f), 0);
    out.push_back(m);
  }
  // Closes the archive without writing, as nothing was changed.
  zip_discard(za);
  return out;
}

// Output and exit status of a shell command, or nothing when the tool is not
// installed.
std::optional<std::pair<int, std::string>> RunTool(const std::string& tool, const std::string& arguments) {
  // The shell's own look-up ends with a non-zero status when the tool is missing. Callers test the
  // optional in an if, so their check is then skipped and the test does not fail.
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  // The command goes through the shell, so paths among the arguments must pass through Quote.
  // Standard error is joined to the output so that a failed check can print the tool's complaint.
  FILE* pipe = popen((tool + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose gives a wait status, from which WEXITSTATUS takes the exit code that callers compare
  // with 0.
  const int status = pclose(pipe);
  return std::make_pair(WEXITSTATUS(status), out);
}

// Single quotes keep the shell from splitting at spaces or expanding a dollar sign. The path
// itself must not contain a single quote, which would end the quoting.
std::string Quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

// The row zipinfo's listing has for the member; empty when it has none.
std::string ZipinfoRow(const std::string& listing, const std::string& name) {
  // The space before and the line end after make this match a whole name: looking for "jpg" does
  // not stop at the row of "page1.jpg".
  const auto end = listing.find(" " + name + "\n");
  if (end == std::string::npos) return {};
  // For a name in the very first row rfind gives npos, and adding 1 wraps it to 0, the start of
  // the listing.
  const auto start = listing.rfind('\n', end) + 1;
  // The row ends before the name, so a search for a method such as " stor " cannot match text in
  // the name.
  return listing.substr(start, end - start);
}

// The member of that name as libzip read it; null when there is none.
const RawMember* RawNamed(const std::vector<RawMember>& raw, const std::string& name) {
  // The result points into the caller's vector and is valid only while that vector lives
  // unchanged.
  const auto m = std::find_if(raw.begin(), raw.end(), [&](const RawMember& r) { return r.rawName == name; });
  return m == raw.end() ? nullptr : &*m;
}

// An entry of an archive built directly with libzip, hostile ones included.
struct BuildEntry {
  // Not explicit, so that tables of cases can write an entry as a braced name alone; it then holds
  // the four bytes "data" and libzip judges the name's encoding itself.
  BuildEntry(std::string n, std::string d = "data", zip_flags_t encoding = ZIP_FL_ENC_GUESS)
      : name(std::move(n)), data(std::move(d)), nameEncoding(encoding) {}
  std::string name;
  std::string data;
  zip_flags_t nameEncoding;
  std::optional<zip_uint32_t> unixMode;  // external attributes, Unix file mode
  std::optional<zip_uint32_t> dosAttributes;
  bool encrypted = false;
};

// The mode must include the file type bits, since they make the entry special: 0120777 is a
// symbolic link, whose data is the link's target, and 0020644 a character device.
BuildEntry UnixEntry(std::string name, std::string data, zip_uint32_t mode) {
  BuildEntry e(std::move(name), std::move(data));
  e.unixMode = mode;
  return e;
}

// The name has no trailing slash and the data is empty, so the attribute is the only sign that the
// entry is a folder.
BuildEntry DosEntry(std::string name, zip_uint32_t attributes) {
  BuildEntry e(std::move(name), "");
  e.dosAttributes = attributes;
  return e;
}

BuildEntry EncryptedEntry(std::string name, std::string data) {
  BuildEntry e(std::move(name), std::move(data));
  e.encrypted = true;
  return e;
}

// Returns void because the ASSERT macros need a function without a result. Entries are added in
// the order given, and tests rely on that when they look at a member by its index.
void BuildZip(const fs::path& path, const std::vector<BuildEntry>& entries) {
  int code = 0;
  // ZIP_TRUNCATE drops the content of an archive already at this path, so no old members mix with
  // the new ones.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (const auto& e : entries) {
    // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees it
    // and reads it only in zip_close. The entries must therefore stay alive and unchanged until
    // then.
    zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    // On success the source belongs to the archive and must not be freed here.
    const zip_int64_t i = zip_file_add(za, e.name.c_str(), s, e.nameEncoding);
    ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(za);
    if (e.unixMode) {
      // For Unix the mode sits in the upper 16 bits of the external attributes, so 0120777, which
      // is 0xA1FF, becomes 0xA1FF0000.
      ASSERT_EQ(zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, *e.unixMode << 16), 0);
    }
    if (e.dosAttributes) {
      ASSERT_EQ(zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, *e.dosAttributes), 0);
    }
    if (e.encrypted) {
      ASSERT_EQ(zip_file_set_encryption(za, i, ZIP_EM_AES_256, "secret"), 0);
    }
  }
  // Only this call writes the file; up to here libzip has just collected what to add.
  ASSERT_EQ(zip_close(za), 0);
}

// Replaces every occurrence of `from` in the file by `to` (same length), for
// archives libzip refuses to write (two members of one name, NUL in a name).
void PatchFile(const fs::path& path, const std::string& from, const std::string& to) {
  // Another length would shift everything behind the change, and the offsets in the archive's
  // directory would no longer fit.
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadFile(path);
  std::size_t at = 0;
  int count = 0;
  // A ZIP archive keeps names, sizes and checksums twice, in the local header and in the central
  // directory. The loop patches both, and the step past the new text keeps it from being searched
  // again.
  while ((at = bytes.find(from, at)) != std::string::npos) {
    bytes.replace(at, from.size(), to);
    at += to.size();
    ++count;
  }
  // Without a match the archive would be unchanged, and the test would go on to check an ordinary
  // archive instead of the patched one.
  ASSERT_GT(count, 0);
  WriteFile(path, bytes);
}

// ---------------------------------------------------------------------------

TEST(ArchivePacking, PacksEveryFileOfTheFolderUnderItsPlainName) {
  const fs::path folder = FreshDir("pack/save");
  const std::string korean = Utf16ToUtf8(u"\uD55C\uAE00 \uADF8\uB9BC.png");
  // The list covers special cases: content of zero bytes only, an empty file, a name with a dollar
  // sign and a name outside ASCII.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"VLP.dat", std::string(1368, '\0')},
      {"EM_0.dat", Compressible(4000)},
      {"ModifyEvent_0.dat", ""},
      {"Notes.inx", "page1.jpg\r\npage2.jpg\r\n"},
      {"page1.jpg", Noise(5000, 1)},
      {"$Audio.wma", Noise(3000, 2)},
      {korean, Noise(100, 3)},
  };
  for (const auto& [name, bytes] : files) WriteFile(folder / name, bytes);
  // Has a counterpart in the expected list below: nothing. Neither the folder nor its file may
  // become a member.
  WriteFile(folder / "sub" / "inner.txt", "not packed: folders are not entered");
  const fs::path archive = FreshDir("pack/out") / "lesson.vlp";

  const TZipResult result = PackFolder(folder, archive, BoardOptions());
  ASSERT_TRUE(result.Ok()) << result.Error;

  const auto members = ReadWithLibzip(archive);
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.rawName);
  std::vector<std::string> expected;
  for (const auto& f : files) expected.push_back(f.first);
  // std::string compares bytes as unsigned values, so "$Audio.wma" comes first, capitals come
  // before "page1.jpg", and the Korean name, whose first byte is above 0x7F, comes last.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);  // flat, in byte order, nothing from the subfolder
  for (const auto& m : members) {
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == m.rawName; });
    // Must be an ASSERT, because the next line reads through the iterator.
    ASSERT_NE(file, files.end());
    EXPECT_EQ(m.data, file->second) << m.rawName;
    if (m.rawName == korean) {
      EXPECT_TRUE(m.utf8Flag) << "a non-ASCII name must carry the UTF-8 flag";
    }
  }
  EXPECT_EQ(Tree(archive.parent_path()), std::vector<std::string>{"lesson.vlp"})
      << "no temporary file is left";

  // Our own reader gives the same members back.
  TZipReader reader(archive);
  ASSERT_TRUE(reader.IsOpen()) << reader.Error();
  for (const auto& [name, bytes] : files) {
    const TZipData data = reader.ReadMember(name);
    ASSERT_TRUE(data.Ok()) << data.Error;
    EXPECT_EQ(std::string(data.Bytes.begin(), data.Bytes.end()), bytes) << name;
  }

  // The -Z1 option prints the bare names, one on each line, so a slash in the output would mean
  // that a folder had got into a member name.
  if (const auto listing = RunTool("unzip", "-Z1 " + Quote(archive))) {
    EXPECT_EQ(listing->first, 0) << listing->second;
    EXPECT_EQ(listing->second.find('/'), std::string::npos) << listing->second;
    EXPECT_NE(listing->second.find(korean), std::string::npos) << listing->second;
  }
  // The -t option unpacks every member in memory and compares its checksum; exit status 0 means
  // that no member failed.
  if (const auto tested = RunTool("unzip", "-tq " + Quote(archive))) {
    EXPECT_EQ(tested->first, 0) << tested->second;
  }
}

TEST(ArchivePacking, StoresTheListedExtensionsAndDeflatesTheRestAtTheHighestLevel) {
  struct Case {
    const char* name;
    zip_int32_t method;
  };
  // The names probe the rule for extensions. Letter case does not count, "backup.tar.gz" goes by
  // its last extension, "jpg" without a dot has no extension, and "zipx" is not taken for "zip".
  const std::vector<Case> cases = {
      {"page1.jpg", ZIP_CM_STORE},    {"PAGE2.JPG", ZIP_CM_STORE},      {"photo.Jpeg", ZIP_CM_STORE},
      {"$Audio.wma", ZIP_CM_STORE},   {"$Video.wmv", ZIP_CM_STORE},     {"clip.mp3", ZIP_CM_STORE},
      {"logo.png", ZIP_CM_STORE},     {"backup.tar.gz", ZIP_CM_STORE},  {"old.Z", ZIP_CM_STORE},
      {"VLP.dat", ZIP_CM_DEFLATE},    {"ED_0.xml", ZIP_CM_DEFLATE},     {"page.bmp", ZIP_CM_DEFLATE},
      {"Notes.inx", ZIP_CM_DEFLATE},  {"README", ZIP_CM_DEFLATE},       {"jpg", ZIP_CM_DEFLATE},
      {"index.html", ZIP_CM_DEFLATE}, {"archive.zipx", ZIP_CM_DEFLATE},
  };
  const fs::path folder = FreshDir("methods/save");
  // The listed ones hold what they name, data that deflate cannot shrink;
  // the others compressible content, so that a stored member is
  // recognisable by its size too.
  for (const auto& c : cases)
    WriteFile(folder / c.name, c.method == ZIP_CM_STORE ? Noise(20000, 3) : Compressible(20000));
  const fs::path archive = FreshDir("methods/out") / "c.vlt";
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());

  const TZipListing listing = ListMembers(archive);
  ASSERT_TRUE(listing.Ok()) << listing.Error;
  const auto raw = ReadWithLibzip(archive);
  // Comes before the look-ups so that an extra member, which no case below would ask for, is
  // noticed too.
  ASSERT_EQ(raw.size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawMember* m = RawNamed(raw, c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->method, c.method);
    const auto member = std::find_if(listing.Members.begin(), listing.Members.end(),
                                     [&](const auto& r) { return r.Name == c.name; });
    ASSERT_NE(member, listing.Members.end());
    if (c.method == ZIP_CM_STORE) {
      EXPECT_EQ(member->Method, TZipMethod::Stored);
      // Stored data is kept as it is, so both sizes must agree exactly.
      EXPECT_EQ(member->CompressedSize, member->Size);
    } else {
      EXPECT_EQ(member->Method, TZipMethod::Deflated);
      // The 20000 repetitive bytes must shrink to fewer than 2000, which shows that they really
      // went through deflate.
      EXPECT_LT(member->CompressedSize, member->Size / 10);
    }
  }
  // zipinfo names deflation at the highest level "defX".
  if (const auto info = RunTool("zipinfo", Quote(archive))) {
    ASSERT_EQ(info->first, 0) << info->second;
    for (const auto& c : cases) {
      const std::string row = ZipinfoRow(info->second, c.name);
      // An empty row means that zipinfo does not list the member; the whole listing is then
      // printed.
      ASSERT_FALSE(row.empty()) << c.name << "\n" << info->second;
      EXPECT_NE(row.find(c.method == ZIP_CM_STORE ? " stor " : " defX "), std::string::npos) << row;
    }
  }
}

// A member of a listed extension is stored unless deflating it pays: a
// page picture of a mostly white board shrinks by a sixth and is deflated,
// one that gains less than a twentieth stays stored, and so does a
// recording too large to try, whatever it holds.
TEST(ArchivePacking, DeflatesAListedMemberOnlyWhenItShrinksByATwentiethAndIsSmallEnoughToTry) {
  // `noise` bytes that deflate cannot shrink, then compressible ones.
  const auto mixed = [](std::size_t noise, std::size_t plain) { return Noise(noise, 11) + Compressible(plain); };
  struct Case {
    const char* name;
    std::string bytes;
    zip_int32_t method;
  };
  // A listed member must lose a twentieth to be deflated. The 60000 bytes of "w_1.jpg" may be at
  // most 57000 and come to little more than their 40000 of noise; "almost.jpg" would need 95000 of
  // 100000 but has 97000 of noise. The recording would shrink well but is one byte over 4 MiB.
  // "Notes.inx" is not listed, so it is deflated although it gains nothing.
  const std::vector<Case> cases = {
      {"w_1.jpg", mixed(40000, 20000), ZIP_CM_DEFLATE},
      {"logo.PNG", Compressible(30000), ZIP_CM_DEFLATE},
      {"photo.jpg", Noise(60000, 5), ZIP_CM_STORE},
      {"almost.jpg", mixed(97000, 3000), ZIP_CM_STORE},
      {"$Audio.wma", Compressible((std::size_t{4} << 20) + 1), ZIP_CM_STORE},
      {"Notes.inx", Noise(5000, 7), ZIP_CM_DEFLATE},
  };
  const fs::path folder = FreshDir("worth/save");
  for (const auto& c : cases) WriteFile(folder / c.name, c.bytes);
  const fs::path archive = FreshDir("worth/out") / "c.vlp";
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());

  const auto raw = ReadWithLibzip(archive);
  ASSERT_EQ(raw.size(), cases.size());
  // Each under its method, with its bytes.
  std::map<std::string, std::pair<zip_int32_t, std::string>> got, expected;
  // Maps make the comparison independent of the order of the members.
  for (const RawMember& m : raw) got[m.rawName] = {m.method, m.data};
  for (const auto& c : cases) expected[c.name] = {c.method, c.bytes};
  // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing megabytes of content; the loop
  // below then names a member whose method is wrong.
  EXPECT_TRUE(got == expected);
  for (const auto& c : cases) EXPECT_EQ(got[c.name].first, c.method) << c.name;
  if (const auto tested = RunTool("unzip", "-tq " + Quote(archive))) {
    EXPECT_EQ(tested->first, 0) << tested->second;
  }
  // Other tools read the deflated pictures as such.
  if (const auto info = RunTool("zipinfo", Quote(archive))) {
    ASSERT_EQ(info->first, 0) << info->second;
    for (const char* listed : {"w_1.jpg", "logo.PNG"})
      EXPECT_NE(ZipinfoRow(info->second, listed).find(" defX "), std::string::npos) << listed << "\n" << info->second;
  }
}

// Members are deflated on every core, a large one in blocks laid end to end:
// the members come back byte for byte, other tools accept them, and a large
// member compresses at least as tightly as zlib's one stream of it.
TEST(ArchivePacking, LargeMembersDeflatedInBlocksComeBackWholeAndCompressAsOneStream) {
  const fs::path folder = FreshDir("blocks/save");
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Builds data like a table of 27-byte records: the first byte of each is random with `spread`
  // possible values, the others follow a slowly changing pattern. It compresses, but not to almost
  // nothing, so the sizes compared below mean something.
  auto records = [&](std::size_t bytes, int spread) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
      data[i] = static_cast<char>((i % 27 == 0) ? random() % spread : (i * 7 / 27) % 251);
    return data;
  };
  // The sizes lie around a block of 1 MiB: five full blocks and 12345 bytes more, exactly one
  // block, less than one, and nothing at all.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"FreePts_0.dat", records((5u << 20) + 12345, 251)},  // six blocks, the last one short
      {"EM_0.dat", records(1u << 20, 13)},                  // exactly one block
      {"ED_0.xml", records(70000, 3)},
      {"empty.dat", ""}};
  for (const auto& [name, data] : files) WriteFile(folder / name, data);
  const fs::path archive = FreshDir("blocks/out") / "big.vlp";
  const TZipResult packed = PackFolder(folder, archive, BoardOptions());
  ASSERT_TRUE(packed.Ok()) << packed.Error;
  if (const auto tested = RunTool("unzip", "-tq " + Quote(archive))) {
    EXPECT_EQ(tested->first, 0) << tested->second;
  }

  TZipReader reader(archive);
  ASSERT_TRUE(reader.IsOpen()) << reader.Error();
  const TZipListing listing = ListMembers(archive);
  for (const auto& [name, data] : files) {
    const TZipData read = reader.ReadMember(name);
    ASSERT_TRUE(read.Ok()) << name << ": " << read.Error;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole content.
    EXPECT_TRUE(std::string(read.Bytes.begin(), read.Bytes.end()) == data) << name;
    // Only members of at least one full block are measured against a single stream; for the small
    // ones the content check is enough.
    if (data.size() < (1u << 20)) continue;
    // Against zlib's own stream of the whole member at the same level.
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    // Before compress2 `bound` is the size of this buffer, large enough for the worst case;
    // compress2 then overwrites it with the length it really produced, which the comparison below
    // uses.
    std::vector<Bytef> whole(bound);
    ASSERT_EQ(compress2(whole.data(), &bound, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    const auto member = std::find_if(listing.Members.begin(), listing.Members.end(),
                                     [&](const auto& m) { return m.Name == name; });
    ASSERT_NE(member, listing.Members.end());
    // The factor allows one per cent for what is lost where blocks meet.
    EXPECT_LE(static_cast<double>(member->CompressedSize), 1.01 * static_cast<double>(bound)) << name;
  }
}

TEST(ArchivePacking, ReplacesThePreviousArchiveKeepingItsMode) {
  const fs::path folder = FreshDir("replace/save");
  const fs::path out = FreshDir("replace/out");
  const fs::path archive = out / "lesson.vlp";
  WriteFile(folder / "VLP.dat", "first");
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());
  // Sets a mode by hand, so that the check at the end can tell a mode carried over from one given
  // to a new file.
  ASSERT_EQ(chmod(archive.c_str(), 0640), 0);

  fs::remove(folder / "VLP.dat");
  WriteFile(folder / "VLP.dat", "second save");
  WriteFile(folder / "Notes.inx", "page1.jpg\r\n");
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());

  const TZipListing listing = ListMembers(archive);
  ASSERT_TRUE(listing.Ok()) << listing.Error;
  // Two members, not three: the second pack replaces the content and does not append to it.
  ASSERT_EQ(listing.Members.size(), 2u);
  const TZipData vlp = ReadMember(archive, "VLP.dat");
  EXPECT_EQ(std::string(vlp.Bytes.begin(), vlp.Bytes.end()), "second save");
  EXPECT_EQ(fs::status(archive).permissions(), fs::perms(0640));
  EXPECT_EQ(Tree(out), std::vector<std::string>{"lesson.vlp"});
}

// Members the folder no longer holds are taken from the previous archive;
// a name asked for twice is taken once, and one the folder holds comes from
// the folder.
TEST(ArchivePacking, TakesEachMemberAskedForFromThePreviousArchiveOnce) {
  const fs::path folder = FreshDir("takeover/save");
  const fs::path archive = FreshDir("takeover/out") / "lesson.vlp";
  const std::string page = Noise(5000, 3);
  WriteFile(folder / "VLP.dat", "first");
  WriteFile(folder / "page1.jpg", page);
  TZipAddOptions options = BoardOptions();
  TZipAddOptions::TReport first;
  // The options hold only a pointer, so the report must outlive the call to PackFolder that fills
  // it.
  options.Report = &first;
  ASSERT_TRUE(PackFolder(folder, archive, options).Ok());
  ASSERT_TRUE(first.Written.has_value());

  // From here on the page exists only in the previous archive, so its bytes below can come from
  // nowhere else.
  fs::remove(folder / "page1.jpg");
  WriteFile(folder / "VLP.dat", "second save");
  TZipAddOptions::TReport again;
  options.Report = &again;
  options.PreviousArchive = archive;
  // The stamp the first pack reported goes back in together with the archive's path, so both
  // describe the same state of the file.
  options.PreviousStamp = first.Written;
  // One name is asked for twice, and VLP.dat is also in the folder, where its content is newer.
  options.CopyFromPrevious = {"page1.jpg", "VLP.dat", "page1.jpg"};
  const TZipResult resaved = PackFolder(folder, archive, options);
  ASSERT_TRUE(resaved.Ok()) << resaved.Error;

  const TZipListing listing = ListMembers(archive);
  ASSERT_TRUE(listing.Ok()) << listing.Error;
  std::vector<std::string> names;
  for (const TZipMember& m : listing.Members) names.push_back(m.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"VLP.dat", "page1.jpg"}));
  const TZipData taken = ReadMember(archive, "page1.jpg");
  EXPECT_EQ(std::string(taken.Bytes.begin(), taken.Bytes.end()), page);
  const TZipData vlp = ReadMember(archive, "VLP.dat");
  EXPECT_EQ(std::string(vlp.Bytes.begin(), vlp.Bytes.end()), "second save");
  // Neither the repeated request nor VLP.dat, which came from the folder, counts as a copy.
  EXPECT_EQ(again.CopiedMembers, std::vector<std::string>{"page1.jpg"});
}

TEST(ArchivePacking, SavesThroughALinkToTheArchive) {
  const fs::path folder = FreshDir("link/save");
  const fs::path stick = FreshDir("link/stick");
  const fs::path documents = FreshDir("link/documents");
  WriteFile(folder / "VLP.dat", "first");
  ASSERT_TRUE(PackFolder(folder, stick / "lesson.vlp", BoardOptions()).Ok());
  fs::create_symlink(stick / "lesson.vlp", documents / "lesson.vlp");

  WriteFile(folder / "VLP.dat", "through the link");
  ASSERT_TRUE(PackFolder(folder, documents / "lesson.vlp", BoardOptions()).Ok());
  // Moving a finished file over the link's own path would have left an ordinary file here and the
  // old archive on the stick.
  EXPECT_TRUE(fs::is_symlink(documents / "lesson.vlp"));
  const TZipData vlp = ReadMember(stick / "lesson.vlp", "VLP.dat");
  EXPECT_EQ(std::string(vlp.Bytes.begin(), vlp.Bytes.end()), "through the link");
  // No temporary file may stay beside the real archive, which is in another folder than the path
  // given.
  EXPECT_EQ(Tree(stick), std::vector<std::string>{"lesson.vlp"});
}

TEST(ArchivePacking, LeavesTheArchiveOutWhenItLiesInThePackedFolder) {
  const fs::path folder = FreshDir("self");
  WriteFile(folder / "VLP.dat", "header");
  const fs::path archive = folder / "inside.vlp";
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());
  // The second pack is the real check: only now does the archive of the first one lie in the
  // folder and could become a member of itself.
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());
  const TZipListing listing = ListMembers(archive);
  ASSERT_EQ(listing.Members.size(), 1u);
  EXPECT_EQ(listing.Members[0].Name, "VLP.dat");
}

// Every way a pack can fail keeps the previous archive byte for byte and
// leaves nothing beside it.
TEST(ArchivePacking, AFailedPackLeavesThePreviousArchiveByteIdentical) {
  struct Case {
    const char* what;
    // Prepares the folder; may return a progress handler that sabotages the
    // pack while it runs.
    std::function<TZipProgressEvent(const fs::path& folder)> prepare;
    // Text the error must contain, mostly the name of the file at fault, so that a pack failing
    // for another reason does not pass.
    const char* errorMentions;
  };
  const std::vector<Case> cases = {
      {"a later file vanishes while packing",
       [](const fs::path& folder) -> TZipProgressEvent {
         // Copies the path, because the handler is called after this function has returned. It
         // acts only on an update, when packing has begun and the folder has already been listed.
         return [folder](const TZipProgress& p) {
           // Later updates call this again; removing a file that is already gone is no error.
           if (p.ProgrType == TZipProgressType::ProgressUpdate) fs::remove(folder / "z_last.dat");
         };
       },
       "z_last.dat"},
      {"a later file shrinks while packing",
       [](const fs::path& folder) -> TZipProgressEvent {
         return [folder](const TZipProgress& p) {
           if (p.ProgrType == TZipProgressType::ProgressUpdate) {
             // The file had 5000 bytes when the pack began. Cutting it to 10 again on later
             // updates changes nothing.
             ASSERT_EQ(truncate((folder / "z_last.dat").c_str(), 10), 0);
           }
         };
       },
       "changed"},
      {"a link in the folder",
       [](const fs::path& folder) -> TZipProgressEvent {
         fs::create_symlink("/etc/hostname", folder / "link.dat");
         // An empty function: the folder itself is the fault, so no progress handler is needed.
         return {};
       },
       "link.dat"},
      {"a fifo in the folder",
       [](const fs::path& folder) -> TZipProgressEvent {
         // Opening a fifo for reading waits until something writes to it, so the packer has to
         // recognise it by its type instead of opening it, or the test would hang.
         EXPECT_EQ(mkfifo((folder / "pipe.dat").c_str(), 0600), 0);
         return {};
       },
       "pipe.dat"},
      {"a file name that is not UTF-8",
       [](const fs::path& folder) -> TZipProgressEvent {
         // The byte 0xFF occurs nowhere in valid UTF-8.
         WriteFile(folder / "bad\xff.dat", "x");
         return {};
       },
       "bad"},
      {"a file name that could not be read back as a plain name",
       [](const fs::path& folder) -> TZipProgressEvent {
         // Linux allows a backslash in a file name, but IsPlainMemberName refuses it, so such a
         // member could be packed and then not extracted.
         WriteFile(folder / "dir\\file.dat", "x");
         return {};
       },
       "dir\\file.dat"},
      {"an empty folder",
       [](const fs::path& folder) -> TZipProgressEvent {
         // The files written before this call must go, so the folder is removed whole and made
         // again empty.
         fs::remove_all(folder);
         fs::create_directories(folder);
         return {};
       },
       "Nothing to pack"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each case has folders of its own, so what one leaves behind cannot affect the next.
    const fs::path out = FreshDir("failed/out" + std::to_string(i));
    const fs::path archive = out / "lesson.vlp";
    const fs::path folder = FreshDir("failed/save" + std::to_string(i));
    WriteFile(folder / "VLP.dat", "previous good save");
    ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());
    // Read before the folder is changed, as the reference for the comparison after the failed
    // pack.
    const std::string before = ReadFile(archive);

    WriteFile(folder / "VLP.dat", Compressible(3000));
    WriteFile(folder / "a_first.dat", Noise(2 << 20, 7));  // long enough for an update before the last file
    // Sorts after the other files, so the updates for the large first file arrive before this one
    // is packed.
    WriteFile(folder / "z_last.dat", Noise(5000, 8));
    // Prepared after all files are written, since some cases change the folder at once and others
    // only through the handler returned.
    const TZipProgressEvent sabotage = c.prepare(folder);

    const TZipResult result = PackFolder(folder, archive, BoardOptions(), sabotage);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error.find(c.errorMentions), std::string::npos) << result.Error;
    EXPECT_EQ(ReadFile(archive), before);
    // Also proves that an unfinished archive is not left under a temporary name.
    EXPECT_EQ(Tree(out), std::vector<std::string>{"lesson.vlp"});
  }
}

TEST(ArchivePacking, AThrowingProgressHandlerLeavesThePreviousArchive) {
  const fs::path folder = FreshDir("throw/save");
  const fs::path out = FreshDir("throw/out");
  const fs::path archive = out / "lesson.vlp";
  WriteFile(folder / "VLP.dat", "previous");
  ASSERT_TRUE(PackFolder(folder, archive, BoardOptions()).Ok());
  const std::string before = ReadFile(archive);
  WriteFile(folder / "page1.jpg", Noise(1000, 9));

  const auto thrower = [](const TZipProgress& p) {
    // Throws only on an update, in the middle of the work, when there is an unfinished output to
    // clean up.
    if (p.ProgrType == TZipProgressType::ProgressUpdate) throw std::runtime_error("window closed");
  };
  // The exception has to reach the caller with its own type; it is not turned into a failed
  // result.
  EXPECT_THROW((void)PackFolder(folder, archive, BoardOptions(), thrower), std::runtime_error);
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(Tree(out), std::vector<std::string>{"lesson.vlp"});
}

TEST(ArchivePacking, FailsWhenTheTargetFolderIsMissing) {
  const fs::path folder = FreshDir("missing/save");
  WriteFile(folder / "VLP.dat", "x");
  const TZipResult result = PackFolder(folder, FreshDir("missing") / "no" / "such" / "a.vlp", BoardOptions());
  EXPECT_FALSE(result.Ok());
  EXPECT_FALSE(result.Error.empty());
}

// ---------------------------------------------------------------------------

// The shape every batch has: one total first, updates that name each member
// in order and add up to the total, one end last.
void ExpectWellFormedBatch(const std::vector<TZipProgress>& events, const std::vector<std::string>& members,
                           std::int64_t totalBytes) {
  // An ASSERT, because front and back below need events to exist.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().ProgrType, TZipProgressType::TotalSize2Process);
  EXPECT_EQ(events.front().FileSize, totalBytes);
  EXPECT_EQ(events.front().FileCount, static_cast<std::int64_t>(members.size()));
  EXPECT_EQ(events.back().ProgrType, TZipProgressType::EndOfBatch);
  EXPECT_EQ(events.back().FileCount, static_cast<std::int64_t>(members.size()));
  std::int64_t sum = 0;
  std::vector<std::string> seen;
  std::int64_t number = 0;
  // Skips the first and the last event, which were checked above; everything between must be an
  // update.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    const TZipProgress& e = events[i];
    ASSERT_EQ(e.ProgrType, TZipProgressType::ProgressUpdate) << i;
    EXPECT_GE(e.FileSize, 0);
    // In an update FileCount is the number of the current member, so it may repeat for a large
    // member but must not go back.
    EXPECT_GE(e.FileCount, number) << "members come in order";
    number = e.FileCount;
    // In an update FileSize is the number of bytes since the one before, not the size of the
    // member.
    sum += e.FileSize;
    // Joins successive updates of one member into one name. As the result must equal the full
    // list, an empty member needs an update of its own too, with a size of 0.
    if (seen.empty() || seen.back() != e.FileName) seen.push_back(e.FileName);
  }
  EXPECT_EQ(seen, members);
  EXPECT_EQ(sum, totalBytes);
}

TEST(ArchiveProgress, PackingAndExtractingReportTotalUpdatesAndEndInOrder) {
  const fs::path folder = FreshDir("progress/save");
  WriteFile(folder / "$Audio.wma", Noise(3 << 20, 4));  // several updates for one member
  WriteFile(folder / "EM_0.dat", Compressible(70000));
  // Adds nothing to the total but must still be named in the updates.
  WriteFile(folder / "ModifyEvent_0.dat", "");
  WriteFile(folder / "VLT.dat", std::string(851, '\1'));
  // In byte order, which is the order of packing and, from the archive, of extracting.
  const std::vector<std::string> members = {"$Audio.wma", "EM_0.dat", "ModifyEvent_0.dat", "VLT.dat"};
  // 3145728 + 70000 + 851 = 3216579 bytes of content before compression; both directions report
  // this figure.
  const std::int64_t total = (3 << 20) + 70000 + 851;
  const fs::path archive = FreshDir("progress/out") / "c.vlt";

  std::vector<TZipProgress> packing;
  ASSERT_TRUE(
      PackFolder(folder, archive, BoardOptions(), [&](const TZipProgress& p) { packing.push_back(p); }).Ok());
  ExpectWellFormedBatch(packing, members, total);
  EXPECT_GE(
      std::count_if(packing.begin(), packing.end(), [](const auto& p) { return p.FileName == "$Audio.wma"; }),
      3);

  std::vector<TZipProgress> extracting;
  const fs::path target = FreshDir("progress/play");
  ASSERT_TRUE(ExtractAll(archive, target, [&](const TZipProgress& p) { extracting.push_back(p); }).Ok());
  ExpectWellFormedBatch(extracting, members, total);
}

TEST(ArchiveProgress, AFailedBatchStillEndsWithEndOfBatch) {
  const fs::path folder = FreshDir("progress-fail/save");
  WriteFile(folder / "a.dat", Noise(2 << 20, 1));
  WriteFile(folder / "b.dat", "b");
  std::vector<TZipProgress> events;
  const TZipResult result =
      PackFolder(folder, FreshDir("progress-fail/out") / "x.vlp", BoardOptions(), [&](const TZipProgress& p) {
        events.push_back(p);
        // Runs during the updates of a.dat, so b.dat is gone when its turn comes.
        if (p.ProgrType == TZipProgressType::ProgressUpdate) fs::remove(folder / "b.dat");
      });
  ASSERT_FALSE(result.Ok());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().ProgrType, TZipProgressType::TotalSize2Process);
  EXPECT_EQ(events.back().ProgrType, TZipProgressType::EndOfBatch);
  // In the last event FileCount is the number of finished members, so it differs from the
  // announced number after a failure.
  EXPECT_EQ(events.back().FileCount, 1) << "only the first member was finished";
}

// ---------------------------------------------------------------------------

class ArchiveExtraction : public ::testing::Test {
 protected:
  // Runs before each test of the fixture and packs the archive anew, so no test depends on what
  // another one did to it.
  void SetUp() override {
    const fs::path folder = FreshDir("extract/save");
    // This file and the next have different sizes and fill bytes, so a mix-up of the two similar
    // names would show.
    WriteFile(folder / "VLT.dat", std::string(851, '\7'));
    WriteFile(folder / "VLP.dat", std::string(1368, '\3'));
    WriteFile(folder / "$Audio.wma", Noise(100000, 5));
    WriteFile(folder / "EM_0.dat", Compressible(400));
    archive_ = FreshDir("extract/out") / "c.vlt";
    ASSERT_TRUE(PackFolder(folder, archive_, BoardOptions()).Ok());
  }
  // Only read by the tests; each one extracts into a target folder of its own.
  fs::path archive_;
};

TEST_F(ArchiveExtraction, ExtractsAllMembersIntoTheFolder) {
  const fs::path target = FreshDir("extract/play");
  // Has the name of a member but other content, to prove that an existing file is replaced.
  WriteFile(target / "VLP.dat", "stale file of an earlier open");
  ASSERT_TRUE(ExtractAll(archive_, target).Ok());
  EXPECT_EQ(Tree(target), (std::vector<std::string>{"$Audio.wma", "EM_0.dat", "VLP.dat", "VLT.dat"}));
  EXPECT_EQ(ReadFile(target / "VLP.dat"), std::string(1368, '\3'));
  EXPECT_EQ(ReadFile(target / "$Audio.wma"), Noise(100000, 5));
  EXPECT_EQ(ReadFile(target / "EM_0.dat"), Compressible(400));
}

TEST_F(ArchiveExtraction, ExtractsOneMemberUnderTheNameAskedFor) {
  const fs::path target = FreshDir("extract/one");
  ASSERT_TRUE(ExtractMember(archive_, "VLT.dat", target).Ok());
  EXPECT_EQ(Tree(target), std::vector<std::string>{"VLT.dat"});
  EXPECT_EQ(ReadFile(target / "VLT.dat"), std::string(851, '\7'));

  // The member is found although its letter case differs, and the file gets the name as it was
  // asked for, not the one in the archive.
  ASSERT_TRUE(ExtractMember(archive_, "vlp.DAT", target).Ok());
  EXPECT_EQ(ReadFile(target / "vlp.DAT"), std::string(1368, '\3'));

  const TZipResult missing = ExtractMember(archive_, "StrData.dat", target);
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.Error.find("StrData.dat"), std::string::npos);
  // The part after the dots names an existing member, but the path would lead out of the target,
  // so the name is refused.
  EXPECT_FALSE(ExtractMember(archive_, "../VLT.dat", target).Ok());
  // The two refused requests have added nothing.
  EXPECT_EQ(Tree(target), (std::vector<std::string>{"VLT.dat", "vlp.DAT"}));
}

TEST_F(ArchiveExtraction, ReadsAMemberIntoMemoryWithoutRegardToCaseAndWithinItsBound) {
  const TZipData header = ReadMember(archive_, "vlt.dat");
  ASSERT_TRUE(header.Ok()) << header.Error;
  EXPECT_EQ(header.Bytes, std::vector<std::uint8_t>(851, 7));

  // The member has 100000 bytes and the bound is 1000; the read fails and gives no partial data.
  const TZipData tooLarge = ReadMember(archive_, "$Audio.wma", 1000);
  EXPECT_FALSE(tooLarge.Ok());
  EXPECT_TRUE(tooLarge.Bytes.empty());
  EXPECT_FALSE(ReadMember(archive_, "missing.dat").Ok());
  EXPECT_FALSE(ReadMember(FreshDir("extract/none") / "absent.vlt", "VLT.dat").Ok());
}

TEST_F(ArchiveExtraction, PrefersTheExactNameWhenNamesDifferOnlyInCase) {
  const fs::path archive = FreshDir("case") / "case.zip";
  BuildZip(archive, {{"a.txt", "lower"}, {"A.TXT", "upper"}});
  const TZipData upper = ReadMember(archive, "A.TXT");
  EXPECT_EQ(std::string(upper.Bytes.begin(), upper.Bytes.end()), "upper");
  // Matches neither name exactly, so the first member that is equal apart from case is taken.
  const TZipData mixed = ReadMember(archive, "A.txt");
  EXPECT_EQ(std::string(mixed.Bytes.begin(), mixed.Bytes.end()), "lower");
}

TEST_F(ArchiveExtraction, NeverWritesThroughALinkOrOverAFolderInTheTarget) {
  const fs::path sandbox = FreshDir("links");
  const fs::path target = sandbox / "play";
  fs::create_directories(target);
  WriteFile(sandbox / "precious.txt", "must stay");
  // Two obstacles stand where members belong: a link that leads out of the target and a folder.
  // Either is enough to make the extraction fail.
  fs::create_symlink(sandbox / "precious.txt", target / "VLT.dat");
  fs::create_directories(target / "EM_0.dat");

  const TZipResult all = ExtractAll(archive_, target);
  EXPECT_FALSE(all.Ok());
  EXPECT_FALSE(ExtractMember(archive_, "VLT.dat", target).Ok());
  EXPECT_EQ(ReadFile(sandbox / "precious.txt"), "must stay");
  // The link was neither followed nor replaced by a file.
  EXPECT_TRUE(fs::is_symlink(target / "VLT.dat"));
}

TEST_F(ArchiveExtraction, FailsIntoAMissingFolder) {
  const TZipResult result = ExtractAll(archive_, FreshDir("extract/gone") / "missing");
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.Error.find("missing"), std::string::npos) << result.Error;
}

// ---------------------------------------------------------------------------

TEST(ArchiveNames, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool plain;
  };
  // Only the exact names "." and ".." are special, so "..." is plain. A colon is refused because
  // it could name a drive, a backslash because it separates folders on Windows. The limit is 255
  // bytes, not characters, and the NUL case passes its length so that the string does not end
  // early.
  const std::vector<Case> cases = {
      {"VLT.dat", true},
      {"$Audio.wma", true},
      {"page 1.jpg", true},
      {"...", true},
      {".hidden", true},
      {Utf16ToUtf8(u"\uD55C\uAE00.dat"), true},
      {std::string(255, 'a'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"../escape.txt", false},
      {"/abs", false},
      {"a/b", false},
      {"dir\\win.txt", false},
      {"C:drive.txt", false},
      {"z:", false},
      {std::string("nul\0name", 8), false},
      {"bad\xff", false},
      {std::string(256, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainMemberName(c.name), c.plain) << c.name;
}

TEST(ArchiveNames, DecodesNamesWithoutTheUtf8FlagWithTheActiveCodePage) {
  const std::u16string hangul = u"\uD55C\uAE00.dat";  // written by a Korean Windows tool
  const std::string cp949 = ToCodePage(hangul, 949);
  const std::string utf8Name = Utf16ToUtf8(u"\uC30D.dat");  // flagged: UTF-8 whatever the code page
  const fs::path archive = FreshDir("cp949") / "old.vlt";
  // The first name holds code page 949 bytes; adding it as CP437 makes libzip store them without
  // the UTF-8 flag, as older tools do. The second name carries the flag.
  BuildZip(archive, {{cp949, "korean", ZIP_FL_ENC_CP437}, {utf8Name, "utf8", ZIP_FL_ENC_UTF_8}});

  const int previous = ActiveCodePage();
  SetActiveCodePage(949);
  TZipReader reader(archive);
  // The active code page belongs to the whole process and is put back at once, before an ASSERT
  // could leave the test. The names checked below show that the reader decoded them while it was
  // opened.
  SetActiveCodePage(previous);
  ASSERT_TRUE(reader.IsOpen()) << reader.Error();
  ASSERT_EQ(reader.Members().size(), 2u);
  EXPECT_EQ(reader.Members()[0].Name, Utf16ToUtf8(hangul));
  EXPECT_EQ(reader.Members()[1].Name, utf8Name);

  const fs::path target = FreshDir("cp949/play");
  ASSERT_TRUE(reader.ExtractAll(target).Ok());
  EXPECT_EQ(ReadFile(target / Utf16ToUtf8(hangul)), "korean");
  EXPECT_EQ(ReadFile(target / utf8Name), "utf8");

  // The same bytes under a Western code page are other characters.
  TZipReadOptions western;
  western.CodePage = 1252;
  // The code page in the options takes the place of the active one.
  EXPECT_NE(TZipReader(archive, western).Members()[0].Name, Utf16ToUtf8(hangul));
}

// ---------------------------------------------------------------------------

// An archive with one hostile entry beside a good one is refused as a whole:
// nothing is written, neither in the target nor anywhere around it.
TEST(ArchiveHostile, EntriesThatCouldLeaveTheFolderAreRefused) {
  struct Case {
    const char* what;
    std::vector<BuildEntry> entries;
    std::string patchFrom, patchTo;  // for what libzip will not write
    // Null for the patched cases: "good.txt" stays readable as the first of two members, and a
    // name with a NUL cannot be passed as a C string.
    const char* readName;            // a name ReadMember must refuse
  };
  const std::vector<Case> cases = {
      {"parent folder", {{"../escape.txt"}}, "", "", "../escape.txt"},
      {"absolute path", {{"/abs/escape.txt"}}, "", "", "/abs/escape.txt"},
      {"climbing path", {{"a/../../b.txt"}}, "", "", "a/../../b.txt"},
      {"backslash path", {{"dir\\..\\..\\win.txt"}}, "", "", "dir\\..\\..\\win.txt"},
      {"drive path", {{"C:/drive.txt"}}, "", "", "C:/drive.txt"},
      {"drive-relative name", {{"C:drive.txt"}}, "", "", "C:drive.txt"},
      {"empty name", {{""}}, "", "", ""},
      {"dot", {{"."}}, "", "", "."},
      {"name in a folder", {{"sub/inner.txt"}}, "", "", "sub/inner.txt"},
      {"folder entry", {{"sub/", ""}}, "", "", "sub/"},
      {"symlink entry", {UnixEntry("link.txt", "../../../etc/passwd", 0120777)}, "", "", "link.txt"},
      {"device entry", {UnixEntry("dev.txt", "", 0020644)}, "", "", "dev.txt"},
      {"DOS folder attribute", {DosEntry("dosdir", 0x10)}, "", "", "dosdir"},
      {"encrypted entry", {EncryptedEntry("secret.txt", "hidden")}, "", "", "secret.txt"},
      {"two members of one name", {{"gooX.txt", "second"}}, "gooX.txt", "good.txt", nullptr},
      {"NUL in a name", {{"evil.txtX../../x"}}, "evil.txtX", std::string("evil.txt\0", 9), nullptr},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path sandbox = FreshDir("hostile/" + std::to_string(i));
    // Two levels below the sandbox, so that an entry climbing one step, such as "../escape.txt",
    // would land in "a", where the listing of the sandbox shows it.
    const fs::path target = sandbox / "a" / "play";
    fs::create_directories(target);
    const fs::path archive = FreshDir("hostile-archives") / (std::to_string(i) + ".zip");
    // The good member comes first and the hostile one second; the checks by index below depend on
    // it.
    std::vector<BuildEntry> entries = {{"good.txt", "good"}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    BuildZip(archive, entries);
    if (!c.patchFrom.empty()) PatchFile(archive, c.patchFrom, c.patchTo);

    TZipReader reader(archive);
    // A hostile member does not keep the archive from opening; the reader notes the problem with
    // that member.
    ASSERT_TRUE(reader.IsOpen()) << reader.Error();
    ASSERT_EQ(reader.Members().size(), 2u);
    EXPECT_TRUE(reader.Members()[0].Problem.empty());
    // Of two members with one name, the second carries the problem and the first stays usable.
    EXPECT_FALSE(reader.Members()[1].Problem.empty()) << reader.Members()[1].Name;

    const TZipResult result = reader.ExtractAll(target);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
    // Only the two folders made above exist, so not even the good member was written.
    EXPECT_EQ(Tree(sandbox), (std::vector<std::string>{"a/", "a/play/"}));
    // An absolute path would end up outside the sandbox, where the listing cannot show it.
    EXPECT_FALSE(fs::exists("/abs/escape.txt"));
    if (c.readName) {
      EXPECT_FALSE(reader.ReadMember(c.readName).Ok());
    }
    // The good member stays readable into memory, where no path is involved.
    EXPECT_TRUE(reader.ReadMember("good.txt").Ok());
  }
}

TEST(ArchiveHostile, ArchivesBeyondTheBoundsAreRefused) {
  const fs::path dir = FreshDir("bounds");
  // Declared sizes beyond the bound: refused before anything is written.
  const fs::path big = dir / "big.zip";
  // Each member alone would fit into the bound of 500000 bytes set below; only their sum of 600000
  // is too much.
  BuildZip(big, {{"a.dat", Compressible(300000)}, {"b.dat", Compressible(300000)}});
  TZipReadOptions small;
  small.MaxTotalBytes = 500000;
  const fs::path target = FreshDir("bounds/play");
  const TZipResult tooBig = ExtractAll(big, target, {}, small);
  EXPECT_FALSE(tooBig.Ok());
  // Not even the first member, which fits, is written: the sizes are added up before extraction
  // starts.
  EXPECT_TRUE(Tree(target).empty());

  // Too many members: refused at opening.
  TZipReadOptions few;
  // The archive has two members, one more than allowed here.
  few.MaxMembers = 1;
  const TZipListing listing = ListMembers(big, few);
  EXPECT_FALSE(listing.Ok());
  EXPECT_NE(listing.Error.find("too many"), std::string::npos) << listing.Error;
}

TEST(ArchiveHostile, AMemberThatInflatesBeyondItsDeclaredSizeIsNotWritten) {
  // A megabyte of zeros whose directory entries claim 1000 bytes (the size
  // field is patched in the local and the central header).
  const fs::path dir = FreshDir("bomb");
  const fs::path archive = dir / "bomb.zip";
  BuildZip(archive, {{"bomb.dat", std::string(1 << 20, '\0')}});
  // The length is given because the text contains zero bytes and would otherwise end at the first.
  const std::string size(reinterpret_cast<const char*>("\x00\x00\x10\x00"), 4);  // 1 MiB little-endian
  // The bytes E8 03 are 0x03E8, which is 1000. The data still inflates to 1048576 bytes, so the
  // reader must count what comes out and not trust the header.
  PatchFile(archive, size, std::string("\xE8\x03\x00\x00", 4));

  const fs::path target = FreshDir("bomb/play");
  const TZipResult result = ExtractAll(archive, target);
  EXPECT_FALSE(result.Ok());
  EXPECT_TRUE(Tree(target).empty()) << "neither the member nor a temporary file stays";
  // Reading into memory must refuse the member as well, not only extraction to a file.
  EXPECT_FALSE(ReadMember(archive, "bomb.dat").Ok());
}

TEST(ArchiveDamaged, AMemberWhoseHeadersDisagreeWithItsDataIsNotWritten) {
  // A deflated member whose data inflates cleanly but whose checksum is not
  // the data's, or whose declared size is larger than what it inflates to.
  std::string data;
  // The numbers vary from line to line, so the data deflates but does not shrink to almost
  // nothing.
  for (int i = 0; i < 20000; ++i) data += "stroke " + std::to_string(i * 7919 % 1000) + "\n";
  // ZIP headers store numbers with the lowest byte first: 0x01020304 becomes the bytes 04 03 02
  // 01. The patches need this form to find the field.
  const auto le32 = [](std::uint32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
  };
  // zlib's crc32 is the checksum ZIP uses, so this value appears in the headers of the member.
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  const auto size = static_cast<std::uint32_t>(data.size());
  struct Case {
    const char* what;
    std::string from, to;
  };
  // The first case flips a single bit of the checksum, the second claims 4096 bytes more than the
  // data has. In both the compressed data itself stays intact.
  const std::vector<Case> cases = {
      {"checksum of other data", le32(crc), le32(crc ^ 0x00010000)},
      {"declared larger than its data", le32(size), le32(size + 4096)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const fs::path archive = FreshDir("disagree/" + std::to_string(i)) / "c.vlt";
    BuildZip(archive, {{"ED_0.dat", data}});
    // Changes the local and the central header alike, so the two agree with each other and only
    // the data can reveal the mistake.
    PatchFile(archive, cases[i].from, cases[i].to);
    const fs::path target = FreshDir("disagree/play" + std::to_string(i));
    const TZipResult result = ExtractAll(archive, target);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error.find("damaged"), std::string::npos) << result.Error;
    // The error must name the member at fault as well as the kind of failure.
    EXPECT_NE(result.Error.find("ED_0.dat"), std::string::npos) << result.Error;
    EXPECT_TRUE(Tree(target).empty()) << "neither the member nor a temporary file stays";
  }
}

// ---------------------------------------------------------------------------

TEST(ArchiveDamaged, DamagedAndTruncatedArchivesGiveAClearError) {
  const fs::path folder = FreshDir("damaged/save");
  WriteFile(folder / "VLT.dat", std::string(851, '\2'));
  WriteFile(folder / "EM_0.dat", Noise(40000, 11));
  WriteFile(folder / "page1.jpg", Noise(40000, 12));
  const fs::path good = FreshDir("damaged/out") / "good.vlt";
  ASSERT_TRUE(PackFolder(folder, good, BoardOptions()).Ok());
  const std::string bytes = ReadFile(good);

  struct Case {
    const char* what;
    std::string bytes;
    bool opens;  // damage only found when the data is read
  };
  std::string flippedStored = bytes;
  // The first match is the name in the local header, 9 bytes long, with the data close behind it;
  // 2000 bytes further on is well inside the 40000 stored bytes. The length stays the same, so
  // only the checksum can show the change.
  flippedStored[bytes.find("page1.jpg") + 9 + 2000] ^= 0x55;  // inside the stored page data
  std::string flippedDeflated = bytes;
  // The same for a name of 8 bytes, with the changed byte inside the deflated data.
  flippedDeflated[bytes.find("EM_0.dat") + 8 + 1000] ^= 0x55;
  // The last 22 bytes of an archive without a comment are the record that leads to its directory.
  // Cutting off 10 bytes breaks it, and cutting the archive in half loses it altogether, so
  // neither can be opened.
  const std::vector<Case> cases = {
      {"not an archive", "This is a text file, not an archive.", false},
      {"empty file", "", false},
      {"cut in half", bytes.substr(0, bytes.size() / 2), false},
      {"last bytes missing", bytes.substr(0, bytes.size() - 10), false},
      {"stored data damaged", flippedStored, true},
      {"deflated data damaged", flippedDeflated, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path archive = FreshDir("damaged/" + std::to_string(i)) / "c.vlt";
    WriteFile(archive, c.bytes);
    const fs::path target = FreshDir("damaged/play" + std::to_string(i));
    TZipReader reader(archive);
    EXPECT_EQ(reader.IsOpen(), c.opens) << reader.Error();
    // Also called when opening failed: the reader must then answer with an error and write
    // nothing.
    const TZipResult result = reader.ExtractAll(target);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error.find("damaged"), std::string::npos) << result.Error;
    if (!c.opens) {
      // When the archive cannot be opened there is no member to blame, so the error names the
      // archive file.
      EXPECT_NE(result.Error.find("c.vlt"), std::string::npos) << result.Error;
      EXPECT_TRUE(Tree(target).empty());
    } else {
      // The damaged member never appears under its name; members before it may.
      for (const auto& name : Tree(target)) {
        // rfind from position 0 matches only at the start of the name, so this asks whether the
        // name begins with the prefix.
        EXPECT_NE(name.rfind(".unpack-", 0), 0u) << "temporary file left: " << name;
        // A member that was written must equal its source file; a partly written or damaged one
        // would differ.
        EXPECT_EQ(ReadFile(target / name), ReadFile(folder / name)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace veltra::platform
