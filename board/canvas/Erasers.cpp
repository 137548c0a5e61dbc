// Erasing on the board: everything on the page at once (the eraser button's
// first kind), and the free eraser, which rubs the blank page back along the
// pointer's path and records that path and every object it touched.
#include "board/uCanvas.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScrollArea>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// rnd of the outline construction: nearest, halves to even.
int Rnd(double v) { return Round32(v); }

// The left and top edges belong to the rectangle, the right and bottom ones do not: left 10 and
// width 5 accept 10 to 14. The limit is computed from the width because QRect::right() is one less
// than left plus width.
bool InTestRect(const TPoint& p, const QRect& r) {
  return r.left() <= p.X && p.X < r.left() + r.width() && r.top() <= p.Y && p.Y < r.top() + r.height();
}

}  // namespace

// Objects are only marked as deleted and stay in their lists, so their records remain. A master
// without a detail is skipped, as the mark lives in the detail.
void TfrmCanvas::EraseAll() {
  const int page = FCurrNote - 1;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsOnPage(*EM, page)) continue;
      TEventDetail* D = FindEventDetail(EM.get());
      if (!D) continue;
      // The first test is a range and depends on the order in which TEventKind declares its
      // values; a kind inserted between ekFree and ekSelect is erased as well.
      const TEventKind k = EM->Kind;
      if ((k >= TEventKind::ekFree && k <= TEventKind::ekSelect) || k == TEventKind::ekSelEraser ||
          k == TEventKind::ekAreaEraser)
        D->Deleted = true;
    }
  }
  if (!SelectionList.empty()) ClearSelObjs();
  UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- free eraser

void TfrmCanvas::FreeEraserDown(int X, int Y, int Slot, TEventKind Kind) {
  // Starts an eraser stroke by adding a master, a detail and a first point under one event ID.
  // FreeEraserMove and FreeEraserUp later find the stroke as the last master of the slot, so no
  // other master may be added there in between.
  if (Slot < 0 || Slot >= kPointerSlots || !MemBMP) return;
  TSlotStroke& s = Strokes[Slot];
  s.Start = s.Last = TPoint{X, Y};
  PrevErasePoint = TPoint{X, Y};
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = Kind;
  if (FCurrNote >= 1 && static_cast<std::size_t>(FCurrNote) <= NoteFileList.size())
    EM->NoteName = RecordName(NoteFileList[static_cast<std::size_t>(FCurrNote) - 1]);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = kNoStrData;
  const std::optional<uint16_t> next = NextEventID(Slot);
  // When the slot has no ID left this stays false, and the moves and the release of this stroke
  // are ignored. Nothing has been added to the lists by then.
  FEraserBegun[static_cast<std::size_t>(Slot)] = next.has_value();
  if (!next) {
    DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return;
  }
  EM->EventID = *next;
  EM->Scale = static_cast<float>(FBGScale);
  EM->VScroll = 0;
  EM->HScroll = 0;
  EM->TouchIndex = static_cast<uint8_t>(Slot);
  // Copied now because EM is empty after the move into the list.
  const uint16_t id = EM->EventID;
  MasterLists[Slot].push_back(std::move(EM));
  auto D = std::make_unique<TEventDetail>();
  D->EventID = id;
  D->PenWidth = static_cast<int16_t>(FreeEraserSize);
  // The path is recorded in pixels of the current bitmap, so the bitmap's size is stored as the
  // note size to scale by later.
  D->NoteWidth = static_cast<uint16_t>(MemBMP->Width());
  D->NoteHeight = static_cast<uint16_t>(MemBMP->Height());
  DetailLists[Slot].push_back(std::move(D));
  auto P = std::make_unique<TErasePoints>();
  P->EventID = id;
  P->MouseAction = TMouseBtn::mobDown;
  P->MediaPos = static_cast<float>(CurrMediaPos);
  P->oP = TMyPoint{X, Y};
  ErasePointsLists[Slot].push_back(std::move(P));
}

// Erases the pixels first, then records the point, then notes which objects the path touched.
void TfrmCanvas::FreeEraserMove(int X, int Y, int Slot, TEventKind) {
  if (Slot < 0 || Slot >= kPointerSlots || MasterLists[Slot].empty() ||
      !FEraserBegun[static_cast<std::size_t>(Slot)])
    return;
  Strokes[Slot].Last = TPoint{X, Y};
  TPointArray Pts;
  EraseLineTo(X, Y, Pts, true, FreeEraserSize, FreeEraserSize);
  const uint16_t eraseID = MasterLists[Slot].back()->EventID;
  auto P = std::make_unique<TErasePoints>();
  P->EventID = eraseID;
  P->MouseAction = TMouseBtn::mobMove;
  P->MediaPos = static_cast<float>(CurrMediaPos);
  P->oP = TMyPoint{X, Y};
  ErasePointsLists[Slot].push_back(std::move(P));

  std::vector<TEventMaster*> touched;
  // Only every tenth box is tested, since each test walks the objects of all slots: 25 boxes test
  // numbers 0, 10 and 20. The list is shared by the calls, so an object found once is not examined
  // again.
  for (std::size_t i = 0; i < Pts.size(); i += 10) CollectErasedObjects(Pts[i].X, Pts[i].Y, touched);
  for (TEventMaster* M : touched) {
    const TEventDetail* D = FindEventDetail(M);
    if (!D) continue;
    // One entry per object and eraser stroke is enough, however often the path crosses the object.
    const bool known = std::any_of(DetailSubLists[Slot].begin(), DetailSubLists[Slot].end(), [&](const auto& sub) {
      return sub && sub->EventID == D->EventID && sub->EraseID == eraseID;
    });
    if (known) continue;
    auto sub = std::make_unique<TEventDetailSub>();
    sub->EventID = D->EventID;
    sub->EraseID = eraseID;
    // Bounds and angle are copied as they are at the first touch, so the entry keeps the object's
    // position from that moment even if the object is changed later.
    sub->BoundRF = D->BoundRF;
    sub->Angle = D->Angle;
    sub->Size = static_cast<uint16_t>(FreeEraserSize);
    DetailSubLists[Slot].push_back(std::move(sub));
  }
}

void TfrmCanvas::FreeEraserUp(int X, int Y, int Slot, TEventKind) {
  if (Slot < 0 || Slot >= kPointerSlots || MasterLists[Slot].empty() ||
      !FEraserBegun[static_cast<std::size_t>(Slot)])
    return;
  // Ends the stroke: further moves in this slot are ignored until the next press. The release
  // point is recorded but erases nothing itself.
  FEraserBegun[static_cast<std::size_t>(Slot)] = false;
  auto P = std::make_unique<TErasePoints>();
  P->EventID = MasterLists[Slot].back()->EventID;
  P->MouseAction = TMouseBtn::mobUp;
  P->MediaPos = static_cast<float>(CurrMediaPos);
  P->oP = TMyPoint{X, Y};
  ErasePointsLists[Slot].push_back(std::move(P));
  Strokes[Slot].Last = TPoint{X, Y};
}

// Restores the page along the line from PrevErasePoint to (X, Y) and returns the position of each
// restored box in Pts. Pts is cleared before the bitmap test, so a caller never sees positions
// from an earlier line.
void TfrmCanvas::EraseLineTo(int X, int Y, TPointArray& Pts, bool ToScreen, int H, int W) {
  Pts.clear();
  if (!MemBMP) return;
  // BackBmp is the source of the restored pixels, so it has to be brought up before the first box
  // is copied.
  EnsureBackBmp();
  QRect changed;
  EraseLine(PrevErasePoint, X, Y, H, W, [&](int x, int y, int w, int h) {
    if (BackBmp) BackBmp->DrawTo(*MemBMP, x, y, x, y, w, h);
    changed |= QRect(x, y, w, h);
    Pts.push_back(TPoint{x, y});
  });
  // The boxes reach the screen together: the same pixels as box by box.
  if (ToScreen && pb && BackBmp && !changed.isEmpty()) pb->CopyFrom(*MemBMP, changed);
}

// Adds the objects of the current page that are touched at (X, Y) to List, newest first within
// each slot. List is also read: whatever it already holds is skipped, which keeps it free of
// duplicates.
void TfrmCanvas::CollectErasedObjects(int X, int Y, std::vector<TEventMaster*>& List) {
  if (!MemBMP) return;
  const int h = FreeEraserSize;
  const QRect test(X - h / 2, Y - h / 2, (X + h) - (X - h / 2), (Y + h) - (Y - h / 2));
  const int BW = MemBMP->Width(), BH = MemBMP->Height();
  const int page = FCurrNote - 1;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (auto it = MasterLists[slot].rbegin(); it != MasterLists[slot].rend(); ++it) {
      TEventMaster* M = it->get();
      if (!M || std::find(List.begin(), List.end(), M) != List.end()) continue;
      const TEventDetail* D = FindEventDetail(M);
      if (!D || D->Deleted || !IsOnPage(*M, page)) continue;
      // The stored bounds are scaled from the detail's note size to the bitmap, the same pixels in
      // which X and Y are given.
      const TGPRectF R = ScaleMyRect(BW, BH, D->BoundRF, D->NoteWidth, D->NoteHeight);
      const double cx = R.X + R.Width / 2.0, cy = R.Y + R.Height / 2.0;
      // The rounded centre serves the integer point rotation of strokes and lines; the shapes
      // below turn around the exact one.
      const TPoint cr{Round32(cx), Round32(cy)};
      bool hit = false;
      switch (M->Kind) {
        case TEventKind::ekFree:
        case TEventKind::ekBrush: {
          std::vector<TPoint> pts;
          bool finished = false;
          for (const auto& F : FreePenLists[slot]) {
            if (!F || F->EventID != D->EventID) continue;
            const TPoint p = ScaleMyPoint(BW, BH, F->mP, D->NoteWidth, D->NoteHeight);
            pts.push_back(RotatePoint(p, cr, D->Angle));
            if (F->MouseAction == TMouseBtn::mobUp) finished = true;
          }
          // A stroke still being drawn is never touched.
          if (!finished || pts.empty()) break;
          const std::size_t k = pts.size() - 1;
          const double PW = D->PenWidth;
          for (std::size_t i = 0; i < k && !hit; ++i) {
            const double x = pts[i].X, y = pts[i].Y, x2 = pts[i + 1].X, y2 = pts[i + 1].Y;
            const double F = std::hypot(x2 - x, y2 - y);
            TPoint a = pts[i], b = pts[i];
            // Shifts the segment's start by the pen width to both sides, at right angles to the
            // segment. From (0, 0) to (10, 0) with width 4 this gives (0, -4) and (0, 4). Two
            // equal points have length 0 and would divide by zero, so the point itself is tested.
            if (F != 0) {
              a = TPoint{Rnd(x + (y2 - y) * PW / F), Rnd(y + (x - x2) * PW / F)};
              b = TPoint{Rnd(x - (y2 - y) * PW / F), Rnd(y - (x - x2) * PW / F)};
            }
            hit = InTestRect(a, test) || InTestRect(b, test);
          }
          break;
        }
        case TEventKind::ekLine:
        case TEventKind::ekBArrow:
        case TEventKind::ekEArrow: {
          const TPoint s = RotatePoint(ScaleGPPoint(BW, BH, TGPPoint{D->msP.X, D->msP.Y}, D->NoteWidth, D->NoteHeight),
                                       cr, D->Angle);
          const TPoint e = RotatePoint(ScaleGPPoint(BW, BH, TGPPoint{D->meP.X, D->meP.Y}, D->NoteWidth, D->NoteHeight),
                                       cr, D->Angle);
          QPainterPath path(QPointF(s.X, s.Y));
          path.lineTo(e.X, e.Y);
          QPainterPathStroker stroker;
          // A width of 20 accepts a pointer position up to 10 pixels to either side of the line.
          // Here and for the shapes below, the point (X, Y) is tested, not the eraser's box.
          stroker.setWidth(20);
          hit = stroker.createStroke(path).contains(QPointF(X, Y));
          break;
        }
        case TEventKind::ekRect:
        case TEventKind::ekEllipse:
        case TEventKind::ekFillRect:
        case TEventKind::ekFillEllipse: {
          const QRectF r(R.X, R.Y, R.Width, R.Height);
          QPainterPath shape;
          if (M->Kind == TEventKind::ekRect || M->Kind == TEventKind::ekFillRect)
            shape.addRect(r);
          else
            shape.addEllipse(r);
          QTransform turn;
          // QTransform applies the last call first: the shape is moved so that its centre lies at
          // the origin, rotated by the angle in degrees and moved back.
          turn.translate(cx, cy);
          turn.rotate(D->Angle);
          turn.translate(-cx, -cy);
          shape = turn.map(shape);
          // An outlined shape is hit only within 5 pixels of its edge, so erasing in its hollow
          // middle does not touch it. A filled one is hit anywhere inside.
          if (M->Kind == TEventKind::ekRect || M->Kind == TEventKind::ekEllipse) {
            QPainterPathStroker stroker;
            stroker.setWidth(10);
            hit = stroker.createStroke(shape).contains(QPointF(X, Y));
          } else {
            hit = shape.contains(QPointF(X, Y));
          }
          break;
        }
        // Objects of any other kind are never reported as touched.
        default:
          break;
      }
      if (hit) List.push_back(M);
    }
  }
}

void TfrmCanvas::WireErasers() {}

}  // namespace veltra
