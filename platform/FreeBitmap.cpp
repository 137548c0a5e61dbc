/*
 * Opens a multi-page TIFF through FreeImage and lends out one page at a time for conversion to a
 * QImage. A page and its multi-page bitmap point at each other while the lock lasts, and
 * UnlockPage clears both pointers, so either may be destroyed first. Before a page is decoded, its
 * size is checked through a second handle that loads headers only.
 */
#include "platform/FreeBitmap.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

namespace veltra::platform {

namespace {

// libtiff reports every EXIF tag of a printed page it does not know, about
// sixty lines per page; those say nothing about the picture. Everything
// else it reports still reaches the error output.
void ReportTiffMessage(const char* module, const char* format, va_list args) {
  // The filter needs the finished text, since the tag wording may come from the arguments; a
  // report over 511 characters is cut off.
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (std::strstr(text, "unknown tag") || std::strstr(text, "Unknown field with tag")) return;
  std::fprintf(stderr, "TIFF %s: %s\n", module ? module : "", text);
}

}  // namespace

void InstallTiffMessageFilter() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetWarningHandler(ReportTiffMessage);
    TIFFSetErrorHandler(ReportTiffMessage);
  });
}

namespace {

// The sides are tested before the product, so w * h stays at or below 400,000,000. 20000 x 6000
// gives exactly 120,000,000 and passes; 20000 x 6001 is refused.
bool SizeAllowed(long long w, long long h) {
  return w > 0 && h > 0 && w <= kMaxTiffSide && h <= kMaxTiffSide && w * h <= kMaxTiffPixels;
}

}  // namespace

TFreeWinBitmap::~TFreeWinBitmap() {
  if (owner_) owner_->UnlockPage(*this);
}

int TFreeWinBitmap::GetWidth() const { return dib_ ? static_cast<int>(FreeImage_GetWidth(dib_)) : 0; }

int TFreeWinBitmap::GetHeight() const { return dib_ ? static_cast<int>(FreeImage_GetHeight(dib_)) : 0; }

QImage TFreeWinBitmap::ToImage() const {
  if (!dib_ || !FreeImage_HasPixels(dib_)) return {};
  // Pages of one channel of more than 8 bits become plain 8-bit pictures
  // first; every kind then becomes 32 bits with alpha.
  FIBITMAP* standard = dib_;
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib_);
  if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) {
    standard = FreeImage_ConvertToStandardType(dib_, TRUE);
    if (!standard) return {};
  }
  FIBITMAP* rgba = FreeImage_ConvertTo32Bits(standard);
  // Only the intermediate made above is freed here; dib_ belongs to the multi-page bitmap and goes
  // back through UnlockPage.
  if (standard != dib_) FreeImage_Unload(standard);
  if (!rgba) return {};
  const int w = static_cast<int>(FreeImage_GetWidth(rgba));
  const int h = static_cast<int>(FreeImage_GetHeight(rgba));
  QImage image;
  if (SizeAllowed(w, h)) image = QImage(w, h, QImage::Format_ARGB32);
  if (!image.isNull()) {
    // FreeImage keeps rows bottom-up, its 32-bit pixels as B, G, R, A bytes:
    // what Format_ARGB32 holds on a little-endian machine.
    static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_ALPHA == 3, "FreeImage's byte order must match QImage's");
    for (int y = 0; y < h; ++y)
      std::memcpy(image.scanLine(y), FreeImage_GetScanLine(rgba, h - 1 - y), static_cast<std::size_t>(w) * 4);
  }
  FreeImage_Unload(rgba);
  return image;
}

TFreeMultiBitmap::~TFreeMultiBitmap() { Close(); }

bool TFreeMultiBitmap::Open(const std::filesystem::path& file) {
  Close();
  InstallTiffMessageFilter();
  if (FreeImage_GetFileType(file.c_str(), 0) != FIF_TIFF) return false;
  multi_ = FreeImage_OpenMultiBitmap(FIF_TIFF, file.c_str(), FALSE, TRUE, FALSE, TIFF_DEFAULT);
  if (!multi_) return false;
  file_ = file;
  return true;
}

int TFreeMultiBitmap::GetPageCount() const { return multi_ ? FreeImage_GetPageCount(multi_) : 0; }

bool TFreeMultiBitmap::PageSizeAllowed(int page) {
  // Opened at the first lock and kept until Close, so later pages reuse it; file_ is stored for
  // this.
  if (!headers_)
    headers_ = FreeImage_OpenMultiBitmap(FIF_TIFF, file_.c_str(), FALSE, TRUE, FALSE, FIF_LOAD_NOPIXELS);
  if (!headers_ || page >= FreeImage_GetPageCount(headers_)) return false;
  FIBITMAP* header = FreeImage_LockPage(headers_, page);
  if (!header) return false;
  const bool allowed = SizeAllowed(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
  FreeImage_UnlockPage(headers_, header, FALSE);
  return allowed;
}

bool TFreeMultiBitmap::LockPage(int page, TFreeWinBitmap& into) {
  if (locked_) UnlockPage(*locked_);
  // `into` may hold a page of another multi-page bitmap, whose lock would be lost if dib_ were
  // overwritten. Both unlocks come before the checks, so a failed call leaves `into` empty.
  if (into.owner_) into.owner_->UnlockPage(into);
  if (!multi_ || page < 0 || page >= GetPageCount() || !PageSizeAllowed(page)) return false;
  FIBITMAP* dib = FreeImage_LockPage(multi_, page);
  if (!dib) return false;
  // The decoded page is measured again because the header came from a separate handle.
  if (!SizeAllowed(FreeImage_GetWidth(dib), FreeImage_GetHeight(dib))) {
    FreeImage_UnlockPage(multi_, dib, FALSE);
    return false;
  }
  into.dib_ = dib;
  into.owner_ = this;
  locked_ = &into;
  return true;
}

void TFreeMultiBitmap::UnlockPage(TFreeWinBitmap& page) {
  // A page that is empty, already unlocked or held by another bitmap is left alone, so repeated
  // calls do nothing.
  if (page.owner_ != this) return;
  if (multi_ && page.dib_) FreeImage_UnlockPage(multi_, page.dib_, FALSE);
  page.dib_ = nullptr;
  page.owner_ = nullptr;
  if (locked_ == &page) locked_ = nullptr;
}

void TFreeMultiBitmap::Close() {
  // Must precede closing multi_, which the unlock still uses; it also leaves the page without an
  // owner to call later.
  if (locked_) UnlockPage(*locked_);
  if (multi_) FreeImage_CloseMultiBitmap(multi_, 0);
  if (headers_) FreeImage_CloseMultiBitmap(headers_, 0);
  multi_ = headers_ = nullptr;
  file_.clear();
}

}  // namespace veltra::platform
