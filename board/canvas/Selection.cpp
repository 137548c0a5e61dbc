// Selection and snapshot records the tool bar and the input engine need:
// clearing the selection, and the snapshot of the page's live objects that
// every committed whole-page edit records.
#include "board/uCanvas.h"

#include "board/canvas/PageRender.h"

namespace veltra {

void TfrmCanvas::ClearSelObjs() { SelectionList.clear(); }

void TfrmCanvas::AddModifyEvents(TEventKind Kind) {
  AppendPageRecord(Kind);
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

void TfrmCanvas::WireSelection() {}

}  // namespace veltra
