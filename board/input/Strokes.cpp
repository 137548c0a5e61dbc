// The per-slot drawing engine: free pen and smart-figure strokes through the
// slot's smoothing pen (or, for the light pen, straight onto the screen),
// the brush with tablet or simulated pressure, figures with a rubber band,
// and the records every stroke appends to its slot's lists.
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/canvas/StrokeMath.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"
#include "shared/uMath.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"

namespace veltra {

using platform::TGPGraphics;
using platform::TGPGraphicsPath;
using platform::TGPPen;

namespace {

// Pixels the light pen adds to the chosen width: a width of 10 is drawn 15 wide. The recorded
// width and the width on the screen both take it from here, so a changed value reaches both.
constexpr int kLightExtraWidth = 5;
constexpr int kTabletPacketBuffer = 32;
// Limit in page pixels below which a line or arrow is dropped. Both axes must be within it, so an
// extent of 10 by 10 is dropped and one of 11 by 0 is kept.
constexpr int kShortFigure = 10;

// Guards the per-slot arrays. The down, move and up methods test it before they index; the record
// and refresh helpers do not, and rely on their callers having done so.
bool ValidSlot(int Slot) {
  return Slot >= 0 && Slot < kPointerSlots;
}

platform::TColor32 Argb(uint8_t alpha, TColor c) {
  return MakeColorARGB(alpha, GetColorRed(c), GetColorGreen(c), GetColorBlue(c));
}

TGPPointF F(TPoint p) {
  return TGPPointF{static_cast<float>(p.X), static_cast<float>(p.Y)};
}

}  // namespace

// ---------------------------------------------------------------- drawing objects

void TPenInput::BindDrawingObjects(platform::TBitmap32& Page) {
  // Graphics and pen of a slot are made anew together, both on the same page bitmap. The pen later
  // gets the graphics as a raw pointer, so the two must stay paired and the graphics must outlive
  // the stroke that uses them.
  for (int i = 0; i < kSlots; ++i) {
    SlotGraphics[i] = std::make_unique<platform::TGPGraphics>(Page);
    SlotGraphics[i]->SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    SmoothPens[i] = std::make_unique<TSmoothPen>(TSmoothPenVariant::Board);
    SmoothPens[i]->AppHandle = Board.Handle();
    SmoothPens[i]->SetCanvas(Page);
    Splines[i] = std::make_unique<TSpline>();
  }
}

bool TPenInput::InkLive() const {
  // Begun is set by the pen, brush and figure downs and cleared by their ups or by a refused
  // stroke, so this covers every kind of stroke in every slot.
  return std::any_of(Strokes.begin(), Strokes.end(), [](const TSlotStroke& s) { return s.Begun; });
}

// ---------------------------------------------------------------- records

TColor TPenInput::StrokeColor(int Slot, TColor Color) {
  // With pen colour 16 the passed colour is ignored. The replacement was picked at the slot's
  // down, so the record and the drawing of one stroke agree even when a new choice would by now
  // give another colour.
  return AppInfo.PenColor == 16 ? Strokes[Slot].AutoColor : Color;
}

// Must come first in a stroke's records, because the detail and the pen points copy the event id
// from the last master in the slot's list. On false nothing was appended, and the caller must not
// append a detail or points.
bool TPenInput::AppendStrokeMaster(TEventKind Kind, int Slot) {
  TFormWidgets& W = Board.Widgets();
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = Kind;
  // CurrNote counts from 1, hence the minus one for the list. Outside 1 to the list's size the
  // name keeps its default.
  if (Board.CurrNote() >= 1 && static_cast<std::size_t>(Board.CurrNote()) <= NoteFileList.size())
    EM->NoteName = RecordName(NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1]);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = kNoStrData;
  // The new master is not in the list yet, so when the slot has no id left it is simply freed and
  // the list stays as it was.
  const std::optional<uint16_t> id = NextEventID(Slot);
  if (!id) {
    Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return false;
  }
  EM->EventID = *id;
  EM->Scale = static_cast<float>(Board.BGScale());
  EM->VScroll = W.ScrollBox1 ? static_cast<uint16_t>(W.ScrollBox1->verticalScrollBar()->value()) : 0;
  EM->HScroll =
      W.ScrollBox1 ? static_cast<uint16_t>(W.ScrollBox1->horizontalScrollBar()->value()) : 0;
  EM->TouchIndex = static_cast<uint8_t>(Slot);
  MasterLists[Slot].push_back(std::move(EM));
  // Also while recording: the lesson's strokes belong to the project too,
  // and the contents file does not save it.
  Board.SetModified();
  return true;
}

TEventDetail& TPenInput::AppendStrokeDetail(int Slot, TColor Color, int Width, uint8_t Transparent) {
  auto D = std::make_unique<TEventDetail>();
  // Needs a master in the slot's list; this is not tested here, so call it only after
  // AppendStrokeMaster has returned true.
  D->EventID = MasterLists[Slot].back()->EventID;
  D->PenColor = Color;
  D->PenWidth = static_cast<int16_t>(Width);
  D->Angle = 0;
  D->Deleted = false;
  D->Transparent = Transparent;
  // The page size at the time of drawing is kept with the coordinates, which is what ScaleMyPoint
  // and ScaleMyRect are given when the record is drawn on a page. Without a page both are 0.
  D->NoteWidth = Board.PageView().MemBMP ? static_cast<uint16_t>(Board.PageView().MemBMP->Width()) : 0;
  D->NoteHeight = Board.PageView().MemBMP ? static_cast<uint16_t>(Board.PageView().MemBMP->Height()) : 0;
  DetailLists[Slot].push_back(std::move(D));
  // The reference is to the record itself, which the list owns by pointer, so it survives growth
  // of the list but not removal of the record.
  return *DetailLists[Slot].back();
}

void TPenInput::AppendPenPoint(int Slot, TMouseBtn Action, float Press, int X, int Y, bool Throttle) {
  // Strokes without a record, such as a smart figure drawn in an unused slot, may have no master
  // to belong to.
  if (MasterLists[Slot].empty()) return;
  // Only moves are thinned out. Downs and ups pass false for Throttle, so both ends of a stroke
  // are recorded even when they share a millisecond with another point.
  auto& points = FreePenLists[Slot];
  // While recording, one move point per millisecond of media time.
  if (Throttle && Board.FRecState == TRecState::rcRecording && !points.empty() &&
      SameMediaMillisecond(points.back().MediaPos, CurrMediaPos))
    return;
  TFreePenPoints& P = points.emplace_back();
  P.EventID = MasterLists[Slot].back()->EventID;
  P.MediaPos = static_cast<float>(CurrMediaPos);
  P.MouseAction = Action;
  P.Press = Press;
  // Both positions start out the same, as msP and osP do in the detail.
  P.oP = TMyPoint{X, Y};
  P.mP = TMyPoint{X, Y};
}

void TPenInput::CompleteDetail(int Slot, TPoint From, TPoint To, bool WithCorners) {
  // Writes the geometry into the slot's newest detail. The bounds come from the stroke's Min and
  // Max, not from From and To, so these must be final before the call.
  if (DetailLists[Slot].empty() || !DetailLists[Slot].back()) return;
  TEventDetail& D = *DetailLists[Slot].back();
  const TSlotStroke& s = Strokes[Slot];
  D.osP = TMyPoint{From.X, From.Y};
  D.oeP = TMyPoint{To.X, To.Y};
  D.msP = D.osP;
  D.meP = D.oeP;
  // A flat stroke still gets a rectangle with an area: a line from (10, 50) to (90, 50) is 80 wide
  // and 0 high, and is stored as 80 by 1.
  const auto side = [](int v) { return static_cast<uint16_t>(v == 0 ? 1 : v); };
  D.OriginRF = TMyRect{s.Min.X, s.Min.Y, side(s.Max.X - s.Min.X), side(s.Max.Y - s.Min.Y)};
  D.BoundRF = D.OriginRF;
  TDocumentEdits::Object(D);
  if (WithCorners) {
    // The corners go round from top left over top right and bottom right to bottom left. A bound
    // at (10, 50) of 80 by 1 gives (10, 50), (90, 50), (90, 51), (10, 51).
    const float x = static_cast<float>(D.BoundRF.X), y = static_cast<float>(D.BoundRF.Y);
    const float r = x + D.BoundRF.Width, b = y + D.BoundRF.Height;
    D.mRPts = {TGPPointF{x, y}, TGPPointF{r, y}, TGPPointF{r, b}, TGPPointF{x, b}};
  }
}

void TPenInput::GrowStroke(int Slot, int X, int Y) {
  // The bounds only widen, starting from the single point the down stored: Min and Max at (40, 40)
  // and a new point (30, 60) give (30, 40) and (40, 60).
  TSlotStroke& s = Strokes[Slot];
  s.Min = TPoint{std::min(s.Min.X, X), std::min(s.Min.Y, Y)};
  s.Max = TPoint{std::max(s.Max.X, X), std::max(s.Max.Y, Y)};
}

void TPenInput::RefreshStroke(int Slot) {
  TSlotStroke& s = Strokes[Slot];
  // Without a fresh segment from ShowSegment the rectangle of the whole stroke is refreshed.
  // Finished figures take this way, since they have no segments.
  if (!s.SegmentShown || !Board.Widgets().pb || !Board.PageView().MemBMP) {
    Board.PageView().RefreshRect(StrokeRefreshRect(s.Min, s.Max, Board.BGScale()));
    return;
  }
  // A move: only what its segment painted goes to the screen. The page
  // number and selection frames stand over the page and are drawn again
  // only when the new ink reaches under them.
  s.SegmentShown = false;
  Board.PageView().ShowSegment(QRect(QPoint(s.SegLeft, s.SegTop), QPoint(s.SegRight, s.SegBottom)));
}

void TPenInput::ShowSegment(int Slot, std::span<const TGPPointF> Points, double Reach) {
  TSlotStroke& s = Strokes[Slot];
  // Finds the box around the points, widens it by how far the ink reaches from them, and leaves it
  // in the slot for RefreshStroke. With no points nothing is marked or refreshed.
  if (Points.empty()) return;
  double l = Points[0].X, t = Points[0].Y, r = l, b = t;
  for (const TGPPointF& p : Points) {
    l = std::min<double>(l, p.X);
    t = std::min<double>(t, p.Y);
    r = std::max<double>(r, p.X);
    b = std::max<double>(b, p.Y);
  }
  // Anti-aliasing and the pixel grid add a pixel or two beyond the pen.
  Reach = std::clamp(Reach, 0.0, 4096.0) + 3;
  // Rounded outwards so that no partly covered pixel is lost. Points (10, 20) and (14, 26) with a
  // reach of 3 become 6 after the margin, giving left 4, top 14, right 20, bottom 32.
  s.SegLeft = static_cast<int>(std::floor(l - Reach));
  s.SegTop = static_cast<int>(std::floor(t - Reach));
  s.SegRight = static_cast<int>(std::ceil(r + Reach));
  s.SegBottom = static_cast<int>(std::ceil(b + Reach));
  s.SegmentShown = true;
  RefreshStroke(Slot);
}

// ---------------------------------------------------------------- free pen and smart figure

void TPenInput::PenDown(int X, int Y, TEventKind Kind, int Slot, int Width, TColor Color) {
  // Starts a stroke that PenMove and PenUp continue as long as Begun is set. Records are made
  // before anything is drawn, so a refused stroke leaves no ink on the page.
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP) return;
  TSlotStroke& s = Strokes[Slot];
  // Picked once per stroke and before StrokeColor reads it, so all parts of the stroke share one
  // colour.
  if (AppInfo.PenColor == 16) s.AutoColor = GetContrastPenColor();
  const TColor color = StrokeColor(Slot, Color);
  // Only the free pen is drawn half transparent; the other kinds that come
  // here (the smart figure, the multi-user brush) use the normal pen.
  s.Light = Board.PenTrans() == TPenTransparency::ptLight && Kind == TEventKind::ekFree;
  if (Kind == TEventKind::ekFree) {
    // A refused stroke is no stroke: its moves and its up find nothing begun.
    if (!AppendStrokeMaster(Kind, Slot)) {
      s.Begun = false;
      return;
    }
    // The width recorded here is provisional, since PenUp writes the final one. A light pen of
    // width 10 is recorded as 15, or as 10 with the floating tools.
    const bool lightRecorded =
        Board.PenTrans() == TPenTransparency::ptLight && Board.ToolPosition() != TToolPosition::fpFloating;
    const int recorded = Width + (lightRecorded ? kLightExtraWidth : 0);
    AppendStrokeDetail(Slot, color, recorded, Board.PenTrans() == TPenTransparency::ptLight ? 127 : 255);
    AppendPenPoint(Slot, TMouseBtn::mobDown, 0, X, Y, false);
  } else if (Kind == TEventKind::ekSmartFigure) {
    // One list serves all slots, and RecogniseSmartFigure reads it together with the bounds of
    // slot 0. The stroke itself gets no record; the recognised shape gets one later.
    SmartFigurePoints.clear();
    SmartFigurePoints.push_back(TPoint{X, Y});
  }
  s.Start = s.Last = s.LastMove = s.Min = s.Max = TPoint{X, Y};
  s.MoveCount = 0;
  s.Begun = true;
  TSmoothPen& pen = *SmoothPens[Slot];
  pen.PenColor = color;
  // The slot's smoothing pen is shared with the tablet brush. The line size and every mode below
  // are set anew, or a pen stroke after a brush stroke would inherit its pressure and kind.
  pen.NewPressLineSize = 0;
  if (!s.Light) {
    pen.fLive = true;
    pen.isTablet = false;
    pen.PenKind = TPenKind::pkNormalPen;
    pen.fLight = false;
    pen.PenWidth = Width;
    pen.Down_Pen(SlotGraphics[Slot].get(), X, Y);
  } else {
    s.LightPen = std::make_unique<TGPPen>(Argb(127, color), static_cast<float>(Width + kLightExtraWidth));
    // A light stroke is laid down as separate half-transparent lines. Round ends would overlap
    // where two of them meet and show as darker dots.
    s.LightPen->SetStartCap(platform::TLineCap::LineCapFlat);
    s.LightPen->SetEndCap(platform::TLineCap::LineCapFlat);
    s.LightPen->SetLineJoin(platform::TLineJoin::LineJoinRound);
    s.LightStart = TGPPoint{X, Y};
    // The start of the next light segment. PenMove carries it forward, while LightStart keeps the
    // first point for the record.
    ObjectStartPoints[Slot] = TGPPoint{X, Y};
  }
}

void TPenInput::PenMove(int X, int Y, int Slot, TEventKind Kind) {
  TFormWidgets& W = Board.Widgets();
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP || !Strokes[Slot].Begun) return;
  TSlotStroke& s = Strokes[Slot];
  // LastMove differs from Last only after the up, which sets Last alone. RecogniseSmartFigure
  // needs the last move point and takes it from LastMove.
  s.Last = s.LastMove = TPoint{X, Y};
  GrowStroke(Slot, X, Y);
  ++s.MoveCount;
  if (Kind == TEventKind::ekFree) {
    AppendPenPoint(Slot, TMouseBtn::mobMove, 0, X, Y, true);
  } else if (Kind == TEventKind::ekSmartFigure && SmartFigurePoints.size() < kSmartFigureCapacity) {
    // A longer stroke keeps its first points; the shape is read from them.
    SmartFigurePoints.push_back(TPoint{X, Y});
  }
  if (!s.Light) {
    TSmoothPen& pen = *SmoothPens[Slot];
    // The segment runs from where the last walk and line ended to the new
    // smoothed point, which lies among the window's raw points.
    std::array<TGPPointF, kSplineWindow + 5> seg;
    // Two points before the move, two after it, the window's raw points and the new one make
    // kSplineWindow + 5. The pen's ptMPoint must not hold more than kSplineWindow, or the array
    // would overflow.
    std::size_t n = 0;
    // Read before Move_Pen, which advances these positions; afterwards the start of the segment
    // could no longer be told.
    seg[n++] = TGPPointF{pen.Oldnx, pen.Oldny};
    seg[n++] = pen.GPPrevMovePos;
    // The normal pen draws without pressure, so the line sizes are held at zero on both sides of
    // the move.
    pen.NewPressLineSize = 0;
    pen.Move_Pen(X, Y, true, false);
    pen.OldPressLineSize = 0;
    seg[n++] = TGPPointF{pen.Oldnx, pen.Oldny};
    seg[n++] = pen.GPPrevMovePos;
    for (const TPoint& p : pen.ptMPoint)
      seg[n++] = TGPPointF{static_cast<float>(p.X), static_cast<float>(p.Y)};
    seg[n++] = TGPPointF{static_cast<float>(X), static_cast<float>(Y)};
    ShowSegment(Slot, std::span<const TGPPointF>(seg.data(), n), pen.PenWidth / 2.0);
  } else if (W.pb && s.LightPen) {
    ObjectEndPoints[Slot] = TGPPoint{X, Y};
    const TGPPoint a = ObjectStartPoints[Slot], b = ObjectEndPoints[Slot];
    {
      // The light line goes onto the visible surface only, not onto the page bitmap. The block
      // ends the painter before the surface is used further, because Qt allows one painter at a
      // time on an image.
      QPainter painter(&W.pb->Surface());
      TGPGraphics G(painter);
      G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
      G.DrawLine(*s.LightPen, static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(b.X),
                 static_cast<float>(b.Y));
    }
    // The full pen width and two pixels, more than the half width the line needs. At width 15 this
    // is 17, so a line from (40, 30) to (50, 30) marks 23 to 67 across and 13 to 47 down.
    const int grow = static_cast<int>(s.LightPen->GetWidth()) + 2;
    W.pb->Changed(
        QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y)))
            .adjusted(-grow, -grow, grow, grow));
    ObjectStartPoints[Slot] = TGPPoint{X, Y};
  }
}

void TPenInput::PenUp(int X, int Y, int Width, int Slot, TEventKind Kind) {
  // Finishes the record first and the drawing second, since the light stroke is drawn from its
  // finished record. An up without a begun stroke does nothing.
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP || !Strokes[Slot].Begun) return;
  TSlotStroke& s = Strokes[Slot];
  s.Begun = false;
  s.Last = TPoint{X, Y};
  if (Kind == TEventKind::ekFree) AppendPenPoint(Slot, TMouseBtn::mobUp, 0, X, Y, false);
  GrowStroke(Slot, X, Y);
  if (Kind == TEventKind::ekFree && !DetailLists[Slot].empty()) {
    if (s.Light) {
      // A light stroke is recorded with both end points at its start. Its extent is still
      // complete, because the bounds come from Min and Max.
      const TPoint light{s.LightStart.X, s.LightStart.Y};
      CompleteDetail(Slot, light, light, true);
    } else {
      CompleteDetail(Slot, s.Start, TPoint{X, Y}, true);
    }
    // The width passed with the up replaces the one recorded at the down. It must be in place
    // before DrawLightPenStroke reads the detail below.
    DetailLists[Slot].back()->PenWidth = static_cast<int16_t>(Width + (s.Light ? kLightExtraWidth : 0));
  }
  if (!s.Light) {
    SmoothPens[Slot]->Up_Pen(X, Y, true);
    TRect area = StrokeRefreshRect(s.Min, s.Max, Board.BGScale());
    // Only the up point is compared with the down point. In the multi-user layout no dot is added.
    if (X == s.Start.X && Y == s.Start.Y && Board.ToolPosition() != TToolPosition::fpMulti) {
      Board.PageView().DrawToolDot(*Board.PageView().MemBMP, X, Y);
      area = StrokeRefreshRect(TPoint{X, Y}, TPoint{X, Y}, Board.BGScale());
    }
    Board.PageView().RefreshRect(area);
    // The area is in page pixels and is scaled to the widget's: with a scale of 1.5 a left edge of
    // 100 becomes 150. repaint draws at once instead of waiting for the event loop.
    if (Board.Widgets().pb)
      Board.Widgets().pb->repaint(
          QRect(QPoint(Round32(area.Left * Board.BGScale()), Round32(area.Top * Board.BGScale())),
                QPoint(Round32(area.Right * Board.BGScale()), Round32(area.Bottom * Board.BGScale()))));
  } else {
    s.LightPen.reset();
    // The screen showed the stroke segment by segment; the page gets it whole.
    if (Kind == TEventKind::ekFree && !DetailLists[Slot].empty())
      Board.PageView().DrawLightPenStroke(*DetailLists[Slot].back(), Slot);
  }
  // Cleared only here, after the last branch that has to know how the stroke was drawn.
  s.Light = false;
  // The freehand line of a smart figure is not kept as an event, so the page is drawn by DrawBS
  // and refreshed as a whole, not just in the stroke's area.
  if (Kind == TEventKind::ekSmartFigure) {
    Board.PageView().DrawBS();
    Board.PageView().RefreshRect(
        TRect{0, 0, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()});
  }
  if (Kind == TEventKind::ekFree) Board.PageView().CommitInkToTiles();
}

bool TPenInput::RecogniseSmartFigure() {
  // Works on what the last smart-figure stroke left in slot 0, so it must run after that stroke's
  // PenUp and before the slot's next down. It returns false, with no record added, when there is
  // no page, no shape or no free event id.
  if (!Board.PageView().MemBMP) return false;
  const TSlotStroke& s = Strokes[0];
  const TSmartShape shape = RecogniseShape(SmartFigurePoints, s.Min, s.Max);
  if (shape == TSmartShape::None) return false;
  // Any recognised shape other than a line or a rectangle becomes an ellipse.
  const TEventKind kind = shape == TSmartShape::Line        ? TEventKind::ekLine
                          : shape == TSmartShape::Rectangle ? TEventKind::ekRect
                                                            : TEventKind::ekEllipse;
  const bool light = Board.PenTrans() == TPenTransparency::ptLight;
  const int width =
      CurrPenWidth + (light && Board.ToolPosition() != TToolPosition::fpFloating ? kLightExtraWidth : 0);
  // With the automatic colour this is the one chosen when the freehand stroke began, so the figure
  // keeps the colour of the ink it replaces.
  const TColor color = StrokeColor(0, Board.PenColor());
  if (!AppendStrokeMaster(kind, 0)) return false;
  AppendStrokeDetail(0, color, width, light ? 127 : 255);
  if (kind == TEventKind::ekLine)
    // The line ends at the stroke's last move point, also when the stroke
    // ran on past the points kept for the recognition.
    CompleteDetail(0, SmartFigurePoints.front(), s.LastMove, true);
  else
    CompleteDetail(0, s.Min, s.Max, true);
  const TEventDetail& D = *DetailLists[0].back();

  TGPGraphics G(*Board.PageView().MemBMP);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  // Colour, transparency and width come from the new record, so what is drawn matches what was
  // stored.
  TGPPen pen(Argb(D.Transparent, color), static_cast<float>(D.PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  if (kind == TEventKind::ekLine) {
    TGPGraphicsPath path;
    path.AddLine(F(ScaleMyPoint(BW, BH, D.osP, D.NoteWidth, D.NoteHeight)),
                 F(ScaleMyPoint(BW, BH, D.oeP, D.NoteWidth, D.NoteHeight)));
    G.DrawPath(pen, path);
  } else {
    // The rectangle or ellipse fills the bounds of the freehand stroke, whose sides CompleteDetail
    // made at least 1.
    const TGPRectF R = ScaleMyRect(BW, BH, D.BoundRF, D.NoteWidth, D.NoteHeight);
    if (kind == TEventKind::ekRect)
      G.DrawRectangle(pen, R.X, R.Y, R.Width, R.Height);
    else
      G.DrawEllipse(pen, R.X, R.Y, R.Width, R.Height);
  }
  RefreshStroke(0);
  return true;
}

// ---------------------------------------------------------------- brush

void TPenInput::BrushDown(int X, int Y, int Slot, int Width, TColor Color) {
  // Takes one of two ways for the whole stroke: with tablet packets the smoothing pen draws by
  // pressure, without them a width is simulated from the movement. BrushMove and BrushUp follow
  // the choice kept in Tablet.
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP) return;
  TSlotStroke& s = Strokes[Slot];
  s.Start = s.Last = s.Min = s.Max = TPoint{X, Y};
  s.MoveCount = 0;
  s.Light = false;
  s.Begun = true;
  if (AppInfo.PenColor == 16) s.AutoColor = GetContrastPenColor();
  const TColor color = StrokeColor(Slot, Color);
  // Only the mouse slot can be a tablet pen; the decision is taken anew at
  // every brush stroke from what the tablet reported since the last one.
  s.Tablet = false;
  if (Slot == 0) {
    std::vector<TTabletPacket> packets;
    // The last packet is read only when the count is above zero. Its pressure is what the first
    // moves fall back on if their packets report none.
    TabletDraw = TabletPackets.PacketsGet(kTabletPacketBuffer, packets) > 0;
    s.Tablet = TabletDraw;
    if (s.Tablet) s.TabletPressure = static_cast<float>(packets.back().NormalPressure);
  }
  if (!AppendStrokeMaster(TEventKind::ekBrush, Slot)) {
    s.Begun = false;
    return;
  }
  TEventDetail& D = AppendStrokeDetail(Slot, color, Width, 255);
  // A one-pixel geometry at the down point stands in the record until BrushUp completes it.
  D.osP = D.oeP = D.msP = D.meP = TMyPoint{X, Y};
  D.OriginRF = D.BoundRF = TMyRect{X, Y, 1, 1};
  D.isTablet = s.Tablet;
  // The simulated width is set further down, so this point carries what the slot held before,
  // which is 0 after a finished brush stroke.
  AppendPenPoint(Slot, TMouseBtn::mobDown, s.Tablet ? 0.0f : s.BrushWidth, X, Y, false);
  if (s.Tablet) {
    TSmoothPen& pen = *SmoothPens[Slot];
    pen.PenColor = color;
    pen.NewPressLineSize = 0;
    pen.fLive = true;
    pen.isTablet = true;
    // The counterpart of the settings in PenDown: the same pen object is switched to pressure and
    // brush mode.
    pen.PenKind = TPenKind::pkBrushPen;
    pen.fLight = false;
    pen.PenWidth = Width;
    pen.Down_Pen(SlotGraphics[Slot].get(), X, Y);
  } else {
    s.BrushGraphics = std::make_unique<TGPGraphics>(*Board.PageView().MemBMP);
    s.BrushGraphics->SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    s.BrushPen = std::make_unique<TGPPen>(Argb(255, color), 1.0f);
    s.BrushPen->SetStartCap(platform::TLineCap::LineCapRound);
    s.BrushPen->SetEndCap(platform::TLineCap::LineCapRound);
    s.BrushPen->SetLineJoin(platform::TLineJoin::LineJoinRound);
    // The brush starts thin and may grow to a little over its width: for a width of 10 it starts
    // at 3 and has a ceiling of 12. BrushStep is 0 because no segment has been drawn yet.
    s.BrushMaxWidth = static_cast<float>(Width + 2);
    s.BrushWidth = 0.3f * static_cast<float>(Width);
    s.BrushStep = 0;
    s.BrushPath.Down(X, Y, TBrushPath::FirstWidth(Width));
  }
}

void TPenInput::BrushMove(int X, int Y, int Slot) {
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP || MasterLists[Slot].empty() || !Strokes[Slot].Begun)
    return;
  TSlotStroke& s = Strokes[Slot];
  s.Last = TPoint{X, Y};
  if (!s.Tablet) {
    if (!s.BrushGraphics || !s.BrushPen) return;
    // Derived from the previous width, the moves so far and the length of the last segment.
    // BrushStep and MoveCount must therefore be updated after this line, not before it.
    s.BrushWidth = NextBrushWidth(s.BrushWidth, s.MoveCount, s.BrushStep, s.BrushMaxWidth);
    // The segment ends at the smoothed point and keeps the width of the
    // previous move; the new width, recorded with the point, applies from
    // the next one. A replay walks the recorded points the same way.
    const TBrushSegment seg = s.BrushPath.Move(X, Y, s.BrushWidth);
    // The length of the smoothed segment, not of the raw mouse step; the next move derives its
    // width from it.
    s.BrushStep = std::hypot(static_cast<long double>(seg.To.X - seg.From.X),
                             static_cast<long double>(seg.To.Y - seg.From.Y));
    s.BrushPen->SetWidth(seg.Width);
    s.BrushGraphics->DrawLine(*s.BrushPen, static_cast<float>(seg.From.X), static_cast<float>(seg.From.Y),
                              static_cast<float>(seg.To.X), static_cast<float>(seg.To.Y));
    AppendPenPoint(Slot, TMouseBtn::mobMove, s.BrushWidth, X, Y, true);
    GrowStroke(Slot, X, Y);
    ++s.MoveCount;
    const TGPPointF ends[2] = {TGPPointF{static_cast<float>(seg.From.X), static_cast<float>(seg.From.Y)},
                               TGPPointF{static_cast<float>(seg.To.X), static_cast<float>(seg.To.Y)}};
    ShowSegment(Slot, ends, seg.Width / 2.0);
    return;
  } else {
    TSmoothPen& pen = *SmoothPens[Slot];
    std::vector<TTabletPacket> packets;
    TabletPackets.PacketsGet(kTabletPacketBuffer, packets);
    // The largest line a press may give, as a multiple of the pen width.
    const long double limit = pen.PenWidth * static_cast<long double>(BrushPressLimit);
    // The dabs lie along the walks from where the last one ended to where
    // these end, each reaching right and down by its size: only that goes
    // to the screen, not the whole stroke so far at every move.
    TGPPointF walk[2] = {TGPPointF{pen.Oldnx, pen.Oldny}, TGPPointF{pen.Oldnx, pen.Oldny}};
    // Starts with the sizes in force before the packets, because the first walk can still be as
    // wide as the previous one ended.
    long double widest =
        std::max({pen.OldPressLineSize, pen.NewPressLineSize, static_cast<long double>(pen.PenWidth)});
    for (const TTabletPacket& packet : packets) {
      // A packet without pressure keeps the last pressure above zero, so a gap in the reports does
      // not pinch the line.
      if (packet.NormalPressure != 0) s.TabletPressure = static_cast<float>(packet.NormalPressure);
      // The share of the full press scales the largest size: a pressure of half PenStress gives
      // half of the limit.
      const float size = static_cast<float>(pen.PenWidth * static_cast<double>(BrushPressLimit) *
                                            s.TabletPressure / TTabletPacketQueue::PenStress);
      AppendPenPoint(Slot, TMouseBtn::mobMove, size, X, Y, true);
      // Pressure above PenStress would exceed the limit, so the drawn size is capped. The point
      // above is recorded with the size before the cap.
      pen.NewPressLineSize = std::min<long double>(size, limit);
      pen.Move_Pen(X, Y, true, false);
      // Each packet starts from the size where the previous one ended, so the width runs on
      // through several packets at the same position.
      pen.OldPressLineSize = pen.NewPressLineSize;
      widest = std::max(widest, pen.NewPressLineSize);
      // The two entries are kept as the top left and bottom right of all pen positions passed,
      // which is enough for ShowSegment's box.
      walk[0] = TGPPointF{std::min(walk[0].X, pen.Oldnx), std::min(walk[0].Y, pen.Oldny)};
      walk[1] = TGPPointF{std::max(walk[1].X, pen.Oldnx), std::max(walk[1].Y, pen.Oldny)};
    }
    GrowStroke(Slot, X, Y);
    ++s.MoveCount;
    const double radius = static_cast<double>(widest) / 2;
    // Leaving out the radius / 25 term makes this an upper bound: a widest line of 20 has radius
    // 10 and a dab of 10 * 2.0 + 1 = 21, while the reach is 26.
    const double reach = 2.4 * radius + 2;  // a dab's size, radius (2.4 - radius / 25) + 1, and a pixel
    if (packets.empty()) return;
    // ShowSegment converts these to int, which is undefined for infinities and NaN. In that case
    // the whole stroke is refreshed instead.
    if (std::isfinite(reach) && std::isfinite(walk[0].X) && std::isfinite(walk[0].Y) &&
        std::isfinite(walk[1].X) && std::isfinite(walk[1].Y)) {
      ShowSegment(Slot, walk, reach);
    } else {
      RefreshStroke(Slot);
    }
    return;
  }
}

void TPenInput::BrushUp(int X, int Y, int Slot) {
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP || MasterLists[Slot].empty() || !Strokes[Slot].Begun)
    return;
  TSlotStroke& s = Strokes[Slot];
  s.Begun = false;
  GrowStroke(Slot, X, Y);
  AppendPenPoint(Slot, TMouseBtn::mobUp, s.Tablet ? 0.0f : s.BrushWidth, X, Y, false);
  // The end point recorded is that of the last move, whereas the bounds also take in the up point,
  // because GrowStroke ran first.
  CompleteDetail(Slot, s.Start, s.Last, false);
  if (s.Tablet) {
    TSmoothPen& pen = *SmoothPens[Slot];
    pen.OldPressLineSize = pen.NewPressLineSize;
    // Taken before Up_Pen moves the position on, so the last piece is shown from where the
    // previous one ended.
    const TGPPointF from{pen.Oldnx, pen.Oldny};
    const double radius = static_cast<double>(std::max<long double>(pen.NewPressLineSize, pen.PenWidth)) / 2;
    pen.Up_Pen(X, Y, true);
    if (Slot == 0) TabletDraw = false;
    // The last dabs reach right and down beyond the stroke's points.
    const TGPPointF walk[2] = {from, TGPPointF{pen.Oldnx, pen.Oldny}};
    if (std::isfinite(radius) && std::isfinite(from.X) && std::isfinite(from.Y) && std::isfinite(pen.Oldnx) &&
        std::isfinite(pen.Oldny))
      ShowSegment(Slot, walk, 2.4 * radius + 2);
  }
  TRect area = StrokeRefreshRect(s.Min, s.Max, Board.BGScale());
  // A brush stroke that ends where it began gets the tool's dot, and its record takes the current
  // pen width.
  if (X == s.Start.X && Y == s.Start.Y) {
    if (!DetailLists[Slot].empty()) DetailLists[Slot].back()->PenWidth = static_cast<int16_t>(CurrPenWidth);
    Board.PageView().DrawToolDot(*Board.PageView().MemBMP, X, Y);
  }
  Board.PageView().RefreshRect(area);
  // The next BrushDown records this value with its first point, so the old stroke's width must not
  // stay behind.
  s.BrushWidth = 0;
  s.BrushGraphics.reset();
  s.BrushPen.reset();
  s.Tablet = false;
  Board.PageView().CommitInkToTiles();
}

// ---------------------------------------------------------------- figures

void TPenInput::DrawRubberBand(TEventKind Kind, int Slot) {
  // Draws from Start to Last by inverting pixels, so a second call with the same kind and points
  // removes the outline. The caller sets the canvas pen beforehand and must not change Start or
  // Last between the two calls.
  TFormWidgets& W = Board.Widgets();
  if (!W.pb) return;
  const TSlotStroke& s = Strokes[Slot];
  TPaintBoxCanvas& canvas = W.pb->Canvas();
  const TPoint a = s.Start, b = s.Last;
  switch (Kind) {
    case TEventKind::ekLine: {
      const TPoint line[2] = {a, b};
      canvas.Polyline(line);
      break;
    }
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
      canvas.Rectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
      break;
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse: {
      // The ellipse inscribed in the rectangle, with the canvas's pen mode.
      QImage& surface = W.pb->Surface();
      if (surface.isNull()) break;
      const QRect r(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
                    QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y)));
      {
        QPainter painter(&surface);
        // Anti-aliasing would blend the edge pixels, and a second drawing would then not restore
        // them.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // With the black pen this inverts the pixel: 0x30 becomes 0xCF, and the second drawing
        // brings 0x30 back.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        QPen pen(QColor::fromRgb(platform::ColorRefToARGB(canvas.Pen.Color, 255)));
        pen.setWidth(0);
        pen.setStyle(canvas.Pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // QRect counts both corner pixels, so 10 to 20 is 11 wide. One less, with the one-pixel
        // outline added, keeps the ellipse within 10 to 20.
        painter.drawEllipse(r.adjusted(0, 0, -1, -1));
      }
      W.pb->Changed(r.adjusted(-2, -2, 2, 2));
      break;
    }
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow: {
      const TPoint line[2] = {a, b};
      canvas.Polyline(line);
      TPoint p1, p2;
      // The last argument picks the end: true gives the two wing points at b, false those at a for
      // the arrow with two heads.
      CalcArrow(TGPPoint{a.X, a.Y}, TGPPoint{b.X, b.Y}, p1, p2, true);
      const TPoint head[3] = {p1, b, p2};
      canvas.Polyline(head);
      if (Kind == TEventKind::ekBArrow) {
        CalcArrow(TGPPoint{a.X, a.Y}, TGPPoint{b.X, b.Y}, p1, p2, false);
        const TPoint tail[3] = {p1, a, p2};
        canvas.Polyline(tail);
      }
      break;
    }
    default:
      break;
  }
}

void TPenInput::FigureDown(int X, int Y, TEventKind Kind, int Slot) {
  // Only sets up the outline; page and records stay untouched until FigureUp.
  if (!ValidSlot(Slot)) return;
  TSlotStroke& s = Strokes[Slot];
  if (Board.Widgets().pb)
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
  s.Start = s.Last = s.Min = s.Max = TPoint{X, Y};
  s.MoveCount = 0;
  s.PreviewShown = false;
  s.Begun = true;
  if (AppInfo.PenColor == 16) s.AutoColor = GetContrastPenColor();
  // This kind shows its outline at the down already. PreviewShown must say so, or the first move
  // would not remove it.
  if (Kind == TEventKind::ekEArrow) {
    DrawRubberBand(Kind, Slot);
    s.PreviewShown = true;
  }
}

void TPenInput::FigureMove(int X, int Y, TEventKind Kind, int Slot) {
  if (!ValidSlot(Slot) || !Strokes[Slot].Begun) return;
  TSlotStroke& s = Strokes[Slot];
  if (Board.Widgets().pb)
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
  // Drawing the last outline again takes it away.
  if (s.PreviewShown) DrawRubberBand(Kind, Slot);
  // Changed only after the old outline was removed with the old point; otherwise a different shape
  // would be inverted and the old one would stay.
  s.Last = TPoint{X, Y};
  ++s.MoveCount;
  DrawRubberBand(Kind, Slot);
  s.PreviewShown = true;
}

void TPenInput::FigureUp(int X, int Y, TEventKind Kind, int Slot, TColor Color, int Width) {
  if (!ValidSlot(Slot) || !Strokes[Slot].Begun) return;
  TSlotStroke& s = Strokes[Slot];
  s.Begun = false;
  const bool straight =
      Kind == TEventKind::ekLine || Kind == TEventKind::ekBArrow || Kind == TEventKind::ekEArrow;
  // Measured to the last move point, before the up point is taken over. From (100, 100), a line to
  // (108, 110) is dropped and one to (111, 100) is kept; rectangles and ellipses are not tested.
  if (straight && std::abs(s.Start.X - s.Last.X) <= kShortFigure &&
      std::abs(s.Start.Y - s.Last.Y) <= kShortFigure) {
    s.PreviewShown = false;
    // No record is made, and the canvas is updated instead of the outline being drawn a second
    // time.
    Board.UpdateCanvas(false, false);
    return;
  }
  if (Board.Widgets().pb)
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
  // The outline still lies at the last move point, so it is removed before Last takes the up
  // point.
  if (s.PreviewShown) DrawRubberBand(Kind, Slot);
  s.PreviewShown = false;
  s.Last = TPoint{X, Y};
  AddFigureEvent(Kind, X, Color, Width, Slot, Y);
}

void TPenInput::AddFigureEvent(TEventKind Kind, int, TColor Color, int Width, int Slot, int) {
  if (!ValidSlot(Slot) || !Board.PageView().MemBMP) return;
  TSlotStroke& s = Strokes[Slot];
  const bool light = Board.PenTrans() == TPenTransparency::ptLight;
  const TColor color = StrokeColor(Slot, Color);
  // FigureMove does not grow the bounds, so they are set here from the two end points, whichever
  // way the figure was drawn. CompleteDetail needs them.
  s.Min = TPoint{std::min(s.Start.X, s.Last.X), std::min(s.Start.Y, s.Last.Y)};
  s.Max = TPoint{std::max(s.Start.X, s.Last.X), std::max(s.Start.Y, s.Last.Y)};
  if (!AppendStrokeMaster(Kind, Slot)) return;
  AppendStrokeDetail(
      Slot, color,
      Width + (light && Board.ToolPosition() != TToolPosition::fpFloating ? kLightExtraWidth : 0),
      light ? 127 : 255);
  CompleteDetail(Slot, s.Start, s.Last, true);
  const TEventDetail& D = *DetailLists[Slot].back();

  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  TGPGraphics G(*Board.PageView().MemBMP);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  const platform::TColor32 argb = Argb(D.Transparent, color);
  TGPPen pen(argb, static_cast<float>(D.PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  const platform::TGPSolidBrush brush(argb);
  // Drawn from the record's points and page size rather than from the stroke, so the figure on the
  // page follows what was stored.
  const TPoint a = ScaleMyPoint(BW, BH, D.osP, D.NoteWidth, D.NoteHeight);
  const TPoint b = ScaleMyPoint(BW, BH, D.oeP, D.NoteWidth, D.NoteHeight);
  const TGPRectF R = ScaleMyRect(BW, BH, D.BoundRF, D.NoteWidth, D.NoteHeight);
  TGPGraphicsPath path;
  // Whatever DrawFigure leaves in the path is stroked afterwards; an empty path needs nothing
  // more.
  DrawFigure(G, pen, brush, Kind, TGPPoint{a.X, a.Y}, TGPPoint{b.X, b.Y}, R, path);
  if (path.GetPointCount() > 0) G.DrawPath(pen, path);
  // No segment is marked for a figure, so this refreshes the whole rectangle set above. The ink is
  // handed to the tiles last, once it is on the page.
  RefreshStroke(Slot);
  Board.PageView().CommitInkToTiles();
}

}  // namespace veltra
