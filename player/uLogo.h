// The contents logo: a picture of the lesson's maker drawn onto each note at
// one of nine places (corners, edge middles, centre) with its own
// transparency. Used by the note views and the note pictures.
#pragma once

#include <QPoint>

#include <filesystem>
#include <optional>

namespace veltra::platform {
class TBitmap32;
}

namespace veltra::player {

// Where a w x h logo goes on a W x H note at place 1..9 (row by row from the
// top left, 10 pixels from the edges); nothing for any other place.
[[nodiscard]] std::optional<QPoint> LogoPlace(int place, int W, int H, int w, int h);

// Draws the logo file onto Bmp at its place, its alpha 0..255 weighing it;
// nothing when the file cannot be read or the place is not one of the nine.
void DrawContentsLogo(platform::TBitmap32& Bmp, const std::filesystem::path& file, int place, int alpha);

}  // namespace veltra::player
