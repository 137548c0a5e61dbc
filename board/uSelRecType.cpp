#include "board/uSelRecType.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/TitleFit.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

QString Text(int key) { return QString::fromStdU16String(Lang(u"SelRecType", key)); }

}  // namespace

TfrmSelRecType::TfrmSelRecType(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSelRecType"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(Text(1700));
  gbSelRecType = new QGroupBox(Text(1700), this);
  rbAudio = new QRadioButton(Text(1701), gbSelRecType);
  rbVideo = new QRadioButton(Text(1702), gbSelRecType);
  rbScreen = new QRadioButton(Text(1703), gbSelRecType);
  auto* choices = new QVBoxLayout(gbSelRecType);
  int tag = 1;
  for (QRadioButton* rb : {rbAudio, rbVideo, rbScreen}) {
    rb->setProperty("Tag", tag++);
    choices->addWidget(rb);
    connect(rb, &QRadioButton::toggled, this, [this, rb](bool checked) {
      if (checked) rbAudioClick(rb);
    });
  }
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbSelRecType);
  layout->addLayout(buttons);
  // The choices alone make a narrow dialog; its title must still show whole.
  platform::KeepTitleWhole(*this);
}

void TfrmSelRecType::rbAudioClick(QRadioButton* Sender) {
  Sel = Sender->property("Tag").toInt();
  StopTest();
}

}  // namespace veltra
