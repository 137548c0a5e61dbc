// TSelection: the objects picked up on the page and their edits. It owns
// the select tool's pointer (a press takes an object and the rest of its
// group, a press on a handle starts a move, resize or rotation, a press on
// the empty page starts a rubber band), the frame and handles drawn over the
// page and the hit test that tells which handle is under the pointer
// (trNum), the edits the release commits into the objects, the move-all
// tool, the band that selects or erases what it touches, the page snapshot
// every committed edit records (AddModifyEvents) and the clearing of the
// document's lists. The selected objects themselves are the document's
// SelectionList. The board window holds one and forwards ClearSelObjs and
// AddModifyEvents, which most commands call.
#pragma once

#include <QtCore/qnamespace.h>

#include <array>

#include "platform/GPTypes.h"
#include "shared/uTypes.h"

namespace veltra {

class TfrmCanvas;
struct TEventMaster;

class TSelection {
 public:
  explicit TSelection(TfrmCanvas& Board);
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

  // Registers the select and the move-all tool, the hover test of the
  // handles and the drawing of the frames.
  void WireSelection();

  // The select tool's pointer on the page (slot 0).
  void SelectToolDown(int X, int Y, Qt::KeyboardModifiers Shift);
  void SelectToolMove(int X, int Y);
  void SelectToolUp(int X, int Y);
  // The topmost live object of the current page under the point (page-bitmap
  // coordinates): slots 0..9, in each the newest first; null when none.
  TEventMaster* GetObjectAt(int X, int Y);
  // Sets trNum (1, 3, 5, 7 corners, 9 rotate, 10 inside, 11 menu, -1 none)
  // and the page's cursor for the point; true when something was hit.
  bool CheckTrackers(int X, int Y);
  // The frame and handles of the selection over the page on the screen.
  void DrawSelectionFrames();
  // The outline of the selection with the page's present pen.
  void DrawSelectionOutline();
  // Adds every other object of slot 0 in EM's group that is not selected yet.
  void AddSelGroupedEM(TEventMaster* EM);
  // The rubber band from the press point of slot 0 to (X, Y), drawn with
  // the xor pen over the one it replaces.
  void AddRect_Move(int X, int Y);
  // Every live object of the page the band from A to B touches is selected
  // (Select) or erased, with a snapshot when something was erased.
  void SelectOrEraseRect(TPoint A, TPoint B, bool Select);
  // The page's pen for outlines that a second drawing removes.
  void SetXorPen();
  void MoveSelection(int X, int Y);
  void EndMoveSelection(int X, int Y);
  void ResizeSelection(int X, int Y);
  void EndResizeSelection();
  void RotateSelection(int X, int Y);
  void EndRotateSelection(int X, int Y);
  // The selection's outlines become the objects' frame corners (mRPts).
  void CommitSelFrames();
  // The move-all tool: every selected object follows the pointer from
  // OldPt; Commit records the snapshot.
  void MoveAllObjs(int X, int Y, bool Commit);

  // Appends a page record of the kind and a snapshot of every live object of
  // the current page, so that a replay shows the page as it now stands.
  void AddModifyEvents(TEventKind Kind);
  void ClearSelObjs();
  // Frees every object of every slot and the selection.
  void ClearDrawObj();
  // A new, empty document: objects, selection, clipboard, pages, texts and
  // the undo history.
  void ClearList();

  // The handle under the pointer (see CheckTrackers).
  int trNum = -1;
  TEventMaster* TempSelObj = nullptr;  // the object under the last press
  TPoint OldPt;                        // where the current drag began
  TAppDragMode FDragMode = TAppDragMode::dmNone;
  // The four corners of the group frame of a selection of several objects,
  // as drawn unturned (o), as it stands now (m), and as it was when the
  // current drag began or the last ended (tmp).
  std::array<TPoint, 4> oSelsObjPts{}, mSelsObjPts{}, tmpSelsObjPts{};
  // The group's rotate (8) and menu (10) boxes.
  std::array<TGPRectF, 11> Trackers{};
  float RotateAngle = 0;   // the group's angle in degrees
  float RotateAngle2 = 0;  // the part of it already given to the objects

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
