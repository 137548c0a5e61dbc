/*
 * Builds the ring's buttons from one table and turns each click into a call on the board. A click
 * passes MayAct() first and then goes to LoadNote, a board hook, LoadImage or the page list. The
 * enabled state of the two hook-backed buttons is worked out in the constructor and again at each
 * show, since the board may gain its hooks later.
 */
#include "board/uFloatNote.h"

#include "board/uCanvas.h"

namespace veltra {

TfrmFloatNote::TfrmFloatNote(QWidget* owner)
    : TFloatRing(u"TfrmFloatNote", owner),
      btnNote(MakeButton("btnNote", 1)),
      btnBlackBoard(MakeButton("btnBlackBoard", 2)),
      btnMusicNote(MakeButton("btnMusicNote", 3)),
      btnEnglishNote(MakeButton("btnEnglishNote", 4)),
      btnManuScript(MakeButton("btnManuScript", 5)),
      btnGlyphNote(MakeButton("btnGlyphNote", 6)),
      btnOffice(MakeButton("btnOffice", 7)),
      btnClipart(MakeButton("btnClipart", 8)),
      btnLoadImage(MakeButton("btnLoadImage", 9)),
      btnNoteList(MakeButton("btnNoteList", 9)) {
  struct TNoteButton {
    TPngImageButton* Button;
    int Left, Top;
    std::u16string_view Picture, Disabled;
    int HintKey;
  };
  // Left and Top are corners, chosen so that the 27-pixel buttons' centres lie on a circle about
  // the window's middle (136, 136). btnNote at 123, 12 has its centre at 136.5, 25.5, about 110
  // above the middle; btnOffice at 235, 122 has it at 248.5, 135.5, about 112 to the right.
  const TNoteButton buttons[] = {
      {btnNote, 123, 12, u"note", {}, 900},
      {btnBlackBoard, 152, 16, u"blackboard", {}, 946},
      {btnMusicNote, 179, 27, u"musicnote", {}, 947},
      {btnEnglishNote, 202, 43, u"englishnote", {}, 948},
      {btnManuScript, 219, 67, u"manuscript", {}, 949},
      {btnGlyphNote, 230, 94, u"graphnote", {}, 950},
      {btnOffice, 235, 122, u"Office", u"f_s_Office_dis", 904},
      {btnClipart, 231, 151, u"clipart", u"f_s_clipart_dis", 903},
      {btnLoadImage, 220, 178, u"loadImage", {}, 957},
      {btnNoteList, 203, 201, u"notelist", {}, 937},
  };
  for (const TNoteButton& n : buttons) {
    SetHint(n.Button, u"Hint", n.HintKey);
    Dress(n.Button, n.Left, n.Top, n.Picture, n.Disabled);
  }
  // These share one handler that tells them apart by Tag, so a Tag changed above changes the
  // action too.
  for (TPngImageButton* b : {btnNote, btnBlackBoard, btnMusicNote, btnEnglishNote, btnManuScript,
                             btnGlyphNote, btnOffice, btnClipart})
    b->OnClick = [this](TPngImageButton* s) { btnNoteClick(s); };
  btnLoadImage->OnClick = [this](TPngImageButton*) { btnLoadImageClick(); };
  btnNoteList->OnClick = [this](TPngImageButton*) { btnNoteListClick(); };
  EnableFeatureButtons();
}

void TfrmFloatNote::EnableFeatureButtons() {
  btnOffice->setEnabled(frmCanvas && frmCanvas->Hooks.DocumentPrint);
  btnClipart->setEnabled(frmCanvas && frmCanvas->Hooks.OpenClipart);
}

void TfrmFloatNote::showEvent(QShowEvent* event) {
  EnableFeatureButtons();
  TFloatRing::showEvent(event);
}

void TfrmFloatNote::btnNoteClick(TPngImageButton* Sender) {
  // MayAct() also proves that frmCanvas is not null, which the calls below rely on.
  if (!MayAct() || !Sender) return;
  const int kind = Sender->Tag;
  if (kind >= 1 && kind <= 6) {
    frmCanvas->LoadNote(kind);
  } else if (kind == 7) {
    // Tested again because the enabled state is only as fresh as the last EnableFeatureButtons().
    if (frmCanvas->Hooks.DocumentPrint) frmCanvas->Hooks.DocumentPrint();
  } else if (kind == 8) {
    if (frmCanvas->Hooks.OpenClipart) frmCanvas->Hooks.OpenClipart();
  }
}

void TfrmFloatNote::btnLoadImageClick() {
  if (!MayAct()) return;
  frmCanvas->LoadImage();
}

void TfrmFloatNote::btnNoteListClick() {
  if (!MayAct()) return;
  frmCanvas->btnPaperListClick();
}

}  // namespace veltra
