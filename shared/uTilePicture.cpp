#include "shared/uTilePicture.h"

#include <algorithm>
#include <cstring>

#include "shared/uTileWorkers.h"

namespace veltra {

using platform::TBitmap32;
using platform::TFillRecording;
using platform::TPixelBox;

namespace {

// The side of the squares an edit under the covers paints again one by one.
constexpr int kReachCell = 16;
// Fewer objects than this to record are recorded on the calling thread.
constexpr std::size_t kParallelRecording = 16;
// From this many objects on a page the covers are kept: below it they cost
// more memory than the document and spare little painting.
constexpr std::size_t kCoverObjects = 4096;
// Nor on a picture larger than this (a deep zoom), where they would cost
// more memory than they are worth: 12 bytes a pixel.
constexpr std::int64_t kCoverPixels = std::int64_t{1} << 22;

std::uint32_t Mul(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

void CopyBox(const TBitmap32& from, TBitmap32& to, TPixelBox box) {
  const std::uint32_t* s = from.ConstBits();
  std::uint32_t* d = to.Bits();
  const std::ptrdiff_t fromStride = from.Stride(), toStride = to.Stride();
  const std::size_t bytes = static_cast<std::size_t>(box.Right - box.Left) * 4;
  for (int y = box.Top; y < box.Bottom; ++y) std::memcpy(d + y * toStride + box.Left, s + y * fromStride + box.Left, bytes);
}

}  // namespace

TTilePicture::TTilePicture(int threads) : FWorkers(std::make_unique<TTileWorkers>(threads)) {
  for (int i = 0; i < FWorkers->Count(); ++i) FRasters.push_back(std::make_unique<platform::TFixedRaster>());
}

TTilePicture::~TTilePicture() = default;

int TTilePicture::Threads() const { return FWorkers->Count(); }

void TTilePicture::Resize(int width, int height, bool keepScaled) {
  if (keepScaled && !FPicture.Empty() && width > 0 && height > 0) {
    TBitmap32 old;
    old.Assign(FPicture);
    FPicture.SetSize(width, height);
    Stretch(old, FPicture);
  } else {
    FPicture.SetSize(width, height);
    FPicturePage.reset();
  }
  FColumns = (width + kTileSize - 1) / kTileSize;
  FRows = (height + kTileSize - 1) / kTileSize;
  DirtyAll();
  if (Covers()) {
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    SizeCovers(pixels <= kCoverPixels ? static_cast<std::size_t>(pixels) : 0);
  }
  // Fills are kept in device pixels: a new size makes them all new.
  FEntries.clear();
  FShown.clear();
  FShownEntries.clear();
  FHasShown = false;
  FLogoKey.clear();
  FLogo.SetSize(0, 0);
  FLogoBox = {};
}

void TTilePicture::Clear() {
  FPicturePage.reset();
  FEntries.clear();
  FShown.clear();
  FShownEntries.clear();
  FHasShown = false;
  DirtyAll();
}

void TTilePicture::BackgroundChanged(bool keepScaled) {
  if (BackgroundWidth() != FPicture.Width() || BackgroundHeight() != FPicture.Height())
    Resize(BackgroundWidth(), BackgroundHeight(), keepScaled);
  else
    DirtyAll();
  CompactBackground();
}

void TTilePicture::CompactBackground() {
  const int W = FBackground.Width(), H = FBackground.Height();
  if (!FCompactBackground || W <= 0 || H <= 0 || W != FPicture.Width() || H != FPicture.Height()) return;
  const std::size_t tiles = static_cast<std::size_t>(FColumns) * FRows;
  FBackColour.assign(tiles, 0);
  FBackTiles.assign(tiles, {});
  const std::uint32_t* bits = FBackground.ConstBits();
  const std::ptrdiff_t stride = FBackground.Stride();
  for (std::size_t t = 0; t < tiles; ++t) {
    const TPixelBox b = TileBox(t);
    const std::uint32_t colour = bits[b.Top * stride + b.Left];
    bool plain = true;
    for (int y = b.Top; plain && y < b.Bottom; ++y) {
      const std::uint32_t* line = bits + y * stride;
      plain = std::all_of(line + b.Left, line + b.Right, [colour](std::uint32_t p) { return p == colour; });
    }
    FBackColour[t] = colour;
    if (plain) continue;
    const std::size_t w = static_cast<std::size_t>(b.Right - b.Left);
    std::vector<std::uint32_t>& pixels = FBackTiles[t];
    pixels.resize(w * static_cast<std::size_t>(b.Bottom - b.Top));
    for (int y = b.Top; y < b.Bottom; ++y)
      std::memcpy(pixels.data() + static_cast<std::size_t>(y - b.Top) * w, bits + y * stride + b.Left, w * 4);
  }
  FBackWidth = W;
  FBackHeight = H;
  FBackground.SetSize(0, 0);
}

TBitmap32& TTilePicture::Background() {
  if (FBackWidth > 0) {
    CopyBackground(FBackground);
    FBackWidth = FBackHeight = 0;
    FBackColour.clear();
    FBackTiles.clear();
  }
  return FBackground;
}

void TTilePicture::CopyBackground(TBitmap32& to) const {
  if (FBackWidth <= 0) {
    to.Assign(FBackground);
    return;
  }
  to.SetSize(FBackWidth, FBackHeight);
  std::uint32_t* bits = to.Bits();
  const std::ptrdiff_t stride = to.Stride();
  for (std::size_t t = 0; t < FBackTiles.size(); ++t) {
    const TPixelBox b = TileBox(t);
    const std::size_t w = static_cast<std::size_t>(b.Right - b.Left);
    for (int y = b.Top; y < b.Bottom; ++y) {
      std::uint32_t* line = bits + y * stride + b.Left;
      if (FBackTiles[t].empty())
        std::fill_n(line, w, FBackColour[t]);
      else
        std::memcpy(line, FBackTiles[t].data() + static_cast<std::size_t>(y - b.Top) * w, w * 4);
    }
  }
}

void TTilePicture::Stretch(const TBitmap32& from, TBitmap32& to) {
  const int ow = from.Width(), oh = from.Height(), width = to.Width(), height = to.Height();
  if (from.Empty() || to.Empty()) return;
  // Nearest pixels are enough for what shows only until the tiles come.
  const std::uint32_t* source = from.ConstBits();
  std::uint32_t* target = to.Bits();
  const std::ptrdiff_t fromStride = from.Stride(), toStride = to.Stride();
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<std::size_t>(x)] =
        std::min(ow - 1, static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * ow) / (2 * width)));
  constexpr int kBand = 64;
  const std::size_t bands = static_cast<std::size_t>((height + kBand - 1) / kBand);
  FWorkers->Run(bands, [&](std::size_t band, int) {
    const int top = static_cast<int>(band) * kBand, bottom = std::min(height, top + kBand);
    for (int y = top; y < bottom; ++y) {
      const int sy = std::min(oh - 1, static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * oh) / (2 * height)));
      const std::uint32_t* s = source + sy * fromStride;
      std::uint32_t* d = target + y * toStride;
      for (int x = 0; x < width; ++x) d[x] = s[columns[static_cast<std::size_t>(x)]];
    }
  });
}

void TTilePicture::StretchTo(int width, int height) {
  // The kept tiles of a compact background follow the picture's size: at
  // a new size it is whole until the owner paints the new one.
  if (width != FPicture.Width() || height != FPicture.Height()) (void)Background();
  if (width == FPicture.Width() && height == FPicture.Height()) {
    DirtyAll();
    return;
  }
  Resize(width, height, true);
}

void TTilePicture::SetLogo(std::u16string_view key, const std::function<void(TBitmap32&)>& paint) {
  const int W = BackgroundWidth(), H = BackgroundHeight();
  if (W != FPicture.Width() || H != FPicture.Height()) Resize(W, H, false);
  if (key == FLogoKey) return;
  MarkDirty(FLogoBox);
  FLogoKey = key;
  FLogoBox = {};
  FLogo.SetSize(0, 0);
  if (key.empty() || W <= 0 || H <= 0) return;
  FLogo.SetSize(W, H);
  paint(FLogo);
  // Only the pixels the logo reached are blended over the tiles.
  const std::uint32_t* bits = FLogo.ConstBits();
  const std::ptrdiff_t stride = FLogo.Stride();
  TPixelBox box{W, H, 0, 0};
  for (int y = 0; y < H; ++y) {
    const std::uint32_t* line = bits + y * stride;
    for (int x = 0; x < W; ++x) {
      if (!line[x]) continue;
      box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    }
  }
  FLogoBox = box.Empty() ? TPixelBox{} : box;
  MarkDirty(FLogoBox);
}

TTilePicture::TShown TTilePicture::ShownOf(const void* key, std::uint64_t signature, const TEntry& entry) {
  TShown shown{key, signature, entry.Bounds};
  if (entry.Fills) {
    shown.Fills = entry.Fills->Fills.data();
    shown.FillCount = static_cast<std::uint32_t>(entry.Fills->Fills.size());
  }
  shown.Painter = entry.Painter;
  return shown;
}

TPixelBox TTilePicture::TileBox(std::size_t tile) const {
  const int column = static_cast<int>(tile % static_cast<std::size_t>(FColumns));
  const int row = static_cast<int>(tile / static_cast<std::size_t>(FColumns));
  return TPixelBox{column * kTileSize, row * kTileSize, std::min((column + 1) * kTileSize, FPicture.Width()),
                   std::min((row + 1) * kTileSize, FPicture.Height())};
}

void TTilePicture::TDirtyStamps::Note(std::uint32_t stamp) {
  if (Top == kAnyStamp) return;
  if (stamp == kAnyStamp) {
    Top = kAnyStamp;
    return;
  }
  Top = std::max(Top, stamp);
  if (Holds(stamp)) return;
  if (Count < Changed.size()) Changed[Count] = stamp;
  ++Count;
}

bool TTilePicture::TDirtyStamps::Holds(std::uint32_t stamp) const {
  if (Count > Changed.size()) return true;
  for (std::uint32_t k = 0; k < Count; ++k)
    if (Changed[k] == stamp) return true;
  return false;
}

void TTilePicture::MarkDirty(TPixelBox box, std::uint32_t stamp) {
  box = box.Intersected({0, 0, FPicture.Width(), FPicture.Height()});
  if (box.Empty()) return;
  for (int row = box.Top / kTileSize; row <= (box.Bottom - 1) / kTileSize; ++row)
    for (int column = box.Left / kTileSize; column <= (box.Right - 1) / kTileSize; ++column) {
      const std::size_t tile = static_cast<std::size_t>(row) * FColumns + column;
      // A clean tile starts its reasons afresh; one already waiting adds
      // this change to its own.
      if (!FDirty[tile]) FDirtyWhy[tile] = {};
      FDirty[tile] = 1;
      FDirtyBox[tile] = FDirtyBox[tile].United(box.Intersected(TileBox(tile)));
      FDirtyWhy[tile].Note(stamp);
    }
}

void TTilePicture::SizeCovers(std::size_t pixels) {
  for (std::vector<std::uint32_t>* list : {&FCoverTop, &FCoverBelow, &FReach}) {
    list->assign(pixels, 0);
    list->shrink_to_fit();
  }
  if (pixels > 0)
    FUnder.SetSize(FPicture.Width(), FPicture.Height());
  else
    FUnder.SetSize(0, 0);
  std::fill(FUnderTo.begin(), FUnderTo.end(), 0u);
}

void TTilePicture::ZeroCovers() {
  std::fill(FCoverTop.begin(), FCoverTop.end(), 0);
  std::fill(FCoverBelow.begin(), FCoverBelow.end(), 0);
  std::fill(FReach.begin(), FReach.end(), 0);
  // Nor is any underlay known to hold what the objects' places now name.
  std::fill(FUnderTo.begin(), FUnderTo.end(), 0u);
  // What the tiles still to paint were waiting for went with the reach.
  for (std::size_t t = 0; t < FDirtyWhy.size(); ++t)
    if (FDirty[t]) FDirtyWhy[t].Top = kAnyStamp;
}

bool TTilePicture::NoteReach(const TShown& shown) {
  if (!Covers()) return true;
  if (shown.Painter) return false;
  const int width = FPicture.Width();
  for (std::uint32_t k = 0; k < shown.FillCount; ++k) {
    // Every pixel the fill gives any colour to, whatever it lays over.
    platform::TRecordedFill fill = shown.Fills[k];
    fill.Color = 0xFFFFFFFFu;
    const TPixelBox box = fill.Bounds.Intersected({0, 0, width, FPicture.Height()});
    if (!box.Empty() && !FRasters[0]->Fill(fill, box, FReach.data(), width)) return false;
  }
  return true;
}

TTilePicture::TReach TTilePicture::Reached(TPixelBox box, const TDirtyStamps& why) const {
  if (!Covers() || why.Top == kAnyStamp) return {box, 0};
  // A pixel no changed object gave any colour to, before or after, keeps
  // its own; so does one covered whole by an object above every changed
  // one, which shows none of them. The others lie in the box returned.
  TPixelBox reach;
  const std::size_t width = static_cast<std::size_t>(FPicture.Width());
  for (int y = box.Top; y < box.Bottom; ++y) {
    const std::uint32_t* top = FCoverTop.data() + static_cast<std::size_t>(y) * width;
    const std::uint32_t* reached = FReach.data() + static_cast<std::size_t>(y) * width;
    int left = box.Right, right = box.Left;
    for (int x = box.Left; x < box.Right; ++x) {
      if (top[x] > why.Top || reached[x] == 0) continue;
      left = std::min(left, x);
      right = x + 1;
    }
    if (left < right) reach = reach.United(TPixelBox{left, y, right, y + 1});
  }
  if (reach.Empty()) return {};
  // Every pixel of that box is painted again from the same object on,
  // over what it shows: from one low enough to cover each of them whole
  // (or the background), and untouched by the changes.
  std::uint32_t from = kAnyStamp;
  for (int y = reach.Top; y < reach.Bottom && from > 0; ++y) {
    const std::uint32_t* top = FCoverTop.data() + static_cast<std::size_t>(y) * width;
    const std::uint32_t* below = FCoverBelow.data() + static_cast<std::size_t>(y) * width;
    for (int x = reach.Left; x < reach.Right; ++x) {
      std::uint32_t start = top[x];
      if (start != 0 && why.Holds(start)) {
        start = below[x];
        if (start != 0 && why.Holds(start)) start = 0;
      }
      from = std::min(from, start);
    }
  }
  return {reach, from};
}

void TTilePicture::Invalidate(TPixelBox box) { MarkDirty(box); }

void TTilePicture::DirtyAll() {
  FFresh.clear();
  const std::size_t tiles = static_cast<std::size_t>(FColumns) * FRows;
  FDirty.assign(tiles, 1);
  FDirtyWhy.assign(tiles, TDirtyStamps{kAnyStamp});
  FDirtyBox.resize(tiles);
  for (std::size_t t = 0; t < tiles; ++t) FDirtyBox[t] = TileBox(t);
  // Every tile painted whole chooses its underlay afresh.
  FUnderTo.resize(tiles, 0);
}

std::size_t TTilePicture::Pending() const {
  return static_cast<std::size_t>(std::count(FDirty.begin(), FDirty.end(), std::uint8_t{1}));
}

TTilePicture::TDirtyStamps TTilePicture::UnderPart(const TDirtyStamps& why, std::uint32_t under) {
  if (why.Top == kAnyStamp) return why;
  TDirtyStamps part;
  if (why.Count > why.Changed.size()) {
    // Which of them lie below is not known: any may.
    if (why.Top > 0 && under > 0) part = TDirtyStamps{std::min(why.Top, under), why.Count, why.Changed};
    return part;
  }
  for (std::uint32_t k = 0; k < why.Count; ++k)
    if (why.Changed[k] <= under) part.Note(why.Changed[k]);
  return part;
}

TPixelBox TTilePicture::ChangedPart(TPixelBox box, const TDirtyStamps& why) const {
  if (!Covers() || why.Top == kAnyStamp) return box;
  TPixelBox part;
  const std::size_t width = static_cast<std::size_t>(FPicture.Width());
  for (int y = box.Top; y < box.Bottom; ++y) {
    const std::uint32_t* reached = FReach.data() + static_cast<std::size_t>(y) * width;
    int left = box.Left;
    while (left < box.Right && !reached[left]) ++left;
    if (left == box.Right) continue;
    int right = box.Right;
    while (!reached[right - 1]) --right;
    part = part.United(TPixelBox{left, y, right, y + 1});
  }
  return part;
}

void TTilePicture::FillFromBackground(std::size_t tile, TPixelBox B, std::uint32_t* bits, std::ptrdiff_t stride,
                                      bool withPainter) const {
  const std::size_t bytes = static_cast<std::size_t>(B.Right - B.Left) * 4;
  if (FBackWidth > 0) {
    const TPixelBox T = TileBox(tile);
    const std::size_t w = static_cast<std::size_t>(T.Right - T.Left);
    const std::vector<std::uint32_t>& pixels = FBackTiles[tile];
    for (int y = B.Top; y < B.Bottom; ++y) {
      std::uint32_t* line = bits + y * stride + B.Left;
      if (pixels.empty())
        std::fill_n(line, B.Right - B.Left, FBackColour[tile]);
      else
        std::memcpy(line, pixels.data() + static_cast<std::size_t>(y - T.Top) * w + (B.Left - T.Left), bytes);
    }
    return;
  }
  // Read without a painter at work on it: the painters ended before.
  const std::uint32_t* from = withPainter ? FBackground.ConstBits() : FBackgroundBits;
  const std::ptrdiff_t fromStride = FBackground.Stride();
  for (int y = B.Top; y < B.Bottom; ++y) std::memcpy(bits + y * stride + B.Left, from + y * fromStride + B.Left, bytes);
}

std::uint32_t TTilePicture::FreshUnder(std::size_t tile) const {
  const std::vector<std::uint32_t>& grid = FGrid[tile];
  return grid.size() > kTopObjects ? grid[grid.size() - kTopObjects] : 0;
}

bool TTilePicture::RaiseUnder(std::size_t tile, std::uint32_t to, TTileSource* source, platform::TFixedRaster& raster,
                              bool withPainter) {
  const std::uint32_t under = FUnderTo[tile];
  if (under == 0 || to <= under) return true;
  const std::vector<std::uint32_t>& grid = FGrid[tile];
  const auto first = std::lower_bound(grid.begin(), grid.end(), under);
  const auto last = std::lower_bound(first, grid.end(), to);
  if (!withPainter && std::any_of(first, last, [&](std::uint32_t i) { return FShown[i].Painter; })) return false;
  const TPixelBox T = TileBox(tile);
  std::uint32_t* bits = withPainter ? FUnder.Bits() : FUnderBits;
  const std::ptrdiff_t stride = FUnder.Stride();
  platform::TCoverMarks marks{FCoverTop.data(), FCoverBelow.data(), FPicture.Width(), 0};
  for (auto at = first; at != last; ++at) {
    const TShown& shown = FShown[*at];
    const TPixelBox b = shown.Bounds.Intersected(T);
    if (b.Empty()) continue;
    if (shown.Painter) {
      source->DrawWithin(*at, FUnder, b);
      bits = FUnder.Bits();
      continue;
    }
    marks.Stamp = *at + 1;
    for (std::uint32_t k = 0; k < shown.FillCount; ++k) {
      const TPixelBox box = shown.Fills[k].Bounds.Intersected(T);
      if (!box.Empty()) raster.Fill(shown.Fills[k], box, bits, stride, &marks);
    }
  }
  FUnderTo[tile] = to;
  return true;
}

void TTilePicture::PaintTile(std::size_t tile, TPixelBox B, const TDirtyStamps& why, TTileSource& source,
                             platform::TFixedRaster& raster, std::uint32_t* bits, bool withPainter) {
  const std::ptrdiff_t stride = FPicture.Stride();
  const std::vector<std::uint32_t>& grid = FGrid[tile];
  // Paints the grid's objects [first, last) that reach box into pixels
  // (rows stride apart) of the picture `into`, noting covers when marks is given.
  const auto paintObjects = [&](std::vector<std::uint32_t>::const_iterator first,
                                std::vector<std::uint32_t>::const_iterator last, TPixelBox box, TBitmap32& into,
                                std::uint32_t*& pixels, std::ptrdiff_t pixelStride, platform::TCoverMarks* marks) {
    for (auto at = first; at != last; ++at) {
      const std::uint32_t index = *at;
      // Of a tile's many objects, those that reach no part of the box are
      // told by the shown list alone.
      const TShown& shown = FShown[index];
      if (!shown.Bounds.Intersects(box)) continue;
      if (shown.Painter) {
        if (!withPainter) continue;
        source.DrawWithin(index, into, box);
        pixels = into.Bits();
        continue;
      }
      if (marks) marks->Stamp = index + 1;
      for (std::uint32_t k = 0; k < shown.FillCount; ++k) {
        const platform::TRecordedFill& f = shown.Fills[k];
        const TPixelBox part = f.Bounds.Intersected(box);
        if (!part.Empty()) raster.Fill(f, part, pixels, pixelStride, marks);
      }
    }
  };

  std::uint32_t under = 0;
  TPixelBox changed = B;
  if (Covers()) {
    under = FUnderTo[tile];
    // Where only objects in the underlay changed, the picture changes where
    // the underlay does; a change above it, wherever it reached.
    changed = why.Top > under ? ChangedPart(B, why) : TPixelBox{};
    // The underlay is painted again where a change below its top reached
    // and no object above every such change covers the pixel whole.
    const TDirtyStamps below = UnderPart(why, under);
    if (under > 0 && below.Top != 0) {
      const std::size_t width = static_cast<std::size_t>(FPicture.Width());
      std::uint32_t* underBits = withPainter ? FUnder.Bits() : FUnderBits;
      platform::TCoverMarks marks{FCoverTop.data(), FCoverBelow.data(), static_cast<std::ptrdiff_t>(width), 0};
      // Painted again cell by cell: each from the lowest object a pixel of
      // its own needs, not the lowest of the whole box.
      const int cell = below.Top == kAnyStamp ? std::max(B.Right - B.Left, B.Bottom - B.Top) : kReachCell;
      for (int top = B.Top; top < B.Bottom; top += cell)
        for (int left = B.Left; left < B.Right; left += cell) {
          const TPixelBox C{left, top, std::min(B.Right, left + cell), std::min(B.Bottom, top + cell)};
          const TReach reach = Reached(C, below);
          const TPixelBox U = reach.Box;
          if (U.Empty()) continue;
          for (int y = U.Top; y < U.Bottom; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(U.Left);
            std::fill_n(FCoverTop.begin() + static_cast<std::ptrdiff_t>(at), U.Right - U.Left, 0u);
            std::fill_n(FCoverBelow.begin() + static_cast<std::ptrdiff_t>(at), U.Right - U.Left, 0u);
          }
          // Painted from an object that covers each pixel of the box whole,
          // the box needs nothing from under it, not even the background:
          // every pixel is laid anew by the first object covering it whole.
          if (reach.From == 0) FillFromBackground(tile, U, underBits, FUnder.Stride(), withPainter);
          // Stamps are shown indices + 1; the grid lists indices in drawing order.
          const auto first =
              reach.From == 0 ? grid.begin() : std::lower_bound(grid.begin(), grid.end(), reach.From - 1);
          const auto last = std::lower_bound(first, grid.end(), under);
          paintObjects(first, last, U, FUnder, underBits, FUnder.Stride(), &marks);
          changed = changed.United(U);
        }
    }
    // What the changes reached is told; the marks go with it.
    const std::size_t width = static_cast<std::size_t>(FPicture.Width());
    for (int y = B.Top; y < B.Bottom; ++y)
      std::fill_n(FReach.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width + B.Left),
                  B.Right - B.Left, 0u);
  }
  if (changed.Empty()) return;
  B = changed;
  // The picture: the underlay, then the objects above it, then the logo.
  if (under > 0) {
    const std::uint32_t* from = withPainter ? FUnder.ConstBits() : FUnderBits;
    const std::ptrdiff_t fromStride = FUnder.Stride();
    const std::size_t bytes = static_cast<std::size_t>(B.Right - B.Left) * 4;
    for (int y = B.Top; y < B.Bottom; ++y) std::memcpy(bits + y * stride + B.Left, from + y * fromStride + B.Left, bytes);
  } else {
    FillFromBackground(tile, B, bits, stride, withPainter);
  }
  paintObjects(std::lower_bound(grid.begin(), grid.end(), under), grid.end(), B, FPicture, bits, stride, nullptr);
  const TPixelBox logo = FLogoBox.Intersected(B);
  if (!logo.Empty()) {
    const std::uint32_t* from = withPainter ? FLogo.ConstBits() : FLogoBits;
    const std::ptrdiff_t fromStride = FLogo.Stride();
    for (int y = logo.Top; y < logo.Bottom; ++y) {
      const std::uint32_t* s = from + y * fromStride;
      std::uint32_t* d = bits + y * stride;
      for (int x = logo.Left; x < logo.Right; ++x) {
        const std::uint32_t src = s[x], dst = d[x];
        const std::uint32_t keep = 255 - (src >> 24);
        const std::uint32_t a = (src >> 24) + Mul(dst >> 24, keep);
        const std::uint32_t r = ((src >> 16) & 0xFF) + Mul((dst >> 16) & 0xFF, keep);
        const std::uint32_t g = ((src >> 8) & 0xFF) + Mul((dst >> 8) & 0xFF, keep);
        const std::uint32_t b = (src & 0xFF) + Mul(dst & 0xFF, keep);
        d[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
}

std::vector<TTilePicture::TEntry> TTilePicture::RecordObjects(TTileSource& source,
                                                               const std::vector<std::size_t>& record,
                                                               const std::vector<std::uint64_t>& signatures) {
  const int W = FPicture.Width(), H = FPicture.Height();
  std::vector<TEntry> recorded(record.size());
  const TPixelBox device{0, 0, W, H};
  FWorkers->Run(record.size(), [&](std::size_t k, int worker) {
    const std::size_t i = record[k];
    auto fills = std::make_shared<TFillRecording>();
    source.Record(i, worker, W, H, *fills);
    TEntry& e = recorded[k];
    e.Signature = signatures[k];
    e.Painter = fills->NeedsPainter;
    if (e.Painter) {
      fills->Fills.clear();
      e.Bounds = source.PainterBounds(i, W, H).Intersected(device);
    } else {
      e.Bounds = fills->Bounds().Intersected(device);
    }
    e.Fills = std::move(fills);
  }, kParallelRecording);
  return recorded;
}

bool TTilePicture::UpdateChanges(TTileSource& source, TStats& stats) {
  const TTileSource::TChanges* changes = source.Changes();
  const std::size_t n = source.Count();
  if (!changes || changes->Kept != FShown.size() || changes->Kept > n || FShownEntries.size() != FShown.size() ||
      FGrid.size() != FDirty.size())
    return false;
  const std::size_t kept = changes->Kept;
  // The objects to look at: those changed, then the new ones.
  std::vector<std::size_t> look;
  look.reserve(changes->Changed.size() + (n - kept));
  for (const std::size_t i : changes->Changed)
    if (i < kept) look.push_back(i);
  std::sort(look.begin(), look.end());
  look.erase(std::unique(look.begin(), look.end()), look.end());
  for (std::size_t i = kept; i < n; ++i) look.push_back(i);
  for (const std::size_t i : look)
    if (i < kept && source.Key(i) != FShown[i].Key) return false;

  // Of those, the ones whose fills are not kept already.
  std::vector<std::size_t> record;
  std::vector<std::uint64_t> recordSignatures;
  std::vector<std::uint64_t> signatures(look.size());
  for (std::size_t k = 0; k < look.size(); ++k) {
    const std::size_t i = look[k];
    signatures[k] = source.Signature(i);
    const auto it = FEntries.find(source.Key(i));
    if (it == FEntries.end() || it->second.Signature != signatures[k]) {
      record.push_back(i);
      recordSignatures.push_back(signatures[k]);
    }
  }
  std::vector<TEntry> recorded = RecordObjects(source, record, recordSignatures);
  stats.ObjectsRecorded = static_cast<int>(record.size());
  // The pixels a changed object reached, while its old fills are still kept.
  std::vector<std::uint8_t> reachedBefore(look.size(), 0);
  for (std::size_t k = 0; k < look.size(); ++k)
    if (look[k] < kept && FShown[look[k]].Signature != signatures[k]) reachedBefore[k] = NoteReach(FShown[look[k]]);
  for (std::size_t k = 0; k < record.size(); ++k) FEntries[source.Key(record[k])] = std::move(recorded[k]);

  const auto cellsOf = [&](TPixelBox b, auto&& visit) {
    if (b.Empty()) return;
    for (int row = b.Top / kTileSize; row <= (b.Bottom - 1) / kTileSize; ++row)
      for (int column = b.Left / kTileSize; column <= (b.Right - 1) / kTileSize; ++column)
        visit(FGrid[static_cast<std::size_t>(row) * FColumns + column]);
  };
  // The lists grow by what push_back gives them: reserving the exact count
  // at every commit would copy them whole each time.
  std::vector<std::size_t> appended;
  for (std::size_t k = 0; k < look.size(); ++k) {
    const std::size_t i = look[k];
    const void* key = source.Key(i);
    const TEntry* entry = &FEntries.find(key)->second;
    const auto index = static_cast<std::uint32_t>(i);
    if (i < kept) {
      // Unchanged in look and place: its tiles stay as they are.
      if (FShown[i].Signature == signatures[k] && FShownEntries[i] == entry) continue;
      // Only a change whose every pixel is known can be left under covers.
      const TShown now = ShownOf(key, signatures[k], *entry);
      const std::uint32_t stamp = reachedBefore[k] && NoteReach(now) ? index + 1 : kAnyStamp;
      MarkDirty(FShown[i].Bounds, stamp);
      cellsOf(FShown[i].Bounds, [&](std::vector<std::uint32_t>& cell) {
        const auto at = std::lower_bound(cell.begin(), cell.end(), index);
        if (at != cell.end() && *at == index) cell.erase(at);
      });
      FShown[i] = now;
      FShownEntries[i] = entry;
      cellsOf(entry->Bounds, [&](std::vector<std::uint32_t>& cell) {
        cell.insert(std::lower_bound(cell.begin(), cell.end(), index), index);
      });
      MarkDirty(entry->Bounds, stamp);
    } else {
      FShown.push_back(ShownOf(key, signatures[k], *entry));
      FShownEntries.push_back(entry);
      cellsOf(entry->Bounds, [&](std::vector<std::uint32_t>& cell) { cell.push_back(index); });
      appended.push_back(i);
    }
  }
  // After the changed objects marked their tiles: a new object is painted
  // over only the tiles that stay exact.
  PaintAppended(appended);
  return true;
}

void TTilePicture::PaintAppended(const std::vector<std::size_t>& appended) {
  if (appended.empty()) return;
  const std::size_t tiles = FDirty.size();
  // Per tile, the new objects to paint over it, in drawing order.
  std::vector<std::vector<std::uint32_t>> work;
  std::vector<TPixelBox> reach;
  for (const std::size_t i : appended) {
    const TEntry& e = *FShownEntries[i];
    const TPixelBox b = e.Bounds;
    if (b.Empty()) continue;
    // What the source paints, and the logo blended over the objects, come
    // only from painting the tiles again.
    if (e.Painter || b.Intersects(FLogoBox)) {
      MarkDirty(b);
      continue;
    }
    for (int row = b.Top / kTileSize; row <= (b.Bottom - 1) / kTileSize; ++row)
      for (int column = b.Left / kTileSize; column <= (b.Right - 1) / kTileSize; ++column) {
        const std::size_t tile = static_cast<std::size_t>(row) * FColumns + column;
        const TPixelBox part = b.Intersected(TileBox(tile));
        if (FDirty[tile]) {
          // Painted again anyway, from the grid that lists the object now.
          MarkDirty(part);
          continue;
        }
        if (work.empty()) {
          work.resize(tiles);
          reach.resize(tiles);
        }
        work[tile].push_back(static_cast<std::uint32_t>(i));
        reach[tile] = reach[tile].United(part);
      }
  }
  if (work.empty()) return;
  std::vector<std::size_t> order;
  for (std::size_t t = 0; t < tiles; ++t)
    if (!work[t].empty()) order.push_back(t);
  std::uint32_t* bits = FPicture.Bits();
  const std::ptrdiff_t stride = FPicture.Stride();
  FUnderBits = FUnder.Bits();
  FWorkers->Run(order.size(), [&](std::size_t k, int worker) {
    const std::size_t tile = order[k];
    const TPixelBox B = TileBox(tile);
    platform::TFixedRaster& raster = *FRasters[static_cast<std::size_t>(worker)];
    const std::vector<std::uint32_t>& grid = FGrid[tile];
    if (Covers() && FUnderTo[tile] == 0 && grid.size() > 2 * kTopObjects && !B.Intersects(FLogoBox)) {
      // The tile as it stands, exact and without the logo, is the picture
      // of every object before the new ones: it becomes the underlay (its
      // covers, all 0, tell nothing, which holds).
      const std::size_t bytes = static_cast<std::size_t>(B.Right - B.Left) * 4;
      const std::ptrdiff_t underStride = FUnder.Stride();
      for (int y = B.Top; y < B.Bottom; ++y)
        std::memcpy(FUnderBits + y * underStride + B.Left, bits + y * stride + B.Left, bytes);
      FUnderTo[tile] = work[tile].front();
    }
    for (const std::uint32_t index : work[tile]) {
      for (const platform::TRecordedFill& f : FShownEntries[index]->Fills->Fills) {
        const TPixelBox box = f.Bounds.Intersected(B);
        if (!box.Empty()) raster.Fill(f, box, bits, stride);
      }
    }
    // Too many objects above the underlay: all but the topmost few go
    // into it, so that an edit of one of them stays cheap (not past an
    // object only the source paints, which waits for the tile's next
    // painting whole).
    if (Covers() && FUnderTo[tile] > 0) {
      const auto above = grid.end() - std::lower_bound(grid.begin(), grid.end(), FUnderTo[tile]);
      if (static_cast<std::size_t>(above) > 2 * kTopObjects)
        (void)RaiseUnder(tile, FreshUnder(tile), nullptr, raster, false);
    }
  }, 2);
  for (const std::size_t t : order) FFresh.push_back(reach[t]);
}

TTilePicture::TStats TTilePicture::Update(TTileSource& source, std::u16string_view page) {
  TStats stats;
  const int W = BackgroundWidth(), H = BackgroundHeight();
  if (W <= 0 || H <= 0) return stats;
  if (W != FPicture.Width() || H != FPicture.Height()) Resize(W, H, false);
  const bool all = !FHasShown || page != FShownPage;
  if (all) DirtyAll();
  const bool covers = FKeepCovers && source.Count() >= kCoverObjects &&
                      static_cast<std::int64_t>(W) * H <= kCoverPixels;
  const bool turned = covers != Covers();
  if (turned) SizeCovers(covers ? static_cast<std::size_t>(W) * static_cast<std::size_t>(H) : 0);
  // Newly kept covers know nothing yet, nor do those of another page.
  if (all || turned) ZeroCovers();

  const std::size_t n = source.Count();
  stats.Objects = static_cast<int>(n);
  if (!all && UpdateChanges(source, stats)) return stats;

  // What changed since the objects' fills were kept.
  std::vector<const void*> keys(n);
  std::vector<std::uint64_t> signatures(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = source.Key(i);
    signatures[i] = source.Signature(i);
  }
  std::vector<std::size_t> record;
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = FEntries.find(keys[i]);
    if (it == FEntries.end() || it->second.Signature != signatures[i]) record.push_back(i);
  }
  std::vector<std::uint64_t> recordSignatures(record.size());
  for (std::size_t k = 0; k < record.size(); ++k) recordSignatures[k] = signatures[record[k]];
  std::vector<TEntry> recorded = RecordObjects(source, record, recordSignatures);
  stats.ObjectsRecorded = static_cast<int>(record.size());
  for (std::size_t k = 0; k < record.size(); ++k) FEntries[keys[record[k]]] = std::move(recorded[k]);

  std::vector<const TEntry*> entries(n);
  std::vector<TShown> shown(n);
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = &FEntries.find(keys[i])->second;
    shown[i] = ShownOf(keys[i], signatures[i], *entries[i]);
  }

  // Only new objects at the end, everything before them as it was shown.
  bool onlyAppended = !all && n > FShown.size() && FShownEntries.size() == FShown.size();
  for (std::size_t j = 0; onlyAppended && j < FShown.size(); ++j)
    onlyAppended = FShown[j].Key == shown[j].Key && FShown[j].Signature == shown[j].Signature;
  const std::size_t shownBefore = FShown.size();
  if (!all && !onlyAppended) {
    // The covers name objects by their place, which may have changed.
    ZeroCovers();
    // Objects gone, come or changed dirty the tiles under their old and new
    // bounds; objects that stayed as they were but changed their order
    // among themselves dirty theirs too.
    std::unordered_map<const void*, std::size_t> before;
    before.reserve(FShown.size());
    for (std::size_t j = 0; j < FShown.size(); ++j) before.emplace(FShown[j].Key, j);
    std::vector<std::uint8_t> kept(FShown.size(), 0);
    std::vector<std::size_t> keptInNewOrder;
    keptInNewOrder.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto it = before.find(shown[i].Key);
      if (it != before.end() && FShown[it->second].Signature == shown[i].Signature && !kept[it->second]) {
        kept[it->second] = 1;
        keptInNewOrder.push_back(it->second);
        continue;
      }
      MarkDirty(shown[i].Bounds);
    }
    std::size_t k = 0;
    for (std::size_t j = 0; j < FShown.size(); ++j) {
      if (!kept[j]) {
        MarkDirty(FShown[j].Bounds);
        continue;
      }
      if (keptInNewOrder[k] != j) {
        MarkDirty(FShown[j].Bounds);
        MarkDirty(FShown[keptInNewOrder[k]].Bounds);
      }
      ++k;
    }
  }
  FShown = std::move(shown);
  FHasShown = true;
  FShownPage = page;
  if (FPicturePage && *FPicturePage != page) FPicturePage.reset();
  // Fills of objects no longer on the page are let go now and then.
  if (FEntries.size() > 2 * n + 256) {
    std::unordered_map<const void*, TEntry> keep;
    keep.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keep.emplace(keys[i], std::move(FEntries[keys[i]]));
    FEntries = std::move(keep);
    for (std::size_t i = 0; i < n; ++i) entries[i] = &FEntries.find(keys[i])->second;
  }
  FShownEntries = std::move(entries);

  // The grid: for each tile the objects reaching it, in drawing order.
  FGrid.resize(FDirty.size());
  for (auto& cell : FGrid) cell.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const TPixelBox b = FShown[i].Bounds;
    if (b.Empty()) continue;
    for (int row = b.Top / kTileSize; row <= (b.Bottom - 1) / kTileSize; ++row)
      for (int column = b.Left / kTileSize; column <= (b.Right - 1) / kTileSize; ++column)
        FGrid[static_cast<std::size_t>(row) * FColumns + column].push_back(static_cast<std::uint32_t>(i));
  }
  if (onlyAppended) {
    std::vector<std::size_t> appended(n - shownBefore);
    for (std::size_t k = 0; k < appended.size(); ++k) appended[k] = shownBefore + k;
    PaintAppended(appended);
  }
  return stats;
}

std::vector<TPixelBox> TTilePicture::PaintPending(TTileSource& source, TBitmap32* target, TPixelBox first,
                                                  std::size_t limit) {
  std::vector<TPixelBox> painted;
  // Tiles are painted from what the last Update saw; without one (or after
  // a new size or Clear) there is nothing to paint them from.
  if (!FHasShown || FShownEntries.size() != source.Count() || FGrid.size() != FDirty.size()) return painted;
  std::vector<std::size_t> order;
  const std::size_t tiles = FDirty.size();
  if (!first.Empty()) {
    for (std::size_t t = 0; t < tiles; ++t)
      if (FDirty[t] && TileBox(t).Intersects(first)) order.push_back(t);
  }
  const std::size_t firsts = order.size();
  for (std::size_t t = 0; t < tiles; ++t)
    if (FDirty[t] && (firsts == 0 || !TileBox(t).Intersects(first))) order.push_back(t);
  if (limit > 0 && order.size() > limit) order.resize(limit);

  // Tiles of fills only are painted on the workers; a tile with an object
  // only the source paints is painted here, on the owner's thread.
  std::vector<std::size_t> filled, withPainter;
  // Only the part of each tile that changed is painted again.
  std::vector<TPixelBox> area(tiles);
  std::vector<TDirtyStamps> why(tiles);
  for (const std::size_t t : order) {
    area[t] = FDirtyBox[t].Empty() ? TileBox(t) : FDirtyBox[t];
    why[t] = FDirtyBox[t].Empty() ? TDirtyStamps{kAnyStamp} : FDirtyWhy[t];
    // A tile painted whole from the background lays its objects but the
    // topmost few into its underlay.
    if (Covers() && why[t].Top == kAnyStamp && area[t] == TileBox(t)) FUnderTo[t] = FreshUnder(t);
    FDirty[t] = 0;
    FDirtyBox[t] = {};
    FDirtyWhy[t] = {};
    const bool painter = std::any_of(FGrid[t].begin(), FGrid[t].end(),
                                     [&](std::uint32_t i) { return FShown[i].Painter; });
    (painter ? withPainter : filled).push_back(t);
  }
  // The pixels are taken here, with no painter at work on any of the
  // bitmaps; the workers then only write their tiles.
  std::uint32_t* bits = FPicture.Bits();
  FBackgroundBits = FBackground.ConstBits();
  FLogoBits = FLogo.ConstBits();
  FUnderBits = FUnder.Bits();
  // Fewer tiles than workers (an edit of one object): each tile's area is
  // cut into bands of rows so that every worker takes a share. A fill
  // gives the same pixels whatever box it is painted in.
  struct TPart {
    std::size_t Tile;
    TPixelBox Box;
  };
  std::vector<TPart> parts;
  const auto workers = static_cast<std::size_t>(FWorkers->Count());
  const std::size_t bandsPerTile =
      filled.empty() || filled.size() >= workers ? 1 : (workers + filled.size() - 1) / filled.size();
  constexpr int kLeastBand = 16, kCoveredBand = 8;
  for (const std::size_t t : filled) {
    const TPixelBox a = area[t];
    const int rows = a.Bottom - a.Top;
    if (Covers() && bandsPerTile > 1) {
      // Under covers a thin band is painted from higher up the drawing
      // order than a thick one: fewer of its pixels decide where to begin.
      for (int top = a.Top; top < a.Bottom;) {
        const int bottom = std::min(a.Bottom, (top / kCoveredBand + 1) * kCoveredBand);
        parts.push_back(TPart{t, TPixelBox{a.Left, top, a.Right, bottom}});
        top = bottom;
      }
      continue;
    }
    const int band = std::max(kLeastBand, static_cast<int>((rows + bandsPerTile - 1) / bandsPerTile));
    for (int top = a.Top; top < a.Bottom; top += band)
      parts.push_back(TPart{t, TPixelBox{a.Left, top, a.Right, std::min(a.Bottom, top + band)}});
  }
  FWorkers->Run(parts.size(), [&](std::size_t k, int worker) {
    PaintTile(parts[k].Tile, parts[k].Box, why[parts[k].Tile], source, *FRasters[static_cast<std::size_t>(worker)],
              bits, false);
  }, 2);
  for (const std::size_t t : withPainter) PaintTile(t, area[t], why[t], source, *FRasters[0], FPicture.Bits(), true);
  if (std::find(FDirty.begin(), FDirty.end(), std::uint8_t{1}) == FDirty.end()) FPicturePage = FShownPage;
  // What Update painted itself goes out with the tiles.
  painted.reserve(order.size() + FFresh.size());
  painted.insert(painted.end(), FFresh.begin(), FFresh.end());
  FFresh.clear();
  for (const std::size_t t : order) painted.push_back(area[t]);
  const bool copy = target && target->Width() == FPicture.Width() && target->Height() == FPicture.Height();
  if (copy)
    for (const TPixelBox& b : painted) CopyBox(FPicture, *target, b);
  return painted;
}

void TTilePicture::Adopt(const TBitmap32& picture) {
  if (!FHasShown || FGrid.size() != FDirty.size() || picture.Empty() || picture.Width() != FPicture.Width() ||
      picture.Height() != FPicture.Height())
    return;
  CopyBox(picture, FPicture, {0, 0, FPicture.Width(), FPicture.Height()});
  std::fill(FDirty.begin(), FDirty.end(), 0);
  std::fill(FDirtyBox.begin(), FDirtyBox.end(), TPixelBox{});
  std::fill(FDirtyWhy.begin(), FDirtyWhy.end(), TDirtyStamps{});
  // Painted by the owner: which object covers what is not known.
  ZeroCovers();
  FPicturePage = FShownPage;
}

TTilePicture::TStats TTilePicture::Render(TTileSource& source, std::u16string_view page, TBitmap32& target) {
  if (BackgroundWidth() <= 0 || BackgroundHeight() <= 0) return {};
  TStats stats = Update(source, page);
  stats.TilesPainted = static_cast<int>(PaintPending(source, nullptr).size());
  CopyTo(target);
  return stats;
}

std::size_t TTilePicture::Bytes() const {
  const auto bitmap = [](const TBitmap32& b) { return static_cast<std::size_t>(b.Width()) * b.Height() * 4; };
  std::size_t bytes = bitmap(FBackground) + bitmap(FPicture) + bitmap(FLogo) + FDirty.size();
  bytes += FBackColour.capacity() * sizeof(std::uint32_t);
  for (const auto& pixels : FBackTiles) bytes += sizeof(pixels) + pixels.capacity() * sizeof(std::uint32_t);
  constexpr std::size_t kNode = 2 * sizeof(void*);
  for (const auto& [key, e] : FEntries) {
    bytes += kNode + sizeof(key) + sizeof(e) + sizeof(void*);
    if (!e.Fills) continue;
    bytes += sizeof(platform::TFillRecording) + 2 * sizeof(void*) + e.Fills->Fills.capacity() * sizeof(platform::TRecordedFill);
    for (const platform::TRecordedFill& f : e.Fills->Fills)
      bytes += f.Edges.capacity() * sizeof(f.Edges[0]) + f.Packed.capacity() * sizeof(f.Packed[0]) +
               f.Clip.capacity() * sizeof(TPixelBox) + f.RowIndex.capacity() * sizeof(f.RowIndex[0]);
  }
  for (const auto& cell : FGrid) bytes += sizeof(cell) + cell.capacity() * sizeof(std::uint32_t);
  bytes += FShown.capacity() * sizeof(TShown) + FShownEntries.capacity() * sizeof(void*);
  bytes += (FCoverTop.capacity() + FCoverBelow.capacity() + FReach.capacity()) * sizeof(std::uint32_t) +
           FDirtyWhy.capacity() * sizeof(TDirtyStamps);
  bytes += bitmap(FUnder) + FUnderTo.capacity() * sizeof(std::uint32_t);
  return bytes;
}

void TTilePicture::CopyTo(TBitmap32& target) const {
  if (target.Width() != FPicture.Width() || target.Height() != FPicture.Height() || FPicture.Empty()) return;
  CopyBox(FPicture, target, {0, 0, FPicture.Width(), FPicture.Height()});
}

}  // namespace veltra
