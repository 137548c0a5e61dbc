/*
 * Lets tests reach into a live TfrmCanvas through free functions. Widgets, menus and menu items
 * are searched by Qt object name and pass through TheOne, which accepts a single match and
 * otherwise records a test failure and yields null. The remaining functions hand on to the board's
 * Menus, Floats, PageView and Pages. Nothing is cached here, so a call sees the board as it is at
 * that moment.
 */
#include "support/BoardParts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include "board/canvas/FloatWindows.h"
#include "board/menus/BoardMenus.h"
#include "board/pages/Pages.h"
#include "board/render/PageView.h"
#include "board/uCanvas.h"

namespace veltra::test {

namespace {

// Exactly one of the found, or a failure that names what was looked for.
template <class T>
T* TheOne(const QList<T*>& found, const char* name) {
  if (found.size() != 1) {
    // ADD_FAILURE does not end the test, so the caller goes on with the null below and has to
    // check it before use.
    ADD_FAILURE() << found.size() << " parts of the board window are named " << name;
    return nullptr;
  }
  return found.front();
}

template <class T>
T* FormWidgetAs(const TfrmCanvas& board, const char* name) {
  QWidget* w = FormWidget(board, name);
  auto* typed = dynamic_cast<T*>(w);
  // A missing widget was already reported by FormWidget, so only one that exists but has another
  // type adds a failure here.
  if (w && !typed) ADD_FAILURE() << name << " is not of the expected kind";
  return typed;
}

QMenu* BoardMenu(const TfrmCanvas& board, const char* name) {
  // Only direct children count, so a sub-menu nested deeper cannot match in place of a top one of
  // that name.
  return TheOne(board.findChildren<QMenu*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly), name);
}

}  // namespace

QWidget* FormWidget(const TfrmCanvas& board, const char* name) {
  // The floating windows and strips are windows of their own: a button of
  // theirs may carry the same name as one of the bars'.
  QList<QWidget*> own;
  // findChildren goes down the whole tree, child windows included; window() gives the window a
  // widget sits in.
  for (QWidget* w : board.findChildren<QWidget*>(QString::fromLatin1(name)))
    if (w->window() == &board) own.push_back(w);
  return TheOne(own, name);
}

TPngImageButton* ToolButton(const TfrmCanvas& board, const char* name) {
  return FormWidgetAs<TPngImageButton>(board, name);
}

QLabel* BarLogo(const TfrmCanvas& board, const char* name) {
  return FormWidgetAs<QLabel>(board, name);
}

TPaintBox* PagePaintBox(const TfrmCanvas& board) {
  return FormWidgetAs<TPaintBox>(board, "pb");
}

QScrollArea* PageScrollBox(const TfrmCanvas& board) {
  return FormWidgetAs<QScrollArea>(board, "ScrollBox1");
}

QMenu* MainMenu(const TfrmCanvas& board) {
  return BoardMenu(board, "mnuMain");
}

QMenu* PopupMenu(const TfrmCanvas& board) {
  return BoardMenu(board, "mnuPopup");
}

QAction* MenuItem(const TfrmCanvas& board, const char* name) {
  QList<QAction*> found;
  for (QMenu* menu : {MainMenu(board), PopupMenu(board)}) {
    if (!menu) continue;
    const QString wanted = QString::fromLatin1(name);
    // The sub-menus' own items are the sub-menus' children; a sub-menu's
    // entry in the main menu is its menuAction.
    for (QAction* a : menu->findChildren<QAction*>(wanted)) found.push_back(a);
    // Nested sub-menus are found too, as the search is recursive. An action the loop above already
    // took is skipped, since counting it twice would make TheOne report two parts and give null.
    for (QMenu* sub : menu->findChildren<QMenu*>())
      if (sub->menuAction()->objectName() == wanted && !found.contains(sub->menuAction()))
        found.push_back(sub->menuAction());
  }
  // Both menus share one list, so a name used in the main menu and again in the popup fails as a
  // duplicate.
  return TheOne(found, name);
}

void SetMenuCommandEnabled(const TfrmCanvas& board, QAction* item, bool enabled) {
  board.Menus().SetCommandEnabled(item, enabled);
}

// The reference is to the board's own owning pointer, here and in the functions below for the
// other floating windows: resetting it or moving from it takes the window from the board.
std::unique_ptr<TfrmFloatColor>& FloatColorOf(const TfrmCanvas& board) {
  return board.Floats().FloatColor;
}
std::unique_ptr<TfrmFloatPen>& FloatPenOf(const TfrmCanvas& board) {
  return board.Floats().FloatPen;
}
std::unique_ptr<TfrmFloatFigure>& FloatFigureOf(const TfrmCanvas& board) {
  return board.Floats().FloatFigure;
}
std::unique_ptr<TfrmFloatEraser>& FloatEraserOf(const TfrmCanvas& board) {
  return board.Floats().FloatEraser;
}
std::unique_ptr<TfrmFloatNote>& FloatNoteOf(const TfrmCanvas& board) {
  return board.Floats().FloatNote;
}
std::unique_ptr<TfrmFloatRec>& FloatRecOf(const TfrmCanvas& board) {
  return board.Floats().FloatRec;
}
std::unique_ptr<TfrmFloatZoom>& FloatZoomOf(const TfrmCanvas& board) {
  return board.Floats().FloatZoom;
}
std::unique_ptr<TfrmFloatMain>& FloatMainOf(const TfrmCanvas& board) {
  return board.Floats().FloatMain;
}

std::unique_ptr<platform::TBitmap32>& PageBitmap(const TfrmCanvas& board) {
  return board.PageView().MemBMP;
}
std::unique_ptr<platform::TBitmap32>& BackBitmap(const TfrmCanvas& board) {
  return board.PageView().BackBmp;
}
// A plain pointer as of this call: a null taken before the first redraw stays null, so ask again
// after RedrawPage.
TPageTiles* PageTiles(const TfrmCanvas& board) {
  return board.PageView().PageTiles();
}
bool TilesPending(const TfrmCanvas& board) {
  return board.PageView().TilesPending();
}
void RedrawPage(const TfrmCanvas& board) {
  board.PageView().DrawBS();
}
void MakePageBitmaps(const TfrmCanvas& board) {
  board.PageView().CreateMemBitmaps();
}
void SetPageScale(const TfrmCanvas& board, double scale) {
  board.PageView().SetBGScale(scale);
}

void SetCurrNote(const TfrmCanvas& board, int page) {
  board.Pages().SetCurrNote(page);
}
void LoadCurrNote(const TfrmCanvas& board, bool resetTool) {
  board.Pages().LoadCurrNote(resetTool);
}
void ChangeBackground(const TfrmCanvas& board, const std::u16string& fileName) {
  board.Pages().ChangeBackground(fileName);
}
std::filesystem::path CacheImageFile(const TfrmCanvas& board, int page) {
  return board.Pages().CacheImageFile(page);
}
void MemBmpToCache(const TfrmCanvas& board, int page) {
  board.Pages().MemBmpToCache(page);
}
void MakeCacheImages(const TfrmCanvas& board) {
  board.Pages().MakeCacheImages();
}

}  // namespace veltra::test
