#include "board/uFloatMain.h"

#include <QAction>
#include <QMenu>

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
}

}  // namespace veltra
