#include "player/uPlay43.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/GdiPlus.h"
#include "player/uDraw43.h"
#include "player/uNoteTiles43.h"
#include "player/uViewLayout.h"
#include "player/uPub.h"
#include "shared/uBrushPath.h"
#include "shared/uSpline.h"
#include "shared/uTileWorkers.h"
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

// Whether bmp holds the pixels of src, an opaque or premultiplied picture,
// as laid into a bitmap (the unused byte of an opaque pixel full alpha).
bool SamePixels(const QImage& src, const TBitmap32& bmp) {
  const int w = src.width(), h = src.height();
  if (src.isNull() || bmp.Width() != w || bmp.Height() != h) return false;
  const std::uint32_t* in = bmp.ConstBits();
  if (!in) return false;
  const std::ptrdiff_t stride = bmp.Stride();
  const bool opaque = src.format() == QImage::Format_RGB32;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
    const std::uint32_t* have = in + y * stride;
    if (opaque) {
      for (int x = 0; x < w; ++x)
        if ((row[x] | 0xFF000000u) != have[x]) return false;
    } else if (std::memcmp(row, have, static_cast<std::size_t>(w) * 4) != 0) {
      return false;
    }
  }
  return bmp.DrawMode == TDrawMode::dmOpaque;
}
}  // namespace

double GetNoteMediaPos43(const TContents43& doc, int noteIdx) {
  if (noteIdx < 0 || noteIdx >= static_cast<int>(doc.NoteFileList.size())) return -1.0;
  const TContents43::TNoteMarks43& marks = doc.NoteMarksOf(doc.NoteFileList[noteIdx]);
  return marks.Shown ? marks.Shown->MediaPos : -1.0;
}

std::u16string GetNoteTime43(const TContents43& doc, int noteNo) {
  if (noteNo < 1 || noteNo > static_cast<int>(doc.NoteFileList.size())) return {};
  const TContents43::TNoteMarks43& marks = doc.NoteMarksOf(doc.NoteFileList[noteNo - 1]);
  if (marks.Timed) return MediaTimeToStr(marks.Timed->MediaPos);
  return marks.Before ? u"--:--" : std::u16string();
}

// A stroke in progress on a track.
// Note and view coordinates are kept side by side: each point goes into
// NoteBmp at the note's resolution and into ViewBmp at the view's.
struct TPlayer43::TLive {
  TSpline Spline, VSpline;
  TGPPointF Prev{}, VPrev{};
  TGPGraphicsPath Path{TFillMode::FillModeAlternate};
  TGPGraphicsPath VPath{TFillMode::FillModeAlternate};
  TPoint EraseSlot, VEraseSlot;
  bool Open = false;
  // The running box of the stroke in view pixels (the dirty rectangle).
  bool HasBox = false;
  float BoxL = 0, BoxT = 0, BoxR = 0, BoxB = 0;
  TLightPenOverlay43 Overlay;
  float OverlayNoteWidth = 1;
  // The note points fed to the note spline, so a new view can lay its
  // spline out again from the same points.
  std::vector<TPoint> Fed;
  // A mouse brush: the board's brush path in note and view pixels, the
  // pressure fed with each point (the view's path is laid out again from
  // them) and the width of the first segment.
  bool Brush = false;
  TBrushPath NoteBrush, ViewBrush;
  std::vector<float> FedPress;
  float FirstWidth = 0;
  void Widen(float x, float y) {
    if (!HasBox) {
      BoxL = BoxR = x;
      BoxT = BoxB = y;
      HasBox = true;
      return;
    }
    BoxL = std::min(BoxL, x);
    BoxT = std::min(BoxT, y);
    BoxR = std::max(BoxR, x);
    BoxB = std::max(BoxB, y);
  }
};

// The least room a dirty box is grown by, as the smoothing reaches a little
// beyond the recorded points.
constexpr float kDirtyGrow = 20.0f;

void PaintLightPenOverlay43(TGPGraphics& G, const std::vector<TLightPenOverlay43>& overlay) {
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  for (const TLightPenOverlay43& o : overlay) {
    if (o.Points.empty()) continue;
    TGPPen pen(o.Color, o.Width);
    pen.SetStartCap(TLineCap::LineCapFlat);
    pen.SetEndCap(TLineCap::LineCapFlat);
    pen.SetLineJoin(TLineJoin::LineJoinRound);
    if (o.Points.size() == 1) {
      TGPSolidBrush brush(o.Color);
      G.FillEllipse(brush, o.Points[0].X - o.Width / 2, o.Points[0].Y - o.Width / 2, o.Width, o.Width);
      continue;
    }
    // One path, so the translucent segments do not darken where they meet.
    TGPGraphicsPath path(TFillMode::FillModeAlternate);
    for (std::size_t i = 1; i < o.Points.size(); ++i) path.AddLine(o.Points[i - 1], o.Points[i]);
    G.DrawPath(pen, path);
  }
}

TPlayer43::TPlayer43(TContents43& doc, IPlayClock43& clock) : FDoc(doc), FClock(clock), FEpoch(doc.ReplayEpoch) {}
TPlayer43::~TPlayer43() = default;

void TPlayer43::DiscardLiveState() {
  for (auto& l : FLive) {
    // A light-pen stroke shown over the view goes with it.
    if (l && !l->Overlay.Points.empty() && l->HasBox) AddDirty(l->BoxL, l->BoxT, l->BoxR, l->BoxB, l->Overlay.Width);
    l.reset();
  }
  FEpoch = FDoc.ReplayEpoch;
}

void TPlayer43::SyncEpoch() {
  if (FEpoch == FDoc.ReplayEpoch) return;
  // The note under the view was replaced: its strokes in progress end and the view shows the new one.
  DiscardLiveState();
  RecreateViewBmp();
}

bool TPlayer43::HasView() const {
  return !FDoc.ViewBmp.Empty() && !FDoc.NoteBmp.Empty() && FDoc.DrawRect.Width() > 0 && FDoc.DrawRect.Height() > 0;
}

TPoint TPlayer43::NoteToView(TPoint n) const {
  const TRect& r = FDoc.DrawRect;
  const int W = std::max(FDoc.NoteBmp.Width(), 1), H = std::max(FDoc.NoteBmp.Height(), 1);
  // A point far off the note stays far off the view, without wrapping round.
  const auto axis = [](int64_t size, int64_t v, int64_t note, int64_t offset) {
    return static_cast<int>(std::clamp<int64_t>(size * v / note + offset, INT32_MIN, INT32_MAX));
  };
  return {axis(r.Width(), n.X, W, r.Left), axis(r.Height(), n.Y, H, r.Top)};
}

float TPlayer43::ViewWidthOf(float noteWidth) const {
  const int W = std::max(FDoc.NoteBmp.Width(), 1);
  return noteWidth * static_cast<float>(FDoc.DrawRect.Width()) / static_cast<float>(W);
}

void TPlayer43::AddDirty(float left, float top, float right, float bottom, float grow) {
  if (FDoc.ViewBmp.Empty()) return;
  const float g = std::max(kDirtyGrow, grow);
  // Whole paint-box pixels that hold the box: outwards at both ends.
  const double sc = FDoc.ViewScale > 0 ? FDoc.ViewScale : 1.0;
  // Held to the view first: a box of a stroke far off the note (or of no
  // number) becomes an empty or a whole-view box, never an integer overflow.
  const double limit =
      static_cast<double>(std::max(FDoc.ViewBmp.Width(), FDoc.ViewBmp.Height())) + 2 * sc + 2;
  const auto held = [limit](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -limit, 2 * limit); };
  const auto down = [sc, held](double v) {
    return static_cast<int>(std::floor(std::floor(held(v) / sc) * sc));
  };
  const auto up = [sc, held](double v) { return static_cast<int>(std::ceil(std::ceil(held(v) / sc) * sc)); };
  TRect r{down(left - g), down(top - g), up(right + g), up(bottom + g)};
  FChanges.AddRect(r, FDoc.ViewBmp.Width(), FDoc.ViewBmp.Height());
}

void TViewChanges43::AddRect(TRect r, int viewWidth, int viewHeight) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, viewWidth);
  r.Bottom = std::min(r.Bottom, viewHeight);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  if (!Rects.empty() && Rects.back() == r) return;
  Rects.push_back(r);
  // A caller that does not ask for a long time gets one box holding them all.
  if (Rects.size() > 256) {
    TRect u = Rects.front();
    for (const TRect& q : Rects) {
      u.Left = std::min(u.Left, q.Left);
      u.Top = std::min(u.Top, q.Top);
      u.Right = std::max(u.Right, q.Right);
      u.Bottom = std::max(u.Bottom, q.Bottom);
    }
    Rects.assign(1, u);
  }
}

std::optional<int> ScrollToShow43(int64_t row, int pos, int visibleHeight, int contentHeight) {
  const int64_t p = pos, h = visibleHeight;
  int64_t to;
  if (row > p + h)
    to = p + h - h / 2;
  else if (row < p)
    to = row - h / 2;
  else
    return std::nullopt;
  to = std::clamp<int64_t>(to, 0, std::max(contentHeight - visibleHeight, 0));
  if (to == pos) return std::nullopt;
  return static_cast<int>(to);
}

void TPlayer43::ViewChangedWhole() {
  if (!FDoc.ViewBmp.Empty()) FChanges.Whole = true;
}

TViewChanges43 TPlayer43::TakeViewChanges() {
  TViewChanges43 out = std::move(FChanges);
  FChanges = {};
  return out;
}

std::vector<TLightPenOverlay43> TPlayer43::LightPenOverlay() const {
  std::vector<TLightPenOverlay43> out;
  // Strokes begun on a note since replaced are gone, even before the next step drops them.
  if (FEpoch != FDoc.ReplayEpoch) return out;
  for (const auto& l : FLive)
    if (l && !l->Overlay.Points.empty()) out.push_back(l->Overlay);
  return out;
}

void TPlayer43::ScrollToDrawing(int y) {
  // Only a portrait note scrolls; a landscape one is fitted into the view.
  if (!FScrolls || FScrollHeight <= 0 || FDoc.NoteBmp.Width() >= FDoc.NoteBmp.Height()) return;
  if (const auto to = ScrollToShow43(y, FScrollPos, FScrollHeight, FDoc.ViewBmp.Height())) {
    FScrollPos = *to;
    FChanges.ScrollTo = FScrollPos;
  }
}

void TPlayer43::SetScroll(int pos, int visibleHeight) {
  FScrollPos = std::max(pos, 0);
  FScrollHeight = std::max(visibleHeight, 0);
}

void TPlayer43::SetView(int width, int height, bool scrolls, float viewScale) {
  SyncEpoch();
  FViewWidth = std::max(width, 0);
  FViewHeight = std::max(height, 0);
  FScrolls = scrolls;
  FDoc.ViewScale = viewScale > 0 ? viewScale : 1.0f;
  RecreateViewBmp();
  // What a jump needs is made with the view rather than by the first jump:
  // the tile workers, and the clean picture of the note shown, read.
  if (HasView()) {
    if (KeepNotePicture && !FTiles) FTiles = std::make_unique<TNoteTiles43>();
    if (FDoc.Loaded)
      if (const auto pic = FDoc.NotePicture(FDoc.CurrNoteFile))
        if (const auto key = DecodeCleanPicture(*pic)) {
          // The view's eraser source just made shows that clean picture
          // when the eraser's source is it: the first jump onto this note
          // then keeps it rather than shrinking the same picture again.
          if (FViewBackShows.empty() && !FDoc.ViewBackBmp.Empty() && SamePixels(FClean, FDoc.BackBmp))
            FViewBackShows = *key;
        }
  }
  // The view half of a stroke in progress was laid out for the old view: it
  // is dropped and begun again from where the note half stands, so the
  // stroke goes on in the new view without a stray segment. The note half
  // stays: what was written is not lost from the note.
  for (auto& l : FLive) {
    if (!l) continue;
    l->HasBox = false;
    l->VSpline = TSpline{};
    l->VPath.Reset();
    l->Overlay.Points.clear();
    if (!HasView()) continue;
    const auto toView = [this](TGPPointF n) {
      const TPoint v = NoteToView(TPoint{Round43(n.X), Round43(n.Y)});
      return TGPPointF{static_cast<float>(v.X), static_cast<float>(v.Y)};
    };
    l->VEraseSlot = NoteToView(l->EraseSlot);
    if (l->Path.GetPointCount() > 0) {
      // A light pen: its path so far, in the new view's pixels.
      const auto pts = l->Path.GetPathPoints();
      for (std::size_t i = 0; i + 1 < pts.size(); i += 2) l->VPath.AddLine(toView(pts[i]), toView(pts[i + 1]));
      for (std::size_t i = 0; i < pts.size(); i += 2) {
        const TGPPointF v = toView(pts[i]);
        l->Overlay.Points.push_back(v);
        l->Widen(v.X, v.Y);
      }
      l->Overlay.Width = ViewWidthOf(l->OverlayNoteWidth);
    } else if (l->Brush && !l->Fed.empty()) {
      // The view's brush path walked again over the points fed so far.
      TPoint v = NoteToView(l->Fed.front());
      l->ViewBrush.Down(v.X, v.Y, ViewWidthOf(l->FirstWidth));
      l->Widen(static_cast<float>(v.X), static_cast<float>(v.Y));
      for (std::size_t i = 1; i < l->Fed.size() && i < l->FedPress.size(); ++i) {
        v = NoteToView(l->Fed[i]);
        (void)l->ViewBrush.Move(v.X, v.Y, ViewWidthOf(l->FedPress[i]));
        l->Widen(static_cast<float>(v.X), static_cast<float>(v.Y));
      }
    } else if (!l->Fed.empty()) {
      // The view spline fed the stroke's points again, as if drawn in this view from the start.
      TPoint v = NoteToView(l->Fed.front());
      l->VSpline.Down_Pen(v.X, v.Y);
      l->VPrev = TGPPointF{static_cast<float>(v.X), static_cast<float>(v.Y)};
      l->Widen(l->VPrev.X, l->VPrev.Y);
      for (std::size_t i = 1; i < l->Fed.size(); ++i) {
        v = NoteToView(l->Fed[i]);
        l->VPrev = l->VSpline.Move_Pen(v.X, v.Y);
        l->Widen(static_cast<float>(v.X), static_cast<float>(v.Y));
      }
    }
  }
}

void TPlayer43::RecreateViewBmp() { RecreateView({}); }

namespace {
// bmp at w x h in the colour outside r, where a stretched picture then
// covers r; its memory is used again when the size is the same.
void ViewCanvas(TBitmap32& bmp, int w, int h, const TRect& r, TColor32 color, bool covered) {
  if (bmp.Width() != w || bmp.Height() != h) bmp.SetSize(w, h);
  if (!covered) {
    bmp.Clear(color);
    return;
  }
  const int l = std::clamp(r.Left, 0, w), t = std::clamp(r.Top, 0, h);
  const int rt = std::clamp(r.Right, l, w), b = std::clamp(r.Bottom, t, h);
  bmp.FillRectS(0, 0, w, t, color);
  bmp.FillRectS(0, b, w, h, color);
  bmp.FillRectS(0, t, l, b, color);
  bmp.FillRectS(rt, t, w, b, color);
}
}  // namespace

void TPlayer43::RecreateView(const std::u16string& backKey) {
  const int W = FDoc.NoteBmp.Width(), H = FDoc.NoteBmp.Height();
  if (FViewWidth <= 0 || FViewHeight <= 0 || W <= 0 || H <= 0) {
    FDoc.ViewBmp.SetSize(0, 0);
    FDoc.ViewBackBmp.SetSize(0, 0);
    FDoc.DrawRect = {};
    FViewBackShows.clear();
    return;
  }
  const player::TViewLayout layout = player::LayOutView(FViewWidth, FViewHeight, W, H);
  const TRect r = layout.DrawRect;
  const int vw = layout.Width, vh = layout.Height;
  // The stretched note covers DrawRect whole (it is copied, not blended).
  const bool covers = r.Width() > 0 && r.Height() > 0;
  const bool sameLayout = FDoc.DrawRect == r && FDoc.ViewBackBmp.Width() == vw && FDoc.ViewBackBmp.Height() == vh;
  FDoc.DrawRect = r;
  ViewCanvas(FDoc.ViewBmp, vw, vh, r, FDoc.NoteColor, covers);
  FDoc.NoteBmp.StretchDrawTo(FDoc.ViewBmp, r.Left, r.Top, r.Width(), r.Height());
  // The eraser's source in the view is made again only when the note's
  // changed: a jump on the same clean note keeps it.
  if (backKey.empty() || backKey != FViewBackShows || !sameLayout) {
    ViewCanvas(FDoc.ViewBackBmp, vw, vh, r, FDoc.NoteColor, covers && !FDoc.BackBmp.Empty());
    if (!FDoc.BackBmp.Empty()) FDoc.BackBmp.StretchDrawTo(FDoc.ViewBackBmp, r.Left, r.Top, r.Width(), r.Height());
  }
  FViewBackShows = backKey;
  ViewChangedWhole();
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
  SyncEpoch();
  FStepBusy[t] = true;
  // The lesson as it happened: a master the drawing order moved keeps its moment.
  const auto& masters = FDoc.PlayOrder(t);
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
    ViewChangedWhole();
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
  const auto& masters = FDoc.PlayOrder(0);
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
    FEpoch = FDoc.ReplayEpoch;
    ResetBackForNote(M.MediaPos);
    RecreateViewBmp();
  }
  ++cursor;
}

void TPlayer43::ResetBackForNote(double pos) {
  const auto pic = FDoc.NotePicture(FDoc.CurrNoteFile);
  TBitmap32 clean;
  if (!pic || !clean.LoadFromFile(*pic)) {
    // No picture: the note shows its plain background, and so does the eraser.
    clean.SetSize(FDoc.NoteWidth, FDoc.NoteHeight);
    clean.Clear(FDoc.NoteColor);
  }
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
  // The view shows the redrawn note however the redraw ends.
  struct TRefresh {
    TPlayer43& p;
    ~TRefresh() { p.RecreateViewBmp(); }
  } refresh{*this};
  FLastRedraw = {};
  if (M.TouchIndex == 0) {
    if (auto pic = FDoc.NotePicture(FDoc.CurrNoteFile)) {
      if (KeepNotePicture && SnapshotThroughTiles(M, *pic)) return;
      if (!FDoc.NoteBmp.LoadFromFile(*pic)) WriteTrace(u"PlayStep43: the note picture cannot be read");
    }
  }
  for (const TModifyEvent* E : FDoc.ModifyEventsAt(M.MediaPos)) {
    const int k = static_cast<int>(E->Kind);
    if (k < 2 || k > 11) continue;
    if (const TEventDetail* D = FDoc.FindModifiedDetail(*E))
      DrawModifiedObject43(FDoc, FDoc.NoteBmp, E->Kind, *D, *E, M, &FDoc.BackBmp);
  }
}

bool TPlayer43::SnapshotThroughTiles(const TEventMaster& M, const fs::path& picture) {
  std::vector<TNoteStep43> steps;
  for (const TModifyEvent* E : FDoc.ModifyEventsAt(M.MediaPos)) {
    const int k = static_cast<int>(E->Kind);
    if (k < 2 || k > 11) continue;
    // An image becomes the eraser's source: such a snapshot is drawn whole.
    if (E->Kind == TEventKind::ekImage) return false;
    if (const TEventDetail* D = FDoc.FindModifiedDetail(*E)) {
      if (D->Deleted && M.MediaPos == -1.0f) continue;
      steps.push_back({&M, E, D, TContents43::TrackOf(M.TouchIndex)});
    }
  }
  return RedrawSteps(steps, picture, false);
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
  if (HasView() && IsShapeKind43(M.Kind)) DrawShapeLive(M, *D);
  return true;
}

void TPlayer43::DrawShapeLive(const TEventMaster& M, const TEventDetail& D) {
  const int W = FDoc.NoteBmp.Width(), H = FDoc.NoteBmp.Height();
  const TRect& r = FDoc.DrawRect;
  // The view draws the shape in note pixels through a transform onto
  // DrawRect, so its heads and widths are those of the note, scaled.
  {
    TGPGraphics G(FDoc.ViewBmp);
    G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
    G.TranslateTransform(static_cast<float>(r.Left), static_cast<float>(r.Top));
    G.ScaleTransform(static_cast<float>(r.Width()) / W, static_cast<float>(r.Height()) / H);
    DrawShape43(FDoc, G, D, M.Kind, M.StrData, W, H, true);
  }
  // An image becomes background that the eraser restores.
  if (M.Kind == TEventKind::ekImage) {
    FDoc.ViewBackBmp.Assign(FDoc.ViewBmp);
    FViewBackShows.clear();
  }
  const TGPRectF R = ScaleMyRect(W, H, D.OriginRF, D.NoteWidth, D.NoteHeight);
  const TPoint s = ScaleMyPoint(W, H, D.osP, D.NoteWidth, D.NoteHeight);
  const TPoint e = ScaleMyPoint(W, H, D.oeP, D.NoteWidth, D.NoteHeight);
  const bool line = M.Kind == TEventKind::ekLine || M.Kind == TEventKind::ekEArrow || M.Kind == TEventKind::ekBArrow;
  float l, tp, rt, b;
  if (line) {
    l = std::min(s.X, e.X), tp = std::min(s.Y, e.Y), rt = std::max(s.X, e.X), b = std::max(s.Y, e.Y);
  } else {
    l = std::min(R.X, R.X + R.Width), tp = std::min(R.Y, R.Y + R.Height);
    rt = std::max(R.X, R.X + R.Width), b = std::max(R.Y, R.Y + R.Height);
  }
  const float kx = static_cast<float>(r.Width()) / W, ky = static_cast<float>(r.Height()) / H;
  const float vl = r.Left + l * kx, vt = r.Top + tp * ky, vr = r.Left + rt * kx, vb = r.Top + b * ky;
  ScrollToDrawing(
      std::isfinite(vt) ? static_cast<int>(std::clamp(std::floor(static_cast<double>(vt)), -1e9, 1e9)) : 0);
  // Arrow heads reach out beside the line's end points.
  const float reach = ViewWidthOf(D.PenWidth) + (line ? std::max(kArrowLength, kArrowWidth) * kx : 0.0f);
  AddDirty(vl, vt, vr, vb, reach);
}

bool TPlayer43::DrawStrokeStep(const TEventMaster& M, const TEventDetail& D, int t) {
  auto& pts = FDoc.FreePenLists[t];
  const double P = FClock.Position();
  int found = -1;
  bool pending = false;
  // The stroke's first point not drawn yet at or after the cursor, through
  // the track's index: other objects' points are never walked over.
  const std::vector<int>& mine = FDoc.PenPositionsOf(t, D.EventID);
  for (auto it = std::lower_bound(mine.begin(), mine.end(), std::max(FDoc.FreePenCursor[t], 0));
       it != mine.end(); ++it) {
    const TPenPoint43& p = *pts[static_cast<std::size_t>(*it)];
    if (p.Drawed) continue;
    pending = true;
    if (Due(p.MediaPos, P)) found = *it;
    break;
  }
  if (!pending) {
    // The stroke has no point left (none at all, or its up point was lost): it is over.
    if (FLive[t]) {
      Trace(t, u"a stroke without an up point is closed");
      const TLive& l = *FLive[t];
      if (!l.Overlay.Points.empty() && l.HasBox) AddDirty(l.BoxL, l.BoxT, l.BoxR, l.BoxB, l.Overlay.Width);
    }
    FLive[t].reset();
    return true;
  }
  if (found < 0) return false;
  TPenPoint43& p = *pts[found];
  FDoc.MarkPenDrawn(t, found);
  FDoc.FreePenCursor[t] = found;

  TBitmap32& bmp = FDoc.NoteBmp;
  const int W = bmp.Width(), H = bmp.Height();
  const bool view = HasView();
  const TPoint n = ScaleMyPoint(W, H, p.oP, D.NoteWidth, D.NoteHeight);
  const TGPPointF nf{static_cast<float>(n.X), static_cast<float>(n.Y)};
  const TPoint v = view ? NoteToView(n) : TPoint{};
  const TGPPointF vf{static_cast<float>(v.X), static_cast<float>(v.Y)};
  const bool tablet = M.Kind == TEventKind::ekBrush && D.isTablet;
  const bool light = M.Kind == TEventKind::ekFree && D.Transparent != 255;
  const bool up = p.MouseAction == TMouseBtn::mobUp;
  if (tablet) {
    // Pressure dabs cannot be laid one point at a time: the stroke lands whole at its up point.
    if (!up) return false;
    DrawEvent43(FDoc, bmp, M, true, &FDoc.BackBmp);
    if (view) RecreateViewBmp();
    return true;
  }
  const float wv = ViewWidthOf(M.Kind == TEventKind::ekBrush ? p.Press : D.PenWidth);
  if (p.MouseAction == TMouseBtn::mobDown || !FLive[t]) {
    FLive[t] = std::make_unique<TLive>();
    TLive& live = *FLive[t];
    live.Open = true;
    live.Widen(vf.X, vf.Y);
    if (view) ScrollToDrawing(v.Y);
    if (light) {
      live.Path.AddLine(nf, nf);
      live.Overlay.Color = ColorRefToARGB(D.PenColor, 127);
      live.OverlayNoteWidth = static_cast<float>(D.PenWidth);
      if (view) {
        live.VPath.AddLine(vf, vf);
        live.Overlay.Width = ViewWidthOf(D.PenWidth);
        live.Overlay.Points.push_back(vf);
        AddDirty(vf.X, vf.Y, vf.X, vf.Y, live.Overlay.Width);
      }
    } else {
      live.Spline.Down_Pen(n.X, n.Y);
      live.Fed.push_back(n);
      live.Prev = nf;
      if (view) {
        live.VSpline.Down_Pen(v.X, v.Y);
        live.VPrev = vf;
      }
      if (M.Kind == TEventKind::ekBrush) {
        live.Brush = true;
        live.FirstWidth = TBrushPath::FirstWidth(D.PenWidth);
        live.FedPress.push_back(0);
        live.NoteBrush.Down(n.X, n.Y, live.FirstWidth);
        if (view) live.ViewBrush.Down(v.X, v.Y, ViewWidthOf(live.FirstWidth));
      }
    }
    if (p.MouseAction == TMouseBtn::mobDown) return false;
  }
  TLive& live = *FLive[t];
  live.Widen(vf.X, vf.Y);
  const auto makePen = [&](float width) {
    auto pen = std::make_unique<TGPPen>(DetailColor43(D), width);
    pen->SetStartCap(TLineCap::LineCapRound);
    pen->SetEndCap(TLineCap::LineCapRound);
    pen->SetLineJoin(TLineJoin::LineJoinRound);
    return pen;
  };
  const float wn = M.Kind == TEventKind::ekBrush ? static_cast<float>(p.Press) : static_cast<float>(D.PenWidth);
  if (light) {
    // Drawn once at the up point, so overlapping segments do not darken;
    // until then the paint event shows it from the overlay.
    live.Path.AddLine(nf, nf);
    if (view) {
      live.VPath.AddLine(vf, vf);
      if (!live.Overlay.Points.empty()) {
        const TGPPointF a = live.Overlay.Points.back();
        AddDirty(std::min(a.X, vf.X), std::min(a.Y, vf.Y), std::max(a.X, vf.X), std::max(a.Y, vf.Y),
                 live.Overlay.Width);
      }
      live.Overlay.Points.push_back(vf);
    }
    if (up) {
      const auto pathDot = [&](TBitmap32& target, const TGPGraphicsPath& path, TGPPointF at, float w) {
        TGPGraphics G(target);
        G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        const auto all = path.GetPathPoints();
        if (all.size() == 2 && all[0] == all[1]) {
          TGPSolidBrush brush(DetailColor43(D));
          G.FillEllipse(brush, at.X - w / 2, at.Y - w / 2, w, w);
        } else {
          G.DrawPath(*makePen(w), path);
        }
      };
      pathDot(bmp, live.Path, nf, static_cast<float>(D.PenWidth));
      if (view) {
        pathDot(FDoc.ViewBmp, live.VPath, vf, ViewWidthOf(D.PenWidth));
        live.Overlay.Points.clear();
        AddDirty(live.BoxL, live.BoxT, live.BoxR, live.BoxB, ViewWidthOf(D.PenWidth));
      }
    }
  } else if (live.Brush) {
    // As the board drew it: each segment to the smoothed point at the width
    // of the move before; the up point adds nothing.
    if (!up) {
      live.Fed.push_back(n);
      live.FedPress.push_back(p.Press);
      const TBrushSegment seg = live.NoteBrush.Move(n.X, n.Y, p.Press);
      TGPGraphics G(bmp);
      G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
      G.DrawLine(*makePen(seg.Width), static_cast<float>(seg.From.X), static_cast<float>(seg.From.Y),
                 static_cast<float>(seg.To.X), static_cast<float>(seg.To.Y));
      if (view) {
        const TBrushSegment vs = live.ViewBrush.Move(v.X, v.Y, ViewWidthOf(p.Press));
        TGPGraphics VG(FDoc.ViewBmp);
        VG.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        VG.DrawLine(*makePen(vs.Width), static_cast<float>(vs.From.X), static_cast<float>(vs.From.Y),
                    static_cast<float>(vs.To.X), static_cast<float>(vs.To.Y));
        live.Widen(static_cast<float>(vs.To.X), static_cast<float>(vs.To.Y));
        AddDirty(live.BoxL, live.BoxT, live.BoxR, live.BoxB, std::max(vs.Width, ViewWidthOf(p.Press)));
      }
    }
  } else {
    {
      TGPGraphics G(bmp);
      G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
      const TGPPointF sm = up ? live.Spline.Up_Pen(n.X, n.Y) : live.Spline.Move_Pen(n.X, n.Y);
      if (!up) live.Fed.push_back(n);
      G.DrawLine(*makePen(wn), live.Prev.X, live.Prev.Y, sm.X, sm.Y);
      live.Prev = sm;
    }
    if (view) {
      TGPGraphics G(FDoc.ViewBmp);
      G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
      const TGPPointF sm = up ? live.VSpline.Up_Pen(v.X, v.Y) : live.VSpline.Move_Pen(v.X, v.Y);
      G.DrawLine(*makePen(wv), live.VPrev.X, live.VPrev.Y, sm.X, sm.Y);
      live.VPrev = sm;
      live.Widen(sm.X, sm.Y);
      AddDirty(live.BoxL, live.BoxT, live.BoxR, live.BoxB, wv);
    }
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
  const std::vector<int>& mine = FDoc.ErasePositionsOf(t, D.EventID);
  for (auto it = std::lower_bound(mine.begin(), mine.end(), std::max(FDoc.EraseCursor[t], 0));
       it != mine.end(); ++it) {
    const TErasePoint43& p = *pts[static_cast<std::size_t>(*it)];
    if (p.Drawed) continue;
    pending = true;
    if (Due(p.MediaPos, P)) found = *it;
    break;
  }
  if (!pending) {
    FLive[t].reset();
    return true;
  }
  if (found < 0) return false;
  TErasePoint43& p = *pts[found];
  FDoc.MarkEraseDrawn(t, found);
  FDoc.EraseCursor[t] = found;
  TBitmap32& bmp = FDoc.NoteBmp;
  const bool view = HasView();
  const TPoint n = ScaleMyPoint(bmp.Width(), bmp.Height(), p.oP, D.NoteWidth, D.NoteHeight);
  const TPoint v = view ? NoteToView(n) : TPoint{};
  if (p.MouseAction == TMouseBtn::mobDown || !FLive[t]) {
    FLive[t] = std::make_unique<TLive>();
    FLive[t]->EraseSlot = n;
    FLive[t]->VEraseSlot = v;
    return false;
  }
  if (p.MouseAction == TMouseBtn::mobMove) {
    EraseLineTo43(n.X, n.Y, D.PenWidth, D.PenWidth, &FDoc.BackBmp, &bmp, FLive[t]->EraseSlot);
    if (view) {
      // The square at view size: the note's eraser scaled like everything else in DrawRect.
      const int W = std::max(bmp.Width(), 1), H = std::max(bmp.Height(), 1);
      const int wv = std::max(Round43(static_cast<double>(D.PenWidth) * FDoc.DrawRect.Width() / W), 1);
      const int hv = std::max(Round43(static_cast<double>(D.PenWidth) * FDoc.DrawRect.Height() / H), 1);
      const TPoint from = FLive[t]->VEraseSlot;
      EraseLineTo43(v.X, v.Y, wv, hv, &FDoc.ViewBackBmp, &FDoc.ViewBmp, FLive[t]->VEraseSlot);
      AddDirty(static_cast<float>(std::min(from.X, v.X)), static_cast<float>(std::min(from.Y, v.Y)),
               static_cast<float>(std::max(from.X, v.X)), static_cast<float>(std::max(from.Y, v.Y)),
               static_cast<float>(std::max(wv, hv)));
    }
  }
  if (p.MouseAction == TMouseBtn::mobUp) {
    FLive[t].reset();
    return true;
  }
  return false;
}

// The note at P (that of the last master of track 0 at or before it) is
// made current, and work gets its clean picture, or the plain note colour
// when the picture cannot be read. The picture's path comes back.
std::optional<std::filesystem::path> TPlayer43::SelectNoteAt(double P) {
  const TEventMaster* last = FDoc.LastMasterAtOrBefore(P);
  if (last && IsPlainName43(last->NoteName)) {
    const std::u16string file = last->NoteName + u".jpg";
    FDoc.CurrNoteFile = file;
    FDoc.CurrNoteIndex = FDoc.NoteIndexOf(file);
  }
  return FDoc.NotePicture(FDoc.CurrNoteFile);
}

std::optional<std::filesystem::path> TPlayer43::ShowCleanNoteAt(double P, TBitmap32& work) {
  auto pic = SelectNoteAt(P);
  if (!pic || !LoadCleanPicture(*pic, work)) {
    work.SetSize(FDoc.NoteWidth, FDoc.NoteHeight);
    work.Clear(FDoc.NoteColor);
  }
  return pic;
}

namespace {
// The pixels of an opaque or premultiplied picture into bmp, whose memory is
// used again when the size is the same: a full-size note is not mapped and
// faulted in afresh for every copy.
void CopyPicture(const QImage& src, TBitmap32& bmp) {
  const int w = src.width(), h = src.height();
  if (bmp.Width() != w || bmp.Height() != h) bmp.SetSize(w, h);
  bmp.DrawMode = TDrawMode::dmOpaque;
  bmp.MasterAlpha = 255;
  std::uint32_t* dst = bmp.Bits();
  if (!dst) return;
  const std::ptrdiff_t stride = bmp.Stride();
  const bool opaque = src.format() == QImage::Format_RGB32;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
    std::uint32_t* out = dst + y * stride;
    if (opaque) {
      // The unused byte of an opaque pixel is full alpha in the bitmap.
      for (int x = 0; x < w; ++x) out[x] = row[x] | 0xFF000000u;
    } else {
      std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
    }
  }
}

// CopyPicture into note and, when given, back as well, a band of rows on
// each worker: the two full-size copies of a jump are not made one after
// the other on one thread.
void CopyPictures(const QImage& src, TBitmap32& note, TBitmap32* back, TTileWorkers& workers) {
  const int w = src.width(), h = src.height();
  for (TBitmap32* bmp : {&note, back}) {
    if (!bmp) continue;
    if (bmp->Width() != w || bmp->Height() != h) bmp->SetSize(w, h);
    bmp->DrawMode = TDrawMode::dmOpaque;
    bmp->MasterAlpha = 255;
  }
  std::uint32_t* const outs[2] = {note.Bits(), back ? back->Bits() : nullptr};
  const std::ptrdiff_t strides[2] = {note.Stride(), back ? back->Stride() : 0};
  if (!outs[0] || (back && !outs[1])) return;
  const bool opaque = src.format() == QImage::Format_RGB32;
  constexpr int kRows = 64;
  const std::size_t bands = static_cast<std::size_t>((h + kRows - 1) / kRows);
  workers.Run(bands, [&](std::size_t band, int /*worker*/) {
    const int top = static_cast<int>(band) * kRows, bottom = std::min(h, top + kRows);
    for (int y = top; y < bottom; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
      for (int k = 0; k < 2; ++k) {
        std::uint32_t* out = outs[k];
        if (!out) continue;
        out += y * strides[k];
        if (opaque) {
          // The unused byte of an opaque pixel is full alpha in the bitmap.
          for (int x = 0; x < w; ++x) out[x] = row[x] | 0xFF000000u;
        } else {
          std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
        }
      }
    }
  });
}

// The same pixels as src in bmp, its memory used again when the size is the same.
void CopyBitmap(const TBitmap32& src, TBitmap32& bmp) {
  if (&src == &bmp) return;
  if (src.Empty()) {
    bmp.Assign(src);
    return;
  }
  const int w = src.Width(), h = src.Height();
  if (bmp.Width() != w || bmp.Height() != h) bmp.SetSize(w, h);
  bmp.DrawMode = src.DrawMode;
  bmp.MasterAlpha = src.MasterAlpha;
  const std::uint32_t* in = src.ConstBits();
  std::uint32_t* out = bmp.Bits();
  if (!in || !out) return;
  const std::ptrdiff_t si = src.Stride(), so = bmp.Stride();
  for (int y = 0; y < h; ++y) std::memcpy(out + y * so, in + y * si, static_cast<std::size_t>(w) * 4);
}
}  // namespace

std::optional<std::u16string> TPlayer43::DecodeCleanPicture(const fs::path& file) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    // A picture file beyond any note's size is not kept: it is read from
    // the file by the decoder alone, every time.
    constexpr std::streamoff kMaxKept = std::streamoff{64} << 20;
    if (size > kMaxKept) {
      FCleanBytes.clear();
      FCleanKey.clear();
      QImageReader reader(QString::fromStdU16String(file.u16string()));
      if (!reader.read(&FClean) || FClean.isNull()) {
        FClean = QImage();
        return std::nullopt;
      }
      if (FClean.format() != QImage::Format_RGB32 && FClean.format() != QImage::Format_ARGB32_Premultiplied)
        FClean = FClean.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return u"clean#" + platform::Utf8ToUtf16(std::to_string(++FCleanSerial));
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
  }
  if (!FClean.isNull() && !FCleanKey.empty() && bytes == FCleanBytes) return FCleanKey;
  FCleanBytes.clear();
  FCleanKey.clear();
  // Read as the bitmap's own loader reads (the file's type first, then
  // what the bytes say), into the memory of the picture kept before when
  // the size is the same.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  const std::string suffix = file.extension().string();
  QImageReader reader(&buffer, suffix.size() > 1 ? QByteArray(suffix.c_str() + 1).toLower() : QByteArray());
  if (!reader.read(&FClean) || FClean.isNull()) {
    FClean = QImage();
    return std::nullopt;
  }
  if (FClean.format() != QImage::Format_RGB32 && FClean.format() != QImage::Format_ARGB32_Premultiplied)
    FClean = FClean.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The key names the bytes, so that a picture read again after another
  // one (a note shown again) finds the tiles and the view's eraser source
  // it left.
  FCleanKey = u"clean:" + platform::Utf8ToUtf16(std::to_string(bytes.size()) + ":" +
                                                std::to_string(std::hash<std::string_view>{}(bytes)));
  FCleanBytes = std::move(bytes);
  return FCleanKey;
}

bool TPlayer43::LoadCleanPicture(const fs::path& file, TBitmap32& work) {
  if (!DecodeCleanPicture(file)) return false;
  CopyPicture(FClean, work);
  return true;
}

namespace {
// A master due on the current note by a jump, with its track.
using TDueMaster = TContents43::TNoteMaster43;

// The masters of every track on note `base` up to P, in the order of the
// media clock (tracks in order at equal times), so that a snapshot after an
// edit replaces what came before it on all tracks, as it did in play. The
// note's own list is cut at P: nothing of the rest of the lesson is walked.
std::span<const TDueMaster> DueMasters(const TContents43& doc, const std::u16string& base, double P) {
  const std::vector<TDueMaster>& all = doc.NoteMastersOf(base);
  if (std::isnan(P)) return {};
  const auto end =
      std::partition_point(all.begin(), all.end(), [P](const TDueMaster& d) { return d.M->MediaPos <= P; });
  return {all.data(), static_cast<std::size_t>(end - all.begin())};
}

// Every track's master cursor at P: the number of its masters at or before
// P; the pen, eraser and detail cursors start again.
void CursorsAt(TContents43& doc, double P) {
  for (int t = 0; t < kTrackCount; ++t) {
    doc.MasterCursor[t] = doc.MastersAtOrBefore(t, P);
    doc.DetailCursor[t] = doc.FreePenCursor[t] = doc.EraseCursor[t] = 0;
  }
}

// The points of an object drawn by a jump are not drawn again by the steps.
void MarkObjectDrawn(TContents43& doc, int track, uint16_t id) {
  for (int i : doc.PenPositionsOf(track, id)) doc.MarkPenDrawn(track, i);
  for (int i : doc.ErasePositionsOf(track, id)) doc.MarkEraseDrawn(track, i);
}

// How many steps from the first are pictures laid by their master.
std::size_t LeadingPictures(const std::vector<TNoteStep43>& steps) {
  std::size_t n = 0;
  while (n < steps.size() && !steps[n].E && steps[n].M->Kind == TEventKind::ekImage) ++n;
  return n;
}

// The note file's name without its extension, as masters name their note.
std::u16string NoteBase(const std::u16string& file) {
  return file.size() > 4 ? file.substr(0, file.size() - 4) : file;
}
}  // namespace

bool TPlayer43::TileBackground(const fs::path& file, const std::u16string& key) {
  if (!FTiles) FTiles = std::make_unique<TNoteTiles43>();
  if (key == FTiles->BackgroundKey() && !FTiles->Background().Empty()) return true;
  if (!LoadCleanPicture(file, FTiles->Background())) {
    FTiles->BackgroundChanged({});
    FTiles->Background().SetSize(0, 0);
    return false;
  }
  FTiles->BackgroundChanged(key);
  return true;
}

bool TPlayer43::RedrawSteps(const std::vector<TNoteStep43>& steps, const fs::path& picture, bool jump) {
  const auto key = DecodeCleanPicture(picture);
  if (!key) return false;
  // A redraw of another note than the tiles show would paint every tile,
  // which costs more than painting the note whole: it is painted whole, and
  // the next redraw on the same note makes its tiles.
  const std::u16string note = FDoc.CurrNoteFile + u"|" + *key;
  const bool tiled =
      (FTiles && FTiles->BackgroundKey() == *key && FTiles->Shows(FDoc.CurrNoteFile)) || FPaintedWhole == note;
  // Pictures laid first on the clean note are the eraser's source after a jump.
  const std::size_t pictures = jump ? LeadingPictures(steps) : 0;
  std::u16string backKey = *key;
  for (std::size_t i = 0; i < pictures; ++i)
    backKey += u"|" + platform::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(steps[i].M)));
  if (!tiled) {
    if (!FTiles) FTiles = std::make_unique<TNoteTiles43>();
    // The picture just read is laid into the note, and into the eraser's
    // source for a jump, a band of rows per worker.
    // Under pictures laid first, the eraser's source is made as they are
    // laid: the clean note is not copied into it first.
    CopyPictures(FClean, FDoc.NoteBmp, jump && pictures == 0 ? &FDoc.BackBmp : nullptr, FTiles->Workers());
    if (jump && pictures > 0) {
      if (FDoc.BackBmp.Width() != FDoc.NoteBmp.Width() || FDoc.BackBmp.Height() != FDoc.NoteBmp.Height())
        FDoc.BackBmp.SetSize(FDoc.NoteBmp.Width(), FDoc.NoteBmp.Height());
      FDoc.BackBmp.DrawMode = TDrawMode::dmOpaque;
      FDoc.BackBmp.MasterAlpha = 255;
    }
    // The steps are painted a band of rows per worker; one after the other
    // on this thread only when a step cannot be painted so.
    const int bands = PaintNoteStepsInBands43(FDoc, steps, FDoc.NoteBmp, FDoc.BackBmp, FTiles->Workers());
    if (bands == 0) PaintNoteSteps43(FDoc, steps, FDoc.NoteBmp, FDoc.BackBmp);
    FLastRedraw = {};
    FLastRedraw.Bands = bands;
    FPaintedWhole = note;
  } else {
    if (!TileBackground(picture, *key)) return false;
    FPaintedWhole.clear();
    const TTilePicture::TStats stats = FTiles->Render(FDoc, steps, FDoc.CurrNoteFile, FDoc.NoteBmp);
    FLastRedraw = {stats.TilesPainted, stats.ObjectsRecorded, stats.Objects, true};
    if (jump && pictures > 0) {
      if (FPicturesBackKey != backKey) {
        CopyBitmap(FTiles->Background(), FPicturesBack);
        for (std::size_t i = 0; i < pictures; ++i) DrawEvent43(FDoc, FPicturesBack, *steps[i].M, true, nullptr);
        FPicturesBackKey = backKey;
      }
      CopyBitmap(FPicturesBack, FDoc.BackBmp);
    } else if (jump) {
      CopyBitmap(FTiles->Background(), FDoc.BackBmp);
    }
  }
  if (jump) FBackKey = backKey;
  return true;
}

bool TPlayer43::JumpThroughTiles(double P) {
  const auto pic = SelectNoteAt(P);
  if (!pic) return false;
  // The same masters in the same order as the whole redraw below draws them.
  const std::span<const TDueMaster> due = DueMasters(FDoc, NoteBase(FDoc.CurrNoteFile), P);
  constexpr std::size_t kMaxSnapshotRedraws = std::size_t{1} << 20;
  std::size_t snapshotRedraws = 0;
  std::optional<float> laidSnapshot;
  std::vector<TNoteStep43> steps;
  for (const TDueMaster& d : due) {
    const TEventMaster& M = *d.M;
    const int k = static_cast<int>(M.Kind);
    if ((k >= 2 && k <= 11) || k == 31) {
      laidSnapshot.reset();
      // A picture becomes the eraser's source: through the tiles only
      // pictures laid before any other object, and no eraser after them.
      const bool picture = M.Kind == TEventKind::ekImage;
      if (picture && !std::all_of(steps.begin(), steps.end(), [](const TNoteStep43& s) {
            return !s.E && s.M->Kind == TEventKind::ekImage;
          }))
        return false;
      if (M.Kind == TEventKind::ekFreeEraser && LeadingPictures(steps) > 0) return false;
      const TEventDetail* D = FDoc.FindDetail(M);
      if (D && !D->Deleted) steps.push_back({&M, nullptr, D, d.Track});
    } else if (k >= 20 && k <= 24) {
      // A snapshot from the clean note: what was drawn before it is gone.
      const bool fresh = M.TouchIndex == 0;
      if (fresh && laidSnapshot == M.MediaPos) continue;
      laidSnapshot.reset();
      if (fresh) steps.clear();
      for (const TModifyEvent* E : FDoc.ModifyEventsAt(M.MediaPos)) {
        const int ek = static_cast<int>(E->Kind);
        if (ek < 2 || ek > 11) continue;
        if (++snapshotRedraws > kMaxSnapshotRedraws) break;
        if (E->Kind == TEventKind::ekImage) return false;
        if (const TEventDetail* D = FDoc.FindModifiedDetail(*E)) {
          if (D->Deleted && M.MediaPos == -1.0f) continue;
          steps.push_back({&M, E, D, d.Track});
        }
      }
      if (snapshotRedraws > kMaxSnapshotRedraws) {
        WriteTrace(u"JumpContents43: too many snapshot entries; the rest are left out");
        break;
      }
      if (fresh) laidSnapshot = M.MediaPos;
    }
  }
  if (!RedrawSteps(steps, *pic, true)) return false;
  CursorsAt(FDoc, P);
  for (const TDueMaster& d : due) {
    const int k = static_cast<int>(d.M->Kind);
    if ((k >= 2 && k <= 11) || k == 31) MarkObjectDrawn(FDoc, d.Track, d.M->EventID);
  }
  return true;
}

void TPlayer43::JumpContents() {
  DiscardLiveState();
  FDoc.ClearDrawnFlags();
  const double P = FClock.Position();
  FLastRedraw = {};
  if (KeepNotePicture && JumpThroughTiles(P)) {
    FDoc.ViewRefreshSkip = 2;
    // The eraser's source is the clean note the steps were painted over.
    RecreateView(FBackKey);
    return;
  }
  // The note is rebuilt in place: its memory and the eraser source's are
  // used again rather than mapped afresh for each jump.
  TBitmap32& work = FDoc.NoteBmp;
  const auto pic = ShowCleanNoteAt(P, work);
  CopyBitmap(work, FDoc.BackBmp);
  CursorsAt(FDoc, P);
  const std::span<const TDueMaster> due = DueMasters(FDoc, NoteBase(FDoc.CurrNoteFile), P);
  // A snapshot laid onto the freshly read note picture, met again before
  // anything else was drawn, would leave the same picture: it is laid once.
  // Beyond that, a jump redraws at most kMaxSnapshotRedraws snapshot
  // entries, so that a file of many snapshots of many objects cannot hold
  // the window for hours.
  constexpr std::size_t kMaxSnapshotRedraws = std::size_t{1} << 20;
  std::size_t snapshotRedraws = 0;
  std::optional<float> laidSnapshot;
  for (const TDueMaster& d : due) {
    const TEventMaster& M = *d.M;
    const int k = static_cast<int>(M.Kind);
    try {
      if ((k >= 2 && k <= 11) || k == 31) {
        laidSnapshot.reset();
        DrawEvent43(FDoc, work, M, true, &FDoc.BackBmp);
        MarkObjectDrawn(FDoc, d.Track, M.EventID);
      } else if (k >= 20 && k <= 24) {
        const bool fresh = M.TouchIndex == 0 && pic;
        if (fresh && laidSnapshot == M.MediaPos) continue;
        laidSnapshot.reset();
        if (fresh && !LoadCleanPicture(*pic, work)) WriteTrace(u"JumpContents43: the note picture cannot be read");
        for (const TModifyEvent* E : FDoc.ModifyEventsAt(M.MediaPos)) {
          const int ek = static_cast<int>(E->Kind);
          if (ek < 2 || ek > 11) continue;
          if (++snapshotRedraws > kMaxSnapshotRedraws) break;
          if (const TEventDetail* D = FDoc.FindModifiedDetail(*E))
            DrawModifiedObject43(FDoc, work, E->Kind, *D, *E, M, &FDoc.BackBmp);
        }
        if (snapshotRedraws > kMaxSnapshotRedraws) {
          WriteTrace(u"JumpContents43: too many snapshot entries; the rest are left out");
          break;
        }
        if (fresh) laidSnapshot = M.MediaPos;
      }
    } catch (const std::exception& e) {
      WriteTrace(u"JumpContents43: " + platform::Utf8ToUtf16(e.what()));
    }
  }
  FDoc.ViewRefreshSkip = 2;
  RecreateViewBmp();
}

void TPlayer43::JumpContentsSimulate() {
  DiscardLiveState();
  FDoc.ClearDrawnFlags();
  const double P = FClock.Position();
  // The note shown and the note named current must agree: the next note
  // change keeps the shown picture in the cache under the current name.
  ShowCleanNoteAt(P, FDoc.NoteBmp);
  for (int t = 0; t < kTrackCount; ++t) FDoc.MasterCursor[t] = FDoc.MastersAtOrBefore(t, P);
  CopyBitmap(FDoc.NoteBmp, FDoc.BackBmp);
  RecreateViewBmp();
}

void TPlayer43::ResetPlay() {
  DiscardLiveState();
  if (FTiles) FTiles->Clear();
  FDoc.ResetPlay();
  FEpoch = FDoc.ReplayEpoch;
  RecreateViewBmp();
}

void TPlayer43::Close() {
  DiscardLiveState();
  // The tile picture and its threads go with the document.
  FTiles.reset();
  FDoc.Clear();
  FEpoch = FDoc.ReplayEpoch;
  FDoc.NoteBmp.SetSize(0, 0);
  FDoc.BackBmp.SetSize(0, 0);
  RecreateViewBmp();
  FChanges = {};
  FChanges.Whole = true;
}

}  // namespace veltra::player43
