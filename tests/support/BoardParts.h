// The parts of the board window a test clicks and reads, reached without the
// records that hold them: the form's widgets and the menus' items by their Qt
// object names, the floating windows, the page bitmaps and the page moves.
// A test that needs only these does not recompile when a record of the
// window changes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "board/canvas/PaintBox.h"
#include "shared/PngImageButton.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QWidget;

namespace veltra {

class TfrmCanvas;
class TfrmFloatColor;
class TfrmFloatPen;
class TfrmFloatFigure;
class TfrmFloatEraser;
class TfrmFloatNote;
class TfrmFloatRec;
class TfrmFloatZoom;
class TfrmFloatMain;
class TPageTiles;
namespace platform {
class TBitmap32;
}

namespace test {

// The one widget of the board window itself (not of its floating windows)
// with the object name; fails the test and gives null when there is none or
// more than one.
QWidget* FormWidget(const TfrmCanvas& board, const char* name);
// A tool button of the bars: "btnEraser" on the horizontal bar,
// "btnEraserLR" its twin on the vertical one.
TPngImageButton* ToolButton(const TfrmCanvas& board, const char* name);
// The logo of the bar, which opens the main menu: "img1" horizontal, "img2" vertical.
QLabel* BarLogo(const TfrmCanvas& board, const char* name);
// The page on the screen and the scroll box around it.
TPaintBox* PagePaintBox(const TfrmCanvas& board);
QScrollArea* PageScrollBox(const TfrmCanvas& board);

// The main menu the logo opens and the selection's context menu.
QMenu* MainMenu(const TfrmCanvas& board);
QMenu* PopupMenu(const TfrmCanvas& board);
// The item of either menu (or of a sub-menu of the main menu) with the
// object name; fails the test and gives null when there is none or more
// than one.
QAction* MenuItem(const TfrmCanvas& board, const char* name);
// Enables or disables an item as the board does, which keeps the items of
// features it does not offer disabled.
void SetMenuCommandEnabled(const TfrmCanvas& board, QAction* item, bool enabled);

// The floating windows; empty before the board's first show.
std::unique_ptr<TfrmFloatColor>& FloatColorOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatPen>& FloatPenOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatFigure>& FloatFigureOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatEraser>& FloatEraserOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatNote>& FloatNoteOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatRec>& FloatRecOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatZoom>& FloatZoomOf(const TfrmCanvas& board);
std::unique_ptr<TfrmFloatMain>& FloatMainOf(const TfrmCanvas& board);

// The bitmap the page is painted into and the background the free eraser
// uncovers.
std::unique_ptr<platform::TBitmap32>& PageBitmap(const TfrmCanvas& board);
std::unique_ptr<platform::TBitmap32>& BackBitmap(const TfrmCanvas& board);
// The page picture kept in tiles (null before the first redraw of a page),
// whether tiles of it are still to be painted, and its redraw.
TPageTiles* PageTiles(const TfrmCanvas& board);
bool TilesPending(const TfrmCanvas& board);
void RedrawPage(const TfrmCanvas& board);
// The page bitmaps made at the board's size, and the zoom factor the page
// is painted at.
void MakePageBitmaps(const TfrmCanvas& board);
void SetPageScale(const TfrmCanvas& board, double scale);

// The page moves: the current page (1-based), the current page shown again,
// the page's background from a picture, and the cache image of a page.
void SetCurrNote(const TfrmCanvas& board, int page);
void LoadCurrNote(const TfrmCanvas& board, bool resetTool = true);
void ChangeBackground(const TfrmCanvas& board, const std::u16string& fileName);
std::filesystem::path CacheImageFile(const TfrmCanvas& board, int page);
// The page bitmap as page's cache image, and every cache image not made yet.
void MemBmpToCache(const TfrmCanvas& board, int page);
void MakeCacheImages(const TfrmCanvas& board);

}  // namespace test
}  // namespace veltra
