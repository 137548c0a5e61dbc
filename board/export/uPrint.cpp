/*
 * Builds the dialog in which a printer and the pages to print are chosen, and keeps its range
 * fields in step with the radio buttons. The constructor places the widgets, connects them and
 * ends with FormCreate, which fills in the captions and the printer list. Clicks on the radio
 * buttons go through EnableRange; OK and Cancel only close the dialog with their result. The
 * choice stays in the public widgets, to be read from there.
 */
#include "board/export/uPrint.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "platform/Printer.h"
#include "shared/TitleFit.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

QString Text(std::u16string_view section, int key) {
  return QString::fromStdU16String(Lang(section, key));
}

// Sized to its caption, since the text comes from the language table and its length varies.
QRadioButton* Radio(QWidget* parent, const char* name, int key, int x, int y) {
  auto* rb = new QRadioButton(Text(u"Print", key), parent);
  rb->setObjectName(QLatin1String(name));
  rb->move(x, y);
  rb->adjustSize();
  return rb;
}

// Pages count from 1, hence the minimum. No maximum is set here, so QSpinBox's default of 99 holds
// until the field is given another.
QSpinBox* PageField(QWidget* parent, const char* name, int x, int y) {
  auto* field = new QSpinBox(parent);
  field->setObjectName(QLatin1String(name));
  field->setGeometry(x, y, 57 + 17, 21);
  field->setMinimum(1);
  field->setValue(1);
  return field;
}

}  // namespace

TfrmPrint::TfrmPrint(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmPrint"));
  // CustomizeWindowHint switches off the default title bar buttons, so that only the title and the
  // close button asked for here remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  gbSelPrint = new QGroupBox(this);
  gbSelPrint->setObjectName(QStringLiteral("gbSelPrint"));
  gbSelPrint->setGeometry(8, 8, 353, 193);
  lblPrint = new QLabel(gbSelPrint);
  lblPrint->setObjectName(QStringLiteral("lblPrint"));
  lblPrint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblPrint->setGeometry(0, 28, 66, 22);
  cbPrinters = new QComboBox(gbSelPrint);
  cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
  cbPrinters->setGeometry(72, 28, 267, 22);
  Bevel1 = new QFrame(gbSelPrint);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(16, 64, 321, 2);
  rbCurPage = Radio(gbSelPrint, "rbCurPage", 603, 24, 88);
  rbEntirePage = Radio(gbSelPrint, "rbEntirePage", 604, 24, 120);
  rbSelPage = Radio(gbSelPrint, "rbSelPage", 605, 24, 152);
  // The three buttons share one parent, so Qt keeps exactly one of them checked.
  rbCurPage->setChecked(true);
  udFirstPage = PageField(gbSelPrint, "udFirstPage", 128, 150);
  udLastPage = PageField(gbSelPrint, "udLastPage", 224, 150);
  // "Select notes" may be wider than the room left of the first field.
  if (rbSelPage->x() + rbSelPage->width() > udFirstPage->x() - 4)
    rbSelPage->resize(udFirstPage->x() - 4 - rbSelPage->x(), rbSelPage->height());
  Label2 = new QLabel(QStringLiteral("~"), gbSelPrint);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(207, 150, 14, 21);
  Label2->setAlignment(Qt::AlignCenter);
  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setGeometry(208, 208, 75, 25);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(286, 208, 75, 25);

  // These follow clicked, which setChecked does not send: code that checks a button itself has to
  // see to the range fields too.
  connect(rbCurPage, &QRadioButton::clicked, this, [this] { rbCurPageClick(); });
  connect(rbEntirePage, &QRadioButton::clicked, this, [this] { rbCurPageClick(); });
  connect(rbSelPage, &QRadioButton::clicked, this, [this] { rbSelPageClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  // Comes last, because it fills widgets that must exist by then.
  FormCreate();
}

void TfrmPrint::FormCreate() {
  SetFormFont(this);
  setWindowTitle(Text(u"Print", 600));
  gbSelPrint->setTitle(Text(u"Print", 601));
  lblPrint->setText(Text(u"Print", 602));
  btnOk->setText(Text(u"Common", 1));
  btnCancel->setText(Text(u"Common", 2));
  cbPrinters->clear();
  platform::TPrinter& printer = platform::TPrinter::Instance();
  // Names are added in the printer list's own order, so a row's number is also the printer's
  // index, and PrinterIndex can select the current one directly.
  for (const std::u16string& name : printer.Printers()) cbPrinters->addItem(QString::fromStdU16String(name));
  cbPrinters->setCurrentIndex(printer.PrinterIndex());
  // No printer: the pages can still be printed into a PDF file.
  if (cbPrinters->count() == 0) {
    // This row stands for no printer: its index 0 must not be taken for an entry of the printer
    // list.
    cbPrinters->addItem(Text(u"Print", 606));
    cbPrinters->setCurrentIndex(0);
  }
  // Matches rbCurPage, which the constructor has checked.
  EnableRange(false);
  // Fixed size, but never so narrow that the title is cut.
  setFixedSize(std::max(370, TitleBarWidth(*this)), 236);
}

// Both fields switch together; their values are kept while they are disabled.
void TfrmPrint::EnableRange(bool Enabled) {
  for (QSpinBox* field : {udFirstPage, udLastPage}) field->setEnabled(Enabled);
}

void TfrmPrint::rbCurPageClick() {
  EnableRange(false);
}

void TfrmPrint::rbSelPageClick() {
  EnableRange(true);
}

// The range is not compared here: 5 to 3 is accepted as typed, and PrintNotes prints nothing for
// it.
void TfrmPrint::btnOkClick() {
  accept();
}

void TfrmPrint::btnCancelClick() {
  reject();
}

}  // namespace veltra
