/*
 * Builds the grey cover window in code: it paints its own button pictures, fills the transparency
 * menu and routes clicks, pointer moves and closing. Both pairs of buttons share one menu and one
 * close path, so either pair does the same work. The board is reached through Hooks, which are
 * tested before they are called here. The second pair stays hidden until PlaceButtons has given it
 * a place.
 */
#include "board/spot/CoverForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "board/spot/CoverGeometry.h"
#include "shared/PngImageButton.h"

namespace veltra {

namespace {

enum class TGlyph { Properties, Close };

// The buttons' pictures: a light glyph on a dark rounded square, lighter
// under the pointer and darker while pressed.
QImage ButtonPicture(TGlyph glyph, QColor face) {
  QImage picture(cover::kButtonSide, cover::kButtonSide, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
  p.setBrush(face);
  // The half-pixel inset keeps the one-pixel outline on whole pixels: with a side of 25 the square
  // runs from 0.5 to 24.5. The cross spans 7.5 to 17.5, which is centred on 12.5.
  p.drawRoundedRect(QRectF(0.5, 0.5, cover::kButtonSide - 1, cover::kButtonSide - 1), 4, 4);
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  if (glyph == TGlyph::Close) {
    p.drawLine(QPointF(7.5, 7.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 7.5), QPointF(7.5, 17.5));
  } else {
    for (double y : {7.5, 12.5, 17.5}) p.drawLine(QPointF(7, y), QPointF(18, y));
  }
  return picture;
}

void Dress(TPngImageButton* button, TGlyph glyph, const char* name) {
  button->setObjectName(QString::fromLatin1(name));
  button->SetPngNormal(ButtonPicture(glyph, QColor(0x48, 0x48, 0x48)));
  button->SetPngEnter(ButtonPicture(glyph, QColor(0x68, 0x68, 0x68)));
  button->SetPngPress(ButtonPicture(glyph, QColor(0x28, 0x28, 0x28)));
}

}  // namespace

TCoverForm::TCoverForm(std::u16string className, const char* objectName, QSize designSize, int SecondPairLeft)
    : TToolForm(std::move(className), nullptr),
      btnProp(new TPngImageButton(this)),
      btnClose(new TPngImageButton(this)),
      btnProp1(new TPngImageButton(this)),
      btnClose1(new TPngImageButton(this)),
      mnuPopup(new QMenu(this)),
      FSecondPairLeft(SecondPairLeft),
      FAlphaGroup(new QActionGroup(this)) {
  setObjectName(QString::fromLatin1(objectName));
  resize(designSize);
  // Moves over the cover are heard without a button held, so that the
  // board's floating rings close as soon as the pointer reaches the cover.
  setMouseTracking(true);
  Dress(btnProp, TGlyph::Properties, "btnProp");
  Dress(btnClose, TGlyph::Close, "btnClose");
  Dress(btnProp1, TGlyph::Properties, "btnProp1");
  Dress(btnClose1, TGlyph::Close, "btnClose1");
  btnProp->move(8, 8);
  btnClose->move(39, 8);
  btnProp1->hide();
  btnClose1->hide();
  // The properties handler passes the clicked button on, so that the menu opens under that one of
  // the two.
  for (TPngImageButton* b : {btnProp, btnProp1}) b->OnClick = [this](TPngImageButton* s) { btnPropClick(s); };
  for (TPngImageButton* b : {btnClose, btnClose1}) b->OnClick = [this](TPngImageButton*) { btnCloseClick(); };

  mnuPopup->setObjectName("mnuPopup");
  FAlphaGroup->setExclusive(true);
  QAction** items[] = {&mnu0p, &mnu10p, &mnu20p, &mnu30p};
  const char* names[] = {"mnu0p", "mnu10p", "mnu20p", "mnu30p"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = mnuPopup->addAction(QString());
    a->setObjectName(QString::fromLatin1(names[i]));
    a->setCheckable(true);
    FAlphaGroup->addAction(a);
    const int alpha = cover::kAlphaSteps[i];
    connect(a, &QAction::triggered, this, [this, alpha] { SetAlphaBlendValue(alpha); });
    *items[i] = a;
  }
  // setChecked does not emit triggered, so this only marks the first step, matching the initial
  // FAlphaBlendValue of 255.
  mnu0p->setChecked(true);
}

// Turns the 0 to 255 scale into Qt's 0 to 1: 225 gives about 0.88. Since setChecked emits no
// triggered, marking the step does not call back into this method.
void TCoverForm::SetAlphaBlendValue(int Value) {
  FAlphaBlendValue = Value;
  setWindowOpacity(Value / 255.0);
  // The check always names the step in force, however it was chosen.
  QAction* const steps[] = {mnu0p, mnu10p, mnu20p, mnu30p};
  for (int i = 0; i < 4; ++i)
    if (cover::kAlphaSteps[i] == Value) steps[i]->setChecked(true);
}

void TCoverForm::PlaceButtons(int CloseLeft) {
  const int top = btnClose->height();
  btnClose->move(CloseLeft, top);
  btnProp->move(CloseLeft - 27, top);
  btnProp1->move(FSecondPairLeft, top);
  btnClose1->move(FSecondPairLeft + btnProp1->width() + 3, top);
  btnProp1->show();
  btnClose1->show();
  for (TPngImageButton* b : {btnProp, btnClose, btnProp1, btnClose1}) b->raise();
  // Called after the moves and shows, so that an override sees the buttons in their final places.
  ButtonsChanged();
}

void TCoverForm::btnPropClick(TPngImageButton* Sender) {
  // Without a sender the menu opens under the top-right button. popup takes screen coordinates,
  // hence mapToGlobal.
  QWidget* button = Sender ? Sender : btnProp;
  mnuPopup->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TCoverForm::btnCloseClick() {
  Close();
}

void TCoverForm::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), kCoverColor);
}

void TCoverForm::mouseMoveEvent(QMouseEvent*) {
  if (Hooks.PointerMoved) Hooks.PointerMoved();
}

void TCoverForm::closeEvent(QCloseEvent* event) {
  // The base class handles the event first, since the board is to hear only of a close that was
  // accepted.
  TToolForm::closeEvent(event);
  if (event->isAccepted() && Hooks.Closed) Hooks.Closed();
}

}  // namespace veltra
