/*
 * Builds a frameless splash window that stays on top and shows the logo in the middle of the
 * primary screen.
 */
#include "board/uSplash.h"

#include "platform/Resources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace veltra {

TfrmSplash::TfrmSplash(QWidget* owner)
    : TToolForm(u"TfrmSplash", owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  auto* layout = new QVBoxLayout(this);
  auto* logo = new QLabel(this);
  logo->setPixmap(QPixmap::fromImage(platform::LoadPngResource(u"Logo1")));
  layout->addWidget(logo);
  setStyleSheet("background: #263445;");
  // The window must take its size from the logo first, because the centring below reads rect().
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - rect().center());
  }
}

}  // namespace veltra
