/*
 * Builds a frameless, always-on-top window of fixed size, filled by one picture label that the
 * window owns as its Qt parent.
 */
#include "shared/uSplash.h"

#include "shared/uTypes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace veltra {

TfrmSplash::TfrmSplash(QWidget* owner)
    : TToolForm(u"TfrmSplash", owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(554, 270);
  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, 554, 270);
  LoadPngResourceToImage(Image1, u"splash");
  // With no primary screen the window is not moved.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace veltra
