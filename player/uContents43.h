// uContents43: the document of a 4.3 contents file as the player replays it.
//
// A contents file unpacked into the play folder holds per pointer slot the
// record files EM_n, FreePts_n, ED_n, ModifyEvent_n, ErasePts_n and EDSub_n.
// The player reads slots 0..3 as its four tracks (one per writer) and turns
// their records into the event objects of the shared event model, keeps the
// text list, the note list and the play ranges, and holds the note bitmap the
// replay draws into together with the replay cursors of every track.
//
// Everything here belongs to the window thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Colors.h"
#include "shared/uEvent_43.h"

namespace veltra::player43 {

constexpr int kTrackCount = 4;

// A pen point and an eraser point with the replay's mark: drawn already.
// A long lesson holds hundreds of thousands of them, each owned on its own:
// they come from stores of their own (shared/uObjectStore.h), not one by one
// from the general heap.
struct TPenPoint43 : TFreePenPoints {
  bool Drawed = false;
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};
struct TErasePoint43 : TErasePoints {
  bool Drawed = false;
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};

// A part of the media the user chose to play, in seconds.
struct TPlayRange {
  double StartPos = 0, EndPos = 0;
  friend bool operator==(const TPlayRange&, const TPlayRange&) = default;
};

template <typename T>
using TTrackLists = std::array<std::vector<std::unique_ptr<T>>, kTrackCount>;

// A name from the contents that may be joined to a folder: not empty, no
// folder separator, drive colon or "..". Anything else would reach outside
// the play folder.
[[nodiscard]] bool IsPlainName43(std::u16string_view name);

// What the player accepts of the numbers in the record files. The loader
// repairs anything beyond as it reads it, so the replay and the drawing only
// ever compute with values of a real recording's size:
// - a coordinate lies within kReachSides43 note sides around the note (the
//   note's larger side, at least kMinReachSide43); a pen or eraser point
//   farther off is a glitch and stays where its stroke was, any other
//   coordinate is held at that reach;
// - pen widths, brush pressures and eraser sizes lie in 0..kMaxPenWidth43;
// - the note size a detail's coordinates refer to is 0 (unscaled) or within
//   kMinNoteSide43..kMaxNoteSide43, else it is taken as the contents' note;
// - a time or angle that is no finite number takes the time of the record
//   before it (0 for the first) or no turn; angles are kept within a turn.
constexpr int32_t kReachSides43 = 8;
constexpr int32_t kMinReachSide43 = 2048;
constexpr int kMaxPenWidth43 = 512;
constexpr int kMinNoteSide43 = 16;
constexpr int kMaxNoteSide43 = 16384;
[[nodiscard]] int32_t CoordinateReach43(int noteWidth, int noteHeight);

class TContents43 {
 public:
  // ---- set by the caller before LoadContents
  std::filesystem::path WorkFolder;    // the unpacked contents
  std::filesystem::path CacheFolder2;  // notes left during the replay (may be empty: no cache)
  int NoteWidth = 0, NoteHeight = 0;   // note size of the contents header
  platform::TColor32 NoteColor = 0xFFFFFFFF;
  int CodePage = 0;  // of the names in the record files; 0: the run's

  // ---- the document
  TTrackLists<TEventMaster> MasterLists;
  TTrackLists<TEventDetail> DetailLists;
  TTrackLists<TPenPoint43> FreePenLists;
  TTrackLists<TModifyEvent> ModifyEventLists;
  TTrackLists<TErasePoint43> ErasePointsLists;
  TTrackLists<TEventDetailSub> DetailSubLists;
  std::vector<std::u16string> StrDataList;
  std::vector<std::u16string> NoteFileList;
  std::vector<std::u16string> CacheNoteList;
  std::vector<TPlayRange> PlayRanges;
  double PlayRangeTotal = 0;
  bool Loaded = false;

  // ---- replay state
  std::array<int, kTrackCount> MasterCursor{}, DetailCursor{}, FreePenCursor{}, EraseCursor{};
  std::u16string CurrNoteFile;  // note name + ".jpg"
  int CurrNoteIndex = -1;       // in NoteFileList; -1 when the current note is not listed
  int ViewRefreshSkip = 0;
  // The current note with everything drawn so far, and the eraser's source.
  platform::TBitmap32 NoteBmp;
  platform::TBitmap32 BackBmp;
  // The note view: NoteBmp scaled into DrawRect of ViewBmp plus the live
  // drawing, and the eraser's source at view size. Empty while no view is set.
  platform::TBitmap32 ViewBmp;
  platform::TBitmap32 ViewBackBmp;
  TRect DrawRect;
  float ViewScale = 1.0f;  // ViewBmp pixels to paint-box pixels
  // Counts the replacements of the note under the replay (reset, note shown,
  // document cleared): a stroke begun before one must not be continued after.
  uint64_t ReplayEpoch = 0;

  // Reads the play folder. On any failure the document is cleared, the
  // reason is given in error and false comes back: a partly read document is
  // never played.
  bool LoadContents(std::u16string* error = nullptr);
  void Clear();
  // The record files of the four tracks (throws EStreamError on a read error).
  void LoadEventFiles();
  // Images placed on notes before the recording become part of the note pictures.
  void BakePreRecordImages();
  // "PlayRange.dat"; no file: no ranges.
  void LoadPlayRange();
  // Back to the start of the recording: the note bitmap cleared, the first
  // note shown, every cursor and drawn mark reset, the note cache emptied.
  void ResetPlay();
  // Makes the note current: from the note cache when it was left during this
  // replay, else its picture; a missing picture keeps the background.
  void ShowNote(const std::u16string& noteName);
  // The clean picture of a listed note file; nullopt for an unsafe or unlisted name.
  [[nodiscard]] std::optional<std::filesystem::path> NotePicture(const std::u16string& noteFile) const;
  // Empties the note cache.
  void ClearNoteCache() const;

  // Drawn marks of every pen and eraser point cleared. Only the points
  // marked through MarkPenDrawn / MarkEraseDrawn since the last clear are
  // visited, so that a jump in a long lesson does not walk all its points;
  // a point list changed since then is cleared whole.
  void ClearDrawnFlags();
  // The point at index of the track's FreePenLists / ErasePointsLists is
  // drawn: its mark is set and remembered for the next clear.
  void MarkPenDrawn(int track, int index);
  void MarkEraseDrawn(int track, int index);

  // The detail of a master (in the master's track); null when there is none.
  [[nodiscard]] TEventDetail* FindDetail(const TEventMaster& M) const;
  // The same, searched from the track's DetailCursor on; found: the cursor moves there.
  [[nodiscard]] TEventDetail* FindDetailFromCursor(const TEventMaster& M);
  // The detail a modification names, in its track.
  [[nodiscard]] TEventDetail* FindModifiedDetail(const TModifyEvent& E) const;

  // The pen and eraser points of one object of a track, in list order.
  [[nodiscard]] const std::vector<TPenPoint43*>& PenPointsOf(int track, uint16_t id) const;
  [[nodiscard]] const std::vector<TErasePoint43*>& ErasePointsOf(int track, uint16_t id) const;
  // The same as positions in FreePenLists / ErasePointsLists of the track, ascending.
  [[nodiscard]] const std::vector<int>& PenPositionsOf(int track, uint16_t id) const;
  [[nodiscard]] const std::vector<int>& ErasePositionsOf(int track, uint16_t id) const;
  // The parts free erasers cut from the object of a track, in list order.
  [[nodiscard]] const std::vector<TEventDetailSub*>& DetailSubsOf(int track, uint16_t id) const;
  // The snapshot entries of track 0 taken at the media position, in list order.
  [[nodiscard]] const std::vector<TModifyEvent*>& ModifyEventsAt(float mediaPos) const;

  // The marks of a note file (start of recording and note changes of track 0,
  // in list order): the first made after the recording began (MediaPos > 0),
  // the first not made before it (MediaPos != -1), and whether one was made
  // before it.
  struct TNoteMarks43 {
    const TEventMaster* Shown = nullptr;
    const TEventMaster* Timed = nullptr;
    bool Before = false;
  };
  [[nodiscard]] const TNoteMarks43& NoteMarksOf(const std::u16string& noteFile) const;
  // The first position of the note file in NoteFileList; -1 when it is not listed.
  [[nodiscard]] int NoteIndexOf(const std::u16string& noteFile) const;

  // The masters of a track in the order of the recording's clock, as the
  // replay walks them; MasterCursor counts in this order. The lists keep the
  // order of the file, which is the drawing order the board left: an object
  // brought forward or joined to a group during the lesson stands there
  // after events recorded later than it. Equal times keep the file's order;
  // a time that is no number counts as the earliest.
  [[nodiscard]] const std::vector<const TEventMaster*>& PlayOrder(int track) const;

  // A master of any track on a note.
  struct TNoteMaster43 {
    const TEventMaster* M = nullptr;
    int Track = 0;
  };
  // The masters of every track on the note `noteName` (without ".jpg"),
  // leaving out those at 0 and those at no number, in the order of the media
  // clock, at equal times tracks in order and each track in list order: a
  // jump takes the prefix due by its position, at a cost of the note's
  // events rather than the lesson's.
  [[nodiscard]] const std::vector<TNoteMaster43>& NoteMastersOf(const std::u16string& noteName) const;
  // The number of the track's masters whose MediaPos is at or before pos.
  [[nodiscard]] int MastersAtOrBefore(int track, double pos) const;
  // The last master of track 0, in list order, whose MediaPos is at or
  // before pos; null when there is none.
  [[nodiscard]] const TEventMaster* LastMasterAtOrBefore(double pos) const;

  // The track of an object from a file: its own index when it is a track, else the file's.
  [[nodiscard]] static int TrackOf(uint8_t touchIndex) { return touchIndex < kTrackCount ? touchIndex : 0; }

 private:
  // Look-ups by event id go through an index per list, made on first use and
  // made again whenever the list is no longer the one it was made from: a
  // jump looks up every object of a note, and a scan of the whole list per
  // object would cost objects x points.
  struct TListKey {
    const void* Data = nullptr;
    std::size_t Size = 0;
    const void* First = nullptr;
    const void* Last = nullptr;
    uint64_t Epoch = ~uint64_t{0};
    friend bool operator==(const TListKey&, const TListKey&) = default;
  };
  template <typename T>
  TListKey KeyOf(const std::vector<std::unique_ptr<T>>& list) const {
    return {list.data(), list.size(), list.empty() ? nullptr : list.front().get(),
            list.empty() ? nullptr : list.back().get(), FListsEpoch};
  }
  // Per event id its entries, in a table reaching to the largest id the
  // list holds: ids are numbered from 1 as a lesson is recorded, so the
  // table is dense, and a look-up costs no hashing.
  template <typename V>
  using TById = std::vector<std::vector<V>>;
  struct TIdIndex {
    TListKey DetailsKey, PensKey, ErasesKey, SubsKey;
    TById<int> PenAt, EraseAt;
    // The details' positions of id k are DetailAt[DetailFrom[k] ..
    // DetailFrom[k + 1]): nearly every id has one detail, and a table of
    // its own per id would cost the heap one request per object.
    std::vector<uint32_t> DetailFrom;
    std::vector<int> DetailAt;
    TById<TPenPoint43*> Pens;
    TById<TErasePoint43*> Erases;
    TById<TEventDetailSub*> Subs;
  };
  [[nodiscard]] TEventDetail* DetailOf(int track, uint16_t id) const;
  [[nodiscard]] std::span<const int> DetailPositionsOf(int track, uint16_t id) const;
  TIdIndex& PenIndex(int track) const;
  TIdIndex& EraseIndex(int track) const;
  mutable std::array<TIdIndex, kTrackCount> FIndex;
  // Note marks by note file, and note files by name: the note list asks for
  // every note, and a scan per note would cost notes x masters.
  mutable TListKey FMarksKey;
  mutable std::unordered_map<std::u16string, TNoteMarks43> FMarks;
  struct TNotesKey {
    const void* Data = nullptr;
    std::size_t Size = 0;
    uint64_t Epoch = ~uint64_t{0};
    std::u16string Front, Back;
    friend bool operator==(const TNotesKey&, const TNotesKey&) = default;
  };
  [[nodiscard]] TNotesKey NotesKey() const;
  mutable TNotesKey FNotesKey;
  mutable std::unordered_map<std::u16string, int> FNoteAt;
  mutable std::array<TListKey, kTrackCount> FPlayKey;
  mutable std::array<std::vector<const TEventMaster*>, kTrackCount> FPlay;
  // Snapshot entries of track 0 by the bits of their media position.
  mutable TListKey FModifyKey;
  mutable std::unordered_map<uint32_t, std::vector<TModifyEvent*>> FModifyAt;
  // Per note its masters, and for track 0 the least MediaPos from each
  // master to the end of the list (no number counts as above every position).
  mutable std::array<TListKey, kTrackCount> FNoteMastersKey;
  mutable std::unordered_map<std::u16string, std::vector<TNoteMaster43>> FNoteMasters;
  mutable TListKey FLeastKey;
  mutable std::vector<float> FLeastFrom;
  // The picture of the note a load shows first, read on another thread while
  // the record files are read; ShowNote takes it when it shows that note.
  // The eraser's source, the same clean picture, is copied there too, so
  // that neither note-sized picture is made on the loading thread.
  struct TAheadNote {
    platform::TBitmap32 Note, Back;
  };
  std::filesystem::path FAheadFile;
  std::future<std::unique_ptr<TAheadNote>> FAhead;
  void StartNoteAhead();
  // The clean picture of a note file into NoteBmp; false when it cannot be
  // read. backSet tells whether BackBmp was given the same picture as well.
  bool LoadNotePicture(const std::filesystem::path& file, bool& backSet);
  // The points marked drawn since the last clear, as (track, index), and the
  // point lists as they stood at that clear.
  std::vector<std::pair<int, int>> FDrawnPens, FDrawnErases;
  std::array<TListKey, kTrackCount> FClearedPens, FClearedErases;
  uint64_t FListsEpoch = 0;
};

}  // namespace veltra::player43
