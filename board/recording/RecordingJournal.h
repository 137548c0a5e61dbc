// RecordingJournal: a recording's drawing events kept on disk while the
// lesson is given, so that a board that is killed loses at most the last
// moments of it. The board appends to the journal as it draws (through
// TDocumentJournal::Sync and the recording's facts) and the next start reads
// it back with ReadJournal and ApplyJournal to rebuild the document that the
// contents file would have held.
//
// The file is a sequence of frames, only ever appended to:
//   magic "VJRN" (4 bytes) | kind (1) | payload length (4, LE) | payload | CRC-32 (4, LE)
// the CRC-32 (the zlib polynomial) covering kind, length and payload. A
// reader keeps every frame up to the first one that is cut short or fails its
// check, and says that the tail was damaged.
//
// TJournalWriter and TDocumentJournal belong to the window thread; the
// writer's own thread only makes what was written durable (fdatasync).
// Nothing here needs a widget.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "shared/uProjectHeader.h"

namespace veltra {

// ---------------------------------------------------------------- frames

enum class TJournalKind : uint8_t {
  Start = 1,   // a TJournalStart
  State = 2,   // a TJournalState
  Record = 3,  // one record of a slot family (TJournalRecord)
  Reset = 4,   // a slot family emptied: family byte, slot byte
  End = 5,     // the recording stopped cleanly; empty payload
};

inline constexpr std::array<uint8_t, 4> kJournalMagic = {'V', 'J', 'R', 'N'};
// magic, kind and length before the payload, the CRC-32 after it.
inline constexpr std::size_t kJournalFrameHead = 9;
inline constexpr std::size_t kJournalFrameTail = 4;
// No frame the board writes comes near this; a length above it is damage.
inline constexpr uint32_t kMaxJournalPayload = 64u << 20;

// CRC-32 (reflected polynomial 0xEDB88320), continuing from `crc` (0 to start).
[[nodiscard]] uint32_t JournalCrc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// The frame's bytes, as the writer appends them.
void AppendJournalFrame(std::vector<uint8_t>& out, TJournalKind kind, std::span<const uint8_t> payload);

// One frame as read; its payload borrows TJournalContents::Bytes.
struct TJournalEntry {
  TJournalKind Kind = TJournalKind::End;
  std::span<const uint8_t> Payload;
};

// A journal as read. Move-only: the entries borrow Bytes.
struct TJournalContents {
  std::vector<uint8_t> Bytes;
  std::vector<TJournalEntry> Entries;
  // Length of the whole frames kept; what follows it was damaged.
  uint64_t ValidLength = 0;
  // Bytes after the last whole frame (a frame cut short, a bad magic, a
  // failed CRC or a length beyond kMaxJournalPayload).
  bool Damaged = false;
  // Why the file could not be read at all (English, strerror text); then
  // Entries is empty.
  std::string Error;

  TJournalContents() = default;
  TJournalContents(TJournalContents&&) = default;
  TJournalContents& operator=(TJournalContents&&) = default;
  TJournalContents(const TJournalContents&) = delete;
  TJournalContents& operator=(const TJournalContents&) = delete;
};

// Splits the bytes into frames (the result takes the bytes).
[[nodiscard]] TJournalContents ParseJournal(std::vector<uint8_t> bytes);
// The file read whole and parsed; Error is set when it cannot be read.
[[nodiscard]] TJournalContents ReadJournal(const std::filesystem::path& file);

// ---------------------------------------------------------------- the writer

// Appends frames to a journal file. Append only fills a buffer in memory;
// Flush hands it to the kernel with write(2) on the caller's thread. A small
// thread of the writer makes written bytes durable with fdatasync about every
// 500 ms while any are not yet, so a crash of the machine costs at most about
// a second of what was flushed; it is stopped and joined by the destructor.
//
// A journal opened on an existing file keeps its whole frames and cuts off a
// damaged tail first, so that new frames never follow garbage. A write that
// fails part-way (a full disk, an I/O error) is cut back to the last whole
// frame; the frames not written stay in the buffer for the next Flush. When
// the file cannot even be cut back, the writer refuses every later write.
class TJournalWriter {
 public:
  // Opens or creates the file (mode 0600, O_APPEND). Check IsOpen().
  explicit TJournalWriter(const std::filesystem::path& file);
  // Stops the sync thread; what was flushed is made durable first. Frames
  // appended and not flushed are written on a best effort: call Close() to
  // learn whether they reached the disk.
  ~TJournalWriter();
  TJournalWriter(const TJournalWriter&) = delete;
  TJournalWriter& operator=(const TJournalWriter&) = delete;

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

  void Append(TJournalKind kind, std::span<const uint8_t> payload);
  // Writes every appended frame. False, with the reason in Error(), when the
  // write failed, the writer is closed or broken, or the sync thread's last
  // fdatasync failed.
  [[nodiscard]] bool Flush();
  // Flush, then fdatasync on the caller's thread, then close: true when
  // everything appended is on the disk.
  [[nodiscard]] bool Close();
  // Waits until every flushed byte has been made durable by the sync thread,
  // at most `limit`; true when it was.
  [[nodiscard]] bool WaitDurable(std::chrono::milliseconds limit);

  // The last failure, as strerror text with what failed; empty when none.
  [[nodiscard]] std::string Error() const;
  // Bytes appended and not yet written.
  [[nodiscard]] std::size_t Pending() const { return buffer_.size(); }
  // Length of the file's whole frames.
  [[nodiscard]] uint64_t WrittenLength() const { return written_; }

 private:
  void SyncLoop();
  void SetError(const std::string& what, int err);

  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;  // window thread only
  bool broken_ = false;   // a torn write could not be cut back

  // Guards flushed_, synced_, syncError_, error_ and stop_ between the
  // window thread and the sync thread.
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the sync thread: new bytes or stop
  std::condition_variable durable_;  // WaitDurable: synced_ moved
  uint64_t flushed_ = 0;             // bytes handed to the kernel
  uint64_t synced_ = 0;              // bytes made durable
  std::string error_;
  bool syncFailed_ = false;
  bool stop_ = false;
  std::thread syncThread_;
};

// ---------------------------------------------------------------- the recording's facts

// A screen recording: the encoder library writes a video file of its own
// (ContentsName) beside its final name; the journal holds only the start and
// the clock, so that the next start can finish the video of a board that was
// killed.
inline constexpr int kScreenMediaKind = 3;

// Written once when a recording starts.
struct TJournalStart {
  std::u16string ContentsName;                           // the contents file the recording will be saved as
  int MediaKind = 1;                                     // 1 sound, 2 camera, 3 the screen
  std::array<uint8_t, TContentsHeader::kSize> Header{};  // as the recording set it
  int32_t RecStartNote = 0;
  int32_t RecStartEventIndex = 0;
  int64_t StartMs = 0;       // wall clock at the start, ms since the epoch
  std::u16string MediaName;  // the media file in the recording folder
  int32_t CodePage = 1252;

  [[nodiscard]] std::vector<uint8_t> Encode() const;
  // None when the payload is cut short, too long or holds a media kind other
  // than 1, 2 or 3.
  [[nodiscard]] static std::optional<TJournalStart> Decode(std::span<const uint8_t> payload);
  friend bool operator==(const TJournalStart&, const TJournalStart&) = default;
};

// Written whenever the page, the page list, the texts or the pause change
// (and with the clock now and then): the latest one wins.
struct TJournalState {
  int32_t CurrNote = 0;
  std::vector<std::u16string> NoteFileList;
  std::vector<std::u16string> StrDataList;
  double CurrMediaPos = 0;  // the recording clock in seconds
  bool Paused = false;

  [[nodiscard]] std::vector<uint8_t> Encode() const;
  [[nodiscard]] static std::optional<TJournalState> Decode(std::span<const uint8_t> payload);
  friend bool operator==(const TJournalState&, const TJournalState&) = default;
};

// One record of a slot family: the bytes exactly as that family's .dat file
// stores the record (a master with its name in the code page).
struct TJournalRecord {
  TSlotFamily Family = TSlotFamily::EM;
  uint8_t Slot = 0;
  uint32_t Index = 0;
  std::vector<uint8_t> Bytes;

  [[nodiscard]] std::vector<uint8_t> Encode() const;
  // None when the family or slot is out of range or the bytes are not one
  // record of the family.
  [[nodiscard]] static std::optional<TJournalRecord> Decode(std::span<const uint8_t> payload);
};

// Record size of a family's .dat file.
[[nodiscard]] std::size_t JournalRecordSize(TSlotFamily family);

// ---------------------------------------------------------------- the document

// What the journal holds of the document, and how it brings the journal up
// to date. Lists only grow during a recording, but masters, details, detail
// subs and modify events are changed in place, and so are the points of a
// moved or scaled stroke: Sync journals every record beyond those it
// journaled, and re-journals the in-place records whose stored fields
// changed (found by a 64-bit hash of each) and the points of every object
// whose detail changed. A list shorter than what was journaled (the document
// cleared) is journaled again from the start after a Reset entry.
//
// The board calls Sync every few hundred milliseconds while recording, and
// right after anything that empties or replaces the document. The first Sync
// journals the whole document as it stands.
class TDocumentJournal {
 public:
  // Appends the entries to `out` (it does not flush). Returns the number of
  // Record entries appended.
  std::size_t Sync(TDocumentView doc, int codePage, TJournalWriter& out);

 private:
  struct TFamilyState {
    std::size_t Count = 0;         // records journaled
    std::vector<uint64_t> Hashes;  // per record, for the families checked in place
  };
  struct TSlotState {
    std::array<TFamilyState, kSlotFamilies.size()> Families;
    // For each EventID, the indices of its pen points journaled so far.
    std::unordered_map<uint16_t, std::vector<uint32_t>> PointsOf;
  };
  std::array<TSlotState, kSlotCount> slots_;
  std::vector<uint8_t> scratch_;
};

// What a journal rebuilds.
struct TJournalReplay {
  std::optional<TJournalStart> Start;  // the last one seen
  std::optional<TJournalState> State;  // the last one seen
  bool Ended = false;                  // an End entry was seen
  // An entry that could not be applied (bad payload, family or slot, an
  // index beyond its list, an unknown kind): it and everything after it
  // were left out.
  bool Damaged = false;
  std::size_t Applied = 0;  // entries applied before the damage
  std::string Problem;      // English, for the trace
};

// Applies the entries in order to `lists` (which should start empty): a
// Record at index == size is appended, at index < size it replaces the
// record there; Reset empties that slot family. Masters' names are decoded
// with `codePage`.
[[nodiscard]] TJournalReplay ApplyJournal(std::span<const TJournalEntry> entries, TDocumentLists& lists,
                                          int codePage);

}  // namespace veltra
