// The context menu of the selection: clipboard, delete, select all, the
// drawing order, groups and the return to the first-drawn shape. Every
// command that changes what the page shows leaves the page's snapshot, so
// that a recording replays it.
#include <QAction>
#include <QMenu>
#include <QUuid>
#include <algorithm>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/uCanvas.h"

namespace veltra {

namespace {

// The master's index in slot 0's list (the drawing order); -1 for objects
// of other slots, which keep their place.
int IndexInSlot0(const TEventMaster* EM) {
  const auto& list = MasterLists[0];
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == EM) return static_cast<int>(i);
  return -1;
}

// To is the index the master ends up at, because the insert runs after the erase: in A B C D,
// moving 0 to 2 gives B C A D. Both indexes must lie within the list. Only the owning pointer
// changes place, so the plain pointers held by the selection stay valid.
void MoveInSlot0(int From, int To) {
  auto& list = MasterLists[0];
  if (From == To) return;
  auto item = std::move(list[static_cast<std::size_t>(From)]);
  list.erase(list.begin() + From);
  list.insert(list.begin() + To, std::move(item));
  // The order of drawing changed.
  TDocumentEdits::All();
}

// The list holds plain pointers, so taking one out frees nothing; a master that is not listed
// leaves it as it was.
void RemoveFirst(std::vector<TEventMaster*>& list, const TEventMaster* EM) {
  const auto it = std::find(list.begin(), list.end(), EM);
  if (it != list.end()) list.erase(it);
}

}  // namespace

void TfrmCanvas::WireObjectCommands() {
  // The enabled states are worked out at each opening of the menu, so the commands need not
  // refresh the items when they change the selection or the clipboard.
  connect(mnuPopup, &QMenu::aboutToShow, this, [this] { mnuPopupPopup(); });
  connect(mnuCut, &QAction::triggered, this, [this] { mnuCutClick(); });
  connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
  connect(mnuPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
  connect(mnuDelete, &QAction::triggered, this, [this] { mnuDeleteClick(); });
  connect(mnuSelectAll, &QAction::triggered, this, [this] { mnuSelectAllClick(); });
  connect(mnuBtF, &QAction::triggered, this, [this] { mnuBtFClick(); });
  connect(mnuBF, &QAction::triggered, this, [this] { mnuBFClick(); });
  connect(mnuSB, &QAction::triggered, this, [this] { mnuSBClick(); });
  connect(mnuStB, &QAction::triggered, this, [this] { mnuStBClick(); });
  connect(mnuGroup, &QAction::triggered, this, [this] { mnuGroupClick(); });
  connect(mnuUngroup, &QAction::triggered, this, [this] { mnuUngroupClick(); });
  connect(mnuReset, &QAction::triggered, this, [this] { mnuResetClick(); });
}

bool TfrmCanvas::PageHasLiveObject() const {
  const int page = FCurrNote - 1;
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || !IsOnPage(*EM, page)) continue;
      // Deleting only marks the detail and leaves the master in its list, so finding a master on
      // the page is not enough to call it live.
      const TEventDetail* D = FindEventDetail(EM.get());
      if (D && !D->Deleted) return true;
    }
  return false;
}

void TfrmCanvas::mnuPopupPopup() {
  const bool any = !SelectionList.empty();
  for (QAction* item : {mnuCut, mnuCopy, mnuDelete, mnuBtF, mnuStB, mnuBF, mnuSB, mnuReset})
    SetCommandEnabled(item, any);
  // Paste looks at the clipboard alone, since copying clears the selection it was taken from.
  SetCommandEnabled(mnuPaste, !ClipboardList.empty());
  SetCommandEnabled(mnuGroup, SelectionList.size() >= 2);
  SetCommandEnabled(mnuUngroup, SelectionList.size() >= 2);
  SetCommandEnabled(mnuSelectAll, PageHasLiveObject());
  DrawingFlags[0] = false;
}

// ---------------------------------------------------------------- clipboard

void TfrmCanvas::CopySelObjs(bool Cut) {
  if (SelectionList.empty()) return;
  ClearCopyObjs();
  for (const auto& E : SelectionList) {
    const TEventMaster* EM = E->EM;
    if (!EM) continue;
    // Only the master is copied here. mnuPasteClick finds the geometry through this copy, so the
    // event id and the touch index must be carried over unchanged, and the paste takes the
    // geometry as it stands at that moment, not as it was when copied.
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
        // The detail is marked, not removed from its list: a later paste still reads the geometry
        // from it and clears the mark on its own copy.
        D->Deleted = true;
        TDocumentEdits::Object(D);
      }
  }
  ClearSelObjs();
  // The next paste starts again at the smallest offset.
  PasteCount = 0;
}

void TfrmCanvas::mnuCopyClick() {
  CopySelObjs(false);
}

void TfrmCanvas::mnuCutClick() {
  // CopySelObjs does nothing on an empty selection but does not report it, so without this test
  // the document would be marked modified and a replay event added for no change.
  if (SelectionList.empty()) return;
  CopySelObjs(true);
  SetModified();
  UpdateCanvas(true, true);
  // The cut objects leave the page in a replay too.
  AddModifyEvents(TEventKind::ekDel);
}

void TfrmCanvas::mnuPasteClick() {
  if (ClipboardList.empty() || !MemBMP) return;
  // Counting before use makes the first paste land 10 units right and down of the source, the
  // second 20, the third 30, so repeated pastes of one copy do not cover each other.
  ++PasteCount;
  const int32_t d = 10 * PasteCount;
  SetEventKind(TEventKind::ekSelect);
  ClearSelObjs();
  const std::u16string noteName = FCurrNote >= 1 && static_cast<std::size_t>(FCurrNote) <= NoteFileList.size()
                                      ? RecordName(NoteFileList[static_cast<std::size_t>(FCurrNote) - 1])
                                      : std::u16string();
  for (const auto& Cp : ClipboardList) {
    // The geometry comes from the copied object; without it there is
    // nothing to paste, and a master without its detail would be an orphan.
    const TEventDetail* D = FindEventDetail(Cp.get());
    if (!D) continue;
    // Pasted objects go to slot 0 whichever slot the source was in, so the id comes from that
    // slot. The new master, detail and pen points must all carry it, as the points are matched to
    // their object by id. When no id is left, the objects pasted so far stay and the rest are
    // dropped.
    const std::optional<uint16_t> id = NextEventID(0);
    if (!id) {
      DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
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
    // Taken before the move leaves N empty; the selection at the end of the loop needs it.
    TEventMaster* added = N.get();
    MasterLists[0].push_back(std::move(N));
    {
      auto ND = std::make_unique<TEventDetail>(*D);
      ND->EventID = *id;
      // The first-drawn points (osP, oeP) shift together with the current ones (msP, meP), and
      // OriginRF with BoundRF. Otherwise mnuResetClick would send the pasted object back to the
      // place of its source.
      for (TMyPoint* p : {&ND->osP, &ND->oeP, &ND->msP, &ND->meP}) {
        p->X += d;
        p->Y += d;
      }
      ND->OriginRF.X += d;
      ND->OriginRF.Y += d;
      ND->BoundRF.X += d;
      ND->BoundRF.Y += d;
      ND->Deleted = false;
      const auto& b = ND->BoundRF;
      const float l = static_cast<float>(b.X), t = static_cast<float>(b.Y);
      const float r = static_cast<float>(b.X + b.Width), btm = static_cast<float>(b.Y + b.Height);
      // The corners are rebuilt from the shifted rectangle, starting at X, Y and going round: X
      // 110, Y 60, Width 40, Height 20 give (110,60), (150,60), (150,80), (110,80).
      ND->mRPts = {TGPPointF{l, t}, TGPPointF{r, t}, TGPPointF{r, btm}, TGPPointF{l, btm}};
      DetailLists[0].push_back(std::move(ND));
    }
    if ((Cp->Kind == TEventKind::ekFree || Cp->Kind == TEventKind::ekBrush) && Cp->TouchIndex < kSlotCount) {
      auto& src = FreePenLists[Cp->TouchIndex];
      // For a source in slot 0, src is the very list that grows below. The count is fixed
      // beforehand so that the loop ends at the old points, and access is by index because
      // push_back may move the vector's storage.
      const std::size_t count = src.size();
      for (std::size_t i = 0; i < count; ++i) {
        if (src[i]->EventID != Cp->EventID) continue;
        auto P = std::make_unique<TFreePenPoints>(*src[i]);
        P->EventID = *id;
        P->MediaPos = Cp->MediaPos;
        P->oP.X += d;
        P->oP.Y += d;
        P->mP.X += d;
        P->mP.Y += d;
        FreePenLists[0].push_back(std::move(P));
      }
    }
    AddSelection(MemBMP->Width(), MemBMP->Height(), added);
  }
  SetModified();
  UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- delete and select all

void TfrmCanvas::mnuDeleteClick() {
  // Remembered now, because the loop empties the selection and the steps after it must run only if
  // something was deleted.
  const bool any = !SelectionList.empty();
  while (!SelectionList.empty()) {
    TEventMaster* EM = SelectionList.front()->EM;
    if (TEventDetail* D = FindEventDetail(EM)) {
      D->Deleted = true;
      TDocumentEdits::Object(D);
    }
    // The master leaves both lists so that neither undo nor redo can pick up an object deleted
    // here.
    RemoveFirst(UndoList, EM);
    RemoveFirst(RedoList, EM);
    SelectionList.erase(SelectionList.begin());
  }
  RotateAngle = 0;
  RotateAngle2 = 0;
  if (!any) return;
  SetModified();
  UpdateCanvas(true, true);
  // As the object eraser: the replay must take the objects away too.
  AddModifyEvents(TEventKind::ekDel);
}

void TfrmCanvas::mnuSelectAllClick() {
  if (!MemBMP) return;
  ClearSelObjs();
  SetEventKind(TEventKind::ekSelect);
  const int page = FCurrNote - 1;
  // The selection is filled slot by slot in list order, so slot 0's objects stand in it in their
  // drawing order, which the drawing-order commands rely on to keep the objects' relative order.
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || !IsOnPage(*EM, page)) continue;
      const TEventDetail* D = FindEventDetail(EM.get());
      if (!D || D->Deleted) continue;
      AddSelection(MemBMP->Width(), MemBMP->Height(), EM.get());
    }
  if (SelectionList.empty()) return;
  DrawSelectionFrames();
  UpdateCanvas(false, true);
}

// ---------------------------------------------------------------- drawing order

// The highest index in slot 0 of a master on the page (any kind) and the
// lowest of an object; -1 when there is none.
int TfrmCanvas::LastPageIndex() const {
  const int page = FCurrNote - 1;
  for (int i = static_cast<int>(MasterLists[0].size()) - 1; i >= 0; --i)
    if (IsOnPage(*MasterLists[0][static_cast<std::size_t>(i)], page)) return i;
  return -1;
}

int TfrmCanvas::FirstPageObjectIndex() const {
  const int page = FCurrNote - 1;
  for (std::size_t i = 0; i < MasterLists[0].size(); ++i) {
    const TEventMaster& EM = *MasterLists[0][i];
    if (IsObjectKind(EM.Kind) && IsOnPage(EM, page)) return static_cast<int>(i);
  }
  return -1;
}

void TfrmCanvas::FinishZOrder() {
  SetModified();
  AddModifyEvents(TEventKind::ekDel);
  UpdateCanvas(true, true);
}

// Walks the selection backwards and fills the places from the page's last index downwards, so the
// selected objects keep their order among themselves. With A B C D and A, B selected, B goes to 3
// (A C D B), then A to 2 (C D A B). Objects of other slots are skipped without using up a place.
void TfrmCanvas::mnuBtFClick() {
  if (SelectionList.empty()) return;
  const int last = LastPageIndex();
  if (last < 0) return;
  int c = 0;
  for (auto it = SelectionList.rbegin(); it != SelectionList.rend(); ++it) {
    const int idx = IndexInSlot0((*it)->EM);
    if (idx < 0) continue;
    MoveInSlot0(idx, last - c);
    ++c;
  }
  FinishZOrder();
}

// The mirror of mnuBtFClick: walks forwards and fills the places upwards from the page's first
// object. With A B C D and C, D selected, C goes to 0 and D to 1, giving C D A B.
void TfrmCanvas::mnuStBClick() {
  if (SelectionList.empty()) return;
  const int first = FirstPageObjectIndex();
  if (first < 0) return;
  int i = 0;
  for (const auto& E : SelectionList) {
    const int idx = IndexInSlot0(E->EM);
    if (idx < 0) continue;
    MoveInSlot0(idx, first + i);
    ++i;
  }
  FinishZOrder();
}

// Moves a single object one step: the last selected one in slot 0 that is still below the page's
// last index. Masters that are not objects do not count as a step, so in A x B, with x such a
// master, A at 0 goes to 2 and the list becomes x B A.
void TfrmCanvas::mnuBFClick() {
  if (SelectionList.empty()) return;
  const int last = LastPageIndex();
  for (auto it = SelectionList.rbegin(); it != SelectionList.rend(); ++it) {
    const int idx = IndexInSlot0((*it)->EM);
    if (idx < 0 || idx >= last) continue;
    for (int a = 1; idx + a <= last; ++a)
      if (IsObjectKind(MasterLists[0][static_cast<std::size_t>(idx + a)]->Kind)) {
        MoveInSlot0(idx, idx + a);
        break;
      }
    break;
  }
  FinishZOrder();
}

void TfrmCanvas::mnuSBClick() {
  if (SelectionList.empty()) return;
  const int first = FirstPageObjectIndex();
  for (const auto& E : SelectionList) {
    const int idx = IndexInSlot0(E->EM);
    // Without the test of first, an index of -1 would let each slot 0 object pass the last
    // comparison. mnuBFClick needs no such test, because there each index is already at or above a
    // last of -1.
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

void TfrmCanvas::mnuGroupClick() {
  if (SelectionList.size() < 2) return;
  const QByteArray uuid = QUuid::createUuid().toRfc4122();
  TGUID G;
  // One fresh id goes to the whole selection, replacing the group a member may have had before.
  std::copy_n(reinterpret_cast<const uint8_t*>(uuid.constData()), G.Bytes.size(), G.Bytes.begin());
  for (const auto& E : SelectionList)
    if (E->EM) E->EM->Group = G;
  // The group's members follow one another in the drawing order, ending
  // at the last selected one; objects of other slots keep their place.
  const TEventMaster* L = nullptr;
  int i = static_cast<int>(SelectionList.size()) - 1;
  for (; i >= 0 && !L; --i)
    if (IndexInSlot0(SelectionList[static_cast<std::size_t>(i)]->EM) >= 0)
      L = SelectionList[static_cast<std::size_t>(i)]->EM;
  bool reordered = false;
  // The search above has already stepped i past L, so this goes on with the object selected before
  // it. Each M is put directly in front of L and then becomes L itself.
  for (; L && i >= 0; --i) {
    TEventMaster* M = SelectionList[static_cast<std::size_t>(i)]->EM;
    const int j = IndexInSlot0(M);
    if (j < 0) continue;
    int t = IndexInSlot0(L);
    // Taking M out from below L moves L down by one, so the target drops too. In A B C D with A
    // and C selected, A at 0 goes to 1, not 2, giving B A C D. From above L no correction is
    // needed: M takes L's place and pushes it up.
    if (j < t) --t;
    reordered |= j != t;
    MoveInSlot0(j, t);
    L = M;
  }
  SetModified();
  // A replay shows the page in its new drawing order from here on, as
  // after the other drawing-order commands.
  if (reordered) AddModifyEvents(TEventKind::ekDel);
  UpdateCanvas(true, true);
}

void TfrmCanvas::mnuUngroupClick() {
  bool changed = false;
  for (const auto& E : SelectionList)
    if (E->EM && E->EM->Group != TGUID{}) {
      // An empty TGUID means no group; members that are not selected keep theirs.
      E->EM->Group = TGUID{};
      changed = true;
    }
  ClearSelObjs();
  // The saved lesson still holds the group until it is saved again.
  if (changed) SetModified();
  UpdateCanvas(true, true);
}

// ---------------------------------------------------------------- initial shape

void TfrmCanvas::mnuResetClick() {
  if (SelectionList.empty()) return;
  for (const auto& E : SelectionList) {
    TEventMaster* M = E->EM;
    TEventDetail* D = FindEventDetail(M);
    if (!D) continue;
    // The o fields keep the first-drawn shape and are only read here, so the command can be
    // repeated after further changes.
    D->msP = D->osP;
    D->meP = D->oeP;
    D->BoundRF = D->OriginRF;
    D->Angle = 0;
    // The points of a pen stroke are separate records in the list of the stroke's slot, so they
    // have to be returned one by one; the index is checked before it picks the list.
    if ((M->Kind == TEventKind::ekFree || M->Kind == TEventKind::ekBrush) && M->TouchIndex < kSlotCount)
      for (auto& P : FreePenLists[M->TouchIndex])
        if (P->EventID == D->EventID) P->mP = P->oP;
    TDocumentEdits::Object(D);
  }
  ClearSelObjs();
  SetModified();
  UpdateCanvas(true, true);
  // The replay shows the shape returned as well.
  AddModifyEvents(TEventKind::ekDel);
}

}  // namespace veltra
