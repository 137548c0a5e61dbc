#include "board/uMenu.h"

#include <QEvent>
#include <QLabel>

#include "board/multiuser/MultiUser.h"
#include "board/uCanvas.h"
#include "platform/Resources.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kKorean = 1042;

bool IsColourKind(int kind) {
  return kind == 2 || (kind >= 8 && kind <= 11);
}
bool IsWidthKind(int kind) {
  return kind == 24 || (kind >= 12 && kind <= 15);
}
// The kinds of the single-user tool bar; the users' kinds keep working
// while another user draws.
bool IsSingleUserKind(int kind) {
  return (kind >= 1 && kind <= 7) || kind == 24;
}
// User 1..4 of the users' kinds 8..23.
int UserOfKind(int kind) {
  return (kind - 8) % 4 + 1;
}

int CountOf(int kind) {
  if (IsColourKind(kind)) return 16;
  if (IsWidthKind(kind)) return 10;
  if (kind >= 16 && kind <= 19) return 8;
  if (kind >= 20 && kind <= 23) return 4;
  switch (kind) {
    case 1:
    case 3:
      return 9;
    case 4:
      return 3;
    case 5:
      return 7;
    case 6:
    case 7:
      return 2;
    default:
      return 0;
  }
}

// The picture names of button index i of a kind; an empty disabled name
// leaves the button's disabled picture unset.
struct TButtonPictures {
  std::u16string_view Normal, Pressed, Hover, Disabled;
};

TButtonPictures PicturesOf(int kind, int i, bool userStrip) {
  // Five-row tables: normal, pressed, disabled, normal again, hover.
  auto five = [i](const auto& table) {
    return TButtonPictures{table[0][i], table[1][i], table[4][i], table[2][i]};
  };
  // Four-row tables: normal, pressed, hover, normal again.
  auto four = [i](const auto& table) { return TButtonPictures{table[0][i], table[1][i], table[2][i], {}}; };
  if (IsColourKind(kind)) {
    TButtonPictures p = five(PenColorImages);
    // The tool bar's colour strip shows no hover change; the users' do.
    if (!userStrip) p.Hover = p.Normal;
    return p;
  }
  if (IsWidthKind(kind)) return four(PenWidthImages);
  if (kind >= 16 && kind <= 19) return five(ShapeImages);
  if (kind >= 20 && kind <= 23) return four(EraserSizeImages);
  switch (kind) {
    case 1:
      return five(NoteKindImages);
    case 3:
      return five(FigureImages);
    case 4:
      return five(EraserImages);
    case 5:
      return five(ZoomImages);
    case 6:
      return five(SelectImages);
    case 7:
      return five(WinModeImages);
    default:
      return {};
  }
}

// The hint keys (section Hint) of a kind's buttons in the tool bar's strip.
std::vector<int> HintKeysOf(int kind) {
  if (IsColourKind(kind))
    return {905, 906, 907, 908, 909, 910, 911, 912, 913, 914, 915, 916, 917, 918, 919, 920, 953};
  // User 1's pens and erasers say what their pictures show.
  if (kind >= 16 && kind <= 19) return {923, 924, 925, 926, 927, 928, 929, 930};
  if (kind >= 20 && kind <= 23) return {931, 962, 962, 962};
  switch (kind) {
    case 1:
      return {901, 946, 947, 948, 949, 950, 904, 903, 957};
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

// Buttons of features the board does not offer yet are shown disabled.
bool ButtonAvailable(int kind, int number, const TBoardHooks& hooks) {
  switch (kind) {
    case 1:
      if (number == 7) return static_cast<bool>(hooks.DocumentPrint);
      if (number == 8) return static_cast<bool>(hooks.OpenClipart);
      return true;
    case 5:
      return static_cast<bool>(hooks.SetZoom);
    default:
      return true;
  }
}

// The image file name of the current page; empty without a page.
std::u16string CurrentPageName() {
  if (!frmCanvas) return {};
  const int note = frmCanvas->CurrNote();
  return note >= 1 && static_cast<std::size_t>(note) <= NoteFileList.size()
             ? NoteFileList[static_cast<std::size_t>(note) - 1]
             : std::u16string();
}

}  // namespace

TfrmMenu::TfrmMenu(QWidget* owner, std::u16string className, bool userStrip)
    : TToolForm(std::move(className), owner), FUserStrip(userStrip) {
  setFixedWidth(kButtonWidth);
  resize(kButtonWidth, 8);
  // The users' strips stay open while another window is active.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  SetFormFont(this);
  img1 = new QLabel(this);
  img1->setScaledContents(true);
  img1->setGeometry(rect());
  LoadPngResourceToImage(img1, u"topbottom_bg");
}

void TfrmMenu::FillHints(int kind) {
  if (IsWidthKind(kind)) {
    for (int i = 0; i < 10; ++i) Hints[static_cast<std::size_t>(i)] = QString::number(i + 1).toStdU16String();
    return;
  }
  const std::vector<int> keys = HintKeysOf(kind);
  for (std::size_t i = 0; i < keys.size() && i < Hints.size(); ++i) Hints[i] = Lang(u"Hint", keys[i]);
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

  BtnCount = (kind == 24 && FUserStrip) ? 0 : CountOf(kind);
  // During a screen recording the board cannot hand the screen over to the
  // intelligent mode.
  if (kind == 7 && frmCanvas && frmCanvas->RecState() == TRecState::rcScreenRecording) BtnCount = 1;
  if (FUserStrip)
    setFixedHeight(BtnCount * kRowHeight);
  else
    FillHints(kind);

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
    case TToolPosition::fpNone:
    case TToolPosition::fpFloating:
      break;
  }
  img1->setGeometry(rect());
  img1->lower();
}

void TfrmMenu::CreateButton(int number, int row) {
  setFixedHeight(BtnCount * kRowHeight + 8);
  auto* b = new TPngImageButton(this);
  b->setObjectName(QStringLiteral("Btn%1").arg(number));
  if (static_cast<int>(Btns.size()) <= row) Btns.resize(static_cast<std::size_t>(row) + 1, nullptr);
  Btns[static_cast<std::size_t>(row)] = b;
  b->setGeometry(0, row * kRowHeight + 4, kButtonWidth, kRowHeight);
  b->Tag = number;
  b->OnClick = [this](TPngImageButton* s) { BtnClick(s); };
  const int i = number - 1;
  const TButtonPictures pictures = PicturesOf(FMenuKind, i, FUserStrip);
  b->SetPngNormal(platform::LoadPngResource(pictures.Normal));
  b->SetPngPress(platform::LoadPngResource(pictures.Pressed));
  b->SetPngEnter(platform::LoadPngResource(pictures.Hover));
  if (!pictures.Disabled.empty()) b->SetPngDisable(platform::LoadPngResource(pictures.Disabled));
  b->SetHint(FUserStrip ? QString() : QString::fromStdU16String(Hints[static_cast<std::size_t>(i)]));
  if (frmCanvas) b->setEnabled(ButtonAvailable(FMenuKind, number, frmCanvas->Hooks));
  if (FMenuKind == 6 && number == 2) DressMoveAll(b);
  b->show();
}

void TfrmMenu::DressMoveAll(TPngImageButton* button) {
  // Only blackboard pages ("d_...") and plain pages ("w_...") move as a
  // whole; the board names its new pages so.
  const std::u16string page = CurrentPageName();
  const QChar first = page.empty() ? QChar() : QChar(page[0]);
  if (!FUserStrip) {
    if (LanguageID != kKorean) button->setEnabled(first == u'd' || first == u'w');
    return;
  }
  // The users' strips keep the button usable and say why the page stays.
  if (first == u'd') return;
  const QImage unable = platform::LoadPngResource(u"MoveAll_dis");
  button->SetPngNormal(unable);
  button->SetPngPress(unable);
  button->SetPngEnter(unable);
  button->SetPngDisable(unable);
  button->SetHint(QString::fromStdU16String(Lang(u"Hint", 964)));
}

void TfrmMenu::BtnClick(TPngImageButton* button) {
  if (IsSingleUserKind(FMenuKind) && isDrawing()) return;
  const int k = button->Tag;
  FSubMenuKind = k;
  if (TfrmCanvas* board = frmCanvas) {
    const int kind = FMenuKind;
    const std::size_t user = kind >= 8 && kind <= 23 ? static_cast<std::size_t>(UserOfKind(kind)) - 1 : 0;
    switch (kind) {
      case 1:
        if (k >= 1 && k <= 6) board->LoadNote(k);
        if (k == 7 && board->Hooks.DocumentPrint) board->Hooks.DocumentPrint();
        if (k == 8 && board->Hooks.OpenClipart) board->Hooks.OpenClipart();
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
        if (board->Hooks.SetZoom) board->Hooks.SetZoom(k);
        break;
      case 6:
        board->SetSelect(k);
        break;
      case 7:
        board->SetWindowMode(k);
        break;
      case 8:
      case 9:
      case 10:
      case 11:
        if (k >= 1 && k <= 16)
          board->MultiUser().SetUserPenColor(static_cast<int>(user) + 1,
                                             PenColors[static_cast<std::size_t>(k) - 1]);
        break;
      case 12:
      case 13:
      case 14:
      case 15:
        UserPenWidths[user] = k;
        board->MultiUser().ChangeUserPenWidthRes(board->MultiUser().btnPenWidthUser[user], k);
        break;
      case 16:
      case 17:
      case 18:
      case 19:
        board->MultiUser().ChangeMultiPenKind(board->MultiUser().btnFigureUser[user], k, kind);
        break;
      case 20:
      case 21:
      case 22:
      case 23:
        board->MultiUser().ChangeMultiUserEraser(board->MultiUser().btnEraserUser[user], k, kind);
        break;
      case 24:
        if (!FUserStrip) {
          CurrPenWidth = k;
          board->ChangePenWidthRes();
        }
        break;
      default:
        break;
    }
  }
  Close();
}

bool TfrmMenu::event(QEvent* event) {
  // Losing the focus closes the strip, except in the multi-user mode where
  // each user's strip stays until it is used, whatever the others touch.
  if (event->type() == QEvent::WindowDeactivate && isVisible() &&
      !(frmCanvas && frmCanvas->ToolPosition() == TToolPosition::fpMulti))
    Close();
  return TToolForm::event(event);
}

}  // namespace veltra
