/*
 * Paints a sample page and shows it in a small dialog. The constructor builds the widgets and
 * starts a timer; its first tick stops it and calls DrawImage, which hands the dialog's own fields
 * and the board size to DrawPreviewPicture. That function needs no window and returns either the
 * finished picture or a null one with the name of the file at fault, which DrawImage reports.
 * Fields set after the first tick show only when DrawImage is called again.
 */
#include "board/export/uPreview.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/Dialogs.h"
#include "shared/TitleFit.h"
#include "shared/uLang.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// The picture is taken as its pixels are stored: an orientation noted in the file is not applied.
// Null when it cannot be read.
QImage ReadPicture(const std::u16string& file) {
  QImageReader reader(QString::fromStdU16String(file));
  reader.setAutoTransform(false);
  return reader.read();
}

// Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue; the top byte is
// ignored.
QColor FromColorRef(std::uint32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

QImage DrawPreviewPicture(int W, int H, const TPreviewFields& Fields, QSize BoardSize,
                          std::u16string* Unreadable) {
  // Both files are read before anything is painted, so a failure never leaves half a picture. The
  // background is tried first and is the one named when both fail.
  QImage background, logo;
  if (!Fields.BGFile.empty() && (background = ReadPicture(Fields.BGFile)).isNull()) {
    if (Unreadable) *Unreadable = Fields.BGFile;
    return {};
  }
  if (!Fields.LogoFile.empty() && (logo = ReadPicture(Fields.LogoFile)).isNull()) {
    if (Unreadable) *Unreadable = Fields.LogoFile;
    return {};
  }
  QImage picture(W, H, QImage::Format_RGB32);
  picture.fill(FromColorRef(Fields.BColor));
  QPainter p(&picture);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // The one-pixel pen also draws at x + width, so W - 1 and H - 1 keep the right and bottom edges
  // inside the picture.
  p.drawRect(0, 0, W - 1, H - 1);

  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(70);
  font.setStyleStrategy(QFont::NoAntialias);  // one bit per pixel
  p.setFont(font);
  p.setPen(QColor(255, 0, 0, 200));
  p.drawText(QRect(10, 100, W - 20, H - 20), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Background"));

  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Painted over the word "Background", which shows through as far as the opacity allows. The
  // picture is stretched to leave a 10 pixel margin, whatever its own proportions.
  if (!background.isNull()) {
    p.setOpacity(std::clamp(Fields.BGTrans, 0, 255) / 255.0);
    p.drawImage(QRect(10, 10, W - 20, H - 20), background, background.rect());
  }
  if (!logo.isNull() && BoardSize.width() > 0 && BoardSize.height() > 0) {
    const int BW = BoardSize.width(), BH = BoardSize.height();
    // Each axis is scaled by itself. A 200 x 100 logo for a 1920 x 1080 board becomes 41 x 28 on a
    // 396 x 297 preview, with margins of 2 and 3; at place 9 it stands at 353, 266.
    const int lw = Round32(static_cast<double>(logo.width()) * W / BW);
    const int lh = Round32(static_cast<double>(logo.height()) * H / BH);
    const int mx = Round32(W * 10.0 / BW), my = Round32(H * 10.0 / BH);
    int x = 0, y = 0;
    // Place 6 gives column 2 and row 1, the right edge at middle height. A value outside 1 to 9
    // leaves the logo in the top left corner without a margin.
    if (Fields.LogoPos >= 1 && Fields.LogoPos <= 9) {
      const int column = (Fields.LogoPos - 1) % 3, row = (Fields.LogoPos - 1) / 3;
      x = column == 0 ? mx : column == 1 ? (W - lw) / 2 : W - lw - mx;
      y = row == 0 ? my : row == 1 ? (H - lh) / 2 : H - lh - my;
    }
    p.setOpacity(std::clamp(Fields.LogoTrans, 0, 255) / 255.0);
    p.drawImage(QRect(x, y, lw, lh), logo, logo.rect());
  }
  p.end();
  return picture;
}

TfrmPreview::TfrmPreview(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmPreview"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont tahoma(QStringLiteral("Tahoma"));
  setFont(tahoma);
  pnl = new QFrame(this);
  pnl->setObjectName(QStringLiteral("pnl"));
  pnl->setGeometry(8, 8, 410, 313);
  pnl->setFrameShape(QFrame::Panel);
  pnl->setFrameShadow(QFrame::Raised);
  pnlPreview = new QFrame(pnl);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  pnlPreview->setGeometry(7, 8, 396, 297);
  pnlPreview->setFrameShape(QFrame::Panel);
  pnlPreview->setFrameShadow(QFrame::Sunken);
  Image1 = new QLabel(pnlPreview);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 396, 297);
  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setGeometry(345, 327, 75, 25);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  FormCreate();
  setFixedSize(std::max(428, TitleBarWidth(*this)), 357);
  // The timer repeats by itself; Timer1Timer is what limits it to one drawing.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1.start();
}

void TfrmPreview::FormCreate() {
  setWindowTitle(QString::fromStdU16String(Lang(u"NotePreview", 1600)));
  btnOk->setText(QString::fromStdU16String(Lang(u"Common", 1)));
}

void TfrmPreview::Timer1Timer() {
  // Stopped before drawing, so that no further tick can draw again while DrawImage has its message
  // box open.
  Timer1.stop();
  DrawImage();
}

void TfrmPreview::DrawImage() {
  QSize board = BoardSize;
  // If there is no screen to ask either, the size stays empty and the page is drawn without its
  // logo.
  if (board.isEmpty())
    if (const QScreen* s = screen()) board = s->size();
  std::u16string unreadable;
  const QImage picture =
      DrawPreviewPicture(pnlPreview->width(), pnlPreview->height(), *this, board, &unreadable);
  if (picture.isNull()) {
    Image1->clear();
    QString text = QString::fromStdU16String(Lang(u"Messages", 264));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(unreadable));
    platform::MessageBox(this, text.toStdU16String(), u"Veltra", platform::MB_ICONWARNING | platform::MB_OK);
    return;
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
}

void TfrmPreview::btnOkClick() {
  accept();
}

}  // namespace veltra
