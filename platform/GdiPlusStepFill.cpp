// The drawing layer's own fill of a live pen step: the painter's
// anti-aliased polygon fill, worked out without setting up its scan converter.
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/GdiPlusInternal.h"

namespace veltra::platform::gdiplus {

namespace {

// ---- the painter's own fill of a live pen step
//
// A live pen paints a short round-capped step per pixel it moves, each one
// blended over the last, and the ink it leaves has always been the
// painter's anti-aliased polygon fill of those steps (the pen tests hold it
// to those pixels). Setting up the painter's scan converter for every small
// polygon costs several times the fill itself, so the fill is worked out
// here with the painter's own arithmetic: the points to 1/64 pixel, rounded
// half up; the edges walked in 1/256 pixel cells, each crossing of a row or
// a column found by integer division with the remainder carried; a cell's
// coverage from its area and the cover of the cells left of it, under the
// odd-even rule; an opaque colour laid over what was there as the painter
// lays it. Polygons whose box reaches past the device go to the painter.
class TStepFill {
 public:
  // Fills the polygon (device points, closed) with the opaque premultiplied
  // colour into the pixels of a w x h image, only within limit. False when
  // the polygon's box does not lie within the image, or is larger than the
  // cells kept here: nothing is drawn then.
  bool Fill(const QPointF* points, int count, std::uint32_t color, std::uint32_t* bits, std::ptrdiff_t stride,
            int w, int h, const QRect& limit) {
    if (count < 2) return true;
    FPoints.resize(static_cast<std::size_t>(count));
    int lx = 0, ly = 0, hx = 0, hy = 0;
    for (int i = 0; i < count; ++i) {
      // Rounded half up: truncation of a positive number is its floor.
      const double fx = points[i].x() * 64 + 0.5, fy = points[i].y() * 64 + 0.5;
      if (!(fx >= 0 && fy >= 0 && fx < 64.0 * w && fy < 64.0 * h && fx < kMaxFixed && fy < kMaxFixed))
        return false;
      const int x = static_cast<int>(fx), y = static_cast<int>(fy);
      FPoints[static_cast<std::size_t>(i)] = {x * 4, y * 4};
      if (i == 0) {
        lx = hx = x;
        ly = hy = y;
      }
      lx = std::min(lx, x);
      hx = std::max(hx, x);
      ly = std::min(ly, y);
      hy = std::max(hy, y);
    }
    FMinX = lx >> 6;
    FMinY = ly >> 6;
    const int maxX = (hx + 63) >> 6, maxY = (hy + 63) >> 6;
    if (maxX > w || maxY > h) return false;
    FCountX = maxX - FMinX;
    FCountY = maxY - FMinY;
    if (FCountX <= 0 || FCountY <= 0) return true;
    // The walk's products stay well within 32 bits in a box of this size.
    if (FCountX > kMaxSide || FCountY > kMaxSide) return false;
    // A point on the box's right or bottom side touches the cell beyond it:
    // one more column and row take those, and the sweep empties them.
    FStride = FCountX + 1;
    const auto cells = static_cast<std::size_t>(FStride) * static_cast<std::size_t>(FCountY + 1);
    // The cells are left empty after every fill.
    if (FCells.size() < cells) FCells.resize(cells);
    FWords = (FStride + 63) / 64;
    // The marks too are left clear after every fill.
    const auto words = static_cast<std::size_t>(FWords) * static_cast<std::size_t>(FCountY + 1);
    if (FMarks.size() < words) FMarks.resize(words);
    FX = FPoints[0].x;
    FY = FPoints[0].y;
    FArea = FCover = 0;
    FCellX = (FX >> 8) - FMinX;
    FCellY = (FY >> 8) - FMinY;
    for (int i = 1; i < count; ++i)
      Line(FPoints[static_cast<std::size_t>(i)].x, FPoints[static_cast<std::size_t>(i)].y);
    Line(FPoints[0].x, FPoints[0].y);
    Flush();
    if (color != FInkColor) {
      // A stroke keeps its colour: its inks at every coverage are made once.
      for (std::uint32_t c = 0; c < 256; ++c) FInk[c] = ByteMul(color, c);
      FInkColor = color;
    }
    Sweep(color, bits, stride, limit);
    return true;
  }

 private:
  // Wider steps go to the painter: the cells a thread keeps stay small.
  static constexpr int kMaxSide = 256;
  static constexpr double kMaxFixed = 1 << 24;  // 1/64 pixels
  struct TPoint {
    int x, y;
  };
  struct TCell {
    std::int32_t area, cover;
  };

  // The walk's cell; what was added to the one it leaves goes into the cells.
  void SetCell(int ex, int ey) {
    const int x = ex - FMinX, y = ey - FMinY;
    if (x == FCellX && y == FCellY) return;
    Flush();
    FCellX = x;
    FCellY = y;
  }
  void Add(int area, int cover) {
    FArea += area;
    FCover += cover;
  }
  // The walk's cell lies in the box or just right of or below it (there it
  // changes no pixel).
  void Flush() {
    if ((FArea | FCover) == 0) return;
    const auto row = static_cast<std::size_t>(FCellY);
    const int x = FCellX;
    TCell& c = FCells[row * static_cast<std::size_t>(FStride) + static_cast<std::size_t>(x)];
    c.area += FArea;
    c.cover += FCover;
    FArea = FCover = 0;
    FMarks[row * static_cast<std::size_t>(FWords) + static_cast<std::size_t>(x >> 6)] |= std::uint64_t{1}
                                                                                         << (x & 63);
  }
  // Quotient and a remainder that is never negative.
  static void DivMod(int dividend, int divisor, int& quotient, int& remainder) {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
    if (remainder < 0) {
      --quotient;
      remainder += divisor;
    }
  }
  // The part of an edge within row ey, from (x1, y1) to (x2, y2), the y
  // within the row.
  void Scanline(int ey, int x1, int y1, int x2, int y2) {
    int ex1 = x1 >> 8;
    const int ex2 = x2 >> 8;
    if (y1 == y2) {
      SetCell(ex2, ey);
      return;
    }
    int fx1 = x1 & 255;
    const int fx2 = x2 & 255;
    if (ex1 != ex2) {
      int dx = x2 - x1, p, first, incr;
      const int dy = y2 - y1;
      if (dx > 0) {
        p = (256 - fx1) * dy;
        first = 256;
        incr = 1;
      } else {
        p = fx1 * dy;
        first = 0;
        incr = -1;
        dx = -dx;
      }
      int delta, mod;
      DivMod(p, dx, delta, mod);
      Add((fx1 + first) * delta, delta);
      y1 += delta;
      ex1 += incr;
      SetCell(ex1, ey);
      if (ex1 != ex2) {
        int lift, rem;
        DivMod(256 * dy, dx, lift, rem);
        do {
          delta = lift;
          mod += rem;
          if (mod >= dx) {
            mod -= dx;
            ++delta;
          }
          Add(256 * delta, delta);
          y1 += delta;
          ex1 += incr;
          SetCell(ex1, ey);
        } while (ex1 != ex2);
      }
      fx1 = 256 - first;
    }
    const int dy = y2 - y1;
    Add((fx1 + fx2) * dy, dy);
  }
  void Line(int tx, int ty) {
    int ey1 = FY >> 8;
    const int ey2 = ty >> 8;
    const int fy1 = FY & 255, fy2 = ty & 255;
    if (ey1 == ey2) {
      Scanline(ey1, FX, fy1, tx, fy2);
    } else if (tx == FX) {
      // Upright: the same share of every row it crosses.
      const int ex = FX >> 8, twoFx = (FX & 255) << 1;
      const int first = ty > FY ? 256 : 0, incr = ty > FY ? 1 : -1;
      int delta = first - fy1;
      Add(twoFx * delta, delta);
      delta = first + first - 256;
      ey1 += incr;
      SetCell(ex, ey1);
      while (ey1 != ey2) {
        Add(twoFx * delta, delta);
        ey1 += incr;
        SetCell(ex, ey1);
      }
      delta = fy2 - 256 + first;
      Add(twoFx * delta, delta);
    } else {
      const int dx = tx - FX;
      int dy = ty - FY, p, first, incr;
      if (dy > 0) {
        p = (256 - fy1) * dx;
        first = 256;
        incr = 1;
      } else {
        p = fy1 * dx;
        first = 0;
        incr = -1;
        dy = -dy;
      }
      int delta, mod;
      DivMod(p, dy, delta, mod);
      int x = FX + delta;
      Scanline(ey1, FX, fy1, x, first);
      ey1 += incr;
      SetCell(x >> 8, ey1);
      if (ey1 != ey2) {
        int lift, rem;
        DivMod(256 * dx, dy, lift, rem);
        do {
          delta = lift;
          mod += rem;
          if (mod >= dy) {
            mod -= dy;
            ++delta;
          }
          const int x2 = x + delta;
          Scanline(ey1, x, 256 - first, x2, first);
          x = x2;
          ey1 += incr;
          SetCell(x >> 8, ey1);
        } while (ey1 != ey2);
      }
      Scanline(ey1, x, 256 - first, tx, fy2);
    }
    FX = tx;
    FY = ty;
  }
  // A pixel's coverage, 0 to 255, from twice its area in 1/256 pixel units
  // under the odd-even rule.
  static std::uint32_t Coverage(std::int32_t area) {
    int coverage = area >> 9;
    if (coverage < 0) coverage = -coverage;
    coverage &= 511;
    if (coverage > 256) return static_cast<std::uint32_t>(512 - coverage);
    return coverage == 256 ? 255u : static_cast<std::uint32_t>(coverage);
  }
  // Pixels [from, to) of a line at one coverage.
  void Paint(std::uint32_t* line, int from, int to, std::uint32_t coverage, std::uint32_t color) const {
    if (coverage == 0 || from >= to) return;
    if (coverage == 255) {
      int x = from;
#if defined(__SSE2__)
      const __m128i four = _mm_set1_epi32(static_cast<int>(color));
      for (; x + 4 <= to; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
#endif
      for (; x < to; ++x) line[x] = color;
      return;
    }
    const std::uint32_t ink = FInk[coverage], keep = 255 - coverage;
    for (int x = from; x < to; ++x) line[x] = ink + ByteMul(line[x], keep);
  }
  // Each pixel's coverage from the running cover of its row and its own
  // cell's area; a run of cells no edge touched takes the cover alone. The
  // cells and their marks are emptied on the way.
  void Sweep(std::uint32_t color, std::uint32_t* bits, std::ptrdiff_t stride, const QRect& limit) {
    const int left = std::max(limit.left() - FMinX, 0), right = std::min(limit.right() + 1 - FMinX, FCountX);
    for (int row = 0; row <= FCountY; ++row) {
      TCell* cells = FCells.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FStride);
      std::uint64_t* marks = FMarks.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FWords);
      const int y = FMinY + row;
      const bool shown = row < FCountY && y >= limit.top() && y <= limit.bottom() && left < right;
      std::uint32_t* line = shown ? bits + static_cast<std::ptrdiff_t>(y) * stride + FMinX : nullptr;
      const auto paint = [&](int from, int to, std::uint32_t coverage) {
        if (shown) Paint(line, std::max(from, left), std::min(to, right), coverage, color);
      };
      std::int32_t cover = 0;
      int next = 0;  // the first pixel not yet painted
      for (int w = 0; w < FWords; ++w) {
        for (std::uint64_t m = marks[w]; m != 0; m &= m - 1) {
          const int x = w * 64 + std::countr_zero(m);
          TCell& cell = cells[x];
          if (x == FCountX) {
            cell = {0, 0};
            continue;
          }
          if (x > next && cover != 0) paint(next, x, Coverage(cover * 512));
          cover += cell.cover;
          const std::int32_t area = cover * 512 - cell.area;
          cell = {0, 0};
          paint(x, x + 1, Coverage(area));
          next = x + 1;
        }
        marks[w] = 0;
      }
      // What lies beyond the box's right side leaves the cover as it is up to it.
      if (cover != 0) paint(next, FCountX, Coverage(cover * 512));
    }
  }
  // Each of the four channels times a / 255, rounded as the painter does.
  static std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t{x} | (std::uint64_t{x} << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
  }

  std::vector<TPoint> FPoints;
  std::vector<TCell> FCells;
  std::uint32_t FInkColor = 0;            // the colour of FInk (black at no coverage is 0 too)
  std::array<std::uint32_t, 256> FInk{};  // the colour times each coverage
  std::vector<std::uint64_t> FMarks;      // a bit for each cell an edge touched, FWords a row
  int FWords = 0;
  int FStride = 0;  // cells a row
  int FMinX = 0, FMinY = 0, FCountX = 0, FCountY = 0;
  int FCellX = 0, FCellY = 0;
  int FArea = 0, FCover = 0;  // added to the walk's cell since it came there
  int FX = 0, FY = 0;         // where the walk is, 1/256 pixel
};

}  // namespace

bool FillStep(const QPointF* points, int count, std::uint32_t color, std::uint32_t* bits,
              std::ptrdiff_t stride, int w, int h, const QRect& limit) {
  thread_local TStepFill fill;
  return fill.Fill(points, count, color, bits, stride, w, h, limit);
}

}  // namespace veltra::platform::gdiplus
