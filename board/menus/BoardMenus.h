// TBoardMenus: the board window's two menus, the main menu the logo opens and
// the context menu of the selection. It owns their items, gives them their
// captions, shows the upload items only where a server is set, keeps which
// items stay disabled because the board does not offer their feature, and
// runs the main menu's own commands (the language items, the on-screen
// keyboard). The items of other concerns run their owners' commands (the
// context menu's: TObjectCommands). The window forwards mnuKORClick and
// mnuVkClick, which the floating menu calls it by.
#pragma once

#include <vector>

class QAction;
class QMenu;

namespace veltra {

class TfrmCanvas;

class TBoardMenus {
 public:
  explicit TBoardMenus(TfrmCanvas& Board);
  TBoardMenus(const TBoardMenus&) = delete;
  TBoardMenus& operator=(const TBoardMenus&) = delete;

  // Makes both menus' items (no captions yet) and connects the main menu's.
  void CreateMenus();
  void WireMainMenu();
  // Items of features the board does not offer stay disabled whatever
  // enables the others.
  void AddUnavailableCommand(QAction* item);
  [[nodiscard]] bool CommandAvailable(const QAction* item) const;
  void SetCommandEnabled(QAction* item, bool Enabled);
  // The captions of both menus in the present language.
  void LoadMenuCaptions();
  // The upload items of both menus, shown only where a server is set.
  void ShowUploadItems();
  // A language item (of this menu or the floating one): the language of the
  // next start.
  void mnuKORClick(QAction* item);
  void mnuVkClick();

  QMenu* mnuMain = nullptr;
  QAction* mnuNew = nullptr;
  QAction* mnuOpen = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuSaveas = nullptr;
  QAction* mnuSaveNote = nullptr;
  QAction* mnuPrintNote = nullptr;
  QAction* mnuTools = nullptr;
  QAction* mnuSpotlight = nullptr;
  QAction* mnuVk = nullptr;
  QAction* mnuWarpScreen = nullptr;
  QAction* mnuPosition = nullptr;
  QAction* mnuLeft = nullptr;
  QAction* mnuRight = nullptr;
  QAction* mnuTop = nullptr;
  QAction* mnuBottom = nullptr;
  QAction* mnuFloating = nullptr;
  QAction* mnuSwapMode = nullptr;
  QAction* mnuConfig = nullptr;
  QAction* mnuClose = nullptr;
  QAction* N6 = nullptr;
  QAction* N8 = nullptr;
  QAction* mnuSendFile = nullptr;
  QAction* mnuMultiUser = nullptr;
  QAction* mnuMultiUser2 = nullptr;
  QAction* mnuMultiUser3 = nullptr;
  QAction* mnuMultiUser4 = nullptr;
  QAction* mnuLanguage = nullptr;
  QAction* mnuGesture = nullptr;
  std::vector<QAction*> LanguageItems;  // data() holds the language id

  QMenu* mnuPopup = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuDelete = nullptr;
  QAction* mnuSelectAll = nullptr;
  QAction* mnuBtF = nullptr;
  QAction* mnuStB = nullptr;
  QAction* mnuBF = nullptr;
  QAction* mnuSB = nullptr;
  QAction* mnuReset = nullptr;
  QAction* mnuGroup = nullptr;
  QAction* mnuUngroup = nullptr;

 private:
  std::vector<QAction*> FUnavailableCommands;
  TfrmCanvas& Board;
};

}  // namespace veltra
