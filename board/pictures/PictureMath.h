// PictureMath: how large a placed picture is on the page and where it goes
// when a window (the clip-art gallery) stands in front of the page, free of
// the window. The board's picture insertion (Pictures.cpp) and the gallery
// (uGallery.cpp) call these; tests call them directly.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <span>

namespace veltra::pic {

// The size a picture is given on a board of the given size: its own when it
// fits; else shrunk, keeping its shape, to the board's width, and to its
// height when that is still too high. Never below 1 x 1.
[[nodiscard]] QSize FitToBoard(QSize picture, QSize board);
// Its size on the page bitmap: fitted to the board, then, while the page is
// zoomed, scaled as the page bitmap is to the board.
[[nodiscard]] QSize SizeOnPage(QSize picture, QSize board, QSize bitmap, bool zoomed);

// Where a picture and a window in front of the page end up.
struct TPictureSpot {
  QPoint Picture;                // the picture's top-left corner
  std::optional<QPoint> Window;  // the window's new top-left corner when it has to move
  bool operator==(const TPictureSpot&) const = default;
};

// Where a picture of `size` is placed so that the user sees it, with
// `window` (its frame) standing in front of `visible`, the part of the page
// on the screen, and the `others` (windows that keep their places, such as
// the floating tool menu) in front of it too; all in one coordinate system.
// In order:
// - at `preferred` when the picture lies there inside `visible` and clear of
//   the windows;
// - centred in the roomiest part of `visible` that the windows leave free;
// - in the room left with the window moved into the corner of `visible`
//   nearest to where it stands, then the other corners by distance (never
//   onto one of the others), when the windows leave no room large enough;
// - else at `preferred` (moved into `visible` where it fits), the window
//   moving to the corner where it hides the least of the picture, or staying
//   when it hides no more where it is.
[[nodiscard]] TPictureSpot PlaceClearOfWindow(QSize size, QPoint preferred, QRect visible, QRect window,
                                              std::span<const QRect> others = {});

}  // namespace veltra::pic
