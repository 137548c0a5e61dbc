/*
 * Runs the upload dialog: it takes the login, starts one TSendFile thread for it and turns that
 * thread's events into the state of the controls. A login opens the link, the server's subjects
 * fill cbCategory, and btnTrans hands a checked file to the reader. The Tag property decides what
 * a click does: 1 on btnLogin means connected, 1 on btnClose means a file is being sent. While
 * bSending is set the window refuses to close. StopReader raises FGeneration, which silences
 * events still queued, so a caller that keeps the window open must reset it itself.
 */
#include "board/upload/uSendContents.h"

#include "platform/Dialogs.h"
#include "platform/TcpClient.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"
#include "shared/uTypes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

namespace veltra {

namespace {

// Msg joins an icon value and a button value with a bitwise or, as the Win32 message box takes
// them: kQuestion | kYesNo is 32 + 4 = 36. kYes is compared with the answer.
constexpr int kError = 16, kQuestion = 32, kInformation = 64;
constexpr int kOk = 0, kYesNo = 4;
constexpr int kYes = 6;
// The progress bar is shown and hidden by moving it: top 2000 lies far outside its group box,
// which is 186 high and clips it, and 146 is level with btnTrans.
constexpr int kParkedTop = 2000, kShownTop = 146;

QString L(std::u16string_view section, int key) { return QString::fromStdU16String(Lang(section, key)); }

// The file a typed or remembered name stands for; nothing when the system
// cannot hold the name: a lone surrogate has no form on disk (converting it
// throws), and a NUL would end the name early and name another file.
std::optional<std::filesystem::path> FileOfName(const QString& name) {
  if (name.isEmpty() || !name.isValidUtf16() || name.contains(QChar(u'\0'))) return std::nullopt;
  return std::filesystem::path(name.toStdString());
}

QPushButton* Button(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, w, h);
  // In a QDialog, buttons are auto-default, so Enter in an edit field would also click one of
  // them. Enter must only do what the returnPressed handlers say.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 24);
  return e;
}

QLabel* Label(QWidget* parent, int x, int y, int w) {
  auto* l = new QLabel(parent);
  l->setGeometry(x, y, w, 24);
  return l;
}

}  // namespace

// The widgets are placed by hand and have Qt parents, which delete them. FormCreate comes after
// them because it writes into them. The settings record is kept by reference and must outlive the
// window.
TfrmSendContents::TfrmSendContents(TInfo& info, std::u16string lastContents, TUploadTimeouts timeouts,
                                   QWidget* owner)
    : QDialog(owner), FInfo(info), FTimeouts(timeouts) {
  setObjectName(QStringLiteral("frmSendContents"));
  setFixedSize(362, 379);

  gbLoginInfo = new QGroupBox(this);
  gbLoginInfo->setGeometry(8, 6, 346, 112);
  lblUserID = Label(gbLoginInfo, 10, 22, 80);
  edtUserID = Edit(gbLoginInfo, "edtUserID", 92, 22, 122);
  lblPassword = Label(gbLoginInfo, 10, 52, 80);
  edtPW = Edit(gbLoginInfo, "edtPW", 92, 52, 122);
  edtPW->setEchoMode(QLineEdit::Password);
  btnLogin = Button(gbLoginInfo, "btnLogin", 220, 22, 118, 54);
  chkSaveID = new QCheckBox(gbLoginInfo);
  chkSaveID->setObjectName(QStringLiteral("chkSaveID"));
  chkSaveID->setGeometry(92, 82, 150, 22);

  gbContentsInfo = new QGroupBox(this);
  gbContentsInfo->setGeometry(8, 124, 346, 186);
  lblFileName = Label(gbContentsInfo, 10, 22, 104);
  edtFileName = Edit(gbContentsInfo, "edtFileName", 116, 22, 188);
  btnFile = Button(gbContentsInfo, "btnFile", 308, 22, 28, 24);
  btnFile->setText(QStringLiteral("..."));
  lblCategory = Label(gbContentsInfo, 10, 52, 104);
  cbCategory = new QComboBox(gbContentsInfo);
  cbCategory->setObjectName(QStringLiteral("cbCategory"));
  cbCategory->setGeometry(116, 52, 220, 24);
  lblTitle = Label(gbContentsInfo, 10, 82, 104);
  edtTitle = Edit(gbContentsInfo, "edtTitle", 116, 82, 220);
  // Title and description share one packet text with the file name and the subject id. With both
  // at 100 units and three separators, 254 - 203 = 51 units remain for name and id; btnTransClick
  // checks the sum.
  edtTitle->setMaxLength(100);
  lblDesc = Label(gbContentsInfo, 10, 112, 104);
  edtDesc = Edit(gbContentsInfo, "edtDesc", 116, 112, 220);
  edtDesc->setMaxLength(100);
  btnTrans = Button(gbContentsInfo, "btnTrans", 166, 146, 170, 28);
  ProgressBar = new QProgressBar(gbContentsInfo);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setGeometry(10, kParkedTop, 148, 24);

  SpeedButton3 = Button(this, "SpeedButton3", 8, 318, 40, 28);
  SpeedButton3->setText(QStringLiteral("\u2328"));
  btnClose = Button(this, "btnClose", 254, 318, 100, 28);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 355, 362, 24);
  const int widths[3] = {100, 150, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
  }

  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
  connect(btnTrans, &QPushButton::clicked, this, [this] { btnTransClick(); });
  connect(btnFile, &QPushButton::clicked, this, [this] { btnFileClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [] { RunOsk(); });
  connect(edtUserID, &QLineEdit::returnPressed, this, [this] { edtPW->setFocus(); });
  connect(edtPW, &QLineEdit::returnPressed, this, [this] { btnLoginClick(); });
  edtUserID->installEventFilter(this);
  edtPW->installEventFilter(this);

  // Texts and the logged-out state are set first, then the last recording is offered. The suffix
  // test ignores case, so "lesson.vlt" is taken, while another suffix leaves the field empty.
  FormCreate();
  if (!lastContents.empty() &&
      QFileInfo(QString::fromStdU16String(lastContents)).suffix().toUpper() == QLatin1String("VLT"))
    edtFileName->setText(QString::fromStdU16String(lastContents));
}

// The reader's events call into this window, so the thread must have ended before the members go.
TfrmSendContents::~TfrmSendContents() { StopReader(); }

void TfrmSendContents::FormCreate() {
  setWindowTitle(L(u"Upload", 2200));
  gbLoginInfo->setTitle(L(u"Upload", 2201));
  lblUserID->setText(L(u"Upload", 2202));
  lblPassword->setText(L(u"Upload", 2203));
  btnLogin->setText(L(u"Upload", 2204));
  gbContentsInfo->setTitle(L(u"Upload", 2206));
  lblFileName->setText(L(u"Upload", 2207));
  lblCategory->setText(L(u"Upload", 2208));
  lblTitle->setText(L(u"Upload", 2209));
  lblDesc->setText(L(u"Upload", 2210));
  btnTrans->setText(L(u"Upload", 2211));
  btnClose->setText(L(u"Common", 4));
  chkSaveID->setText(L(u"Upload", 2217));
  StatusPanels[0]->setText(L(u"Upload", 2213));
  // Only the ID is remembered; the password has to be typed for each new window.
  if (FInfo.SaveID) {
    chkSaveID->setChecked(true);
    edtUserID->setText(QString::fromStdU16String(FInfo.SavedID));
  }
  SetLoginControls(true);
  SetContentControls(false);
}

// Shows the text of the given key and returns the button pressed, which only the Cancel question
// looks at.
int TfrmSendContents::Msg(int key, int dlgType, int buttons) {
  // Owned by this window, so that the box stands in front of it.
  return platform::MessageBox(this, Lang(u"Messages", key), u"Veltra",
                              static_cast<std::uint32_t>(dlgType | buttons) | platform::MB_TOPMOST);
}

void TfrmSendContents::SetLoginControls(bool enabled) {
  edtUserID->setEnabled(enabled);
  edtPW->setEnabled(enabled);
}

void TfrmSendContents::SetContentControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{edtFileName, btnFile, cbCategory, edtTitle, edtDesc, btnTrans})
    w->setEnabled(enabled);
}

// Ends the reader and returns only when its thread has finished, so the window can be destroyed or
// a new reader started afterwards. The generation goes up even without a reader. Waiting here
// cannot deadlock on the events, because the reader queues them and does not wait for them to run.
void TfrmSendContents::StopReader() {
  ++FGeneration;
  if (!FReader) return;
  FReader->Logout();
  FReader->wait();
  FReader.reset();
}

void TfrmSendContents::btnLoginClick() {
  // While connected, the same button logs out. This only asks: the generation stays as it is, so
  // the reader's Disconnected event still arrives and resets the window.
  if (btnLogin->property("Tag").toInt() == 1) {
    if (FReader) FReader->Logout();
    return;
  }
  if (FInfo.ServerIP.empty() || FInfo.ServerPort <= 0 || FInfo.ServerPort > 65535) {
    Msg(160, kError, kOk);
    return;
  }
  if (edtUserID->text().isEmpty() || edtPW->text().isEmpty()) {
    Msg(164, kError, kOk);
    return;
  }
  // ID and password travel as one text, so "ann" and "pw" become "ann;pw", 6 units. The limit of
  // 254 applies to the joined text.
  const std::u16string login = (edtUserID->text() + QLatin1Char(';') + edtPW->text()).toStdU16String();
  if (login.size() > kUploadMaxTextUnits) {
    Msg(283, kError, kOk);
    return;
  }
  // The reader of an earlier login has stopped using the window before a
  // new one starts.
  StopReader();
  // Events still queued from an earlier reader are not this login's.
  const int generation = FGeneration;
  // Wraps a handler so that it runs only for the login it was made for. If this login has
  // generation 3 and StopReader later makes it 4, its events still in the queue do nothing.
  auto mine = [this, generation](auto f) {
    return [this, generation, f](auto&&... args) {
      if (generation == FGeneration) f(std::forward<decltype(args)>(args)...);
    };
  };
  TSendFile::TEvents events;
  events.Connected = mine([this](bool ok) {
    btnLogin->setEnabled(true);
    if (ok)
      TCPClientConnected();
    else
      Msg(161, kError, kOk);
  });
  events.Disconnected = mine([this] { TCPClientDisconnected(); });
  events.Welcome = mine([this](const std::u16string& name) {
    // Ids and items are cleared together, because btnTransClick uses the index in the box as the
    // index in CategoryIDList.
    CategoryIDList.clear();
    cbCategory->clear();
    QString welcome = L(u"Upload", 2218);
    welcome.replace(QStringLiteral("%s"), QString::fromStdU16String(name));
    setWindowTitle(L(u"Upload", 2200) + QStringLiteral(" - ") + welcome);
  });
  events.LoginRefused = mine([this] { Handle_WM_LOGIN_FAILURE(); });
  events.ClearSubjects = mine([this] {
    CategoryIDList.clear();
    cbCategory->clear();
    cbCategory->setCurrentIndex(-1);
  });
  events.AddSubject = mine([this](const std::u16string& id, const std::u16string& name) {
    // A subject is only ever chosen by the teacher.
    const int chosen = cbCategory->currentIndex();
    CategoryIDList.push_back(id);
    cbCategory->addItem(QString::fromStdU16String(name));
    // Adding the first item to an empty combo box selects it. Putting the old index back keeps -1,
    // so btnTransClick still asks for a choice.
    cbCategory->setCurrentIndex(chosen);
  });
  events.WorkBegin = mine([this](std::int64_t total) { TCPClientWorkBegin(total); });
  events.Work = mine([this](std::int64_t done) { TCPClientWork(done); });
  events.WorkEnd = mine([this] { TCPClientWorkEnd(); });
  events.Done = mine([this] { Handle_WM_SENDFILE_DONE(); });
  events.Failed = mine([this](TUploadFailure why) { UploadFailed(why); });
  FReader = std::make_unique<TSendFile>(QString::fromStdU16String(FInfo.ServerIP).trimmed().toStdString(),
                                        static_cast<std::uint16_t>(FInfo.ServerPort), login, FTimeouts,
                                        std::move(events), this);
  // The connect runs on the reader; the window stays usable meanwhile.
  btnLogin->setEnabled(false);
  FReader->start();
}

// Checks subject, file, size and text length in that order, and the first failure ends the click
// with its message. Success only queues the request: the controls change when the server answers
// and WorkBegin arrives.
void TfrmSendContents::btnTransClick() {
  PrevWorkCount = 0;
  if (!FConnected || !FReader) return;
  const int subject = cbCategory->currentIndex();
  // No choice gives index -1. The upper check keeps the lookup in CategoryIDList inside the list.
  if (subject < 0 || subject >= static_cast<int>(CategoryIDList.size())) {
    Msg(284, kError, kOk);
    return;
  }
  const std::optional<std::filesystem::path> named = FileOfName(edtFileName->text());
  const std::filesystem::path file = named.value_or(std::filesystem::path());
  // The overloads with an error code report failure without throwing. A missing file, a folder or
  // a failing size query all end at the same message, and so does a name that FileOfName turned
  // down.
  std::error_code ec;
  const bool regular = named && std::filesystem::is_regular_file(file, ec);
  const auto size = regular ? std::filesystem::file_size(file, ec) : 0;
  if (!regular || ec) {
    Msg(282, kError, kOk);
    return;
  }
  // The size travels as a signed 32-bit value, so 2147483647 bytes is the largest file that can be
  // announced.
  if (static_cast<std::int64_t>(size) > kUploadMaxFileSize) {
    Msg(285, kError, kOk);
    return;
  }
  const std::u16string info =
      FileInfoText(QString::fromStdString(file.filename().string()).toStdU16String(), CategoryIDList[static_cast<std::size_t>(subject)],
                   edtTitle->text().toStdU16String(), edtDesc->text().toStdU16String());
  if (info.size() > kUploadMaxTextUnits) {
    Msg(283, kError, kOk);
    return;
  }
  FReader->Transmit(file, static_cast<std::int64_t>(size), info);
}

void TfrmSendContents::btnFileClick() {
  platform::TFileDialogOptions options;
  options.Filter = u"Veltra Contents File|*.vlt";
  // A cancelled file dialog returns nothing, and the name already in the field stays.
  if (const auto chosen = platform::FileDialog(this, options)) edtFileName->setText(QString::fromStdU16String(*chosen));
}

// Acts as Cancel while a file is being sent and as Close otherwise. Any answer but Yes lets the
// upload go on.
void TfrmSendContents::btnCloseClick() {
  if (btnClose->property("Tag").toInt() == 1) {
    if (Msg(170, kQuestion, kYesNo) != kYes) return;
    TCPClientWorkEnd();
    // Closing the connection ends the write; the server sees the link end.
    StopReader();
    // StopReader has silenced the reader's own Disconnected event, so the reset is done here. It
    // must come before close(), because closeEvent refuses while bSending is set.
    TCPClientDisconnected();
    close();
    return;
  }
  StopReader();
  close();
}

// Runs when the connection stands, which is before the server has accepted the login. The login
// fields are locked so that they keep showing what was sent.
void TfrmSendContents::TCPClientConnected() {
  FConnected = true;
  SetLoginControls(false);
  SetContentControls(true);
  btnLogin->setText(L(u"Upload", 2205));
  btnLogin->setProperty("Tag", 1);
  StatusPanels[0]->setText(L(u"Upload", 2212));
}

// Brings back the logged-out state from any stage, including a broken upload: both Tags return to
// 0, the timer stops and bSending is cleared so that the window can close. It is called by the
// reader's event and directly after a confirmed Cancel.
void TfrmSendContents::TCPClientDisconnected() {
  FConnected = false;
  SetLoginControls(true);
  SetContentControls(false);
  btnLogin->setEnabled(true);
  btnLogin->setText(L(u"Upload", 2204));
  btnLogin->setProperty("Tag", 0);
  btnClose->setEnabled(true);
  btnClose->setText(L(u"Common", 4));
  btnClose->setProperty("Tag", 0);
  StatusPanels[0]->setText(L(u"Upload", 2213));
  StatusPanels[1]->clear();
  StatusPanels[2]->clear();
  Timer1.stop();
  bSending = false;
  setWindowTitle(L(u"Upload", 2200));
}

// Starts the sending state once the server has asked for the file. The counters are zeroed before
// the timer starts, so that its first tick measures this file only. btnLogin is disabled because a
// click would log out in the middle of the file.
void TfrmSendContents::TCPClientWorkBegin(std::int64_t total) {
  MaxValue = total;
  PrevWorkCount = 0;
  SendCount = 0;
  ProgressBar->setValue(0);
  ProgressBar->move(ProgressBar->x(), kShownTop);
  StatusPanels[1]->clear();
  StatusPanels[2]->clear();
  Timer1.start();
  SetLoginControls(false);
  SetContentControls(false);
  btnClose->setText(L(u"Common", 2));
  btnClose->setProperty("Tag", 1);
  btnLogin->setEnabled(false);
  StatusPanels[0]->setText(L(u"Upload", 2214));
  // From here done and closeEvent refuse to close until a receipt, a failure or a disconnect
  // clears the flag.
  bSending = true;
}

void TfrmSendContents::TCPClientWork(std::int64_t done) {
  if (!FConnected) return;
  // Rounded to whole percent: 250000 of 1000000 bytes gives 25. An empty file has MaxValue 0 and
  // must not be divided by.
  if (MaxValue > 0) ProgressBar->setValue(static_cast<int>(std::llround(100.0 * double(done) / double(MaxValue))));
  PrevWorkCount = done;
  // Counts progress reports, not bytes; Timer1Timer multiplies the count by the piece size.
  ++SendCount;
}

// Also runs when the write failed or was cancelled, so 100 does not mean success. The window stays
// in the sending state until the receipt, a failure or a disconnect is handled.
void TfrmSendContents::TCPClientWorkEnd() {
  ProgressBar->setValue(100);
  Timer1.stop();
}

// Estimates the speed from the reports of the last second, each counted as one full piece. At
// 500000 bytes a second with 10000000 left it shows 500.00 KB/s and 00:00:20. A second without
// reports leaves the old figures standing and avoids a division by zero.
void TfrmSendContents::Timer1Timer() {
  if (!FConnected) return;
  const std::int64_t speed = platform::TTcpClient::PieceSize * SendCount;
  SendCount = 0;
  if (speed <= 0) return;
  // The remainder keeps the time below 24 hours, so the hours stay at two digits. 3725 seconds are
  // shown as 01:02:05.
  const std::int64_t remaining = std::llround(double(MaxValue - PrevWorkCount) / double(speed)) % 86400;
  StatusPanels[1]->setText(L(u"Upload", 2215) + QString::asprintf(": %.2f KB/s", double(speed) / 1000.0));
  StatusPanels[2]->setText(L(u"Upload", 2216) + QString::asprintf(": %.2d:%.2d:%.2d", int(remaining / 3600),
                                                                   int(remaining % 3600 / 60), int(remaining % 60)));
}

// The server has confirmed the file. The link stays open, so the content fields are enabled for
// another one. The state is reset before the message, so the window is already usable when the box
// appears.
void TfrmSendContents::Handle_WM_SENDFILE_DONE() {
  StatusPanels[1]->clear();
  StatusPanels[2]->clear();
  ProgressBar->move(ProgressBar->x(), kParkedTop);
  SetLoginControls(false);
  SetContentControls(true);
  btnClose->setEnabled(true);
  btnClose->setProperty("Tag", 0);
  btnClose->setText(L(u"Common", 4));
  btnLogin->setEnabled(true);
  StatusPanels[0]->setText(L(u"Upload", 2212));
  bSending = false;
  Msg(162, kInformation, kOk);
}

// Only tells the teacher; the reader posts Disconnected right after the refusal, and that resets
// the controls.
void TfrmSendContents::Handle_WM_LOGIN_FAILURE() { Msg(163, kError, kOk); }

// Failed is posted ahead of Disconnected, so FConnected can still be true for a lost link. The
// controls enabled here are then locked again when Disconnected is handled.
void TfrmSendContents::UploadFailed(TUploadFailure why) {
  ProgressBar->move(ProgressBar->x(), kParkedTop);
  if (FConnected) {
    // The link may stay (an unreadable file): the window is ready again.
    SetContentControls(true);
    btnClose->setProperty("Tag", 0);
    btnClose->setText(L(u"Common", 4));
    btnLogin->setEnabled(true);
    StatusPanels[0]->setText(L(u"Upload", 2212));
    bSending = false;
  }
  switch (why) {
    case TUploadFailure::Unreadable:
      Msg(282, kError, kOk);
      break;
    case TUploadFailure::LinkLost:
      Msg(280, kError, kOk);
      break;
    case TUploadFailure::NotConfirmed:
      Msg(281, kError, kOk);
      break;
    case TUploadFailure::PacketCut:
      Msg(290, kError, kOk);
      break;
  }
}

// Runs its steps once, however the window is closed: closing a QDialog can lead through both
// closeEvent and done. Unticking chkSaveID also erases the ID remembered before.
void TfrmSendContents::FormClose() {
  if (FClosed) return;
  FClosed = true;
  if (IsOskRunning()) CloseOsk();
  StopReader();
  FInfo.SaveID = chkSaveID->isChecked();
  FInfo.SavedID = FInfo.SaveID ? edtUserID->text().toStdU16String() : std::u16string();
}

// Escape arrives here through QDialog's reject, without a closeEvent first, so the sending check
// is needed in both places.
void TfrmSendContents::done(int result) {
  // The window stays while a file is written; Cancel stops the write first.
  if (bSending) return;
  FormClose();
  QDialog::done(result);
}

void TfrmSendContents::closeEvent(QCloseEvent* event) {
  if (bSending) {
    event->ignore();
    return;
  }
  FormClose();
  QDialog::closeEvent(event);
}

bool TfrmSendContents::eventFilter(QObject* watched, QEvent* event) {
  // Entering the ID or password field opens the on-screen keyboard unless it is running. The event
  // is then passed on, so the field still gets its focus.
  if (event->type() == QEvent::FocusIn && (watched == edtUserID || watched == edtPW) && !IsOskRunning()) RunOsk();
  return QDialog::eventFilter(watched, event);
}

}  // namespace veltra
