#include "board/import/PageFit.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "shared/uMath.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

long long Scaled(long long value, long long num, long long den) {
  return Round(static_cast<double>(value) * static_cast<double>(num) / static_cast<double>(den));
}

bool Taken(const std::u16string& name) {
  const auto listed = [&](const std::vector<std::u16string>& list) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  const auto inFolder = [&](const std::u16string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / std::filesystem::path(name), ec);
  };
  return listed(NoteFileList) || listed(CacheNoteList) || inFolder(WorkArea) || inFolder(CacheArea);
}

// A page of pw x ph with the drawing (x, y, dw, dh), kept within the size
// limits: a page beyond them is cut down (never below the board) and the
// drawing shrunk to fit inside it, centred.
TPagePlacement Placed(long long pw, long long ph, long long x, long long y, long long dw, long long dh, int W, int H) {
  dw = std::max(1LL, dw);
  dh = std::max(1LL, dh);
  if (pw <= kMaxImportedPageSide && ph <= kMaxImportedPageSide && pw * ph <= kMaxImportedPagePixels)
    return {QSize(static_cast<int>(pw), static_cast<int>(ph)),
            QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(dw), static_cast<int>(dh))};
  pw = std::min<long long>(pw, kMaxImportedPageSide);
  ph = std::min<long long>(ph, kMaxImportedPageSide);
  if (pw * ph > kMaxImportedPagePixels) {
    if (pw >= ph)
      pw = std::max<long long>(W, kMaxImportedPagePixels / ph);
    else
      ph = std::max<long long>(H, kMaxImportedPagePixels / pw);
  }
  if (dw > pw || dh > ph) {
    if (dw * ph > dh * pw) {
      dh = std::max(1LL, Scaled(dh, pw, dw));
      dw = pw;
    } else {
      dw = std::max(1LL, Scaled(dw, ph, dh));
      dh = ph;
    }
  }
  return {QSize(static_cast<int>(pw), static_cast<int>(ph)),
          QRect(static_cast<int>((pw - dw) / 2), static_cast<int>((ph - dh) / 2), static_cast<int>(dw),
                static_cast<int>(dh))};
}

bool IsPageSize(double w, double h) {
  return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// A side of `points` at dpi in pixels, as a real number, so that a page
// beyond every integer is still compared rather than converted.
double SidePixels(double points, int dpi) {
  return std::max(1.0, std::ceil(points / 72.0 * dpi));
}

bool WithinRenderBound(double w, double h, int dpi) {
  if (!IsPageSize(w, h)) return false;
  const double pw = SidePixels(w, dpi), ph = SidePixels(h, dpi);
  return pw <= kMaxRenderedPageSide && ph <= kMaxRenderedPageSide && pw * ph <= kMaxRenderedPagePixels;
}

}  // namespace

int PdfPageDpi(double w, double h) {
  if (!IsPageSize(w, h)) return 0;
  const double wi = w / 72.0, hi = h / 72.0;
  const double estimate =
      std::min({static_cast<double>(kPdfRenderDpi), std::sqrt(kMaxRenderedPagePixels / (wi * hi)),
                kMaxRenderedPageSide / std::max(wi, hi)});
  int dpi = static_cast<int>(std::clamp(std::floor(estimate), 0.0, static_cast<double>(kPdfRenderDpi)));
  // The estimate leaves out that each side is rounded up to a whole pixel;
  // a step down brings such a page back within the bound.
  while (dpi >= 1 && !WithinRenderBound(w, h, dpi)) --dpi;
  return dpi;
}

QSize PdfPagePixels(double w, double h, int dpi) {
  if (dpi < 1 || !WithinRenderBound(w, h, dpi)) return {};
  return {static_cast<int>(SidePixels(w, dpi)), static_cast<int>(SidePixels(h, dpi))};
}

TPagePlacement PdfPagePlacement(int w, int h, int W, int H) {
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {};
  if (h < w) {
    long long dw = Scaled(H, w, h), dh = H;
    if (dw > W) {
      dw = W;
      dh = Scaled(W, h, w);
    }
    return Placed(W, H, (W - dw) / 2, (H - dh) / 2, dw, dh, W, H);
  }
  const long long pageHeight = std::max(1LL, Scaled(W, h, w));
  return Placed(W, pageHeight, 0, 0, W, pageHeight, W, H);
}

TPagePlacement PrintedPagePlacement(int iw, int ih, int W, int H, bool PrintingImage) {
  if (iw <= 0 || ih <= 0 || W <= 0 || H <= 0) return {};
  if (PrintingImage) {
    const long long dw = std::max(1LL, Scaled(iw, H, ih));
    const long long pageWidth = dw < W ? W : dw;
    return Placed(pageWidth, H, (pageWidth - dw) / 2, 0, dw, H, W, H);
  }
  if (iw > ih) {
    long long dw = Scaled(iw, H, ih), dh = H;
    if (dw >= W) {
      // Fitted to the width instead of squeezed into it: the page keeps
      // its proportions, centred on the board's height.
      dw = W;
      dh = Scaled(ih, W, iw);
    }
    return Placed(W, H, (W - dw) / 2, (H - dh) / 2, dw, dh, W, H);
  }
  const long long dh = std::max(1LL, Scaled(ih, W, iw));
  return Placed(W, dh, 0, 0, W, dh, W, H);
}

QRect PrintedPictureRect(int w, int h, int PW, int PH) {
  if (w <= 0 || h <= 0 || PW <= 0 || PH <= 0) return {};
  long long dw = 0, dh = 0;
  if (w < h) {
    dh = PH;
    dw = Scaled(w, PH, h);
  } else {
    dw = PW;
    dh = Scaled(h, PW, w);
  }
  if (dw > PW || dh > PH) {
    // The sheet's other side is the tighter one.
    if (static_cast<long long>(w) * PH > static_cast<long long>(h) * PW) {
      dw = PW;
      dh = Scaled(h, PW, w);
    } else {
      dh = PH;
      dw = Scaled(w, PH, h);
    }
  }
  dw = std::max(1LL, dw);
  dh = std::max(1LL, dh);
  return {static_cast<int>((PW - dw) / 2), static_cast<int>((PH - dh) / 2), static_cast<int>(dw),
          static_cast<int>(dh)};
}

std::u16string NumberedPageName(int pagesBefore, std::u16string_view extension) {
  for (int n = std::max(0, pagesBefore);; ++n) {
    std::u16string name = QString::asprintf("%.3d", n).toStdU16String() + std::u16string(extension);
    if (!Taken(name)) return name;
  }
}

}  // namespace veltra
