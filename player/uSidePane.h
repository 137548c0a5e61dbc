// What the bookmark and recent-file pages of the main window's side pane
// have in common: labels that act as links ("Add", "Edit", "Select all",
// "Delete": a left click runs their command, the text turns yellow under
// the mouse and white when it leaves), list views that take no keys of
// their own (the window's shortcut keys still reach the window first), the
// thumbnail view of a list, and the one-placeholder message texts.
#pragma once

#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QObject;
class QPixmap;
class QTreeWidget;

namespace veltra::player {

// Makes the label a link that runs onClick; the label owns what is set up.
void MakeLinkLabel(QLabel* label, std::function<void()> onClick);

// Keys pressed in the list itself do nothing there; the filter that does
// it (owned by the list).
QObject* IgnoreListKeys(QTreeWidget* list);

// Draws the list's items with their pictures above their captions, as in an
// icon view, or (above false) as ordinary rows.
void SetPicturesAbove(QTreeWidget* list, bool above);

// Shows the list's items with their pictures above their captions (icons)
// or as rows of columns (report); the report shows its header.
void SetThumbnailView(QTreeWidget* list, bool icons);

// The thumbnail size of a view of the pane's lists (0 large pictures, 1
// small pictures) for a list of that width; empty for the report view.
[[nodiscard]] QSize PaneThumbnailSize(int viewIndex, int listWidth);

// The picture stretched to exactly the size, with a one-pixel black frame;
// nothing when the file cannot be read as a picture.
[[nodiscard]] std::optional<QPixmap> MakePaneThumbnail(const std::filesystem::path& file, QSize size);

// A language text with one "%s" placeholder, filled.
[[nodiscard]] std::u16string FormatWithText(std::u16string pattern, const std::u16string& text);

}  // namespace veltra::player
