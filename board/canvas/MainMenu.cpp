// The board's main menu (under the logo) and its context menu: which
// command each item runs, and which items stay disabled because the board
// does not offer their feature.
#include "board/uCanvas.h"

#include "board/spot/SpotCommands.h"
#include "board/multiuser/MultiUser.h"
#include "board/selection/ObjectCommands.h"

#include "board/uFloatMain.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace veltra {

void TfrmCanvas::WireMainMenu() {
  connect(mnuNew, &QAction::triggered, this, [this] { mnuNewClick(); });
  connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpenClick(); });
  connect(mnuSave, &QAction::triggered, this, [this] { mnuSaveClick(); });
  connect(mnuSaveas, &QAction::triggered, this, [this] { mnuSaveasClick(); });
  connect(mnuSaveNote, &QAction::triggered, this, [this] { mnuSaveNoteClick(); });
  connect(mnuPrintNote, &QAction::triggered, this, [this] { mnuPrintNoteClick(); });
  connect(mnuVk, &QAction::triggered, this, [this] { mnuVkClick(); });
  connect(mnuConfig, &QAction::triggered, this, [this] { mnuConfigClick(); });
  connect(mnuSendFile, &QAction::triggered, this, [this] { mnuSendFileClick(); });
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
    connect(item, &QAction::triggered, this, [this, item] { FMultiUser->mnuMultiUser2Click(item); });
  }
  // Gesture mode is offered in this menu and the floating one: the teacher
  // turns it on where the menu is, and both items show the same mark.
  connect(mnuGesture, &QAction::triggered, this, [this] { mnuGestureClick(); });
  FObjectCommands->WireObjectCommands();
  FSpotCommands->WireSpotCommands();
  // The zoom buttons work once the zoom is there to run them.
  for (TPngImageButton* b : {btnZoom, btnZoomLR, btnZoomUp, btnZoomUpLR}) b->setEnabled(bool(Hooks.btnZoomClick));
}

void TfrmCanvas::AddUnavailableCommand(QAction* item) {
  if (!item) return;
  if (std::find(FUnavailableCommands.begin(), FUnavailableCommands.end(), item) == FUnavailableCommands.end())
    FUnavailableCommands.push_back(item);
  item->setEnabled(false);
}

bool TfrmCanvas::CommandAvailable(const QAction* item) const {
  return std::find(FUnavailableCommands.begin(), FUnavailableCommands.end(), item) == FUnavailableCommands.end();
}

void TfrmCanvas::SetCommandEnabled(QAction* item, bool Enabled) {
  if (item) item->setEnabled(Enabled && CommandAvailable(item));
}

void TfrmCanvas::mnuVkClick() {
  // The teacher asked for the keyboard: a keyboard that does not come says
  // why, instead of leaving the menu without an answer.
  constexpr int kInformation = 64, kOk = 0;
  auto tell = [this](int key) {
    QString text = QString::fromStdU16String(Lang(u"Messages", key));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(OskProgram()));
    DisplayMsg(text.toStdU16String(), kInformation, kOk);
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
