/*
 * Writes a running recording to disk as a journal inside its own folder, and reads such a folder
 * back at a later start. Begin or BeginMediaOnly opens folder and journal, the Sync calls append
 * what is new and flush it, Finish adds the End entry, and then Discard or Keep lets the folder
 * go. FLastState holds the state last appended and decides whether another is due.
 * LoadInterruptedRecording turns the journal and the save note into one result, whose Problem says
 * why it cannot be used.
 */
#include "board/recording/DurableRecording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/CodePage.h"
#include "shared/uOutsideName.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

std::vector<std::u16string> FilesOf(const TJournalState& state) {
  std::vector<std::u16string> names = state.NoteFileList;
  names.insert(names.end(), state.StrDataList.begin(), state.StrDataList.end());
  return names;
}

// The clock alone is journaled about once a second: it only tells how long
// an interrupted recording ran.
constexpr double kClockStep = 1.0;

// Compares with the last state appended, not the last one seen, so small clock steps add up: after
// 12.0, a state at 12.6 is skipped and one at 13.0 is written. A clock that went back is written
// at once, as is any change of page, pause or lists.
bool WorthWriting(const std::optional<TJournalState>& last, const TJournalState& now) {
  if (!last) return true;
  return last->CurrNote != now.CurrNote || last->Paused != now.Paused ||
         last->NoteFileList != now.NoteFileList || last->StrDataList != now.StrDataList ||
         now.CurrMediaPos - last->CurrMediaPos >= kClockStep || now.CurrMediaPos < last->CurrMediaPos;
}

}  // namespace

TDurableRecording::TDurableRecording() = default;
TDurableRecording::~TDurableRecording() = default;

fs::path TDurableRecording::MediaFile() const {
  // Without an open folder the result is an empty path, which callers can test for.
  if (!Active()) return {};
  return FFolder.Path() / fs::path(FStart.MediaName);
}

bool TDurableRecording::Begin(const fs::path& root, const std::u16string& name, const TJournalStart& start,
                              TDocumentView doc, const TJournalState& state, const fs::path& workArea,
                              std::string& error) {
  // A recording still held here is deleted with its folder; call Keep first if it must survive.
  Discard();
  if (!FFolder.Create(root, name, error)) return false;
  FWriter = std::make_unique<TJournalWriter>(FFolder.JournalFile());
  if (!FWriter->IsOpen()) {
    error = FWriter->Error();
    Discard();
    return false;
  }
  // Both memories start afresh, so the first Sync compares with nothing from an earlier recording:
  // it keeps the page files and writes a state whatever it holds.
  FDocument = TDocumentJournal();
  FLastState.reset();
  FStart = start;
  // Whether this entry got through is judged by the flush inside Sync.
  FWriter->Append(TJournalKind::Start, start.Encode());
  if (!Sync(doc, state, workArea, error)) {
    Discard();
    return false;
  }
  return true;
}

// Follows the steps of Begin with SyncState in place of Sync. FDocument is not reset here, so
// continue with SyncState, not with Sync or Finish.
bool TDurableRecording::BeginMediaOnly(const fs::path& root, const std::u16string& name,
                                       const TJournalStart& start, const TJournalState& state,
                                       std::string& error) {
  Discard();
  if (!FFolder.Create(root, name, error)) return false;
  FWriter = std::make_unique<TJournalWriter>(FFolder.JournalFile());
  if (!FWriter->IsOpen()) {
    error = FWriter->Error();
    Discard();
    return false;
  }
  FLastState.reset();
  FStart = start;
  FWriter->Append(TJournalKind::Start, start.Encode());
  if (!SyncState(state, error)) {
    Discard();
    return false;
  }
  return true;
}

bool TDurableRecording::SyncState(const TJournalState& state, std::string& error) {
  if (!Active() || !FWriter) {
    error = "The recording's journal is not open";
    return false;
  }
  if (WorthWriting(FLastState, state)) {
    FWriter->Append(TJournalKind::State, state.Encode());
    FLastState = state;
  }
  if (!FWriter->Flush()) {
    error = FWriter->Error();
    return false;
  }
  return true;
}

bool TDurableRecording::NoteSaving(const fs::path& target, const fs::path& staging, std::string& error) {
  // Needs only the folder, not the writer, so a save can still be noted after Finish.
  if (!Active()) {
    error = "The recording's folder is not open";
    return false;
  }
  return NoteRecordingSaving(FFolder.Path(), target, staging, error);
}

bool TDurableRecording::Sync(TDocumentView doc, const TJournalState& state, const fs::path& workArea,
                             std::string& error) {
  if (!Active() || !FWriter) {
    error = "The recording's journal is not open";
    return false;
  }
  // The page files first: a state that names a page is only worth writing
  // once its file is kept with the recording.
  const bool listsChanged = !FLastState || FLastState->NoteFileList != state.NoteFileList ||
                            FLastState->StrDataList != state.StrDataList;
  // Returning here leaves FLastState as it was, so the next Sync sees the lists as changed and
  // tries the files again.
  if (listsChanged && !FFolder.KeepFiles(workArea, FilesOf(state), error)) return false;
  // Uses the code page stored in the Start entry, the same one the loader takes for the replay.
  FDocument.Sync(doc, FStart.CodePage, *FWriter);
  if (WorthWriting(FLastState, state)) {
    FWriter->Append(TJournalKind::State, state.Encode());
    FLastState = state;
  }
  // Flushes even when no state was due, since the document may have added entries.
  if (!FWriter->Flush()) {
    error = FWriter->Error();
    return false;
  }
  return true;
}

bool TDurableRecording::Finish(TDocumentView doc, const TJournalState& state, const fs::path& workArea,
                               std::string& error) {
  // If this fails no End entry is written, and the loader reports the recording as not ended.
  if (!Sync(doc, state, workArea, error)) return false;
  FWriter->Append(TJournalKind::End, {});
  // The folder is not closed here, so MediaFile still answers while the lesson is being saved.
  if (!FWriter->Close()) {
    error = FWriter->Error();
    return false;
  }
  return true;
}

void TDurableRecording::Discard() {
  // The writer goes first, because its journal lies in the folder deleted next.
  FWriter.reset();
  FFolder.Discard();
  FLastState.reset();
}

void TDurableRecording::Keep() {
  // A failed close changes nothing: the folder stays either way. No End entry is added here.
  if (FWriter) (void)FWriter->Close();
  FWriter.reset();
  FFolder.Close();
  FLastState.reset();
}

TInterruptedRecording LoadInterruptedRecording(const fs::path& folder, bool lists) {
  TInterruptedRecording found;
  found.Folder = folder;
  TJournalContents contents = ReadJournal(folder / kRecordingJournalName);
  if (!contents.Error.empty()) {
    found.Problem = contents.Error;
    return found;
  }
  found.Damaged = contents.Damaged;
  TDocumentLists scratch;
  TDocumentLists& target = lists ? found.Lists : scratch;
  if (!lists) {
    // Only the facts: no record is decoded.
    for (const TJournalEntry& e : contents.Entries) {
      if (e.Kind == TJournalKind::Start) {
        if (auto s = TJournalStart::Decode(e.Payload)) found.Start = *s;
      } else if (e.Kind == TJournalKind::State) {
        // Later entries replace earlier ones, so the last state that decodes wins; one that does
        // not decode is passed over.
        if (auto s = TJournalState::Decode(e.Payload)) found.State = *s;
      } else if (e.Kind == TJournalKind::End) {
        found.Ended = true;
      }
    }
  } else {
    // The replay needs the code page up front, so the first Start that decodes is looked up
    // beforehand; 1252 serves when there is none.
    int codePage = 1252;
    for (const TJournalEntry& e : contents.Entries)
      if (e.Kind == TJournalKind::Start)
        if (auto s = TJournalStart::Decode(e.Payload)) {
          codePage = s->CodePage;
          break;
        }
    const TJournalReplay replay = ApplyJournal(contents.Entries, target, codePage);
    found.Start = replay.Start;
    found.State = replay.State;
    found.Ended = replay.Ended;
    found.Damaged = found.Damaged || replay.Damaged;
  }
  // The note of the last save tried: the file's name, the staging folder's.
  std::error_code ec;
  const fs::path saving = folder / kRecordingSavingName;
  if (fs::is_regular_file(saving, ec)) {
    std::ifstream in(saving, std::ios::binary);
    std::string target, staging;
    std::getline(in, target);
    std::getline(in, staging);
    const auto since = fs::last_write_time(saving, ec);
    // The three Saving fields are set together or not at all. An empty second line is fine and
    // leaves SavingStage empty.
    if (!target.empty() && !ec) {
      found.SavingTo = fs::path(target);
      found.SavingStage = fs::path(staging);
      found.SavingSince = since;
    }
  }
  // The names the journal gives are read from disk: one that no file can
  // bear, or a media name that leaves the recording's folder, is refused
  // here with its reason rather than thrown where a path is made of it.
  if (found.Start) {
    // The contents name may be a whole path, while media and list names must be plain file names.
    // Empty names pass, and the first fault found is the one reported.
    TNameFault fault = TNameFault::None;
    if (!found.Start->ContentsName.empty()) fault = PathFromOutside(found.Start->ContentsName).Fault;
    if (fault == TNameFault::None && !found.Start->MediaName.empty())
      fault = PlainNameFromOutside(found.Start->MediaName).Fault;
    // The lists name the page files and pictures put back into the work
    // folder, as a lesson's own lists do.
    if (fault == TNameFault::None && found.State) {
      for (const auto* list : {&found.State->NoteFileList, &found.State->StrDataList})
        for (const std::u16string& name : *list)
          if (fault == TNameFault::None && !name.empty()) fault = PlainNameFromOutside(name).Fault;
    }
    if (fault != TNameFault::None) {
      found.Start.reset();
      found.Problem =
          "The recording's journal names a file wrongly: " + platform::Utf16ToUtf8(NameFaultText(fault));
      return found;
    }
  }
  // Damaged alone sets no Problem: a journal with a cut tail still counts while its start and a
  // state can be read.
  if (!found.Start)
    found.Problem = "The recording's journal holds no start";
  else if (!found.State)
    found.Problem = "The recording's journal holds no page list";
  return found;
}

bool NoteRecordingSaving(const fs::path& folder, const fs::path& target, const fs::path& staging,
                         std::string& error) {
  // Written whole beside its name, then put in its place: a note is never
  // read half-written. Its time is the moment the save begins.
  const fs::path note = folder / kRecordingSavingName;
  const fs::path part = folder / (std::string(kRecordingSavingName) + ".new");
  const std::string text = target.string() + "\n" + staging.string() + "\n";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    std::size_t done = 0;
    while (ok && done < text.size()) {
      // A write may take only part of the text: if 40 of 60 bytes go out, the next round sends the
      // other 20. An interrupted call is repeated, and zero bytes count as failure.
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    // The text must reach the disk before the rename, or a power cut could leave the final name on
    // an empty note.
    ok = ok && ::fdatasync(fd) == 0;
  }
  // Saved before close, which may overwrite errno.
  const int code = errno;
  if (fd >= 0) ::close(fd);
  if (ok && ::rename(part.c_str(), note.c_str()) == 0) return true;
  error = "Cannot write " + note.string() + ": " + std::strerror(ok ? errno : code);
  ::unlink(part.c_str());
  return false;
}

}  // namespace veltra
