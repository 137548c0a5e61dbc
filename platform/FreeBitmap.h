// Thin wrappers over FreeImage's multi-page bitmaps for the printed-document
// import: a multi-page TIFF opened read-only (TFreeMultiBitmap) and the page
// locked from it (TFreeWinBitmap), handed on as a 32-bit picture.
//
// The files come from outside (another program's printer output, a file a
// user chose), so a page's size is read from its header before its pixels
// are decoded, and pages larger than the board could ever show are refused.
#pragma once

#include <QImage>

#include <filesystem>

struct FIBITMAP;
struct FIMULTIBITMAP;

namespace veltra::platform {

// The largest page the import decodes: each side and the pixel count.
constexpr int kMaxTiffSide = 20000;
constexpr long long kMaxTiffPixels = 120'000'000;

class TFreeMultiBitmap;

// Keeps libtiff's reports of the EXIF tags it does not know off the error
// output (about sixty lines for every printed page); its other reports
// still reach it. Opening a file installs the filter; anything else that
// hands TIFF files to FreeImage may call it first.
void InstallTiffMessageFilter();

// A page locked in a multi-page bitmap; empty until LockPage fills it.
class TFreeWinBitmap {
 public:
  TFreeWinBitmap() = default;
  ~TFreeWinBitmap();
  TFreeWinBitmap(const TFreeWinBitmap&) = delete;
  TFreeWinBitmap& operator=(const TFreeWinBitmap&) = delete;

  [[nodiscard]] bool IsValid() const { return dib_ != nullptr; }
  [[nodiscard]] int GetWidth() const;
  [[nodiscard]] int GetHeight() const;
  // The page as a top-down 32-bit picture (Format_ARGB32); a null image
  // when the page is empty or cannot be converted.
  [[nodiscard]] QImage ToImage() const;

 private:
  friend class TFreeMultiBitmap;

// Keeps libtiff's reports of the EXIF tags it does not know off the error
// output (about sixty lines for every printed page); its other reports
// still reach it. Opening a file installs the filter; anything else that
// hands TIFF files to FreeImage may call it first.
void InstallTiffMessageFilter();
  FIBITMAP* dib_ = nullptr;
  TFreeMultiBitmap* owner_ = nullptr;  // the multi-page bitmap holding the lock
};

class TFreeMultiBitmap {
 public:
  TFreeMultiBitmap() = default;
  ~TFreeMultiBitmap();
  TFreeMultiBitmap(const TFreeMultiBitmap&) = delete;
  TFreeMultiBitmap& operator=(const TFreeMultiBitmap&) = delete;

  // Opens the file read-only when it is a TIFF (judged by its content, not
  // its name); false otherwise. An open file is closed first.
  [[nodiscard]] bool Open(const std::filesystem::path& file);
  [[nodiscard]] bool IsValid() const { return multi_ != nullptr; }
  [[nodiscard]] int GetPageCount() const;
  // Locks page `page` (from 0) into `into`, unlocking the page locked before.
  // False for a page out of range, one whose size exceeds the limits above
  // and one that cannot be decoded.
  [[nodiscard]] bool LockPage(int page, TFreeWinBitmap& into);
  void UnlockPage(TFreeWinBitmap& page);
  // Unlocks every page still locked and closes the file.
  void Close();

 private:
  [[nodiscard]] bool PageSizeAllowed(int page);
  FIMULTIBITMAP* multi_ = nullptr;
  FIMULTIBITMAP* headers_ = nullptr;  // the same file, read without pixels
  std::filesystem::path file_;
  TFreeWinBitmap* locked_ = nullptr;  // one page at a time: locking another unlocks it
};

}  // namespace veltra::platform
