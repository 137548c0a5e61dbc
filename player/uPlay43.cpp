#include "player/uPlay43.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/GdiPlus.h"
#include "player/uDraw43.h"
#include "player/uPub.h"
#include "shared/uSpline.h"
#include "shared/uTrace.h"

namespace fs = std::filesystem;
using namespace veltra::platform;

namespace veltra::player43 {

using player::MediaTimeToStr;

double RangeTime43(const std::vector<TPlayRange>& ranges, double pos) {
  double before = 0;
  for (const TPlayRange& r : ranges) {
    if (r.StartPos <= pos && pos <= r.EndPos) return pos - r.StartPos + before;
    before += r.EndPos - r.StartPos;
  }
  return 0;
}

std::u16string RangeTimeText43(double seconds) {
  const int h = static_cast<int>(std::trunc(seconds / 3600));
  const int m = static_cast<int>(std::trunc((seconds - 3600.0 * h) / 60));
  const int s = static_cast<int>(std::trunc(seconds - 3600.0 * h - 60.0 * m));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%.2d:%.2d", h, m, s);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

namespace {
// Due at the position; a position that is no number (a damaged record) is
// due at once rather than never, so its track cannot stall on it.
bool Due(float mediaPos, double pos) {
  return !(mediaPos > pos);
}
bool IsNoteMark(TEventKind k) {
  return k == TEventKind::ekNoteChange || k == TEventKind::ekStartRec;
}
}  // namespace

double GetNoteMediaPos43(const TContents43& doc, int noteIdx) {
  if (noteIdx < 0 || noteIdx >= static_cast<int>(doc.NoteFileList.size())) return -1.0;
  for (const auto& M : doc.MasterLists[0])
    if (IsNoteMark(M->Kind) && M->NoteName + u".jpg" == doc.NoteFileList[noteIdx] && M->MediaPos > 0)
      return M->MediaPos;
  return -1.0;
}

std::u16string GetNoteTime43(const TContents43& doc, int noteNo) {
  std::u16string text;
  if (noteNo < 1 || noteNo > static_cast<int>(doc.NoteFileList.size())) return text;
  for (const auto& M : doc.MasterLists[0]) {
    if (!IsNoteMark(M->Kind) || M->NoteName + u".jpg" != doc.NoteFileList[noteNo - 1]) continue;
    if (M->MediaPos == -1.0f) {
      text = u"--:--";
      continue;
    }
    return MediaTimeToStr(M->MediaPos);
  }
  return text;
}

// A stroke in progress on a track.
struct TPlayer43::TLive {
  TSpline Spline;
  TGPPointF Prev{};
  TGPGraphicsPath Path{TFillMode::FillModeAlternate};
  TPoint EraseSlot;
  bool Open = false;
};

TPlayer43::TPlayer43(TContents43& doc, IPlayClock43& clock) : FDoc(doc), FClock(clock) {}
TPlayer43::~TPlayer43() = default;

void TPlayer43::DiscardLiveState() {
  for (auto& l : FLive) l.reset();
}

void TPlayer43::Trace(int track, const std::u16string& text) {
  if (FTraced[track]) return;
  FTraced[track] = true;
  WriteTrace(u"PlayStep43: " + text);
}

void TPlayer43::PlayStep(int t) {
  if (t < 0 || t >= kTrackCount || FStepBusy[t] || !FDoc.Loaded) return;
  const int state = FClock.PlayState();
  if (state == kMediaStopped || state == kMediaPaused) return;
  const double P = FClock.Position();
  FStepBusy[t] = true;
  auto& masters = FDoc.MasterLists[t];
  int& cursor = FDoc.MasterCursor[t];
  try {
    if (t == 0 && SelEnd >= 0 && FClock.Position() >= SelEnd) {
      FStepBusy[t] = false;
      FClock.Stop();
      return;
    }
    if (cursor >= 0 && cursor < static_cast<int>(masters.size()) && Due(masters[cursor]->MediaPos, P)) {
      const TEventMaster& M = *masters[cursor];
      const int k = static_cast<int>(M.Kind);
      if (M.Kind == TEventKind::ekNoteChange) {
        if (t == 0) {
          ApplyNoteChange(M, t);
        } else {
          // Only the main writer changes notes; another track passes the master.
          Trace(t, u"a note change outside track 0 is passed");
          ++cursor;
        }
      } else if ((k >= 2 && k <= 11) || k == 31) {
        if (DrawMasterStep(M, t)) ++cursor;
      } else if (k >= 20 && k <= 24) {
        FClock.Pause();
        try {
          ApplyModifyEvent(M, t);
        } catch (...) {
          FClock.Play();
          throw;
        }
        FClock.Play();
      } else {
        ++cursor;
      }
    }
  } catch (const std::exception& e) {
    // A step that cannot be played is passed: no track may stall on it.
    Trace(t, platform::Utf8ToUtf16(e.what()));
    FLive[t].reset();
    ++cursor;
  } catch (...) {
    Trace(t, u"a master cannot be played");
    FLive[t].reset();
    ++cursor;
  }
  FStepBusy[t] = false;
}

void TPlayer43::ApplyNoteChange(const TEventMaster& M, int t) {
  int& cursor = FDoc.MasterCursor[t];
  const auto& masters = FDoc.MasterLists[0];
  const std::size_t next = static_cast<std::size_t>(cursor) + 2;
  const bool quickSeries = next < masters.size() && masters[next]->Kind == TEventKind::ekNoteChange &&
                           masters[next]->MediaPos <= M.MediaPos + 1.0f;
  if (!quickSeries) {
    if (!FDoc.CacheFolder2.empty() && IsPlainName43(FDoc.CurrNoteFile)) {
      const std::u16string& f = FDoc.CurrNoteFile;
      const std::u16string base = f.size() > 4 ? f.substr(0, f.size() - 4) : f;
      if (!FDoc.NoteBmp.SaveToFile(FDoc.CacheFolder2 / fs::path(base + u".bmp")))
        WriteTrace(u"PlayStep43: the left note cannot be kept: " + f);
    }
    DiscardLiveState();
    FDoc.ShowNote(M.NoteName);
    ResetBackForNote(M.MediaPos);
  }
  ++cursor;
}

void TPlayer43::ResetBackForNote(double pos) {
  const auto pic = FDoc.NotePicture(FDoc.CurrNoteFile);
  TBitmap32 clean;
  if (!pic || !clean.LoadFromFile(*pic)) return;
  FDoc.BackBmp.Assign(clean);
  const std::u16string base = FDoc.CurrNoteFile.substr(0, FDoc.CurrNoteFile.size() - 4);
  TBitmap32 work;
  work.Assign(clean);
  for (int t = 0; t < kTrackCount; ++t)
    for (const auto& M : FDoc.MasterLists[t])
      if (M->Kind == TEventKind::ekImage && M->NoteName == base && M->MediaPos <= pos && M->MediaPos != 0)
        DrawEvent43(FDoc, work, *M, true, &FDoc.BackBmp);
}

void TPlayer43::ApplyModifyEvent(const TEventMaster& M, int t) {
  struct TAdvance {
    TContents43& doc;
    int t;
    ~TAdvance() {
      ++doc.MasterCursor[t];
      doc.EraseCursor[t] = doc.DetailCursor[t] = doc.FreePenCursor[t] = 0;
    }
  } advance{FDoc, t};
  if (M.TouchIndex == 0) {
    if (auto pic = FDoc.NotePicture(FDoc.CurrNoteFile)) {
      if (!FDoc.NoteBmp.LoadFromFile(*pic)) WriteTrace(u"PlayStep43: the note picture cannot be read");
    }
  }
  for (const auto& E : FDoc.ModifyEventLists[0]) {
    if (E->MediaPos != M.MediaPos) continue;
    const int k = static_cast<int>(E->Kind);
    if (k < 2 || k > 11) continue;
    if (const TEventDetail* D = FDoc.FindModifiedDetail(*E))
      DrawModifiedObject43(FDoc, FDoc.NoteBmp, E->Kind, *D, *E, M, &FDoc.BackBmp);
  }
}

bool TPlayer43::DrawMasterStep(const TEventMaster& M, int t) {
  const TEventDetail* D = FDoc.FindDetailFromCursor(M);
  if (!D) {
    Trace(t, u"a master without its detail is passed");
    return true;
  }
  if (M.Kind == TEventKind::ekFree || M.Kind == TEventKind::ekBrush) return DrawStrokeStep(M, *D, t);
  if (M.Kind == TEventKind::ekFreeEraser) return DrawEraserStep(M, *D, t);
  DrawEvent43(FDoc, FDoc.NoteBmp, M, true, &FDoc.BackBmp);
  return true;
}

bool TPlayer43::DrawStrokeStep(const TEventMaster& M, const TEventDetail& D, int t) {
  auto& pts = FDoc.FreePenLists[t];
  const double P = FClock.Position();
  int found = -1;
  bool pending = false;
  for (int i = std::max(FDoc.FreePenCursor[t], 0); i < static_cast<int>(pts.size()); ++i) {
    const TPenPoint43& p = *pts[i];
    if (p.EventID != D.EventID || p.Drawed) continue;
    pending = true;
    if (Due(p.MediaPos, P)) {
      found = i;
      break;
    }
    break;
  }
  if (!pending) {
    // The stroke has no point left (none at all, or its up point was lost): it is over.
    if (FLive[t]) Trace(t, u"a stroke without an up point is closed");
    FLive[t].reset();
    return true;
  }
  if (found < 0) return false;
  TPenPoint43& p = *pts[found];
  p.Drawed = true;
  FDoc.FreePenCursor[t] = found;

  TBitmap32& bmp = FDoc.NoteBmp;
  const int W = bmp.Width(), H = bmp.Height();
  const TPoint n = ScaleMyPoint(W, H, p.oP, D.NoteWidth, D.NoteHeight);
  const TGPPointF nf{static_cast<float>(n.X), static_cast<float>(n.Y)};
  const bool tablet = M.Kind == TEventKind::ekBrush && D.isTablet;
  const bool light = M.Kind == TEventKind::ekFree && D.Transparent != 255;
  if (tablet) {
    // Pressure dabs cannot be laid one point at a time: the stroke lands whole at its up point.
    if (p.MouseAction != TMouseBtn::mobUp) return false;
    DrawEvent43(FDoc, bmp, M, true, &FDoc.BackBmp);
    return true;
  }
  if (p.MouseAction == TMouseBtn::mobDown || !FLive[t]) {
    FLive[t] = std::make_unique<TLive>();
    FLive[t]->Open = true;
    if (light) {
      FLive[t]->Path.AddLine(nf, nf);
    } else {
      FLive[t]->Spline.Down_Pen(n.X, n.Y);
      FLive[t]->Prev = nf;
    }
    if (p.MouseAction == TMouseBtn::mobDown) return false;
  }
  TLive& live = *FLive[t];
  const bool up = p.MouseAction == TMouseBtn::mobUp;
  TGPGraphics G(bmp);
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  TGPPen pen(DetailColor43(D), M.Kind == TEventKind::ekBrush ? p.Press : D.PenWidth);
  pen.SetStartCap(TLineCap::LineCapRound);
  pen.SetEndCap(TLineCap::LineCapRound);
  pen.SetLineJoin(TLineJoin::LineJoinRound);
  if (light) {
    // Drawn once at the up point, so overlapping segments do not darken.
    live.Path.AddLine(nf, nf);
    if (up) {
      const auto all = live.Path.GetPathPoints();
      if (all.size() == 2 && all[0] == all[1]) {
        TGPSolidBrush brush(DetailColor43(D));
        const float w = D.PenWidth;
        G.FillEllipse(brush, nf.X - w / 2, nf.Y - w / 2, w, w);
      } else {
        G.DrawPath(pen, live.Path);
      }
    }
  } else {
    const TGPPointF s = up ? live.Spline.Up_Pen(n.X, n.Y) : live.Spline.Move_Pen(n.X, n.Y);
    G.DrawLine(pen, live.Prev.X, live.Prev.Y, s.X, s.Y);
    live.Prev = s;
  }
  if (up) FLive[t].reset();
  return up;
}

bool TPlayer43::DrawEraserStep(const TEventMaster& M, const TEventDetail& D, int t) {
  (void)M;
  auto& pts = FDoc.ErasePointsLists[t];
  const double P = FClock.Position();
  int found = -1;
  bool pending = false;
  for (int i = std::max(FDoc.EraseCursor[t], 0); i < static_cast<int>(pts.size()); ++i) {
    const TErasePoint43& p = *pts[i];
    if (p.EventID != D.EventID || p.Drawed) continue;
    pending = true;
    if (Due(p.MediaPos, P)) found = i;
    break;
  }
  if (!pending) {
    FLive[t].reset();
    return true;
  }
  if (found < 0) return false;
  TErasePoint43& p = *pts[found];
  p.Drawed = true;
  FDoc.EraseCursor[t] = found;
  TBitmap32& bmp = FDoc.NoteBmp;
  const TPoint n = ScaleMyPoint(bmp.Width(), bmp.Height(), p.oP, D.NoteWidth, D.NoteHeight);
  if (p.MouseAction == TMouseBtn::mobDown || !FLive[t]) {
    FLive[t] = std::make_unique<TLive>();
    FLive[t]->EraseSlot = n;
    return false;
  }
  if (p.MouseAction == TMouseBtn::mobMove)
    EraseLineTo43(n.X, n.Y, D.PenWidth, D.PenWidth, &FDoc.BackBmp, &bmp, FLive[t]->EraseSlot);
  if (p.MouseAction == TMouseBtn::mobUp) {
    FLive[t].reset();
    return true;
  }
  return false;
}

void TPlayer43::JumpContents() {
  DiscardLiveState();
  FDoc.ClearDrawnFlags();
  const double P = FClock.Position();
  // The note at P: that of the last master of track 0 at or before it.
  const TEventMaster* last = nullptr;
  for (const auto& M : FDoc.MasterLists[0])
    if (M->MediaPos <= P) last = M.get();
  if (last && IsPlainName43(last->NoteName)) {
    const std::u16string file = last->NoteName + u".jpg";
    FDoc.CurrNoteFile = file;
    const auto it = std::find(FDoc.NoteFileList.begin(), FDoc.NoteFileList.end(), file);
    FDoc.CurrNoteIndex = it == FDoc.NoteFileList.end() ? -1 : static_cast<int>(it - FDoc.NoteFileList.begin());
  }
  TBitmap32 work;
  const auto pic = FDoc.NotePicture(FDoc.CurrNoteFile);
  if (!pic || !work.LoadFromFile(*pic)) {
    work.SetSize(FDoc.NoteWidth, FDoc.NoteHeight);
    work.Clear(FDoc.NoteColor);
  }
  FDoc.BackBmp.Assign(work);
  const std::u16string base =
      FDoc.CurrNoteFile.size() > 4 ? FDoc.CurrNoteFile.substr(0, FDoc.CurrNoteFile.size() - 4) : FDoc.CurrNoteFile;
  // The masters of every track on this note up to P, in the order of the
  // media clock (tracks in order at equal times), so that a snapshot after
  // an edit replaces what came before it on all tracks, as it did in play.
  struct TDue {
    const TEventMaster* M;
    int Track;
  };
  std::vector<TDue> due;
  for (int t = 0; t < kTrackCount; ++t) {
    FDoc.MasterCursor[t] = 0;
    for (const auto& M : FDoc.MasterLists[t]) {
      if (M->MediaPos > P) continue;
      ++FDoc.MasterCursor[t];
      if (M->NoteName == base && M->MediaPos != 0) due.push_back({M.get(), t});
    }
    FDoc.DetailCursor[t] = FDoc.FreePenCursor[t] = FDoc.EraseCursor[t] = 0;
  }
  std::stable_sort(due.begin(), due.end(), [](const TDue& a, const TDue& b) { return a.M->MediaPos < b.M->MediaPos; });
  for (const TDue& d : due) {
    const TEventMaster& M = *d.M;
    const int k = static_cast<int>(M.Kind);
    try {
      if ((k >= 2 && k <= 11) || k == 31) {
        DrawEvent43(FDoc, work, M, true, &FDoc.BackBmp);
        // The points of a drawn object are not drawn again by the steps.
        for (auto& p : FDoc.FreePenLists[d.Track])
          if (p->EventID == M.EventID) p->Drawed = true;
        for (auto& p : FDoc.ErasePointsLists[d.Track])
          if (p->EventID == M.EventID) p->Drawed = true;
      } else if (k >= 20 && k <= 24) {
        if (M.TouchIndex == 0 && pic && !work.LoadFromFile(*pic))
          WriteTrace(u"JumpContents43: the note picture cannot be read");
        for (const auto& E : FDoc.ModifyEventLists[0]) {
          const int ek = static_cast<int>(E->Kind);
          if (E->MediaPos != M.MediaPos || ek < 2 || ek > 11) continue;
          if (const TEventDetail* D = FDoc.FindModifiedDetail(*E))
            DrawModifiedObject43(FDoc, work, E->Kind, *D, *E, M, &FDoc.BackBmp);
        }
      }
    } catch (const std::exception& e) {
      WriteTrace(u"JumpContents43: " + platform::Utf8ToUtf16(e.what()));
    }
  }
  FDoc.NoteBmp.Assign(work);
  FDoc.ViewRefreshSkip = 2;
}

}  // namespace veltra::player43
