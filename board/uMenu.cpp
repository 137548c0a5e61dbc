#include "board/uMenu.h"

#include <QEvent>
#include <QLabel>

#include "board/uCanvas.h"
#include "platform/Resources.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kKorean = 1042;

// The pictures of one kind's buttons: normal, pressed, hover and (where the
// strip sets one) disabled name by button index.
struct TStripPictures {
  int Count = 0;
  std::u16string_view (*Normal)(int) = nullptr;
  std::u16string_view (*Pressed)(int) = nullptr;
  std::u16string_view (*Hover)(int) = nullptr;
  std::u16string_view (*Disabled)(int) = nullptr;
};

// Rows of the five-row tables: normal, pressed, disabled, normal, hover.
template <const auto& Table>
TStripPictures FiveRow(int count, bool withDisabled) {
  TStripPictures p;
  p.Count = count;
  p.Normal = [](int i) { return Table[0][i]; };
  p.Pressed = [](int i) { return Table[1][i]; };
  p.Hover = [](int i) { return Table[4][i]; };
  if (withDisabled) p.Disabled = [](int i) { return Table[2][i]; };
  return p;
}

TStripPictures PicturesOf(int kind) {
  switch (kind) {
    case 1:
      return FiveRow<NoteKindImages>(9, false);
    case 2: {
      // The colour strip of the tool bar shows no hover change.
      TStripPictures p = FiveRow<PenColorImages>(16, false);
      p.Hover = [](int i) { return PenColorImages[0][i]; };
      return p;
    }
    case 3:
      return FiveRow<FigureImages>(9, false);
    case 4:
      return FiveRow<EraserImages>(3, false);
    case 5:
      return FiveRow<ZoomImages>(7, false);
    case 6:
      return FiveRow<SelectImages>(2, true);
    case 7:
      return FiveRow<WinModeImages>(2, false);
    case 24: {
      TStripPictures p;
      p.Count = 10;
      p.Normal = [](int i) { return PenWidthImages[0][i]; };
      p.Pressed = [](int i) { return PenWidthImages[1][i]; };
      p.Hover = [](int i) { return PenWidthImages[2][i]; };
      return p;
    }
    default:
      return {};
  }
}

// The hint keys (section Hint) of a kind's buttons.
std::vector<int> HintKeysOf(int kind) {
  switch (kind) {
    case 1:
      return {901, 946, 947, 948, 949, 950, 904, 903, 957};
    case 2:
      return {905, 906, 907, 908, 909, 910, 911, 912, 913, 914, 915, 916, 917, 918, 919, 920, 953};
    case 3:
      return {923, 959, 924, 925, 926, 927, 928, 929, 930, 977};
    case 4:
      return {931, 932, 933, 972, 973, 974};
    case 5:
      return {955, 956, 952, 942, 943, 944, 945};
    case 6:
      return {936, 960};
    case 7:
      return {951, 961};
    default:
      return {};
  }
}

}  // namespace

TfrmMenu::TfrmMenu(QWidget* owner, std::u16string className) : TToolForm(std::move(className), owner) {
  setFixedWidth(kButtonWidth);
  resize(kButtonWidth, 8);
  SetFormFont(this);
  img1 = new QLabel(this);
  img1->setScaledContents(true);
  img1->setGeometry(rect());
  LoadPngResourceToImage(img1, u"topbottom_bg");
}

void TfrmMenu::SetMenuKind(std::int32_t kind) {
  FMenuKind = kind;
  // The previous kind's buttons go; a button may be the one whose click
  // brought us here, so it leaves once its event has finished.
  for (TPngImageButton* b : Btns) {
    if (!b) continue;
    b->hide();
    b->OnClick = nullptr;
    b->deleteLater();
  }
  Btns.clear();

  const TStripPictures pictures = PicturesOf(kind);
  BtnCount = pictures.Count;
  if (kind == 7 && frmCanvas && frmCanvas->RecState() == TRecState::rcScreenRecording) BtnCount = 1;
  if (kind == 24) {
    for (int i = 0; i < 10; ++i) Hints[i] = QString::number(i + 1).toStdU16String();
  } else if (const std::vector<int> keys = HintKeysOf(kind); !keys.empty()) {
    for (std::size_t i = 0; i < keys.size() && i < Hints.size(); ++i) Hints[i] = Lang(u"Hint", keys[i]);
  }

  const TToolPosition position = frmCanvas ? frmCanvas->ToolPosition() : TToolPosition::fpNone;
  switch (position) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpMulti:
      // Opening upwards: button 1 in the lowest row, next to the bar.
      for (int r = BtnCount - 1; r >= 0; --r) CreateButton(BtnCount - r, r);
      break;
    case TToolPosition::fpTop:
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      for (int r = 0; r < BtnCount; ++r) CreateButton(r + 1, r);
      break;
    default:
      break;
  }
  img1->setGeometry(rect());
  img1->lower();
}

void TfrmMenu::CreateButton(int number, int row) {
  setFixedHeight(BtnCount * kRowHeight + 8);
  const TStripPictures pictures = PicturesOf(FMenuKind);
  auto* b = new TPngImageButton(this);
  b->setObjectName(QStringLiteral("Btn%1").arg(number));
  if (static_cast<int>(Btns.size()) <= row) Btns.resize(static_cast<std::size_t>(row) + 1, nullptr);
  Btns[static_cast<std::size_t>(row)] = b;
  b->Tag = number;
  b->OnClick = [this](TPngImageButton* s) { BtnClick(s); };
  const int i = number - 1;
  b->SetPngNormal(platform::LoadPngResource(pictures.Normal(i)));
  b->SetPngPress(platform::LoadPngResource(pictures.Pressed(i)));
  b->SetPngEnter(platform::LoadPngResource(pictures.Hover(i)));
  if (pictures.Disabled) b->SetPngDisable(platform::LoadPngResource(pictures.Disabled(i)));
  b->setGeometry(0, row * kRowHeight + 4, kButtonWidth, kRowHeight);
  b->SetHint(QString::fromStdU16String(Hints[static_cast<std::size_t>(i)]));
  b->show();
  // The move-all button works only on pages that can move as a whole.
  const bool bottomUp = frmCanvas && (frmCanvas->ToolPosition() == TToolPosition::fpBottom ||
                                      frmCanvas->ToolPosition() == TToolPosition::fpMulti);
  if (FMenuKind == 6 && row == (bottomUp ? 0 : 1) && LanguageID != kKorean && frmCanvas) {
    const int note = frmCanvas->CurrNote();
    const std::u16string page =
        note >= 1 && static_cast<std::size_t>(note) <= NoteFileList.size() ? NoteFileList[note - 1] : u"";
    b->setEnabled(!page.empty() && (page[0] == u'd' || page[0] == u'w'));
  }
}

void TfrmMenu::BtnClick(TPngImageButton* button) {
  const int k = button->Tag;
  FSubMenuKind = k;
  TfrmCanvas* board = frmCanvas;
  if (board) {
    TBoardHooks& hooks = board->Hooks;
    switch (FMenuKind) {
      case 1:
        if (k >= 1 && k <= 6) board->LoadNote(k);
        if (k == 7 && hooks.DocumentPrint) hooks.DocumentPrint();
        if (k == 8 && hooks.OpenClipart) hooks.OpenClipart();
        if (k == 9) board->LoadImage();
        break;
      case 2:
        if (k >= 1 && k <= 16) board->SetPenColor(PenColors[static_cast<std::size_t>(k) - 1]);
        break;
      case 3:
        board->ChangePenKind(k);
        break;
      case 4:
        board->ChangeEraser(k);
        break;
      case 5:
        if (hooks.SetZoom) hooks.SetZoom(k);
        break;
      case 6:
        board->SetSelect(k);
        break;
      case 7:
        board->SetWindowMode(k);
        break;
      case 24:
        CurrPenWidth = k;
        board->ChangePenWidthRes();
        break;
      default:
        break;
    }
  }
  Close();
}

bool TfrmMenu::event(QEvent* event) {
  // Losing the focus closes the strip, except in the multi-user mode where
  // each user's strip stays until it is used.
  if (event->type() == QEvent::WindowDeactivate && isVisible() && frmCanvas &&
      frmCanvas->ToolPosition() != TToolPosition::fpMulti)
    Close();
  return TToolForm::event(event);
}

}  // namespace veltra
