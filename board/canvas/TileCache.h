// TileCache: the board's page picture, kept instead of painted again. The
// current page's drawn objects live in a shared TTilePicture (256 x 256
// tiles, a grid of object bounds, every object's fills kept in device
// pixels until the page's size or zoom changes, only the tiles under what
// changed painted again on worker threads). This unit is the board's side
// of it: it names the page's objects (TPageObjects) to the picture, folds
// what each object's look follows into its signature, records objects
// through an object painter per worker, and paints the logo.
//
// The board's DrawBS paints through it; tests and benchmarks call it
// directly. It runs on the window thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"
#include "shared/uTilePicture.h"

namespace veltra {

class TPageTiles {
 public:
  static constexpr int kTileSize = TTilePicture::kTileSize;
  using TStats = TTilePicture::TStats;

  // threads: the workers that paint tiles (the calling thread counts as
  // one); 0 takes one per core. followEdits: the document's index and its
  // objects' signatures are kept between redraws and brought up to date
  // from what TDocumentEdits was told and from what was appended to the
  // lists, instead of being worked out again from every point at each
  // redraw; whoever edits the document must tell TDocumentEdits (the
  // board does). Without it every redraw looks at the whole document.
  explicit TPageTiles(int threads = 0, bool followEdits = false);
  ~TPageTiles();
  TPageTiles(const TPageTiles&) = delete;
  TPageTiles& operator=(const TPageTiles&) = delete;

  // The page under the objects, at the picture's size. The caller paints
  // it and then calls BackgroundChanged.
  [[nodiscard]] platform::TBitmap32& Background() { return FPicture.Background(); }
  // The background is kept tile by tile, a tile of one colour as that
  // colour alone, and made whole again by Background(): whoever only reads
  // it uses these.
  [[nodiscard]] int BackgroundWidth() const { return FPicture.BackgroundWidth(); }
  [[nodiscard]] int BackgroundHeight() const { return FPicture.BackgroundHeight(); }
  void CopyBackground(platform::TBitmap32& to) const { FPicture.CopyBackground(to); }
  // The page image, the size or the zoom changed: every tile is painted
  // again, and a new size records every object again. keepScaled: the
  // picture shows the old one stretched until its tiles are painted.
  void BackgroundChanged(bool keepScaled = false) { FPicture.BackgroundChanged(keepScaled); }
  // The picture takes the new size at once, the old one stretched, before
  // the background is painted at that size (a lazy zoom).
  void StretchTo(int width, int height) { FPicture.StretchTo(width, height); }
  // from stretched into to, on the workers (what a lazy zoom shows first).
  void Stretch(const platform::TBitmap32& from, platform::TBitmap32& to) { FPicture.Stretch(from, to); }
  // The logo painted over the objects; nothing when the setting is empty
  // or its file is missing. Painted again only when the setting, the file
  // or the size changed.
  void SetLogo(const TInfo& info);

  // Brings the picture up to date with page NoteIndex (0-based) of the
  // document and copies it into target, which has the background's size.
  TStats Render(const TPaintSource& source, int NoteIndex, platform::TBitmap32& target);
  // Brings the record of the page up to date and paints at most limit of
  // the tiles still to paint (0: all), those reaching first before the
  // others, copying each into target when one is given. Returns the boxes
  // painted.
  std::vector<platform::TPixelBox> RenderPending(const TPaintSource& source, int NoteIndex,
                                                 platform::TBitmap32* target, platform::TPixelBox first = {},
                                                 std::size_t limit = 0);
  // Tiles still to paint before the picture shows the page exactly.
  [[nodiscard]] std::size_t Pending() const { return FPicture.Pending(); }
  // Copies the picture as it stands into target (a repaint from the cache).
  void CopyTo(platform::TBitmap32& target) const { FPicture.CopyTo(target); }
  // Paints the tiles under box again at the next Render (device pixels).
  void Invalidate(platform::TPixelBox box) { FPicture.Invalidate(box); }
  // Forgets every tile and every object's fills.
  void Clear() { FPicture.Clear(); }

  [[nodiscard]] const platform::TBitmap32& Picture() const { return FPicture.Picture(); }
  [[nodiscard]] bool Ready() const { return FPicture.Ready(); }
  // True when the picture shows page NoteIndex, exactly or stretched from
  // another size while tiles are still to paint.
  [[nodiscard]] bool Shows(const TPaintSource& source, int NoteIndex) const;
  [[nodiscard]] int Threads() const { return FPicture.Threads(); }
  // What the last Render or RenderPending did.
  [[nodiscard]] const TStats& LastStats() const { return FLastStats; }
  // Bytes the kept picture holds: its bitmaps, the objects' fills and the
  // index kept between redraws.
  [[nodiscard]] std::size_t Bytes() const;

 private:
  struct TKept;
  TTileSource& SourceFor(const TPaintSource& source, int NoteIndex);
  void Shown(int NoteIndex);

  TTilePicture FPicture;
  std::unique_ptr<TKept> FKept;
  std::unique_ptr<TTileSource> FSource;
  std::vector<std::unique_ptr<TObjectPainter>> FPainters;  // one per worker
  TStats FLastStats;
};

}  // namespace veltra
