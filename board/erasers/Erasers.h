// TErasers: erasing on the board. It owns erase-all (of the page, of a
// user's strip, with the pictures for a new background), the object eraser
// that removes the object under a press, the area eraser that removes what
// its rubber band touches, and the free eraser, which rubs the blank page
// back along the pointer's path and records that path and every object whose
// ink lay under it. The board window holds one, hands it the eraser tools'
// pointer events and forwards EraseAll and EraseAllAddBG; the eraser's size
// (FreeEraserSize) is tool state and stays the window's.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "board/selection/ObjectInk.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra {

class TfrmCanvas;

class TErasers {
 public:
  explicit TErasers(TfrmCanvas& Board);
  TErasers(const TErasers&) = delete;
  TErasers& operator=(const TErasers&) = delete;

  // Registers the object and the area eraser as tools of the page.
  void WireErasers();

  // Erase-all of the current page's objects, pictures kept; with R, for a
  // user's strip: those whose start point (note coordinates) lies in R, the
  // selection stays.
  void EraseAll();
  void EraseAll(const TRect& R);
  // Erase-all with the pictures: a new background picture for the page.
  void EraseAllAddBG();
  // The object eraser's press: erases the object under (X, Y) and records
  // the page's snapshot; false (and no record) on an empty spot.
  bool EraseObjectAt(int X, int Y);
  // The area eraser of a pointer slot: the mouse's (slot 0), or a user's in
  // the multi-user mode. Down starts the band, Move draws it with the xor
  // pen, Up takes it away and erases what it touched (SelectOrEraseRect).
  void AreaEraserDown(int X, int Y, int Slot);
  void AreaEraserMove(int X, int Y, int Slot);
  void AreaEraserUp(int X, int Y, int Slot);
  // The free eraser of a pointer slot.
  void FreeEraserDown(int X, int Y, int Slot, TEventKind Kind);
  void FreeEraserMove(int X, int Y, int Slot, TEventKind Kind);
  void FreeEraserUp(int X, int Y, int Slot, TEventKind Kind);
  // The eraser's boxes from PrevErasePoint to (X, Y): copied from BackBmp
  // into MemBMP (and onto the screen with ToScreen); their corners in Pts.
  void EraseLineTo(int X, int Y, TPointArray& Pts, bool ToScreen, int H, int W);
  // Adds the objects of the page the free eraser at (X, Y) touches.
  void CollectErasedObjects(int X, int Y, std::vector<TEventMaster*>& List);
  // The objects the free eraser may cut, with their ink, read once per
  // eraser stroke and again only when other pointers add to the page.
  struct TEraserTarget {
    TEventMaster* EM;
    TObjectInk Ink;
  };
  [[nodiscard]] const std::vector<TEraserTarget>& EraserTargets();

  // Where the free eraser's last box stands.
  TPoint PrevErasePoint;

 private:
  void EraseAllOfPage(bool WithPictures, const TRect* Area);
  void AppendErasePoint(int Slot, TMouseBtn Action, int X, int Y);

  TfrmCanvas& Board;
  // Per pointer slot: a free-eraser stroke was begun and recorded, so its
  // moves and its up have an event to add to.
  std::array<bool, kSlotCount> FEraserBegun{};
  // What the free eraser's targets were read from.
  struct TEraserTargetsKey {
    int Page = 0, Width = 0, Height = 0;
    std::array<std::size_t, kSlotCount> Masters{}, Points{};
    bool operator==(const TEraserTargetsKey&) const = default;
  };
  std::optional<TEraserTargetsKey> FEraserTargetsKey;
  std::vector<TEraserTarget> FEraserTargets;
};

}  // namespace veltra
