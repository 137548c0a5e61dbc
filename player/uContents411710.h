// uContents411710: the document of a 4.1.17.10 or 4.1.17.11 contents file as
// the player replays it.
//
// These contents have one pen user only: the objects ("MainEvt.evt"), their
// points ("Pts.evt"), the timeline ("RecHeader.evt"), the recorded states of
// the objects ("RecDetail.evt") and the states' points ("RecPts.evt"), plus
// the note list "Notes.inx". An object or state lies on a note by its
// NoteIndex alone: the index of the note in NoteFileList (from 0), while a
// note change names the note it shows from 1. There is no note cache and
// nothing is baked into the note pictures.
//
// Names from the files reach the play folder only when they are plain
// names; an image naming anything else draws nothing, a listed note naming
// anything else shows the plain note colour.
//
// Everything here belongs to the window thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Colors.h"
#include "player/uDraw41.h"
#include "shared/uEvent_411710.h"

namespace veltra::player41 {

// An object or event. Image is ImageName as a plain name; empty when the
// record names none that may be read.
struct TDrawObj411710 : fmt411710::TDrawInfo {
  bool DefaultNote = false;
  std::u16string Image;
};
// A recorded state. Drawed and Deleted are the replay's marks.
struct TRecDetailObj411710 : fmt411710::TRecDetailInfo {
  std::u16string Image;
};
using TRecHeaderObj411710 = fmt411710::TRecHeaderInfo;
using TPoints411710 = fmt411710::TPtsInfo;
// A point of a state; Drawed is the replay's mark.
using TRecPoints411710 = fmt411710::TRecPtsInfo;

// The zoom factors a zoom event may set; anything else is a damaged record.
constexpr float kMinZoom411710 = 0.05f;
constexpr float kMaxZoom411710 = 8.0f;

class TContents411710 {
 public:
  // ---- set by the caller before LoadContents (from the contents header)
  std::filesystem::path WorkFolder;   // the unpacked contents
  int NoteWidth = 0, NoteHeight = 0;  // note size: the zoom's base
  platform::TColor32 NoteColor = 0xFFFFFFFF;
  int FirstNote = 1;  // the note shown at the start, 1-based
  int CodePage = 0;   // of the names in the record files; 0: the run's

  // ---- the document, in file order
  std::vector<TDrawObj411710> DrawObjLists;
  std::vector<TRecDetailObj411710> RecDetailLists;
  std::vector<TRecHeaderObj411710> RecHeaderLists;
  std::vector<TPoints411710> PointsLists;
  std::vector<TRecPoints411710> RecPointsLists;
  std::vector<std::u16string> NoteFileList;
  bool Loaded = false;
  // The drawn objects of this file number their notes from 1, as its note
  // changes do (see NoteOf).
  bool OneBasedNotes = false;

  // ---- replay state
  int EventCursor = 0;  // the next timeline entry
  int CurrNote = -1;    // the note shown, 0-based index in NoteFileList
  float NoteZoom = 1.0f;  // the zoom of the note picture (NoteBmp is the note size times it)
  // The scroll position of the last scroll event a jump found on the note.
  int ScrollVPos = 0, ScrollHPos = 0;
  TCanvas41 Canvas;  // NoteBmp, ViewBmp and the view's place

  // Reads the play folder: all five record files and "Notes.inx" must be
  // there. On any failure every list is cleared, the reason is given in
  // error and false comes back: a half-read document is never played.
  bool LoadContents(std::u16string* error = nullptr);
  void Clear();
  // The drawn and deleted marks of every state and point cleared.
  void ClearDrawnFlags();

  // What NoteOf and NoteOfChange give for a number that names no note: it
  // is never the shown note, not even while the note list is empty.
  static constexpr int kNoNote = std::numeric_limits<int>::min();
  // The 0-based note of a drawn object's or state's NoteIndex.
  [[nodiscard]] int NoteOf(int32_t noteIndex) const { return NoteFrom(noteIndex, OneBasedNotes ? 1 : 0); }
  // The 0-based note a note change makes current (its NoteIndex is 1-based).
  [[nodiscard]] static int NoteOfChange(int32_t noteIndex) { return NoteFrom(noteIndex, 1); }
  [[nodiscard]] bool IsNote(int note) const { return note >= 0 && note < static_cast<int>(NoteFileList.size()); }
  // The note shown at the start: FirstNote when listed, else the first.
  [[nodiscard]] int StartNote() const;
  // The picture of a note: its path when the note is listed under a plain name.
  [[nodiscard]] std::optional<std::filesystem::path> NotePicture(int note) const;

  // Positions in the lists, in list order: the objects and states of an
  // EventID and the points of a state's DetailID. Made at load.
  [[nodiscard]] const std::vector<int>& ObjectsOf(int32_t eventId) const;
  [[nodiscard]] const std::vector<int>& StatesOf(int32_t eventId) const;
  [[nodiscard]] const std::vector<int>& RecPointsOf(int32_t detailId) const;
  void BuildIndex();

  // The drawing's view of a state and of a point.
  [[nodiscard]] TDrawState41 StateOf(const TRecDetailObj411710& D) const;
  [[nodiscard]] static TStrokePoint41 PointOf(const TRecPoints411710& P);

 private:
  // The note of a number counted from base; a record's number may be any
  // value, so it is reckoned in 64 bits.
  [[nodiscard]] static int NoteFrom(int32_t noteIndex, int base) {
    const int64_t note = int64_t{noteIndex} - base;
    return note < 0 ? kNoNote : static_cast<int>(note);
  }
  void LoadRecordFiles();
  void DetectNoteBase();
  std::unordered_map<int32_t, std::vector<int>> FObjects, FStates, FRecPoints;
};

}  // namespace veltra::player41
