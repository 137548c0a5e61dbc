// Named pictures and cursors of the programs, found beside the program and
// looked up without regard to letter case: button skins and bars in "Skin/",
// cursors in "Cursors/" (with their hot spot), and any other resource file by
// its relative path ("Paper/BlackBoard.png", "Language/ENU.lng").
#pragma once

#include <QCursor>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltra::platform {

// The PNG picture of a skin name ("AddNote_over"); a null image when there
// is none.
QImage LoadPngResource(std::u16string_view name);
bool PngResourceExists(std::u16string_view name);

// The two programs ship pictures of the same name drawn differently (the
// board's "pause_over" belongs to its record button, the player's to its play
// button), so a program may keep its own pictures in a folder of its own
// below "Skin/" ("Skin/Player/"). With a set chosen, look-ups try that folder
// first and then "Skin/" itself; an empty name looks in "Skin/" only.
void SetSkinSet(std::u16string_view name);

// A cursor of the "Cursors/" folder with its hot spot; the arrow cursor when
// there is none.
QCursor LoadCursorResource(std::u16string_view name);

// The application's numbered cursor slots (the board loads its pen, rotate
// and eraser cursors into slots 1..5). An empty slot gives the arrow cursor.
void SetAppCursor(int slot, const QCursor& cursor);
QCursor AppCursor(int slot);

// The real path of a resource file below the program folder, matching every
// path component without regard to case; empty when it does not exist.
std::optional<std::filesystem::path> FindResourceFile(std::u16string_view relativePath);

}  // namespace veltra::platform
