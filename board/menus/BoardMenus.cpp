// The board's main menu (under the logo) and its context menu: their items,
// which command each item runs, their captions, and which items stay
// disabled because the board does not offer their feature.
#include "board/canvas/FloatWindows.h"
#include "board/menus/BoardMenus.h"

#include "board/uCanvas.h"

#include "board/multiuser/MultiUser.h"
#include "board/selection/ObjectCommands.h"
#include "board/spot/SpotCommands.h"

#include "board/uFloatMain.h"
#include "board/uSettings.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <algorithm>

namespace veltra {

namespace {

struct LanguageItem {
  const char* name;
  int id;
};

// The language items of the board's menu, with the language id each stores.
constexpr LanguageItem kLanguageItems[] = {
    {"mnuKOR", 1042}, {"mnuENU", 1033}, {"mnuJPN", 1041}, {"mnuFRA", 1036}, {"mnuDEU", 1031},
    {"mnuITA", 1040}, {"mnuPTB", 1046}, {"mnuCHI", 2052}, {"mnuESN", 3082}, {"mnuRUS", 1049},
    {"mnuDAN", 1030}, {"mnuIND", 1057}, {"mnuBGR", 1026}, {"mnuPLK", 1045}, {"mnuFAR", 1065},
    {"mnuLTH", 1063}, {"mnuMNN", 1104}, {"mnuVIT", 1066}, {"mnuCHT", 1028}, {"mnuSVE", 1053},
    {"mnuNON", 2068}, {"mnuFIN", 1035}, {"mnuCSY", 1029}, {"mnuARA", 1025}, {"mnuROM", 1048},
    {"mnuNLD", 1043}};

QAction* Item(QMenu* menu, const char* name) {
  QAction* a = menu->addAction(QString());
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

TBoardMenus::TBoardMenus(TfrmCanvas& Board) : Board(Board) {}

void TfrmCanvas::mnuKORClick(QAction* item) { FMenus->mnuKORClick(item); }
void TfrmCanvas::mnuVkClick() { FMenus->mnuVkClick(); }

void TBoardMenus::CreateMenus() {
  mnuMain = new QMenu(&Board);
  mnuMain->setObjectName("mnuMain");
  mnuNew = Item(mnuMain, "mnuNew");
  mnuOpen = Item(mnuMain, "mnuOpen");
  mnuSave = Item(mnuMain, "mnuSave");
  mnuSaveas = Item(mnuMain, "mnuSaveas");
  mnuSaveNote = Item(mnuMain, "mnuSaveNote");
  mnuPrintNote = Item(mnuMain, "mnuPrintNote");
  QMenu* tools = mnuMain->addMenu(QString());
  mnuTools = tools->menuAction();
  mnuTools->setObjectName("mnuTools");
  mnuSpotlight = Item(tools, "mnuSpotlight");
  mnuVk = Item(tools, "mnuVk");
  mnuWarpScreen = Item(tools, "mnuWarpScreen");
  QMenu* position = mnuMain->addMenu(QString());
  mnuPosition = position->menuAction();
  mnuPosition->setObjectName("mnuPosition");
  mnuLeft = Item(position, "mnuLeft");
  mnuRight = Item(position, "mnuRight");
  mnuTop = Item(position, "mnuTop");
  mnuBottom = Item(position, "mnuBottom");
  mnuFloating = Item(position, "mnuFloating");
  mnuSwapMode = Item(mnuMain, "mnuSwapMode");
  QMenu* multi = mnuMain->addMenu(QString());
  mnuMultiUser = multi->menuAction();
  mnuMultiUser->setObjectName("mnuMultiUser");
  mnuMultiUser2 = Item(multi, "mnuMultiUser2");
  mnuMultiUser3 = Item(multi, "mnuMultiUser3");
  mnuMultiUser4 = Item(multi, "mnuMultiUser4");
  QMenu* language = mnuMain->addMenu(QString());
  mnuLanguage = language->menuAction();
  mnuLanguage->setObjectName("mnuLanguage");
  for (const auto& item : kLanguageItems) {
    QAction* a = Item(language, item.name);
    a->setCheckable(true);
    a->setData(item.id);
    QObject::connect(a, &QAction::triggered, &Board, [b = &Board, a] { b->mnuKORClick(a); });
    LanguageItems.push_back(a);
  }
  mnuGesture = Item(mnuMain, "mnuGesture");
  mnuGesture->setCheckable(true);
  mnuConfig = Item(mnuMain, "mnuConfig");
  N6 = mnuMain->addSeparator();
  mnuSendFile = Item(mnuMain, "mnuSendFile");
  N8 = mnuMain->addSeparator();
  mnuClose = Item(mnuMain, "mnuClose");
  QObject::connect(mnuClose, &QAction::triggered, &Board, [b = &Board] { b->mnuCloseClick(); });

  mnuPopup = new QMenu(&Board);
  mnuPopup->setObjectName("mnuPopup");
  mnuCut = Item(mnuPopup, "mnuCut");
  mnuCopy = Item(mnuPopup, "mnuCopy");
  mnuPaste = Item(mnuPopup, "mnuPaste");
  mnuPopup->addSeparator();
  mnuDelete = Item(mnuPopup, "mnuDelete");
  mnuPopup->addSeparator();
  mnuSelectAll = Item(mnuPopup, "mnuSelectAll");
  mnuPopup->addSeparator()->setVisible(false);
  mnuBtF = Item(mnuPopup, "mnuBtF");
  mnuBF = Item(mnuPopup, "mnuBF");
  mnuSB = Item(mnuPopup, "mnuSB");
  mnuStB = Item(mnuPopup, "mnuStB");
  mnuPopup->addSeparator();
  mnuGroup = Item(mnuPopup, "mnuGroup");
  mnuUngroup = Item(mnuPopup, "mnuUngroup");
  mnuPopup->addSeparator();
  mnuReset = Item(mnuPopup, "mnuReset");
}

void TBoardMenus::WireMainMenu() {
  TfrmCanvas* b = &Board;
  auto on = [b](QAction* item, auto command) { QObject::connect(item, &QAction::triggered, b, command); };
  on(mnuNew, [b] { b->mnuNewClick(); });
  on(mnuOpen, [b] { b->mnuOpenClick(); });
  on(mnuSave, [b] { b->mnuSaveClick(); });
  on(mnuSaveas, [b] { b->mnuSaveasClick(); });
  on(mnuSaveNote, [b] { b->mnuSaveNoteClick(); });
  on(mnuPrintNote, [b] { b->mnuPrintNoteClick(); });
  on(mnuVk, [b] { b->mnuVkClick(); });
  on(mnuConfig, [b] { b->mnuConfigClick(); });
  on(mnuSendFile, [b] { b->mnuSendFileClick(); });
  // Commands of features the board does not have: shown, but never
  // clickable into nothing.
  for (QAction* item : {mnuSwapMode}) AddUnavailableCommand(item);
  // The Multi User items tell the number of users they start the mode for.
  const std::pair<QAction*, int> users[] = {{mnuMultiUser2, 2}, {mnuMultiUser3, 3}, {mnuMultiUser4, 4}};
  // A plain variable, not a structured binding: the lambda captures it, which
  // clang 14 (the fuzz build's compiler) does not allow of a binding.
  for (const auto& entry : users) {
    QAction* item = entry.first;
    item->setData(entry.second);
    on(item, [b, item] { b->MultiUser().mnuMultiUser2Click(item); });
  }
  // Gesture mode is offered in this menu and the floating one: the teacher
  // turns it on where the menu is, and both items show the same mark.
  on(mnuGesture, [b] { b->mnuGestureClick(); });
  Board.ObjectCommands().WireObjectCommands();
  Board.SpotCommands().WireSpotCommands();
}

void TBoardMenus::AddUnavailableCommand(QAction* item) {
  if (!item) return;
  if (std::find(FUnavailableCommands.begin(), FUnavailableCommands.end(), item) == FUnavailableCommands.end())
    FUnavailableCommands.push_back(item);
  item->setEnabled(false);
}

bool TBoardMenus::CommandAvailable(const QAction* item) const {
  return std::find(FUnavailableCommands.begin(), FUnavailableCommands.end(), item) ==
         FUnavailableCommands.end();
}

void TBoardMenus::SetCommandEnabled(QAction* item, bool Enabled) {
  if (item) item->setEnabled(Enabled && CommandAvailable(item));
}

void TBoardMenus::LoadMenuCaptions() {
  struct Caption {
    QAction* item;
    std::u16string_view section;
    int key;
  };
  const Caption captions[] = {
      {mnuNew, u"Menu", 800},         {mnuOpen, u"Menu", 801},        {mnuSave, u"Menu", 802},
      {mnuSaveas, u"Menu", 803},      {mnuSaveNote, u"Menu", 804},    {mnuPrintNote, u"Menu", 805},
      {mnuTools, u"Menu", 806},       {mnuSpotlight, u"Menu", 8061},  {mnuVk, u"Menu", 8062},
      {mnuWarpScreen, u"Menu", 8063}, {mnuPosition, u"Menu", 807},    {mnuLeft, u"Menu", 8071},
      {mnuRight, u"Menu", 8072},      {mnuTop, u"Menu", 8073},        {mnuBottom, u"Menu", 8074},
      {mnuFloating, u"Menu", 8075},   {mnuSwapMode, u"Menu", 808},    {mnuConfig, u"Menu", 810},
      {mnuClose, u"Menu", 811},       {mnuSendFile, u"Menu", 812},    {mnuMultiUser, u"Menu", 813},
      {mnuMultiUser2, u"Menu", 814},  {mnuMultiUser3, u"Menu", 815},  {mnuMultiUser4, u"Menu", 816},
      {mnuLanguage, u"Menu", 817},    {mnuGesture, u"Menu", 818},     {mnuCut, u"Popup", 1300},
      {mnuCopy, u"Popup", 1301},      {mnuPaste, u"Popup", 1302},     {mnuDelete, u"Popup", 1303},
      {mnuSelectAll, u"Popup", 1304}, {mnuBtF, u"Popup", 1310},       {mnuStB, u"Popup", 1311},
      {mnuBF, u"Popup", 1312},        {mnuSB, u"Popup", 1313},        {mnuReset, u"Popup", 1309},
      {mnuGroup, u"Popup", 1314},     {mnuUngroup, u"Popup", 1315},
  };
  for (const Caption& c : captions) {
    const QString text = QString::fromStdU16String(Lang(c.section, c.key));
    c.item->setText(text);
    // A row without a caption is a blank line nobody can read: not shown.
    c.item->setVisible(!text.isEmpty());
  }
  N8->setVisible(true);
  ShowUploadItems();
}

void TBoardMenus::ShowUploadItems() {
  const bool server = UploadServerSet(AppInfo);
  mnuSendFile->setVisible(server);
  N6->setVisible(server);
  if (Board.Floats().FloatMain) {
    Board.Floats().FloatMain->mnuSendFile->setVisible(server);
    Board.Floats().FloatMain->N2->setVisible(server);
  }
}

void TBoardMenus::mnuKORClick(QAction* item) {
  // The item may be the floating menu's: the board's item of that language
  // is the one checked.
  const int id = item->data().toInt();
  for (QAction* a : LanguageItems) a->setChecked(a->data().toInt() == id);
  AppInfo.Language = id;
  Board.DisplayMsg(Lang(u"Config", 318), 32, 0);
}

void TBoardMenus::mnuVkClick() {
  // The teacher asked for the keyboard: a keyboard that does not come says
  // why, instead of leaving the menu without an answer.
  constexpr int kInformation = 64, kOk = 0;
  auto tell = [this](int key) {
    QString text = QString::fromStdU16String(Lang(u"Messages", key));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(OskProgram()));
    Board.DisplayMsg(text.toStdU16String(), kInformation, kOk);
  };
  switch (StartOsk()) {
    case TOskStart::Running:
      break;
    case TOskStart::NotInstalled:
      tell(240);
      break;
    case TOskStart::NotStarted:
      tell(241);
      break;
  }
}

}  // namespace veltra
