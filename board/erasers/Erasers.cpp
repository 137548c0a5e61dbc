// Erasing on the board: everything on the page at once (the eraser button's
// first kind, a user's strip, a new background), the object eraser that
// removes the object under a press, the area eraser that removes what its
// rubber band touches, and the free eraser, which rubs the blank page back
// along the pointer's path and records that path and every object whose ink
// lay under it, so that a redraw, a reopened project and a replay leave the
// same parts away.
#include "board/erasers/Erasers.h"

#include <QScrollArea>
#include <algorithm>

#include "board/selection/ObjectInk.h"
#include "board/selection/Selection.h"
#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"

namespace veltra {

namespace {

// The kinds erase-all takes (only objects have details among them).
bool ErasedByEraseAll(TEventKind k, bool withPictures) {
  return (k >= TEventKind::ekFree && k <= TEventKind::ekSelect) || k == TEventKind::ekSelEraser ||
         k == TEventKind::ekAreaEraser || (withPictures && k == TEventKind::ekImage);
}

}  // namespace

static_assert(kSlotCount == kPointerSlots);

TErasers::TErasers(TfrmCanvas& Board) : Board(Board) {}

// The board's handlers by the names its callers know.
void TfrmCanvas::EraseAll() {
  FErasers->EraseAll();
}

void TfrmCanvas::EraseAllAddBG() {
  FErasers->EraseAllAddBG();
}

// ---------------------------------------------------------------- erase all

void TErasers::EraseAllOfPage(bool WithPictures, const TRect* Area) {
  const int page = Board.CurrNote() - 1;
  bool erased = false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !ErasedByEraseAll(EM->Kind, WithPictures) || !IsOnPage(*EM, page)) continue;
      TEventDetail* D = FindEventDetail(EM.get());
      if (!D) continue;
      // A user's strip holds the objects that start in it.
      if (Area && !(Area->Left <= D->msP.X && D->msP.X < Area->Right && Area->Top <= D->msP.Y &&
                    D->msP.Y < Area->Bottom))
        continue;
      erased |= !D->Deleted;
      D->Deleted = true;
      TDocumentEdits::Object(D);
    }
  }
  if (erased) Board.SetModified();
  if (!Area && !SelectionList.empty()) Board.ClearSelObjs();
  Board.UpdateCanvas(true, true);
}

void TErasers::EraseAll() {
  EraseAllOfPage(false, nullptr);
}

void TErasers::EraseAll(const TRect& R) {
  EraseAllOfPage(false, &R);
}

void TErasers::EraseAllAddBG() {
  EraseAllOfPage(true, nullptr);
}

// ---------------------------------------------------------------- object eraser

bool TErasers::EraseObjectAt(int X, int Y) {
  TEventDetail* D = FindEventDetail(Board.Selection().GetObjectAt(X, Y));
  if (!D) return false;
  D->Deleted = true;
  TDocumentEdits::Object(D);
  Board.SetModified();
  Board.UpdateCanvas(true, true);
  // The object stays on the undo list: undo and redo bring it back.
  Board.AddModifyEvents(TEventKind::ekDel);
  return true;
}

// ---------------------------------------------------------------- area eraser

void TErasers::AreaEraserDown(int X, int Y, int Slot) {
  if (Slot < 0 || Slot >= kPointerSlots) return;
  TSlotStroke& s = Board.PenInput().Strokes[Slot];
  s.Start = s.Last = TPoint{X, Y};
  s.PreviewShown = false;
  s.Begun = true;
}

void TErasers::AreaEraserMove(int X, int Y, int Slot) {
  if (Slot < 0 || Slot >= kPointerSlots || !Board.PenInput().Strokes[Slot].Begun) return;
  TSlotStroke& s = Board.PenInput().Strokes[Slot];
  if (Board.Widgets().pb)
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
  // The band drawn again with the xor pen goes away.
  if (s.PreviewShown) Board.PenInput().DrawRubberBand(TEventKind::ekRect, Slot);
  s.Last = TPoint{X, Y};
  Board.PenInput().DrawRubberBand(TEventKind::ekRect, Slot);
  s.PreviewShown = true;
}

void TErasers::AreaEraserUp(int, int, int Slot) {
  if (Slot < 0 || Slot >= kPointerSlots || !Board.PenInput().Strokes[Slot].Begun) return;
  TSlotStroke& s = Board.PenInput().Strokes[Slot];
  s.Begun = false;
  if (s.PreviewShown) {
    if (Board.Widgets().pb)
      Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
    Board.PenInput().DrawRubberBand(TEventKind::ekRect, Slot);
    s.PreviewShown = false;
  }
  // The band ends at its moving corner, as the user last saw it. Erasing
  // records a snapshot: that is how it shows that something went.
  const std::size_t records = MasterLists[0].size();
  Board.Selection().SelectOrEraseRect(s.Start, s.Last, false);
  if (MasterLists[0].size() != records) Board.SetModified();
}

// ---------------------------------------------------------------- free eraser

void TErasers::FreeEraserDown(int X, int Y, int Slot, TEventKind Kind) {
  if (Slot < 0 || Slot >= kPointerSlots || !Board.PageView().MemBMP) return;
  TSlotStroke& s = Board.PenInput().Strokes[Slot];
  s.Start = s.Last = TPoint{X, Y};
  PrevErasePoint = TPoint{X, Y};
  FEraserTargetsKey.reset();
  const std::optional<uint16_t> next = NextEventID(Slot);
  FEraserBegun[static_cast<std::size_t>(Slot)] = next.has_value();
  if (!next) {
    Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return;
  }
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = Kind;
  if (Board.CurrNote() >= 1 && static_cast<std::size_t>(Board.CurrNote()) <= NoteFileList.size())
    EM->NoteName = RecordName(NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1]);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = kNoStrData;
  EM->EventID = *next;
  EM->Scale = static_cast<float>(Board.BGScale());
  EM->VScroll = 0;
  EM->HScroll = 0;
  EM->TouchIndex = static_cast<uint8_t>(Slot);
  const uint16_t id = EM->EventID;
  MasterLists[Slot].push_back(std::move(EM));
  auto D = std::make_unique<TEventDetail>();
  D->EventID = id;
  D->PenWidth = static_cast<int16_t>(Board.FreeEraserSize);
  D->NoteWidth = static_cast<uint16_t>(Board.PageView().MemBMP->Width());
  D->NoteHeight = static_cast<uint16_t>(Board.PageView().MemBMP->Height());
  DetailLists[Slot].push_back(std::move(D));
  AppendErasePoint(Slot, TMouseBtn::mobDown, X, Y);
  Board.SetModified();
}

void TErasers::AppendErasePoint(int Slot, TMouseBtn Action, int X, int Y) {
  auto P = std::make_unique<TErasePoints>();
  P->EventID = MasterLists[Slot].back()->EventID;
  P->MouseAction = Action;
  P->MediaPos = static_cast<float>(CurrMediaPos);
  P->oP = TMyPoint{X, Y};
  ErasePointsLists[Slot].push_back(std::move(P));
}

void TErasers::FreeEraserMove(int X, int Y, int Slot, TEventKind) {
  if (Slot < 0 || Slot >= kPointerSlots || MasterLists[Slot].empty() ||
      !FEraserBegun[static_cast<std::size_t>(Slot)])
    return;
  Board.PenInput().Strokes[Slot].Last = TPoint{X, Y};
  TPointArray Pts;
  EraseLineTo(X, Y, Pts, true, Board.FreeEraserSize, Board.FreeEraserSize);
  const uint16_t eraseID = MasterLists[Slot].back()->EventID;
  AppendErasePoint(Slot, TMouseBtn::mobMove, X, Y);

  // Every box the screen lost is tested, at its own place and size: an
  // object that kept ink under any of them is cut the same way whenever the
  // page is drawn again.
  std::vector<TEventMaster*> touched;
  for (const TPoint& p : Pts) CollectErasedObjects(p.X, p.Y, touched);
  for (TEventMaster* M : touched) {
    const TEventDetail* D = FindEventDetail(M);
    if (!D) continue;
    const bool known = std::any_of(
        DetailSubLists[Slot].begin(), DetailSubLists[Slot].end(),
        [&](const auto& sub) { return sub && sub->EventID == D->EventID && sub->EraseID == eraseID; });
    if (known) continue;
    auto sub = std::make_unique<TEventDetailSub>();
    sub->EventID = D->EventID;
    sub->EraseID = eraseID;
    sub->BoundRF = D->BoundRF;
    sub->Angle = D->Angle;
    sub->Size = static_cast<uint16_t>(Board.FreeEraserSize);
    DetailSubLists[Slot].push_back(std::move(sub));
  }
}

void TErasers::FreeEraserUp(int X, int Y, int Slot, TEventKind Kind) {
  if (Slot < 0 || Slot >= kPointerSlots || MasterLists[Slot].empty() ||
      !FEraserBegun[static_cast<std::size_t>(Slot)])
    return;
  // A redraw cuts along every recorded point, the up point too: an up away
  // from the last move point erases the rest of the way first, so that the
  // screen and what is kept agree.
  const auto& points = ErasePointsLists[Slot];
  const bool moved = !points.empty() && points.back() && points.back()->MouseAction == TMouseBtn::mobMove;
  if (moved && !(points.back()->oP == TMyPoint{X, Y})) FreeEraserMove(X, Y, Slot, Kind);
  FEraserBegun[static_cast<std::size_t>(Slot)] = false;
  AppendErasePoint(Slot, TMouseBtn::mobUp, X, Y);
  Board.PenInput().Strokes[Slot].Last = TPoint{X, Y};
  FEraserTargetsKey.reset();
  // The live eraser rubbed out every pixel under it, pictures and strokes
  // still being drawn included; the page now shows what is kept.
  if (moved) Board.UpdateCanvas(true, true);
}

void TErasers::EraseLineTo(int X, int Y, TPointArray& Pts, bool ToScreen, int H, int W) {
  Pts.clear();
  if (!Board.PageView().MemBMP) return;
  Board.PageView().EnsureBackBmp();
  QRect changed;
  EraseLine(PrevErasePoint, X, Y, H, W, [&](int x, int y, int w, int h) {
    if (Board.PageView().BackBmp)
      Board.PageView().BackBmp->DrawTo(*Board.PageView().MemBMP, x, y, x, y, w, h);
    changed |= QRect(x, y, w, h);
    Pts.push_back(TPoint{x, y});
  });
  // The boxes reach the screen together: the same pixels as box by box.
  if (ToScreen && Board.Widgets().pb && Board.PageView().BackBmp && !changed.isEmpty())
    Board.Widgets().pb->CopyFrom(*Board.PageView().MemBMP, changed);
}

void TErasers::CollectErasedObjects(int X, int Y, std::vector<TEventMaster*>& List) {
  if (!Board.PageView().MemBMP) return;
  const int h = Board.FreeEraserSize;
  const TPixelBox box{X, Y, X + h, Y + h};
  for (const TEraserTarget& target : EraserTargets()) {
    if (std::find(List.begin(), List.end(), target.EM) != List.end()) continue;
    if (target.Ink.Under(box)) List.push_back(target.EM);
  }
}

const std::vector<TErasers::TEraserTarget>& TErasers::EraserTargets() {
  // The page's objects keep their shapes while an eraser stroke runs; only
  // what other pointers add or finish meanwhile makes them be read again.
  TEraserTargetsKey key{};
  key.Page = Board.CurrNote();
  key.Width = Board.PageView().MemBMP ? Board.PageView().MemBMP->Width() : 0;
  key.Height = Board.PageView().MemBMP ? Board.PageView().MemBMP->Height() : 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    key.Masters[static_cast<std::size_t>(slot)] = MasterLists[slot].size();
    key.Points[static_cast<std::size_t>(slot)] = FreePenLists[slot].size();
  }
  if (FEraserTargetsKey == key) return FEraserTargets;
  FEraserTargetsKey = key;
  FEraserTargets.clear();
  const int page = Board.CurrNote() - 1;
  const TPageObjects objects(BoardPaintSource(), page);
  for (const TPageObjects::TObject& o : objects.OnPage(page)) {
    if (o.EM->Kind == TEventKind::ekImage) continue;
    // The page objects borrow the board's own lists, whose masters the
    // eraser's records refer to.
    FEraserTargets.push_back(
        TEraserTarget{const_cast<TEventMaster*>(o.EM),
                      TObjectInk(*o.EM, *o.D, objects.PointsOf(o), key.Width, key.Height)});
  }
  return FEraserTargets;
}

// ---------------------------------------------------------------- wiring

void TErasers::WireErasers() {
  Board.Hooks.Tools[TEventKind::ekSelEraser] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { EraseObjectAt(X, Y); }, {}, {}};
  Board.Hooks.Tools[TEventKind::ekAreaEraser] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { AreaEraserDown(X, Y, 0); },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) { AreaEraserMove(X, Y, 0); },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { AreaEraserUp(X, Y, 0); }};
}

}  // namespace veltra
