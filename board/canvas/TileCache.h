// TileCache: the page picture the board keeps instead of painting it again.
// The current page's drawn objects live in a picture split into tiles of
// 256 x 256 pixels, with a grid that lists, for every tile, the objects whose
// bounds reach it. Every object's fills are kept in device pixels (its
// outline, colour and clip, recorded once through the object painter) until
// the page's size or zoom changes. Bringing the picture up to date compares
// what the page holds now with what the picture shows: objects added,
// removed, changed or put in another order make the tiles under their old
// and new bounds dirty, and only those are painted again, on worker
// threads, from the page image, the objects and the logo. A repaint then
// copies the picture into the page bitmap.
//
// The board's DrawBS paints through it; tests and benchmarks call it
// directly. It runs on the window thread; the workers only fill tiles and
// record objects while Render waits for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"

namespace veltra {

class TTileWorkers;

class TPageTiles {
 public:
  static constexpr int kTileSize = 256;

  // threads: the workers that paint tiles (the calling thread counts as
  // one); 0 takes one per core.
  explicit TPageTiles(int threads = 0);
  ~TPageTiles();
  TPageTiles(const TPageTiles&) = delete;
  TPageTiles& operator=(const TPageTiles&) = delete;

  // The page under the objects, at the picture's size. The caller paints
  // it and then calls BackgroundChanged.
  [[nodiscard]] platform::TBitmap32& Background() { return FBackground; }
  // The page image, the size or the zoom changed: every tile is painted
  // again, and a new size records every object again.
  void BackgroundChanged();
  // The logo painted over the objects; nothing when the setting is empty
  // or its file is missing. Painted again only when the setting, the file
  // or the size changed.
  void SetLogo(const TInfo& info);

  struct TStats {
    int TilesPainted = 0;
    int ObjectsRecorded = 0;
    int Objects = 0;
  };
  // Brings the picture up to date with page NoteIndex (0-based) of the
  // document and copies it into target, which has the background's size.
  TStats Render(const TPaintSource& source, int NoteIndex, platform::TBitmap32& target);
  // Copies the picture as it stands into target (a repaint from the cache).
  void CopyTo(platform::TBitmap32& target);
  // Paints the tiles under box again at the next Render (device pixels).
  void Invalidate(platform::TPixelBox box);
  // Forgets every tile and every object's fills.
  void Clear();

  [[nodiscard]] const platform::TBitmap32& Picture() const { return FPicture; }
  [[nodiscard]] bool Ready() const { return !FPicture.Empty() && FShownPage >= 0; }
  [[nodiscard]] int Threads() const;

 private:
  struct TEntry {
    std::uint64_t Signature = 0;
    std::shared_ptr<const platform::TFillRecording> Fills;
    platform::TPixelBox Bounds;
    bool Painter = false;  // painted through the painter, not from its fills
  };
  struct TShown {
    const TEventMaster* EM;
    std::uint64_t Signature;
    platform::TPixelBox Bounds;
  };

  void Resize(int width, int height);
  void MarkDirty(platform::TPixelBox box);
  [[nodiscard]] platform::TPixelBox TileBox(std::size_t tile) const;
  // Paints one tile into the picture's pixels; withPainter: on the window
  // thread, also the objects only the painter draws.
  void PaintTile(std::size_t tile, const TPageObjects& objects, std::span<const TPageObjects::TObject> list,
                 const std::vector<const TEntry*>& entries, platform::TFixedRaster& raster, std::uint32_t* bits,
                 bool withPainter);

  std::unique_ptr<TTileWorkers> FWorkers;
  std::vector<std::unique_ptr<platform::TFixedRaster>> FRasters;
  std::vector<std::unique_ptr<TObjectPainter>> FPainters;

  platform::TBitmap32 FBackground;
  platform::TBitmap32 FPicture;
  platform::TBitmap32 FLogo;  // transparent but for the logo
  // The pixels the workers read, taken on the window thread before they start.
  const std::uint32_t* FBackgroundBits = nullptr;
  const std::uint32_t* FLogoBits = nullptr;
  platform::TPixelBox FLogoBox;
  std::u16string FLogoKey;
  int FColumns = 0, FRows = 0;
  std::vector<std::uint8_t> FDirty;  // per tile
  std::vector<std::vector<std::uint32_t>> FGrid;  // per tile the objects reaching it, in drawing order
  std::unordered_map<const TEventMaster*, TEntry> FEntries;
  std::vector<TShown> FShown;
  int FShownPage = -1;
  std::u16string FShownEntry;
};

}  // namespace veltra
