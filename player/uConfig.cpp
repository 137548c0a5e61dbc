/*
 * Moves the player's settings between "Config.ini" and the shared variables of uPub, and runs the
 * dialog that edits them. LoadPlayerConfig replaces jump times out of range with defaults;
 * SavePlayerConfig writes the variables as they stand. The dialog's constructor first builds the
 * controls, then fills in their texts, the language box and the shortcut list. From then on the
 * edits and check boxes hold the user's choices, and apart from the language no handler here
 * copies them to the variables. Both closing buttons go through JumpTimesValid, which keeps the
 * dialog open while a jump edit cannot be read.
 */
#include "player/uConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringDecoder>
#include <QToolButton>
#include <fstream>
#include <iterator>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Version.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"

namespace veltra::player {

// Only builds the path; the folder itself is made by LoadPlayerConfig.
std::filesystem::path PlayerSettingsFolder() {
  return platform::DocumentsFolder() / "VeltraPlayer";
}

void LoadPlayerConfig(const std::filesystem::path& settingsFolder) {
  // The error is collected and not looked at: without the folder the reads below still run, each
  // with its own default.
  std::error_code ec;
  // The documents folder itself may be missing on a new account.
  std::filesystem::create_directories(settingsFolder, ec);
  const platform::TIniFile ini(settingsFolder / "Config.ini");
  UsePlayPos = ini.ReadBool(u"Config", u"UsePlayPos", true);
  // A jump time the dialog would not accept (none, backwards, past a day)
  // falls back to its default, as a hand-edited file must not make the
  // arrow keys dead or run the clock backwards.
  const auto jump = [&](std::u16string_view key, int fallback) {
    const int seconds = ini.ReadInteger(u"Config", key, fallback);
    // The limits themselves are accepted: with the fallback 60, a stored 86400 stays 86400, while
    // 0 or 86401 gives 60.
    return seconds >= kMinJumpTime && seconds <= kMaxJumpTime ? seconds : fallback;
  };
  // The defaults 10, 60 and 300 are repeated in CreateWidgets, btnInitPlayPosClick and
  // JumpTimesValid; a change to one has to be made in all four places.
  JumpTime = jump(u"JumpTime", 10);
  CtrlJumpTime = jump(u"CtrlJumpTime", 60);
  ShiftJumpTime = jump(u"ShiftJumpTime", 300);
  UseShortKey = ini.ReadBool(u"Config", u"UseShortKey", true);
  UseAutoUpdate = ini.ReadBool(u"Config", u"UseAutoUpdate", true);
  // The two server settings are only carried through from load to save here, since FormCreate
  // disables the controls that would edit them.
  UseDefaultServer = ini.ReadBool(u"UpdateServer", u"UseDefaultServer", true);
  ServerIndex = ini.ReadInteger(u"UpdateServer", u"ServerIndex", 0);
  Language = ini.ReadInteger(u"Option", u"Language", 0);
}

bool SavePlayerConfig(const std::filesystem::path& settingsFolder) {
  // Section and key names must match those in LoadPlayerConfig letter for letter, or a setting
  // would come back as its default on the next start.
  platform::TIniFile ini(settingsFolder / "Config.ini");
  ini.WriteBool(u"Config", u"UsePlayPos", UsePlayPos);
  ini.WriteInteger(u"Config", u"JumpTime", JumpTime);
  ini.WriteInteger(u"Config", u"CtrlJumpTime", CtrlJumpTime);
  ini.WriteInteger(u"Config", u"ShiftJumpTime", ShiftJumpTime);
  ini.WriteBool(u"Config", u"UseShortKey", UseShortKey);
  ini.WriteBool(u"Config", u"UseAutoUpdate", UseAutoUpdate);
  ini.WriteBool(u"UpdateServer", u"UseDefaultServer", UseDefaultServer);
  ini.WriteInteger(u"UpdateServer", u"ServerIndex", ServerIndex);
  ini.WriteInteger(u"Option", u"Language", Language);
  // The result of the whole save hangs on this call, as the writes above report nothing.
  return ini.UpdateFile();
}

namespace {

constexpr std::u16string_view kProgramName = u"VeltraPlayer";

// The designed dialog is 539 x 608; without the update groups every part
// below them moves up by the same amount.
constexpr int kDialogWidth = 539;
constexpr int kDesignedHeight = 608;
// 162 less than the designed height. The shortcut group ends at 308 in its panel, and the lowest
// row, moved from 529 to 367, still clears it.
constexpr int kCompactHeight = 446;

// The text of a file of the shortcut list: UTF-8 or UTF-16 with a byte-order
// mark, UTF-8 without one, else the code page of the language in use.
QString DecodeHelpText(const std::string& bytes) {
  // Comparing at most as many bytes as the mark has makes a file shorter than the mark simply
  // unequal, so an empty file passes both tests and decodes as empty text.
  const auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
  if (starts("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes.data() + 3, static_cast<qsizetype>(bytes.size() - 3));
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    const bool little = starts("\xFF\xFE");
    std::u16string text;
    // Starts behind the two-byte mark and takes whole pairs only; an odd last byte is dropped.
    // After FF FE the bytes 41 00 give lo 0x41 and hi 0, the letter A; after FE FF the same letter
    // is stored as 00 41.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The cast to unsigned char keeps a byte of 0x80 or more from turning negative and filling
      // the upper bits of the joined unit.
      const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      text.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return QString::fromStdU16String(text);
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoder works only when its result is turned into a QString, so the text has to be made
  // before hasError is asked. Plain ASCII is valid UTF-8 and ends here too.
  const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromStdU16String(platform::FromCodePage(bytes, platform::CodePageForLanguage(LanguageID)));
}

// A file directly in the folder, its name matched without regard to case.
std::filesystem::path FindInFolder(const std::filesystem::path& folder, const QString& name) {
  std::error_code ec;
  // The exact name is tried first, which spares the walk through the folder and prefers that file
  // where names differing only in case can coexist.
  if (std::filesystem::is_regular_file(folder / name.toStdU16String(), ec))
    return folder / name.toStdU16String();
  // With the error code given, a folder that cannot be opened yields an empty walk instead of an
  // exception, and the caller gets the empty path that means not found.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (QString::fromStdU16String(entry.path().filename().u16string()).compare(name, Qt::CaseInsensitive) ==
            0 &&
        entry.is_regular_file(ec))
      return entry.path();
  }
  return {};
}

}  // namespace

std::optional<int> JumpTimeFromText(std::u16string_view text, int defaultSeconds) {
  // Blanks around the number are forgiven, blanks inside it are not. The default is handed back
  // without a range check, so callers must pass one within the limits.
  const QString trimmed = QString::fromStdU16String(std::u16string(text)).trimmed();
  if (trimmed.isEmpty()) return defaultSeconds;
  // More digits than the largest time has cannot be in range, and must not
  // overflow on the way.
  if (trimmed.size() > 9) return std::nullopt;
  int value = 0;
  // Only the ASCII digits count, so a sign, a decimal point or a digit of another script refuses
  // the text. "60" builds up as 6, then 6 * 10 + 0 = 60; nine digits reach at most 999999999,
  // which fits an int.
  for (const QChar c : trimmed) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  if (value < kMinJumpTime || value > kMaxJumpTime) return std::nullopt;
  return value;
}

std::u16string ShortkeyFileName(int languageId) {
  // Three ids share one list. Every id not named here, 1033 among them, takes the default, and
  // LoadShortkeyHelp relies on that when it asks for the English file.
  switch (languageId) {
    case 1028:
    case 2052:
    case 4100:
      return u"InfoShortkey_ENUCHS.txt";
    case 1041:
      return u"InfoShortkey_ENUJPN.txt";
    case 1042:
      return u"InfoShortkey_KOR.txt";
    default:
      return u"InfoShortkey_ENU.txt";
  }
}

int LanguageIdOfIndex(int index) {
  // The index counts all of LanguageNames, whereas FormCreate leaves out languages without a file.
  // A row of the box can therefore differ from this index, which is why the dialog itself goes by
  // the id stored with each row.
  if (index < 0 || index >= static_cast<int>(LanguageNames.size())) return 0;
  return LanguageNames[static_cast<std::size_t>(index)].Id;
}

int LanguageIndexOfId(int languageId) {
  // The first entry with the id wins should one be listed twice.
  for (std::size_t i = 0; i < LanguageNames.size(); ++i)
    if (LanguageNames[i].Id == languageId) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- TfrmConfig

TfrmConfig::TfrmConfig(QWidget* owner, std::filesystem::path programFolder)
    : QDialog(owner), FProgramFolder(std::move(programFolder)) {
  setObjectName(QStringLiteral("frmConfig"));
  // A fixed dialog border: a title with its close button, nothing to resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // The order matters: the control pointers have no value until CreateWidgets sets them, and
  // FormCreate writes through them.
  CreateWidgets();
  FormCreate();
}

// Creates each control at its designed place, parented so that Qt deletes it with the dialog.
// Texts are left to FormCreate; the object names are fixed and do not depend on the language.
void TfrmConfig::CreateWidgets() {
  setFixedSize(kDialogWidth, kDesignedHeight);

  const auto pageButton = [this](const char* name, int top) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    // Auto-exclusive buttons of one parent release each other, so exactly one page button stays
    // down, and clicking the one that is down leaves it down.
    b->setAutoExclusive(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setGeometry(8, top, 104, 28);
    return b;
  };
  const auto button = [](QWidget* parent, const char* name, QRect r) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in an edit must not press the reset buttons.
    b->setAutoDefault(false);
    b->setGeometry(r);
    return b;
  };
  const auto label = [](QWidget* parent, const char* name, QRect r) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
  };
  const auto group = [](QWidget* parent, const char* name, QRect r) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(r);
    return g;
  };
  const auto check = [](QWidget* parent, const char* name, QRect r) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(r);
    return c;
  };

  btnConfig = pageButton("btnConfig", 8);
  btnShortkey = pageButton("btnShortkey", 40);
  // Sets the starting page before the handlers are connected; setChecked does not emit clicked in
  // any case.
  btnConfig->setChecked(true);
  btnHelp = button(this, "btnHelp", {8, 72, 104, 28});
  // An explicit hide keeps the button out of sight when the dialog is shown, which would otherwise
  // show its children too. The same goes for Button1.
  btnHelp->hide();
  btnClose = button(this, "btnClose", {8, 538, 104, 28});
  Button1 = button(this, "Button1", {8, 104, 104, 28});
  Button1->hide();

  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setGeometry(120, 8, 411, 562);

  gbGeneral = group(Panel3, "gbGeneral", {0, 0, 411, 80});
  chkUsePlayPos = check(gbGeneral, "chkUsePlayPos", {12, 20, 388, 20});
  lblLanguage = label(gbGeneral, "lblLanguage", {12, 48, 150, 20});
  cbLanguage = new QComboBox(gbGeneral);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  cbLanguage->setGeometry(170, 46, 180, 22);

  gbPlay = group(Panel3, "gbPlay", {0, 88, 411, 160});
  lblPlay = label(gbPlay, "lblPlay", {12, 20, 388, 18});
  lblJumpTime = label(gbPlay, "lblJumpTime", {12, 46, 200, 20});
  lblCtrlJumpTime = label(gbPlay, "lblCtrlJumpTime", {12, 74, 200, 20});
  lblShiftJumpTime = label(gbPlay, "lblShiftJumpTime", {12, 102, 200, 20});
  const auto edit = [this](const char* name, const char* designed, int top) {
    auto* e = new QLineEdit(QString::fromLatin1(designed), gbPlay);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setGeometry(220, top, 64, 22);
    // Key presses of the edit pass through the dialog's eventFilter first, which is where typed
    // characters other than digits are stopped.
    e->installEventFilter(this);
    return e;
  };
  edtJumpTime = edit("edtJumpTime", "10", 45);
  edtCtrlJumpTime = edit("edtCtrlJumpTime", "60", 73);
  edtShiftJumpTime = edit("edtShiftJumpTime", "300", 101);
  lblSec1 = label(gbPlay, "lblSec1", {292, 46, 100, 20});
  lblSec2 = label(gbPlay, "lblSec2", {292, 74, 100, 20});
  lblSec3 = label(gbPlay, "lblSec3", {292, 102, 100, 20});
  btnInitPlayPos = button(gbPlay, "btnInitPlayPos", {12, 128, 180, 24});

  gbShortkey = group(Panel3, "gbShortkey", {0, 256, 411, 52});
  chkUseShortkey = check(gbShortkey, "chkUseShortkey", {12, 22, 388, 20});

  gbAutoUpdate = group(Panel3, "gbAutoUpdate", {0, 316, 411, 80});
  chkUseAutoUpgrade = check(gbAutoUpdate, "chkUseAutoUpgrade", {12, 22, 260, 20});
  btnUpdate = button(gbAutoUpdate, "btnUpdate", {280, 20, 120, 24});

  gbUpdate = group(Panel3, "gbUpdate", {0, 404, 411, 110});
  rbDefaultServer = new QRadioButton(gbUpdate);
  rbDefaultServer->setObjectName(QStringLiteral("rbDefaultServer"));
  rbDefaultServer->setGeometry(12, 22, 388, 20);
  rbOtherServer = new QRadioButton(gbUpdate);
  rbOtherServer->setObjectName(QStringLiteral("rbOtherServer"));
  rbOtherServer->setGeometry(12, 48, 388, 20);
  cbServerList = new QComboBox(gbUpdate);
  cbServerList->setObjectName(QStringLiteral("cbServerList"));
  cbServerList->setGeometry(32, 74, 300, 22);

  lblVersion = label(Panel3, "lblVersion", {12, 532, 260, 18});
  Label1 = label(Panel3, "Label1", {180, 534, 80, 18});
  btnInitConfig = button(Panel3, "btnInitConfig", {280, 529, 124, 24});

  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  // Lies on the same rectangle as Panel3: the two are pages of which one is visible at a time.
  Panel2->setGeometry(120, 8, 411, 562);
  Memo1 = new QPlainTextEdit(Panel2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // The list lines its keys up in columns.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(9);
  Memo1->setFont(fixed);
  Memo1->setGeometry(0, 0, 411, 544);

  // What every control does, in one place.
  connect(btnConfig, &QToolButton::clicked, this, [this] { btnConfigClick(); });
  connect(btnShortkey, &QToolButton::clicked, this, [this] { btnShortkeyClick(); });
  connect(btnInitConfig, &QPushButton::clicked, this, [this] { btnInitConfigClick(); });
  connect(btnInitPlayPos, &QPushButton::clicked, this, [this] { btnInitPlayPosClick(); });
  // Only a choice of the user changes the language, not the selection the
  // main window makes before showing the dialog.
  connect(cbLanguage, &QComboBox::activated, this, [this] { cbLanguageChange(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
}

// Needs the controls of CreateWidgets. The captions come from the language texts by number, so a
// number here must stay in step with the language files.
void TfrmConfig::FormCreate() {
  // 1.
  SetFormFont(this);
  // 2.
  Panel3->show();
  Panel2->hide();
  setWindowTitle(QLang(u"Config", 900));
  btnConfig->setText(QLang(u"Config", 901));
  btnShortkey->setText(QLang(u"Config", 902));
  btnHelp->setText(QLang(u"Config", 903));
  gbGeneral->setTitle(QLang(u"Config", 904));
  chkUsePlayPos->setText(QLang(u"Config", 905));
  gbPlay->setTitle(QLang(u"Config", 906));
  lblPlay->setText(QLang(u"Config", 907));
  lblJumpTime->setText(QLang(u"Config", 908));
  lblCtrlJumpTime->setText(QLang(u"Config", 909));
  lblShiftJumpTime->setText(QLang(u"Config", 910));
  for (QLabel* l : {lblSec1, lblSec2, lblSec3}) l->setText(QLang(u"Config", 917));
  btnInitPlayPos->setText(QLang(u"Config", 911));
  lblLanguage->setText(QLang(u"Config", 922));
  gbShortkey->setTitle(QLang(u"Config", 912));
  chkUseShortkey->setText(QLang(u"Config", 913));
  gbAutoUpdate->setTitle(QLang(u"Config", 914));
  chkUseAutoUpgrade->setText(QLang(u"Config", 915));
  btnInitConfig->setText(QLang(u"Config", 916));
  btnClose->setText(QLang(u"Common", 4));
  // 3.
  // Only languages whose file lies beside the player: any other would leave
  // the player English after the restart the dialog announces.
  cbLanguage->clear();
  // The id goes in as the row's data. SelectLanguage searches by it and cbLanguageChange reads it
  // back, so rows may be missing or reordered without harm to either.
  for (const auto& l : LanguageNames)
    if (LanguageAvailable(l.Id, FProgramFolder))
      cbLanguage->addItem(QString::fromStdU16String(std::u16string(l.Name)), l.Id);
  // 4.
  LoadShortkeyHelp();
  // 5. The update button can only ask for an update that a check found; the
  //    player runs no check, so it stays disabled.
  btnUpdate->setText(QLang(u"Config", 918));
  gbUpdate->setTitle(QLang(u"Config", 919));
  rbDefaultServer->setText(QLang(u"Config", 920));
  rbOtherServer->setText(QLang(u"Config", 921));
  btnUpdate->setEnabled(UpdateAvailable);
  // Disabled whatever UpdateAvailable says, unlike the update button above.
  for (QWidget* w : std::initializer_list<QWidget*>{gbUpdate, rbDefaultServer, rbOtherServer, cbServerList})
    w->setEnabled(false);
  Label1->hide();
  // 6.
  lblVersion->setText(
      QString::fromStdU16String(std::u16string(kProgramName) + u" ver " + platform::ProgramVersionString()));
}

void TfrmConfig::LoadShortkeyHelp() {
  // A language without its own list reads the English one; without either
  // the page says what is missing instead of staying blank.
  const QString name = QString::fromStdU16String(ShortkeyFileName(LanguageID));
  std::filesystem::path file = FindInFolder(FProgramFolder, name);
  // Reached for any language whose own file is absent; if that language already uses the English
  // list, the second search just fails again.
  if (file.empty()) file = FindInFolder(FProgramFolder, QString::fromStdU16String(ShortkeyFileName(1033)));
  std::string bytes;
  bool read = false;
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      read = !in.bad();
    }
  }
  if (read) {
    Memo1->setPlainText(DecodeHelpText(bytes));
  } else {
    // Names the file of the language in use, not the English one tried after it.
    Memo1->setPlainText(
        QStringLiteral("The list of shortcut keys (\"%1\") is missing beside the program.").arg(name));
  }
}

// To be called once at most: the size of the dialog is set outright, but the moves and the panel
// heights are relative and would add up on a second call.
void TfrmConfig::HideUpdateGroups() {
  gbUpdate->hide();
  gbAutoUpdate->hide();
  constexpr int up = kDesignedHeight - kCompactHeight;
  setFixedSize(kDialogWidth, kCompactHeight);
  // Positions count from each control's own parent, so one distance serves both the dialog's
  // button and the controls in Panel3: btnClose goes from 538 to 376, lblVersion from 532 to 370.
  const auto moveUp = [](QWidget* w) { w->move(w->x(), w->y() - up); };
  for (QWidget* w : std::initializer_list<QWidget*>{btnClose, lblVersion, Label1, btnInitConfig}) moveUp(w);
  // Panel3 and Panel2 shrink from 562 to 400 and the list from 544 to 382, so that all end inside
  // the lower dialog.
  Panel3->resize(Panel3->width(), Panel3->height() - up);
  Panel2->resize(Panel2->width(), Panel2->height() - up);
  Memo1->resize(Memo1->width(), Memo1->height() - up);
}

void TfrmConfig::btnConfigClick() {
  // Code that wants this page must check the button before calling, as JumpTimesValid does;
  // otherwise the call does nothing.
  if (!btnConfig->isChecked()) return;
  Panel3->show();
  Panel2->hide();
}

void TfrmConfig::btnShortkeyClick() {
  if (!btnShortkey->isChecked()) return;
  Panel3->hide();
  // Takes over the place and size Panel3 has now, so the pages still coincide if that panel was
  // resized.
  Panel2->setGeometry(Panel3->geometry());
  Panel2->show();
}

void TfrmConfig::btnInitPlayPosClick() {
  // Changes only the texts in the edits, so leaving the dialog without OK drops the reset.
  edtJumpTime->setText(QStringLiteral("10"));
  edtCtrlJumpTime->setText(QStringLiteral("60"));
  edtShiftJumpTime->setText(QStringLiteral("300"));
}

void TfrmConfig::btnInitConfigClick() {
  // The same values LoadPlayerConfig uses as defaults. The language and the server choice are left
  // as they are.
  chkUsePlayPos->setChecked(true);
  btnInitPlayPosClick();
  chkUseShortkey->setChecked(true);
  chkUseAutoUpgrade->setChecked(true);
}

void TfrmConfig::SelectLanguage(int languageId) {
  // findData gives -1 for an unknown id, and index -1 clears the selection. Setting the index from
  // code does not emit activated, so no restart message appears.
  cbLanguage->setCurrentIndex(cbLanguage->findData(languageId));
}

void TfrmConfig::cbLanguageChange() {
  // No selection counts as id 0, which leaves the setting untouched.
  const int id = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : 0;
  if (id == 0) return;
  // Stored at once, so closing the dialog by its title bar does not take the choice back.
  // LanguageID, which the texts on screen go by, is not changed here.
  Language = id;
  platform::MessageBox(this, Lang(u"Messages", 106), kProgramName,
                       platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
}

bool TfrmConfig::edtCtrlJumpTimeKeyPress(QChar Key) const {
  // Control characters (backspace, the clipboard keys) are not typed text.
  if (Key.unicode() < 0x20 || Key.unicode() == 0x7F) return false;
  // True means drop the key: "-" and "." are dropped, "5" goes through. All three jump edits use
  // this test.
  return Key < u'0' || Key > u'9';
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == edtJumpTime || watched == edtCtrlJumpTime || watched == edtShiftJumpTime)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Meta keys are the edit's own commands (the clipboard, undo),
    // whatever text they carry.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
      return QDialog::eventFilter(watched, event);
    // Keys without text, such as the arrows, skip the loop and reach the edit. One refused
    // character drops the whole key press; text pasted with the mouse does not come this way and
    // is caught by JumpTimesValid.
    for (const QChar c : key->text())
      if (edtCtrlJumpTimeKeyPress(c)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmConfig::JumpTimesValid() {
  // Ties an edit to the caption that names it in the message and to the default an empty text
  // stands for.
  struct TJumpEdit {
    QLineEdit* Edit;
    QLabel* Caption;
    int Default;
  };
  // Checked from top to bottom, stopping at the first edit that fails, so the user sees one
  // message at a time.
  for (const TJumpEdit& j :
       {TJumpEdit{edtJumpTime, lblJumpTime, 10}, TJumpEdit{edtCtrlJumpTime, lblCtrlJumpTime, 60},
        TJumpEdit{edtShiftJumpTime, lblShiftJumpTime, 300}}) {
    // Tests whether there is a value, not what it is. An empty edit passes and stays empty;
    // whoever reads the edit afterwards has to apply the default again.
    if (JumpTimeFromText(j.Edit->text().toStdU16String(), j.Default)) continue;
    // A pasted text that is no time: say so and let the user mend it, rather
    // than quietly storing something the user did not type.
    QString caption = j.Caption->text().trimmed();
    while (caption.endsWith(u':')) caption.chop(1);
    // The numbers are filled in before the user's text is joined on, so a "%1" typed into the edit
    // is not taken for a placeholder.
    QString message = QStringLiteral("The jump time must be a whole number of seconds from %1 to %2.")
                          .arg(kMinJumpTime)
                          .arg(kMaxJumpTime);
    if (!caption.isEmpty())
      message = caption + QStringLiteral(": \"") + j.Edit->text() + QStringLiteral("\"\n\n") + message;
    platform::MessageBox(this, message.toStdU16String(), kProgramName,
                         platform::MB_OK | platform::MB_ICONWARNING);
    // The button is checked first because btnConfigClick ignores an unchecked one, and the call is
    // needed because setChecked emits no clicked. The page must be visible before its edit can
    // take the focus.
    btnConfig->setChecked(true);
    btnConfigClick();
    j.Edit->setFocus();
    j.Edit->selectAll();
    return false;
  }
  return true;
}

void TfrmConfig::btnCloseClick() {
  // Closing by the title bar rejects the dialog without coming through here, so a bad jump time
  // does not hold the user back there.
  if (JumpTimesValid()) accept();
}

void TfrmConfig::btnUpdateClick() {
  // A refused close is no request: the mark is set only as the dialog goes.
  if (!JumpTimesValid()) return;
  // Set before accept, which ends the dialog's run and hands control back to the code that reads
  // the mark.
  Tag = 1;
  accept();
}

void TfrmConfig::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, for instance on restoring a minimized
  // window; the dialog then stays where the user has put it.
  if (event->spontaneous()) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The frame includes the title bar, and move places a window by its frame, so the whole window
    // is centred in the area the desktop leaves free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace veltra::player
