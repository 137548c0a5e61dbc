// uDrawNoteList41: the finished pictures of the notes of a 4.1.18, 4.2 or
// 4.1.17 lesson, made off the window thread for the note list. For every
// note a pass draws the note's image with the contents logo and the main
// writer's objects of that note in their final geometry (deleted ones left
// out), saves the picture as a JPEG file in the cache folder and hands the
// finished note to the window thread, which turns it into a thumbnail
// exactly as for a 4.3 lesson (same protocol and hand-over as
// uDrawNoteList43).
//
// A pass owns a copy of what it reads (TNoteListSource41), taken on the
// window thread when it starts; it never looks at the open document and
// never waits for the window thread. Nothing here touches a widget.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uDrawNoteList43.h"
#include "shared/uEvent.h"

namespace veltra::player41 {

// What a note picture needs of one object of the main writer.
struct TNoteObject41 {
  TDrawTool Kind = TDrawTool::ntBackground;
  int32_t EventID = 0;
  int32_t NoteIndex = 0;  // 1-based: the object lies on note NoteIndex - 1
  int32_t NoteWidth = 0;  // the note size the object was recorded on
  int32_t NoteHeight = 0;
  TGPRectF BoundRF;
  TPoint msP, meP;
  float Angle = 0;  // degrees about the centre of BoundRF
  TColor PenColor = 0;
  int32_t PenWidth = 0;
  bool Trans = false;  // half-transparent pen
  bool Deleted = false;
  // The picture's file in the play folder; empty when the record's name is
  // no plain file name (it is then never joined to a folder).
  std::u16string ImageName;
};

// What a pass reads. Points are kept per stroke (by the object's EventID),
// in the order of the points' file.
struct TNoteListSource41 : player43::TNotePassSource {
  std::vector<TNoteObject41> Objects;  // main writer, in list order
  std::unordered_map<int32_t, std::vector<TPoint>> Strokes;
  std::vector<std::u16string> NoteFileList;
  std::filesystem::path WorkFolder;
  std::filesystem::path CacheFolder;
  // A note whose image cannot be read is drawn on a blank note of this size
  // and colour, so that item i of the list still stands for note i.
  int NoteWidth = 0;
  int NoteHeight = 0;
  TColor NoteColor = 0xFFFFFF;
  // The contents logo (a plain name in the play folder, empty for none), its
  // place 1..9 and its alpha.
  std::u16string LogoFile;
  int LogoPos = 0;
  int LogoTrans = 255;

  // One object of either older record layout (the object lists of both
  // loaders carry these fields under these names). Name fields may be the
  // record's 8-bit bytes (read in codePage) or text already.
  template <typename Obj>
  void AddObject(const Obj& o, int codePage);
  // One point of a stroke (ParentNum, mPX, mPY).
  template <typename Pt>
  void AddPoint(const Pt& p) {
    Strokes[p.ParentNum].push_back(TPoint{p.mPX, p.mPY});
  }

  [[nodiscard]] const std::vector<std::u16string>& NoteFiles() const override { return NoteFileList; }
  [[nodiscard]] const std::filesystem::path& PlayFolder() const override { return WorkFolder; }
  [[nodiscard]] const std::filesystem::path& PictureFolder() const override { return CacheFolder; }
  bool DrawNote(int noteIndex, platform::TBitmap32& picture, const std::stop_token& stop) const override;
  [[nodiscard]] std::u16string_view TraceName() const override { return u"DrawNoteList41"; }
};

// A plain name from a record's name field; empty when it is none.
[[nodiscard]] std::u16string PlainNoteObjectName41(const std::string& bytes, int codePage);
[[nodiscard]] std::u16string PlainNoteObjectName41(const std::u16string& text);

template <typename Obj>
void TNoteListSource41::AddObject(const Obj& o, int codePage) {
  TNoteObject41 n;
  n.Kind = o.Kind;
  n.EventID = o.EventID;
  n.NoteIndex = o.NoteIndex;
  n.NoteWidth = o.NoteWidth;
  n.NoteHeight = o.NoteHeight;
  n.BoundRF = o.BoundRF;
  n.msP = o.msP;
  n.meP = o.meP;
  n.Angle = o.Angle;
  n.PenColor = o.PenColor;
  n.PenWidth = o.PenWidth;
  n.Trans = o.Trans;
  n.Deleted = o.Deleted;
  if constexpr (std::is_same_v<std::decay_t<decltype(o.ImageName)>, std::string>)
    n.ImageName = PlainNoteObjectName41(o.ImageName, codePage);
  else
    n.ImageName = PlainNoteObjectName41(o.ImageName);
  Objects.push_back(std::move(n));
}

// The side points of an arrow head on the line dp-mp: at mp when EArrow,
// at dp otherwise; 20 pixels back from the tip and 15 to either side.
void CalcArrow41(TGPPoint dp, TGPPoint mp, TPoint& Pt1, TPoint& Pt2, bool EArrow);

// The object drawn onto the picture of note noteIndex (0-based) in its final
// geometry; false when it is not drawn (another note, deleted, a kind that
// is no drawing, a note size of zero or a geometry that is no number).
bool DrawNoteObject41(const TNoteListSource41& src, const TNoteObject41& obj, platform::TBitmap32& picture,
                      int noteIndex);

// The picture of note noteIndex: its image from the play folder (a blank
// note when it cannot be read), the logo, then every object of the note in
// list order. An object that fails to draw is left out. False when stop was
// requested between two objects; the picture is then unfinished.
bool DrawNotePicture41(const TNoteListSource41& src, int noteIndex, platform::TBitmap32& picture,
                       const std::stop_token& stop = {});

// A thumbnail pass over an older lesson is the 4.3 pass with a
// TNoteListSource41: it shares its protocol and its busy flag, so that two
// passes never run at once.
using TDrawNoteList = player43::TDrawNoteList;

}  // namespace veltra::player41
