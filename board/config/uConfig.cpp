/*
 * Shows the settings in a dialog of ten tabbed pages and writes them back to a record on request.
 * The constructor builds the pages, connects the signals and calls FormCreate for captions and
 * fixed entries; the caller then runs Fill, the dialog and, once it was accepted, Store. Between
 * Fill and Store the edited values live in the controls alone. FFilling is true while code sets
 * controls, so that the moved and picked flags note the user's changes only. The volumes bypass
 * the record: they are read from the sound endpoints at creation and written to them on OK.
 */
#include "board/config/uConfig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "board/config/ConfigLists.h"
#include "board/config/NoteColorBox.h"
#include "board/export/uPreview.h"
#include "platform/Dialogs.h"
#include "platform/Resources.h"
#include "platform/Volume.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"

namespace veltra {

namespace {

namespace fs = std::filesystem;

QString Config(int key) {
  return QString::fromStdU16String(Lang(u"Config", key));
}
QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// Icon, button and answer codes with the values the Windows MessageBox uses. The fallback in the
// constructor joins an icon and a button code with OR: a question with Yes and No is 32 | 4 = 36.
constexpr int kInformation = 64, kQuestion = 32, kOk = 0, kYesNo = 4, kYes = 6;

QToolButton* Browse(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QStringLiteral(".."));
  return b;
}

QSlider* Track(QWidget* parent, const char* name, int maximum) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setRange(0, maximum);
  return t;
}

// An empty text is refused here, whereas IsFileOrEmpty accepts it as "no picture". The error_code
// overload makes a path that cannot be examined count as no folder instead of throwing.
bool IsFolder(const QString& text) {
  std::error_code ec;
  return !text.isEmpty() && fs::is_directory(fs::path(text.toStdU16String()), ec);
}

bool IsFileOrEmpty(const QString& text) {
  if (text.isEmpty()) return true;
  std::error_code ec;
  return fs::is_regular_file(fs::path(text.toStdU16String()), ec);
}

// Opens the endpoint of that kind and reads its level in percent; nothing
// when the sound server or the device does not answer.
std::optional<int> OpenVolume(std::unique_ptr<platform::TEndpointVolume>& slot,
                              platform::TEndpointKind kind) {
  // The slot stays filled only when the level could be read too, so tbSoundChange and tbMicChange
  // can take a filled slot as a device that answered when the dialog was created.
  slot = platform::TEndpointVolume::OpenDefault(kind);
  if (!slot) return std::nullopt;
  const auto level = slot->GetMasterVolumeLevelScalar();
  if (!level) {
    slot.reset();
    return std::nullopt;
  }
  // Rounding matters because 0.29 * 100.0 comes out just under 29: a plain cast would show 28,
  // lround gives 29.
  return static_cast<int>(std::lround(*level * 100.0));
}

void SetGrey(QWidget* control, bool enabled) {
  // A list without entries to offer is disabled and painted as a face.
  control->setEnabled(enabled);
  // The colour role changes together with the enabled state, so a list that ShowInputs opens again
  // later also looks like an input field again.
  control->setBackgroundRole(enabled ? QPalette::Base : QPalette::Button);
}

}  // namespace

TfrmConfig::TfrmConfig(TConfigBoard board, QWidget* owner) : QDialog(owner), FBoard(std::move(board)) {
  setObjectName(QStringLiteral("frmConfig"));
  // CustomizeWindowHint drops the default title bar buttons, so that only the title and the close
  // button named here remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  // This has to be in place before FormCreate, because ReadVolumes may already show a message from
  // there. A caller that gives no DisplayMsg gets a plain message box owned by this dialog.
  if (!FBoard.DisplayMsg)
    FBoard.DisplayMsg = [this](const std::u16string& text, int dlgType, int buttonType) {
      return platform::MessageBox(this, text, u"Veltra", static_cast<std::uint32_t>(dlgType | buttonType));
    };

  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  // Every page's tab in sight: the dialog grows to the tabs' width rather
  // than hiding pages behind scroll arrows.
  pc->tabBar()->setUsesScrollButtons(false);
  // The order of these calls is the order of the tabs. All pages must exist before the connects
  // below, which use their controls.
  BuildFolderPage();
  BuildPenPage();
  BuildNotePage();
  BuildDualPage();
  BuildRecordPage();
  BuildUploadPage();
  BuildVolumePage();
  BuildOptionPage();
  BuildUpdatePage();
  BuildAboutPage();

  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter in one of the edits presses the default button, so it runs the same checks as a click on
  // OK.
  btnOk->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnVK = new QPushButton(QStringLiteral("⌨"), this);
  btnVK->setObjectName(QStringLiteral("btnVK"));
  btnVK->setFixedWidth(32);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnVK);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pc, 1);
  layout->addLayout(buttons);

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnVK, &QPushButton::clicked, this, [this] { btnVKClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(btnBGFile, &QToolButton::clicked, this, [this] { btnBGFileClick(); });
  connect(btnLogo, &QToolButton::clicked, this, [this] { btnLogoClick(); });
  connect(btnDelBGFile, &QToolButton::clicked, this, [this] { btnDelBGFileClick(); });
  connect(btnDelLogoFile, &QToolButton::clicked, this, [this] { btnDelLogoFileClick(); });
  connect(btnNotePreview, &QPushButton::clicked, this, [this] { btnNotePreviewClick(); });
  // valueChanged also fires when code sets the slider, which is harmless here because the handler
  // only rewrites the number beside it.
  connect(tbBGTrans, &QSlider::valueChanged, this, [this] { tbBGTransChange(); });
  connect(tbLogoTrans, &QSlider::valueChanged, this, [this] { tbLogoTransChange(); });
  // The volumes reach the system on OK only; a slider the user never moved
  // is not written then, so a change made elsewhere meanwhile stays.
  connect(tbSound, &QSlider::valueChanged, this, [this] { FSoundMoved = FSoundMoved || !FFilling; });
  connect(tbMic, &QSlider::valueChanged, this, [this] { FMicMoved = FMicMoved || !FFilling; });
  // activated fires on a choice by the user and not on setCurrentIndex. Fill can therefore select
  // the stored device without running cbVideoDeviceChange.
  connect(cbVideoDevice, &QComboBox::activated, this, [this] { cbVideoDeviceChange(); });
  // toggled fires only when the state really changes. Code that needs the handler's effect in
  // either case calls the handler itself, as Fill and ShowInputs do.
  connect(chkUseDVAudio, &QCheckBox::toggled, this, [this] { chkUseDVAudioClick(); });
  connect(chkToolPos, &QCheckBox::toggled, this, [this] { chkToolPosClick(); });
  // What the teacher changes of the tool-bar position, as against what the
  // dialog was filled with.
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{chkToolPos, rbTop, rbBottom, rbLeft, rbRight, rbFloating})
    connect(b, &QAbstractButton::toggled, this, [this] { FToolPosPicked = FToolPosPicked || !FFilling; });
  connect(rbDefaultServer, &QRadioButton::toggled, this, [this] { rbDefaultServerClick(); });
  connect(cbLanguage, &QComboBox::activated, this, [this] { FLanguagePicked = true; });
  // The filter watches these edits for focus, to bring up the on-screen keyboard. An edit added to
  // the dialog needs an entry here to get the same.
  for (QLineEdit* e : {edtDocFolder, edtRecFolder, edtLogoFile, edtBGFile, edtServerIP, edtServerPort})
    e->installEventFilter(this);
  for (QComboBox* c : {cbVideoProfile, cbAudioProfile}) c->installEventFilter(this);

  // This runs after the connects, so the slider values ReadVolumes sets already raise signals;
  // FFilling keeps them from counting as moves.
  FormCreate();
  // The dialog keeps the size its pages were laid out for, whatever the
  // screen's density.
  resize(sizeHint().expandedTo(QSize(428, 463)));
  // The dialog opens on the owner's screen, or on the primary one without an owner. rect() must
  // already have the final size, so this follows the resize.
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

// This catches a dialog destroyed without having been closed, for instance after Fill but before
// it was run. After a normal close FormClose returns at once.
TfrmConfig::~TfrmConfig() {
  FormClose();
  // The endpoints were opened for this dialog's sliders only.
  SpeakerEndpointVolume.reset();
  MicEndpointVolume.reset();
}

// ---------------------------------------------------------------- pages

void TfrmConfig::BuildFolderPage() {
  // The page is created without a parent; addTab below hands it to the tab widget, which then
  // deletes it with its controls. The other pages are built the same way, each with an empty tab
  // text that FormCreate replaces.
  tsFolder = new QWidget;
  tsFolder->setObjectName(QStringLiteral("tsFolder"));
  gbDoc = new QGroupBox(tsFolder);
  lblDocFolder = new QLabel(gbDoc);
  edtDocFolder = new QLineEdit(gbDoc);
  edtDocFolder->setObjectName(QStringLiteral("edtDocFolder"));
  SpeedButton1 = Browse(gbDoc, "SpeedButton1");
  auto* row = new QHBoxLayout(gbDoc);
  row->addWidget(lblDocFolder);
  row->addWidget(edtDocFolder, 1);
  row->addWidget(SpeedButton1);
  auto* page = new QVBoxLayout(tsFolder);
  page->addWidget(gbDoc);
  page->addStretch();
  pc->addTab(tsFolder, QString());
}

void TfrmConfig::BuildPenPage() {
  tsPen = new QWidget;
  tsPen->setObjectName(QStringLiteral("tsPen"));
  gbFPenWidth = new QGroupBox(tsPen);
  auto* grid = new QGridLayout(gbFPenWidth);
  for (int i = 0; i < 4; ++i) {
    lblFPenWidth[i] = new QLabel(gbFPenWidth);
    udFPenWidth[i] = new QSpinBox(gbFPenWidth);
    // The object names count from 1 like the fields FPenWidth1 to FPenWidth4, the array from 0.
    udFPenWidth[i]->setObjectName(QStringLiteral("udFPenWidth%1").arg(i + 1));
    // The spin box clamps what Fill sets: a stored width of 0 shows as 1 and one of 15 as 10, and
    // Store writes the clamped number back.
    udFPenWidth[i]->setRange(1, 10);
    // The width changes by its arrows only.
    udFPenWidth[i]->findChild<QLineEdit*>()->setReadOnly(true);
    grid->addWidget(lblFPenWidth[i], i, 0);
    grid->addWidget(udFPenWidth[i], i, 1);
  }
  auto* page = new QVBoxLayout(tsPen);
  page->addWidget(gbFPenWidth);
  page->addStretch();
  pc->addTab(tsPen, QString());
}

void TfrmConfig::BuildNotePage() {
  tsNote = new QWidget;
  tsNote->setObjectName(QStringLiteral("tsNote"));
  gbNoteColor = new QGroupBox(tsNote);
  lblNoteColor = new QLabel(gbNoteColor);
  cbNoteColor = new TNoteColorBox(gbNoteColor);
  cbNoteColor->setObjectName(QStringLiteral("cbNoteColor"));

  lblBGFile = new QLabel(gbNoteColor);
  edtBGFile = new QLineEdit(gbNoteColor);
  edtBGFile->setObjectName(QStringLiteral("edtBGFile"));
  btnBGFile = Browse(gbNoteColor, "btnBGFile");
  btnDelBGFile = new QToolButton(gbNoteColor);
  btnDelBGFile->setObjectName(QStringLiteral("btnDelBGFile"));
  btnDelBGFile->setText(QStringLiteral("✕"));
  lblBGTrans = new QLabel(gbNoteColor);
  tbBGTrans = Track(gbNoteColor, "tbBGTrans", 255);
  lblBGTransValue = new QLabel(gbNoteColor);
  lblBGTransValue->setMinimumWidth(28);

  lblLogoFile = new QLabel(gbNoteColor);
  edtLogoFile = new QLineEdit(gbNoteColor);
  edtLogoFile->setObjectName(QStringLiteral("edtLogoFile"));
  btnLogo = Browse(gbNoteColor, "btnLogo");
  btnDelLogoFile = new QToolButton(gbNoteColor);
  btnDelLogoFile->setObjectName(QStringLiteral("btnDelLogoFile"));
  btnDelLogoFile->setText(QStringLiteral("✕"));
  lblLogoPos = new QLabel(gbNoteColor);
  auto* posGrid = new QGridLayout;
  posGrid->setSpacing(2);
  // Nine buttons in a 3 by 3 grid stand for the places of the logo, tagged 1 to 9 row by row. For
  // i = 4 the tag is 5 and the cell is row 1, column 1, the middle; tag 9 is the bottom right.
  for (int i = 0; i < 9; ++i) {
    auto* b = new QToolButton(gbNoteColor);
    b->setObjectName(QStringLiteral("btnLogoPos%1").arg(i + 1));
    b->setProperty("Tag", i + 1);
    b->setCheckable(true);
    // Auto-exclusive buttons form one group when they share a parent, so all nine must stay
    // children of gbNoteColor for a click on one to release the others.
    b->setAutoExclusive(true);
    b->setFixedSize(22, 16);
    btnLogoPos[i] = b;
    posGrid->addWidget(b, i / 3, i % 3);
  }
  lblLogoTrans = new QLabel(gbNoteColor);
  tbLogoTrans = Track(gbNoteColor, "tbLogoTrans", 255);
  lblLogoTransValue = new QLabel(gbNoteColor);
  lblLogoTransValue->setMinimumWidth(28);
  btnNotePreview = new QPushButton(gbNoteColor);
  btnNotePreview->setObjectName(QStringLiteral("btnNotePreview"));

  auto* grid = new QGridLayout(gbNoteColor);
  // r moves on with the last widget placed in a row, so a widget added to a row must go in before
  // the one that has r++.
  int r = 0;
  grid->addWidget(lblNoteColor, r, 0);
  grid->addWidget(cbNoteColor, r++, 1, 1, 3);
  grid->addWidget(lblBGFile, r++, 0, 1, 4);
  grid->addWidget(edtBGFile, r, 0, 1, 2);
  grid->addWidget(btnBGFile, r, 2);
  grid->addWidget(btnDelBGFile, r++, 3);
  grid->addWidget(lblBGTrans, r++, 0, 1, 4);
  auto* bgRow = new QHBoxLayout;
  bgRow->addWidget(new QLabel(QStringLiteral("0"), gbNoteColor));
  bgRow->addWidget(tbBGTrans, 1);
  bgRow->addWidget(new QLabel(QStringLiteral("255"), gbNoteColor));
  bgRow->addWidget(lblBGTransValue);
  grid->addLayout(bgRow, r++, 0, 1, 4);
  grid->addWidget(lblLogoFile, r++, 0, 1, 4);
  grid->addWidget(edtLogoFile, r, 0, 1, 2);
  grid->addWidget(btnLogo, r, 2);
  grid->addWidget(btnDelLogoFile, r++, 3);
  grid->addWidget(lblLogoPos, r, 0);
  grid->addLayout(posGrid, r++, 1, 1, 3, Qt::AlignLeft);
  grid->addWidget(lblLogoTrans, r++, 0, 1, 4);
  auto* logoRow = new QHBoxLayout;
  logoRow->addWidget(new QLabel(QStringLiteral("0"), gbNoteColor));
  logoRow->addWidget(tbLogoTrans, 1);
  logoRow->addWidget(new QLabel(QStringLiteral("255"), gbNoteColor));
  logoRow->addWidget(lblLogoTransValue);
  grid->addLayout(logoRow, r++, 0, 1, 4);
  grid->addWidget(btnNotePreview, r++, 3);
  grid->setColumnStretch(1, 1);
  auto* page = new QVBoxLayout(tsNote);
  page->addWidget(gbNoteColor);
  page->addStretch();
  pc->addTab(tsNote, QString());
}

void TfrmConfig::BuildDualPage() {
  tsDual = new QWidget;
  tsDual->setObjectName(QStringLiteral("tsDual"));
  gbDual = new QGroupBox(tsDual);
  chkUseDual = new QCheckBox(gbDual);
  chkUseDual->setObjectName(QStringLiteral("chkUseDual"));
  lblDual = new QLabel(gbDual);
  lblDual->setWordWrap(true);
  auto* box = new QVBoxLayout(gbDual);
  box->addWidget(chkUseDual);
  box->addWidget(lblDual);
  auto* page = new QVBoxLayout(tsDual);
  page->addWidget(gbDual);
  page->addStretch();
  pc->addTab(tsDual, QString());
}

void TfrmConfig::BuildRecordPage() {
  tsRec = new QWidget;
  tsRec->setObjectName(QStringLiteral("tsRec"));
  gbRec = new QGroupBox(tsRec);
  auto list = [this](const char* name) {
    auto* c = new QComboBox(gbRec);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  lblContentsType = new QLabel(gbRec);
  cbContentsType = list("cbContentsType");
  lblVideoDevice = new QLabel(gbRec);
  cbVideoDevice = list("cbVideoDevice");
  chkUseDVAudio = new QCheckBox(QStringLiteral("Use DV Audio"), gbRec);
  chkUseDVAudio->setObjectName(QStringLiteral("chkUseDVAudio"));
  // The box stays disabled until ShowInputs meets a DV device.
  chkUseDVAudio->setEnabled(false);
  lblInputType = new QLabel(gbRec);
  cbInputType = list("cbInputType");
  lblVideoProfile = new QLabel(gbRec);
  cbVideoProfile = list("cbVideoProfile");  // a list to choose from; it takes no typing
  lblVideoPos = new QLabel(gbRec);
  cbVideoPos = list("cbVideoPos");
  lblAudioDevice = new QLabel(gbRec);
  cbAudioDevice = list("cbAudioDevice");
  lblAudioProfile = new QLabel(gbRec);
  cbAudioProfile = list("cbAudioProfile");
  lblRecFolder = new QLabel(gbRec);
  edtRecFolder = new QLineEdit(gbRec);
  edtRecFolder->setObjectName(QStringLiteral("edtRecFolder"));
  SpeedButton2 = Browse(gbRec, "SpeedButton2");
  chkRecord = new QCheckBox(gbRec);
  chkRecord->setObjectName(QStringLiteral("chkRecord"));
  chkConfirmRec = new QCheckBox(gbRec);
  chkConfirmRec->setObjectName(QStringLiteral("chkConfirmRec"));

  auto* grid = new QGridLayout(gbRec);
  int r = 0;
  // The helper captures the row counter by reference and advances it. The folder row further down
  // is written out because it needs a cell of its own for the browse button.
  auto row = [&](QLabel* label, QWidget* control) {
    grid->addWidget(label, r, 0);
    grid->addWidget(control, r++, 1, 1, 2);
  };
  row(lblContentsType, cbContentsType);
  row(lblVideoDevice, cbVideoDevice);
  grid->addWidget(chkUseDVAudio, r++, 1, 1, 2);
  row(lblInputType, cbInputType);
  row(lblVideoProfile, cbVideoProfile);
  row(lblVideoPos, cbVideoPos);
  row(lblAudioDevice, cbAudioDevice);
  row(lblAudioProfile, cbAudioProfile);
  grid->addWidget(lblRecFolder, r, 0);
  grid->addWidget(edtRecFolder, r, 1);
  grid->addWidget(SpeedButton2, r++, 2);
  grid->addWidget(chkRecord, r++, 0, 1, 3);
  grid->addWidget(chkConfirmRec, r++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  auto* page = new QVBoxLayout(tsRec);
  page->addWidget(gbRec);
  page->addStretch();
  pc->addTab(tsRec, QString());
}

void TfrmConfig::BuildUploadPage() {
  tsUpload = new QWidget;
  // FormCreate hides this tab, yet Fill and Store still handle its edits, so the stored server
  // address and port pass through the dialog. The controls must therefore exist.
  tsUpload->setObjectName(QStringLiteral("tsUpload"));
  gbUpload = new QGroupBox(tsUpload);
  lblServerIP = new QLabel(gbUpload);
  edtServerIP = new QLineEdit(gbUpload);
  edtServerIP->setObjectName(QStringLiteral("edtServerIP"));
  lblServerPort = new QLabel(gbUpload);
  edtServerPort = new QLineEdit(gbUpload);
  edtServerPort->setObjectName(QStringLiteral("edtServerPort"));
  // Digits only.
  edtServerPort->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtServerPort));
  auto* grid = new QGridLayout(gbUpload);
  grid->addWidget(lblServerIP, 0, 0);
  grid->addWidget(edtServerIP, 0, 1);
  grid->addWidget(lblServerPort, 1, 0);
  grid->addWidget(edtServerPort, 1, 1);
  auto* page = new QVBoxLayout(tsUpload);
  page->addWidget(gbUpload);
  page->addStretch();
  pc->addTab(tsUpload, QString());
}

void TfrmConfig::BuildVolumePage() {
  tsVolume = new QWidget;
  tsVolume->setObjectName(QStringLiteral("tsVolume"));
  gbVolume = new QGroupBox(tsVolume);
  lblSndVolume = new QLabel(gbVolume);
  // The sliders count in percent, the unit OpenVolume returns; the handlers divide by 100 again
  // when writing.
  tbSound = Track(gbVolume, "tbSound", 100);
  lblMicVolume = new QLabel(gbVolume);
  tbMic = Track(gbVolume, "tbMic", 100);
  auto* grid = new QGridLayout(gbVolume);
  grid->addWidget(lblSndVolume, 0, 0);
  grid->addWidget(tbSound, 0, 1);
  grid->addWidget(lblMicVolume, 1, 0);
  grid->addWidget(tbMic, 1, 1);
  auto* page = new QVBoxLayout(tsVolume);
  page->addWidget(gbVolume);
  page->addStretch();
  pc->addTab(tsVolume, QString());
}

void TfrmConfig::BuildOptionPage() {
  tsOption = new QWidget;
  tsOption->setObjectName(QStringLiteral("tsOption"));
  gbEraser = new QGroupBox(tsOption);
  chkConfirmEraser = new QCheckBox(gbEraser);
  chkConfirmEraser->setObjectName(QStringLiteral("chkConfirmEraser"));
  chkShowCursor = new QCheckBox(gbEraser);
  chkShowCursor->setObjectName(QStringLiteral("chkShowCursor"));
  auto* eraser = new QVBoxLayout(gbEraser);
  eraser->addWidget(chkConfirmEraser);
  eraser->addWidget(chkShowCursor);

  grpToolPos = new QGroupBox(tsOption);
  // The radio buttons must share grpToolPos as parent, since that alone makes them exclude each
  // other. They have no button group.
  auto radio = [this](const char* name) {
    auto* rb = new QRadioButton(grpToolPos);
    rb->setObjectName(QString::fromLatin1(name));
    return rb;
  };
  rbTop = radio("rbTop");
  rbBottom = radio("rbBottom");
  rbLeft = radio("rbLeft");
  rbRight = radio("rbRight");
  rbFloating = radio("rbFloating");
  chkToolPos = new QCheckBox(grpToolPos);
  chkToolPos->setObjectName(QStringLiteral("chkToolPos"));
  auto* toolGrid = new QGridLayout(grpToolPos);
  toolGrid->addWidget(rbTop, 0, 0);
  toolGrid->addWidget(rbBottom, 0, 1);
  toolGrid->addWidget(rbLeft, 0, 2);
  toolGrid->addWidget(rbRight, 0, 3);
  toolGrid->addWidget(rbFloating, 0, 4);
  toolGrid->addWidget(chkToolPos, 1, 0, 1, 5);

  gbShowImportMsg = new QGroupBox(tsOption);
  chkShowImportMsg = new QCheckBox(gbShowImportMsg);
  // The box's own object name is what tells it apart from its group box, which carries none.
  chkShowImportMsg->setObjectName(QStringLiteral("chkShowImportMsg"));
  (new QVBoxLayout(gbShowImportMsg))->addWidget(chkShowImportMsg);

  gbLanguage = new QGroupBox(tsOption);
  lblLanguage = new QLabel(gbLanguage);
  cbLanguage = new QComboBox(gbLanguage);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  lblLanguage2 = new QLabel(gbLanguage);
  lblLanguage2->setWordWrap(true);
  auto* language = new QGridLayout(gbLanguage);
  language->addWidget(lblLanguage, 0, 0);
  language->addWidget(cbLanguage, 0, 1);
  language->addWidget(lblLanguage2, 1, 0, 1, 2);
  language->setColumnStretch(1, 1);

  auto* page = new QVBoxLayout(tsOption);
  for (QGroupBox* g : {gbEraser, grpToolPos, gbShowImportMsg, gbLanguage}) page->addWidget(g);
  page->addStretch();
  pc->addTab(tsOption, QString());
}

void TfrmConfig::BuildUpdatePage() {
  tsUpdate = new QWidget;
  tsUpdate->setObjectName(QStringLiteral("tsUpdate"));
  gbUpdate = new QGroupBox(tsUpdate);
  // Both radio buttons are children of gbUpdate and so exclude each other. The server list follows
  // rbDefaultServer through rbDefaultServerClick.
  rbDefaultServer = new QRadioButton(gbUpdate);
  rbDefaultServer->setObjectName(QStringLiteral("rbDefaultServer"));
  rbOtherServer = new QRadioButton(gbUpdate);
  rbOtherServer->setObjectName(QStringLiteral("rbOtherServer"));
  cbServerList = new QComboBox(gbUpdate);
  cbServerList->setObjectName(QStringLiteral("cbServerList"));
  auto* box = new QVBoxLayout(gbUpdate);
  box->addWidget(rbDefaultServer);
  box->addWidget(rbOtherServer);
  box->addWidget(cbServerList);
  auto* page = new QVBoxLayout(tsUpdate);
  page->addWidget(gbUpdate);
  page->addStretch();
  pc->addTab(tsUpdate, QString());
}

void TfrmConfig::BuildAboutPage() {
  tsAbout = new QWidget;
  tsAbout->setObjectName(QStringLiteral("tsAbout"));
  img1 = new QLabel(tsAbout);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setAlignment(Qt::AlignCenter);
  lblVersion = new QLabel(tsAbout);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setAlignment(Qt::AlignCenter);
  Label1 = new QLabel(tsAbout);
  lblUpdate = new QLabel(tsAbout);
  btnUpdate = new QPushButton(tsAbout);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  auto* page = new QVBoxLayout(tsAbout);
  page->addWidget(img1);
  page->addWidget(lblVersion);
  page->addWidget(Label1);
  page->addWidget(lblUpdate);
  page->addWidget(btnUpdate, 0, Qt::AlignHCenter);
  page->addStretch();
  pc->addTab(tsAbout, QString());
}

// ---------------------------------------------------------------- creation

void TfrmConfig::FormCreate() {
  SetFormFont(this);
  pc->setCurrentWidget(tsFolder);

  setWindowTitle(Config(300));
  btnOk->setText(QString::fromStdU16String(Lang(u"Common", 1)));
  btnCancel->setText(QString::fromStdU16String(Lang(u"Common", 2)));
  struct TPage {
    QWidget* Page;
    int Key;
  };
  // Each page is paired with the key of its caption and looked up by its widget, so the captions
  // stay right when the build order changes.
  for (const TPage& p : {TPage{tsFolder, 301}, TPage{tsPen, 342}, TPage{tsNote, 312}, TPage{tsDual, 315},
                         TPage{tsRec, 319}, TPage{tsUpload, 375}, TPage{tsVolume, 324}, TPage{tsOption, 332},
                         TPage{tsUpdate, 379}, TPage{tsAbout, 323}})
    pc->setTabText(pc->indexOf(p.Page), Config(p.Key));
  gbDoc->setTitle(Config(302));
  lblDocFolder->setText(Config(303));
  gbFPenWidth->setTitle(Config(343));
  // The four labels take the keys 344 to 347 in the order of the widths.
  for (int i = 0; i < 4; ++i) lblFPenWidth[i]->setText(Config(344 + i));
  gbNoteColor->setTitle(Config(313));
  lblNoteColor->setText(Config(314));
  lblBGFile->setText(Config(350));
  lblBGTrans->setText(Config(351));
  lblLogoFile->setText(Config(352));
  lblLogoPos->setText(Config(353));
  lblLogoTrans->setText(Config(354));
  btnNotePreview->setText(QString::fromStdU16String(Lang(u"NotePreview", 1600)));
  gbDual->setTitle(Config(316));
  chkUseDual->setText(Config(317));
  lblDual->setText(Config(318));
  gbRec->setTitle(Config(320));
  lblContentsType->setText(Config(355));
  lblVideoDevice->setText(Config(360));
  lblInputType->setText(Config(361));
  lblVideoProfile->setText(Config(362));
  lblVideoPos->setText(Config(365));
  lblAudioDevice->setText(Config(363));
  lblAudioProfile->setText(Config(364));
  lblRecFolder->setText(Config(321));
  chkRecord->setText(Config(322));
  chkConfirmRec->setText(Config(331));
  gbUpload->setTitle(Config(376));
  lblServerIP->setText(Config(377));
  lblServerPort->setText(Config(378));
  gbVolume->setTitle(Config(325));
  lblSndVolume->setText(Config(326));
  lblMicVolume->setText(Config(327));
  gbEraser->setTitle(Config(333));
  chkConfirmEraser->setText(Config(334));
  chkShowCursor->setText(Config(386));
  gbShowImportMsg->setTitle(Config(373));
  chkShowImportMsg->setText(Config(374));
  gbUpdate->setTitle(Config(380));
  rbDefaultServer->setText(Config(381));
  rbOtherServer->setText(Config(382));

  // The dialog is not yet visible here, so a message about a missing device appears before the
  // dialog does.
  ReadVolumes();

  std::u16string version;
  GetFileVersionStr(u"", version);
  lblVersion->setText(QStringLiteral("Version: ") + Q(version));
  btnUpdate->setText(Config(330));
  btnUpdate->setEnabled(FBoard.UpdateFound);
  lblUpdate->setText(Config(FBoard.UpdateFound ? 328 : 329));

  grpToolPos->setTitle(Config(335));
  rbTop->setText(Config(336));
  rbBottom->setText(Config(337));
  rbLeft->setText(Config(338));
  rbRight->setText(Config(339));
  rbFloating->setText(Config(340));
  chkToolPos->setText(Config(341));
  // The box is still in its initial state and has sent no signal, so the handler is called by hand
  // to bring the radio buttons into line.
  chkToolPosClick();

  // The keys 356 to 359 give rows 0 to 3, and the row is what Store writes to ContentsType.
  // Changing the order of the entries would change the meaning of values already stored. The same
  // holds for cbVideoPos below, where Fill accepts just 0 to 3.
  for (int key = 356; key <= 359; ++key) cbContentsType->addItem(Config(key));
  for (int key = 366; key <= 369; ++key) cbVideoPos->addItem(Config(key));
  // A disabled edit keeps its text, so btnOkClick still checks the folder and Store still writes
  // it.
  edtRecFolder->setEnabled(!FBoard.ScreenRecording);

  // Uploading and the choice of the update server are not offered here.
  pc->setTabVisible(pc->indexOf(tsUpload), false);
  pc->setTabVisible(pc->indexOf(tsUpdate), false);
  Label1->hide();
  // This sets the enabled state of the server list for the state the radio buttons have now; Fill
  // does it again with the stored choice.
  rbDefaultServerClick();

  // One entry per colour, in index order: the row serves as the colour index for drawing, for the
  // preview and for Store.
  for (int i = 0; i < kColorCount; ++i) cbNoteColor->addItem(NoteColorName(i));

  gbLanguage->setTitle(QString::fromStdU16String(Lang(u"Menu", 817)));
  lblLanguage->setText(QString::fromStdU16String(Lang(u"Menu", 817)));
  lblLanguage2->setText(Config(318));
  // Only the languages whose file lies beside the board: any other would
  // leave the board English after the restart the note announces.
  for (const TConfigLanguage& l : kConfigLanguages)
    if (LanguageAvailable(l.Id, FBoard.ProgramDir)) cbLanguage->addItem(QString::fromUtf8(l.Caption), l.Id);

  // Without the picture the label stays empty and the page is still usable.
  const QImage about = platform::LoadPngResource(u"about");
  if (!about.isNull()) img1->setPixmap(QPixmap::fromImage(about));
  lblUpdate->hide();
  btnUpdate->hide();
}

void TfrmConfig::ReadVolumes() {
  // setValue raises the same signal as a drag by the user. With FFilling true the moved flags stay
  // down, so OK does not write back a level that was merely read.
  FFilling = true;
  const auto sound = OpenVolume(SpeakerEndpointVolume, platform::TEndpointKind::ekRender);
  const auto mic = OpenVolume(MicEndpointVolume, platform::TEndpointKind::ekCapture);
  if (sound) tbSound->setValue(*sound);
  if (mic) tbMic->setValue(*mic);
  FFilling = false;
  // A slider whose device gave no level is disabled, which also makes its handler skip it on OK.
  tbSound->setEnabled(sound.has_value());
  tbMic->setEnabled(mic.has_value());
  // The messages wait until both sliders are set and FFilling is down again, so nothing half
  // filled is left while a box is open.
  if (!sound) Msg(Lang(u"Messages", 147), kInformation, kOk);
  if (!mic) Msg(Lang(u"Messages", 148), kInformation, kOk);
}

int TfrmConfig::Msg(const std::u16string& text, int dlgType, int buttonType) {
  return FBoard.DisplayMsg(text, dlgType, buttonType);
}

// ---------------------------------------------------------------- fill and store

void TfrmConfig::Fill(const TInfo& Info, int LanguageInUse) {
  // Everything set from here to the end counts as filling. The flag is lowered in the last line
  // only, so an early return in between would make the dialog miss the user's changes.
  FFilling = true;
  // The copy serves cbVideoDeviceChange, which shows the inputs of a newly picked device with the
  // settings the dialog started from.
  FFilled = Info;
  edtDocFolder->setText(Q(Info.DocFolder));
  const std::array<int, 4> widths{Info.FPenWidth1, Info.FPenWidth2, Info.FPenWidth3, Info.FPenWidth4};
  for (int i = 0; i < 4; ++i) udFPenWidth[i]->setValue(widths[i]);

  // A colour outside the table selects nothing, and Store then leaves the stored number as it is.
  cbNoteColor->setCurrentIndex(Info.NoteColor >= 0 && Info.NoteColor < kColorCount ? Info.NoteColor : -1);
  edtLogoFile->setText(Q(Info.LogoFile));
  // Position 5 checks button 4. Anything outside 1 to 9 checks button 8, the bottom right, whose
  // tag is 9.
  btnLogoPos[Info.LogoPos >= 1 && Info.LogoPos <= 9 ? Info.LogoPos - 1 : 8]->setChecked(true);
  tbLogoTrans->setValue(Info.LogoTrans);
  // A slider sends valueChanged only when its value changes. Setting 0 on a new slider sends
  // nothing, so without this call the number beside it would stay blank.
  tbLogoTransChange();
  edtBGFile->setText(Q(Info.BGFile));
  tbBGTrans->setValue(Info.BGTrans);
  tbBGTransChange();

  chkUseDual->setChecked(Info.UseDual);
  // With a single monitor the box is disabled but keeps its tick, so OK stores the setting
  // unchanged.
  chkUseDual->setEnabled(FBoard.MonitorCount > 1);

  edtRecFolder->setText(Q(Info.RecFolder));
  chkRecord->setChecked(Info.AskRecName);
  chkConfirmRec->setChecked(Info.ConfirmRec);
  cbContentsType->setCurrentIndex(Info.ContentsType);
  // The position of the camera window stays shown, also while no camera is
  // plugged in, so that OK keeps it.
  cbVideoPos->setCurrentIndex(Info.VideoPos >= 0 && Info.VideoPos <= 3 ? Info.VideoPos : -1);
  // Without a camera the profile list stays empty as well, and Store then keeps the stored profile
  // name because no row is selected.
  if (FBoard.VideoDevices.empty()) {
    for (QWidget* w : std::initializer_list<QWidget*>{cbVideoDevice, cbInputType, cbVideoProfile, cbVideoPos})
      SetGrey(w, false);
  } else {
    for (const auto& name : FBoard.VideoDevices) cbVideoDevice->addItem(Q(name));
    cbVideoDevice->setCurrentIndex(Info.VideoDevice);
    if (cbVideoDevice->currentIndex() >= 0 && FBoard.Capture) {
      // The board's capture object must be on the stored device before ShowInputs asks it about
      // crossbar and DV. A device picked later in the dialog is examined with a separate object
      // instead.
      FBoard.Capture->SetVideoDeviceIndex(Info.VideoDevice);
      ShowInputs(*FBoard.Capture, Info);
    } else {
      SetGrey(cbInputType, false);
    }
    // FillVideoProfile fills the list and returns the row to select; its rows exist by the time
    // setCurrentIndex runs.
    cbVideoProfile->setCurrentIndex(FillVideoProfile(Info.VideoProfile));
  }
  if (FBoard.AudioDevices.empty()) {
    SetGrey(cbAudioDevice, false);
    SetGrey(cbAudioProfile, false);
  } else {
    for (const auto& name : FBoard.AudioDevices) cbAudioDevice->addItem(Q(name));
    cbAudioDevice->setCurrentIndex(Info.AudioDevice);
    cbAudioProfile->setCurrentIndex(FillAudioProfile(Info.AudioProfile));
  }

  chkConfirmEraser->setChecked(Info.ConfirmAllEraser);
  chkShowCursor->setChecked(Info.ShowCursor);
  // Qt ignores unchecking the checked button of an exclusive group, so exclusivity is lifted for
  // the moment. Afterwards no button is checked, which is the state a position outside 1 to 5 is
  // meant to show.
  for (QRadioButton* rb : {rbBottom, rbTop, rbLeft, rbRight, rbFloating}) {
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
  }
  // These numbers must mirror the chain in Store: 1 bottom, 2 top, 3 left, 4 right, 5 floating.
  switch (Info.ToolPos) {
    case 1:
      rbBottom->setChecked(true);
      break;
    case 2:
      rbTop->setChecked(true);
      break;
    case 3:
      rbLeft->setChecked(true);
      break;
    case 4:
      rbRight->setChecked(true);
      break;
    case 5:
      rbFloating->setChecked(true);
      break;
    default:
      break;
  }
  chkToolPos->setChecked(Info.RememberToolPos);
  // setChecked sends no signal when the tick was already as wanted, so the handler runs
  // explicitly.
  chkToolPosClick();
  chkShowImportMsg->setChecked(Info.ShowImportMsg);
  // A language without an entry (or the system's, followed) selects none:
  // the list then changes nothing unless the user picks a language.
  cbLanguage->setCurrentIndex(cbLanguage->findData(LanguageInUse));
  // Both flags are reset after the controls are filled, so that from here on they speak of the
  // user's choices in this run.
  FLanguagePicked = false;
  FToolPosPicked = false;

  edtServerIP->setText(Q(Info.ServerIP));
  edtServerPort->setText(QString::number(Info.ServerPort));

  // Unchecking the checked button of the pair has no effect by itself. If the other server is in
  // use, the first line may do nothing; the second checks rbOtherServer, and that releases
  // rbDefaultServer.
  rbDefaultServer->setChecked(Info.UseDefaultUpdateServer);
  rbOtherServer->setChecked(!Info.UseDefaultUpdateServer);
  cbServerList->clear();
  for (const auto& name : ReadServerList(FBoard.ProgramDir / "ServerList.dat"))
    cbServerList->addItem(Q(name));
  // A stored -1 shows the first server. If the list is empty, nothing can be selected and Store
  // writes -1 again.
  cbServerList->setCurrentIndex(Info.UpdateServerIndex == -1 ? 0 : Info.UpdateServerIndex);
  rbDefaultServerClick();
  FFilling = false;
}

void TfrmConfig::ShowInputs(TVideoCap& Capture, const TInfo& Info) {
  // The controls first go to the state for a device without choices: no inputs, no DV audio, and
  // the audio list open if there are audio devices. A crossbar or a DV device then opens what it
  // needs, so nothing of the device shown before remains.
  cbInputType->clear();
  SetGrey(cbInputType, false);
  chkUseDVAudio->setEnabled(false);
  cbAudioDevice->setEnabled(!FBoard.AudioDevices.empty());
  if (Capture.IsCrossBar()) {
    SetGrey(cbInputType, true);
    for (const auto& input : Capture.FInputList) cbInputType->addItem(Q(input));
    cbInputType->setCurrentIndex(Info.InputType);
  } else if (Capture.IsDV()) {
    chkUseDVAudio->setEnabled(true);
    chkUseDVAudio->setChecked(Info.UseDVAudio);
    // The audio list was just enabled above. If the tick did not change, no signal came, and this
    // call is what disables the list again for DV audio.
    chkUseDVAudioClick();
  }
}

// Compares the controls with the record given, which for Store is expected to hold the values
// before the change. A tag of 0 means no logo button is checked and is no change. A colour list
// without a selection reports -1 and does count as one, which is why Store tests the index again
// before using it.
bool TfrmConfig::PageLookChanged(const TInfo& Info) const {
  const int tag = LogoPosTag();
  return cbNoteColor->currentIndex() != Info.NoteColor || edtLogoFile->text() != Q(Info.LogoFile) ||
         tbLogoTrans->value() != Info.LogoTrans || edtBGFile->text() != Q(Info.BGFile) ||
         tbBGTrans->value() != Info.BGTrans || (tag != 0 && tag != Info.LogoPos);
}

// Colour, profiles, camera position and language are written only when a row is selected, so a
// stored value the dialog could not show survives OK. The device, input, contents and server lists
// are written as they stand, with -1 for no selection.
void TfrmConfig::Store(TInfo& Info) const {
  Info.DocFolder = edtDocFolder->text().toStdU16String();
  Info.FPenWidth1 = udFPenWidth[0]->value();
  Info.FPenWidth2 = udFPenWidth[1]->value();
  Info.FPenWidth3 = udFPenWidth[2]->value();
  Info.FPenWidth4 = udFPenWidth[3]->value();

  // The fields of the page's look are touched only when one of them differs. The settings command
  // compares the same fields to decide whether the pages are drawn again, so an untouched page
  // look causes no redraw.
  if (PageLookChanged(Info)) {
    if (cbNoteColor->currentIndex() >= 0) Info.NoteColor = cbNoteColor->currentIndex();
    Info.LogoFile = edtLogoFile->text().toStdU16String();
    if (const int tag = LogoPosTag(); tag != 0) Info.LogoPos = tag;
    Info.LogoTrans = tbLogoTrans->value();
    Info.BGFile = edtBGFile->text().toStdU16String();
    Info.BGTrans = tbBGTrans->value();
  }

  Info.UseDual = chkUseDual->isChecked();

  Info.RecFolder = edtRecFolder->text().toStdU16String();
  Info.AskRecName = chkRecord->isChecked();
  Info.ConfirmRec = chkConfirmRec->isChecked();
  Info.ContentsType = cbContentsType->currentIndex();
  Info.VideoDevice = cbVideoDevice->currentIndex();
  Info.InputType = cbInputType->currentIndex();
  // The profile is stored by name because its row depends on which files lie in the folder. An
  // empty stored name selects row 0 if there is one, so OK then stores that first profile.
  if (cbVideoProfile->currentIndex() >= 0) Info.VideoProfile = cbVideoProfile->currentText().toStdU16String();
  Info.AudioDevice = cbAudioDevice->currentIndex();
  if (cbAudioProfile->currentIndex() >= 0) Info.AudioProfile = cbAudioProfile->currentText().toStdU16String();
  if (cbVideoPos->currentIndex() >= 0) Info.VideoPos = cbVideoPos->currentIndex();
  Info.UseDVAudio = chkUseDVAudio->isChecked();

  Info.ConfirmAllEraser = chkConfirmEraser->isChecked();
  Info.ShowCursor = chkShowCursor->isChecked();
  Info.RememberToolPos = chkToolPos->isChecked();
  // A disabled radio button still reports its check, so the position is kept while the remember
  // box is ticked. With none checked, ToolPos stays as it was.
  if (rbTop->isChecked())
    Info.ToolPos = 2;
  else if (rbBottom->isChecked())
    Info.ToolPos = 1;
  else if (rbRight->isChecked())
    Info.ToolPos = 4;
  else if (rbLeft->isChecked())
    Info.ToolPos = 3;
  else if (rbFloating->isChecked())
    Info.ToolPos = 5;
  Info.ShowImportMsg = chkShowImportMsg->isChecked();
  // The list may show a language that was merely in use, so its selection counts only after the
  // user picked from it.
  if (FLanguagePicked && cbLanguage->currentIndex() >= 0)
    Info.Language = cbLanguage->currentData().toInt();

  Info.ServerIP = edtServerIP->text().toStdU16String();
  // "8080" gives 8080. An empty edit, or digits too large for an int, fail to convert and give 0.
  bool number = false;
  const int port = edtServerPort->text().toInt(&number);
  Info.ServerPort = number ? port : 0;

  Info.UseDefaultUpdateServer = rbDefaultServer->isChecked();
  Info.UpdateServerIndex = cbServerList->currentIndex();
}

int TfrmConfig::LogoPosTag() const {
  for (const QToolButton* b : btnLogoPos)
    if (b->isChecked()) return b->property("Tag").toInt();
  // 0 lies outside the tags 1 to 9, and the callers take it as "leave the position alone".
  return 0;
}

// The list is filled in the order of the vector, so the index ProfileIndex finds is also the row.
// The caller selects it, -1 meaning the stored profile is not in the folder.
int TfrmConfig::FillVideoProfile(const std::u16string& Profile) {
  cbVideoProfile->clear();
  const auto profiles = ListProfiles(FBoard.ProgramDir / "Video Profiles");
  for (const auto& name : profiles) cbVideoProfile->addItem(Q(name));
  return ProfileIndex(profiles, Profile);
}

int TfrmConfig::FillAudioProfile(const std::u16string& Profile) {
  cbAudioProfile->clear();
  const auto profiles = ListProfiles(FBoard.ProgramDir / "Audio Profiles");
  for (const auto& name : profiles) cbAudioProfile->addItem(Q(name));
  return ProfileIndex(profiles, Profile);
}

// ---------------------------------------------------------------- handlers

void TfrmConfig::FailCheck(const std::u16string& text, QWidget* page, QWidget* control) {
  Msg(text, kInformation, kOk);
  // The page comes forward before the focus is set, so the focus lands on a control in sight and
  // the tab change cannot take it away again.
  pc->setCurrentWidget(page);
  control->setFocus(Qt::OtherFocusReason);
}

void TfrmConfig::btnOkClick() {
  // The first check that fails ends the method with the dialog still open, so the user sees one
  // message at a time. An empty folder fails, an empty picture does not.
  if (!IsFolder(edtDocFolder->text())) return FailCheck(Lang(u"Messages", 108), tsFolder, edtDocFolder);
  if (!IsFolder(edtRecFolder->text())) return FailCheck(Lang(u"Messages", 109), tsRec, edtRecFolder);
  if (!IsFileOrEmpty(edtBGFile->text())) return FailCheck(Lang(u"Messages", 130), tsNote, edtBGFile);
  if (!IsFileOrEmpty(edtLogoFile->text())) return FailCheck(Lang(u"Messages", 132), tsNote, edtLogoFile);
  // The volumes are written after the last check, so an OK that is refused has changed nothing in
  // the system.
  tbSoundChange();
  tbMicChange();
  accept();
}

void TfrmConfig::btnCancelClick() {
  reject();
}

void TfrmConfig::btnUpdateClick() {
  if (Msg(Lang(u"Messages", 158), kQuestion, kYesNo) != kYes) return;
  // The settings command reads Tag after applying the settings and starts the update check when it
  // is 1. The dialog itself starts nothing.
  Tag = 1;
  btnOkClick();
}

void TfrmConfig::tbSoundChange() {
  // This runs on OK, not while the slider moves. It does nothing unless the user moved the slider
  // and the device answered at creation.
  if (!FSoundMoved || !SpeakerEndpointVolume || !tbSound->isEnabled()) return;
  // A slider at 45 sets 0.45. A failure is reported but does not stop the dialog from being
  // accepted.
  if (!SpeakerEndpointVolume->SetMasterVolumeLevelScalar(static_cast<float>(tbSound->value()) / 100.0f))
    Msg(Lang(u"Messages", 147), kInformation, kOk);
}

void TfrmConfig::tbMicChange() {
  // The microphone follows the same conditions as the speaker, with its own flag and endpoint, so
  // moving one slider never writes the other level.
  if (!FMicMoved || !MicEndpointVolume || !tbMic->isEnabled()) return;
  if (!MicEndpointVolume->SetMasterVolumeLevelScalar(static_cast<float>(tbMic->value()) / 100.0f))
    Msg(Lang(u"Messages", 148), kInformation, kOk);
}

void TfrmConfig::tbBGTransChange() {
  lblBGTransValue->setText(QString::number(tbBGTrans->value()));
}

void TfrmConfig::tbLogoTransChange() {
  lblLogoTransValue->setText(QString::number(tbLogoTrans->value()));
}

void TfrmConfig::SpeedButton1Click() {
  // Without a result the edit keeps its text. The folder picked is not checked here but on OK,
  // like one typed in.
  if (auto folder = platform::FolderDialog(this, u"Select Directory", edtDocFolder->text().toStdU16String()))
    edtDocFolder->setText(Q(*folder));
}

void TfrmConfig::SpeedButton2Click() {
  if (auto folder = platform::FolderDialog(this, u"Select Directory", edtRecFolder->text().toStdU16String()))
    edtRecFolder->setText(Q(*folder));
}

namespace {

std::optional<std::u16string> ChoosePicture(QWidget* owner, const QString& current) {
  platform::TFileDialogOptions options;
  // Captions and patterns alternate, separated by "|", and the patterns within one entry by ";".
  options.Filter = u"Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif|All files|*";
  // The chooser starts at the file now named: "/pics/logo.png" gives the folder "/pics" and the
  // name "logo.png".
  if (!current.isEmpty()) {
    const fs::path p(current.toStdU16String());
    options.InitialDir = p.parent_path().u16string();
    options.FileName = p.filename().u16string();
  }
  return platform::FileDialog(owner, options);
}

}  // namespace

void TfrmConfig::btnBGFileClick() {
  if (auto file = ChoosePicture(this, edtBGFile->text())) edtBGFile->setText(Q(*file));
}

void TfrmConfig::btnLogoClick() {
  if (auto file = ChoosePicture(this, edtLogoFile->text())) edtLogoFile->setText(Q(*file));
}

void TfrmConfig::btnDelBGFileClick() {
  // An empty edit means no picture and passes the check on OK; the record changes only when Store
  // runs.
  edtBGFile->clear();
}

void TfrmConfig::btnDelLogoFileClick() {
  edtLogoFile->clear();
}

void TfrmConfig::btnNotePreviewClick() {
  // The preview is built from the controls and not from the record, so it shows choices that have
  // not been confirmed yet.
  TfrmPreview preview(this);
  preview.BoardSize = FBoard.BoardSize;
  preview.BGTrans = tbBGTrans->value();
  preview.LogoTrans = tbLogoTrans->value();
  std::error_code ec;
  // A picture that does not exist is left out of the preview without a message; OK is where it is
  // refused.
  if (const auto bg = edtBGFile->text().toStdU16String();
      !bg.empty() && fs::is_regular_file(fs::path(bg), ec))
    preview.BGFile = bg;
  if (const auto logo = edtLogoFile->text().toStdU16String();
      !logo.empty() && fs::is_regular_file(fs::path(logo), ec))
    preview.LogoFile = logo;
  preview.BColor = NoteColorAt(cbNoteColor->currentIndex());
  // Without a checked button the preview keeps its own starting position.
  if (const int tag = LogoPosTag(); tag != 0) preview.LogoPos = tag;
  platform::ExecDialog(preview);
}

void TfrmConfig::cbVideoDeviceChange() {
  // The newly picked device is tried on a separate capture object, so the board's own one stays on
  // its device even if the user cancels.
  TVideoCap probe(platform::HWND{});
  // The probe shares the device source of the board's capture object, so that the row number means
  // the same device for both.
  if (FBoard.Capture) probe.SetDeviceSource(FBoard.Capture->DeviceSource());
  probe.SetVideoDeviceIndex(cbVideoDevice->currentIndex());
  TInfo shown = FFilled;
  ShowInputs(probe, shown);
}

void TfrmConfig::chkUseDVAudioClick() {
  // With DV audio ticked the separate audio device is not offered. It also stays disabled when
  // there are none, whatever the tick says.
  cbAudioDevice->setEnabled(!chkUseDVAudio->isChecked() && !FBoard.AudioDevices.empty());
}

// A remembered position leaves nothing to choose, so the buttons are disabled while the box is
// ticked. Their check is untouched and shows again once the box is cleared.
void TfrmConfig::chkToolPosClick() {
  for (QRadioButton* rb : {rbTop, rbBottom, rbLeft, rbRight, rbFloating})
    rb->setEnabled(!chkToolPos->isChecked());
}

void TfrmConfig::rbDefaultServerClick() {
  cbServerList->setEnabled(!rbDefaultServer->isChecked());
}

// Despite its name this runs for every edit the event filter watches, not just the document
// folder.
void TfrmConfig::edtDocFolderEnter() {
  btnVKClick();
}

void TfrmConfig::btnVKClick() {
  // A keyboard that is already running is left alone and FOskStarted is not set for it, so
  // FormClose will not close a keyboard opened elsewhere.
  if (IsOskRunning()) return;
  if (RunOsk()) FOskStarted = true;
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event) {
  // The profile lists are chosen from, not typed into: a letter would jump
  // to another profile unseen.
  if (event->type() == QEvent::KeyPress && (watched == cbVideoProfile || watched == cbAudioProfile)) {
    // The arrow keys carry no text and Enter carries a control character, so both pass and the
    // list can still be used from the keyboard. A letter such as "a" is printable and is
    // swallowed.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (!text.isEmpty() && text.at(0).isPrint()) return true;
  }
  if (event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched)) {
    // A check that fails puts the focus back into its edit: that is no
    // request for the keyboard.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Only a click, Tab or Shift+Tab counts as the user entering the edit. FailCheck passes
    // OtherFocusReason and so does not bring up the keyboard.
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
      edtDocFolderEnter();
  }
  // Returning true here would keep the event from the control; the focus events in particular must
  // still reach the edits.
  return QDialog::eventFilter(watched, event);
}

void TfrmConfig::FormClose() {
  // One close can come through here several times: closeEvent calls this, QDialog::closeEvent may
  // then reject and so reach done, and the destructor follows. The keyboard is closed on the first
  // pass only.
  if (FClosed) return;
  FClosed = true;
  // Only the keyboard this dialog started goes with it; one the user or
  // another window had open stays.
  if (FOskStarted) CloseOsk();
  FOskStarted = false;
}

// accept and reject both end in done, so OK, Cancel and Escape are all covered by this one
// override.
void TfrmConfig::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmConfig::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

}  // namespace veltra
