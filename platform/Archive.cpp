// The archive layer on libzip. libzip has no notion of a folder on disk: it
// hands out names and bytes, and names come back verbatim ("../x", "/abs",
// "C:/x"), so everything that touches the disk is ours: the packing reads
// files through its own source (no links followed, sizes checked, progress
// counted), and extraction opens files relative to the target folder only
// under names that passed IsPlainMemberName.
//
// This unit reads and extracts; ArchivePack.cpp packs.
#include "platform/Archive.h"

#include <libdeflate.h>

#include "platform/ArchiveInternal.h"

namespace veltra::platform {

using namespace archive;

namespace {

// ---- reading ---------------------------------------------------------------

// The member's name as UTF-8 (see TZipReadOptions::CodePage).
std::string DecodeName(zip_t* za, zip_uint64_t index, int codePage) {
  const char* rawName = zip_get_name(za, index, ZIP_FL_ENC_RAW);
  if (!rawName) return {};
  const std::string raw = rawName;
  if (IsAscii(raw)) return raw;
  // Strict reading leaves a name alone only when its UTF-8 flag is set.
  const char* strict = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
  if (strict && raw == strict && IsValidUtf8(raw)) return raw;
  const std::u16string decoded = FromCodePage(raw, codePage);
  if (decoded.find(u'\uFFFD') != std::u16string::npos && IsValidUtf8(raw)) return raw;
  return Utf16ToUtf8(decoded);
}

// Why an entry must not be read or extracted, from its kind; empty when it is
// a plain file.
std::string KindProblem(zip_t* za, zip_uint64_t index, const zip_stat_t& st) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0) {
    if (opsys == ZIP_OPSYS_UNIX) {
      const mode_t type = (attributes >> 16) & S_IFMT;
      if (type == S_IFLNK) return "it is a link";
      if (type == S_IFDIR) return "it is a folder";
      if (type != 0 && type != S_IFREG) return "it is not a regular file";
    }
    const bool dosAttributes = opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_UNIX ||
                               opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT ||
                               opsys == ZIP_OPSYS_OS_X;
    if (dosAttributes && (attributes & kDosDirectoryBit)) return "it is a folder";
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return "it is encrypted";
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    return "its compression method " + std::to_string(st.comp_method) + " is not supported";
  if (!(st.valid & ZIP_STAT_SIZE)) return "its size is unknown";
  return {};
}

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<TFileStamp> StampOf(const fs::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return TFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.size() >= 2 && name[1] == ':' && isLetter(name[0])) return false;
  return IsValidUtf8(name);
}

struct TZipReader::Archive {
  explicit Archive(zip_t* handle) : za(handle) {}
  ~Archive() { zip_discard(za); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* za;
  // The archive file as it was opened: further handles for threads that
  // extract beside this one read this same file, even when the name has
  // been given to another file since.
  UniqueFd file;
};

namespace {

// The name under which the file open at fd can be opened again.
std::string ReopenName(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

TZipReader::TZipReader(const fs::path& archive, TZipReadOptions options)
    : options_(std::move(options)), label_(Quoted(archive.string())) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(archive, ec);
  archiveBytes_ = ec ? 0 : size;
  // Only a regular file is held: anything else is left to libzip, which
  // tells what is wrong with it.
  UniqueFd held(open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (held && (fstat(held.Get(), &st) != 0 || !S_ISREG(st.st_mode))) held.Reset();
  int code = 0;
  zip_t* za = held ? zip_open(ReopenName(held.Get()).c_str(), ZIP_RDONLY, &code) : nullptr;
  if (!za) {
    // No /proc to open the held file through: the name is used alone.
    held.Reset();
    za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  }
  if (!za) {
    error_ = OpenFailure(label_, code, ZipCodeText(code));
    openFault_ = TZipFault::Failed;
    return;
  }
  archive_ = std::make_unique<Archive>(za);
  archive_->file = std::move(held);
  Inspect();
}

TZipReader::TZipReader(std::vector<std::uint8_t> bytes, TZipReadOptions options)
    : options_(std::move(options)), label_("in memory"), bytes_(std::move(bytes)) {
  archiveBytes_ = bytes_.size();
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is borrowed by libzip: bytes_ lives as long as the archive.
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!za) {
    if (source) zip_source_free(source);
    error_ = OpenFailure(label_, zip_error_code_zip(&error), zip_error_strerror(&error));
    openFault_ = TZipFault::Failed;
    zip_error_fini(&error);
    return;
  }
  zip_error_fini(&error);
  archive_ = std::make_unique<Archive>(za);
  Inspect();
}

TZipReader::~TZipReader() = default;

void TZipReader::Inspect() {
  zip_t* za = archive_->za;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > options_.MaxMembers) {
    error_ = count < 0 ? "Archive " + label_ + " is damaged: " + zip_strerror(za)
                       : "Archive " + label_ + " holds too many members (" + std::to_string(count) +
                             ", at most " + std::to_string(options_.MaxMembers) + ")";
    openFault_ = count < 0 ? TZipFault::Failed : TZipFault::TooManyMembers;
    archive_.reset();
    return;
  }
  const int codePage = options_.CodePage != 0 ? options_.CodePage : ActiveCodePage();
  std::set<std::string> seen;
  members_.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0) {
      error_ = "Archive " + label_ + " is damaged: " + zip_strerror(za);
      openFault_ = TZipFault::Failed;
      archive_.reset();
      members_.clear();
      return;
    }
    TZipMember m;
    m.Name = DecodeName(za, i, codePage);
    m.Size = st.size;
    m.CompressedSize = st.comp_size;
    m.Method = st.comp_method == ZIP_CM_STORE     ? TZipMethod::Stored
               : st.comp_method == ZIP_CM_DEFLATE ? TZipMethod::Deflated
                                                  : TZipMethod::Other;
    if (!IsPlainMemberName(m.Name))
      m.Problem = "its name is not a plain file name";
    else if (!seen.insert(m.Name).second)
      m.Problem = "another member has the same name";
    else
      m.Problem = KindProblem(za, i, st);
    members_.push_back(std::move(m));
  }
  // Members whose data would overlap could each claim the same few bytes of
  // a bomb; the members of a sound archive never take more than it holds.
  std::uint64_t compressed = 0;
  for (const TZipMember& m : members_) {
    compressed += std::min<std::uint64_t>(m.CompressedSize, archiveBytes_ + 1);
    unpackedBytes_ += std::min(m.Size, ~std::uint64_t{0} - unpackedBytes_);
  }
  if (compressed > archiveBytes_) {
    error_ = "Archive " + label_ + " is damaged: its members claim " + std::to_string(compressed) +
             " bytes of data, more than its " + std::to_string(archiveBytes_) + " bytes";
    openFault_ = TZipFault::Failed;
    archive_.reset();
    members_.clear();
    unpackedBytes_ = 0;
    return;
  }
  maxTotalBytes_ = UnpackByteBudget(members_);
  if (options_.MaxTotalBytes != 0) maxTotalBytes_ = std::min(maxTotalBytes_, options_.MaxTotalBytes);
}

const TZipMember* TZipReader::Find(std::string_view name, std::uint64_t& index) const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].Name == name) {
      index = i;
      return &members_[i];
    }
  }
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (SameNameIgnoringCase(members_[i].Name, name)) {
      index = i;
      return &members_[i];
    }
  }
  return nullptr;
}

namespace {

// Reads the member's data through libzip in chunks, handing each to `sink`
// (which returns an error text or empty). The declared size is an upper bound
// of what is read, and the data must reach it: inflating more is a zip bomb,
// less a damaged member.
// `counted` hears of every stretch read.
using TCounted = std::function<void(std::int64_t bytes)>;

template <typename Sink>
std::string ReadEntry(zip_t* za, zip_uint64_t index, const TZipMember& member, const std::string& label,
                      Sink&& sink, const TCounted& counted) {
  const std::string what = "member " + Quoted(member.Name) + " of " + label;
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za, index, 0));
  if (!file) return ReadFailure(what, zip_get_error(za));
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return ReadFailure(what, zip_file_get_error(file.get()));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > member.Size) return "The " + what + " is damaged (it inflates beyond its declared size)";
    if (std::string error = sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        !error.empty())
      return error;
    if (counted) counted(n);
  }
  if (total != member.Size) return "The " + what + " is damaged (its data ends early)";
  const int code = zip_fclose(file.release());
  if (code != 0) return "The " + what + " is damaged (" + ZipCodeText(code) + ")";
  return {};
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// A new file in the folder under a name no one uses; never through a link.
std::optional<std::pair<std::string, int>> CreateTempIn(int dirFd) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".unpack-";
    std::uint64_t r = random();
    for (int i = 0; i < 12; ++i, r >>= 4) name += kHex[r & 15];
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_pair(name, fd);
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

// Deflated members up to this size are inflated in one call from their
// compressed bytes read whole, by an inflater two to three times as fast as
// zlib's streaming one; larger members stream through libzip, so that what
// an extraction holds per thread stays bounded.
constexpr std::uint64_t kWholeInflateBytes = std::uint64_t{64} << 20;

// A buffer kept by one extracting thread from member to member, so that
// each member's bytes land in memory already touched. Not zeroed.
class TInflateBuffers {
 public:
  std::uint8_t* In(std::size_t n) { return Grow(in_, inSize_, n); }
  std::uint8_t* Out(std::size_t n) { return Grow(out_, outSize_, n); }
  [[nodiscard]] const std::uint8_t* Inflated() const { return out_.get(); }
  libdeflate_decompressor* Inflater() {
    if (!inflater_) inflater_.reset(libdeflate_alloc_decompressor());
    return inflater_.get();
  }

 private:
  static std::uint8_t* Grow(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& size, std::size_t n) {
    if (n > size) {
      buffer.reset();
      buffer.reset(new std::uint8_t[n]);
      size = n;
    }
    return buffer.get();
  }
  struct TFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  std::unique_ptr<std::uint8_t[]> in_, out_;
  std::size_t inSize_ = 0, outSize_ = 0;
  std::unique_ptr<libdeflate_decompressor, TFree> inflater_;
};

// The deflated member inflated whole into the buffers' output, its checksum
// checked: an error text, empty when the member's data is sound; nothing
// when the member is not one to inflate whole (the caller streams it).
std::optional<std::string> InflateWhole(zip_t* za, zip_uint64_t index, const TZipMember& member,
                                        const std::string& label, TInflateBuffers& buffers) {
  if (member.Method != TZipMethod::Deflated || member.Size == 0 || member.Size > kWholeInflateBytes ||
      member.CompressedSize > kWholeInflateBytes)
    return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_CRC)) return std::nullopt;
  libdeflate_decompressor* inflater = buffers.Inflater();
  if (!inflater) return std::nullopt;
  const std::string what = "member " + Quoted(member.Name) + " of " + label;
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za, index, ZIP_FL_COMPRESSED));
  if (!file) return ReadFailure(what, zip_get_error(za));
  const auto compressedSize = static_cast<std::size_t>(member.CompressedSize);
  // One byte more than declared is asked for, to find data beyond it.
  std::uint8_t* in = buffers.In(compressedSize + 1);
  std::size_t got = 0;
  while (got <= compressedSize) {
    const zip_int64_t n = zip_fread(file.get(), in + got, compressedSize + 1 - got);
    if (n < 0) return ReadFailure(what, zip_file_get_error(file.get()));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != compressedSize) return "The " + what + " is damaged (" + ZipCodeText(ZIP_ER_INCONS) + ")";
  const int code = zip_fclose(file.release());
  if (code != 0) return "The " + what + " is damaged (" + ZipCodeText(code) + ")";
  const auto size = static_cast<std::size_t>(member.Size);
  std::uint8_t* out = buffers.Out(size);
  std::size_t made = 0;
  switch (libdeflate_deflate_decompress(inflater, in, compressedSize, out, size, &made)) {
    case LIBDEFLATE_SUCCESS:
      break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return "The " + what + " is damaged (it inflates beyond its declared size)";
    default:
      return "The " + what + " is damaged (" + ZipCodeText(ZIP_ER_COMPRESSED_DATA) + ")";
  }
  if (made != size) return "The " + what + " is damaged (its data ends early)";
  if (libdeflate_crc32(0, out, size) != st.crc)
    return "The " + what + " is damaged (" + ZipCodeText(ZIP_ER_CRC) + ")";
  return std::string();
}

// Writes the member into the folder as `diskName`: into a temporary file
// first, renamed over the name once complete.
// A cancellation asked for by `cancelled` sets `wasCancelled` and fails the
// member.
std::string WriteEntryFile(zip_t* za, zip_uint64_t index, const TZipMember& member, const std::string& label,
                           int dirFd, const std::string& diskName, const std::string& folderLabel,
                           const TCounted& counted, TInflateBuffers& buffers,
                           const std::function<bool()>& cancelled = {}, bool* wasCancelled = nullptr) {
  struct stat existing {};
  if (fstatat(dirFd, diskName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode))
    return "Cannot replace " + Quoted(diskName) + " in " + folderLabel + ": it is not a regular file";
  auto made = CreateTempIn(dirFd);
  if (!made) return "Cannot create a file in " + folderLabel + ": " + SystemText(errno);
  TempFileGuard guard(dirFd, made->first);
  UniqueFd fd(made->second);
  const auto write = [&](std::span<const std::uint8_t> bytes) -> std::string {
    if (cancelled && cancelled()) {
      if (wasCancelled) *wasCancelled = true;
      return "The extraction of " + label + " was cancelled";
    }
    if (WriteAll(fd.Get(), bytes)) return {};
    return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
  };
  std::string error;
  if (std::optional<std::string> whole = InflateWhole(za, index, member, label, buffers)) {
    error = std::move(*whole);
    // Written in stretches, each told to the progress and each after a
    // look whether to cancel, as a streamed member is.
    const std::span<const std::uint8_t> all(buffers.Inflated(), static_cast<std::size_t>(member.Size));
    for (std::size_t at = 0; error.empty() && at < all.size(); at += kProgressStep) {
      const std::span<const std::uint8_t> part =
          all.subspan(at, std::min<std::size_t>(kProgressStep, all.size() - at));
      error = write(part);
      if (error.empty() && counted) counted(static_cast<std::int64_t>(part.size()));
    }
  } else {
    error = ReadEntry(za, index, member, label, write, counted);
  }
  if (!error.empty()) return error;
  if (!fd.Close())
    return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
  if (renameat(dirFd, guard.Name().c_str(), dirFd, diskName.c_str()) != 0)
    return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
  guard.Commit();
  return {};
}

// Bytes the disk of the open folder lets us write; nothing when the system
// does not say.
std::optional<std::uint64_t> AvailableBytes(int dirFd) {
  struct statvfs st {};
  if (fstatvfs(dirFd, &st) != 0) return std::nullopt;
  const auto blocks = static_cast<std::uint64_t>(st.f_bavail), size = static_cast<std::uint64_t>(st.f_frsize);
  return size != 0 && blocks > ~std::uint64_t{0} / size ? ~std::uint64_t{0} : blocks * size;
}

// Why writing these members into the folder open at dirFd is refused before
// a byte is written: a member that inflates beyond its bound, all of them
// beyond the budget, or a disk without the room. Empty when none of these.
TZipResult BudgetRefusal(std::span<const TZipMember* const> members, std::uint64_t budget,
                         std::uint64_t keepFree, int dirFd, const std::string& label,
                         const std::string& folderLabel) {
  std::uint64_t total = 0;
  for (const TZipMember* m : members) {
    if (m->Size > MemberUnpackBound(*m))
      return Failure("Archive " + label + " is refused: member " + Quoted(m->Name) + " would unpack to " +
                         std::to_string(m->Size) + " bytes from " + std::to_string(m->CompressedSize) +
                         ", more than any file of ours inflates to",
                     TZipFault::OverBudget);
    if (m->Size > budget - total)
      return Failure("Archive " + label + " would unpack to more than " + std::to_string(budget) + " bytes",
                     TZipFault::OverBudget);
    total += m->Size;
  }
  const std::optional<std::uint64_t> available = AvailableBytes(dirFd);
  if (available && (*available < keepFree || total > *available - keepFree))
    return Failure("Archive " + label + " needs " + std::to_string(total) + " bytes in " + folderLabel +
                       ", and only " + std::to_string(*available) + " are free",
                   TZipFault::NoDiskSpace);
  return {};
}

}  // namespace

std::uint64_t UnpackByteBudget(std::span<const TZipMember> members) {
  std::uint64_t budget = kUnpackFloorBytes;
  for (const TZipMember& m : members) budget += std::min(MemberUnpackShare(m), ~std::uint64_t{0} - budget);
  return budget;
}

TZipData TZipReader::ReadMember(std::string_view name, std::uint64_t maxBytes) {
  TZipData data;
  if (!IsOpen()) {
    data.Error = error_;
    return data;
  }
  std::uint64_t index = 0;
  const TZipMember* member = IsPlainMemberName(name) ? Find(name, index) : nullptr;
  if (!member) {
    data.Error = "Archive " + label_ + " has no member " + Quoted(name);
    return data;
  }
  if (!member->Problem.empty()) {
    data.Error = "Member " + Quoted(member->Name) + " of " + label_ + " cannot be read: " + member->Problem;
    return data;
  }
  if (member->Size > maxBytes) {
    data.Error = "Member " + Quoted(member->Name) + " of " + label_ + " is larger than " +
                 std::to_string(maxBytes) + " bytes";
    return data;
  }
  data.Bytes.reserve(static_cast<std::size_t>(member->Size));
  data.Error = ReadEntry(archive_->za, index, *member, label_,
                         [&](std::span<const std::uint8_t> bytes) -> std::string {
                           data.Bytes.insert(data.Bytes.end(), bytes.begin(), bytes.end());
                           return {};
                         },
                         {});
  if (!data.Ok()) data.Bytes.clear();
  return data;
}

TZipResult TZipReader::ExtractMember(std::string_view name, const fs::path& folder) {
  if (!IsOpen()) return Failure(error_, openFault_);
  if (!IsPlainMemberName(name)) return Failure(Quoted(name) + " is not a plain file name");
  std::uint64_t index = 0;
  const TZipMember* member = Find(name, index);
  if (!member) return Failure("Archive " + label_ + " has no member " + Quoted(name));
  if (!member->Problem.empty())
    return Failure("Member " + Quoted(member->Name) + " of " + label_ +
                   " cannot be extracted: " + member->Problem);
  const std::string folderLabel = Quoted(folder.string());
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return Failure("Cannot open folder " + folderLabel + ": " + SystemText(errno));
  const TZipMember* const one[] = {member};
  if (TZipResult refused =
          BudgetRefusal(one, maxTotalBytes_, options_.KeepFreeBytes, dirFd.Get(), label_, folderLabel);
      !refused.Ok())
    return refused;
  TInflateBuffers buffers;
  return Failure(WriteEntryFile(archive_->za, index, *member, label_, dirFd.Get(), std::string(name),
                                folderLabel, {}, buffers));
}

TZipResult TZipReader::ExtractAll(const fs::path& folder, const TZipProgressEvent& progress) {
  if (!IsOpen()) return Failure(error_, openFault_);
  std::vector<const TZipMember*> all;
  all.reserve(members_.size());
  for (const TZipMember& m : members_) {
    if (!m.Problem.empty())
      return Failure("Archive " + label_ + " is refused: member " + Quoted(m.Name) +
                     " cannot be extracted: " + m.Problem);
    all.push_back(&m);
  }
  const std::string folderLabel = Quoted(folder.string());
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return Failure("Cannot open folder " + folderLabel + ": " + SystemText(errno));
  if (TZipResult refused =
          BudgetRefusal(all, maxTotalBytes_, options_.KeepFreeBytes, dirFd.Get(), label_, folderLabel);
      !refused.Ok())
    return refused;
  const std::uint64_t total = unpackedBytes_;
  const std::size_t count = members_.size();

  // The members are inflated on several threads, each with a handle of its
  // own on the archive (a libzip handle serves one thread), the largest
  // first so that no thread is left with a large one at the end. This
  // thread only tells the progress, member by member in archive order as
  // before, asks whether to cancel and gathers the outcome.
  struct TMemberState {
    std::atomic<std::uint64_t> Done{0};
    std::atomic<int> State{0};  // 0: pending, 1: written, 2: failed
    std::string Error;          // of a failure, set before State
    bool Cancelled = false;
  };
  std::vector<TMemberState> states(count);
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members_[a].Size > members_[b].Size; });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  bool news = false;
  const auto tell = [&] {
    {
      const std::lock_guard<std::mutex> guard(lock);
      news = true;
    }
    changed.notify_one();
  };

  // Another handle on the same archive; null when none can be opened or it
  // does not list the members this one does.
  const auto openAnother = [this]() -> ZipHandle {
    zip_t* za = nullptr;
    if (archive_->file) {
      int code = 0;
      za = zip_open(ReopenName(archive_->file.Get()).c_str(), ZIP_RDONLY, &code);
    } else if (!bytes_.empty()) {
      zip_error_t error;
      zip_error_init(&error);
      zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
      za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
      if (!za && source) zip_source_free(source);
      zip_error_fini(&error);
    }
    ZipHandle handle(za);
    if (!handle || zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(members_.size())) return {};
    for (std::size_t i = 0; i < members_.size(); ++i) {
      zip_stat_t mine, theirs;
      zip_stat_init(&mine);
      zip_stat_init(&theirs);
      if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &mine) != 0 ||
          zip_stat_index(archive_->za, i, ZIP_FL_ENC_RAW, &theirs) != 0 || mine.size != theirs.size ||
          mine.comp_size != theirs.comp_size || mine.comp_method != theirs.comp_method ||
          mine.crc != theirs.crc)
        return {};
    }
    return handle;
  };

  const auto work = [&](zip_t* za) {
    TInflateBuffers buffers;
    while (!stop.load()) {
      const std::size_t k = next.fetch_add(1);
      if (k >= count) break;
      const std::size_t i = order[k];
      TMemberState& state = states[i];
      bool stopped = false;
      // Counts the member's bytes for the progress as they are written.
      const TCounted counted = [&](std::int64_t bytes) {
        state.Done.fetch_add(static_cast<std::uint64_t>(bytes));
        tell();
      };
      std::string error;
      try {
        error = WriteEntryFile(
            za, i, members_[i], label_, dirFd.Get(), members_[i].Name, folderLabel, counted, buffers,
            [&] { return stop.load(); }, &stopped);
      } catch (const std::exception& e) {
        // Nothing may leave a thread: what went wrong is the member's failure.
        error = "Cannot extract member " + Quoted(members_[i].Name) + " of " + label_ + ": " + e.what();
        stopped = false;
      }
      state.Error = std::move(error);
      state.Cancelled = stopped;
      state.State.store(state.Error.empty() ? 1 : 2);
      if (!state.Error.empty()) stop.store(true);
      tell();
    }
  };

  ProgressReporter reporter(progress);
  reporter.Begin(static_cast<std::int64_t>(count), static_cast<std::int64_t>(total));
  // Asked once before any thread starts: a cancel at once writes nothing.
  if (options_.Cancelled && options_.Cancelled()) {
    reporter.End();
    return Failure("The extraction of " + label_ + " was cancelled", TZipFault::Cancelled);
  }
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> helpers;
  struct TJoin {
    std::atomic<bool>& Stop;
    std::vector<std::thread>& Threads;
    ~TJoin() {
      Stop.store(true);
      for (std::thread& t : Threads)
        if (t.joinable()) t.join();
    }
  } join{stop, helpers};
  // Each helper opens its handle on its own thread, so that opening them
  // does not hold up the first member.
  const std::size_t wanted = std::min(threads, count) > 0 ? std::min(threads, count) - 1 : 0;
  for (std::size_t h = 0; h < wanted; ++h) {
    try {
      helpers.emplace_back([&] {
        if (ZipHandle own = openAnother()) work(own.get());
      });
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there are do the work
    }
  }
  // This reader's own handle serves one thread more, which is not this one:
  // the progress and the question whether to cancel belong here. Without
  // any thread, this one does all the work first.
  try {
    helpers.emplace_back([&] { work(archive_->za); });
  } catch (const std::system_error&) {
    work(archive_->za);
  }

  std::size_t current = 0;
  bool started = false;
  std::uint64_t shown = 0;
  bool cancelled = false;
  while (current < count) {
    if (options_.Cancelled && options_.Cancelled()) {
      cancelled = true;
      stop.store(true);
      break;
    }
    // The members in archive order: what is new of the one in hand, and
    // each that is complete.
    while (current < count) {
      TMemberState& state = states[current];
      if (!started) {
        reporter.StartMember(members_[current].Name);
        started = true;
        shown = 0;
      }
      const int now = state.State.load();
      const std::uint64_t done = state.Done.load();
      if (done > shown) {
        reporter.Add(static_cast<std::int64_t>(done - shown));
        shown = done;
      }
      if (now != 1) break;
      reporter.FinishMember();
      ++current;
      started = false;
    }
    if (current == count || stop.load()) break;
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return news; });
    news = false;
  }
  // A failure stops the other threads; the outcome is known once all ended.
  if (current < count) stop.store(true);
  for (std::thread& t : helpers)
    if (t.joinable()) t.join();
  if (current < count && !cancelled) {
    // The first member that failed of itself (not stopped for another's failure).
    for (std::size_t i = 0; i < count; ++i) {
      if (states[i].State.load() == 2 && !states[i].Cancelled) {
        reporter.End();
        return Failure(std::move(states[i].Error));
      }
    }
    reporter.End();
    return Failure("The extraction of " + label_ + " ended before every member was written");
  }
  reporter.End();
  if (cancelled) return Failure("The extraction of " + label_ + " was cancelled", TZipFault::Cancelled);
  return {};
}

TZipListing ListMembers(const fs::path& archive, const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return TZipListing{reader.Members(), reader.Error()};
}

TZipData ReadMember(const fs::path& archive, std::string_view name, std::uint64_t maxBytes,
                    const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ReadMember(name, maxBytes);
}

TZipResult ExtractMember(const fs::path& archive, std::string_view name, const fs::path& folder,
                         const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ExtractMember(name, folder);
}

TZipResult ExtractAll(const fs::path& archive, const fs::path& folder, const TZipProgressEvent& progress,
                      const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ExtractAll(folder, progress);
}

}  // namespace veltra::platform
