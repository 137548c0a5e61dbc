// Selecting objects on the page: the select tool's pointer from press to
// release (a press on an object takes it and the rest of its group, a press
// on a handle starts a move, resize or rotation, a press on the empty page
// starts a rubber band), the move-all tool's pointer, the region test a
// rubber band selects or erases with, the snapshot every committed edit
// records, and the clearing of the document's lists. The frame is drawn in
// SelectionFrame.cpp, the edits are made in SelectionEdit.cpp.
#include <QCursor>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/canvas/SelectionMath.h"
#include "board/uCanvas.h"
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

void DropFirst(std::vector<TEventMaster*>& list, const TEventMaster* M) {
  const auto it = std::find(list.begin(), list.end(), M);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// ---------------------------------------------------------------- wiring

void TfrmCanvas::WireSelection() {
  Hooks.Tools[TEventKind::ekSelect] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers Shift) { SelectToolDown(X, Y, Shift); },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) { SelectToolMove(X, Y); },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { SelectToolUp(X, Y); }};
  // The input engine has selected the page's objects when the press arrives.
  Hooks.Tools[TEventKind::ekMoveAll] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) {
        OldPt = TPoint{X, Y};
      },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) { MoveAllObjs(X, Y, false); },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { MoveAllObjs(X, Y, true); }};
  Hooks.PointerHover = [this](int X, int Y) { CheckTrackers(X, Y); };
  OnDrawSelectionFrames = [this] { DrawSelectionFrames(); };
}

// ---------------------------------------------------------------- the select tool's pointer

void TfrmCanvas::SetXorPen() {
  if (pb) pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
}

void TfrmCanvas::SelectToolDown(int X, int Y, Qt::KeyboardModifiers Shift) {
  if (!MemBMP || !pb) return;
  SetXorPen();
  // Nothing of a drag whose release never came carries over, and the
  // band's moving corner starts at the press, so that no band of an earlier
  // drag is taken away from where it no longer stands.
  FDragMode = TAppDragMode::dmNone;
  Strokes[0].Last = TPoint{X, Y};
  CheckTrackers(X, Y);
  const auto beginDrag = [this](TAppDragMode mode) {
    FDragMode = mode;
    if (SelectionList.size() == 1) {
      // The drag starts from the frame the user sees, whatever an earlier
      // drag left in the outline.
      TSelEMInfo& E = *SelectionList.front();
      if (const TEventDetail* D = FindEventDetail(E.EM)) {
        E.ModifyRPts = sel::TurnedFrame(*D, MemBMP->Width(), MemBMP->Height());
        E.tmpRPts = E.ModifyRPts;
      }
      pb->Canvas().Polygon(E.ModifyRPts);
    } else {
      tmpSelsObjPts = mSelsObjPts;
      pb->Canvas().Polygon(mSelsObjPts);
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
    mnuPopup->popup(QCursor::pos());
    trNum = -1;
    DrawingFlags[0] = false;
  } else {
    TempSelObj = GetObjectAt(X, Y);
    if (TempSelObj) {
      // Shift keeps the selection as it is.
      if (Shift == Qt::ShiftModifier) return;
      ClearSelObjs();
      if (TEventDetail* D = FindEventDetail(TempSelObj)) sel::EnsureFrameCorners(*D);
      AddSelection(MemBMP->Width(), MemBMP->Height(), TempSelObj);
      AddSelGroupedEM(TempSelObj);
      UpdateCanvas(false, true);
      FDragMode = TAppDragMode::dmMove;
      OldPt = TPoint{X, Y};
      DrawSelectionOutline();
      tmpSelsObjPts = mSelsObjPts;
    } else if (!SelectionList.empty()) {
      ClearSelObjs();
      UpdateCanvas(false, true);
    }
  }
}

void TfrmCanvas::SelectToolMove(int X, int Y) {
  const TPoint start = Strokes[0].Start;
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

void TfrmCanvas::SelectToolUp(int X, int Y) {
  const TPoint start = Strokes[0].Start;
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
    UpdateCanvas(false, false);
  };
  const auto eraseBand = [this, start] {
    const TPoint corner = Strokes[0].Last;
    if (pb && corner.X != start.X && corner.Y != start.Y) {
      SetXorPen();
      pb->Canvas().Rectangle(start.X, start.Y, corner.X, corner.Y);
    }
    Strokes[0].Last = start;
  };
  if (SelectionList.empty()) {
    const TPoint corner = Strokes[0].Last;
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
        UpdateCanvas(true, true);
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
        UpdateCanvas(true, true);
      }
      break;
    case TAppDragMode::dmRotate:
      if (beyond) {
        RotateSelection(X, Y);
        EndRotateSelection(X, Y);
        UpdateCanvas(true, true);
      } else {
        drop();
      }
      break;
    default:
      eraseBand();
      break;
  }
}

void TfrmCanvas::AddRect_Move(int X, int Y) {
  if (!pb) return;
  SetXorPen();
  const TPoint start = Strokes[0].Start;
  TPoint& corner = Strokes[0].Last;
  // A band without width or height is drawn as nothing, and so is not
  // taken away either.
  const auto band = [&] {
    if (corner.X != start.X && corner.Y != start.Y)
      pb->Canvas().Rectangle(start.X, start.Y, corner.X, corner.Y);
  };
  band();
  corner = TPoint{X, Y};
  band();
}

// ---------------------------------------------------------------- finding objects

TEventMaster* TfrmCanvas::GetObjectAt(int X, int Y) {
  if (!MemBMP) return nullptr;
  const int BW = MemBMP->Width(), BH = MemBMP->Height();
  const int page = FCurrNote - 1;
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

void TfrmCanvas::AddSelGroupedEM(TEventMaster* EM) {
  if (!EM || EM->Group == TGUID{} || !MemBMP) return;
  const int page = FCurrNote - 1;
  const auto& masters = MasterLists[0];
  for (auto it = masters.rbegin(); it != masters.rend(); ++it) {
    TEventMaster* M = it->get();
    // A mate already selected (the object itself, or one a band took) is
    // not taken twice, or a move would carry it twice as far.
    if (!M || M == EM || M->Group != EM->Group || IsSelected(M)) continue;
    TEventDetail* D = FindEventDetail(M);
    if (!D || D->Deleted || !IsOnPage(*M, page)) continue;
    sel::EnsureFrameCorners(*D);
    AddSelection(MemBMP->Width(), MemBMP->Height(), M);
  }
}

void TfrmCanvas::SelectOrEraseRect(TPoint A, TPoint B, bool Select) {
  if (!MemBMP) return;
  const int BW = MemBMP->Width(), BH = MemBMP->Height();
  const int L = std::min(A.X, B.X), Rt = std::max(A.X, B.X), T = std::min(A.Y, B.Y), Bm = std::max(A.Y, B.Y);
  const auto inBand = [&](TPoint p) { return L <= p.X && p.X < Rt && T <= p.Y && p.Y < Bm; };
  const int page = FCurrNote - 1;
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
        DropFirst(UndoList, EM);
        DropFirst(RedoList, EM);
      }
    }
  }
  if (!Select && erased) AddModifyEvents(TEventKind::ekDel);
  if (Select) {
    // The group mates of what the band took, newest entry first; the list
    // grows behind the entries already looked at.
    for (std::size_t i = SelectionList.size(); i-- > 0;) AddSelGroupedEM(SelectionList[i]->EM);
  }
  UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- snapshot

void TfrmCanvas::AddModifyEvents(TEventKind Kind) {
  const std::size_t before = MasterLists[0].size();
  AppendPageRecord(Kind);
  // A slot that can take no more events has said so; a snapshot without its
  // page record would be read as belonging to an earlier one.
  if (MasterLists[0].size() == before) return;
  const float mediaPos = MasterLists[0].back()->MediaPos;
  const int page = FCurrNote - 1;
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

void TfrmCanvas::ClearSelObjs() {
  SelectionList.clear();
  RotateAngle = 0;
  RotateAngle2 = 0;
}

void TfrmCanvas::ClearCopyObjs() {
  ClipboardList.clear();
}

void TfrmCanvas::ClearDrawObj() {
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
  UndoList.clear();
  RedoList.clear();
}

void TfrmCanvas::ClearList() {
  try {
    ClearDrawObj();
    ClearSelObjs();
    ClearCopyObjs();
    NoteFileList.clear();
    CacheNoteList.clear();
    StrDataList.clear();
    UndoRedoClear();
  } catch (const std::exception& e) {
    WriteTrace(u"ClearList: " + QString::fromUtf8(e.what()).toStdU16String());
  }
}

}  // namespace veltra
