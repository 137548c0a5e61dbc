#include "player/uPlay41181.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "platform/CodePage.h"
#include "player/uPub.h"
#include "shared/uTrace.h"

namespace fs = std::filesystem;

namespace veltra::player41 {

namespace {

bool IsWriter(int u) {
  return u >= 0 && u < kWriterCount;
}

bool IsDrawnKind(TDrawTool k) {
  const int v = static_cast<int>(k);
  return v >= 1 && v <= 10;
}

bool IsStrokeKind(TDrawTool k) {
  return k == TDrawTool::ntFree || k == TDrawTool::ntBrush;
}

// Kinds a step looks past for a later object of the same EventID: they
// only mark what happened to the object that follows them.
bool IsSearchOnKind(TDrawTool k) {
  switch (k) {
    case TDrawTool::ntSelect:
    case TDrawTool::ntMove:
    case TDrawTool::ntResize:
    case TDrawTool::ntRotate:
    case TDrawTool::ntPaste:
      return true;
    default:
      return false;
  }
}

bool IsNoteMark(TDrawTool k) {
  return k == TDrawTool::ntBackground || k == TDrawTool::ntNoteChange;
}

}  // namespace

namespace {

// Whether an object marks the note of a NoteIndex: by its note's name when
// it has a listed one, else by the number it carries.
bool OnNoteOf(const TContents41181& doc, const TDrawObj41181& o, int noteIndex) {
  const int at = o.Note.empty() ? -1 : doc.NoteIndexOf(o.Note);
  if (at >= 0) return doc.NoteIndexOfList(at) == noteIndex;
  return o.NoteIndex == noteIndex;
}

}  // namespace

double GetNoteMediaPos41181(const TContents41181& doc, int noteIndex) {
  for (const auto& o : doc.DrawObjLists[0])
    if (IsNoteMark(o->Kind) && o->MediaPos >= 0 && OnNoteOf(doc, *o, noteIndex)) return o->MediaPos;
  return -1.0;
}

std::u16string GetNoteTime41181(const TContents41181& doc, int noteIndex) {
  bool before = false;
  for (const auto& o : doc.DrawObjLists[0]) {
    if (!IsNoteMark(o->Kind) || !OnNoteOf(doc, *o, noteIndex)) continue;
    if (o->MediaPos == -1.0)
      before = true;
    else if (o->MediaPos >= 0)
      return player::MediaTimeToStr(o->MediaPos);
  }
  return before ? u"--:--" : std::u16string();
}

TPlayer41181::TPlayer41181(TContents41181& doc, IPlayClock43& clock)
    : FDoc(doc), FClock(clock), FDraw(doc.Canvas, kPolicy41181) {}
TPlayer41181::~TPlayer41181() = default;

bool TPlayer41181::StepBusy(int u) const {
  return IsWriter(u) && FStepBusy[static_cast<std::size_t>(u)];
}

bool TPlayer41181::HasTimeline(int u) const {
  return IsWriter(u) && !FDoc.RecHeaderLists[u].empty();
}

void TPlayer41181::Trace(int u, const std::u16string& text) {
  // Once per writer and fault: a damaged file must not fill the trace every 10 ms.
  if (!IsWriter(u) || !FTraced[static_cast<std::size_t>(u)].insert(text).second) return;
  WriteTrace(u"PlayStep41181: " + text);
}

int TPlayer41181::ObjectFor(int u, const TRecHeaderObj41181& H) const {
  const auto& objs = FDoc.DrawObjLists[u];
  for (int i : FDoc.ObjectsOf(u, H.MainID))
    if (!IsSearchOnKind(objs[static_cast<std::size_t>(i)]->Kind)) return i;
  return -1;
}

TRecDetailObj41181* TPlayer41181::NextState(int u, int32_t eventId, int* index) const {
  for (int i : FDoc.StatesOf(u, eventId)) {
    TRecDetailObj41181& D = *FDoc.RecDetailLists[u][static_cast<std::size_t>(i)];
    if (D.Drawed) continue;
    if (index) *index = i;
    return &D;
  }
  return nullptr;
}

int TPlayer41181::BatchCount(int u, int cursor) const {
  const auto& entries = FDoc.RecHeaderLists[u];
  const double at = entries[static_cast<std::size_t>(cursor)]->MediaPos;
  int n = 0;
  for (std::size_t c = static_cast<std::size_t>(cursor); c < entries.size(); ++c) {
    if (entries[c]->MediaPos != at) break;
    // Only drawn objects join a batch: a note change or a deletion at the
    // same time keeps its own step.
    const int o = ObjectFor(u, *entries[c]);
    if (o < 0 || !IsDrawnKind(FDoc.DrawObjLists[u][static_cast<std::size_t>(o)]->Kind)) break;
    ++n;
  }
  return std::max(n, 1);
}

void TPlayer41181::MarkStateDone(int u, TRecDetailObj41181& D) {
  D.Drawed = true;
  for (int i : FDoc.RecPointsOf(u, D.DetailID))
    FDoc.RecPointsLists[u][static_cast<std::size_t>(i)]->Drawed = true;
}

bool TPlayer41181::StrokeUnderWay(int u, const TRecDetailObj41181& D) const {
  if (D.Drawed || !IsStrokeKind(D.Kind)) return false;
  const auto& pts = FDoc.RecPointsOf(u, D.DetailID);
  // Points are drawn in order: the first one tells.
  return !pts.empty() && FDoc.RecPointsLists[u][static_cast<std::size_t>(pts.front())]->Drawed;
}

void TPlayer41181::MarkDeleted(int u, int32_t eventId, double upTo) {
  for (int i : FDoc.StatesOf(u, eventId)) {
    TRecDetailObj41181& D = *FDoc.RecDetailLists[u][static_cast<std::size_t>(i)];
    if (D.MediaPos <= upTo) D.Deleted = true;
  }
}

void TPlayer41181::MarkNoteDeleted(const std::u16string& note, double upTo) {
  for (int u = 0; u < kWriterCount; ++u)
    for (auto& D : FDoc.RecDetailLists[u])
      if (D->Note == note && D->MediaPos <= upTo) D->Deleted = true;
}

void TPlayer41181::MarkMovedAll(const std::u16string& note, double upTo) {
  for (int u = 0; u < kWriterCount; ++u)
    for (auto& D : FDoc.RecDetailLists[u])
      if (D->Note == note && D->SubKind == TDrawTool::ntMoveAll && !D->Drawed && D->MediaPos <= upTo)
        MarkStateDone(u, *D);
}

void TPlayer41181::ForgetCachedNote(const std::u16string& name) const {
  // The note changed while another one showed: its cached picture is out of date.
  if (const auto cached = FDoc.CachedNote(name)) {
    std::error_code ec;
    fs::remove(*cached, ec);
  }
}

void TPlayer41181::RedrawNote() {
  // The note is drawn alone and the view made from it once at the end.
  struct TNoteOnly {
    TDraw41& Draw;
    explicit TNoteOnly(TDraw41& d) : Draw(d) { Draw.SetNoteOnly(true); }
    ~TNoteOnly() { Draw.SetNoteOnly(false); }
  };
  {
    TNoteOnly noteOnly(FDraw);
    RedrawNoteOnly();
  }
  FDraw.RecreateViewBmp();
}

void TPlayer41181::RedrawNoteOnly() {
  FDraw.DiscardAll();
  FDeletePending = false;
  const std::u16string note = FDoc.CurrNoteName;
  if (!FDoc.ShowCleanNote(note) && !note.empty()) Trace(0, u"a note picture cannot be read: " + note);
  if (note.empty()) return;
  // The logo goes onto the picture before the drawing, as on a note shown
  // while playing: what is drawn later lies above it.
  if (DrawLogo) DrawLogo(FDoc.Canvas.NoteBmp);
  // Per object of each writer: where it was first drawn and its latest
  // state to show.
  struct TSlot {
    double FirstPos = 0;
    int Writer = 0;
    int FirstIndex = 0;
    int Latest = -1;
  };
  std::vector<TSlot> shown;
  for (int u = 0; u < kWriterCount; ++u) {
    std::unordered_map<int32_t, std::size_t> at;
    const auto& states = FDoc.RecDetailLists[u];
    for (int i = 0; i < static_cast<int>(states.size()); ++i) {
      const TRecDetailObj41181& D = *states[static_cast<std::size_t>(i)];
      // An object's states lie on its note: its first one there ranks it.
      if (D.Note != note) continue;
      auto [it, fresh] = at.try_emplace(D.EventID, shown.size());
      if (fresh) shown.push_back({D.MediaPos, u, i, -1});
      if (D.Deleted || !IsDrawnKind(D.Kind)) continue;
      if (D.Drawed || StrokeUnderWay(u, D)) shown[it->second].Latest = i;
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [](const TSlot& a, const TSlot& b) {
    if (a.FirstPos != b.FirstPos) return a.FirstPos < b.FirstPos;
    return a.Writer < b.Writer;
  });
  std::vector<TStrokePoint41> pts;
  for (const TSlot& s : shown) {
    if (s.Latest < 0) continue;
    const TRecDetailObj41181& D = *FDoc.RecDetailLists[s.Writer][static_cast<std::size_t>(s.Latest)];
    const TDrawState41 state = FDoc.StateOf(D);
    if (!HasNoteSize41(state)) {
      Trace(s.Writer, u"a state without a note size is passed");
      continue;
    }
    if (IsStrokeKind(D.Kind)) {
      const bool underWay = !D.Drawed;
      pts.clear();
      for (int i : FDoc.RecPointsOf(s.Writer, D.DetailID)) {
        const TRecPoints41181& p = *FDoc.RecPointsLists[s.Writer][static_cast<std::size_t>(i)];
        if (underWay && !p.Drawed) break;
        pts.push_back(TContents41181::PointOf(p));
      }
      // A stroke under way goes on from its last drawn point with the next step.
      FDraw.DrawStroke(s.Writer, state, pts, !underWay);
    } else if (!FDraw.DrawFigure(state, false)) {
      Trace(s.Writer, u"a state that cannot be drawn is passed");
    }
  }
}

void TPlayer41181::ChangeNote(const std::u16string& name) {
  if (!FDoc.CurrNoteName.empty()) {
    if (const auto cached = FDoc.CachedNote(FDoc.CurrNoteName))
      if (!FDoc.Canvas.NoteBmp.SaveToFile(*cached))
        WriteTrace(u"PlayStep41181: the left note cannot be kept");
  }
  FDraw.DiscardAll();
  FDeletePending = false;
  FDoc.CurrNoteName = name;
  FDoc.CurrNote = FDoc.NoteIndexOf(name);
  // A stroke under way on the note is taken up again by a rebuild; a note
  // without one shows as it was left.
  bool underWay = false;
  for (int u = 0; u < kWriterCount && !underWay; ++u)
    for (const auto& D : FDoc.RecDetailLists[u])
      if (D->Note == name && StrokeUnderWay(u, *D)) {
        underWay = true;
        break;
      }
  const auto cached = FDoc.CachedNote(name);
  std::error_code ec;
  if (!underWay && cached && fs::is_regular_file(*cached, ec) && FDoc.Canvas.NoteBmp.LoadFromFile(*cached)) {
    FDraw.RecreateViewBmp();
    return;
  }
  RedrawNote();
}

bool TPlayer41181::NextIsCloseDelete(int u, int objIndex) const {
  const auto& objs = FDoc.DrawObjLists[u];
  const std::size_t next = static_cast<std::size_t>(objIndex) + 1;
  if (next >= objs.size()) return false;
  return objs[next]->Kind == TDrawTool::ntDel &&
         objs[next]->MediaPos - objs[static_cast<std::size_t>(objIndex)]->MediaPos <= 0.1;
}

bool TPlayer41181::DueDelete(int u, double P) const {
  const auto& entries = FDoc.RecHeaderLists[u];
  const int c = FDoc.EventCursor[u];
  if (c < 0 || c >= static_cast<int>(entries.size()) || entries[static_cast<std::size_t>(c)]->MediaPos > P)
    return false;
  const int o = ObjectFor(u, *entries[static_cast<std::size_t>(c)]);
  return o >= 0 && FDoc.DrawObjLists[u][static_cast<std::size_t>(o)]->Kind == TDrawTool::ntDel;
}

bool TPlayer41181::PlayDetails(int u, const TDrawObj41181& O, double EntryPos, double P, bool Draw) {
  int& C = FDoc.EventCursor[u];
  int index = -1;
  TRecDetailObj41181* D = NextState(u, O.EventID, &index);
  if (!D) {
    Trace(u, u"an entry whose object has no state left is passed");
    ++C;
    return true;
  }
  const std::u16string& shown = Draw ? FDoc.CurrNoteName : FDoc.NoteAt(EntryPos);
  if (D->Note.empty() || D->Note != shown) {
    // Off the note: played at once, drawn when its note shows.
    if (Draw && FDraw.StrokeDetail(u) == D->DetailID) FDraw.Discard(u);
    MarkStateDone(u, *D);
    if (Draw) ForgetCachedNote(D->Note);
    ++C;
    return true;
  }
  // A later state of an object already shown (moved, resized, turned, or
  // changed otherwise) replaces it: the note is drawn again, each object once.
  const auto& all = FDoc.StatesOf(u, D->EventID);
  const bool replaces = std::any_of(all.begin(), all.end(), [&](int i) {
    return i < index && FDoc.RecDetailLists[u][static_cast<std::size_t>(i)]->Drawed;
  });
  if (replaces) {
    MarkStateDone(u, *D);
    if (Draw) RedrawNote();
    ++C;
    return true;
  }
  const TDrawState41 state = FDoc.StateOf(*D);
  if (!IsStrokeKind(D->Kind)) {
    if (Draw && !FDraw.DrawFigure(state, u == 0)) Trace(u, u"a state that cannot be drawn is passed");
    D->Drawed = true;
    ++C;
    return true;
  }
  if (D->SubKind == TDrawTool::ntPaste) {
    if (Draw) {
      std::vector<TStrokePoint41> pts;
      for (int i : FDoc.RecPointsOf(u, D->DetailID))
        pts.push_back(TContents41181::PointOf(*FDoc.RecPointsLists[u][static_cast<std::size_t>(i)]));
      FDraw.DrawStroke(u, state, pts, true);
    }
    MarkStateDone(u, *D);
    ++C;
    return true;
  }
  // A point is due at its time, or once the writer's next entry is: a
  // point stamped far beyond its stroke must not hold the timeline.
  const auto& entries = FDoc.RecHeaderLists[u];
  const bool nextEntryDue = static_cast<std::size_t>(C) + 1 < entries.size() &&
                            entries[static_cast<std::size_t>(C) + 1]->MediaPos <= P;
  // Playing draws the stroke's next point; simulating marks every due
  // point at once, as the steps would one after the other.
  bool progressed = false;
  for (int i : FDoc.RecPointsOf(u, D->DetailID)) {
    TRecPoints41181& p = *FDoc.RecPointsLists[u][static_cast<std::size_t>(i)];
    if (p.Drawed) continue;
    if (p.MediaPos > P && !nextEntryDue) return progressed;
    p.Drawed = true;
    const bool ended = Draw ? FDraw.StrokePoint(u, state, TContents41181::PointOf(p), u == 0)
                            : p.MouseAction == TMouseAction::makUp;
    if (ended) {
      MarkStateDone(u, *D);
      ++C;
      return true;
    }
    if (Draw) return true;
    progressed = true;
  }
  // No point left and no up point met: the stroke ends with its last point.
  if (Draw && FDraw.StrokeDetail(u) == D->DetailID) {
    Trace(u, u"a stroke without an up point ends with its last point");
    FDraw.FinishStroke(u, state);
  }
  MarkStateDone(u, *D);
  ++C;
  return true;
}

bool TPlayer41181::PlayEntry(int u, double P, bool Draw) {
  const auto& entries = FDoc.RecHeaderLists[u];
  int& C = FDoc.EventCursor[u];
  if (C < 0) C = 0;
  if (C >= static_cast<int>(entries.size())) return false;
  const TRecHeaderObj41181& H = *entries[static_cast<std::size_t>(C)];
  if (H.MediaPos > P) return false;
  const int oi = ObjectFor(u, H);
  if (oi < 0) {
    Trace(u, u"an entry that names no object to play is passed");
    ++C;
    return true;
  }
  const TDrawObj41181& O = *FDoc.DrawObjLists[u][static_cast<std::size_t>(oi)];
  if (IsDrawnKind(O.Kind)) {
    const int n = BatchCount(u, C);
    if (n == 1) return PlayDetails(u, O, H.MediaPos, P, Draw);
    // A batch (a paste or a move of several objects): each entry's state
    // is played, and the note drawn once with them all.
    for (int j = 0; j < n; ++j) {
      const int o = ObjectFor(u, *entries[static_cast<std::size_t>(C + j)]);
      if (TRecDetailObj41181* D = NextState(u, FDoc.DrawObjLists[u][static_cast<std::size_t>(o)]->EventID)) {
        MarkStateDone(u, *D);
        if (Draw && D->Note != FDoc.CurrNoteName) ForgetCachedNote(D->Note);
      }
    }
    C += n;
    if (Draw) RedrawNote();
    return true;
  }
  switch (O.Kind) {
    case TDrawTool::ntNoteChange:
      if (!FDoc.IsPassedNoteChange(u, oi)) {
        if (O.Note.empty())
          Trace(u, u"a note change to a note that is no plain name is passed");
        else if (Draw)
          ChangeNote(O.Note);
      }
      break;
    case TDrawTool::ntDelAll:
      MarkNoteDeleted(O.Note, O.MediaPos);
      if (Draw) {
        if (!O.Note.empty() && O.Note == FDoc.CurrNoteName)
          RedrawNote();
        else
          ForgetCachedNote(O.Note);
      }
      break;
    case TDrawTool::ntDel: {
      MarkDeleted(u, O.SubEventID, O.MediaPos);
      if (Draw) {
        bool shown = false;
        for (int i : FDoc.StatesOf(u, O.SubEventID))
          shown = shown || FDoc.RecDetailLists[u][static_cast<std::size_t>(i)]->Note == FDoc.CurrNoteName;
        if (!shown) {
          for (int i : FDoc.StatesOf(u, O.SubEventID))
            ForgetCachedNote(FDoc.RecDetailLists[u][static_cast<std::size_t>(i)]->Note);
        } else if (NextIsCloseDelete(u, oi)) {
          // Deletions close together (a selection deleted at once) redraw once, after the last.
          FDeletePending = true;
        } else {
          RedrawNote();
        }
      }
      break;
    }
    case TDrawTool::ntMoveAll:
      MarkMovedAll(O.Note, O.MediaPos);
      if (Draw) {
        if (!O.Note.empty() && O.Note == FDoc.CurrNoteName)
          RedrawNote();
        else
          ForgetCachedNote(O.Note);
      }
      break;
    default:
      // Backgrounds, erasers, zooms and scrolls: nothing to draw.
      break;
  }
  ++C;
  return true;
}

void TPlayer41181::PlayStep(int u) {
  if (!IsWriter(u) || FStepBusy[static_cast<std::size_t>(u)] || !FDoc.Loaded) return;
  const int state = FClock.PlayState();
  if (state == kMediaStopped || state == kMediaPaused) return;
  if (u > 0 && !HasTimeline(u)) return;
  FStepBusy[static_cast<std::size_t>(u)] = true;
  try {
    const double P = FClock.Position();
    if (u == 0 && SelEnd >= 0 && P >= SelEnd) {
      FStepBusy[0] = false;
      FClock.Stop();
      return;
    }
    if (FDeletePending && !DueDelete(u, P)) RedrawNote();
    PlayEntry(u, P, true);
  } catch (const std::exception& e) {
    // An entry that cannot be played is passed: no timeline may stall on it.
    Trace(u, platform::Utf8ToUtf16(e.what()));
    FDraw.Discard(u);
    ++FDoc.EventCursor[u];
  }
  FStepBusy[static_cast<std::size_t>(u)] = false;
}

void TPlayer41181::JumpContents() {
  if (!FDoc.Loaded) return;
  const double P = FClock.Position();
  FDraw.DiscardAll();
  FDeletePending = false;
  // Notes kept during the play before the jump may show what is not drawn yet.
  FDoc.ClearNoteCache();
  FDoc.ClearDrawnFlags();
  // Each timeline played up to P without drawing: the marks and cursors
  // are those a play up to P leaves; the note is then drawn from them.
  for (int u = 0; u < kWriterCount; ++u) {
    FDoc.EventCursor[u] = 0;
    try {
      while (PlayEntry(u, P, false)) {
      }
    } catch (const std::exception& e) {
      Trace(u, platform::Utf8ToUtf16(e.what()));
    }
  }
  FDoc.CurrNoteName = FDoc.NoteAt(P);
  FDoc.CurrNote = FDoc.NoteIndexOf(FDoc.CurrNoteName);
  RedrawNote();
  FDraw.ScrollTo(0);
}

void TPlayer41181::ResetPlay() {
  FDraw.DiscardAll();
  FDeletePending = false;
  FDoc.ClearDrawnFlags();
  FDoc.EventCursor = {};
  FDoc.ClearNoteCache();
  FDoc.Canvas.NoteColor = FDoc.NoteColor;
  FDoc.CurrNoteName = FDoc.NoteAt(0);
  FDoc.CurrNote = FDoc.NoteIndexOf(FDoc.CurrNoteName);
  RedrawNote();
  FDraw.ScrollTo(0);
}

void TPlayer41181::Close() {
  FDraw.DiscardAll();
  FDeletePending = false;
  FDoc.Clear();
  FDoc.Canvas.NoteBmp.SetSize(0, 0);
  FDraw.RecreateViewBmp();
  FDraw.TakeViewChanges();
  FDraw.ViewChangedWhole();
}

}  // namespace veltra::player41
