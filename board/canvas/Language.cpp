// The board's language: the choice at start, the language menu, and the
// captions and hints taken from the language texts.
#include "board/uCanvas.h"

#include <QLabel>

#include "board/uFloatMain.h"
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
  for (QAction* a : LanguageItems) a->setVisible(LanguageAvailable(a->data().toInt(), FProgramFolder));
}

void TfrmCanvas::mnuKORClick(QAction* item) {
  // The item may be the floating menu's: the board's item of that language
  // is the one checked.
  const int id = item->data().toInt();
  for (QAction* a : LanguageItems) a->setChecked(a->data().toInt() == id);
  AppInfo.Language = id;
  DisplayMsg(Lang(u"Config", 318), 32, 0);
}

void TfrmCanvas::LoadMenuCaptions() {
  struct Caption {
    QAction* item;
    std::u16string_view section;
    int key;
  };
  const Caption captions[] = {
      {mnuNew, u"Menu", 800},         {mnuOpen, u"Menu", 801},        {mnuSave, u"Menu", 802},
      {mnuSaveas, u"Menu", 803},      {mnuSaveNote, u"Menu", 804},    {mnuPrintNote, u"Menu", 805},
      {mnuTools, u"Menu", 806},       {mnuSpotlight, u"Menu", 8061},  {mnuVk, u"Menu", 8062},
      {mnuWarpScreen, u"Menu", 8063}, {mnuPosition, u"Menu", 807},    {mnuLeft, u"Menu", 8071},
      {mnuRight, u"Menu", 8072},      {mnuTop, u"Menu", 8073},        {mnuBottom, u"Menu", 8074},
      {mnuFloating, u"Menu", 8075},   {mnuSwapMode, u"Menu", 808},    {mnuConfig, u"Menu", 810},
      {mnuClose, u"Menu", 811},       {mnuSendFile, u"Menu", 812},    {mnuMultiUser, u"Menu", 813},
      {mnuMultiUser2, u"Menu", 814},  {mnuMultiUser3, u"Menu", 815},  {mnuMultiUser4, u"Menu", 816},
      {mnuLanguage, u"Menu", 817},    {mnuGesture, u"Menu", 818},     {mnuCut, u"Popup", 1300},
      {mnuCopy, u"Popup", 1301},      {mnuPaste, u"Popup", 1302},     {mnuDelete, u"Popup", 1303},
      {mnuSelectAll, u"Popup", 1304}, {mnuBtF, u"Popup", 1310},       {mnuStB, u"Popup", 1311},
      {mnuBF, u"Popup", 1312},        {mnuSB, u"Popup", 1313},        {mnuReset, u"Popup", 1309},
      {mnuGroup, u"Popup", 1314},     {mnuUngroup, u"Popup", 1315},
  };
  for (const Caption& c : captions) {
    const QString text = Q(Lang(c.section, c.key));
    c.item->setText(text);
    // A row without a caption is a blank line nobody can read: not shown.
    c.item->setVisible(!text.isEmpty());
  }
  N8->setVisible(true);
  ShowUploadItems();
}

void TfrmCanvas::ShowUploadItems() {
  const bool server = UploadServerSet(AppInfo);
  mnuSendFile->setVisible(server);
  N6->setVisible(server);
  if (FloatMain) {
    FloatMain->mnuSendFile->setVisible(server);
    FloatMain->N2->setVisible(server);
  }
}

void TfrmCanvas::LoadButtonHints() {
  Twin(btnWidth, btnWidthLR, Lang(u"Hint", 921));
  Twin(btnPenTrans, btnPenTransLR, Lang(u"Hint", 922));
  Twin(btnPrev, btnPrevLR, Lang(u"Hint", 934));
  Twin(btnNext, btnNextLR, Lang(u"Hint", 935));
  Twin(btnPaperList, btnPaperListLR, Lang(u"Hint", 937));
  Twin(btnRec, btnRecLR, Lang(u"Hint", 938));
  Twin(btnStop, btnStopLR, Lang(u"Hint", 940));
  Twin(btnUndo, btnUndoLR, Lang(u"Hint", 975));
  Twin(btnRedo, btnRedoLR, Lang(u"Hint", 976));
  // The small arrows open the strip of the tool beside them; the logo, which
  // opens the board's menu, is named by the program's name.
  Twin(btnNoteUp, btnNoteUpLR, Lang(u"Hint", 966));
  Twin(btnSwapModeUp, btnSwapModeUpLR, Lang(u"Hint", 971));
  Twin(btnColorUp, btnColorUpLR, Lang(u"Hint", 970));
  Twin(btnPenWidthUp, btnPenWidthUpLR, Lang(u"Hint", 921));
  Twin(btnFigureUp, btnFigureUpLR, Lang(u"Hint", 965));
  Twin(btnEraserUp, btnEraserUpLR, Lang(u"Hint", 969));
  Twin(btnSelUp, btnSelUpLR, Lang(u"Hint", 936));
  Twin(btnZoomUp, btnZoomUpLR, Lang(u"Hint", 967));
  for (QLabel* logo : {img1, img2}) logo->setToolTip(QStringLiteral("Veltra"));

  // A multi-purpose button's hint follows what it offers now (its Tag); a
  // Tag without a text keeps the hint it has.
  auto byTag = [](TPngImageButton* horizontal, TPngImageButton* vertical, auto keyOf) {
    for (TPngImageButton* b : {horizontal, vertical}) {
      const int key = keyOf(b->Tag);
      if (key != 0) b->SetHint(Q(Lang(u"Hint", key)));
    }
  };
  byTag(btnSelect, btnSelectLR, [](int tag) { return tag == 2 ? 960 : 936; });
  byTag(btnZoom, btnZoomLR, [](int tag) {
    switch (tag) {
      case 1: return 955;
      case 2: return 956;
      case 3: return 952;
      default: return 941;
    }
  });
  byTag(btnSwapMode, btnSwapModeLR, [](int tag) { return tag == 1 ? 951 : tag == 2 ? 961 : 0; });
  byTag(btnPaper, btnPaperLR, [](int tag) { return tag >= 1 && tag <= 4 ? 900 + tag : 0; });
  byTag(btnColor, btnColorLR, [](int tag) { return tag >= 1 && tag <= 16 ? 904 + tag : tag == 17 ? 953 : 0; });
  byTag(btnFigure, btnFigureLR, [](int tag) {
    if (tag == 1) return 923;
    if (tag == 2) return 959;
    if (tag >= 3 && tag <= 9) return 921 + tag;
    if (tag == 10) return 977;
    return 0;
  });
  byTag(btnEraser, btnEraserLR, [](int tag) {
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
