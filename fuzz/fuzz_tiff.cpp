// Fuzzes the printed-document import's TIFF reader over arbitrary file
// bytes: the open judged by content, the page count, every page sized from
// its header before it is decoded, the conversion to a picture and the
// fitting of a page to the board. A page handed on is whole, within the
// reader's limits and as large as its header said.
#include <cstdint>
#include <filesystem>

#include <QImage>

#include "FuzzSupport.h"
#include "board/import/uTiffImport.h"
#include "platform/FreeBitmap.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;

// Enough pages to reach every kind of directory chain without letting a
// file of thousands of tiny pages make one input take minutes.
constexpr int kMaxPages = 16;
// Pages up to this size are also fitted to a board as the import does.
constexpr long long kFittedPixels = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFolder folder("tiff");
  veltra::platform::InstallTiffMessageFilter();
  const std::filesystem::path file = folder.Path() / "printed.tif";
  veltra::fuzz::WriteBytes(file, data, size);

  veltra::platform::TFreeMultiBitmap multi;
  if (!multi.Open(file)) return 0;
  const int count = multi.GetPageCount();
  Check(count >= 0);
  veltra::platform::TFreeWinBitmap page;
  for (int i = 0; i < count && i < kMaxPages; ++i) {
    if (!multi.LockPage(i, page)) {
      Check(!page.IsValid());
      continue;
    }
    const int w = page.GetWidth(), h = page.GetHeight();
    Check(w > 0 && h > 0 && w <= veltra::platform::kMaxTiffSide && h <= veltra::platform::kMaxTiffSide);
    const QImage image = page.ToImage();
    if (image.isNull()) continue;
    Check(image.width() == w && image.height() == h);
    if (static_cast<long long>(w) * h > kFittedPixels) continue;
    for (bool picture : {false, true}) {
      const QImage fitted = veltra::TfrmTiffImport::FitImportedPage(image, 320, 180, picture);
      Check(!fitted.isNull() && fitted.width() >= 320 && fitted.height() >= 1);
    }
  }
  Check(!multi.LockPage(count, page));
  multi.Close();
  Check(!page.IsValid());
  return 0;
}
