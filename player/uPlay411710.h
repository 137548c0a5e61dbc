// uPlay411710: the replay of a 4.1.17 document in step with the media clock.
// One writer, one timeline: each step plays at most the next due entry, and
// a pen stroke advances one recorded point per step, so the drawing keeps
// the pace it was written at. Entries sharing one time are played one per
// step. A note change shows the note with everything already drawn on it;
// a later state of an object, a deletion and a zoom redraw the note, each
// object once in its latest state, in the order the objects were first
// drawn. A jump rebuilds the note, the cursor and a stroke under way for any
// position exactly as playing up to it leaves them.
//
// Entries that cannot be played (no object, no state left, a state without
// its note size, a stroke without its up point, a missing picture) are
// passed with one trace; none holds the replay. A state lying on a note not
// shown is counted as played and drawn when its note shows.
//
// The replay touches no widget and pumps no messages: it paints the
// document's NoteBmp and view through uDraw41, hands the rectangles to
// repaint over as TViewChanges43 (a light stroke shows at its up point).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/uContents411710.h"
#include "player/uDraw41.h"
#include "player/uPlay43.h"

namespace veltra::player41 {

using player43::IPlayClock43;

// The time text of a note (NoteIndex, 1-based: note i of NoteFileList is
// NoteIndex i + 1) from its first note change: "00:00" for one made before
// the recording; empty when the note has none.
[[nodiscard]] std::u16string GetNoteTime411710(const TContents411710& doc, int noteIndex);
// The media position to jump to for a note (NoteIndex, 1-based): that of the
// object following its first note change (-1: the start, for a change made
// before the recording; the change's own when nothing later follows it);
// nothing when the note has no note change.
[[nodiscard]] std::optional<double> GetNoteMediaPos411710(const TContents411710& doc, int noteIndex);

class TPlayer411710 {
 public:
  TPlayer411710(TContents411710& doc, IPlayClock43& clock);
  ~TPlayer411710();
  TPlayer411710(const TPlayer411710&) = delete;
  TPlayer411710& operator=(const TPlayer411710&) = delete;

  // End of the repeat range (seconds); negative: none. The step stops the media there.
  double SelEnd = -1;
  // Paints the program's logo onto a note picture freshly shown (the window sets it).
  std::function<void(platform::TBitmap32&)> DrawLogo;

  // One step; nothing while the media is stopped or paused.
  void PlayStep();
  // The note, the cursor and a stroke under way rebuilt for the clock's position.
  void JumpContents();
  // Back to the start: marks, cursor and zoom cleared, the first note shown.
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

  [[nodiscard]] bool StepBusy() const { return FStepBusy; }
  [[nodiscard]] TDraw41& Draw() { return FDraw; }

 private:
  enum class TStep { None, Held, Point, Moved };
  // Plays the entry at the cursor when it is due at P. Drawing off, only
  // the marks, the note, the zoom and the cursor move, as playing would
  // move them (the jump's silent play).
  TStep PlayEntry(double P, bool Draw);
  TStep PlayState(const TDrawObj411710& O, double P, bool Draw);
  // The object an entry plays; -1 when none of its objects is of a kind played.
  [[nodiscard]] int ObjectFor(const TRecHeaderObj411710& H) const;
  [[nodiscard]] TRecDetailObj411710* NextState(int32_t eventId) const;
  [[nodiscard]] bool HasDrawnState(int32_t eventId) const;
  // A stroke drawn point by point (not a pasted one, drawn whole).
  [[nodiscard]] static bool IsProgressive(const TRecDetailObj411710& D);
  void MarkDone(TRecDetailObj411710& D);
  void DrawWhole(const TRecDetailObj411710& D, bool Live);
  // The current note rebuilt: its clean picture at the zoom, the logo, then
  // the latest undeleted drawn state of every object on it, once each, in
  // the order they were first drawn.
  // The view is made from the finished note once.
  void RedrawNote();
  void RedrawNoteOnly();
  // After a jump: the stroke at the cursor drawn to its points played so far.
  void DrawStrokeUnderWay();
  // The note's picture at the zoom, then the logo.
  void ShowPicture();
  void ForgetCleanPicture();
  // Marks, cursor, note and zoom as at the start, nothing drawn.
  void ResetState();
  void Trace(const std::u16string& text);

  TContents411710& FDoc;
  IPlayClock43& FClock;
  TDraw41 FDraw;
  bool FStepBusy = false;
  // The order in which the objects were first drawn: their stacking.
  std::unordered_map<int32_t, int64_t> FOrder;
  int64_t FNextOrder = 0;
  std::set<std::u16string> FTraced;
  // The clean picture of the note shown last, at its zoom and without the
  // logo: a note redrawn again (a jump, a change, a deletion) is not read
  // from its file each time.
  platform::TBitmap32 FClean;
  int FCleanNote = -1;
  platform::TColor32 FCleanColor = 0;
};

}  // namespace veltra::player41
