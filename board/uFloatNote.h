// TfrmFloatNote: the ring of new pages, documents and pictures around the
// floating tool window: the six paper kinds, document import, the clip-art
// gallery, a picture as the page's background and the page list.
#pragma once

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatNote : public TFloatRing {
 public:
  explicit TfrmFloatNote(QWidget* owner = nullptr);

  TPngImageButton* btnNote;         // Tag 1: plain paper
  TPngImageButton* btnBlackBoard;   // Tag 2
  TPngImageButton* btnMusicNote;    // Tag 3
  TPngImageButton* btnEnglishNote;  // Tag 4
  TPngImageButton* btnManuScript;   // Tag 5
  TPngImageButton* btnGlyphNote;    // Tag 6: graph paper
  TPngImageButton* btnOffice;       // Tag 7: import a document
  TPngImageButton* btnClipart;      // Tag 8: the clip-art gallery
  TPngImageButton* btnLoadImage;
  TPngImageButton* btnNoteList;

  // Tag 1..6: a new page of that paper after the current one; 7 imports a
  // document, 8 opens the gallery.
  void btnNoteClick(TPngImageButton* Sender);
  void btnLoadImageClick();
  void btnNoteListClick();

  // Document import and the gallery are offered only when the board has them.
  void EnableFeatureButtons();

 protected:
  void showEvent(QShowEvent* event) override;
};

inline TfrmFloatNote* frmFloatNote = nullptr;

}  // namespace veltra
