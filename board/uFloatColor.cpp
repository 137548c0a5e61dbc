#include "board/uFloatColor.h"

namespace veltra {

namespace {

constexpr const char* kColorNames[16] = {"btnBlack", "btnMaroon", "btnGreen", "btnOlive", "btnNavy", "btnPurple",
                                         "btnTeal",  "btnGray",   "btnSilver", "btnRed",  "btnLime", "btnYellow",
                                         "btnBlue",  "btnFuchsia", "btnAqua", "btnWhite"};

}  // namespace

TfrmFloatColor::TfrmFloatColor(QWidget* owner) : TToolForm(u"TfrmFloatColor", owner) {
  for (int i = 0; i < 16; ++i) {
    ColorBtns[i] = new TPngImageButton(this);
    ColorBtns[i]->setObjectName(QString::fromLatin1(kColorNames[i]));
    ColorBtns[i]->Tag = i + 1;
  }
  btnAutoColor = new TPngImageButton(this);
  btnAutoColor->setObjectName("btnAutoColor");
  btnAutoColor->Tag = 17;
  for (int i = 0; i < 4; ++i) {
    WidthBtns[i] = new TPngImageButton(this);
    WidthBtns[i]->setObjectName(QStringLiteral("btnPenWidth%1").arg(i + 1));
    WidthBtns[i]->Tag = i + 1;
  }
}

void TfrmFloatColor::SetPenWidthRes(int Index) {
  for (int i = 0; i < 4; ++i) WidthBtns[i]->SetDown(i + 1 == Index);
}

}  // namespace veltra
