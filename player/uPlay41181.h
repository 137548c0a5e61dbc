// uPlay41181: the replay of a 4.1.18 or 4.2 document in step with the media
// clock. Each writer (0 the main writer, 1..3 the further pens) has its own
// timeline and its own step; a step plays at most the writer's next due
// entry, and a pen stroke advances one recorded point per step, so the
// drawing keeps the pace it was written at. Entries sharing one time are
// played as one batch; a note change two entries before another one at
// most a second later is passed over; a later state of an object (a move,
// resize, rotation) and a deletion redraw the note, each object once in its
// latest state. A jump rebuilds the note, the cursors and the strokes under
// way for any position exactly as playing up to it leaves them.
//
// The replay touches no widget: it paints the document's NoteBmp and view
// through uDraw41, hands the rectangles to repaint and the scroll wanted
// over as TViewChanges43 and a light-pen stroke under way as an overlay.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "player/uContents41181.h"
#include "player/uDraw41.h"
#include "player/uPlay43.h"

namespace veltra::player41 {

using player43::IPlayClock43;
using player43::kMediaPaused;
using player43::kMediaPlaying;
using player43::kMediaStopped;

// The media position to jump to for a note (its NoteIndex: for note i of
// NoteFileList doc.NoteIndexOfList(i), which is i + 1): that of its first
// background or note change from the recording's start on; -1 when there is none.
[[nodiscard]] double GetNoteMediaPos41181(const TContents41181& doc, int noteIndex);
// The time text of a note (its NoteIndex, as above): of its first background or
// note change from the recording's start on; "--:--" for a note shown only
// before the recording; empty for a note never shown.
[[nodiscard]] std::u16string GetNoteTime41181(const TContents41181& doc, int noteIndex);

class TPlayer41181 {
 public:
  TPlayer41181(TContents41181& doc, IPlayClock43& clock);
  ~TPlayer41181();
  TPlayer41181(const TPlayer41181&) = delete;
  TPlayer41181& operator=(const TPlayer41181&) = delete;

  // End of the repeat range (seconds); negative: none. The main writer's step stops the media there.
  double SelEnd = -1;
  // Paints the program's logo onto a note picture freshly shown (the window sets it).
  std::function<void(platform::TBitmap32&)> DrawLogo;

  // One step of a writer; nothing while the media is stopped or paused.
  void PlayStep(int writer);
  // Whether a writer has a timeline at all: the window ticks only those.
  [[nodiscard]] bool HasTimeline(int writer) const;
  // The note, the cursors and the strokes under way rebuilt for the clock's position.
  void JumpContents();
  // Back to the start: marks and cursors cleared, the note cache emptied,
  // the first note shown.
  void ResetPlay();
  // The document is closed: strokes dropped, the view emptied.
  void Close();
  // Every drawn and deleted mark cleared (before a replay from the start).
  void ClearDrawnFlags() { FDoc.ClearDrawnFlags(); }

  // ---- the note view (see TDraw41)
  void SetView(int width, int height, bool scrolls, float viewScale = 1.0f) {
    FDraw.SetView(width, height, scrolls, viewScale);
  }
  void SetScroll(int pos, int visibleHeight) { FDraw.SetScroll(pos, visibleHeight); }
  void RecreateViewBmp() { FDraw.RecreateViewBmp(); }
  [[nodiscard]] bool HasView() const { return FDraw.HasView(); }
  TViewChanges43 TakeViewChanges() { return FDraw.TakeViewChanges(); }
  [[nodiscard]] std::vector<TLightPenOverlay43> LightPenOverlay() const { return FDraw.LightPenOverlay(); }

  [[nodiscard]] bool StepBusy(int writer) const;
  [[nodiscard]] TDraw41& Draw() { return FDraw; }

 private:
  // Plays the writer's entry at its cursor when it is due at P; simulating
  // (Draw false), only the marks and the cursor move, as playing would
  // move them. False when nothing was due.
  bool PlayEntry(int u, double P, bool Draw);
  bool PlayDetails(int u, const TDrawObj41181& O, double EntryPos, double P, bool Draw);
  // The object an entry plays (objects a step searches on from are passed); -1: none.
  [[nodiscard]] int ObjectFor(int u, const TRecHeaderObj41181& H) const;
  [[nodiscard]] TRecDetailObj41181* NextState(int u, int32_t eventId, int* index = nullptr) const;
  // The number of entries from the cursor on, all at one time, all of drawn objects.
  [[nodiscard]] int BatchCount(int u, int cursor) const;
  void MarkStateDone(int u, TRecDetailObj41181& D);
  [[nodiscard]] bool StrokeUnderWay(int u, const TRecDetailObj41181& D) const;
  // Marks the states of one object, of a whole note or of a move of all as deleted or drawn.
  void MarkDeleted(int u, int32_t eventId, double upTo);
  void MarkNoteDeleted(const std::u16string& note, double upTo);
  void MarkMovedAll(const std::u16string& note, double upTo);
  // The current note rebuilt: its clean picture, then the latest undeleted
  // drawn state of every object of every writer on it, once each, in the
  // order they were first drawn; strokes under way to their drawn points.
  void RedrawNote();
  void RedrawNoteOnly();
  // Leaves the current note (kept in the note cache) and shows another.
  void ChangeNote(const std::u16string& name);
  void ForgetCachedNote(const std::u16string& name) const;
  [[nodiscard]] bool NextIsCloseDelete(int u, int objIndex) const;
  [[nodiscard]] bool DueDelete(int u, double P) const;
  void Trace(int u, const std::u16string& text);

  TContents41181& FDoc;
  IPlayClock43& FClock;
  TDraw41 FDraw;
  std::array<bool, kWriterCount> FStepBusy{};
  std::array<std::set<std::u16string>, kWriterCount> FTraced;
  // A deletion whose redraw waits for the deletions following it closely.
  bool FDeletePending = false;
};

}  // namespace veltra::player41
