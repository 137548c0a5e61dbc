/*
 * Asks where and how pages are to be saved, and lets OK through only when the answer can be used.
 * The constructor builds the fields and puts an event filter on the two edits, which drops typed
 * full stops and brings up the on-screen keyboard on focus. btnOkClick checks the names, makes the
 * folder if agreed and goes through the files NoteTargets lists for Options(), so the check works
 * on the same choice that is read afterwards. Every way of closing passes through done, which puts
 * the keyboard away.
 */
#include "board/export/uSelSaveSlide.h"

#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <system_error>

#include "platform/Dialogs.h"
#include "shared/TitleFit.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// Windows message box values. DisplayMsg combines an icon with a set of buttons, so a question
// with Yes and No is 32 | 4 = 36, and the answer is compared with kYes.
constexpr int kInformation = 64, kQuestion = 32;
constexpr int kOk = 0, kYesNo = 4;
constexpr int kYes = 6;

QString Text(std::u16string_view section, int key) {
  return QString::fromStdU16String(Lang(section, key));
}

// Sized to its caption at once, so the font has to be in place before the button is made.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption, int x, int y) {
  auto* rb = new QRadioButton(caption, parent);
  rb->setObjectName(QLatin1String(name));
  rb->move(x, y);
  rb->adjustSize();
  return rb;
}

}  // namespace

// The current note and the page count are kept only for btnOkClick, which needs them to work out
// the files that would be written.
TfrmSelSlideSave::TfrmSelSlideSave(QWidget* owner, int CurrNote, int PageCount)
    : QDialog(owner), FCurrNote(CurrNote), FPageCount(PageCount) {
  setObjectName(QStringLiteral("frmSelSlideSave"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(Text(u"Save Note", 700));
  // Set ahead of the widgets, because Radio measures each caption as soon as it is made.
  SetFormFont(this);

  // The labels end where their edits begin.
  lblFolder = new QLabel(Text(u"Save Note", 701), this);
  lblFolder->setObjectName(QStringLiteral("lblFolder"));
  lblFolder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblFolder->setGeometry(0, 13, 60, 21);
  lblFileName = new QLabel(Text(u"Save Note", 702), this);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  lblFileName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblFileName->setGeometry(0, 39, 60, 21);

  edtFolderName = new QLineEdit(this);
  edtFolderName->setObjectName(QStringLiteral("edtFolderName"));
  edtFolderName->setGeometry(64, 13, 252, 21);
  edtFileName = new QLineEdit(QStringLiteral("noname"), this);
  edtFileName->setObjectName(QStringLiteral("edtFileName"));
  edtFileName->setGeometry(64, 39, 252, 21);
  btnFolder = new QToolButton(this);
  btnFolder->setObjectName(QStringLiteral("btnFolder"));
  btnFolder->setAutoRaise(true);
  btnFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  btnFolder->setGeometry(322, 11, 23, 22);

  gbSelFileType = new QGroupBox(Text(u"Save Note", 703), this);
  gbSelFileType->setObjectName(QStringLiteral("gbSelFileType"));
  gbSelFileType->setGeometry(8, 67, 337, 124);
  rbJpg = Radio(gbSelFileType, "rbJpg", Text(u"Save Note", 706), 32, 25);
  rbPng = Radio(gbSelFileType, "rbPng", Text(u"Save Note", 705), 32, 48);
  rbBmp = Radio(gbSelFileType, "rbBmp", Text(u"Save Note", 704), 32, 71);
  rbPdf = Radio(gbSelFileType, "rbPdf", Text(u"Save Note", 710), 32, 96);
  rbJpg->setChecked(true);

  gbSelSlide = new QGroupBox(Text(u"Save Note", 707), this);
  gbSelSlide->setObjectName(QStringLiteral("gbSelSlide"));
  gbSelSlide->setGeometry(8, 203, 337, 100);
  gbCurrSlide = Radio(gbSelSlide, "gbCurrSlide", Text(u"Save Note", 708), 32, 31);
  gbEntireSlide = Radio(gbSelSlide, "gbEntireSlide", Text(u"Save Note", 709), 32, 62);
  gbCurrSlide->setChecked(true);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 309, 337, 2);

  SpeedButton3 = new QPushButton(QString::fromUtf8("\u2328"), this);  // a keyboard
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  SpeedButton3->setFlat(true);
  SpeedButton3->setGeometry(8, 317, 23, 22);
  btnOk = new QPushButton(Text(u"Common", 1), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setGeometry(192, 317, 75, 25);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(Text(u"Common", 2), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(270, 317, 75, 25);

  // Fixed size, but never so narrow that the title is cut.
  setFixedSize(std::max(355, TitleBarWidth(*this)), 348);

  // The filter sees the events of both edits before they do; without it neither the full stop rule
  // nor the keyboard on focus would work.
  for (QLineEdit* edit : {edtFolderName, edtFileName}) edit->installEventFilter(this);
  connect(btnFolder, &QToolButton::clicked, this, [this] { btnFolderClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
}

// The name is selected whole, so the first key typed replaces "noname". Giving it the focus also
// leads through eventFilter to the on-screen keyboard.
void TfrmSelSlideSave::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edtFileName->setFocus();
  edtFileName->selectAll();
}

// QDialog's accept and reject both end here, so the keyboard is closed after OK, Cancel, Escape
// and the title bar's close button alike.
void TfrmSelSlideSave::done(int result) {
  CloseOsk();
  QDialog::done(result);
}

// True swallows the event, and the edit never sees the key. Text set by code does not pass here,
// so a folder chosen in btnFolderClick may well contain full stops.
bool TfrmSelSlideSave::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtFolderName || watched == edtFileName) {
    // Names and folders carry no extension: a typed full stop is dropped.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text().contains(QLatin1Char('.')))
      return true;
    // Not swallowed: the edit still needs its focus event to show the caret.
    if (event->type() == QEvent::FocusIn) edtFolderNameEnter();
  }
  return QDialog::eventFilter(watched, event);
}

// Serves both edits in spite of its name. The test keeps a move from one field to the other from
// starting the keyboard again.
void TfrmSelSlideSave::edtFolderNameEnter() {
  if (!IsOskRunning()) RunOsk();
}

void TfrmSelSlideSave::SpeedButton3Click() {
  RunOsk();
}

void TfrmSelSlideSave::btnFolderClick() {
  QString chosen;
  if (platform::TDialogScript::Active()) {
    // A scripted run answers the folder browser like any file dialog.
    platform::TFileDialogOptions options;
    options.Title = u"Select Directory";
    if (auto path = platform::FileDialog(this, options)) chosen = QString::fromStdU16String(*path);
  } else {
    chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), QString());
  }
  // Empty means the browser was cancelled; the folder entered before then stays.
  if (chosen.isEmpty()) return;
  // "/home/notes" is shown as "/home/notes/", while the root "/" is left as it is. btnOkClick
  // takes the slash off again.
  if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
  edtFolderName->setText(chosen);
}

void TfrmSelSlideSave::btnCancelClick() {
  reject();
}

int TfrmSelSlideSave::DisplayMsg(const std::u16string& Msg, int DlgType, int ButtonType) {
  // Owned by the dialog, so that it stands in front of it.
  return platform::MessageBox(
      this, Msg, u"Veltra",
      static_cast<std::uint32_t>(DlgType) | static_cast<std::uint32_t>(ButtonType) | platform::MB_TOPMOST);
}

// Reads the widgets at the moment of the call and checks nothing. The format buttons exclude one
// another, so when none of the first three is checked it is PDF.
TNoteExportOptions TfrmSelSlideSave::Options() const {
  TNoteExportOptions o;
  o.Folder = fs::path(edtFolderName->text().toStdU16String());
  o.Name = edtFileName->text().toStdU16String();
  o.Format = rbBmp->isChecked()   ? TNoteFormat::nfBmp
             : rbJpg->isChecked() ? TNoteFormat::nfJpg
             : rbPng->isChecked() ? TNoteFormat::nfPng
                                  : TNoteFormat::nfPdf;
  o.AllPages = gbEntireSlide->isChecked();
  return o;
}

// Each failed check returns with the dialog still open, so the teacher can correct the entry;
// accept is reached only when all have passed. The order matters: the folder is made only once the
// name is known to be usable, and files are looked for only once the folder exists.
void TfrmSelSlideSave::btnOkClick() {
  const QString name = edtFileName->text();
  if (name.isEmpty() || edtFolderName->text().isEmpty()) {
    DisplayMsg(Lang(u"Messages", 110), kInformation, kOk);
    // With both fields empty the name gets the focus; with only the folder empty the focus stays
    // where it was.
    if (name.isEmpty()) edtFileName->setFocus();
    return;
  }
  // The name is one file name: a separator would send the files elsewhere.
  if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
    // A null character is refused along with the slash, because file calls end a name there.
    DisplayMsg(Lang(u"Messages", 112), kInformation, kOk);
    edtFileName->setFocus();
    return;
  }
  QString folder = edtFolderName->text();
  // "/tmp/notes/" becomes "/tmp/notes"; the length test keeps the root "/" from turning into
  // nothing. The field is rewritten because Options() reads it again below.
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
    folder.chop(1);
    edtFolderName->setText(folder);
  }
  const fs::path dir(folder.toStdU16String());
  // With an error code the file system calls report failure instead of throwing; a path that
  // cannot be examined then counts as not there.
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    // A folder that is named but not there yet is made when the teacher
    // agrees.
    QString question = QString::fromStdU16String(Lang(u"Messages", 300));
    question.replace(QStringLiteral("%s"), folder);
    if (DisplayMsg(question.toStdU16String(), kQuestion, kYesNo) != kYes) return;
    // Makes missing parent folders as well. The result is not looked at here, since the directory
    // test below covers a failure.
    fs::create_directories(dir, ec);
  }
  if (!fs::is_directory(dir, ec)) {
    // The folder could not be made, or the name is a file's.
    DisplayMsg(Lang(u"Messages", 108), kInformation, kOk);
    edtFolderName->setFocus();
    return;
  }
  // One question for each file that exists: with three of them there are up to three, and the
  // first answer other than Yes goes back to the dialog. Nothing has been overwritten by then,
  // though a folder made above remains.
  for (const TNoteTarget& target : NoteTargets(Options(), FCurrNote, FPageCount))
    if (fs::exists(target.File, ec) && DisplayMsg(Lang(u"Messages", 105), kQuestion, kYesNo) != kYes) return;
  accept();
}

}  // namespace veltra
