#include "board/import/uImportMsg.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

#include <algorithm>
#include <initializer_list>

#include "platform/Resources.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kClientWidth = 501, kClientHeight = 308;

struct THelpLanguage {
  std::u16string_view Code;
  std::initializer_list<int> Ids;
};

const THelpLanguage kHelpLanguages[] = {
    {u"ARA", {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385}},
    {u"BGR", {1026}},
    {u"CHS", {2052, 4100}},
    {u"CHT", {1028, 3076, 5124}},
    {u"CSY", {1029}},
    {u"DAN", {1030}},
    {u"DEU", {1031, 2055, 3079, 4103, 5127}},
    {u"ESN", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346, 15370, 16394,
              17418, 18442, 19466, 20490, 21514}},
    {u"FAR", {1065}},
    {u"FIN", {1035}},
    {u"FRA", {1036, 2060, 3084, 4108, 5132, 6156}},
    {u"IND", {1057}},
    {u"ITA", {1040, 2064}},
    {u"JPN", {1041}},
    {u"KOR", {1042}},
    {u"LTH", {1063}},
    {u"MNN", {1104}},
    {u"NON", {1044, 2068}},
    {u"PLK", {1045}},
    {u"PTB", {1046, 2070}},
    {u"ROM", {1048}},
    {u"RUS", {1049}},
    {u"SVE", {1053, 2077}},
    {u"VIT", {1066}},
};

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
  for (const THelpLanguage& language : kHelpLanguages)
    if (std::find(language.Ids.begin(), language.Ids.end(), languageId) != language.Ids.end())
      return std::u16string(language.Code);
  return u"ENU";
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
