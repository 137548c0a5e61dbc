// What the document import asks of the board window, and nothing more: its
// size, its pages, the current page's picture kept before pages are added,
// the page a finished import shows, the board's message box, and the steps
// around the import command (whether it may start, the tool windows out of
// the way, the board back to the pen after it). The board
// hands the import an implementation of this; the import never reaches for
// the board window itself.
#pragma once

#include <QSize>

#include <string>

class QWidget;

namespace veltra {

class IImportBoard {
 public:
  virtual ~IImportBoard() = default;

  // The window dialogs and message boxes of the import belong to.
  [[nodiscard]] virtual QWidget* Window() = 0;
  // The board window's size: what a new page is fitted to.
  [[nodiscard]] virtual QSize BoardSize() const = 0;
  [[nodiscard]] virtual int PageCount() const = 0;
  [[nodiscard]] virtual int CurrentPage() const = 0;
  // Back to 100 % and the current page's picture into its cache, before
  // pages are appended.
  virtual void KeepCurrentPage() = 0;
  // A rendered PDF page as a new page at the end (the board's AddImagePage);
  // the new page's file name, empty when it could not be made.
  [[nodiscard]] virtual std::u16string AddImagePage(const std::u16string& bitmap) = 0;
  // The appended page `page` (1-based) becomes the current page and is
  // shown; the document has changed.
  virtual void ShowImportedPage(int page) = 0;
  // The board's message box (DlgType, ButtonType as the board's DisplayMsg).
  virtual int Message(const std::u16string& text, int DlgType, int ButtonType) = 0;

  // False while a stroke is drawn or a project is saved or opened: the
  // import command does nothing then.
  [[nodiscard]] virtual bool CommandAllowed() const = 0;
  // The floating window steps out of the top band while the command's
  // dialogs are up (true), and back into it (false).
  virtual void SetDialogsAside(bool aside) = 0;
  // Once a file is chosen: the tool windows close before it is imported.
  virtual void CloseToolWindows() = 0;
  // The chosen file is under way: the covers close and the pen is the tool.
  virtual void CommandDone() = 0;
};

}  // namespace veltra
