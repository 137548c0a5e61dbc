// What the bookmark and recent-file pages of the main window's side pane
// have in common: labels that act as links ("Add", "Edit", "Select all",
// "Delete": a left click runs their command, the text turns yellow under
// the mouse and white when it leaves), list views that take no keys of
// their own (the window's shortcut keys still reach the window first), the
// thumbnail view of a list, the width the pane needs for all its texts to
// show whole, and the one-placeholder message texts.
#pragma once

#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

class QImage;
class QLabel;
class QObject;
class QPixmap;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace veltra::player {

// Makes the label a link that runs onClick; the label owns what is set up.
void MakeLinkLabel(QLabel* label, std::function<void()> onClick);

// Runs onChange whenever the widget's width changes (its layout, the
// splitter, the window); the filter that does it is owned by the widget.
void OnWidthChange(QWidget* widget, std::function<void()> onChange);

// Keys pressed in the list itself do nothing there; the filter that does
// it (owned by the list).
QObject* IgnoreListKeys(QTreeWidget* list);

// Draws the list's items with their pictures above their captions, as in an
// icon view, or (above false) as ordinary rows.
void SetPicturesAbove(QTreeWidget* list, bool above);

// Shows the list's items with their pictures above their captions (icons)
// or as rows of columns (report). The report shows its header, and each of
// its columns is as wide as its caption and its texts: a column wider than
// the list scrolls sideways rather than cutting its texts short.
void SetThumbnailView(QTreeWidget* list, bool icons);

// A list of the pane, and how many of its report columns (from the left)
// must show their texts whole beside each other; the columns after them
// show their captions whole and scroll sideways for longer texts (a
// folder's path).
struct TPaneList {
  QTreeWidget* List = nullptr;
  int WholeColumns = 0;
};

// The width a list needs for its texts, with its frame and its vertical
// scroll bar: in the report view the captions of its columns and the texts
// of its first wholeColumns columns side by side, in the thumbnail view its
// pictures and its widest caption.
[[nodiscard]] int ListWidthForTexts(const QTreeWidget& list, int wholeColumns);

// The width the pages need for all their texts to show whole: every page
// tab beside the others (no scroll arrows), every label and box of every
// page with its whole text (a box as wide as its longest entry), and each
// list as ListWidthForTexts.
[[nodiscard]] int PagesWidthForTexts(QTabWidget& pages, std::span<const TPaneList> lists);

// The thumbnail size of a view of the pane's lists (0 large pictures, 1
// small pictures) for a list of that width; empty for the report view.
[[nodiscard]] QSize PaneThumbnailSize(int viewIndex, int listWidth);

// The picture stretched to exactly the size, with a one-pixel black frame;
// nothing when the file cannot be read as a picture.
[[nodiscard]] std::optional<QPixmap> MakePaneThumbnail(const std::filesystem::path& file, QSize size);
[[nodiscard]] std::optional<QPixmap> MakePaneThumbnail(const QImage& picture, QSize size);

// A language text with one "%s" placeholder, filled.
[[nodiscard]] std::u16string FormatWithText(std::u16string pattern, const std::u16string& text);

}  // namespace veltra::player
