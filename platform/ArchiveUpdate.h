// Changing a few members of an existing archive without putting the rest at
// risk: the player keeps its bookmarks inside the lesson's archive. The new
// archive is written beside the old one, the untouched members copied over
// as they are (their compressed bytes, not unpacked and packed again), and
// only a complete, flushed archive is renamed over the old one. Any failure
// leaves the old archive byte for byte as it was.
//
// A program that opened an archive some time ago can say which file it
// opened (TFileIdentity): an archive that has been replaced or changed since
// then is refused, so that nothing is ever written into another file that
// now stands at the same path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace veltra::platform {

// Which file a path named at one moment: the same device and inode, the same
// size and modification time mean that nobody has replaced or rewritten it.
struct TFileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the regular file at the path (a link is followed);
// nothing when there is none.
[[nodiscard]] std::optional<TFileIdentity> IdentifyFile(const std::filesystem::path& file);

// A member to put into an archive, held in memory.
struct TZipNewMember {
  std::string Name;  // a plain member name (IsPlainMemberName)
  std::vector<std::uint8_t> Bytes;
};

struct TArchiveUpdateOptions {
  // When set, an archive that is no longer this file is refused.
  std::optional<TFileIdentity> Expected;
  int AddCompLevel = 9;
  // As TZipAddOptions::SaveJournal.
  std::filesystem::path SaveJournal;
};

// Puts the members into the archive, each replacing a member whose name is
// the same without regard to letter case; every other member stays with its
// name, data, compression, time and attributes. When `archive` is a link,
// the file it names is replaced. The new archive is written to a temporary
// file beside the archive (named as PackFolder names it) and renamed over it
// once complete; on failure the temporary file is removed and the archive is
// unchanged. Fails when the archive cannot be read, is not the expected
// file, or is replaced while the new one is written.
TZipResult ReplaceArchiveMembers(const std::filesystem::path& archive,
                                 const std::vector<TZipNewMember>& members,
                                 const TArchiveUpdateOptions& options = {});

}  // namespace veltra::platform
