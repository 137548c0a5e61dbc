// Filling polygons straight into 32-bit premultiplied pixels with exact
// area coverage under the non-zero rule, in fixed point, so that the same
// polygon gives the same pixels whatever part of the device is filled at a
// time: a page painted tile by tile on several threads equals the page
// painted whole. The anti-aliased drawing (GdiPlus) fills pen strokes, dots
// and light-pen lines through it, and the board's tile cache replays
// recorded fills through it.
//
// A pixel (x, y) covers [x, x + 1] x [y, y + 1]. Edges keep their ends in
// 24.8 fixed point (1/256 of a pixel). Every edge adds, row by row, the
// signed area it leaves to its right into a row of cells; a running sum of
// the cells gives each pixel's coverage. The cell values are whole numbers
// worked out from the edge and the row alone, and a row of an edge always
// adds up to exactly its height, so cutting the work into boxes changes no
// sum.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Colors.h"

namespace veltra::platform {

// One edge of a polygon, 24.8 fixed point device coordinates, in the
// direction the polygon runs. Horizontal edges are never kept.
struct TFixedEdge {
  std::int32_t x0, y0, x1, y1;
};

// A rectangle of whole device pixels: [Left, Right) x [Top, Bottom).
struct TPixelBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  [[nodiscard]] bool Empty() const { return Right <= Left || Bottom <= Top; }
  [[nodiscard]] TPixelBox Intersected(const TPixelBox& o) const {
    return {Left > o.Left ? Left : o.Left, Top > o.Top ? Top : o.Top, Right < o.Right ? Right : o.Right,
            Bottom < o.Bottom ? Bottom : o.Bottom};
  }
  [[nodiscard]] bool Intersects(const TPixelBox& o) const { return !Intersected(o).Empty(); }
  [[nodiscard]] TPixelBox United(const TPixelBox& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {Left < o.Left ? Left : o.Left, Top < o.Top ? Top : o.Top, Right > o.Right ? Right : o.Right,
            Bottom > o.Bottom ? Bottom : o.Bottom};
  }
  friend bool operator==(const TPixelBox&, const TPixelBox&) = default;
};

// Coordinates farther off the device than this are not taken as fixed point.
inline constexpr double kFixedRasterLimit = 1 << 22;

// Appends the edges of a closed polygon of device points (x, y pairs);
// false when a point is no number or beyond kFixedRasterLimit.
[[nodiscard]] bool AppendPolygonEdges(std::span<const double> xy, std::vector<TFixedEdge>& edges);

// The whole pixels that edges can reach (empty when there are none).
[[nodiscard]] TPixelBox EdgeBounds(std::span<const TFixedEdge> edges);

struct TRecordedFill;

// Where a fill notes the pixels it turned wholly into its own opaque
// colour, so that nothing under them shows any more: per pixel the stamp
// of the last fill to do so (Top) and the different stamp it replaced
// there (Below). Both lists have the rows of the image filled, Stride
// entries apart.
struct TCoverMarks {
  std::uint32_t* Top = nullptr;
  std::uint32_t* Below = nullptr;
  std::ptrdiff_t Stride = 0;
  std::uint32_t Stamp = 0;
};

// One raster per thread: it keeps its cells between fills.
class TFixedRaster {
 public:
  // Fills the polygons made of the edges, together and once, with the
  // colour, into the pixels of box (device coordinates) of an image whose
  // row y starts at bits + y * stride (in pixels). clip, when not empty,
  // lists the only pixels that may change, as rectangles banded the way a
  // region keeps them (sorted by top, rectangles of one band side by side).
  // False when the box is too large for the cells; nothing is drawn then.
  bool Fill(std::span<const TFixedEdge> edges, TColor32 argb, TPixelBox box, std::uint32_t* bits,
            std::ptrdiff_t stride, std::span<const TPixelBox> clip = {});
  // A kept fill, within box and under its own clip: with its rows indexed
  // (IndexRows), only the edges whose rows reach the box are looked at, so
  // a small box costs what lies in it, not the whole outline.
  // marks, when given, notes the pixels the fill covered whole in an
  // opaque colour.
  bool Fill(const TRecordedFill& fill, TPixelBox box, std::uint32_t* bits, std::ptrdiff_t stride,
            const TCoverMarks* marks = nullptr);

  // The most cells a fill may use (a box of this many pixels).
  static constexpr std::int64_t kMaxCells = std::int64_t{1} << 22;

 private:
  // Sets up the cells for box (already cut to what may change); false when
  // the box is too large for them.
  bool Begin(TPixelBox box, bool clipped);
  void AddEdge(const TFixedEdge& e);
  void AddShortRow(std::int32_t* cells, int row, int ia, int ib, double lo, double hi, std::int32_t D);
  void Blend(TColor32 argb, std::uint32_t* bits, std::ptrdiff_t stride, std::span<const TPixelBox> clip);
  void Touch(int row, int cell) {
    if (!FMasked) return;
    FMask[static_cast<std::size_t>(row) * FWords + static_cast<std::size_t>(cell >> 6)] |= std::uint64_t{1}
                                                                                         << (cell & 63);
  }
  void BlendRow(int row, std::uint32_t* line, TColor32 premultiplied, std::uint32_t alpha,
                std::span<const TPixelBox> clip, std::size_t& band);

  bool FillIndexed(const TRecordedFill& fill, TPixelBox box, std::uint32_t* bits, std::ptrdiff_t stride);
  // Notes pixels [from, to) of the box's row as covered whole.
  void Mark(int row, int from, int to);

  TPixelBox FBox;
  int FWidth = 0;
  const TCoverMarks* FMarks = nullptr;  // for the fill under way
  std::vector<std::int32_t> FCells;
  std::vector<int> FRowMin, FRowMax;  // touched cells of each row, max < min when none
  int FRowsFrom = 0, FRowsTo = 0;     // rows of the box an edge reached
  int FWords = 0;                     // mask words a row
  std::vector<std::uint64_t> FMask;   // per row one bit for each cell that got a value
  // Whether the mask is kept: a box of one mask word's width without a clip
  // is blended by walking its rows cell by cell.
  bool FMasked = true;
};

}  // namespace veltra::platform

namespace veltra::platform {

// A fill a graphics object kept instead of painting it (see TGPGraphics's
// recording constructor): the polygons' edges, the colour, the pixels it can
// change and, under a clip of several rectangles, those rectangles.
struct TRecordedFill {
  // The edges as given. IndexRows moves them into Packed when the fill is
  // small enough for it; edges given after that follow the packed ones.
  std::vector<TFixedEdge> Edges;
  // PackedCount edges in some 4 bytes each (a page's strokes are kept by
  // the thousand, and nearly every edge of an outline begins where the one
  // before it ends): first a key for every kPackKeyEdges edges, then each
  // edge as a step from where the one before it ended (see ReadPacked).
  std::vector<std::uint8_t> Packed;
  std::uint32_t PackedCount = 0;
  // Packed only when every edge lies less than this many units from the
  // fill's top-left edge end (2,048 pixels): a fill reaching farther is
  // one of a kind and kept as given.
  static constexpr std::int32_t kPackedReach = 1 << 19;
  // A key: where in the steps edge k * kPackKeyEdges begins (4 bytes) and
  // where the edge before it ended (8), so that any edge is found by
  // reading fewer than kPackKeyEdges steps.
  static constexpr std::uint32_t kPackKeyEdges = 32;
  static constexpr std::size_t kPackKeyBytes = 12;
  [[nodiscard]] std::size_t EdgeCount() const { return PackedCount + Edges.size(); }
  // Hands packed edges [from, to) to visit, in order.
  template <typename TVisit>
  void ForPacked(std::uint32_t from, std::uint32_t to, TVisit&& visit) const;
  [[nodiscard]] TFixedEdge Edge(std::size_t i) const {
    if (i >= PackedCount) return Edges[i - PackedCount];
    TFixedEdge e{};
    const auto at = static_cast<std::uint32_t>(i);
    ForPacked(at, at + 1, [&e](const TFixedEdge& found) { e = found; });
    return e;
  }
  // Every edge, whichever way it is kept.
  [[nodiscard]] std::vector<TFixedEdge> AllEdges() const {
    std::vector<TFixedEdge> all;
    all.reserve(EdgeCount());
    ForPacked(0, PackedCount, [&all](const TFixedEdge& e) { all.push_back(e); });
    all.insert(all.end(), Edges.begin(), Edges.end());
    return all;
  }
  TColor32 Color = 0;
  TPixelBox Bounds;
  std::vector<TPixelBox> Clip;  // empty: Bounds is the only limit
  // Where the edges of each band of kIndexRows rows lie, made by IndexRows
  // (empty: none, every edge is looked at). With it the edges are ordered by
  // the band of their top row; for the band k from IndexTop + k * kIndexRows,
  // RowIndex[k] is the first edge of that band or a later one,
  // RowIndex[bands + 1 + k] the first edge that reaches into the band, and
  // RowIndex[2 * bands + 1 + 2 * k] and the entry after it the leftmost and
  // the rightmost pixel column those edges reach (signed numbers kept as
  // unsigned ones): a box wholly beside them is not filled at all.
  std::vector<std::uint32_t> RowIndex;
  int IndexTop = 0;
  static constexpr int kIndexRows = 32;
};

// The packed steps. The two low bits of an entry's first byte say what it
// is; numbers are little-endian, steps and moves signed, in the units of
// the edges (1/256 pixel):
//   0: 3 bytes, an edge from where the last one ended, its step in 11 bits
//      across and 11 bits down (bits 2-12 and 13-23);
//   1: 4 bytes, the same with 15 bits each (bits 2-16 and 17-31);
//   2: 4 bytes, a move of 15 bits each from where the last edge ended to
//      where the next begins, the edge (0 or 1) after it;
//   3: 17 bytes, the edge whole after the first byte: x0, y0, x1, y1.
namespace packed_edges {
inline std::uint32_t Read(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
// Bits [from, from + count) of v as a signed number.
inline std::int32_t Signed(std::uint32_t v, int from, int count) {
  return static_cast<std::int32_t>(v << (32 - from - count)) >> (32 - count);
}
// The edge at p, the last one having ended at (x, y); p moves past it and
// (x, y) to its end.
inline TFixedEdge ReadPacked(const std::uint8_t*& p, std::int32_t& x, std::int32_t& y) {
  std::uint32_t tag = p[0] & 3u;
  if (tag == 2) {
    const std::uint32_t v = Read(p, 4);
    x += Signed(v, 2, 15);
    y += Signed(v, 17, 15);
    p += 4;
    tag = p[0] & 3u;
  }
  TFixedEdge e{x, y, x, y};
  if (tag == 0) {
    const std::uint32_t v = Read(p, 3);
    e.x1 += Signed(v, 2, 11);
    e.y1 += Signed(v, 13, 11);
    p += 3;
  } else if (tag == 1) {
    const std::uint32_t v = Read(p, 4);
    e.x1 += Signed(v, 2, 15);
    e.y1 += Signed(v, 17, 15);
    p += 4;
  } else {
    e = {static_cast<std::int32_t>(Read(p + 1, 4)), static_cast<std::int32_t>(Read(p + 5, 4)),
         static_cast<std::int32_t>(Read(p + 9, 4)), static_cast<std::int32_t>(Read(p + 13, 4))};
    p += 17;
  }
  x = e.x1;
  y = e.y1;
  return e;
}
}  // namespace packed_edges

template <typename TVisit>
void TRecordedFill::ForPacked(std::uint32_t from, std::uint32_t to, TVisit&& visit) const {
  to = to < PackedCount ? to : PackedCount;
  if (from >= to) return;
  const std::uint32_t key = from / kPackKeyEdges;
  const std::size_t keys = (std::size_t{PackedCount} + kPackKeyEdges - 1) / kPackKeyEdges;
  const std::uint8_t* k = Packed.data() + key * kPackKeyBytes;
  const std::uint8_t* p = Packed.data() + keys * kPackKeyBytes + packed_edges::Read(k, 4);
  auto x = static_cast<std::int32_t>(packed_edges::Read(k + 4, 4));
  auto y = static_cast<std::int32_t>(packed_edges::Read(k + 8, 4));
  for (std::uint32_t i = key * kPackKeyEdges; i < from; ++i) (void)packed_edges::ReadPacked(p, x, y);
  for (std::uint32_t i = from; i < to; ++i) visit(packed_edges::ReadPacked(p, x, y));
}

// Orders the fill's edges by the band of their top row and builds its row
// index, then packs the edges when they all fit. The order of a fill's
// edges and the way they are kept change none of its pixels.
void IndexRows(TRecordedFill& fill);

// What one object drew, in order. NeedsPainter: something was drawn that
// only the painter draws (pictures, text, outlines of closed figures), and
// the object must be painted again instead of replaying the fills.
struct TFillRecording {
  std::vector<TRecordedFill> Fills;
  bool NeedsPainter = false;
  [[nodiscard]] TPixelBox Bounds() const {
    TPixelBox b;
    for (const TRecordedFill& f : Fills) b = b.United(f.Bounds);
    return b;
  }
};

}  // namespace veltra::platform
