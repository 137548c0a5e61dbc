// SaveJournal: where the temporary files of saves in progress lie, listed in
// a small file of the program's settings folder, so that what a save leaves
// beside a document when the process dies midway (power cut, kill, crash) is
// removed at the next start. The atomic save of an archive (PackFolder)
// lists its temporary file while it writes; the board sweeps the journal
// when it starts.
//
// The sweep removes only what the journal lists, and of that only regular
// files of this user whose names are those of our temporary archives (the
// listed ".name.XXXXXX" and libzip's ".name.XXXXXX.XXXXXX" beside it):
// never a document, a link or anything another program made.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace veltra::platform {

// The file name of the board's journal in its settings folder.
inline constexpr std::string_view kSaveJournalName = "SaveJournal.lst";

// True for the name of a temporary archive beside a document: "." + at
// least one character + "." + six ASCII letters or digits.
[[nodiscard]] bool IsSaveTempName(std::string_view name);

// Lists `temp` in the journal (made when missing) for as long as the entry
// lives. An empty journal path lists nothing. The entry is on disk before
// the constructor returns; a journal that cannot be written costs only the
// clean-up after a crash, never the save.
class TSaveJournalEntry {
 public:
  TSaveJournalEntry(std::filesystem::path journal, std::filesystem::path temp);
  ~TSaveJournalEntry();
  TSaveJournalEntry(const TSaveJournalEntry&) = delete;
  TSaveJournalEntry& operator=(const TSaveJournalEntry&) = delete;

 private:
  std::filesystem::path journal_;
  std::filesystem::path temp_;
  bool listed_ = false;
};

// Removes the temporary files of every save the journal still lists (see
// above for what qualifies) and empties the journal. Returns the files
// removed. A missing journal removes nothing.
std::vector<std::filesystem::path> SweepSaveJournal(const std::filesystem::path& journal);

}  // namespace veltra::platform
