// The context menu of the selection: clipboard, delete, select all, the
// drawing order, groups and the return to the first-drawn shape. Every
// command that changes what the page shows leaves the page's snapshot, so
// that a recording replays it.
#include "board/selection/ObjectCommands.h"

#include <QAction>
#include <QMenu>
#include <QUuid>
#include <algorithm>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/selection/Selection.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/undo/Undo.h"
#include "board/render/PageView.h"

namespace veltra {

namespace {

// The master's index in slot 0's list (the drawing order); -1 for objects
// of other slots, which keep their place.
int IndexInSlot0(const TEventMaster* EM) {
  // The match is by address, so a clipboard copy with the same EventID is not found. An index
  // holds only until the next move, which is why the order commands look it up again for each
  // object.
  const auto& list = MasterLists[0];
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == EM) return static_cast<int>(i);
  return -1;
}

// To is the index the item ends at, counted with the item already taken out. In A B C D, moving 0
// to 2 leaves B C D after the erase and gives B C A D after the insert. Both indexes must lie
// within the list. Equal ones return early, so nothing is reported as edited.
void MoveInSlot0(int From, int To) {
  auto& list = MasterLists[0];
  if (From == To) return;
  auto item = std::move(list[static_cast<std::size_t>(From)]);
  list.erase(list.begin() + From);
  list.insert(list.begin() + To, std::move(item));
  // The order of drawing changed.
  TDocumentEdits::All();
}

}  // namespace

TObjectCommands::TObjectCommands(TfrmCanvas& Board) : Board(Board) {}

// Defined here because the header only forward-declares TEventMaster, and destroying
// ClipboardList's unique_ptrs needs the complete type.
TObjectCommands::~TObjectCommands() = default;

void TObjectCommands::ClearCopyObjs() {
  ClipboardList.clear();
}

// Call it once: a second call would connect every item again, and one click would then paste
// twice. Board is the context object, so Qt drops the connections when it is destroyed. The
// lambdas keep this, so the commands must live as long as the menu can fire.
void TObjectCommands::WireObjectCommands() {
  QObject::connect(Board.Menus().mnuPopup, &QMenu::aboutToShow, &Board, [this] { mnuPopupPopup(); });
  QObject::connect(Board.Menus().mnuCut, &QAction::triggered, &Board, [this] { mnuCutClick(); });
  QObject::connect(Board.Menus().mnuCopy, &QAction::triggered, &Board, [this] { mnuCopyClick(); });
  QObject::connect(Board.Menus().mnuPaste, &QAction::triggered, &Board, [this] { mnuPasteClick(); });
  QObject::connect(Board.Menus().mnuDelete, &QAction::triggered, &Board, [this] { mnuDeleteClick(); });
  QObject::connect(Board.Menus().mnuSelectAll, &QAction::triggered, &Board, [this] { mnuSelectAllClick(); });
  QObject::connect(Board.Menus().mnuBtF, &QAction::triggered, &Board, [this] { mnuBtFClick(); });
  QObject::connect(Board.Menus().mnuBF, &QAction::triggered, &Board, [this] { mnuBFClick(); });
  QObject::connect(Board.Menus().mnuSB, &QAction::triggered, &Board, [this] { mnuSBClick(); });
  QObject::connect(Board.Menus().mnuStB, &QAction::triggered, &Board, [this] { mnuStBClick(); });
  QObject::connect(Board.Menus().mnuGroup, &QAction::triggered, &Board, [this] { mnuGroupClick(); });
  QObject::connect(Board.Menus().mnuUngroup, &QAction::triggered, &Board, [this] { mnuUngroupClick(); });
  QObject::connect(Board.Menus().mnuReset, &QAction::triggered, &Board, [this] { mnuResetClick(); });
}

bool TObjectCommands::PageHasLiveObject() const {
  // CurrNote counts from 1, while IsOnPage takes the page counted from 0.
  const int page = Board.CurrNote() - 1;
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || !IsOnPage(*EM, page)) continue;
      const TEventDetail* D = FindEventDetail(EM.get());
      // A deleted object keeps its master and its detail, with only Deleted set, so finding the
      // master is not enough to call the object live.
      if (D && !D->Deleted) return true;
    }
  return false;
}

// Runs on aboutToShow, so the items match the selection and the clipboard at the moment the menu
// opens. Paste depends on the clipboard alone, select all on the page, and both group commands on
// at least two selected objects.
void TObjectCommands::mnuPopupPopup() {
  const bool any = !SelectionList.empty();
  for (QAction* item :
       {Board.Menus().mnuCut, Board.Menus().mnuCopy, Board.Menus().mnuDelete, Board.Menus().mnuBtF,
        Board.Menus().mnuStB, Board.Menus().mnuBF, Board.Menus().mnuSB, Board.Menus().mnuReset})
    Board.Menus().SetCommandEnabled(item, any);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuPaste, !ClipboardList.empty());
  Board.Menus().SetCommandEnabled(Board.Menus().mnuGroup, SelectionList.size() >= 2);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuUngroup, SelectionList.size() >= 2);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuSelectAll, PageHasLiveObject());
  DrawingFlags[0] = false;
}

// ---------------------------------------------------------------- clipboard

void TObjectCommands::CopySelObjs(bool Cut) {
  if (SelectionList.empty()) return;
  // The old clipboard goes only after the check for an empty selection, so a copy with nothing
  // selected keeps what was copied before.
  ClearCopyObjs();
  for (const auto& E : SelectionList) {
    const TEventMaster* EM = E->EM;
    if (!EM) continue;
    // Only the master is copied, and without its Group, so pasted objects belong to no group. The
    // geometry and the pen points stay in the document's lists. Paste finds them there through the
    // copied fields, so a change made to the source after the copy shows in what is pasted.
    auto Cp = std::make_unique<TEventMaster>();
    Cp->MediaPos = EM->MediaPos;
    Cp->Kind = EM->Kind;
    Cp->StrData = EM->StrData;
    Cp->EventID = EM->EventID;
    Cp->Scale = EM->Scale;
    Cp->VScroll = EM->VScroll;
    Cp->HScroll = EM->HScroll;
    Cp->TouchIndex = EM->TouchIndex;
    Cp->NoteName = EM->NoteName;
    ClipboardList.push_back(std::move(Cp));
    if (Cut)
      if (TEventDetail* D = FindEventDetail(EM)) {
        // Cutting only marks the detail. It must stay in its list, because a later paste reads the
        // geometry from it.
        D->Deleted = true;
        TDocumentEdits::Object(D);
      }
  }
  // Clearing waits until the loop is over, since the loop walks SelectionList itself. A plain copy
  // therefore drops the selection too.
  Board.ClearSelObjs();
  PasteCount = 0;
}

void TObjectCommands::mnuCopyClick() {
  CopySelObjs(false);
}

void TObjectCommands::mnuCutClick() {
  if (SelectionList.empty()) return;
  // This empties the selection, so the check for an empty one has to come before it.
  CopySelObjs(true);
  Board.SetModified();
  Board.UpdateCanvas(true, true);
  // The cut objects leave the page in a replay too.
  Board.AddModifyEvents(TEventKind::ekDel);
}

void TObjectCommands::mnuPasteClick() {
  if (ClipboardList.empty() || !Board.PageView().MemBMP) return;
  ++PasteCount;
  // The offset counts from the copied object, not from the last paste: the first paste lands 10
  // further right and down, the third 30.
  const int32_t d = 10 * PasteCount;
  Board.SetEventKind(TEventKind::ekSelect);
  Board.ClearSelObjs();
  // Pasted objects belong to the page shown now, not to the page they were copied from. The name
  // stays empty when CurrNote is outside NoteFileList.
  const std::u16string noteName =
      Board.CurrNote() >= 1 && static_cast<std::size_t>(Board.CurrNote()) <= NoteFileList.size()
          ? RecordName(NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1])
          : std::u16string();
  for (const auto& Cp : ClipboardList) {
    // The geometry comes from the copied object; without it there is
    // nothing to paste, and a master without its detail would be an orphan.
    const TEventDetail* D = FindEventDetail(Cp.get());
    if (!D) continue;
    // The id is asked for slot 0 because the master, the detail and the pen points of a pasted
    // object all go there, whichever slot the source was drawn in.
    const std::optional<uint16_t> id = NextEventID(0);
    if (!id) {
      // Objects pasted before the ids ran out stay, and the code after the loop still marks the
      // document and redraws them.
      Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
      break;
    }
    auto N = std::make_unique<TEventMaster>();
    N->MediaPos = static_cast<float>(CurrMediaPos);
    N->Kind = Cp->Kind;
    N->StrData = Cp->StrData;
    N->Scale = Cp->Scale;
    N->VScroll = Cp->VScroll;
    N->HScroll = Cp->HScroll;
    N->EventID = *id;
    N->TouchIndex = 0;
    N->NoteName = noteName;
    // The raw pointer stays good after the move, since the list takes over the same heap object.
    TEventMaster* added = N.get();
    MasterLists[0].push_back(std::move(N));
    {
      // Starts as a full copy of the source's detail, so the pen, the angle and the note size
      // carry over. The lines below change only what must differ.
      auto ND = std::make_unique<TEventDetail>(*D);
      ND->EventID = *id;
      for (TMyPoint* p : {&ND->osP, &ND->oeP, &ND->msP, &ND->meP}) {
        p->X += d;
        p->Y += d;
      }
      // The first-drawn points and rectangle shift along with the present ones. Otherwise
      // mnuResetClick would send the pasted object back to the place of its source.
      ND->OriginRF.X += d;
      ND->OriginRF.Y += d;
      ND->BoundRF.X += d;
      ND->BoundRF.Y += d;
      // After a cut the source's detail is marked deleted, and the copy would inherit that and
      // stay invisible.
      ND->Deleted = false;
      const auto& b = ND->BoundRF;
      const float l = static_cast<float>(b.X), t = static_cast<float>(b.Y);
      const float r = static_cast<float>(b.X + b.Width), btm = static_cast<float>(b.Y + b.Height);
      ND->mRPts = {TGPPointF{l, t}, TGPPointF{r, t}, TGPPointF{r, btm}, TGPPointF{l, btm}};
      DetailLists[0].push_back(std::move(ND));
    }
    if ((Cp->Kind == TEventKind::ekFree || Cp->Kind == TEventKind::ekBrush) && Cp->TouchIndex < kSlotCount) {
      auto& src = FreePenLists[Cp->TouchIndex];
      // When the source is in slot 0, src is the very list the loop appends to. The count is
      // therefore fixed beforehand, and each point is copied into P before push_back can move the
      // storage.
      const std::size_t count = src.size();
      for (std::size_t i = 0; i < count; ++i) {
        if (src[i].EventID != Cp->EventID) continue;
        TFreePenPoints P = src[i];
        P.EventID = *id;
        P.MediaPos = Cp->MediaPos;
        P.oP.X += d;
        P.oP.Y += d;
        P.mP.X += d;
        P.mP.Y += d;
        FreePenLists[0].push_back(P);
      }
    }
    // Selected last, when the object's detail and pen points are already in the lists.
    AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), added);
  }
  Board.SetModified();
  Board.UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- delete and select all

void TObjectCommands::mnuDeleteClick() {
  // Remembered now because the loop below empties the list. The rotation angles are reset in
  // either case, but the document is marked and redrawn only if something was selected.
  const bool any = !SelectionList.empty();
  while (!SelectionList.empty()) {
    TEventMaster* EM = SelectionList.front()->EM;
    if (TEventDetail* D = FindEventDetail(EM)) {
      D->Deleted = true;
      TDocumentEdits::Object(D);
    }
    Board.Undo().Forget(EM);
    SelectionList.erase(SelectionList.begin());
  }
  Board.Selection().RotateAngle = 0;
  Board.Selection().RotateAngle2 = 0;
  if (!any) return;
  Board.SetModified();
  Board.UpdateCanvas(true, true);
  // As the object eraser: the replay must take the objects away too.
  Board.AddModifyEvents(TEventKind::ekDel);
}

void TObjectCommands::mnuSelectAllClick() {
  if (!Board.PageView().MemBMP) return;
  Board.ClearSelObjs();
  Board.SetEventKind(TEventKind::ekSelect);
  const int page = Board.CurrNote() - 1;
  // Goes through every slot, so ink drawn under another touch index is selected as well. Such
  // objects can be deleted or copied, but the drawing-order commands pass over them.
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || !IsOnPage(*EM, page)) continue;
      const TEventDetail* D = FindEventDetail(EM.get());
      if (!D || D->Deleted) continue;
      AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), EM.get());
    }
  if (SelectionList.empty()) return;
  Board.Selection().DrawSelectionFrames();
  // No redraw is asked for: selecting changes no object, so the bitmap stands and only needs
  // showing again.
  Board.UpdateCanvas(false, true);
}

// ---------------------------------------------------------------- drawing order

int TObjectCommands::LastPageIndex() const {
  const int page = Board.CurrNote() - 1;
  // Searches from the end, so the first hit is the highest index. Masters of other pages share
  // this list and may lie between those of this page.
  for (int i = static_cast<int>(MasterLists[0].size()) - 1; i >= 0; --i)
    if (IsOnPage(*MasterLists[0][static_cast<std::size_t>(i)], page)) return i;
  return -1;
}

int TObjectCommands::FirstPageObjectIndex() const {
  const int page = Board.CurrNote() - 1;
  for (std::size_t i = 0; i < MasterLists[0].size(); ++i) {
    const TEventMaster& EM = *MasterLists[0][i];
    if (IsObjectKind(EM.Kind) && IsOnPage(EM, page)) return static_cast<int>(i);
  }
  return -1;
}

void TObjectCommands::FinishZOrder() {
  Board.SetModified();
  Board.AddModifyEvents(TEventKind::ekDel);
  Board.UpdateCanvas(true, true);
}

void TObjectCommands::mnuBtFClick() {
  if (SelectionList.empty()) return;
  const int last = LastPageIndex();
  if (last < 0) return;
  int c = 0;
  // Going backwards and filling the places from the top down keeps the selection's own order. With
  // A B C D and A, C selected, C goes to 3 (A B D C), then A to 2 (B D A C). Objects of other
  // slots use up no place, since c grows only on a move.
  for (auto it = SelectionList.rbegin(); it != SelectionList.rend(); ++it) {
    const int idx = IndexInSlot0((*it)->EM);
    if (idx < 0) continue;
    MoveInSlot0(idx, last - c);
    ++c;
  }
  FinishZOrder();
}

void TObjectCommands::mnuStBClick() {
  if (SelectionList.empty()) return;
  const int first = FirstPageObjectIndex();
  if (first < 0) return;
  int i = 0;
  // The mirror of mnuBtFClick: places fill upwards from the first object. With A B C D and B, D
  // selected, B goes to 0 (B A C D), then D to 1 (B D A C).
  for (const auto& E : SelectionList) {
    const int idx = IndexInSlot0(E->EM);
    if (idx < 0) continue;
    MoveInSlot0(idx, first + i);
    ++i;
  }
  FinishZOrder();
}

void TObjectCommands::mnuBFClick() {
  if (SelectionList.empty()) return;
  const int last = LastPageIndex();
  // Only one object moves for each command: the last in the selection that is in slot 0 and below
  // the page's last master. Masters that are not objects are stepped over, since passing one would
  // change nothing in the picture.
  for (auto it = SelectionList.rbegin(); it != SelectionList.rend(); ++it) {
    const int idx = IndexInSlot0((*it)->EM);
    if (idx < 0 || idx >= last) continue;
    for (int a = 1; idx + a <= last; ++a)
      if (IsObjectKind(MasterLists[0][static_cast<std::size_t>(idx + a)]->Kind)) {
        MoveInSlot0(idx, idx + a);
        break;
      }
    // Ends the search after the first candidate, whether or not an object was found above it.
    break;
  }
  FinishZOrder();
}

void TObjectCommands::mnuSBClick() {
  if (SelectionList.empty()) return;
  const int first = FirstPageObjectIndex();
  // As mnuBFClick in the other direction: the first selected object above the page's first one
  // goes below the nearest object before it.
  for (const auto& E : SelectionList) {
    const int idx = IndexInSlot0(E->EM);
    if (idx < 0 || first < 0 || idx <= first) continue;
    for (int a = 1; idx - a >= first; ++a)
      if (IsObjectKind(MasterLists[0][static_cast<std::size_t>(idx - a)]->Kind)) {
        MoveInSlot0(idx, idx - a);
        break;
      }
    break;
  }
  FinishZOrder();
}

// ---------------------------------------------------------------- groups

void TObjectCommands::mnuGroupClick() {
  if (SelectionList.size() < 2) return;
  // A fresh UUID in its 16-byte form marks the group; the copy takes as many bytes as G.Bytes
  // holds, which must not exceed 16.
  const QByteArray uuid = QUuid::createUuid().toRfc4122();
  TGUID G;
  std::copy_n(reinterpret_cast<const uint8_t*>(uuid.constData()), G.Bytes.size(), G.Bytes.begin());
  for (const auto& E : SelectionList)
    if (E->EM) E->EM->Group = G;
  // The group's members follow one another in the drawing order, ending
  // at the last selected one; objects of other slots keep their place.
  const TEventMaster* L = nullptr;
  // L becomes the last selected object found in slot 0 and stays where it is. The decrement still
  // runs after the hit, so the next loop starts with the object before it.
  int i = static_cast<int>(SelectionList.size()) - 1;
  for (; i >= 0 && !L; --i)
    if (IndexInSlot0(SelectionList[static_cast<std::size_t>(i)]->EM) >= 0)
      L = SelectionList[static_cast<std::size_t>(i)]->EM;
  bool reordered = false;
  for (; L && i >= 0; --i) {
    TEventMaster* M = SelectionList[static_cast<std::size_t>(i)]->EM;
    const int j = IndexInSlot0(M);
    if (j < 0) continue;
    // M must land directly before L. If M comes from below, taking it out shifts L down by one,
    // hence the decrement. In A B C D with A and D selected, j is 0 and t goes from 3 to 2, giving
    // B C A D.
    int t = IndexInSlot0(L);
    if (j < t) --t;
    // Stays false when the members already follow one another, and then no snapshot is recorded.
    reordered |= j != t;
    MoveInSlot0(j, t);
    L = M;
  }
  Board.SetModified();
  // A replay shows the page in its new drawing order from here on, as
  // after the other drawing-order commands.
  if (reordered) Board.AddModifyEvents(TEventKind::ekDel);
  Board.UpdateCanvas(true, true);
}

void TObjectCommands::mnuUngroupClick() {
  // An all-zero Group means the object is in no group, so ungrouping loose objects does not mark
  // the document as modified.
  bool changed = false;
  for (const auto& E : SelectionList)
    if (E->EM && E->EM->Group != TGUID{}) {
      E->EM->Group = TGUID{};
      changed = true;
    }
  Board.ClearSelObjs();
  // The saved lesson still holds the group until it is saved again.
  if (changed) Board.SetModified();
  Board.UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- initial shape

void TObjectCommands::mnuResetClick() {
  if (SelectionList.empty()) return;
  for (const auto& E : SelectionList) {
    TEventMaster* M = E->EM;
    TEventDetail* D = FindEventDetail(M);
    if (!D) continue;
    // The o fields hold the shape as first drawn and the m fields the shape as it stands. Copying
    // the one over the other and clearing the angle undoes moves, resizing and rotation in one
    // step.
    D->msP = D->osP;
    D->meP = D->oeP;
    D->BoundRF = D->OriginRF;
    D->Angle = 0;
    // Strokes keep their shape in the pen points too, so each point of this EventID has to go back
    // as well. The slot check guards the array index.
    if ((M->Kind == TEventKind::ekFree || M->Kind == TEventKind::ekBrush) && M->TouchIndex < kSlotCount)
      for (TFreePenPoints& P : FreePenLists[M->TouchIndex])
        if (P.EventID == D->EventID) P.mP = P.oP;
    TDocumentEdits::Object(D);
  }
  Board.ClearSelObjs();
  Board.SetModified();
  Board.UpdateCanvas(true, true);
  // The replay shows the shape returned as well.
  Board.AddModifyEvents(TEventKind::ekDel);
}

}  // namespace veltra
