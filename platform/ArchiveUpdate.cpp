// Replacing members of an archive on libzip. libzip copies a member of one
// archive into another as its compressed bytes when the whole member is
// taken, so a lesson's media is neither unpacked nor packed again; the old
// archive is only read, through the descriptor that was checked against the
// expected file.
#include "platform/ArchiveUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/FileHandles.h"
#include "platform/SaveJournal.h"

namespace veltra::platform {

namespace {

namespace fs = std::filesystem;

// What a new member looks like to an unpacking tool: a plain rw-r--r-- file.
constexpr zip_uint32_t kMemberAttributes = static_cast<zip_uint32_t>(S_IFREG | 0644) << 16;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}
std::string SystemText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

TZipResult Failure(std::string text) {
  return TZipResult{std::move(text), TZipFault::Failed};
}

std::string ZipCodeText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

TFileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The flags that write a copied member's name back with the same bytes and
// the same UTF-8 flag: a name libzip reads the same strictly (CP437 unless
// flagged) as raw carried the flag.
zip_flags_t NameEncodingOf(zip_t* za, zip_uint64_t index, const std::string& raw) {
  if (IsAscii(raw)) return ZIP_FL_ENC_GUESS;
  const char* strict = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
  return strict && raw == strict ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
}

// Copies the members of `source` that no new member replaces, then adds the
// new members, into the archive `out` (written when it is closed).
TZipResult FillArchive(zip_t* out, zip_t* source, const std::vector<TZipNewMember>& members, int level) {
  const zip_int64_t count = zip_get_num_entries(source, 0);
  for (zip_int64_t n = 0; n < count; ++n) {
    const auto i = static_cast<zip_uint64_t>(n);
    const char* rawName = zip_get_name(source, i, ZIP_FL_ENC_RAW);
    if (!rawName) return Failure("Cannot read the archive: " + std::string(zip_strerror(source)));
    const std::string raw = rawName;
    if (std::any_of(members.begin(), members.end(),
                    [&](const TZipNewMember& m) { return SameNameIgnoringCase(raw, m.Name); }))
      continue;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(source, i, ZIP_FL_ENC_RAW, &st) != 0)
      return Failure("Cannot read the archive: " + std::string(zip_strerror(source)));
    // The whole member, so libzip takes its compressed bytes as they are.
    zip_source_t* data = zip_source_zip(out, source, i, 0, 0, -1);
    if (!data) return Failure("Cannot copy " + Quoted(raw) + ": " + zip_strerror(out));
    const zip_int64_t index = zip_file_add(out, raw.c_str(), data, NameEncodingOf(source, i, raw));
    if (index < 0) {
      zip_source_free(data);
      return Failure("Cannot copy " + Quoted(raw) + ": " + zip_strerror(out));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(source, i, 0, &opsys, &attributes) == 0 &&
        zip_file_set_external_attributes(out, at, 0, opsys, attributes) != 0)
      return Failure("Cannot copy " + Quoted(raw) + ": " + zip_strerror(out));
    if ((st.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(out, at, st.mtime, 0) != 0)
      return Failure("Cannot copy " + Quoted(raw) + ": " + zip_strerror(out));
    // Under its own method libzip takes the compressed bytes as they are;
    // under the default one it would deflate a stored member.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && zip_set_file_compression(out, at, st.comp_method, 0) != 0)
      return Failure("Cannot copy " + Quoted(raw) + ": " + zip_strerror(out));
  }
  for (const TZipNewMember& m : members) {
    // The bytes live in `members` until the archive is closed.
    zip_source_t* data = zip_source_buffer(out, m.Bytes.data(), m.Bytes.size(), 0);
    if (!data) return Failure("Cannot add " + Quoted(m.Name) + ": " + zip_strerror(out));
    const zip_int64_t index = zip_file_add(out, m.Name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      return Failure("Cannot add " + Quoted(m.Name) + ": " + zip_strerror(out));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(out, at, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) != 0 ||
        zip_file_set_external_attributes(out, at, 0, ZIP_OPSYS_UNIX, kMemberAttributes) != 0)
      return Failure("Cannot add " + Quoted(m.Name) + ": " + zip_strerror(out));
  }
  return {};
}

}  // namespace

std::optional<TFileIdentity> IdentifyFile(const fs::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOf(st);
}

TZipResult ReplaceArchiveMembers(const fs::path& asked, const std::vector<TZipNewMember>& members,
                                 const TArchiveUpdateOptions& options) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!IsPlainMemberName(members[i].Name))
      return Failure(Quoted(members[i].Name) + " cannot be the name of an archive member");
    for (std::size_t j = 0; j < i; ++j)
      if (SameNameIgnoringCase(members[i].Name, members[j].Name))
        return Failure(Quoted(members[i].Name) + " is given twice");
  }
  // A link to an archive stays a link: the file it names is replaced.
  fs::path archive = asked;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(asked, ec))) {
    fs::path resolved = fs::weakly_canonical(asked, ec);
    if (!ec) archive = std::move(resolved);
  }
  UniqueFd fd(open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Failure("Cannot open " + Quoted(archive.string()) + ": " + SystemText(errno));
  struct stat opened {};
  if (fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
    return Failure(Quoted(archive.string()) + " is not a regular file");
  const TFileIdentity identity = IdentityOf(opened);
  if (options.Expected && *options.Expected != identity)
    return Failure(Quoted(archive.string()) + " is no longer the file that was opened");

  // libzip owns the duplicate from here on and closes it with the handle.
  const int readFd = dup(fd.Get());
  if (readFd < 0) return Failure("Cannot read " + Quoted(archive.string()) + ": " + SystemText(errno));
  int code = 0;
  ZipHandle source(zip_fdopen(readFd, ZIP_CHECKCONS, &code));
  if (!source) {
    close(readFd);
    return Failure("Cannot read archive " + Quoted(archive.string()) + ": " + ZipCodeText(code));
  }

  TReplacementFile replacement;
  if (std::string failed = replacement.Create(archive); !failed.empty()) return Failure(std::move(failed));
  const std::string& temp = replacement.Path();
  TSaveJournalEntry journal(options.SaveJournal, temp);

  {
    ZipHandle out(zip_open(temp.c_str(), ZIP_TRUNCATE, &code));
    if (!out) return Failure("Cannot create archive " + Quoted(temp) + ": " + ZipCodeText(code));
    if (TZipResult filled =
            FillArchive(out.get(), source.get(), members, std::clamp(options.AddCompLevel, 1, 9));
        !filled.Ok())
      return filled;
    if (zip_close(out.get()) != 0)
      return Failure("Cannot write archive " + Quoted(temp) + ": " + zip_strerror(out.get()));
    (void)out.release();  // zip_close freed it
  }

  // Whatever took the archive's place meanwhile is not overwritten.
  const auto unchanged = [&]() -> std::string {
    struct stat now {};
    if (stat(archive.c_str(), &now) != 0 || IdentityOf(now) != identity)
      return Quoted(archive.string()) + " was changed while the new archive was written";
    return {};
  };
  if (std::string failed = replacement.Replace(opened.st_mode & 07777, unchanged); !failed.empty())
    return Failure(std::move(failed));
  return {};
}

}  // namespace veltra::platform
