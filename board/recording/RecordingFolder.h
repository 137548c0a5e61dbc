// RecordingFolder: the folder a recording of the board lives in while it
// runs, so that a lesson survives the end of the process (a crash, a kill,
// a power cut). Each recording has a folder of its own below one root in the
// board's private temporary folder:
//
//   <root>/<stamp>/Lock          held (flock) by the board while it records
//                  Journal.dat   the drawing events, appended as they happen
//                  $Audio.wma    or $Video.wmv, written by the recorder as it goes
//                  Pages/        the page files and pictures the lesson shows
//                  Saving        the file a save of the lesson writes, once one is tried
//
// A folder whose lock nobody holds belongs to a recording that did not reach
// its end: the next start of the board offers to recover it. Nothing here
// deletes a folder unless asked to (Discard).
//
// Widget-free; used by the recording code of the board window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltra {

inline constexpr std::string_view kRecordingsFolder = "$tmp_Veltra4_rec";
inline constexpr std::string_view kRecordingLockName = "Lock";
inline constexpr std::string_view kRecordingJournalName = "Journal.dat";
inline constexpr std::string_view kRecordingPagesName = "Pages";
// Written just before a save of the recording is tried: the file the save
// writes and the folder it stages in, one a line.
inline constexpr std::string_view kRecordingSavingName = "Saving";

class TRecordingFolder {
 public:
  TRecordingFolder() = default;
  ~TRecordingFolder();  // lets the lock go; the folder stays
  TRecordingFolder(const TRecordingFolder&) = delete;
  TRecordingFolder& operator=(const TRecordingFolder&) = delete;

  // Makes <root>/<name> (a fresh name when taken) with its lock held and its
  // Pages folder; a file standing where root goes is first renamed beside
  // it (root + ".moved-aside"), kept whole. False, with the reason, when it
  // cannot.
  [[nodiscard]] bool Create(const std::filesystem::path& root, const std::u16string& name,
                            std::string& error);
  // Takes the lock of an existing folder (a recording being recovered); false
  // when another process holds it or the folder is not one of ours.
  [[nodiscard]] bool Adopt(const std::filesystem::path& folder);

  [[nodiscard]] bool Open() const { return FLock >= 0; }
  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  [[nodiscard]] std::filesystem::path JournalFile() const { return FPath / kRecordingJournalName; }
  [[nodiscard]] std::filesystem::path PagesFolder() const { return FPath / kRecordingPagesName; }

  // Puts the files of `names` (plain file names in `from`) into Pages that
  // are not there yet: a hard link where the file system allows, else a copy.
  // False, with the reason, when one cannot be put there (a name that is not
  // a plain file name is skipped, a missing file too).
  [[nodiscard]] bool KeepFiles(const std::filesystem::path& from, const std::vector<std::u16string>& names,
                               std::string& error);

  // Lets the lock go and deletes the folder with everything in it.
  void Discard();
  // Lets the lock go, keeping the folder.
  void Close();

 private:
  std::filesystem::path FPath;
  int FLock = -1;
  std::set<std::u16string> FKept;
};

// The folders below `root` holding a journal whose lock nobody holds, oldest
// first (by name, which starts with the recording's stamp).
[[nodiscard]] std::vector<std::filesystem::path> FindInterruptedRecordings(const std::filesystem::path& root);

// Free bytes for this user on the file system of `folder` (or of its nearest
// existing parent); empty when it cannot be told.
[[nodiscard]] std::optional<std::uint64_t> FreeBytesAt(const std::filesystem::path& folder);

}  // namespace veltra
