#include "board/import/uImportMsg.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>


#include "platform/Resources.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kClientWidth = 501, kClientHeight = 308;

// The help text of the language, as HTML; the English one when the
// language has none beside the program.
QString HelpText(int languageId) {
  for (const std::u16string& code : {HelpLanguageCode(languageId), std::u16string(u"ENU")}) {
    const auto file = platform::FindResourceFile(u"HelpImport_" + code + u".html");
    if (!file) continue;
    QFile f(QString::fromStdU16String(file->u16string()));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
  }
  return {};
}

}  // namespace

std::u16string HelpLanguageCode(int languageId) {
  // The help knows Mongolian by 1104 alone: 2128 reads the English help.
  return std::u16string(languageId == 2128 ? std::u16string_view(u"ENU") : LanguageCode(languageId));
}

TfrmImportMsg::TfrmImportMsg(QWidget* owner) : QDialog(owner) {
  setObjectName("frmImportMsg");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  RichEdit1 = new QTextBrowser(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setGeometry(8, 8, kClientWidth - 16, 246);
  RichEdit1->setOpenLinks(false);
  chkShowMsg = new QCheckBox(this);
  chkShowMsg->setObjectName("chkShowMsg");
  chkShowMsg->setGeometry(8, 266, 360, 30);
  btnOk = new QPushButton(this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(kClientWidth - 8 - 90, 264, 90, 32);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

void TfrmImportMsg::FormCreate() {
  SetFormFont(this);
  setWindowTitle(QString::fromStdU16String(Lang(u"ShowImportMsg", 1900)));
  chkShowMsg->setText(QString::fromStdU16String(Lang(u"ShowImportMsg", 1901)));
  // As wide as its text: a click beside the words does not tick it.
  chkShowMsg->adjustSize();
  btnOk->setText(QString::fromStdU16String(Lang(u"Common", 1)));
  RichEdit1->setHtml(HelpText(LanguageID));
}

void TfrmImportMsg::btnOkClick() { accept(); }

}  // namespace veltra
