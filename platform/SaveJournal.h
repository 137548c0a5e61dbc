// SaveJournal: where the temporary files of saves in progress lie, listed in
// a small file of the program's settings folder, so that what a save leaves
// when the process dies midway (power cut, kill, crash) is removed at the
// next start. The atomic save of an archive (PackFolder) lists its temporary
// file beside the document while it writes, the board's project save the
// folder it assembles the members in; the board sweeps the journal when it
// starts.
//
// The sweep removes only what the journal lists, and of that only what we
// made: regular files of this user whose names are those of our temporary
// archives (the listed ".name.XXXXXX" and libzip's ".name.XXXXXX.XXXXXX"
// beside it), and the regular files of this user in a listed staging folder
// and then the folder itself, when it is a folder of this user named
// "$tmp_..." directly inside a private folder of this user (the program's
// temporary folder). Never a document, a link, what a link points to or
// anything another program or user made.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

// The file name of the board's journal in its settings folder.
inline constexpr std::string_view kSaveJournalName = "SaveJournal.lst";

// True for the name of a temporary archive beside a document: "." + at
// least one character + "." + six ASCII letters or digits.
[[nodiscard]] bool IsSaveTempName(std::string_view name);

// True for the name of one of the program's work folders: "$tmp_" and at
// least one more character, no separator.
[[nodiscard]] bool IsStagingFolderName(std::string_view name);

// Removes the regular files of this user directly in `folder`, and the
// folder once nothing else is left in it, when it is a folder of this user
// named as a work folder (IsStagingFolderName) directly inside a private
// folder of this user. `stop` is asked before each file: once it answers
// true the removal ends there, the rest left for a later one. True when
// the folder is gone.
bool RemoveStagingFolder(const std::filesystem::path& folder, const std::function<bool()>& stop = {});

// What an entry lists: a temporary archive beside a document, or the folder
// a save assembles its members in.
enum class TSaveJournalKind { TempFile, StagingFolder };

// Lists `temp` in the journal (made when missing) for as long as the entry
// lives. An empty journal path lists nothing. The entry is on disk before
// the constructor returns; a journal that cannot be written costs only the
// clean-up after a crash, never the save.
class TSaveJournalEntry {
 public:
  TSaveJournalEntry(std::filesystem::path journal, std::filesystem::path temp,
                    TSaveJournalKind kind = TSaveJournalKind::TempFile);
  ~TSaveJournalEntry();
  TSaveJournalEntry(const TSaveJournalEntry&) = delete;
  TSaveJournalEntry& operator=(const TSaveJournalEntry&) = delete;

 private:
  std::filesystem::path journal_;
  std::string entry_;  // as written in the journal
  bool listed_ = false;
};

// Removes the temporary files and staging folders of every save the journal
// still lists (see above for what qualifies) and empties the journal.
// Returns what was removed: each file beside a document, and a staging
// folder once (not each file in it). A missing journal removes nothing.
std::vector<std::filesystem::path> SweepSaveJournal(const std::filesystem::path& journal);

}  // namespace veltra::platform
