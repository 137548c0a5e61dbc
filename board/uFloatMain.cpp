#include "board/canvas/FloatWindows.h"
#include "board/uFloatMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPixmap>
#include <QWindow>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "board/multiuser/MultiUser.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "platform/Resources.h"
#include "platform/Screens.h"
#include "platform/WindowOrder.h"
#include "shared/BitmapRgn.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kDiscSize = 71;
constexpr int kLanguageKorean = 1042;

// The rim buttons: name, place, pictures and hint.
struct TRimButton {
  TEzRgnBtn* TfrmFloatMain::*Button;
  const char* Name;
  int Left, Top;
  std::u16string_view Idle, Down, Disabled;
  int HintKey;
};

constexpr TRimButton kRimButtons[] = {
    {&TfrmFloatMain::btnColor, "btnColor", 11, 30, u"f_color", u"f_color_down", u"", 970},
    {&TfrmFloatMain::btnPenMode, "btnPenMode", 41, 8, u"f_mode", u"f_mode_down", u"", 971},
    {&TfrmFloatMain::btnFigure, "btnFigure", 93, 8, u"f_figure", u"f_figure_down", u"", 965},
    {&TfrmFloatMain::btnNote, "btnNote", 121, 30, u"f_note", u"f_note_down", u"", 966},
    {&TfrmFloatMain::btnNext, "btnNext", 129, 80, u"f_next", u"f_next_down", u"f_next_disable", 935},
    {&TfrmFloatMain::btnZoom, "btnZoom", 107, 114, u"f_zoom", u"f_zoom_down", u"f_zoom_disable", 967},
    {&TfrmFloatMain::btnRec, "btnRec", 66, 131, u"f_rec", u"f_rec_down", u"f_rec_disable", 968},
    {&TfrmFloatMain::btnEraser, "btnEraser", 22, 113, u"f_eraser", u"f_eraser_down", u"", 969},
    {&TfrmFloatMain::btnPrev, "btnPrev", 10, 80, u"f_prev", u"f_prev_down", u"f_prev_disable", 934},
};

// The language items: the language's own name and the id the board stores.
struct TLanguageItem {
  const char* Name;
  int Id;
  const char* Caption;  // UTF-8
};

constexpr TLanguageItem kLanguageItems[] = {
    {"mnuKOR", 1042, "한국어"},    {"mnuENU", 1033, "English"},    {"mnuJPN", 1041, "日本語"},
    {"mnuFRA", 1036, "français"},  {"mnuDEU", 1031, "Deutsch"},    {"mnuITA", 1040, "italiano"},
    {"mnuPTB", 1046, "português"}, {"mnuCHI", 2052, "简体中文 "},  {"mnuESN", 3082, "español"},
    {"mnuRUS", 1049, "русский"},   {"mnuDAN", 1030, "dansk"},      {"mnuIND", 1057, "Indonesia"},
    {"mnuBGR", 1026, "български"}, {"mnuPLK", 1045, "polski"},     {"mnuFAR", 1065, "فارسی"},
    {"mnuLTH", 1063, "Lietuvos"},  {"mnuMNN", 1104, "Монгол"},     {"mnuVIT", 1066, "Việt"},
    {"mnuCHT", 1028, "繁體中文 "}, {"mnuSVE", 1053, "Svenska"},    {"mnuNON", 2068, "Norsk"},
    {"mnuFIN", 1035, "Suomi"},     {"mnuCSY", 1029, "čeština"},    {"mnuARA", 1025, "العربية"},
    {"mnuROM", 1048, "român"},     {"mnuNLD", 1043, "Nederlands"},
};

QAction* Item(QMenu* menu, const char* name) {
  QAction* a = menu->addAction(QString());
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QAction* Separator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QAction* SubMenu(QMenu* menu, QMenu* sub, const char* name) {
  QAction* a = menu->addMenu(sub);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QImage Picture(std::u16string_view name) {
  return platform::LoadPngResource(name);
}

// The board's ring of that kind; none without a board. The rings belong to
// the board and go with it.
template <class TRing>
TRing* Ring(std::unique_ptr<TRing> TFloatWindows::*ring) {
  return frmCanvas ? (frmCanvas->Floats().*ring).get() : nullptr;
}

}  // namespace

TfrmFloatMain::TfrmFloatMain(QWidget* owner)
    : TToolForm(u"TfrmFloatMain", owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmFloatMain");
  setFixedSize(kWidth, kHeight);
  // The disc is seldom the active window (a click hands the focus back to
  // the board or to a ring): its hints show whichever window is active.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  SetFormFont(this);
  tmrBtn.SetEnabled(false);
  tmrBtn.SetInterval(kLongPressMs);
  tmrBtn.SetOnTimer([this] { tmrBtnTimer(); });

  // The window is only the disc: every pixel of the picture's corner colour
  // is cut away, so no compositor is needed for the round shape.
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  const QImage background = Picture(u"floatmenu_bg");
  Image1->setGeometry(0, 0, kWidth, kHeight);
  if (!background.isNull()) {
    Image1->setPixmap(QPixmap::fromImage(background));
    Image1->resize(background.size());
  }
  SetWindowRegion(*this, CreateRegionFromBitmap(background));

  CreateMenu();
  LoadMenuCaptions();
  N8->setVisible(true);
  mnuSendFile->setVisible(true);

  // The centre disc lies under the rim buttons: where their faces reach
  // over its frame, the click is theirs.
  imgMain = new QLabel(this);
  imgMain->setObjectName("imgMain");
  imgMain->setAlignment(Qt::AlignCenter);
  imgMain->setGeometry((kWidth - kDiscSize) / 2 + 1, (kHeight - kDiscSize) / 2, kDiscSize, kDiscSize);
  if (const QImage pen = Picture(u"f_s_m_pen"); !pen.isNull()) imgMain->setPixmap(QPixmap::fromImage(pen));
  imgMain->installEventFilter(this);

  btnPenMode = new TEzRgnBtn(this);
  btnFigure = new TEzRgnBtn(this);
  btnNote = new TEzRgnBtn(this);
  btnNext = new TEzRgnBtn(this);
  btnZoom = new TEzRgnBtn(this);
  btnRec = new TEzRgnBtn(this);
  btnEraser = new TEzRgnBtn(this);
  btnPrev = new TEzRgnBtn(this);
  btnColor = new TEzRgnBtn(this);
  DressRimButtons();
  LoadHint();

  // Arabic and Farsi read the menu right to left. Each sub-menu is a
  // window of its own and takes the direction separately.
  const Qt::LayoutDirection direction =
      LanguageID == 1025 || LanguageID == 1065 ? Qt::RightToLeft : Qt::LeftToRight;
  for (QMenu* menu : {mnuMenu, FToolsMenu, FPositionMenu, FMultiUserMenu, FLanguageMenu})
    menu->setLayoutDirection(direction);

  // A first click on the mode, figure or eraser button before any choice
  // in their rings selects objects, the free pen and the object eraser;
  // erase-all is never what a rim click starts.
  btnPenMode->Tag = 1;
  btnFigure->Tag = 1;
  btnEraser->Tag = 2;
  btnZoom->Tag = 7;
  if (TfrmFloatZoom* zoom = Ring(&TFloatWindows::FloatZoom)) zoom->btnZoom100->SetDown(true);
  // A ring overlaps the disc's rim: the disc stays in front of every ring,
  // so that none hides its buttons, also while a dialog took the disc out
  // of the top band.
  for (TToolForm* ring : {static_cast<TToolForm*>(Ring(&TFloatWindows::FloatColor)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatPen)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatFigure)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatEraser)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatNote)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatRec)),
                          static_cast<TToolForm*>(Ring(&TFloatWindows::FloatZoom))})
    platform::KeepInFront(this, ring);
  EnableZoomButton();
}

TfrmFloatMain::~TfrmFloatMain() {
  if (frmFloatMain == this) frmFloatMain = nullptr;
}

void TfrmFloatMain::CreateMenu() {
  mnuMenu = new QMenu(this);
  mnuMenu->setObjectName("mnuMenu");
  FToolsMenu = new QMenu(mnuMenu);
  FPositionMenu = new QMenu(mnuMenu);
  FMultiUserMenu = new QMenu(mnuMenu);
  FLanguageMenu = new QMenu(mnuMenu);

  mnuNew = Item(mnuMenu, "mnuNew");
  mnuOpen = Item(mnuMenu, "mnuOpen");
  mnuSave = Item(mnuMenu, "mnuSave");
  mnuSaveas = Item(mnuMenu, "mnuSaveas");
  N11 = Separator(mnuMenu, "N11");
  mnuSaveNote = Item(mnuMenu, "mnuSaveNote");
  mnuPrintNote = Item(mnuMenu, "mnuPrintNote");
  N7 = Separator(mnuMenu, "N7");
  mnuTools = SubMenu(mnuMenu, FToolsMenu, "mnuTools");
  mnuVk = Item(FToolsMenu, "mnuVk");
  mnuSpotlight = Item(FToolsMenu, "mnuSpotlight");
  imerClock1 = Item(FToolsMenu, "imerClock1");
  imerClock1->setVisible(false);
  mnuWarpScreen = Item(FToolsMenu, "mnuWarpScreen");
  mnuPosition = SubMenu(mnuMenu, FPositionMenu, "mnuPosition");
  mnuLeft = Item(FPositionMenu, "mnuLeft");
  mnuRight = Item(FPositionMenu, "mnuRight");
  mnuTop = Item(FPositionMenu, "mnuTop");
  mnuBottom = Item(FPositionMenu, "mnuBottom");
  N12 = Separator(FPositionMenu, "N12");
  mnuFloating = Item(FPositionMenu, "mnuFloating");
  mnuMultiUser = SubMenu(mnuMenu, FMultiUserMenu, "mnuMultiUser");
  mnuMultiUser2 = Item(FMultiUserMenu, "mnuMultiUser2");
  mnuMultiUser3 = Item(FMultiUserMenu, "mnuMultiUser3");
  mnuMultiUser4 = Item(FMultiUserMenu, "mnuMultiUser4");
  mnuMultiUser2->setData(2);
  mnuMultiUser3->setData(3);
  mnuMultiUser4->setData(4);
  mnuGesture = Item(mnuMenu, "mnuGesture");
  mnuGesture->setCheckable(true);
  N8 = Separator(mnuMenu, "N8");
  mnuSendFile = Item(mnuMenu, "mnuSendFile");
  N2 = Separator(mnuMenu, "N2");
  mnuConfig = Item(mnuMenu, "mnuConfig");
  mnuLanguage = SubMenu(mnuMenu, FLanguageMenu, "mnuLanguage");
  N1 = Separator(mnuMenu, "N1");
  mnuClose = Item(mnuMenu, "mnuClose");

  // One language is chosen at a time, Dutch included.
  FLanguageGroup = new QActionGroup(this);
  FLanguageGroup->setExclusive(true);
  for (const TLanguageItem& language : kLanguageItems) {
    QAction* item = Item(FLanguageMenu, language.Name);
    item->setText(QString::fromUtf8(language.Caption));
    item->setData(language.Id);
    item->setCheckable(true);
    item->setChecked(language.Id == LanguageID);
    FLanguageGroup->addAction(item);
    LanguageItems.push_back(item);
    connect(item, &QAction::triggered, this, [this, item] { mnuLanguageClick(item); });
  }

  struct TIcon {
    QAction* Item;
    std::u16string_view Picture;
  };
  for (const TIcon& icon :
       {TIcon{mnuNew, u"fm_icon_new"}, TIcon{mnuOpen, u"fm_icon_open"}, TIcon{mnuSave, u"fm_icon_save"},
        TIcon{mnuSaveas, u"fm_icon_saveas"}, TIcon{mnuSaveNote, u"fm_icon_savenote"},
        TIcon{mnuPrintNote, u"fm_icon_print"}, TIcon{mnuTools, u"fm_icon_tools"},
        TIcon{mnuPosition, u"fm_icon_position"}, TIcon{mnuMultiUser, u"fm_icon_multiuser"},
        TIcon{mnuSendFile, u"fm_icon_upload"}, TIcon{mnuConfig, u"fm_icon_config"},
        TIcon{mnuLanguage, u"fm_icon_language"}, TIcon{mnuClose, u"fm_icon_close"}})
    if (const QImage picture = Picture(icon.Picture); !picture.isNull())
      icon.Item->setIcon(QIcon(QPixmap::fromImage(picture)));

  auto forward = [this](QAction* item, void (TfrmCanvas::*handler)()) {
    connect(item, &QAction::triggered, this, [handler] {
      if (frmCanvas) (frmCanvas->*handler)();
    });
  };
  forward(mnuNew, &TfrmCanvas::mnuNewClick);
  forward(mnuOpen, &TfrmCanvas::mnuOpenClick);
  connect(mnuSave, &QAction::triggered, this, [] {
    // A failed save has told the user already.
    if (frmCanvas) static_cast<void>(frmCanvas->mnuSaveClick());
  });
  forward(mnuSaveas, &TfrmCanvas::mnuSaveasClick);
  forward(mnuSaveNote, &TfrmCanvas::mnuSaveNoteClick);
  forward(mnuPrintNote, &TfrmCanvas::mnuPrintNoteClick);
  forward(mnuVk, &TfrmCanvas::mnuVkClick);
  forward(mnuSpotlight, &TfrmCanvas::mnuSpotlightClick);
  forward(mnuWarpScreen, &TfrmCanvas::mnuWarpScreenClick);
  forward(mnuConfig, &TfrmCanvas::mnuConfigClick);
  forward(mnuLeft, &TfrmCanvas::mnuLeftClick);
  forward(mnuRight, &TfrmCanvas::mnuRightClick);
  forward(mnuTop, &TfrmCanvas::mnuTopClick);
  forward(mnuBottom, &TfrmCanvas::mnuBottomClick);
  connect(mnuGesture, &QAction::triggered, this, [this] {
    // The board's item is the setting; both show the same mark.
    if (frmCanvas) frmCanvas->Menus().mnuGesture->setChecked(mnuGesture->isChecked());
  });
  for (QAction* item : {mnuMultiUser2, mnuMultiUser3, mnuMultiUser4})
    connect(item, &QAction::triggered, this, [item] {
      if (frmCanvas) frmCanvas->MultiUser().mnuMultiUser2Click(item);
    });
  connect(mnuClose, &QAction::triggered, this, [this] { mnuCloseClick(); });
  forward(mnuSendFile, &TfrmCanvas::mnuSendFileClick);
}

void TfrmFloatMain::LoadMenuCaptions() {
  struct TCaption {
    QAction* Item;
    int Key;
  };
  for (const TCaption& c :
       {TCaption{mnuNew, 800},         TCaption{mnuOpen, 801},       TCaption{mnuSave, 802},
        TCaption{mnuSaveas, 803},      TCaption{mnuSaveNote, 804},   TCaption{mnuPrintNote, 805},
        TCaption{mnuTools, 806},       TCaption{mnuVk, 8062},        TCaption{mnuSpotlight, 8061},
        TCaption{mnuWarpScreen, 8063}, TCaption{mnuPosition, 807},   TCaption{mnuLeft, 8071},
        TCaption{mnuRight, 8072},      TCaption{mnuTop, 8073},       TCaption{mnuBottom, 8074},
        TCaption{mnuFloating, 8075},   TCaption{mnuMultiUser, 813},  TCaption{mnuMultiUser2, 814},
        TCaption{mnuMultiUser3, 815},  TCaption{mnuMultiUser4, 816}, TCaption{mnuGesture, 818},
        TCaption{mnuSendFile, 812},    TCaption{mnuConfig, 810},     TCaption{mnuLanguage, 817},
        TCaption{mnuClose, 811}})
    c.Item->setText(QString::fromStdU16String(Lang(u"Menu", c.Key)));
}

void TfrmFloatMain::DressRimButtons() {
  for (const TRimButton& r : kRimButtons) {
    TEzRgnBtn* b = this->*r.Button;
    b->setObjectName(QString::fromLatin1(r.Name));
    // The pictures load onto a button that draws their corner colour
    // transparent; only then is its window cut to the idle picture.
    b->SetPaintMode(TPaintMode::pmTransparent);
    const QImage down = Picture(r.Down);
    b->SetPicIdle(Picture(r.Idle));
    b->SetPicDown(down);
    if (!r.Disabled.empty()) b->SetPicDsbld(Picture(r.Disabled));
    b->SetPicUp(down);
    b->move(r.Left, r.Top);
    b->SetPaintMode(TPaintMode::pmCrop);
    b->update();
  }
  btnColor->OnClick = [this](TEzRgnBtn*) { btnColorClick(); };
  btnPenMode->OnClick = [this](TEzRgnBtn*) { btnPenModeClick(); };
  btnFigure->OnClick = [this](TEzRgnBtn*) { btnFigureClick(); };
  btnNote->OnClick = [this](TEzRgnBtn*) { btnNoteClick(); };
  btnRec->OnClick = [this](TEzRgnBtn*) { btnRecClick(); };
  btnZoom->OnClick = [this](TEzRgnBtn*) { btnZoomClick(); };
  btnEraser->OnClick = [this](TEzRgnBtn*) { btnEraserClick(); };
  // The page buttons act on the release of the left button, as the tool
  // bar's page buttons do; a disabled one (no page that way) does nothing.
  btnPrev->OnMouseUp = [this](TEzRgnBtn* b, QMouseEvent*) {
    if (b->Enabled()) btnPrevMouseUp();
  };
  btnNext->OnMouseUp = [this](TEzRgnBtn* b, QMouseEvent*) {
    if (b->Enabled()) btnNextMouseUp();
  };
}

void TfrmFloatMain::LoadHint() {
  for (const TRimButton& r : kRimButtons)
    (this->*r.Button)->setToolTip(QString::fromStdU16String(Lang(u"Hint", r.HintKey)));
}

void TfrmFloatMain::EnableZoomButton() {
  btnZoom->SetEnabled(frmCanvas && frmCanvas->Hooks.SetZoom);
}

// ---------------------------------------------------------------- rim buttons

QPoint TfrmFloatMain::RingPlace(const QWidget& ring, QPoint corner) const {
  const QRect around(corner - QPoint(FormSpace, FormSpace), ring.size());
  const QRect disc(corner, size());
  return platform::KeptInside(around, platform::ScreenAreaAt(disc.center())).topLeft();
}

void TfrmFloatMain::OpenRing(TToolForm* ring) {
  if (!ring) return;
  // A ring that would reach past an edge of the screen takes the disc with
  // it as it steps in: it stays round the disc, where the disc hides none
  // of its buttons, and the disc keeps the new place.
  const QRect around(pos() - QPoint(FormSpace, FormSpace), ring->size());
  const QRect fits = platform::KeptInside(around, platform::ScreenAreaAt(geometry().center()));
  if (fits != around) move(pos() + (fits.topLeft() - around.topLeft()));
  ring->move(RingPlace(*ring, pos()));
  ring->show();
  ring->raise();
}

void TfrmFloatMain::ActivateAgain() {
  raise();
  // Asked of the window system even while this window still counts as the
  // active one: the ring just shown takes the activation a moment later.
  if (QWindow* window = windowHandle())
    window->requestActivate();
  else
    activateWindow();
}

void TfrmFloatMain::btnColorClick() {
  if (isDrawing()) return;
  OpenRing(Ring(&TFloatWindows::FloatColor));
  ActivateAgain();
}

void TfrmFloatMain::btnPenModeClick() {
  if (isDrawing() || !frmCanvas) return;
  int kind = btnPenMode->Tag;
  // Only drawn pages (plain paper and blackboard) can be moved as a whole;
  // under Korean the move-page button keeps the state it has.
  TfrmFloatPen* pen = Ring(&TFloatWindows::FloatPen);
  if (LanguageID != kLanguageKorean && pen) {
    const int index = frmCanvas->CurrNote() - 1;
    bool movable = false;
    if (index >= 0 && index < static_cast<int>(NoteFileList.size()) && !NoteFileList[index].empty()) {
      const char16_t first = NoteFileList[index].front();
      movable = first == u'd' || first == u'w';
    }
    pen->btnMoveAll->setEnabled(movable);
  }
  if (pen && !pen->btnMoveAll->isEnabled()) kind = 1;
  OpenRing(pen);
  frmCanvas->SetSelect(kind);
  btnPenMode->Tag = kind;
  ActivateAgain();
}

void TfrmFloatMain::btnFigureClick() {
  if (isDrawing() || !frmCanvas) return;
  OpenRing(Ring(&TFloatWindows::FloatFigure));
  frmCanvas->ChangePenKind(btnFigure->Tag);
  ActivateAgain();
}

void TfrmFloatMain::btnNoteClick() {
  if (isDrawing()) return;
  TfrmFloatNote* note = Ring(&TFloatWindows::FloatNote);
  OpenRing(note);
  if (note)
    for (TPngImageButton* b : {note->btnNoteList, note->btnLoadImage, note->btnOffice}) b->SetDown(false);
  ActivateAgain();
}

void TfrmFloatMain::btnRecClick() {
  if (isDrawing()) return;
  OpenRing(Ring(&TFloatWindows::FloatRec));
  ActivateAgain();
}

void TfrmFloatMain::btnZoomClick() {
  if (isDrawing() || !frmCanvas || !frmCanvas->Hooks.SetZoom) return;
  OpenRing(Ring(&TFloatWindows::FloatZoom));
  if (btnZoom->Tag == 3) frmCanvas->Hooks.SetZoom(3);
  ActivateAgain();
}

void TfrmFloatMain::btnEraserClick() {
  if (isDrawing() || !frmCanvas) return;
  OpenRing(Ring(&TFloatWindows::FloatEraser));
  frmCanvas->ChangeEraser(btnEraser->Tag);
  ActivateAgain();
}

void TfrmFloatMain::btnPrevMouseUp() {
  if (isDrawing() || !frmCanvas) return;
  frmCanvas->btnPrevMouseUp();
}

void TfrmFloatMain::btnNextMouseUp() {
  if (isDrawing() || !frmCanvas) return;
  frmCanvas->btnNextMouseUp();
}

// ---------------------------------------------------------------- the disc

namespace {

// A press or move that a touch screen made rather than the mouse.
bool FromTouch(const QMouseEvent* event) {
  return event->source() != Qt::MouseEventNotSynthesized ||
         (event->pointingDevice() &&
          event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen);
}

}  // namespace

bool TfrmFloatMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgMain) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        imgMainMouseDown(static_cast<QMouseEvent*>(event));
        return true;
      case QEvent::MouseMove:
        imgMainMouseMove(static_cast<QMouseEvent*>(event));
        return true;
      case QEvent::MouseButtonRelease:
        imgMainMouseUp(static_cast<QMouseEvent*>(event));
        return true;
      default:
        break;
    }
  }
  return TToolForm::eventFilter(watched, event);
}

void TfrmFloatMain::imgMainMouseDown(QMouseEvent* event) {
  const bool touch = FromTouch(event);
  if (event->button() == Qt::LeftButton && !touch) {
    DownPos = event->position().toPoint();
    FDragPointerStart = event->globalPosition().toPoint();
    FSystemMoveAsked = false;
    bImgClick = false;
    tmrBtn.SetEnabled(true);
  } else if (event->button() == Qt::RightButton || event->buttons().testFlag(Qt::RightButton)) {
    OpenMenuAtCursor();
  }
}

void TfrmFloatMain::imgMainMouseMove(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (FSystemMoveAsked && event->buttons().testFlag(Qt::LeftButton)) {
    // The window manager took the move but did not take the pointer (some
    // do not, with synthetic or tablet input): follow it here instead.
    FSystemMoveAsked = false;
    FDragging = true;
    FDragWindowStart = pos();
  }
  if (FDragging) {
    move(FDragWindowStart + (global - FDragPointerStart));
    return;
  }
  const bool leftAlone = event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
  if (!leftAlone && !FromTouch(event)) return;
  const QPoint p = event->position().toPoint();
  if (p.x() == DownPos.x() || p.y() == DownPos.y()) return;
  tmrBtn.SetEnabled(false);
  // The window manager moves the window with the pointer until the button
  // is released; where there is none, the window follows the pointer here.
  QWindow* window = windowHandle();
  if (window && window->startSystemMove()) {
    FSystemMoveAsked = true;
    return;
  }
  FDragging = true;
  FDragWindowStart = pos();
  move(FDragWindowStart + (global - FDragPointerStart));
}

void TfrmFloatMain::imgMainMouseUp(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tmrBtn.SetEnabled(false);
  FSystemMoveAsked = false;
  if (FDragging) {
    move(FDragWindowStart + (event->globalPosition().toPoint() - FDragPointerStart));
    FDragging = false;
  }
}

void TfrmFloatMain::tmrBtnTimer() {
  tmrBtn.SetEnabled(false);
  bImgClick = true;
  OpenMenuAtCursor();
}

void TfrmFloatMain::OpenMenuAtCursor() {
  mnuMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------- moving, showing, closing

void TfrmFloatMain::moveEvent(QMoveEvent* event) {
  TToolForm::moveEvent(event);
  FollowMove(event->pos());
}

void TfrmFloatMain::FollowMove(QPoint position) {
  const std::initializer_list<TFloatRing*> rings = {
      Ring(&TFloatWindows::FloatColor),  Ring(&TFloatWindows::FloatPen), Ring(&TFloatWindows::FloatNote),
      Ring(&TFloatWindows::FloatEraser), Ring(&TFloatWindows::FloatRec), Ring(&TFloatWindows::FloatFigure),
      Ring(&TFloatWindows::FloatZoom)};
  for (TFloatRing* ring : rings) {
    if (!ring) continue;
    ring->move(RingPlace(*ring, position));
    // A ring held at a screen edge stays where it is while the disc moves.
    if (ring->isVisible()) ring->FitAroundDisc();
  }
  if (frmCanvas && !frmCanvas->FirstShow) {
    AppInfo.FloatingX = position.x();
    AppInfo.FloatingY = position.y();
  }
}

void TfrmFloatMain::showEvent(QShowEvent* event) {
  TToolForm::showEvent(event);
  EnableZoomButton();
}

void TfrmFloatMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}

void TfrmFloatMain::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (!CloseRequested || !frmCanvas || frmCanvas->ToolPosition() != TToolPosition::fpFloating) return;
  // A running recording is asked about before anything is given up, as the
  // board's own close asks: saved, given up, or kept with the board open.
  CanClose = frmCanvas->ConfirmCloseRecording();
  if (CanClose) CanClose = !ProjectState.Modified || frmCanvas->ConfirmSave(true);
  CloseRequested = false;
  if (CanClose) {
    // The document's fate is settled: the board must not ask about it a
    // second time while it closes.
    ProjectState.Modified = false;
    frmCanvas->close();
  } else {
    CloseRequested = true;
  }
}

// ---------------------------------------------------------------- menu items of their own

void TfrmFloatMain::mnuGestureClick() {
  mnuGesture->trigger();
}

void TfrmFloatMain::mnuLanguageClick(QAction* item) {
  item->setChecked(true);
  if (frmCanvas) frmCanvas->mnuKORClick(item);
}

void TfrmFloatMain::mnuCloseClick() {
  // The board asks its own questions before it closes.
  if (frmCanvas) frmCanvas->close();
}

}  // namespace veltra
