#include "platform/FixedRaster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <bit>
#include <cmath>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace veltra::platform {

namespace {

constexpr int kOne = 256;               // fixed-point units in a pixel
constexpr std::int32_t kFullArea = 1 << 16;  // a whole pixel's coverage in the cells

int FloorDiv(std::int32_t v) { return v >= 0 ? v / kOne : -((-v + kOne - 1) / kOne); }
int CeilDiv(std::int32_t v) { return v >= 0 ? (v + kOne - 1) / kOne : -((-v) / kOne); }

// The area under a unit ramp: how much of a pixel lies left of the edge
// position s (s in pixels from the pixel's right side), integrated.
inline double Ramp(double s) {
  if (s <= 0) return 0;
  if (s <= 1) return 0.5 * s * s;
  return s - 0.5;
}

inline std::uint32_t Mul(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Two channels of a premultiplied pixel (alpha and green, or red and blue,
// each in its 16 bits) times keep in one multiplication: each stays within
// its 16 bits, so this is Mul of every channel.
inline std::uint32_t Mul2(std::uint32_t v, std::uint32_t keep) {
  const std::uint32_t t = v * keep + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// The colour being filled at each coverage, made when first asked for: a
// stroke's dabs and steps are many small fills of one colour.
class TSourceTable {
 public:
  void Use(TColor32 premultiplied, std::uint32_t alpha) {
    if (premultiplied == FColor && alpha == FAlpha) return;
    FColor = premultiplied;
    FAlpha = alpha;
    FReady.fill(false);
  }
  // The pixel d with the colour at coverage c laid over it. No sum carries
  // into its neighbour: a premultiplied channel is at most its alpha.
  std::uint32_t Over(std::uint32_t d, std::uint32_t c) {
    if (!FReady[c]) {
      const std::uint32_t sa = Mul(FAlpha, c);
      FAG[c] = (sa << 16) | Mul((FColor >> 8) & 0xFF, c);
      FRB[c] = (Mul((FColor >> 16) & 0xFF, c) << 16) | Mul(FColor & 0xFF, c);
      FReady[c] = true;
    }
    const std::uint32_t keep = 255 - (FAG[c] >> 16);
    return ((FAG[c] + Mul2((d >> 8) & 0x00FF00FFu, keep)) << 8) | (FRB[c] + Mul2(d & 0x00FF00FFu, keep));
  }

 private:
  TColor32 FColor = 0;
  std::uint32_t FAlpha = 256;  // no alpha: nothing made yet
  std::array<bool, 256> FReady{};
  std::array<std::uint32_t, 256> FAG{}, FRB{};
};

thread_local TSourceTable gSource;

// Lays the colour over n pixels at their coverages (0 to 255), as
// TSourceTable::Over does one at a time: every channel is Mul of the colour
// by the coverage plus Mul of what was there by what the colour leaves of it.
// Coverage 0 keeps a pixel as it was, 255 of an opaque colour gives the
// colour itself, so the pixels need no sorting out first.
void BlendCoverage(std::uint32_t* px, const std::uint16_t* covered, int n, TColor32 premultiplied,
                   std::uint32_t alpha) {
  int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(128);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i colour = _mm_unpacklo_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(premultiplied)), zero),
                                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(premultiplied)), zero));
  // Mul of each 16-bit lane: both factors at most 255, so nothing leaves its lane.
  const auto mul = [&](__m128i x, __m128i y) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), round);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  // Two pixels in 16-bit lanes at the coverages in the lanes of each.
  const auto over = [&](__m128i d, __m128i c) {
    const __m128i source = mul(colour, c);
    const __m128i keep =
        _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3)),
                                                _MM_SHUFFLE(3, 3, 3, 3)));
    return _mm_add_epi16(source, mul(d, keep));
  };
  (void)alpha;  // the colour's own alpha channel is its alpha
  for (; i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covered + i));
    if (_mm_cvtsi128_si64(c) == 0) continue;  // a gap inside the outline
    const __m128i pairs = _mm_unpacklo_epi16(c, c);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    const __m128i lo = over(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(pairs, pairs));
    const __m128i hi = over(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(pairs, pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t c = covered[i];
    if (c == 0) continue;
    px[i] = c == 255 && alpha == 255 ? premultiplied : gSource.Over(px[i], c);
  }
}

}  // namespace

// x rounded to the nearest whole number, halves to even, as lrint does in
// the default rounding mode; without the library call, which a fill of many
// small outlines would make for every point.
inline std::int32_t RoundFixed(double x) {
#if defined(__SSE2__) && defined(__x86_64__)
  return static_cast<std::int32_t>(_mm_cvtsd_si64(_mm_set_sd(x)));
#else
  return static_cast<std::int32_t>(std::lrint(x));
#endif
}

bool AppendPolygonEdges(std::span<const double> xy, std::vector<TFixedEdge>& edges) {
  const std::size_t n = xy.size() / 2;
  const std::size_t before = edges.size();
  // A point that is no number stands nowhere: it is left out of the outline.
  std::size_t m = 0;
  std::int32_t fx = 0, fy = 0, px = 0, py = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = xy[2 * i], y = xy[2 * i + 1];
    if (std::isnan(x) || std::isnan(y)) continue;
    if (!(std::abs(x) < kFixedRasterLimit && std::abs(y) < kFixedRasterLimit)) {
      edges.resize(before);
      return false;
    }
    const std::int32_t qx = RoundFixed(x * kOne), qy = RoundFixed(y * kOne);
    if (m == 0) {
      fx = qx;
      fy = qy;
    } else if (py != qy) {
      edges.push_back({px, py, qx, qy});
    }
    px = qx;
    py = qy;
    ++m;
  }
  if (m < 2) {
    edges.resize(before);
    return true;
  }
  // The closing edge, from the last point back to the first.
  if (py != fy) edges.push_back({px, py, fx, fy});
  return true;
}

TPixelBox EdgeBounds(std::span<const TFixedEdge> edges) {
  if (edges.empty()) return {};
  std::int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (const TFixedEdge& e : edges) {
    l = std::min(l, std::min(e.x0, e.x1));
    r = std::max(r, std::max(e.x0, e.x1));
    t = std::min(t, std::min(e.y0, e.y1));
    b = std::max(b, std::max(e.y0, e.y1));
  }
  return {FloorDiv(l), FloorDiv(t), CeilDiv(r) + 1, CeilDiv(b)};
}

// Inlined into both of its callers: an edge of a small outline (a brush's
// dab) is mostly one or two such rows, and the call's set-up is a good part
// of a row's work.
[[gnu::always_inline]] inline void TFixedRaster::AddShortRow(std::int32_t* cells, int row, int ia, int ib,
                                                             double lo, double hi, std::int32_t D) {
  // The row of an edge over one pixel or across one pixel border, from lo
  // to hi (pixels ia to ib, inside the box), as the general walk in AddEdge
  // gives it, with the ramps' cases known.
  const int cell = ia - FBox.Left;
  // Rounded half up by truncation of a positive number: no library call.
  const auto rounded = [D](double f) { return static_cast<std::int32_t>(f * D + (kFullArea + 0.5)) - kFullArea; };
  if (ib == ia + 1) {
    // Within one pixel the area left of the edge is its middle's distance
    // from the pixel's right side; the next pixel takes the rest.
    const std::int32_t c = rounded(std::clamp((ia + 1.0) - 0.5 * (lo + hi), 0.0, 1.0));
    cells[cell] += c;
    cells[cell + 1] += D - c;
  } else {
    // Across a border nothing of the edge lies right of the first pixel's
    // right side, and it may end on the second's.
    const double span = hi - lo;
    const double s0 = (ia + 1.0) - lo;
    const std::int32_t c0 = rounded(std::clamp((0.5 * s0 * s0) / span, 0.0, 1.0));
    const double s1 = (ia + 2.0) - lo, s2 = (ia + 2.0) - hi;
    const double ramp2 = s2 <= 0 ? 0.0 : 0.5 * s2 * s2;
    const std::int32_t c1 = rounded(std::clamp(((s1 - 0.5) - ramp2) / span, 0.0, 1.0));
    cells[cell] += c0;
    cells[cell + 1] += c1 - c0;
    cells[cell + 2] += D - c1;
    Touch(row, cell + 2);
  }
  Touch(row, cell);
  Touch(row, cell + 1);
  FRowMin[static_cast<std::size_t>(row)] = std::min(FRowMin[static_cast<std::size_t>(row)], cell);
  FRowMax[static_cast<std::size_t>(row)] = std::max(FRowMax[static_cast<std::size_t>(row)], ib - FBox.Left);
}

void TFixedRaster::AddEdge(const TFixedEdge& e) {
  std::int32_t X0 = e.x0, Y0 = e.y0, X1 = e.x1, Y1 = e.y1;
  if (Y0 == Y1) return;
  std::int32_t dir = 1;
  if (Y0 > Y1) {
    std::swap(X0, X1);
    std::swap(Y0, Y1);
    dir = -1;
  }
  const int boxLeft = FBox.Left, boxRight = FBox.Right, boxTop = FBox.Top;
  const int rowFrom = std::max(FloorDiv(Y0), boxTop);
  const int rowTo = std::min(CeilDiv(Y1), FBox.Bottom);
  if (rowFrom >= rowTo) return;
  // Wholly right of the box: it changes no pixel in it.
  if (std::min(X0, X1) >= boxRight * kOne) return;
  FRowsFrom = std::min(FRowsFrom, rowFrom - boxTop);
  FRowsTo = std::max(FRowsTo, rowTo - boxTop);
  std::int32_t* const allCells = FCells.data();
  int* const rowMins = FRowMin.data();
  int* const rowMaxs = FRowMax.data();
  const std::size_t width = static_cast<std::size_t>(FWidth);
  if (rowTo == rowFrom + 1 && Y0 >= rowFrom * kOne && Y1 <= rowTo * kOne) {
    // An edge within one row inside the box, over one or two pixels: the
    // chords of a small round outline nearly all are. Its pixels are told
    // from the fixed-point ends, before the positions are worked out: the
    // top end's position is its own, and the bottom end's lies so near its
    // own that it makes the same pixels unless it stands on a pixel border.
    const std::int32_t lx = std::min(X0, X1), hx = std::max(X0, X1);
    const int ia = lx >> 8;
    const int ib = std::max((hx + kOne - 1) >> 8, ia + 1);
    if ((X1 == X0 || (X1 & (kOne - 1)) != 0) && ia >= boxLeft && ib < boxRight && ib - ia <= 2) {
      const double dxdy = static_cast<double>(X1 - X0) / static_cast<double>(Y1 - Y0);
      const std::int32_t D = dir * (Y1 - Y0) * kOne;
      const int row = rowFrom - boxTop;
      std::int32_t* cells = allCells + static_cast<std::size_t>(row) * width;
      const double xa = (X0 + (Y0 - Y0) * dxdy) / kOne, xb = (X0 + (Y1 - Y0) * dxdy) / kOne;
      const double lo = std::min(xa, xb), hi = std::max(xa, xb);
      // Two pixels apart the ends lie a fixed-point unit apart at least.
      AddShortRow(cells, row, ia, ib, lo, hi, D);
      return;
    }
  }
  const double dxdy = static_cast<double>(X1 - X0) / static_cast<double>(Y1 - Y0);
  const bool leftOfBox = std::max(X0, X1) <= boxLeft * kOne;
  for (int r = rowFrom; r < rowTo; ++r) {
    const std::int32_t ya = std::max(r * kOne, Y0), yb = std::min(r * kOne + kOne, Y1);
    if (ya >= yb) continue;
    const std::int32_t D = dir * (yb - ya) * kOne;
    const int row = r - boxTop;
    std::int32_t* cells = allCells + static_cast<std::size_t>(row) * width;
    int& rowMin = rowMins[row];
    int& rowMax = rowMaxs[row];
    if (leftOfBox) {
      cells[0] += D;
      Touch(row, 0);
      rowMin = 0;
      rowMax = std::max(rowMax, 0);
      continue;
    }
    // Positions in pixels, worked out from the edge and the row alone.
    const double xa = (X0 + (ya - Y0) * dxdy) / kOne, xb = (X0 + (yb - Y0) * dxdy) / kOne;
    const double lo = std::min(xa, xb), hi = std::max(xa, xb);
    // Floor and ceiling by truncation: the positions lie well within int.
    int ia = static_cast<int>(lo);
    ia -= lo < ia ? 1 : 0;
    int ib = static_cast<int>(hi);
    ib += hi > ib ? 1 : 0;
    ib = std::max(ib, ia + 1);
    if (ia >= boxRight) continue;
    const double span = hi - lo;
    if (ib - ia <= 2 && ia >= boxLeft && ib < boxRight && (ib == ia + 1 || span >= 1e-9)) {
      AddShortRow(cells, row, ia, ib, lo, hi, D);
      continue;
    }
    const bool oneCell = ib == ia + 1;
    // The part of the row's area lying in pixels up to p, rounded once.
    const auto upTo = [&](int p) -> std::int32_t {
      if (p >= ib) return D;
      const double u = p + 1.0;
      double f;
      if (oneCell || span < 1e-9) {
        // Within one pixel the area left of the edge is its middle's distance
        // from the pixel's right side.
        f = std::clamp(u - 0.5 * (lo + hi), 0.0, 1.0);
      } else {
        f = (Ramp(u - lo) - Ramp(u - hi)) / span;
        f = std::clamp(f, 0.0, 1.0);
      }
      // Rounded half up by truncation of a positive number: no library call.
      return static_cast<std::int32_t>(f * D + (kFullArea + 0.5)) - kFullArea;
    };
    if (ib < boxLeft) {
      cells[0] += D;
      Touch(row, 0);
      rowMin = 0;
      rowMax = std::max(rowMax, 0);
      continue;
    }
    const int pFrom = std::max(ia, boxLeft);
    const int pTo = std::min(ib, boxRight - 1);
    std::int32_t previous = 0;
    if (pFrom > ia) {
      previous = upTo(pFrom - 1);
      cells[0] += previous;
      Touch(row, 0);
      rowMin = 0;
    }
    for (int p = pFrom; p <= pTo; ++p) {
      const std::int32_t c = upTo(p);
      cells[p - boxLeft] += c - previous;
      Touch(row, p - boxLeft);
      previous = c;
    }
    rowMin = std::min(rowMin, pFrom - boxLeft);
    rowMax = std::max(rowMax, pTo - boxLeft);
  }
}

void TFixedRaster::BlendRow(int row, std::uint32_t* line, TColor32 premultiplied, std::uint32_t alpha,
                            std::span<const TPixelBox> clip, std::size_t& band) {
  const int mn = FRowMin[static_cast<std::size_t>(row)], mx = FRowMax[static_cast<std::size_t>(row)];
  if (mx < mn) return;
  FRowMin[static_cast<std::size_t>(row)] = INT_MAX;
  FRowMax[static_cast<std::size_t>(row)] = -1;
  std::int32_t* cells = FCells.data() + static_cast<std::size_t>(row) * FWidth;
  std::uint64_t* mask = FMask.data() + static_cast<std::size_t>(row) * FWords;
  std::uint32_t* px = line + FBox.Left;

  // The clip's rectangles on this row, as column ranges of the box.
  std::size_t first = 0, last = 0;
  if (!clip.empty()) {
    const int y = FBox.Top + row;
    while (band < clip.size() && clip[band].Bottom <= y) ++band;
    if (band >= clip.size() || clip[band].Top > y) {
      // Nothing of this row may change; the cells are emptied all the same.
      for (int w = mn / 64; w <= mx / 64; ++w) mask[w] = 0;
      std::fill(cells + mn, cells + mx + 1, 0);
      return;
    }
    first = last = band;
    while (last < clip.size() && clip[last].Top == clip[band].Top) ++last;
  }
  const auto coverage = [](std::int32_t sum) {
    const std::int32_t a = std::min(sum < 0 ? -sum : sum, kFullArea);
    return static_cast<std::uint32_t>((a * 255 + kFullArea / 2) >> 16);
  };
  // Pixels [from, to) at coverage c: branch-free, so that the compiler runs
  // the loop over several pixels at once.
  const auto blend = [&](int from, int to, std::uint32_t c) {
    if (c == 0 || from >= to) return;
    if (c == 255 && alpha == 255) {
      std::fill(px + from, px + to, premultiplied);
      if (FMarks) Mark(row, from, to);
      return;
    }
    for (int x = from; x < to; ++x) px[x] = gSource.Over(px[x], c);
  };
  const auto span = [&](int from, int to, std::uint32_t c) {
    if (c == 0) return;
    if (clip.empty()) {
      blend(from, to, c);
      return;
    }
    for (std::size_t i = first; i < last; ++i)
      blend(std::max(from, clip[i].Left - FBox.Left), std::min(to, clip[i].Right - FBox.Left), c);
  };

  std::int32_t sum = 0;
  if (clip.empty() && mx - mn < 64) {
    // A short row (a dab, a pen step) is walked cell by cell: the same
    // coverage for every pixel as the touched cells and the gaps between
    // them give below, with less work than finding each touched cell.
    if (FMasked)
      for (int w = mn / 64; w <= mx / 64; ++w) mask[w] = 0;
    std::array<std::uint16_t, 64> covered;
    for (int i = mn; i <= mx; ++i) {
      sum += cells[i];
      cells[i] = 0;
      covered[static_cast<std::size_t>(i - mn)] = static_cast<std::uint16_t>(coverage(sum));
    }
    BlendCoverage(px + mn, covered.data(), mx - mn + 1, premultiplied, alpha);
    if (FMarks && alpha == 255)
      for (int i = mn; i <= mx; ++i)
        if (covered[static_cast<std::size_t>(i - mn)] == 255) Mark(row, i, i + 1);
    if (sum != 0) span(mx + 1, FWidth, coverage(sum));
    return;
  }
  int next = mn;
  for (int w = mn / 64; w <= mx / 64; ++w) {
    while (mask[w]) {
      const int i = w * 64 + std::countr_zero(mask[w]);
      mask[w] &= mask[w] - 1;
      // The cells between two touched ones keep the running sum.
      if (i > next && sum != 0) span(next, i, coverage(sum));
      sum += cells[i];
      cells[i] = 0;
      span(i, i + 1, coverage(sum));
      next = i + 1;
    }
  }
  // A polygon reaching on past the box keeps its coverage to the box's end.
  if (sum != 0) span(next, FWidth, coverage(sum));
}

void TFixedRaster::Mark(int row, int from, int to) {
  const std::ptrdiff_t at = (static_cast<std::ptrdiff_t>(FBox.Top) + row) * FMarks->Stride + FBox.Left;
  std::uint32_t* top = FMarks->Top + at;
  std::uint32_t* below = FMarks->Below + at;
  const std::uint32_t stamp = FMarks->Stamp;
  // Another fill of the same object leaves what lay under the object.
  for (int x = from; x < to; ++x)
    if (top[x] != stamp) below[x] = top[x], top[x] = stamp;
}

bool TFixedRaster::Begin(TPixelBox box, bool clipped) {
  const std::int64_t width = box.Right - box.Left, height = box.Bottom - box.Top;
  if (width * height > kMaxCells) return false;
  FBox = box;
  FWidth = static_cast<int>(width);
  const std::size_t cells = static_cast<std::size_t>(width * height);
  if (FCells.size() < cells) FCells.resize(cells, 0);
  if (FRowMin.size() < static_cast<std::size_t>(height)) {
    FRowMin.resize(static_cast<std::size_t>(height), INT_MAX);
    FRowMax.resize(static_cast<std::size_t>(height), -1);
  }
  FMasked = clipped || width > 64;
  FRowsFrom = static_cast<int>(height);
  FRowsTo = 0;
  FWords = static_cast<int>((width + 63) / 64);
  const std::size_t words = static_cast<std::size_t>(FWords) * static_cast<std::size_t>(height);
  if (FMask.size() < words) FMask.resize(words, 0);
  return true;
}

void TFixedRaster::Blend(TColor32 argb, std::uint32_t* bits, std::ptrdiff_t stride, std::span<const TPixelBox> clip) {
  const std::uint32_t a = (argb >> 24) & 0xFF;
  const TColor32 premultiplied =
      (a << 24) | (Mul((argb >> 16) & 0xFF, a) << 16) | (Mul((argb >> 8) & 0xFF, a) << 8) | Mul(argb & 0xFF, a);
  gSource.Use(premultiplied, a);
  std::size_t band = 0;
  // Only the rows an edge reached hold values.
  for (int row = FRowsFrom; row < FRowsTo; ++row)
    BlendRow(row, bits + (static_cast<std::ptrdiff_t>(FBox.Top) + row) * stride, premultiplied, a, clip, band);
}

namespace {

// The box cut to the reach of the clip's rectangles, when there are any.
TPixelBox WithinClip(TPixelBox box, std::span<const TPixelBox> clip) {
  if (clip.empty()) return box;
  TPixelBox reach;
  for (const TPixelBox& r : clip) reach = reach.United(r);
  return box.Intersected(reach);
}

int TopRow(const TFixedEdge& e) { return FloorDiv(std::min(e.y0, e.y1)); }
int BottomRow(const TFixedEdge& e) { return CeilDiv(std::max(e.y0, e.y1)); }

}  // namespace

bool TFixedRaster::Fill(std::span<const TFixedEdge> edges, TColor32 argb, TPixelBox box, std::uint32_t* bits,
                        std::ptrdiff_t stride, std::span<const TPixelBox> clip) {
  box = WithinClip(box.Intersected(EdgeBounds(edges)), clip);
  if (box.Empty()) return true;
  if (!Begin(box, !clip.empty())) return false;
  for (const TFixedEdge& e : edges) AddEdge(e);
  Blend(argb, bits, stride, clip);
  return true;
}

bool TFixedRaster::Fill(const TRecordedFill& fill, TPixelBox box, std::uint32_t* bits, std::ptrdiff_t stride,
                        const TCoverMarks* marks) {
  FMarks = marks;
  const bool done = FillIndexed(fill, box, bits, stride);
  FMarks = nullptr;
  return done;
}

bool TFixedRaster::FillIndexed(const TRecordedFill& fill, TPixelBox box, std::uint32_t* bits, std::ptrdiff_t stride) {
  const std::size_t size = fill.RowIndex.size();
  const std::size_t bands = size / 4;
  if (size != 4 * bands + 1 || fill.RowIndex[bands] != fill.EdgeCount())
    return Fill(fill.PackedCount == 0 ? fill.Edges : fill.AllEdges(), fill.Color, box, bits, stride,
                fill.Clip);
  // The edges give no pixel outside their bounds, which hold the kept ones.
  box = WithinClip(box.Intersected(fill.Bounds), fill.Clip);
  if (box.Empty()) return true;
  const int rows = TRecordedFill::kIndexRows;
  const int lastRow = fill.IndexTop + static_cast<int>(bands) * rows;  // past the last band
  const int top = std::max(box.Top, fill.IndexTop), bottom = std::min(box.Bottom, lastRow);
  if (top >= bottom) return true;
  if (!Begin(box, !fill.Clip.empty())) return false;
  // An edge reaching a row of the box reaches the band of the box's top
  // row, or starts in a later band up to that of its bottom row.
  const auto firstBand = static_cast<std::size_t>((top - fill.IndexTop) / rows);
  const auto lastBand = static_cast<std::size_t>((bottom - 1 - fill.IndexTop) / rows);
  // Edges reaching the box's rows only left of it add up to no coverage in
  // it, row by row (their heights cancel out along each closed outline);
  // those only right of it add nothing at all.
  const std::uint32_t* reach = fill.RowIndex.data() + 2 * bands + 1;
  std::int32_t left = INT32_MAX, right = INT32_MIN;
  for (std::size_t k = firstBand; k <= lastBand; ++k) {
    left = std::min(left, static_cast<std::int32_t>(reach[2 * k]));
    right = std::max(right, static_cast<std::int32_t>(reach[2 * k + 1]));
  }
  if (right <= box.Left || left >= box.Right) return true;
  const std::uint32_t from = fill.RowIndex[bands + 1 + firstBand], to = fill.RowIndex[lastBand + 1];
  if (fill.PackedCount == 0) {
    const TFixedEdge* edges = fill.Edges.data();
    for (std::uint32_t i = from; i < to; ++i) AddEdge(edges[i]);
  } else {
    // Indexed when packed: no edge came after them.
    fill.ForPacked(from, to, [this](const TFixedEdge& e) { AddEdge(e); });
  }
  Blend(fill.Color, bits, stride, fill.Clip);
  return true;
}

namespace {

// The edges into fill.Packed when the fill is small enough for them,
// Edges then let go.
void PackEdges(TRecordedFill& fill) {
  const std::vector<TFixedEdge>& edges = fill.Edges;
  if (edges.empty() || edges.size() >= UINT32_MAX) return;
  std::int32_t ox = INT32_MAX, oy = INT32_MAX, rx = INT32_MIN, ry = INT32_MIN;
  for (const TFixedEdge& e : edges) {
    ox = std::min(ox, std::min(e.x0, e.x1));
    oy = std::min(oy, std::min(e.y0, e.y1));
    rx = std::max(rx, std::max(e.x0, e.x1));
    ry = std::max(ry, std::max(e.y0, e.y1));
  }
  constexpr std::int64_t reach = TRecordedFill::kPackedReach;
  if (std::int64_t{rx} - ox >= reach || std::int64_t{ry} - oy >= reach) return;
  const auto put = [](std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto fits = [](std::int64_t v, int bits) {
    return v >= -(std::int64_t{1} << (bits - 1)) && v < (std::int64_t{1} << (bits - 1));
  };
  const auto field = [](std::int64_t v, int from, int bits) {
    return (static_cast<std::uint32_t>(v) & ((std::uint32_t{1} << bits) - 1)) << from;
  };
  // The keys first, then the steps; a key's offset counts from the steps.
  constexpr std::uint32_t every = TRecordedFill::kPackKeyEdges;
  const std::size_t keys = (edges.size() + every - 1) / every;
  // A page's strokes are recorded by the thousand: the scratch lists stay,
  // and the fill gets one list of the size it needs.
  thread_local std::vector<std::uint8_t> keyBytes, steps;
  keyBytes.clear();
  steps.clear();
  keyBytes.reserve(keys * TRecordedFill::kPackKeyBytes);
  std::int32_t x = edges.front().x0, y = edges.front().y0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TFixedEdge& e = edges[i];
    if (i % every == 0) {
      put(keyBytes, static_cast<std::uint32_t>(steps.size()), 4);
      put(keyBytes, static_cast<std::uint32_t>(x), 4);
      put(keyBytes, static_cast<std::uint32_t>(y), 4);
    }
    const std::int64_t mx = std::int64_t{e.x0} - x, my = std::int64_t{e.y0} - y;
    const std::int64_t dx = std::int64_t{e.x1} - e.x0, dy = std::int64_t{e.y1} - e.y0;
    const bool moved = mx != 0 || my != 0;
    if ((moved && !(fits(mx, 15) && fits(my, 15))) || !(fits(dx, 15) && fits(dy, 15))) {
      steps.push_back(3);
      for (const std::int32_t v : {e.x0, e.y0, e.x1, e.y1}) put(steps, static_cast<std::uint32_t>(v), 4);
    } else {
      if (moved) put(steps, 2u | field(mx, 2, 15) | field(my, 17, 15), 4);
      if (fits(dx, 11) && fits(dy, 11))
        put(steps, field(dx, 2, 11) | field(dy, 13, 11), 3);
      else
        put(steps, 1u | field(dx, 2, 15) | field(dy, 17, 15), 4);
    }
    x = e.x1;
    y = e.y1;
  }
  const bool fitted = steps.size() <= UINT32_MAX;
  if (fitted) {
    std::vector<std::uint8_t> packed;
    packed.reserve(keyBytes.size() + steps.size());
    packed.insert(packed.end(), keyBytes.begin(), keyBytes.end());
    packed.insert(packed.end(), steps.begin(), steps.end());
    fill.Packed = std::move(packed);
    fill.PackedCount = static_cast<std::uint32_t>(edges.size());
  }
  if (steps.capacity() > (std::size_t{1} << 18)) {
    std::vector<std::uint8_t>().swap(steps);
    std::vector<std::uint8_t>().swap(keyBytes);
  }
  if (fitted) std::vector<TFixedEdge>().swap(fill.Edges);
}

}  // namespace

void IndexRows(TRecordedFill& fill) {
  fill.RowIndex.clear();
  if (fill.PackedCount > 0) {
    // Indexed before: unpacked again, ordered and packed anew.
    fill.Edges = fill.AllEdges();
    std::vector<std::uint8_t>().swap(fill.Packed);
    fill.PackedCount = 0;
  }
  std::vector<TFixedEdge>& edges = fill.Edges;
  if (edges.empty() || edges.size() >= UINT32_MAX) return;
  int top = INT_MAX, bottom = INT_MIN;
  for (const TFixedEdge& e : edges) {
    top = std::min(top, TopRow(e));
    bottom = std::max(bottom, BottomRow(e));
  }
  // Only the rows of the bounds are ever filled: an edge running far off
  // the device makes no longer index. Edges above or below them go with
  // the first or last band.
  top = std::max(top, fill.Bounds.Top);
  bottom = std::min(bottom, fill.Bounds.Bottom);
  if (top >= bottom) return;
  const int rows = TRecordedFill::kIndexRows;
  const auto bands = static_cast<std::size_t>((static_cast<std::int64_t>(bottom) - top + rows - 1) / rows);
  const auto band = [&](int row) {
    return static_cast<std::size_t>((std::clamp(row, top, bottom - 1) - top) / rows);
  };
  // Counted into their bands in the order they come: an outline's edges
  // mostly follow one another down and up, and stay near each other.
  std::vector<std::uint32_t>& index = fill.RowIndex;
  index.assign(4 * bands + 1, 0);
  for (const TFixedEdge& e : edges) ++index[band(TopRow(e)) + 1];
  for (std::size_t k = 1; k <= bands; ++k) index[k] += index[k - 1];
  {
    // A page's strokes are recorded by the thousand: the scratch lists stay.
    thread_local std::vector<TFixedEdge> given;
    thread_local std::vector<std::uint32_t> next;
    given.assign(edges.begin(), edges.end());
    next.assign(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(bands));
    for (const TFixedEdge& e : given) edges[next[band(TopRow(e))]++] = e;
    if (given.capacity() > (std::size_t{1} << 16)) std::vector<TFixedEdge>().swap(given);
  }
  // The first edge reaching into each band: its own first edge, or one of
  // an earlier band that runs on down into it.
  for (std::size_t k = 0; k < bands; ++k) index[bands + 1 + k] = index[k];
  // The columns each band's edges reach: whole pixels from the edge's
  // leftmost to its rightmost end.
  std::uint32_t* reach = index.data() + 2 * bands + 1;
  for (std::size_t k = 0; k < bands; ++k) {
    reach[2 * k] = static_cast<std::uint32_t>(INT32_MAX);
    reach[2 * k + 1] = static_cast<std::uint32_t>(INT32_MIN);
  }
  for (std::uint32_t i = 0; i < edges.size(); ++i) {
    const TFixedEdge& e = edges[i];
    const std::size_t first = band(TopRow(e)), last = band(BottomRow(e) - 1);
    for (std::size_t k = first + 1; k <= last; ++k) index[bands + 1 + k] = std::min(index[bands + 1 + k], i);
    const std::int32_t l = FloorDiv(std::min(e.x0, e.x1)), r = CeilDiv(std::max(e.x0, e.x1));
    for (std::size_t k = first; k <= last; ++k) {
      reach[2 * k] = static_cast<std::uint32_t>(std::min(static_cast<std::int32_t>(reach[2 * k]), l));
      reach[2 * k + 1] = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(reach[2 * k + 1]), r));
    }
  }
  fill.IndexTop = top;
  PackEdges(fill);
}

}  // namespace veltra::platform
