#include "player/uPlay411710.h"

#include <algorithm>
#include <cmath>

#include "platform/CodePage.h"
#include "player/uContentsHeader.h"
#include "player/uPub.h"
#include "shared/uTrace.h"

namespace veltra::player41 {

using platform::TBitmap32;

namespace {

int KindOf(TDrawTool k) { return static_cast<int>(k); }
bool IsDrawn(TDrawTool k) { return KindOf(k) >= 1 && KindOf(k) <= 10; }
bool IsStroke(TDrawTool k) { return k == TDrawTool::ntFree || k == TDrawTool::ntBrush; }
// Kinds a timeline entry plays; a selection, the modifications, a move of
// all and a paste reach the replay only as states of drawn objects.
bool IsPlayed(TDrawTool k) {
  const int v = KindOf(k);
  return (v >= 0 && v <= 10) || (v >= 12 && v <= 18) || (v >= 22 && v <= 26);
}

}  // namespace

// ---------------------------------------------------------------- note list

std::u16string GetNoteTime411710(const TContents411710& doc, int noteIndex) {
  for (const auto& o : doc.DrawObjLists) {
    if (o.Kind != TDrawTool::ntNoteChange || o.NoteIndex != noteIndex) continue;
    if (o.MediaPos == -1.0) return u"00:00";
    return player::MediaTimeToStr(o.MediaPos);
  }
  return {};
}

std::optional<double> GetNoteMediaPos411710(const TContents411710& doc, int noteIndex) {
  const auto& list = doc.DrawObjLists;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& o = list[i];
    if (o.Kind != TDrawTool::ntNoteChange || o.NoteIndex != noteIndex) continue;
    if (o.MediaPos == -1.0) return -1.0;
    // The object following the change shows the note with its first
    // drawing; one recorded out of order would show another note.
    if (i + 1 < list.size() && list[i + 1].MediaPos >= o.MediaPos) return list[i + 1].MediaPos;
    return o.MediaPos;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the player

TPlayer411710::TPlayer411710(TContents411710& doc, IPlayClock43& clock)
    : FDoc(doc), FClock(clock), FDraw(doc.Canvas, kPolicy411710) {}

TPlayer411710::~TPlayer411710() = default;

void TPlayer411710::Trace(const std::u16string& text) {
  if (!FTraced.insert(text).second) return;
  WriteTrace(u"PlayStep411710: " + text);
}

int TPlayer411710::ObjectFor(const TRecHeaderObj411710& H) const {
  for (int i : FDoc.ObjectsOf(H.MainID))
    if (IsPlayed(FDoc.DrawObjLists[static_cast<std::size_t>(i)].Kind)) return i;
  return -1;
}

TRecDetailObj411710* TPlayer411710::NextState(int32_t eventId) const {
  for (int i : FDoc.StatesOf(eventId)) {
    auto& d = FDoc.RecDetailLists[static_cast<std::size_t>(i)];
    if (!d.Drawed) return &d;
  }
  return nullptr;
}

bool TPlayer411710::HasDrawnState(int32_t eventId) const {
  for (int i : FDoc.StatesOf(eventId))
    if (FDoc.RecDetailLists[static_cast<std::size_t>(i)].Drawed) return true;
  return false;
}

bool TPlayer411710::IsProgressive(const TRecDetailObj411710& D) {
  return IsStroke(D.Kind) && D.SubKind != TDrawTool::ntPaste;
}

void TPlayer411710::MarkDone(TRecDetailObj411710& D) {
  D.Drawed = true;
  for (int i : FDoc.RecPointsOf(D.DetailID)) FDoc.RecPointsLists[static_cast<std::size_t>(i)].Drawed = true;
  if (!FOrder.contains(D.EventID)) FOrder[D.EventID] = FNextOrder++;
}

void TPlayer411710::DrawWhole(const TRecDetailObj411710& D, bool Live) {
  const TDrawState41 S = FDoc.StateOf(D);
  if (!HasNoteSize41(S)) return;
  if (IsStroke(D.Kind)) {
    std::vector<TStrokePoint41> points;
    for (int i : FDoc.RecPointsOf(D.DetailID))
      points.push_back(TContents411710::PointOf(FDoc.RecPointsLists[static_cast<std::size_t>(i)]));
    FDraw.DrawStroke(0, S, points, true);
    return;
  }
  if (!FDraw.DrawFigure(S, Live) && D.Kind == TDrawTool::ntImage) Trace(u"a picture cannot be read");
}

void TPlayer411710::ShowPicture() {
  TBitmap32& note = FDoc.Canvas.NoteBmp;
  const double zoom = FDoc.NoteZoom;
  const int w = std::max(1, static_cast<int>(std::lround(FDoc.NoteWidth * zoom)));
  const int h = std::max(1, static_cast<int>(std::lround(FDoc.NoteHeight * zoom)));
  if (!FClean.Empty() && FCleanNote == FDoc.CurrNote && FClean.Width() == w && FClean.Height() == h &&
      FCleanColor == FDoc.NoteColor) {
    note.Assign(FClean);
    if (DrawLogo) DrawLogo(note);
    return;
  }
  TBitmap32 picture;
  const auto file = FDoc.NotePicture(FDoc.CurrNote);
  if (file && picture.LoadFromFile(*file)) {
    if (picture.Width() == w && picture.Height() == h) {
      note.Assign(picture);
    } else {
      note.SetSize(w, h);
      note.Clear(FDoc.NoteColor);
      picture.StretchDrawTo(note, 0, 0, w, h);
    }
    FClean.Assign(note);
    FCleanNote = FDoc.CurrNote;
    FCleanColor = FDoc.NoteColor;
  } else {
    // The note's colour rather than the previous note's drawing.
    if (FDoc.IsNote(FDoc.CurrNote)) Trace(u"a note picture cannot be read");
    note.SetSize(w, h);
    note.Clear(FDoc.NoteColor);
  }
  if (DrawLogo) DrawLogo(note);
}

namespace {

// Drawing goes into the note alone while it lives: the view is made from
// the finished note once instead of following every figure and segment.
struct TNoteOnly {
  TDraw41& Draw;
  explicit TNoteOnly(TDraw41& d) : Draw(d) { Draw.SetNoteOnly(true); }
  ~TNoteOnly() { Draw.SetNoteOnly(false); }
  TNoteOnly(const TNoteOnly&) = delete;
  TNoteOnly& operator=(const TNoteOnly&) = delete;
};

}  // namespace

void TPlayer411710::RedrawNote() {
  {
    TNoteOnly noteOnly(FDraw);
    RedrawNoteOnly();
  }
  FDraw.RecreateViewBmp();
  FDraw.ViewChangedWhole();
}

void TPlayer411710::RedrawNoteOnly() {
  FDraw.DiscardAll();
  ShowPicture();
  // The latest drawn state of each object, then those undeleted on this note.
  std::unordered_map<int32_t, int> latest;
  latest.reserve(FOrder.size());
  for (std::size_t i = 0; i < FDoc.RecDetailLists.size(); ++i)
    if (FDoc.RecDetailLists[i].Drawed) latest[FDoc.RecDetailLists[i].EventID] = static_cast<int>(i);
  std::vector<std::pair<int64_t, int>> shown;
  for (const auto& [id, i] : latest) {
    const auto& d = FDoc.RecDetailLists[static_cast<std::size_t>(i)];
    if (d.Deleted || !IsDrawn(d.Kind) || FDoc.NoteOf(d.NoteIndex) != FDoc.CurrNote) continue;
    const auto o = FOrder.find(id);
    shown.emplace_back(o == FOrder.end() ? INT64_MAX : o->second, i);
  }
  std::sort(shown.begin(), shown.end());
  for (const auto& [order, i] : shown) DrawWhole(FDoc.RecDetailLists[static_cast<std::size_t>(i)], false);
}

TPlayer411710::TStep TPlayer411710::PlayState(const TDrawObj411710& O, double P, bool Draw) {
  int& cursor = FDoc.EventCursor;
  TRecDetailObj411710* d = NextState(O.EventID);
  if (!d) {
    Trace(u"an entry of an object with no state left is passed");
    ++cursor;
    return TStep::Moved;
  }
  if (d->NoteWidth <= 0 || d->NoteHeight <= 0) {
    Trace(u"a state without its note size is passed");
    MarkDone(*d);
    ++cursor;
    return TStep::Moved;
  }
  if (FDoc.NoteOf(d->NoteIndex) != FDoc.CurrNote) {
    // Played now, drawn when its note shows.
    Trace(u"a state off the shown note is drawn with its note");
    MarkDone(*d);
    ++cursor;
    return TStep::Moved;
  }
  if (HasDrawnState(O.EventID)) {
    // A moved, resized, rotated or otherwise changed object: the note again,
    // every object once in its latest state.
    MarkDone(*d);
    if (Draw) RedrawNote();
    ++cursor;
    return TStep::Moved;
  }
  if (!IsProgressive(*d)) {
    MarkDone(*d);
    if (Draw) DrawWhole(*d, true);
    ++cursor;
    return TStep::Moved;
  }
  if (!Draw) {
    // The jump's silent play marks every due point at once, as the steps
    // would one after the other.
    for (int i : FDoc.RecPointsOf(d->DetailID)) {
      auto& p = FDoc.RecPointsLists[static_cast<std::size_t>(i)];
      if (p.Drawed) continue;
      if (!(p.MediaPos <= P)) return TStep::Held;
      p.Drawed = true;
      if (p.MouseAction != TMouseAction::makUp) continue;
      MarkDone(*d);
      ++cursor;
      return TStep::Moved;
    }
    Trace(u"a stroke without its up point ends at its last point");
    MarkDone(*d);
    ++cursor;
    return TStep::Moved;
  }
  // A stroke, one due point per step.
  TRecPoints411710* next = nullptr;
  for (int i : FDoc.RecPointsOf(d->DetailID)) {
    auto& p = FDoc.RecPointsLists[static_cast<std::size_t>(i)];
    if (!p.Drawed) {
      next = &p;
      break;
    }
  }
  const TDrawState41 S = FDoc.StateOf(*d);
  if (!next) {
    // Its points are all drawn and none was its up point (or it has none):
    // it ends with its last point.
    Trace(u"a stroke without its up point ends at its last point");
    if (Draw) FDraw.FinishStroke(0, S);
    MarkDone(*d);
    ++cursor;
    return TStep::Moved;
  }
  if (!(next->MediaPos <= P)) return TStep::Held;
  next->Drawed = true;
  if (Draw) FDraw.StrokePoint(0, S, TContents411710::PointOf(*next), true);
  if (next->MouseAction != TMouseAction::makUp) return TStep::Point;
  MarkDone(*d);
  ++cursor;
  return TStep::Moved;
}

TPlayer411710::TStep TPlayer411710::PlayEntry(double P, bool Draw) {
  int& cursor = FDoc.EventCursor;
  if (cursor < 0 || cursor >= static_cast<int>(FDoc.RecHeaderLists.size())) return TStep::None;
  const TRecHeaderObj411710& H = FDoc.RecHeaderLists[static_cast<std::size_t>(cursor)];
  if (!(H.MediaPos <= P)) return TStep::None;
  const int oi = ObjectFor(H);
  if (oi < 0) {
    Trace(u"an entry without an object to play is passed");
    ++cursor;
    return TStep::Moved;
  }
  const TDrawObj411710& O = FDoc.DrawObjLists[static_cast<std::size_t>(oi)];
  if (IsDrawn(O.Kind)) return PlayState(O, P, Draw);
  const bool onNote = FDoc.NoteOf(O.NoteIndex) == FDoc.CurrNote;
  switch (O.Kind) {
    case TDrawTool::ntNoteChange: {
      const int n = TContents411710::NoteOfChange(O.NoteIndex);
      if (!FDoc.IsNote(n)) {
        Trace(u"a note change to a note not in the list is passed");
        break;
      }
      FDoc.CurrNote = n;
      // The note with what was drawn on it so far.
      if (Draw) RedrawNote();
      break;
    }
    case TDrawTool::ntDelAll: {
      const int note = FDoc.NoteOf(O.NoteIndex);
      for (auto& d : FDoc.RecDetailLists)
        if (d.Drawed && FDoc.NoteOf(d.NoteIndex) == note) d.Deleted = true;
      if (Draw && onNote) RedrawNote();
      break;
    }
    case TDrawTool::ntDel: {
      bool shown = onNote;
      for (int i : FDoc.StatesOf(O.SubEventID)) {
        auto& d = FDoc.RecDetailLists[static_cast<std::size_t>(i)];
        if (!d.Drawed) continue;
        d.Deleted = true;
        shown = shown || FDoc.NoteOf(d.NoteIndex) == FDoc.CurrNote;
      }
      if (Draw && shown) RedrawNote();
      break;
    }
    case TDrawTool::ntZoom: {
      if (!onNote) break;
      const float z = O.BGScale;
      if (!std::isfinite(z) || z < kMinZoom411710 || z > kMaxZoom411710) {
        Trace(u"a zoom by a factor out of range is passed");
        break;
      }
      // The zoomed note stays within the sizes a header may give a note.
      const auto w = static_cast<int64_t>(std::lround(FDoc.NoteWidth * static_cast<double>(z)));
      const auto h = static_cast<int64_t>(std::lround(FDoc.NoteHeight * static_cast<double>(z)));
      if (w > player::kMaxNoteSide || h > player::kMaxNoteSide || w * h > player::kMaxNotePixels) {
        Trace(u"a zoom beyond the largest note is passed");
        break;
      }
      if (z == FDoc.NoteZoom) break;
      FDoc.NoteZoom = z;
      if (Draw) RedrawNote();
      break;
    }
    case TDrawTool::ntScroll:
      if (onNote) {
        FDoc.ScrollVPos = O.VScroll;
        FDoc.ScrollHPos = O.HScroll;
      }
      break;
    default:
      break;
  }
  ++cursor;
  return TStep::Moved;
}

void TPlayer411710::PlayStep() {
  if (FStepBusy || !FDoc.Loaded) return;
  const int state = FClock.PlayState();
  if (state == player43::kMediaStopped || state == player43::kMediaPaused) return;
  const double P = FClock.Position();
  FStepBusy = true;
  struct TGuard {
    bool& Busy;
    ~TGuard() { Busy = false; }
  } guard{FStepBusy};
  if (SelEnd >= 0 && FClock.Position() >= SelEnd) {
    FClock.Stop();
    return;
  }
  try {
    PlayEntry(P, true);
  } catch (const std::exception& e) {
    // An entry that cannot be played is passed: the replay must not stall on it.
    Trace(platform::Utf8ToUtf16(e.what()));
    FDraw.Discard(0);
    FDraw.ViewChangedWhole();
    ++FDoc.EventCursor;
  }
}

void TPlayer411710::ResetState() {
  FDraw.DiscardAll();
  FDoc.ClearDrawnFlags();
  FOrder.clear();
  FNextOrder = 0;
  FDoc.NoteZoom = 1.0f;
  FDoc.CurrNote = FDoc.StartNote();
  FDoc.EventCursor = 0;
  FDoc.ScrollVPos = FDoc.ScrollHPos = 0;
  FDoc.Canvas.NoteColor = FDoc.NoteColor;
}

void TPlayer411710::ForgetCleanPicture() {
  FClean.SetSize(0, 0);
  FCleanNote = -1;
}

void TPlayer411710::ResetPlay() {
  // A replay from the start, perhaps of a document loaded anew: the pictures are read again.
  ForgetCleanPicture();
  ResetState();
  if (!FDoc.Loaded) return;
  RedrawNote();
}

void TPlayer411710::JumpContents() {
  const double P = FClock.Position();
  ResetState();
  if (!FDoc.Loaded) return;
  // Play silently up to P: every entry and point due is counted as playing
  // would count it; the first one that would wait holds the cursor.
  for (;;) {
    const TStep s = PlayEntry(P, false);
    if (s == TStep::None || s == TStep::Held) break;
  }
  {
    TNoteOnly noteOnly(FDraw);
    RedrawNoteOnly();
    DrawStrokeUnderWay();
  }
  FDraw.RecreateViewBmp();
  FDraw.ViewChangedWhole();
}

void TPlayer411710::DrawStrokeUnderWay() {
  // A stroke under way at the cursor: its points drawn so far, the stroke
  // left open for the steps to go on with.
  const int cursor = FDoc.EventCursor;
  if (cursor < 0 || cursor >= static_cast<int>(FDoc.RecHeaderLists.size())) return;
  const int oi = ObjectFor(FDoc.RecHeaderLists[static_cast<std::size_t>(cursor)]);
  if (oi < 0) return;
  const TRecDetailObj411710* d = NextState(FDoc.DrawObjLists[static_cast<std::size_t>(oi)].EventID);
  if (!d || !IsProgressive(*d) || FDoc.NoteOf(d->NoteIndex) != FDoc.CurrNote) return;
  std::vector<TStrokePoint41> drawn;
  for (int i : FDoc.RecPointsOf(d->DetailID)) {
    const auto& p = FDoc.RecPointsLists[static_cast<std::size_t>(i)];
    if (p.Drawed) drawn.push_back(TContents411710::PointOf(p));
  }
  if (drawn.empty()) return;
  FDraw.DrawStroke(0, FDoc.StateOf(*d), drawn, false);
}

void TPlayer411710::Close() {
  ForgetCleanPicture();
  FDraw.DiscardAll();
  FDoc.Clear();
  FOrder.clear();
  FDoc.Canvas.NoteBmp.SetSize(0, 0);
  FDraw.RecreateViewBmp();
  FDraw.ViewChangedWhole();
}

}  // namespace veltra::player41
