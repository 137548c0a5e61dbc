// TTilePicture: a picture of drawn objects kept in tiles of 256 x 256
// pixels instead of painted again, for the board's page and the player's
// note. Whoever shows a page hands it a TTileSource, which names the page's
// objects in drawing order and records or paints each one; the picture
// keeps every object's fills in device pixels (until its size changes),
// keeps a grid that lists for every tile the objects whose bounds reach it,
// and brings itself up to date by comparing what the source holds now with
// what the picture shows: objects added, removed, changed or put in another
// order make the tiles under their old and new bounds dirty, and only those
// are painted again, on worker threads, from the background, the objects'
// fills and the logo. A repaint then copies the picture into the page
// bitmap.
//
// Everything runs on the owner's thread; the workers only record objects
// and fill tiles while a call waits for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"

namespace veltra {

class TTileWorkers;

// The objects of one page, as a tile picture reads them. Indices run over
// the objects in drawing order (later ones cover earlier ones) and stay
// valid for one Render or Update and the PaintPending calls after it.
class TTileSource {
 public:
  virtual ~TTileSource() = default;
  [[nodiscard]] virtual std::size_t Count() const = 0;
  // Names the object from one update to the next (the same object keeps it).
  [[nodiscard]] virtual const void* Key(std::size_t i) const = 0;
  // Everything the object's look follows, folded into one number: while it
  // stays the same, the object's kept fills hold.
  [[nodiscard]] virtual std::uint64_t Signature(std::size_t i) const = 0;
  // Records the fills object i makes on a width x height picture. Called
  // on the workers, several objects at once; worker (0 .. Threads() - 1)
  // names the calling thread, so that each can use tools of its own.
  // Setting fills.NeedsPainter makes the object one DrawWithin paints.
  virtual void Record(std::size_t i, int worker, int width, int height, platform::TFillRecording& fills) = 0;
  // The pixels an object only DrawWithin paints can change.
  [[nodiscard]] virtual platform::TPixelBox PainterBounds(std::size_t i, int width, int height) const = 0;
  // Paints object i into picture, changing only the pixels of box; on the
  // owner's thread.
  virtual void DrawWithin(std::size_t i, platform::TBitmap32& picture, platform::TPixelBox box) = 0;

  // What changed since the previous Update of the picture, for a source
  // that keeps track: the objects before Kept are those of that Update, in
  // the same order, and of them only those listed in Changed may look
  // otherwise; the objects from Kept on are new. Null (the default): the
  // picture compares every object with what it shows.
  struct TChanges {
    std::size_t Kept = 0;
    std::vector<std::size_t> Changed;
  };
  [[nodiscard]] virtual const TChanges* Changes() const { return nullptr; }
};

class TTilePicture {
 public:
  static constexpr int kTileSize = 256;

  // threads: the workers that paint tiles (the calling thread counts as
  // one); 0 takes one per core.
  explicit TTilePicture(int threads = 0);
  ~TTilePicture();
  TTilePicture(const TTilePicture&) = delete;
  TTilePicture& operator=(const TTilePicture&) = delete;

  // The page under the objects, at the picture's size. The owner paints it
  // and then calls BackgroundChanged. A background kept compact is made
  // whole again here (until the next BackgroundChanged): whoever only reads
  // it uses BackgroundWidth, BackgroundHeight and CopyBackground.
  [[nodiscard]] platform::TBitmap32& Background();
  [[nodiscard]] int BackgroundWidth() const { return FBackWidth > 0 ? FBackWidth : FBackground.Width(); }
  [[nodiscard]] int BackgroundHeight() const { return FBackWidth > 0 ? FBackHeight : FBackground.Height(); }
  void CopyBackground(platform::TBitmap32& to) const;
  // On: BackgroundChanged keeps the background tile by tile, a tile of one
  // colour as that colour alone, and lets the whole bitmap go (a plain
  // page then costs the picture's memory once instead of twice).
  void KeepBackgroundCompact(bool on) { FCompactBackground = on; }
  // The background, its size or its zoom changed: every tile is painted
  // again, and a new size records every object again. keepScaled: on a new
  // size the picture keeps what it showed, stretched to the new size, until
  // its tiles are painted (what a zoom shows while it renders lazily).
  void BackgroundChanged(bool keepScaled = false);
  // The picture takes the size width x height at once, showing what it
  // showed stretched, with every tile still to paint; the owner makes the
  // background at the new size (and calls BackgroundChanged) before the
  // next Update. What a zoom shows while it renders lazily.
  void StretchTo(int width, int height);
  // Stretches from into to (nearest pixels, rows on the workers): what a
  // zoom shows at once while the tiles at the new size are still to come.
  void Stretch(const platform::TBitmap32& from, platform::TBitmap32& to);
  // The logo blended over the objects, painted by paint into a transparent
  // bitmap of the background's size when key changed (an empty key: none).
  void SetLogo(std::u16string_view key, const std::function<void(platform::TBitmap32&)>& paint);

  struct TStats {
    int TilesPainted = 0;
    int ObjectsRecorded = 0;
    int Objects = 0;
  };
  // Brings the picture up to date with the objects of source, which show
  // page `page` (another page repaints every tile), and copies it into
  // target, which has the background's size.
  TStats Render(TTileSource& source, std::u16string_view page, platform::TBitmap32& target);
  // The first half of Render: records what changed and marks the tiles to
  // paint again, painting none.
  TStats Update(TTileSource& source, std::u16string_view page);
  // The second half: paints dirty tiles, the ones reaching `first` before
  // the others, at most limit of them (0: all), and copies each into
  // target when one is given. The source is the one of the last Update.
  // Returns the boxes painted.
  std::vector<platform::TPixelBox> PaintPending(TTileSource& source, platform::TBitmap32* target,
                                                platform::TPixelBox first = {}, std::size_t limit = 0);
  // The owner painted what the last Update shows into picture itself (the
  // same pixels the tiles would give, at the picture's size), which is
  // cheaper when every tile is to paint: it becomes the picture and no tile
  // is left. Nothing happens when the size differs or no Update was made.
  void Adopt(const platform::TBitmap32& picture);
  // Tiles still to paint before the picture shows the page exactly.
  [[nodiscard]] std::size_t Pending() const;
  // Copies the picture as it stands into target (a repaint from the cache).
  void CopyTo(platform::TBitmap32& target) const;
  // Paints the tiles under box again (device pixels).
  void Invalidate(platform::TPixelBox box);
  // Forgets every tile and every object's fills.
  void Clear();
  // On: a page of many objects keeps, per pixel, which objects last covered
  // it whole in an opaque colour. An object edited under such a cover then
  // leaves those pixels as they are, and the pixels it does reach are
  // painted again from the topmost object still covering them whole rather
  // than from the background (three numbers a pixel: two covers and what
  // an edit reached). Such a page also keeps, per tile, the picture of
  // everything under the tile's topmost objects (kTopObjects to twice as
  // many): an edit of one of those, the strokes an undo takes away, lays
  // that picture down and paints only the few objects above it again (a
  // fourth number a pixel).
  void KeepCovers(bool on) { FKeepCovers = on; }

  [[nodiscard]] const platform::TBitmap32& Picture() const { return FPicture; }
  [[nodiscard]] bool Ready() const { return !FPicture.Empty() && FHasShown; }
  // True when the picture's pixels show page `page`, exactly or stretched
  // from another size while tiles are still to paint.
  [[nodiscard]] bool Shows(std::u16string_view page) const {
    return !FPicture.Empty() && FPicturePage && *FPicturePage == page;
  }
  [[nodiscard]] int Threads() const;
  // Bytes held: the bitmaps, the kept fills and the grid.
  [[nodiscard]] std::size_t Bytes() const;
  [[nodiscard]] TTileWorkers& Workers() { return *FWorkers; }

 private:
  struct TEntry {
    std::uint64_t Signature = 0;
    std::shared_ptr<const platform::TFillRecording> Fills;
    platform::TPixelBox Bounds;
    bool Painter = false;  // painted by the source, not from its fills
  };
  // What a tile is painted from, per shown object, lying together in
  // memory: a page's tiles are crossed by thousands of objects, most of
  // which reach no part of a changed box.
  struct TShown {
    const void* Key;
    std::uint64_t Signature;
    platform::TPixelBox Bounds;
    const platform::TRecordedFill* Fills = nullptr;  // the entry's, while it is kept
    std::uint32_t FillCount = 0;
    bool Painter = false;
  };
  static TShown ShownOf(const void* key, std::uint64_t signature, const TEntry& entry);

  // Why a tile is to paint again: the stamps (shown index + 1) of the
  // objects changed on it, the highest in Top; kAnyStamp in Top when
  // anything else changed (its dirty part is then painted from the
  // background). More changed objects than Changed holds: Count says so,
  // and no cover below them is trusted.
  static constexpr std::uint32_t kAnyStamp = UINT32_MAX;
  struct TDirtyStamps {
    std::uint32_t Top = 0;
    std::uint32_t Count = 0;
    std::array<std::uint32_t, 6> Changed{};
    void Note(std::uint32_t stamp);
    [[nodiscard]] bool Holds(std::uint32_t stamp) const;
  };
  [[nodiscard]] bool Covers() const { return !FCoverTop.empty(); }
  // The objects a tile keeps above its underlay: from kTopObjects after the
  // tile is painted whole to twice as many, when the lower half of them is
  // laid into the underlay.
  static constexpr std::size_t kTopObjects = 24;
  // The part of why that changed the underlay of a tile holding the objects
  // below under (Top 0: none of it).
  [[nodiscard]] static TDirtyStamps UnderPart(const TDirtyStamps& why, std::uint32_t under);
  // The part of box whose pixels a change reached (all of it for kAnyStamp).
  [[nodiscard]] platform::TPixelBox ChangedPart(platform::TPixelBox box, const TDirtyStamps& why) const;
  // Pixels of box laid from the background into bits (rows stride apart).
  void FillFromBackground(std::size_t tile, platform::TPixelBox box, std::uint32_t* bits, std::ptrdiff_t stride,
                          bool withPainter) const;
  // The underlay of a tile painted whole from now on holds its objects
  // below this one (0: none, the background is its underlay).
  [[nodiscard]] std::uint32_t FreshUnder(std::size_t tile) const;
  // Lays the tile's objects from its underlay's top up to below `to` into
  // the underlay, noting their covers; false (nothing done) when one of
  // them is painted by the source and withPainter is off.
  bool RaiseUnder(std::size_t tile, std::uint32_t to, TTileSource* source, platform::TFixedRaster& raster,
                  bool withPainter);
  // The covers and the reach at that many pixels, all 0 (none: not kept).
  void SizeCovers(std::size_t pixels);
  void ZeroCovers();
  // Notes in FReach the pixels the shown object's fills give any colour
  // to; false when they cannot be told (an object the source paints).
  bool NoteReach(const TShown& shown);
  // The part of box whose pixels what changed can reach, and the first
  // stamp to paint it from (0: the background), by the covers.
  struct TReach {
    platform::TPixelBox Box;
    std::uint32_t From = 0;
  };
  [[nodiscard]] TReach Reached(platform::TPixelBox box, const TDirtyStamps& why) const;

  void Resize(int width, int height, bool keepScaled);
  // The whole background into the kept tiles, when it is to be kept so.
  void CompactBackground();
  // Update when the source tells what changed; false when it cannot be
  // used and every object is to be compared.
  bool UpdateChanges(TTileSource& source, TStats& stats);
  // Objects appended at the end of the drawing order (shown indices, in
  // order): their fills are painted over the tiles that are exact already,
  // which equals painting those tiles again; where that would not be exact
  // (an object the source paints, the logo over it, a tile still to paint)
  // their tiles are marked to paint again instead.
  void PaintAppended(const std::vector<std::size_t>& appended);
  // Fills for objects `record` of source (on the workers).
  std::vector<TEntry> RecordObjects(TTileSource& source, const std::vector<std::size_t>& record,
                                    const std::vector<std::uint64_t>& signatures);
  // stamp: the object whose change dirties box (kAnyStamp: not one object's).
  void MarkDirty(platform::TPixelBox box, std::uint32_t stamp = kAnyStamp);
  // Every tile is to paint whole.
  void DirtyAll();
  [[nodiscard]] platform::TPixelBox TileBox(std::size_t tile) const;
  // Paints one tile into the picture's pixels; withPainter: on the owner's
  // thread, also the objects only the source paints.
  void PaintTile(std::size_t tile, platform::TPixelBox box, const TDirtyStamps& why, TTileSource& source,
                 platform::TFixedRaster& raster, std::uint32_t* bits, bool withPainter);

  std::unique_ptr<TTileWorkers> FWorkers;
  std::vector<std::unique_ptr<platform::TFixedRaster>> FRasters;

  platform::TBitmap32 FBackground;
  platform::TBitmap32 FPicture;
  // The background kept compact: while FBackWidth > 0, FBackground is
  // empty and per tile FBackTiles holds its pixels (rows of the tile's
  // width), or nothing when the tile is all of colour FBackColour.
  bool FCompactBackground = false;
  int FBackWidth = 0, FBackHeight = 0;
  std::vector<std::uint32_t> FBackColour;
  std::vector<std::vector<std::uint32_t>> FBackTiles;
  platform::TBitmap32 FLogo;  // transparent but for the logo
  // The pixels the workers read, taken on the owner's thread before they start.
  const std::uint32_t* FBackgroundBits = nullptr;
  const std::uint32_t* FLogoBits = nullptr;
  platform::TPixelBox FLogoBox;
  std::u16string FLogoKey;
  int FColumns = 0, FRows = 0;
  std::vector<std::uint8_t> FDirty;               // per tile
  std::vector<platform::TPixelBox> FDirtyBox;     // per tile, the part of it to paint again
  std::vector<TDirtyStamps> FDirtyWhy;            // per tile
  bool FKeepCovers = false;
  // Per pixel of the picture (rows of its width), when kept: the stamp of
  // the last object that covered it whole in an opaque colour, and of the
  // one before that (0: none, the background shows through).
  std::vector<std::uint32_t> FCoverTop, FCoverBelow;
  // Per pixel, with the covers: not 0 where an object changed since the
  // pixel was last painted gave it any colour, before or after the change.
  std::vector<std::uint32_t> FReach;
  // With the covers, per tile: the picture of the background and of the
  // objects before FUnderTo[tile] (shown indices) reaching it, the picture
  // the tile's topmost objects lie on. The covers tell only of the objects
  // in it. FUnderTo 0: the background itself is the underlay (the covers
  // of the tile are all 0).
  platform::TBitmap32 FUnder;
  std::vector<std::uint32_t> FUnderTo;
  std::uint32_t* FUnderBits = nullptr;  // taken on the owner's thread for the workers
  // Parts of the picture an Update painted itself (appended objects), not
  // yet handed out by PaintPending.
  std::vector<platform::TPixelBox> FFresh;
  std::vector<std::vector<std::uint32_t>> FGrid;  // per tile the objects reaching it, in drawing order
  std::unordered_map<const void*, TEntry> FEntries;
  std::vector<TShown> FShown;
  std::vector<const TEntry*> FShownEntries;  // per shown object, valid until the next Update
  bool FHasShown = false;
  std::u16string FShownPage;
  std::optional<std::u16string> FPicturePage;  // what the pixels show, if anything
};

}  // namespace veltra
