#include "board/uFloatColor.h"

#include "board/uCanvas.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

struct TColorButton {
  const char* Name;
  int Left, Top;
  std::u16string_view Picture;
  int HintKey;
};

// In the order of PenColors.
constexpr TColorButton kColors[16] = {
    {"btnBlack", 27, 67, u"black", 905},    {"btnMaroon", 45, 44, u"maroon", 906},
    {"btnGreen", 67, 27, u"green", 907},    {"btnOlive", 95, 16, u"olive", 908},
    {"btnNavy", 123, 12, u"navy", 909},     {"btnPurple", 152, 16, u"purple", 910},
    {"btnTeal", 179, 27, u"teal", 911},     {"btnGray", 202, 44, u"gray", 912},
    {"btnSilver", 219, 67, u"silver", 913}, {"btnRed", 231, 92, u"red", 914},
    {"btnLime", 235, 122, u"lime", 915},    {"btnYellow", 231, 151, u"yellow", 916},
    {"btnBlue", 220, 178, u"blue", 917},    {"btnFuchsia", 203, 200, u"fuchsia", 918},
    {"btnAqua", 180, 218, u"aqua", 919},    {"btnWhite", 153, 229, u"white", 920}};

struct TWidthButton {
  int Left, Top;
  int HintKey;  // [Config]
};

constexpr TWidthButton kWidths[4] = {{17, 94, 344}, {14, 123, 345}, {17, 152, 346}, {27, 175, 347}};

}  // namespace

TfrmFloatColor::TfrmFloatColor(QWidget* owner) : TFloatRing(u"TfrmFloatColor", owner) {
  for (int i = 0; i < 16; ++i) {
    const TColorButton& c = kColors[i];
    ColorBtns[i] = MakeButton(c.Name, i + 1);
    SetHint(ColorBtns[i], u"Hint", c.HintKey);
    Dress(ColorBtns[i], c.Left, c.Top, c.Picture);
    ColorBtns[i]->OnClick = [this](TPngImageButton* b) { btnBlackClick(b); };
  }
  // The automatic colour is offered by no ring picture; it stays hidden.
  btnAutoColor = MakeButton("btnAutoColor", 17);
  btnAutoColor->move(124, 233);
  btnAutoColor->OnClick = [this](TPngImageButton* b) { btnBlackClick(b); };
  btnAutoColor->hide();
  for (int i = 0; i < 4; ++i) {
    // The width buttons have one handler each; their Tag is unused.
    WidthBtns[i] = MakeButton(QStringLiteral("btnPenWidth%1").arg(i + 1).toLatin1().constData(), 0);
    SetHint(WidthBtns[i], u"Config", kWidths[i].HintKey);
    Dress(WidthBtns[i], kWidths[i].Left, kWidths[i].Top,
          u"penwidth" + QString::number(i + 1).toStdU16String());
    WidthBtns[i]->OnClick = [this, i](TPngImageButton*) { btnPenWidthClick(i + 1); };
  }
}

void TfrmFloatColor::btnBlackClick(TPngImageButton* Sender) {
  if (!MayAct() || !Sender) return;
  const int index = Sender->Tag - 1;
  if (index < 0 || index >= static_cast<int>(PenColors.size())) return;
  // The board presses the button of the new colour and releases the others.
  frmCanvas->SetPenColor(PenColors[static_cast<std::size_t>(index)]);
}

void TfrmFloatColor::btnPenWidthClick(int Index) {
  if (!MayAct()) return;
  const int widths[4] = {AppInfo.FPenWidth1, AppInfo.FPenWidth2, AppInfo.FPenWidth3, AppInfo.FPenWidth4};
  if (Index < 1 || Index > 4) return;
  CurrPenWidth = widths[Index - 1];
  frmCanvas->ChangePenWidthRes();
  // A width is chosen to draw with: the last drawing tool comes back even
  // when an eraser or the selection was the tool.
  frmCanvas->btnFigureClick();
}

void TfrmFloatColor::SetPenWidthRes(int Index) {
  for (int i = 0; i < 4; ++i) WidthBtns[i]->SetDown(i + 1 == Index);
}

}  // namespace veltra
