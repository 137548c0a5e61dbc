// uContents41181: the document of a 4.1.18 or 4.2 contents file as the
// player replays it.
//
// A contents file unpacked into the play folder holds, per pen user (0 the
// main writer, 1..3 the further pens, whose files carry "_User1".."_User3"),
// the objects ("MainEvt.evt"), their points ("Pts.evt"), the timeline
// ("RecHeader.evt"), the recorded states of the objects ("RecDetail.evt")
// and the states' points ("RecPts.evt"), plus the note list "Notes.inx".
// The loader reads them into lists per user, keeps their order, draws the
// objects that stood on a note before the recording into that note's
// picture, and holds the note bitmap and the view the replay (uPlay41181)
// paints through uDraw41.
//
// Names from the files reach a folder only when they are plain names; a
// state or object naming anything else lies on no note and is never drawn.
//
// Everything here belongs to the window thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Colors.h"
#include "player/uDraw41.h"
#include "shared/uEvent_41181.h"

namespace veltra::player41 {

// An object or event of a pen user. Note and Image are BGName and ImageName
// as plain names; empty when the record's name is none.
struct TDrawObj41181 : fmt41181::TDrawInfo {
  bool DefaultNote = false;
  std::u16string Note;
  std::u16string Image;
};

// A recorded state. Drawed and Deleted are the replay's marks.
struct TRecDetailObj41181 : fmt41181::TRecDetailInfo {
  std::u16string Note;
  std::u16string Image;
};

using TRecHeaderObj41181 = fmt41181::TRecHeaderInfo;
using TPoints41181 = fmt41181::TPtsInfo;
// A point of a state; Drawed is the replay's mark.
using TRecPoints41181 = fmt41181::TRecPtsInfo;

template <typename T>
using TUserLists41 = std::array<std::vector<std::unique_ptr<T>>, kWriterCount>;

class TContents41181 {
 public:
  // ---- set by the caller before LoadContents
  std::filesystem::path WorkFolder;    // the unpacked contents
  std::filesystem::path CacheFolder2;  // notes left during the replay (may be empty: no cache)
  int NoteWidth = 0, NoteHeight = 0;   // note size of the contents header
  platform::TColor32 NoteColor = 0xFFFFFFFF;
  int CodePage = 0;  // of the names in the record files; 0: the run's

  // ---- the document
  TUserLists41<TDrawObj41181> DrawObjLists;
  TUserLists41<TRecDetailObj41181> RecDetailLists;
  TUserLists41<TRecHeaderObj41181> RecHeaderLists;
  TUserLists41<TPoints41181> PointsLists;
  TUserLists41<TRecPoints41181> RecPointsLists;
  std::vector<std::u16string> NoteFileList;
  std::vector<std::u16string> CacheNoteList;
  bool Loaded = false;

  // ---- replay state
  // The index of each writer's next timeline entry (0: EventCursor, 1..3: UserEventCursors).
  std::array<int, kWriterCount> EventCursor{};
  std::u16string CurrNoteName;  // the note shown in NoteBmp (a NoteFileList entry); empty: none
  int CurrNote = -1;            // its index in NoteFileList
  TCanvas41 Canvas;             // NoteBmp, ViewBmp and the view's place

  // Reads the play folder: the main writer's five files and "Notes.inx"
  // must be there, the users' files are read when they are. Then the
  // pre-recording objects are baked into their note pictures and the first
  // note is shown. On any failure every list is cleared, the reason is given
  // in error and false comes back: a half-read document is never played.
  bool LoadContents(std::u16string* error = nullptr);
  void Clear();
  // Draws each note's objects made before the recording into its picture.
  void BakePreRecordImages();
  // The drawn and deleted marks of every state and point of every writer cleared.
  void ClearDrawnFlags();
  // Empties the note cache.
  void ClearNoteCache() const;

  // The picture of a note name: its path when the name is plain and listed.
  [[nodiscard]] std::optional<std::filesystem::path> NotePicture(const std::u16string& name) const;
  [[nodiscard]] int NoteIndexOf(const std::u16string& name) const;
  // The cached picture of a note left during the replay; nullopt without a cache.
  [[nodiscard]] std::optional<std::filesystem::path> CachedNote(const std::u16string& name) const;

  // The note shown at a position: that of the last main-writer object at or
  // before it from the start of the recording on (note changes the replay
  // passes over left out), else that of the first one; empty when no object
  // names a plain note.
  [[nodiscard]] const std::u16string& NoteAt(double P) const;
  // A note change the replay passes over: the object two places on in the
  // writer's list is another note change at most 1.0 s later, so the note
  // in between would only flash.
  [[nodiscard]] bool IsPassedNoteChange(int writer, int index) const;
  // Makes the note current with its clean picture (the plain note colour
  // when the picture cannot be read); false then.
  bool ShowCleanNote(const std::u16string& name);

  // NoteIndex numbers notes from 1 (note i of NoteFileList is NoteIndex
  // i + 1). A file whose objects carry their note's list position instead
  // (told by the objects' own note names at load) is read from 0 and traced.
  bool NoteIndexFromZero = false;
  // The NoteIndex of the note at a NoteFileList position, and back; -1 off the list.
  [[nodiscard]] int32_t NoteIndexOfList(int listIndex) const {
    return listIndex + (NoteIndexFromZero ? 0 : 1);
  }
  [[nodiscard]] int ListIndexOfNote(int32_t noteIndex) const;

  // Positions, in the writer's lists and in list order, of the objects and
  // states of an EventID, the states' points of a DetailID and the objects'
  // points of a ParentNum. Made at load; the lists are not changed after it.
  [[nodiscard]] const std::vector<int>& ObjectsOf(int writer, int32_t eventId) const;
  [[nodiscard]] const std::vector<int>& StatesOf(int writer, int32_t eventId) const;
  [[nodiscard]] const std::vector<int>& RecPointsOf(int writer, int32_t detailId) const;
  [[nodiscard]] const std::vector<int>& PointsOf(int writer, int32_t parent) const;
  // The indices made again (after the lists were changed by hand).
  void BuildIndex();

  // The drawing's view of a state or object, and of a point.
  [[nodiscard]] TDrawState41 StateOf(const TRecDetailObj41181& D) const;
  [[nodiscard]] TDrawState41 StateOf(const TDrawObj41181& O) const;
  [[nodiscard]] static TStrokePoint41 PointOf(const TRecPoints41181& P);
  [[nodiscard]] static TStrokePoint41 PointOf(const TPoints41181& P);

 private:
  void LoadRecordFiles();
  struct TIndex {
    std::unordered_map<int32_t, std::vector<int>> Objects, States, RecPoints, Points;
  };
  std::array<TIndex, kWriterCount> FIndex;
  std::unordered_map<std::u16string, int> FNoteAt;
  // The clean picture of the note shown last: a note drawn again (a jump,
  // a move, a deletion) is read from the file once.
  std::u16string FCleanName;
  platform::TBitmap32 FClean;
  // Main-writer objects from the recording's start on, by position: the
  // largest list index among those at or before each position.
  std::vector<std::pair<double, int>> FNoteTimes;
  std::vector<int> FNoteLatest;
};

}  // namespace veltra::player41
