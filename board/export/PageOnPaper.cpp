#include "board/export/PageOnPaper.h"

#include "shared/uMath.h"

namespace veltra {

TPaperPlacement PlacePageOnPaper(int W, int H, int PW, int PH) {
  if (W <= 0 || H <= 0 || PW <= 0 || PH <= 0) return {};
  // The products are formed in 64 bits; the quotient is rounded once.
  auto byHeight = [&] { return TPaperPlacement{0, 0, Round32(static_cast<double>(PH) * W / H), PH}; };
  auto byWidth = [&] { return TPaperPlacement{0, 0, PW, Round32(static_cast<double>(PW) * H / W)}; };
  TPaperPlacement p = H > W ? byHeight() : byWidth();
  if (p.Width > PW || p.Height > PH) p = H > W ? byWidth() : byHeight();
  p.X = (PW - p.Width) / 2;
  p.Y = (PH - p.Height) / 2;
  return p;
}

}  // namespace veltra
