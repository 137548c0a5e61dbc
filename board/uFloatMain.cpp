#include "board/uFloatMain.h"

#include "shared/uLang.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>

namespace veltra {

TfrmFloatMain::TfrmFloatMain(QWidget* owner) : TToolForm(u"TfrmFloatMain", owner), mnuMenu(new QMenu(this)) {
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  mnuNew = mnuMenu->addAction(QString());
  mnuOpen = mnuMenu->addAction(QString());
  mnuSave = mnuMenu->addAction(QString());
  mnuSaveas = mnuMenu->addAction(QString());
  mnuSaveNote = mnuMenu->addAction(QString());
  mnuPrintNote = mnuMenu->addAction(QString());
  mnuTools = mnuMenu->addAction(QString());
  mnuSpotlight = mnuMenu->addAction(QString());
  mnuWarpScreen = mnuMenu->addAction(QString());
  mnuPosition = mnuMenu->addAction(QString());
  mnuBottom = mnuMenu->addAction(QString());
  mnuTop = mnuMenu->addAction(QString());
  mnuLeft = mnuMenu->addAction(QString());
  mnuRight = mnuMenu->addAction(QString());
  mnuFloating = mnuMenu->addAction(QString());
  mnuMultiUser = mnuMenu->addAction(QString());
  mnuConfig = mnuMenu->addAction(QString());
  N2 = mnuMenu->addSeparator();
  mnuSendFile = mnuMenu->addAction(QString());
  mnuLanguage = mnuMenu->addAction(QString());
  mnuGesture = mnuMenu->addAction(QString());
  mnuGesture->setCheckable(true);
  imgMain = new QLabel(this);
  imgMain->setObjectName("imgMain");
  imgMain->setAlignment(Qt::AlignCenter);
  imgMain->setGeometry(kWidth / 2 - 32, kHeight / 2 - 32, 64, 64);
  // Without a compositing window manager a translucent window shows black
  // where it is transparent: the window is only as large as its picture.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(imgMain->geometry()), 10, 10);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
  auto rim = [this](const char* name) {
    auto* b = new TEzRgnBtn(this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  btnPenMode = rim("btnPenMode");
  btnFigure = rim("btnFigure");
  btnNote = rim("btnNote");
  btnNext = rim("btnNext");
  btnZoom = rim("btnZoom");
  btnRec = rim("btnRec");
  btnEraser = rim("btnEraser");
  btnPrev = rim("btnPrev");
  btnColor = rim("btnColor");
  btnPenMode->Tag = 1;
  btnFigure->Tag = 1;
  btnEraser->Tag = 2;
  btnZoom->Tag = 7;
}

void TfrmFloatMain::LoadHint() {
  // The figure button tells the pen kind it offers, as the tool bar's does.
  const int tag = btnFigure->Tag;
  int key = 0;
  if (tag == 1) key = 923;
  else if (tag == 2) key = 959;
  else if (tag >= 3 && tag <= 9) key = 921 + tag;
  else if (tag == 10) key = 977;
  if (key != 0) btnFigure->setToolTip(QString::fromStdU16String(Lang(u"Hint", key)));
}

}  // namespace veltra
