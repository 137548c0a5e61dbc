// The board's language: the choice at start, the language menu, and the
// captions and hints taken from the language texts.
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"

#include <QLabel>

#include "board/menus/BoardMenus.h"
#include "board/uSettings.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"
#include "shared/uLang.h"
#include "shared/uToolkitTexts.h"

#include <QAction>
#include <QString>

namespace veltra {

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

void Twin(TPngImageButton* horizontal, TPngImageButton* vertical, const std::u16string& hint) {
  horizontal->SetHint(Q(hint));
  vertical->SetHint(Q(hint));
}

}  // namespace

int SupportedLanguageID(int id) {
  // The board's choices know Mongolian by 1104 alone: 2128 starts in English.
  return id == 2128 ? 1033 : NarrowLanguageID(id);
}

void TfrmCanvas::ChooseLanguage() {
  const int id = AppInfo.Language != 0 ? AppInfo.Language : platform::SystemDefaultLangID();
  LanguageID = id;
  ApplyLanguage(SupportedLanguageID(id));
}

void TfrmCanvas::ApplyLanguage(int id) {
  // The forms are built in code, so there is no resource module to reload:
  // the language file beside the program carries every text.
  LoadLanguage(id, FProgramFolder);
  platform::SetActiveCodePage(platform::CodePageForLanguage(LanguageID));
  // Message boxes and the tool windows read in the language's order too, not
  // only the forms that take the language font.
  ApplyReadingOrder(LanguageID);
  // Message boxes name their standard buttons in the language too.
  const std::u16string_view code = LanguageAvailable(id, FProgramFolder) ? LanguageCode(id) : u"ENU";
  InstallToolkitTexts(code, {Lang(u"Common", 1), Lang(u"Common", 2), Lang(u"Common", 4)});
  // A language menu offers only what a restart can show.
  for (QAction* a : FMenus->LanguageItems)
    a->setVisible(LanguageAvailable(a->data().toInt(), FProgramFolder));
}

void TfrmCanvas::LoadButtonHints() {
  TFormWidgets& W = Widgets();
  Twin(W.btnWidth, W.btnWidthLR, Lang(u"Hint", 921));
  Twin(W.btnPenTrans, W.btnPenTransLR, Lang(u"Hint", 922));
  Twin(W.btnPrev, W.btnPrevLR, Lang(u"Hint", 934));
  Twin(W.btnNext, W.btnNextLR, Lang(u"Hint", 935));
  Twin(W.btnPaperList, W.btnPaperListLR, Lang(u"Hint", 937));
  Twin(W.btnRec, W.btnRecLR, Lang(u"Hint", 938));
  Twin(W.btnStop, W.btnStopLR, Lang(u"Hint", 940));
  Twin(W.btnUndo, W.btnUndoLR, Lang(u"Hint", 975));
  Twin(W.btnRedo, W.btnRedoLR, Lang(u"Hint", 976));
  // The small arrows open the strip of the tool beside them; the logo, which
  // opens the board's menu, is named by the program's name.
  Twin(W.btnNoteUp, W.btnNoteUpLR, Lang(u"Hint", 966));
  Twin(W.btnSwapModeUp, W.btnSwapModeUpLR, Lang(u"Hint", 971));
  Twin(W.btnColorUp, W.btnColorUpLR, Lang(u"Hint", 970));
  Twin(W.btnPenWidthUp, W.btnPenWidthUpLR, Lang(u"Hint", 921));
  Twin(W.btnFigureUp, W.btnFigureUpLR, Lang(u"Hint", 965));
  Twin(W.btnEraserUp, W.btnEraserUpLR, Lang(u"Hint", 969));
  Twin(W.btnSelUp, W.btnSelUpLR, Lang(u"Hint", 936));
  Twin(W.btnZoomUp, W.btnZoomUpLR, Lang(u"Hint", 967));
  for (QLabel* logo : {W.img1, W.img2}) logo->setToolTip(QStringLiteral("Veltra"));

  // A multi-purpose button's hint follows what it offers now (its Tag); a
  // Tag without a text keeps the hint it has.
  auto byTag = [](TPngImageButton* horizontal, TPngImageButton* vertical, auto keyOf) {
    for (TPngImageButton* b : {horizontal, vertical}) {
      const int key = keyOf(b->Tag);
      if (key != 0) b->SetHint(Q(Lang(u"Hint", key)));
    }
  };
  byTag(W.btnSelect, W.btnSelectLR, [](int tag) { return tag == 2 ? 960 : 936; });
  byTag(W.btnZoom, W.btnZoomLR, [](int tag) {
    switch (tag) {
      case 1: return 955;
      case 2: return 956;
      case 3: return 952;
      default: return 941;
    }
  });
  byTag(W.btnSwapMode, W.btnSwapModeLR, [](int tag) { return tag == 1 ? 951 : tag == 2 ? 961 : 0; });
  byTag(W.btnPaper, W.btnPaperLR, [](int tag) { return tag >= 1 && tag <= 4 ? 900 + tag : 0; });
  byTag(W.btnColor, W.btnColorLR, [](int tag) {
    return tag >= 1 && tag <= 16 ? 904 + tag : tag == 17 ? 953 : 0;
  });
  byTag(W.btnFigure, W.btnFigureLR, [](int tag) {
    if (tag == 1) return 923;
    if (tag == 2) return 959;
    if (tag >= 3 && tag <= 9) return 921 + tag;
    if (tag == 10) return 977;
    return 0;
  });
  byTag(W.btnEraser, W.btnEraserLR, [](int tag) {
    switch (tag) {
      case 1: return 931;
      case 2: return 932;
      case 3: return 933;
      case 4: return 972;
      case 5: return 973;
      case 6: return 974;
      default: return 0;
    }
  });
}

}  // namespace veltra
