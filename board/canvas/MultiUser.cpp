// The per-user state of the multi-user mode as the users' panel buttons show
// it: each user's pen colour, width, pen or figure and eraser choice, and
// the panel buttons those writers dress. The user strips and the pointer
// driver call the writers; the mode's layout places the buttons.
#include "board/uCanvas.h"
#include "board/uFloatMain.h"

namespace veltra {

namespace {

std::u16string Cat(std::u16string_view a, std::u16string_view b) {
  return std::u16string(a) + std::u16string(b);
}

// The settings field that remembers each user's colour index.
constexpr int TInfo::*kUserColorFields[4] = {&TInfo::User1PenColor, &TInfo::User2PenColor,
                                             &TInfo::User3PenColor, &TInfo::User4PenColor};

// The tools of the users' pen kinds 1..8; the brush is not offered in this mode.
constexpr TEventKind kUserPenKinds[8] = {
    TEventKind::ekFree,    TEventKind::ekLine,        TEventKind::ekRect,   TEventKind::ekFillRect,
    TEventKind::ekEllipse, TEventKind::ekFillEllipse, TEventKind::ekBArrow, TEventKind::ekEArrow};

bool ValidUser(int User) {
  return User >= 1 && User <= 4;
}

}  // namespace

void TfrmCanvas::CreateUserPanelButtons() {
  // The users' buttons wait hidden until the multi-user layout shows them.
  const std::pair<std::array<TPngImageButton*, 4>*, const char*> groups[] = {
      {&btnColorUser, "btnColorUser%1"},
      {&btnPenWidthUser, "btnPenWidthUser%1"},
      {&btnFigureUser, "btnFigureUser%1"}};
  for (const auto& [buttons, name] : groups) {
    for (int u = 0; u < 4; ++u) {
      TPngImageButton*& b = (*buttons)[static_cast<std::size_t>(u)];
      b = new TPngImageButton(pnlHorizontal);
      b->setObjectName(QString::fromLatin1(name).arg(u + 1));
      b->resize(40, 36);
      b->hide();
    }
  }
}

void TfrmCanvas::SetUserPenColor(int User, TColor Value) {
  if (!ValidUser(User)) return;
  const auto u = static_cast<std::size_t>(User) - 1;
  FUserPenColors[u] = Value;
  // The automatic colour (and any other) is only kept: the user's stroke
  // code draws with it, the button keeps its last fixed colour.
  for (int i = 0; i < 16; ++i) {
    if (PenColors[static_cast<std::size_t>(i)] != Value) continue;
    TPngImageButton* button = btnColorUser[u];
    LoadSkin(button, PenColorImages[0][i], PenColorImages[1][i], u"", PenColorImages[4][i]);
    AppInfo.*kUserColorFields[u] = i;
    if (button) button->Tag = i + 1;
    break;
  }
  LoadButtonHints();
  if (FloatMain) FloatMain->LoadHint();
  btnFigureClick();
}

TColor TfrmCanvas::UserPenColor(int User) const {
  return ValidUser(User) ? FUserPenColors[static_cast<std::size_t>(User) - 1] : 0;
}

void TfrmCanvas::ChangeUserPenWidthRes(TPngImageButton* Btn, int iPenWidth) {
  if (iPenWidth < 1 || iPenWidth > 10) return;
  const auto i = static_cast<std::size_t>(iPenWidth) - 1;
  LoadSkin(Btn, PenWidthImages[0][i], PenWidthImages[1][i], u"", PenWidthImages[2][i]);
}

void TfrmCanvas::ChangeMultiPenKind(TPngImageButton* Btn, int Kind, int SelectorKind) {
  if (Kind < 1 || Kind > 8) return;
  const auto k = static_cast<std::size_t>(Kind) - 1;
  // The chosen pen looks pressed.
  const std::u16string_view base = ShapeImages[0][k];
  LoadSkin(Btn, Cat(base, u"_down"), Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
  if (SelectorKind < 16 || SelectorKind > 19) return;
  const auto u = static_cast<std::size_t>(SelectorKind) - 16;
  UserEventKinds[u] = kUserPenKinds[k];
  LoadSkin(btnRectEraserUser[u], u"ERASERAREA", u"ERASERAREA_Down", u"", u"ERASERAREA_Over");
}

void TfrmCanvas::ChangeMultiUserEraser(TPngImageButton* Btn, int Kind, int SelectorKind) {
  (void)SelectorKind;
  if (Kind < 1 || Kind > 4) return;
  const std::u16string_view base = EraserSizeImages[0][static_cast<std::size_t>(Kind) - 1];
  LoadSkin(Btn, base, Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
}

}  // namespace veltra
