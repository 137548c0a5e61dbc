// DurableRecording: a recording of the board kept on disk as it goes. It
// owns the recording's folder (RecordingFolder.h) and its journal
// (RecordingJournal.h): at the start the facts of the recording and the whole
// document as it stands; while recording, every few hundred milliseconds,
// what the document gained or changed, the page and text lists, the current
// page and the clock, with the page files the lesson shows. The recorder
// writes the media into the same folder. A recording that never reaches a
// saved contents file stays there for the next start to recover
// (LoadInterruptedRecording).
//
// Widget-free; the board window's recording code drives it on the window
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/recording/RecordingFolder.h"
#include "board/recording/RecordingJournal.h"

namespace veltra {

class TDurableRecording {
 public:
  TDurableRecording();
  ~TDurableRecording();
  TDurableRecording(const TDurableRecording&) = delete;
  TDurableRecording& operator=(const TDurableRecording&) = delete;

  // Makes the folder below `root`, journals the start, the document and the
  // state, and keeps the page files of the state's lists from `workArea`.
  // False, with the reason, when any of it fails; then nothing is left.
  [[nodiscard]] bool Begin(const std::filesystem::path& root, const std::u16string& name,
                           const TJournalStart& start, TDocumentView doc, const TJournalState& state,
                           const std::filesystem::path& workArea, std::string& error);

  // A recording whose media another writer keeps (the screen's encoder
  // library): only the start and the state are journaled, no document.
  [[nodiscard]] bool BeginMediaOnly(const std::filesystem::path& root, const std::u16string& name,
                                    const TJournalStart& start, const TJournalState& state,
                                    std::string& error);
  // Journals the state alone (its clock, its pause) when it is worth it.
  [[nodiscard]] bool SyncState(const TJournalState& state, std::string& error);

  // Journals what changed since the last call and hands it to the kernel.
  // False, with the reason, when the journal or a page file cannot be
  // written (a full disk).
  [[nodiscard]] bool Sync(TDocumentView doc, const TJournalState& state,
                          const std::filesystem::path& workArea, std::string& error);

  // The recording ended: the last changes, an End entry, everything made
  // durable. The folder stays (with its lock let go) until Discard.
  [[nodiscard]] bool Finish(TDocumentView doc, const TJournalState& state,
                            const std::filesystem::path& workArea, std::string& error);

  // Notes the file a save of the lesson is about to write (and the folder it
  // stages in, may be empty): should the board end right after that save,
  // the next start finds the lesson saved and does not offer it again.
  [[nodiscard]] bool NoteSaving(const std::filesystem::path& target, const std::filesystem::path& staging,
                                std::string& error);

  // Deletes the folder: the recording is in a contents file, or the teacher
  // gave it up.
  void Discard();
  // Lets the folder go as it is, for the next start to offer.
  void Keep();

  [[nodiscard]] bool Active() const { return FFolder.Open(); }
  [[nodiscard]] const std::filesystem::path& Folder() const { return FFolder.Path(); }
  [[nodiscard]] std::filesystem::path MediaFile() const;

 private:
  TRecordingFolder FFolder;
  std::unique_ptr<TJournalWriter> FWriter;
  TDocumentJournal FDocument;
  std::optional<TJournalState> FLastState;
  TJournalStart FStart;
};

// A recording found at start that did not reach its contents file.
struct TInterruptedRecording {
  std::filesystem::path Folder;
  std::optional<TJournalStart> Start;
  std::optional<TJournalState> State;
  bool Ended = false;    // it stopped, but its contents file was not saved
  bool Damaged = false;  // the journal's tail was cut or spoilt; what came before is kept
  std::string Problem;   // why it cannot be rebuilt (empty when it can)
  // The file a save of the lesson wrote last, and the folder it staged in;
  // empty when no save was tried. SavingSince: when the save began.
  std::filesystem::path SavingTo, SavingStage;
  std::filesystem::file_time_type SavingSince{};
  TDocumentLists Lists;  // filled by LoadInterruptedRecording(…, true)
};

// Reads the recording in `folder`: its facts and state and, with `lists`,
// its document.
[[nodiscard]] TInterruptedRecording LoadInterruptedRecording(const std::filesystem::path& folder, bool lists);

// Writes the note of TDurableRecording::NoteSaving into a recording's folder
// (also one being recovered). False, with the reason, when it cannot.
[[nodiscard]] bool NoteRecordingSaving(const std::filesystem::path& folder,
                                       const std::filesystem::path& target,
                                       const std::filesystem::path& staging, std::string& error);

}  // namespace veltra
