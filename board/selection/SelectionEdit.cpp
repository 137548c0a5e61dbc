// Editing the selected objects: the live outline while the pointer moves,
// resizes from a corner or turns the selection, and the commit at the
// release that writes the result into the objects (their rectangle, stroke
// points, line ends and angle) and records the page's snapshot; and the
// move-all tool, which carries every object of the page along.
#include <algorithm>
#include <cmath>

#include "board/canvas/PaintBox.h"
#include "board/selection/Selection.h"
#include "board/selection/SelectionMath.h"
#include "shared/uSignature.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"

namespace veltra {

namespace {

using sel::Rnd;

// Lines and arrows keep their geometry in the detail itself, as the two ends msP and meP, so each
// commit below has to carry these along with BoundRF.
bool IsLineKind(TEventKind k) {
  return k == TEventKind::ekLine || k == TEventKind::ekBArrow || k == TEventKind::ekEArrow;
}

// Free pen and brush strokes keep their points in FreePenLists, outside the detail. A commit that
// changed BoundRF alone would leave the drawn points behind.
bool IsStrokeKind(TEventKind k) {
  return k == TEventKind::ekFree || k == TEventKind::ekBrush;
}

// Clamping comes before the narrowing cast because a negative size would wrap: -1 would turn into
// 65535 instead of 0.
uint16_t Size16(int v) {
  return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

TPoint Offset(TPoint p, int dx, int dy) {
  return TPoint{p.X + dx, p.Y + dy};
}

}  // namespace

// ---------------------------------------------------------------- move

void TSelection::MoveSelection(int X, int Y) {
  // Only outlines change here; the objects stay as they were until EndMoveSelection. Each call
  // works from the press point OldPt and from positions the drag has not touched, so rounding does
  // not add up over many moves. A selection of one redraws the object's own frame, a larger one
  // only the group frame.
  TFormWidgets& W = Board.Widgets();
  if (!Board.PageView().MemBMP || !W.pb || SelectionList.empty()) return;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  if (SelectionList.size() == 1) {
    TSelEMInfo& E = *SelectionList.front();
    const TEventDetail* D = FindEventDetail(E.EM);
    if (!D) return;
    // The first call takes the old outline away and the one after the loop draws the new one, so
    // ModifyRPts must not change before this line.
    DrawSelectionOutline();
    // The pointer and the press point are converted to the object's note coordinates, because
    // BoundRF is held in those; each object can have its own NoteWidth and NoteHeight.
    const sel::TNoteScale s(BW, BH, *D);
    const TPoint a = s.Out(TPoint{X, Y}), b = s.Out(OldPt);
    const int nx = a.X - b.X, ny = a.Y - b.Y;
    // The turning centre travels with the pointer. About the old centre the displacement would be
    // turned too, and a frame standing at 90 degrees would go up or down when dragged sideways.
    const TPoint K = Offset(sel::RectCentre(sel::ObjectFrame(*D, BW, BH)), X - OldPt.X, Y - OldPt.Y);
    const TMyRect& R = D->BoundRF;
    const TPoint corners[4] = {
        {R.X, R.Y}, {R.X + R.Width, R.Y}, {R.X + R.Width, R.Y + R.Height}, {R.X, R.Y + R.Height}};
    for (std::size_t i = 0; i < 4; ++i)
      E.ModifyRPts[i] = RotatePoint(
          ScalePoint(BW, BH, Offset(corners[i], nx, ny), D->NoteWidth, D->NoteHeight), K, D->Angle);
    DrawSelectionOutline();
    return;
  }
  // The outline of each member is brought up to date but not drawn. CommitSelFrames reads it at
  // the release to set the member's frame corners.
  for (const auto& entry : SelectionList) {
    const TEventDetail* D = FindEventDetail(entry->EM);
    if (!D) continue;
    const sel::TNoteScale s(BW, BH, *D);
    const TPoint a = s.Out(TPoint{X, Y}), b = s.Out(OldPt);
    const int nx = a.X - b.X, ny = a.Y - b.Y;
    for (std::size_t k = 0; k < 4; ++k)
      entry->ModifyRPts[k] = s.In(TPoint{Rnd(D->mRPts[k].X + nx), Rnd(D->mRPts[k].Y + ny)});
  }
  SetXorPen();
  W.pb->Canvas().Polygon(mSelsObjPts);
  // Counted from the frame saved at the press, not from the last one drawn: with OldPt (100, 100)
  // and the pointer at (130, 90), each saved corner moves by (30, -10).
  for (std::size_t k = 0; k < 4; ++k) mSelsObjPts[k] = Offset(tmpSelsObjPts[k], X - OldPt.X, Y - OldPt.Y);
  W.pb->Canvas().Polygon(mSelsObjPts);
}

// Expects MoveSelection to have run for the same X and Y, as SelectToolUp does, since the frame
// corners come from the outlines while the rectangle and points are computed here from X, Y and
// OldPt.
void TSelection::EndMoveSelection(int X, int Y) {
  if (!Board.PageView().MemBMP || SelectionList.empty()) return;
  CommitSelFrames();
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  const bool group = SelectionList.size() > 1;
  sel::TStrokePoints strokes(FreePenLists);
  for (const auto& entry : SelectionList) {
    TEventDetail* D = FindEventDetail(entry->EM);
    if (!D) continue;
    const sel::TNoteScale s(BW, BH, *D);
    const double NW = s.NW, NH = s.NH;
    const double dx = X * NW / BW - NW * OldPt.X / BW, dy = Y * NH / BH - NH * OldPt.Y / BH;
    // Shifts one note coordinate by the drag, rounding once at the end. With NW 2000, BW 1000,
    // OldPt.X 100 and X 130, a value of 500 becomes 260 + 500 - 200 = 560.
    const auto mx = [&](double v) { return Rnd(X * NW / BW + v - NW * OldPt.X / BW); };
    const auto my = [&](double v) { return Rnd(Y * NH / BH + v - NH * OldPt.Y / BH); };
    if (group) {
      for (std::size_t k = 0; k < 4; ++k) {
        const TGPPointF p = s.InF(D->mRPts[k]);
        entry->ModifyRPts[k] = TPoint{Rnd(p.X), Rnd(p.Y)};
      }
      entry->tmpRPts = entry->ModifyRPts;
      // A group rotation lays every member out from OldRF, so the rectangle has to follow the
      // move; otherwise the next turn would start from the place before it.
      entry->OldRF.X = static_cast<float>(entry->OldRF.X + dx);
      entry->OldRF.Y = static_cast<float>(entry->OldRF.Y + dy);
    }
    D->BoundRF.X = mx(D->BoundRF.X);
    D->BoundRF.Y = my(D->BoundRF.Y);
    const TEventMaster& M = *entry->EM;
    if (IsStrokeKind(M.Kind)) {
      for (TFreePenPoints* p : strokes.Of(M.TouchIndex, D->EventID))
        p->mP = TMyPoint{mx(p->mP.X), my(p->mP.Y)};
    } else if (IsLineKind(M.Kind)) {
      D->msP = TMyPoint{mx(D->msP.X), my(D->msP.Y)};
      D->meP = TMyPoint{mx(D->meP.X), my(D->meP.Y)};
    }
    TDocumentEdits::Object(D);
  }
  if (group) {
    // RotateSelection always turns the unturned frame by the whole group angle. That frame is
    // therefore rebuilt at the new place by turning the moved one back about its centre: a group
    // at 30 degrees is turned by another 330.
    const TPoint K{(mSelsObjPts[0].X + mSelsObjPts[2].X) / 2, (mSelsObjPts[0].Y + mSelsObjPts[2].Y) / 2};
    for (std::size_t i = 0; i < 4; ++i) oSelsObjPts[i] = RotatePoint(mSelsObjPts[i], K, 360 - RotateAngle);
    tmpSelsObjPts = mSelsObjPts;
  }
  // Comes after the loop because the snapshot copies rectangle, line ends and angle out of the
  // details as they stand at that moment.
  AddModifyEvents(TEventKind::ekDel);
}

// ---------------------------------------------------------------- resize

void TSelection::ResizeSelection(int X, int Y) {
  // Works for a single object only; with several selected nothing is reshaped. The corner being
  // dragged is the one trNum was set to at the press.
  TFormWidgets& W = Board.Widgets();
  if (!W.pb || SelectionList.size() != 1) return;
  TSelEMInfo& E = *SelectionList.front();
  const TEventDetail* D = FindEventDetail(E.EM);
  if (!D) return;
  // The new shape is tried on a copy. When ResizeOutline turns it down, both the stored outline
  // and the one on the screen stay as they are and still match, which the xor drawing relies on.
  std::array<TPoint, 4> outline = E.ModifyRPts;
  if (!sel::ResizeOutline(outline, trNum, TPoint{X, Y}, D->Angle)) return;
  SetXorPen();
  W.pb->Canvas().Polygon(E.ModifyRPts);
  E.ModifyRPts = outline;
  W.pb->Canvas().Polygon(E.ModifyRPts);
}

void TSelection::EndResizeSelection() {
  if (Board.PageView().MemBMP && SelectionList.size() == 1) {
    TSelEMInfo& E = *SelectionList.front();
    if (TEventDetail* D = FindEventDetail(E.EM)) {
      CommitSelFrames();
      const sel::TNoteScale s(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), *D);
      // A copy, not a reference: BoundRF is overwritten next, and rescaling the points needs the
      // old span as well as the new one.
      const TMyRect old = D->BoundRF;
      const TMyRect now = sel::ResizedBound(E.ModifyRPts, D->Angle, s);
      D->BoundRF = now;
      const auto rx = [&](int32_t v) { return sel::RescaleAxis(v, old.X, old.Width, now.X, now.Width); };
      const auto ry = [&](int32_t v) { return sel::RescaleAxis(v, old.Y, old.Height, now.Y, now.Height); };
      const TEventMaster& M = *E.EM;
      if (IsStrokeKind(M.Kind)) {
        sel::TStrokePoints strokes(FreePenLists);
        for (TFreePenPoints* p : strokes.Of(M.TouchIndex, D->EventID))
          p->mP = TMyPoint{rx(p->mP.X), ry(p->mP.Y)};
      } else if (IsLineKind(M.Kind)) {
        D->msP = TMyPoint{rx(D->msP.X), ry(D->msP.Y)};
        D->meP = TMyPoint{rx(D->meP.X), ry(D->meP.Y)};
      }
      // The frame corners are the object's, not the dragged frame's.
      D->mRPts = sel::TurnedCorners(now, D->Angle);
      TDocumentEdits::Object(D);
    }
  }
  AddModifyEvents(TEventKind::ekDel);
}

// ---------------------------------------------------------------- rotation

void TSelection::RotateSelection(int X, int Y) {
  // The angle follows from the pointer's place about the centre and is absolute, so each call
  // starts again from the unturned corners instead of turning the last outline further.
  TFormWidgets& W = Board.Widgets();
  if (!Board.PageView().MemBMP || !W.pb || SelectionList.empty()) return;
  SetXorPen();
  if (SelectionList.size() == 1) {
    TSelEMInfo& E = *SelectionList.front();
    const TEventDetail* D = FindEventDetail(E.EM);
    if (!D) return;
    const TGPRectF R =
        sel::ObjectRect(*D, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height());
    const double cx = R.X + R.Width / 2.0, cy = R.Y + R.Height / 2.0;
    const float e = sel::SnappedRotationAngle(cx, cy, X, Y);
    // Kept for EndRotateSelection, which ignores its own X and Y and gives the object this angle.
    DragAngle = e;
    W.pb->Canvas().Polygon(E.ModifyRPts);
    const std::array<TPoint, 4> corners = sel::RectCorners(R);
    const TPoint c{Rnd(cx), Rnd(cy)};
    for (std::size_t i = 0; i < 4; ++i) E.ModifyRPts[i] = RotatePoint(corners[i], c, e);
    W.pb->Canvas().Polygon(E.ModifyRPts);
    return;
  }
  const std::array<TPoint, 4>& O = oSelsObjPts;
  const TPoint c{(O[0].X + O[2].X) / 2, (O[0].Y + O[2].Y) / 2};
  // Only the live angle changes during the drag. RotateAngle2 still holds what the objects already
  // have, and SelectToolUp goes back to it when the drag is dropped.
  RotateAngle = sel::SnappedRotationAngle(c.X, c.Y, X, Y);
  W.pb->Canvas().Polygon(mSelsObjPts);
  for (std::size_t i = 0; i < 4; ++i) mSelsObjPts[i] = RotatePoint(O[i], c, RotateAngle);
  W.pb->Canvas().Polygon(mSelsObjPts);
}

void TSelection::EndRotateSelection(int X, int Y) {
  (void)X;
  (void)Y;
  if (!Board.PageView().MemBMP || SelectionList.empty()) return;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  if (SelectionList.size() == 1) {
    if (TEventDetail* D = FindEventDetail(SelectionList.front()->EM)) {
      CommitSelFrames();
      // The rectangle and points of a single object stay unturned; the angle alone carries the
      // rotation, replacing the former one.
      D->Angle = DragAngle;
      TDocumentEdits::Object(D);
    }
  } else {
    // Each object keeps its own shape: its rectangle travels on the circle
    // about the group's centre and its angle grows by the group's turn
    // since the last commit.
    const std::array<TPoint, 4>& O = oSelsObjPts;
    const TGPRectF G{static_cast<float>(O[0].X), static_cast<float>(O[0].Y),
                     static_cast<float>(O[1].X - O[0].X), static_cast<float>(O[2].Y - O[1].Y)};
    const TGPPointF cg{G.X + G.Width / 2, G.Y + G.Height / 2};
    sel::TStrokePoints strokes(FreePenLists);
    for (const auto& entry : SelectionList) {
      TEventDetail* D = FindEventDetail(entry->EM);
      if (!D) continue;
      const sel::TNoteScale s(BW, BH, *D);
      const TGPPointF cN = s.OutF(cg);
      const TPoint k{Rnd(cN.X), Rnd(cN.Y)};
      // OldRF is not altered by a rotation, so every commit turns it by the full group angle and
      // repeated turns do not pile up rounding.
      const int x0 = Rnd(entry->OldRF.X), y0 = Rnd(entry->OldRF.Y);
      const int w = Rnd(entry->OldRF.Width), h = Rnd(entry->OldRF.Height);
      const TPoint corners[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
      std::array<TPoint, 4> Q;
      for (std::size_t i = 0; i < 4; ++i) {
        Q[i] = RotatePoint(corners[i], k, RotateAngle);
        D->mRPts[i] = TGPPointF{static_cast<float>(Q[i].X), static_cast<float>(Q[i].Y)};
      }
      const TPoint a{Rnd((Q[0].X + Q[2].X) / 2.0), Rnd((Q[0].Y + Q[2].Y) / 2.0)};
      std::array<TPoint, 4> U;
      // Turning the corners back about their own centre leaves an upright rectangle of the old
      // size at the new place. For example (100, 80) sized 40 x 20, turned 180 degrees about (200,
      // 100), has its centre at (280, 110) and gives BoundRF (260, 100) with 40 x 20.
      for (std::size_t i = 0; i < 4; ++i) U[i] = RotatePoint(Q[i], a, 360 - RotateAngle);
      const TMyRect old = D->BoundRF;
      D->BoundRF = TMyRect{U[0].X, U[0].Y, Size16(U[1].X - U[0].X), Size16(U[2].Y - U[1].Y)};
      entry->Angle = RotateAngle;
      const TGPRectF o = ScaleMyRect(BW, BH, old, D->NoteWidth, D->NoteHeight);
      const TGPRectF n = ScaleMyRect(BW, BH, D->BoundRF, D->NoteWidth, D->NoteHeight);
      // Adds only what is new since the last commit: an object at 10 degrees goes to 40 when the
      // group turns to 30, and to 60 when a later drag brings the group to 50.
      D->Angle = D->Angle + RotateAngle - RotateAngle2;
      const int ox = Rnd(static_cast<double>(n.X) - o.X), oy = Rnd(static_cast<double>(n.Y) - o.Y);
      // Points are only shifted, by as much as the rectangle moved on the bitmap; their turn is
      // left to the object's angle.
      const auto shift = [&](TMyPoint p) {
        const TPoint q = Offset(ScalePoint(BW, BH, TPoint{p.X, p.Y}, D->NoteWidth, D->NoteHeight), ox, oy);
        const TPoint r = s.Out(q);
        return TMyPoint{r.X, r.Y};
      };
      const TEventMaster& M = *entry->EM;
      if (IsStrokeKind(M.Kind)) {
        for (TFreePenPoints* p : strokes.Of(M.TouchIndex, D->EventID)) p->mP = shift(p->mP);
      } else if (IsLineKind(M.Kind)) {
        D->msP = shift(D->msP);
        D->meP = shift(D->meP);
      }
      TDocumentEdits::Object(D);
    }
    tmpSelsObjPts = mSelsObjPts;
    // Must wait until the loop is done, since every member subtracts the old value.
    RotateAngle2 = RotateAngle;
  }
  AddModifyEvents(TEventKind::ekDel);
}

// ---------------------------------------------------------------- commit of the outlines

void TSelection::CommitSelFrames() {
  if (!Board.PageView().MemBMP) return;
  for (const auto& entry : SelectionList) {
    TEventDetail* D = FindEventDetail(entry->EM);
    if (!D) continue;
    // The outline now committed also becomes the one a dropped drag returns to.
    entry->tmpRPts = entry->ModifyRPts;
    const sel::TNoteScale s(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), *D);
    for (std::size_t i = 0; i < 4; ++i)
      D->mRPts[i] = s.OutF(
          TGPPointF{static_cast<float>(entry->ModifyRPts[i].X), static_cast<float>(entry->ModifyRPts[i].Y)});
  }
}

// ---------------------------------------------------------------- move all

void TSelection::MoveAllObjs(int X, int Y, bool Commit) {
  // Unlike MoveSelection, this writes into the objects on every pointer move; Commit merely adds
  // the snapshot.
  if (!Board.PageView().MemBMP) return;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  sel::TStrokePoints strokes(FreePenLists);
  int processed = 0;
  for (const auto& entry : SelectionList) {
    TEventDetail* D = FindEventDetail(entry->EM);
    if (!D) continue;
    ++processed;
    const TMyRect& B = D->BoundRF;
    const float x = static_cast<float>(B.X), y = static_cast<float>(B.Y);
    D->mRPts = {TGPPointF{x, y}, TGPPointF{x + B.Width, y}, TGPPointF{x + B.Width, y + B.Height},
                TGPPointF{x, y + B.Height}};
    const sel::TNoteScale s(BW, BH, *D);
    const double NW = s.NW, NH = s.NH;
    // OldRF plus the whole way from OldPt, not BoundRF plus a step, so that calling this for each
    // move does not carry the object too far.
    D->BoundRF.X = Rnd(X * NW / BW + entry->OldRF.X - NW * OldPt.X / BW);
    D->BoundRF.Y = Rnd(Y * NH / BH + entry->OldRF.Y - NH * OldPt.Y / BH);
    // The drawing is laid out afresh from its shape at creation.
    const TMyRect& O = D->OriginRF;
    const auto map = [&](TMyPoint p) {
      return TMyPoint{sel::RescaleAxis(p.X, O.X, O.Width, D->BoundRF.X, D->BoundRF.Width),
                      sel::RescaleAxis(p.Y, O.Y, O.Height, D->BoundRF.Y, D->BoundRF.Height)};
    };
    const TEventMaster& M = *entry->EM;
    if (IsStrokeKind(M.Kind)) {
      // Reads the creation points oP and writes mP, so the result does not depend on earlier
      // calls.
      for (TFreePenPoints* p : strokes.Of(M.TouchIndex, D->EventID)) p->mP = map(p->oP);
    } else if (IsLineKind(M.Kind)) {
      D->msP = map(D->osP);
      D->meP = map(D->oeP);
    }
    TDocumentEdits::Object(D);
  }
  // A press and release on one spot moved nothing and records nothing.
  if (Commit && processed > 0 && TPoint{X, Y} != OldPt) AddModifyEvents(TEventKind::ekDel);
  Board.UpdateCanvas(true, true);
}

}  // namespace veltra
