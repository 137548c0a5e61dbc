// PageOnPaper: where a page picture goes on a sheet, for printing: the
// sheet's orientation follows the picture's shape, and the picture is
// centred on the printable area as large as it fits there whole.
#pragma once

namespace veltra {

struct TPaperPlacement {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TPaperPlacement&, const TPaperPlacement&) = default;
};

// Landscape for a picture wider than high, portrait otherwise (a square too).
[[nodiscard]] constexpr bool LandscapeFor(int W, int H) {
  return W > H;
}

// The W x H picture on a PW x PH printable area (device pixels). The side
// that is longer on the picture fills the area; when the other side would
// then stand out of the area, the other side fills it instead, so that no
// part of the picture is cut. Sizes are rounded with halves to even and the
// picture is centred (offsets rounded towards zero). Empty for an empty
// picture or area.
[[nodiscard]] TPaperPlacement PlacePageOnPaper(int W, int H, int PW, int PH);

}  // namespace veltra
