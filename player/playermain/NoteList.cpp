// The note list and note navigation: the current note, the list that
// follows the replay, jumps from the list and the previous and next
// buttons, and the thumbnail pass that fills the list.
#include "player/uPlayerMain.h"

namespace veltra::player {

void TfrmPlayerMain::SetCurrNote(int Value) {
  if (Value == FCurrNote) return;
  FCurrNote = Value;
  RepaintNoteViews();
}

void TfrmPlayerMain::SetNoteIndex() {}
void TfrmPlayerMain::FocusNotes() {}
std::u16string TfrmPlayerMain::GetNoteTime(int) { return {}; }
void TfrmPlayerMain::StartNoteListThread() {}
void TfrmPlayerMain::StopNoteListThread() {}
void TfrmPlayerMain::lvNotesDblClick() {}
void TfrmPlayerMain::btnPrevClick() {}
void TfrmPlayerMain::btnNextClick() {}
void TfrmPlayerMain::cbNotesListViewChange() {}

}  // namespace veltra::player
