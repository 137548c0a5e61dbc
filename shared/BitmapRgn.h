// BitmapRgn: the shape of a picture as a window region. Every pixel of the
// colour of the top-left pixel is left out; the rest becomes one rectangle
// per horizontal run of other pixels. The floating tool windows and the
// desktop-mode panels cut their windows to their background pictures with
// it (a region becomes the window's mask).
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

namespace veltra {

// The region as built: its rectangles in row order, one per run.
struct TBitmapRegion {
  std::vector<QRect> Rects;
  // The region the rectangles cover.
  [[nodiscard]] QRegion ToRegion() const;
};

// The key is the top-left pixel taken raw in the bitmap's own pixel format:
// 1 byte for 8 bits per pixel (a palette index), 2 for 16 bits, 3 for 24 and
// 4 for 32 bits, the fourth byte included. In any other format (1, 4 or 15
// bits) no pixel matches, so every row is one full-width rectangle. None
// for a null bitmap.
[[nodiscard]] std::optional<TBitmapRegion> CreateRegionFromBitmap(const QImage& bitmap);

// Cuts the window to the region; a window given none stays rectangular.
void SetWindowRegion(QWidget& window, const std::optional<TBitmapRegion>& region);

}  // namespace veltra
