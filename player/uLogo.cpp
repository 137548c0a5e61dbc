/*
 * Places a logo on a note picture and blends it in at its own pixel size, without scaling.
 * DrawContentsLogo leaves the bitmap untouched if it is empty, the file cannot be read as a
 * picture or LogoPlace gives no position.
 */
#include "player/uLogo.h"

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"

#include <algorithm>

namespace veltra::player {

std::optional<QPoint> LogoPlace(int place, int W, int H, int w, int h) {
  constexpr int kMargin = 10;
  if (place < 1 || place > 9) return std::nullopt;
  // Place 6 gives column 2 and row 1, the middle of the right edge: a 100 x 50 logo on an 800 x
  // 600 note lands at (690, 275).
  const int column = (place - 1) % 3, row = (place - 1) / 3;
  // Integer halves round toward zero, as the recorder placed them.
  const int x = column == 0 ? kMargin : column == 1 ? (W - w) / 2 : W - w - kMargin;
  const int y = row == 0 ? kMargin : row == 1 ? (H - h) / 2 : H - h - kMargin;
  return QPoint(x, y);
}

void DrawContentsLogo(platform::TBitmap32& Bmp, const std::filesystem::path& file, int place, int alpha) {
  std::error_code ec;
  if (Bmp.Empty() || file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  const platform::TGPImage image(file);
  if (image.GetLastStatus() != platform::TStatus::Ok || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  const auto at = LogoPlace(place, Bmp.Width(), Bmp.Height(), w, h);
  if (!at) return;
  platform::TGPImageAttributes attributes;
  // The colour matrix takes a factor from 0 to 1, so 255 keeps the logo's own opacity and 0 hides
  // it.
  attributes.SetColorMatrixAlpha(static_cast<float>(std::clamp(alpha, 0, 255)) / 255.0f);
  platform::TGPGraphics G(Bmp);
  G.DrawImage(image, TGPRectF{static_cast<float>(at->x()), static_cast<float>(at->y()), static_cast<float>(w),
                                         static_cast<float>(h)},
              TGPRectF{0, 0, static_cast<float>(w), static_cast<float>(h)}, &attributes);
}

}  // namespace veltra::player
