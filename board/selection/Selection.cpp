// Selecting objects on the page: the select tool's pointer from press to
// release (a press on an object takes it and the rest of its group, a press
// on a handle starts a move, resize or rotation, a press on the empty page
// starts a rubber band), the move-all tool's pointer, the region test a
// rubber band selects or erases with, the snapshot every committed edit
// records, and the clearing of the document's lists. The frame is drawn in
// SelectionFrame.cpp, the edits are made in SelectionEdit.cpp.
#include "board/selection/Selection.h"

#include <QCursor>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/input/PenInput.h"
#include "board/selection/ObjectCommands.h"
#include "board/selection/SelectionMath.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/undo/Undo.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

bool IsSelected(const TEventMaster* EM) {
  return std::any_of(SelectionList.begin(), SelectionList.end(),
                     [EM](const auto& entry) { return entry && entry->EM == EM; });
}

bool IsLineKind(TEventKind k) {
  return k == TEventKind::ekLine || k == TEventKind::ekBArrow || k == TEventKind::ekEArrow;
}

bool IsStrokeKind(TEventKind k) {
  return k == TEventKind::ekFree || k == TEventKind::ekBrush;
}

// How far from its rectangle a press can still hit the object.
double ReachOf(TEventKind k) {
  if (IsLineKind(k) || IsStrokeKind(k)) return sel::kLineReach;
  if (k == TEventKind::ekRect || k == TEventKind::ekEllipse) return sel::kOutlineReach;
  return 0;
}

}  // namespace

TSelection::TSelection(TfrmCanvas& Board) : Board(Board) {}

// The board's calls by the names its commands know.
void TfrmCanvas::ClearSelObjs() {
  FSelection->ClearSelObjs();
}

void TfrmCanvas::AddModifyEvents(TEventKind Kind) {
  FSelection->AddModifyEvents(Kind);
}

// ---------------------------------------------------------------- wiring

void TSelection::WireSelection() {
  Board.Hooks.Tools[TEventKind::ekSelect] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers Shift) { SelectToolDown(X, Y, Shift); },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) { SelectToolMove(X, Y); },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { SelectToolUp(X, Y); }};
  // The input engine has selected the page's objects when the press arrives.
  Board.Hooks.Tools[TEventKind::ekMoveAll] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) {
        OldPt = TPoint{X, Y};
      },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) { MoveAllObjs(X, Y, false); },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { MoveAllObjs(X, Y, true); }};
  Board.Hooks.PointerHover = [this](int X, int Y) { CheckTrackers(X, Y); };
  Board.PageView().OnDrawSelectionFrames = [this] { DrawSelectionFrames(); };
}

// ---------------------------------------------------------------- the select tool's pointer

void TSelection::SetXorPen() {
  if (Board.Widgets().pb)
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
}

void TSelection::SelectToolDown(int X, int Y, Qt::KeyboardModifiers Shift) {
  if (!Board.PageView().MemBMP || !Board.Widgets().pb) return;
  SetXorPen();
  // Nothing of a drag whose release never came carries over, and the
  // band's moving corner starts at the press, so that no band of an earlier
  // drag is taken away from where it no longer stands.
  FDragMode = TAppDragMode::dmNone;
  Board.PenInput().Strokes[0].Last = TPoint{X, Y};
  CheckTrackers(X, Y);
  const auto beginDrag = [this](TAppDragMode mode) {
    FDragMode = mode;
    if (SelectionList.size() == 1) {
      // The drag starts from the frame the user sees, whatever an earlier
      // drag left in the outline.
      TSelEMInfo& E = *SelectionList.front();
      if (const TEventDetail* D = FindEventDetail(E.EM)) {
        E.ModifyRPts =
            sel::TurnedFrame(*D, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height());
        E.tmpRPts = E.ModifyRPts;
      }
      Board.Widgets().pb->Canvas().Polygon(E.ModifyRPts);
    } else {
      tmpSelsObjPts = mSelsObjPts;
      Board.Widgets().pb->Canvas().Polygon(mSelsObjPts);
    }
  };
  if (trNum >= 1 && trNum <= 8) {
    OldPt = TPoint{X, Y};
    beginDrag(TAppDragMode::dmSize);
  } else if (trNum == sel::kTrackRotate) {
    beginDrag(TAppDragMode::dmRotate);
  } else if (trNum == sel::kTrackInside) {
    OldPt = TPoint{X, Y};
    beginDrag(TAppDragMode::dmMove);
  } else if (trNum == sel::kTrackMenu) {
    Board.Menus().mnuPopup->popup(QCursor::pos());
    trNum = -1;
    DrawingFlags[0] = false;
  } else {
    TempSelObj = GetObjectAt(X, Y);
    if (TempSelObj) {
      // Shift keeps the selection as it is.
      if (Shift == Qt::ShiftModifier) return;
      ClearSelObjs();
      if (TEventDetail* D = FindEventDetail(TempSelObj)) sel::EnsureFrameCorners(*D);
      AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), TempSelObj);
      AddSelGroupedEM(TempSelObj);
      Board.UpdateCanvas(false, true);
      FDragMode = TAppDragMode::dmMove;
      OldPt = TPoint{X, Y};
      DrawSelectionOutline();
      tmpSelsObjPts = mSelsObjPts;
    } else if (!SelectionList.empty()) {
      ClearSelObjs();
      Board.UpdateCanvas(false, true);
    }
  }
}

void TSelection::SelectToolMove(int X, int Y) {
  const TPoint start = Board.PenInput().Strokes[0].Start;
  switch (FDragMode) {
    case TAppDragMode::dmMove:
      MoveSelection(X, Y);
      break;
    case TAppDragMode::dmSize:
      ResizeSelection(X, Y);
      break;
    case TAppDragMode::dmRotate:
      if (std::abs(X - start.X) > sel::kDragThreshold || std::abs(Y - start.Y) > sel::kDragThreshold)
        RotateSelection(X, Y);
      break;
    default:
      AddRect_Move(X, Y);
      break;
  }
}

void TSelection::SelectToolUp(int X, int Y) {
  const TPoint start = Board.PenInput().Strokes[0].Start;
  const bool beyond =
      std::abs(X - start.X) > sel::kDragThreshold || std::abs(Y - start.Y) > sel::kDragThreshold;
  const TAppDragMode mode = FDragMode;
  FDragMode = TAppDragMode::dmNone;
  // The outline a dropped drag drew is the page's again, as it was at the press.
  const auto drop = [this] {
    if (SelectionList.size() == 1) {
      SelectionList.front()->ModifyRPts = SelectionList.front()->tmpRPts;
    } else {
      mSelsObjPts = tmpSelsObjPts;
      RotateAngle = RotateAngle2;
    }
    Board.UpdateCanvas(false, false);
  };
  const auto eraseBand = [this, start] {
    const TPoint corner = Board.PenInput().Strokes[0].Last;
    if (Board.Widgets().pb && corner.X != start.X && corner.Y != start.Y) {
      SetXorPen();
      Board.Widgets().pb->Canvas().Rectangle(start.X, start.Y, corner.X, corner.Y);
    }
    Board.PenInput().Strokes[0].Last = start;
  };
  if (SelectionList.empty()) {
    const TPoint corner = Board.PenInput().Strokes[0].Last;
    eraseBand();
    SelectOrEraseRect(start, corner, true);
    return;
  }
  switch (mode) {
    case TAppDragMode::dmMove:
      if (beyond) {
        // The outlines stand where the pointer was let go, also when no
        // move reported that point.
        MoveSelection(X, Y);
        EndMoveSelection(X, Y);
        Board.UpdateCanvas(true, true);
      } else {
        drop();
      }
      break;
    case TAppDragMode::dmSize:
      ResizeSelection(X, Y);
      if (SelectionList.size() == 1 && SelectionList.front()->ModifyRPts == SelectionList.front()->tmpRPts) {
        // A press on a corner that reshaped nothing is no edit.
        drop();
      } else {
        EndResizeSelection();
        Board.UpdateCanvas(true, true);
      }
      break;
    case TAppDragMode::dmRotate:
      if (beyond) {
        RotateSelection(X, Y);
        EndRotateSelection(X, Y);
        Board.UpdateCanvas(true, true);
      } else {
        drop();
      }
      break;
    default:
      eraseBand();
      break;
  }
}

void TSelection::AddRect_Move(int X, int Y) {
  if (!Board.Widgets().pb) return;
  SetXorPen();
  const TPoint start = Board.PenInput().Strokes[0].Start;
  TPoint& corner = Board.PenInput().Strokes[0].Last;
  // A band without width or height is drawn as nothing, and so is not
  // taken away either.
  const auto band = [&] {
    if (corner.X != start.X && corner.Y != start.Y)
      Board.Widgets().pb->Canvas().Rectangle(start.X, start.Y, corner.X, corner.Y);
  };
  band();
  corner = TPoint{X, Y};
  band();
}

// ---------------------------------------------------------------- finding objects

TEventMaster* TSelection::GetObjectAt(int X, int Y) {
  if (!Board.PageView().MemBMP) return nullptr;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  const int page = Board.CurrNote() - 1;
  sel::TStrokePoints strokes(FreePenLists);
  std::vector<TPoint> line;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto& masters = MasterLists[static_cast<std::size_t>(slot)];
    for (auto it = masters.rbegin(); it != masters.rend(); ++it) {
      TEventMaster* EM = it->get();
      if (!EM || !IsObjectKind(EM->Kind)) continue;
      const TEventDetail* D = FindEventDetail(EM);
      if (!D || D->Deleted || !IsOnPage(*EM, page)) continue;
      const TGPRectF R = sel::ObjectRect(*D, BW, BH);
      if (!sel::MayHit(R, D->Angle, X, Y, ReachOf(EM->Kind))) continue;
      line.clear();
      const double cx = R.X + R.Width / 2.0, cy = R.Y + R.Height / 2.0;
      if (IsStrokeKind(EM->Kind)) {
        // Only a finished stroke can be picked up.
        bool finished = false;
        const TPoint centre{sel::Rnd(cx), sel::Rnd(cy)};
        for (const TFreePenPoints* p : strokes.Of(EM->TouchIndex, D->EventID)) {
          const TPoint q = ScaleMyPoint(BW, BH, p->mP, D->NoteWidth, D->NoteHeight);
          line.push_back(RotatePoint(q, centre, D->Angle));
          if (p->MouseAction == TMouseBtn::mobUp) {
            finished = true;
            break;
          }
        }
        if (!finished) continue;
      } else if (IsLineKind(EM->Kind)) {
        for (const TMyPoint& end : {D->msP, D->meP}) {
          const TPoint q = ScaleGPPoint(BW, BH, TGPPoint{end.X, end.Y}, D->NoteWidth, D->NoteHeight);
          line.push_back(sel::Turn(q.X, q.Y, cx, cy, D->Angle));
        }
      }
      if (sel::ShapeHit(EM->Kind, R, D->Angle, line, X, Y)) return EM;
    }
  }
  return nullptr;
}

void TSelection::AddSelGroupedEM(TEventMaster* EM) {
  if (!EM || EM->Group == TGUID{} || !Board.PageView().MemBMP) return;
  const int page = Board.CurrNote() - 1;
  const auto& masters = MasterLists[0];
  for (auto it = masters.rbegin(); it != masters.rend(); ++it) {
    TEventMaster* M = it->get();
    // A mate already selected (the object itself, or one a band took) is
    // not taken twice, or a move would carry it twice as far.
    if (!M || M == EM || M->Group != EM->Group || IsSelected(M)) continue;
    TEventDetail* D = FindEventDetail(M);
    if (!D || D->Deleted || !IsOnPage(*M, page)) continue;
    sel::EnsureFrameCorners(*D);
    AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), M);
  }
}

void TSelection::SelectOrEraseRect(TPoint A, TPoint B, bool Select) {
  if (!Board.PageView().MemBMP) return;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  const int L = std::min(A.X, B.X), Rt = std::max(A.X, B.X), T = std::min(A.Y, B.Y), Bm = std::max(A.Y, B.Y);
  const auto inBand = [&](TPoint p) { return L <= p.X && p.X < Rt && T <= p.Y && p.Y < Bm; };
  const int page = Board.CurrNote() - 1;
  sel::TStrokePoints strokes(FreePenLists);
  bool erased = false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& master : MasterLists[static_cast<std::size_t>(slot)]) {
      TEventMaster* EM = master.get();
      if (!EM || !IsObjectKind(EM->Kind)) continue;
      TEventDetail* D = FindEventDetail(EM);
      if (!D || D->Deleted || !IsOnPage(*EM, page)) continue;
      const TGPRectF R = sel::ObjectRect(*D, BW, BH);
      const double cx = R.X + R.Width / 2.0, cy = R.Y + R.Height / 2.0;
      bool touched = false;
      if (IsStrokeKind(EM->Kind)) {
        for (const TFreePenPoints* p : strokes.Of(EM->TouchIndex, D->EventID)) {
          const TPoint q = ScaleMyPoint(BW, BH, p->mP, D->NoteWidth, D->NoteHeight);
          if (inBand(sel::Turn(q.X, q.Y, cx, cy, D->Angle))) {
            touched = true;
            break;
          }
        }
      } else if (IsLineKind(EM->Kind)) {
        const TPoint s = ScaleMyPoint(BW, BH, D->msP, D->NoteWidth, D->NoteHeight);
        const TPoint e = ScaleMyPoint(BW, BH, D->meP, D->NoteWidth, D->NoteHeight);
        const TPoint E1 = sel::Turn(s.X, s.Y, cx, cy, D->Angle), E2 = sel::Turn(e.X, e.Y, cx, cy, D->Angle);
        touched = inBand(E1) || inBand(E2) || sel::SegmentCrossesBand(E1, E2, L, T, Rt, Bm);
      } else if (sel::ShapeRegionTouches(EM->Kind, R, D->Angle, L, T, Rt, Bm)) {
        touched = true;
        // A band drawn wholly inside a hollow frame does not erase the frame.
        if (!Select && (EM->Kind == TEventKind::ekRect || EM->Kind == TEventKind::ekEllipse)) {
          const TPoint corners[4] = {{L, T}, {Rt, T}, {Rt, Bm}, {L, Bm}};
          touched = !std::all_of(std::begin(corners), std::end(corners), [&](TPoint c) {
            return sel::ShapeRegionHolds(EM->Kind, R, D->Angle, c.X, c.Y);
          });
        }
      }
      if (!touched) continue;
      if (Select) {
        sel::EnsureFrameCorners(*D);
        AddSelection(BW, BH, EM);
      } else {
        D->Deleted = true;
        TDocumentEdits::Object(D);
        erased = true;
        Board.Undo().Forget(EM);
      }
    }
  }
  if (!Select && erased) AddModifyEvents(TEventKind::ekDel);
  if (Select) {
    // The group mates of what the band took, newest entry first; the list
    // grows behind the entries already looked at.
    for (std::size_t i = SelectionList.size(); i-- > 0;) AddSelGroupedEM(SelectionList[i]->EM);
  }
  Board.UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- snapshot

void TSelection::AddModifyEvents(TEventKind Kind) {
  const std::size_t before = MasterLists[0].size();
  Board.Pages().AppendPageRecord(Kind);
  // A slot that can take no more events has said so; a snapshot without its
  // page record would be read as belonging to an earlier one.
  if (MasterLists[0].size() == before) return;
  const float mediaPos = MasterLists[0].back()->MediaPos;
  const int page = Board.CurrNote() - 1;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || !IsOnPage(*EM, page)) continue;
      const TEventDetail* D = FindEventDetail(EM.get());
      if (!D || D->Deleted) continue;
      auto ME = std::make_unique<TModifyEvent>();
      ME->MediaPos = mediaPos;
      ME->DetailID = D->EventID;
      ME->Kind = EM->Kind;
      ME->BoundRF = D->BoundRF;
      ME->msP = D->msP;
      ME->meP = D->meP;
      ME->StrData = EM->StrData;
      ME->Angle = D->Angle;
      // The snapshot names the slot whose details hold the object, so that
      // an object of another writer is found again under its own slot.
      ME->TouchIndex = static_cast<uint8_t>(slot);
      ModifyEventLists[0].push_back(std::move(ME));
    }
  }
}

// ---------------------------------------------------------------- clearing

void TSelection::ClearSelObjs() {
  SelectionList.clear();
  RotateAngle = 0;
  RotateAngle2 = 0;
}

void TSelection::ClearDrawObj() {
  TDocumentEdits::All();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    MasterLists[slot].clear();
    DetailLists[slot].clear();
    FreePenLists[slot].clear();
    ModifyEventLists[slot].clear();
    ErasePointsLists[slot].clear();
    DetailSubLists[slot].clear();
  }
  SelectionList.clear();
  TempSelObj = nullptr;
  // The history borrowed masters that are gone now.
  Board.Undo().UndoList.clear();
  Board.Undo().RedoList.clear();
}

void TSelection::ClearList() {
  try {
    ClearDrawObj();
    ClearSelObjs();
    Board.ObjectCommands().ClearCopyObjs();
    NoteFileList.clear();
    CacheNoteList.clear();
    StrDataList.clear();
    Board.Undo().UndoRedoClear();
  } catch (const std::exception& e) {
    WriteTrace(u"ClearList: " + QString::fromUtf8(e.what()).toStdU16String());
  }
}

}  // namespace veltra
