// ZIP archives of the board's project and contents files, and of the player's
// opening of them. Packs the files of one folder under flat member names into
// a new archive that replaces the old one only once it is complete; reads one
// member into memory; extracts one or all members into a folder, with
// progress. Member names read from an archive are trusted only as plain file
// names: an archive holding any other kind of entry (a path, a link, a
// folder, an encrypted member) is refused before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ContentDigest.h"

namespace veltra::platform {

// The three progress events of a batch, in this order: one
// TotalSize2Process, ProgressUpdate for every stretch of member bytes, one
// EndOfBatch (also after a failure, once TotalSize2Process was sent).
enum class TZipProgressType { TotalSize2Process, ProgressUpdate, EndOfBatch };

struct TZipProgress {
  TZipProgressType ProgrType = TZipProgressType::EndOfBatch;
  // ProgressUpdate: the member being packed or extracted (UTF-8); else empty.
  std::string FileName;
  // TotalSize2Process: bytes of all members of the batch. ProgressUpdate:
  // bytes done since the previous update (every member gets at least one
  // update, 0 for an empty member; the updates add up to the total of a
  // batch that succeeds). EndOfBatch: 0.
  std::int64_t FileSize = 0;
  // TotalSize2Process: members in the batch. ProgressUpdate: the 1-based
  // number of the member. EndOfBatch: members finished.
  std::int64_t FileCount = 0;
};
using TZipProgressEvent = std::function<void(const TZipProgress&)>;

// What kind of failure a result is, so that the caller can pick the message
// of its language table: an archive beyond the unpack budget, one that holds
// too many members, one that needs more disk space than is free and an
// extraction the user cancelled each have their own.
// PreviousChanged: a pack that was to take members from the archive it
// replaces found that file changed since it was stamped; nothing was written.
enum class TZipFault { None, Failed, OverBudget, TooManyMembers, NoDiskSpace, Cancelled, PreviousChanged };

// What tells a file as it was when it was stamped from the same file written
// again or replaced since (by a copy, another program, a later save): its
// place on the disk, its size and both its times to the nanosecond.
struct TFileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};
// The stamp of the regular file at `file` (a link is followed); nothing when
// there is none.
[[nodiscard]] std::optional<TFileStamp> StampOf(const std::filesystem::path& file);

// A failure carries an English description for the log and the detail of a
// message; the user-facing message comes from the language table.
struct [[nodiscard]] TZipResult {
  std::string Error;
  TZipFault Fault = TZipFault::None;
  bool Ok() const { return Error.empty(); }
};

enum class TZipMethod { Stored, Deflated, Other };

struct TZipMember {
  std::string Name;                  // UTF-8, decoded as described at TZipReadOptions::CodePage
  std::uint64_t Size = 0;            // uncompressed size, as the archive declares it
  std::uint64_t CompressedSize = 0;  // as declared
  TZipMethod Method = TZipMethod::Other;
  // Why the member may be neither read nor extracted; empty when it may.
  std::string Problem;
};

struct [[nodiscard]] TZipListing {
  std::vector<TZipMember> Members;  // in archive order
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

struct [[nodiscard]] TZipData {
  std::vector<std::uint8_t> Bytes;
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

// One block of a deflated member as a pack compressed it: the member's
// bytes are cut into blocks of a fixed size (the last may be shorter), each
// deflated on its own and laid end to end.
struct TDeflatedBlock {
  std::uint64_t Size = 0;            // uncompressed bytes
  std::uint32_t Crc = 0;             // CRC-32 of those
  TContentDigest Digest;             // of those
  std::uint64_t CompressedSize = 0;  // bytes of raw deflate data in the member
  friend bool operator==(const TDeflatedBlock&, const TDeflatedBlock&) = default;
};

// Settings of packing. A file whose extension (after the last dot, compared
// without case, without the dot) is listed in AddStoreSuffixes is stored
// uncompressed; every other file is deflated at AddCompLevel (1..9).
struct TZipAddOptions {
  int AddCompLevel = 9;
  std::vector<std::string> AddStoreSuffixes;
  // When set, the temporary archive is listed in this save journal while it
  // is written (see SaveJournal.h), so that what a process killed midway
  // leaves beside the archive is removed at the program's next start.
  std::filesystem::path SaveJournal;
  // The archive this pack replaces, as a pack of ours wrote it (its stamp
  // then): while the file there still has that stamp, a member of the folder
  // whose bytes equal the previous archive's member of the same name is
  // copied from there as it stands instead of being compressed again, and
  // the members named in CopyFromPrevious, which the folder does not hold,
  // are taken from it. When the file has another stamp, or lacks one of
  // CopyFromPrevious, the pack writes nothing and fails with
  // TZipFault::PreviousChanged (without CopyFromPrevious it compresses
  // everything instead).
  std::filesystem::path PreviousArchive;
  std::optional<TFileStamp> PreviousStamp;
  std::vector<std::string> CopyFromPrevious;
  // The blocks of the previous archive's deflated members as the pack that
  // wrote it reported them (TReport::Blocks). A member of the folder that
  // differs from the previous archive's takes over, from there, the
  // compressed bytes of every block whose bytes did not change (each block
  // is deflated on its own, see RawDeflate.h) and deflates only the others.
  // Blocks that do not describe the previous member exactly (sizes, CRC)
  // are not used: the member is deflated whole.
  std::map<std::string, std::vector<TDeflatedBlock>> PreviousBlocks;
  // When set, a pack that succeeds tells here the stamp of the archive just
  // written, once it is in place, the members it took over from the
  // previous archive, the blocks of every deflated member (for the next
  // pack's PreviousBlocks) and how many blocks it took over from the
  // previous archive within members that changed.
  struct TReport {
    std::optional<TFileStamp> Written;
    std::vector<std::string> CopiedMembers;
    std::map<std::string, std::vector<TDeflatedBlock>> Blocks;
    std::size_t BlocksTakenOver = 0;
  };
  TReport* Report = nullptr;
  // The member written first when the folder holds it; the others follow in
  // byte order of their names. A desktop's file-type lookup recognises an
  // archive by the name in its first local header.
  std::string FirstMember;
};

// The unpack budget: what opening one archive may cost, the same in the board
// and the player. A small archive can claim or inflate to gigabytes, and a
// few bytes of picture can become a page bitmap of any height. What an
// archive may unpack to is earned member by member: a stored member its own
// size, any other at most kMemberUnpackRatio times its compressed size.
// Deflate at level 9 packs the board's own members far less tightly: the
// point files and twins that make up most of a drawn lesson 5 to 17 times,
// the other record files and twins up to 21 times, the master twins (whose
// records differ in little more than a number) about 51 times, pictures and
// media not at all. Deflate itself reaches about 1032 times, which only data
// made to inflate comes near. Every archive may unpack
// kUnpackFloorBytes beyond what its members earn, so that a small file of
// unusually repetitive data (a page list naming one page again and again)
// still opens; no single member may use more than the floor and its own
// share. Whatever the budget, an extraction must leave kUnpackKeepFreeBytes
// free on the disk it writes to. An archive holds at most kMaxUnpackMembers
// members, and no page picture is made of more than kPagePictureScreens
// screens of the page it is shown on.
inline constexpr std::uint64_t kMemberUnpackRatio = 128;
inline constexpr std::uint64_t kUnpackFloorBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kUnpackKeepFreeBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxUnpackMembers = 65535;
inline constexpr int kPagePictureScreens = 4;

// What the member earns towards the budget: its compressed size when it is
// stored, kMemberUnpackRatio times that otherwise.
[[nodiscard]] constexpr std::uint64_t MemberUnpackShare(const TZipMember& member) {
  if (member.Method == TZipMethod::Stored) return member.CompressedSize;
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  return member.CompressedSize > kMax / kMemberUnpackRatio ? kMax
                                                           : member.CompressedSize * kMemberUnpackRatio;
}

// The most the member may unpack to: the floor and its own share.
[[nodiscard]] constexpr std::uint64_t MemberUnpackBound(const TZipMember& member) {
  const std::uint64_t share = MemberUnpackShare(member);
  return share > ~kUnpackFloorBytes ? ~std::uint64_t{0} : kUnpackFloorBytes + share;
}

// Bytes an extraction of all these members may write: the floor and the
// shares of every member.
[[nodiscard]] std::uint64_t UnpackByteBudget(std::span<const TZipMember> members);

// Pixels a page picture may have once it is made for a page of pageWidth x
// pageHeight (the board, or the note size of a lesson); 0 for an empty page.
[[nodiscard]] constexpr std::int64_t PagePixelBudget(int pageWidth, int pageHeight) {
  if (pageWidth <= 0 || pageHeight <= 0) return 0;
  return std::int64_t{kPagePictureScreens} * pageWidth * pageHeight;
}

// Bounds of what reading an archive may cost: an archive beyond them is
// refused rather than trusted.
struct TZipReadOptions {
  std::uint64_t MaxMembers = kMaxUnpackMembers;
  // A bound below the unpack budget on the uncompressed bytes one extraction
  // of all members may write; 0 for the unpack budget alone. Both are
  // counted from the declared sizes before anything is written, and the
  // bytes actually inflated never exceed what a member declares.
  std::uint64_t MaxTotalBytes = 0;
  // What an extraction leaves free on the disk of the folder it writes to:
  // members that would take more are refused with TZipFault::NoDiskSpace
  // before anything is written.
  std::uint64_t KeepFreeBytes = kUnpackKeepFreeBytes;
  // Asked between stretches of an extraction; true ends it with
  // TZipFault::Cancelled (members finished so far stay, as after a failure).
  std::function<bool()> Cancelled;
  // Names without the archive's UTF-8 flag were written by tools that used
  // the system's 8-bit code page: they are decoded with this code page (0:
  // the active code page), falling back to UTF-8 when they are not valid in
  // it but are valid UTF-8. Flagged names are UTF-8.
  int CodePage = 0;
};

// The default bound of ReadMember: the headers read this way are tiny.
constexpr std::uint64_t kMaxMemberReadBytes = std::uint64_t{64} << 20;

// True for a name that can only mean a file directly inside a folder: not
// empty, at most 255 bytes, valid UTF-8, not "." or "..", no "/", "\" or NUL,
// no drive prefix ("C:").
[[nodiscard]] bool IsPlainMemberName(std::string_view name);

// Packs every regular file directly inside `folder` (subfolders are not
// entered) into a new archive at `archive`, members named by file name alone
// and written in byte order of their names (options.FirstMember first). The archive is first written to
// a temporary file beside `archive`, flushed to disk, and then renamed over
// it: on any failure the previous archive stays as it was and the temporary
// file is removed. Fails on an empty folder, on a link or other special file
// in it, on a name that is not UTF-8, and when a file cannot be read or
// changes size while it is packed. The archive itself is left out when it
// lies in `folder`; when `archive` is a link, the file it names is replaced.
// The temporary file is named "." + the archive's name (at most 200 bytes
// of it) + "." + six letters or digits; libzip writes the data through a
// second one, that name + "." + six more.
TZipResult PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                      const TZipAddOptions& options, const TZipProgressEvent& progress = {});

// An opened archive, read only. Opening checks the central directory and the
// name and kind of every member; Error() tells why an archive could not be
// opened (not a ZIP archive, damaged, truncated, too many members). A reader
// serves one thread at a time.
class TZipReader {
 public:
  explicit TZipReader(const std::filesystem::path& archive, TZipReadOptions options = {});
  // An archive held in memory; the reader keeps the bytes.
  explicit TZipReader(std::vector<std::uint8_t> bytes, TZipReadOptions options = {});
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  const std::string& Error() const { return error_; }
  // Why the archive could not be opened (TooManyMembers or Failed); None
  // when it is open.
  TZipFault OpenFault() const { return openFault_; }
  bool IsOpen() const { return error_.empty(); }
  // The bound of ExtractAll before the disk is asked: the unpack budget of
  // the members, or MaxTotalBytes when that is given and smaller.
  std::uint64_t MaxTotalBytes() const { return maxTotalBytes_; }
  // What all members unpack to, as declared.
  std::uint64_t UnpackedBytes() const { return unpackedBytes_; }
  const std::vector<TZipMember>& Members() const { return members_; }

  // The member whose name equals `name` without regard to letter case (an
  // exact match is preferred), read whole into memory. Fails when there is
  // none, when it has a Problem, when it is larger than maxBytes (declared or
  // inflated), and when its data is damaged (CRC, truncation).
  TZipData ReadMember(std::string_view name, std::uint64_t maxBytes = kMaxMemberReadBytes);

  // The member matched as in ReadMember written into `folder` under the name
  // asked for (so the caller finds it where it looks), replacing a regular
  // file of that name. `name` must be a plain name. Refused, before
  // anything is written, as ExtractAll refuses the one member.
  TZipResult ExtractMember(std::string_view name, const std::filesystem::path& folder);

  // Every member written into `folder` (which must exist) under its own
  // name, replacing regular files of the same name. Refused as a whole,
  // before anything is written, when any member has a Problem, when the
  // members' compressed sizes add up to more than the archive holds (they
  // would share data), when a member declares more than MemberUnpackBound
  // or all of them more than MaxTotalBytes() (TZipFault::OverBudget), and
  // when they would not leave KeepFreeBytes free on the folder's disk
  // (TZipFault::NoDiskSpace). Each member is written to a temporary file and
  // renamed into place once complete, so a damaged member never appears
  // under its name; members finished before a failure stay.
  TZipResult ExtractAll(const std::filesystem::path& folder, const TZipProgressEvent& progress = {});

 private:
  struct Archive;
  void Inspect();
  const TZipMember* Find(std::string_view name, std::uint64_t& index) const;

  TZipReadOptions options_;
  std::string label_;  // how errors name the archive
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<Archive> archive_;
  std::vector<TZipMember> members_;
  std::string error_;
  TZipFault openFault_ = TZipFault::None;
  std::uint64_t archiveBytes_ = 0;
  std::uint64_t maxTotalBytes_ = 0;
  std::uint64_t unpackedBytes_ = 0;
};

// One-call forms of the reader for an archive file.
TZipListing ListMembers(const std::filesystem::path& archive, const TZipReadOptions& options = {});
TZipData ReadMember(const std::filesystem::path& archive, std::string_view name,
                    std::uint64_t maxBytes = kMaxMemberReadBytes, const TZipReadOptions& options = {});
TZipResult ExtractMember(const std::filesystem::path& archive, std::string_view name,
                         const std::filesystem::path& folder, const TZipReadOptions& options = {});
TZipResult ExtractAll(const std::filesystem::path& archive, const std::filesystem::path& folder,
                      const TZipProgressEvent& progress = {}, const TZipReadOptions& options = {});

}  // namespace veltra::platform
