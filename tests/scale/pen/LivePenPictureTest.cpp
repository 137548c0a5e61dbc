// The ink a live pen leaves is the ink it always left: strokes of every pen
// width and of the tablet brush, drawn through the smoothing pen as the
// board draws them while the pointer moves, must give exactly the pixels of
// the way they were painted before the drawing layer was made quicker. That
// way is kept here whole: the smoothing walk, one round-capped step per walk
// position filled by the painter, and the brush's pressure dabs filled by
// exact area coverage in 1/256 pixel fixed point.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

// ------------------------------------------------------------ the way it was

// Arcs as polygons whose chords stray at most 0.02 pixel from the curve.
int ArcSegments(double radius, double sweep) {
  if (radius <= 0.02) return 2;
  const double step = 2 * std::acos(1 - 0.02 / radius);
  return std::clamp(static_cast<int>(std::ceil(sweep / step)), 2, 1024);
}

void AppendArc(QPolygonF& polygon, QPointF centre, double rx, double ry, double startAngle, double sweep,
               int segments) {
  const double delta = sweep / segments;
  const double c = std::cos(delta), s = std::sin(delta);
  double ux = std::cos(startAngle), uy = std::sin(startAngle);
  for (int i = 0; i <= segments; ++i) {
    polygon << QPointF(centre.x() + rx * ux, centre.y() + ry * uy);
    const double nx = ux * c - uy * s;
    uy = ux * s + uy * c;
    ux = nx;
  }
}

QPolygonF Capsule(QPointF a, QPointF b, double width) {
  const double r = width / 2;
  const double alpha = std::atan2(b.y() - a.y(), b.x() - a.x());
  const int segments = ArcSegments(r, M_PI);
  QPolygonF polygon;
  AppendArc(polygon, b, r, r, alpha - M_PI / 2, M_PI, segments);
  AppendArc(polygon, a, r, r, alpha + M_PI / 2, M_PI, segments);
  return polygon;
}

// Exact area coverage of polygons in 24.8 fixed point, blended source-over
// into premultiplied pixels.
struct TEdge {
  std::int32_t x0, y0, x1, y1;
};

int FloorDiv(std::int32_t v) {
  return v >= 0 ? v / 256 : -((-v + 255) / 256);
}
int CeilDiv(std::int32_t v) {
  return v >= 0 ? (v + 255) / 256 : -((-v) / 256);
}
double Ramp(double s) {
  return s <= 0 ? 0 : s <= 1 ? 0.5 * s * s : s - 0.5;
}
std::uint32_t Mul(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

void FillPolygon(QImage& image, const QPolygonF& polygon, TColor32 argb) {
  std::vector<std::int32_t> p;
  for (const QPointF& q : polygon) {
    p.push_back(static_cast<std::int32_t>(std::lrint(q.x() * 256)));
    p.push_back(static_cast<std::int32_t>(std::lrint(q.y() * 256)));
  }
  const std::size_t m = p.size() / 2;
  std::vector<TEdge> edges;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t j = (i + 1) % m;
    if (p[2 * i + 1] != p[2 * j + 1]) edges.push_back({p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]});
  }
  if (edges.empty()) return;
  std::int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (const TEdge& e : edges) {
    l = std::min({l, e.x0, e.x1}), r = std::max({r, e.x0, e.x1});
    t = std::min({t, e.y0, e.y1}), b = std::max({b, e.y0, e.y1});
  }
  const int left = std::max(FloorDiv(l), 0), top = std::max(FloorDiv(t), 0);
  const int right = std::min(CeilDiv(r) + 1, image.width()), bottom = std::min(CeilDiv(b), image.height());
  if (left >= right || top >= bottom) return;
  const int width = right - left;
  std::vector<std::vector<std::int32_t>> cells(static_cast<std::size_t>(bottom - top),
                                               std::vector<std::int32_t>(static_cast<std::size_t>(width), 0));
  const auto add = [&](int row, int cell, std::int32_t v) {
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)] += v;
  };
  for (const TEdge& e : edges) {
    std::int32_t X0 = e.x0, Y0 = e.y0, X1 = e.x1, Y1 = e.y1, dir = 1;
    if (Y0 > Y1) std::swap(X0, X1), std::swap(Y0, Y1), dir = -1;
    const double dxdy = static_cast<double>(X1 - X0) / static_cast<double>(Y1 - Y0);
    for (int row = std::max(FloorDiv(Y0), top); row < std::min(CeilDiv(Y1), bottom); ++row) {
      const std::int32_t ya = std::max(row * 256, Y0), yb = std::min(row * 256 + 256, Y1);
      if (ya >= yb) continue;
      const std::int32_t D = dir * (yb - ya) * 256;
      const double xa = (X0 + (ya - Y0) * dxdy) / 256, xb = (X0 + (yb - Y0) * dxdy) / 256;
      const double lo = std::min(xa, xb), hi = std::max(xa, xb), span = hi - lo;
      const int ia = static_cast<int>(std::floor(lo));
      int ib = static_cast<int>(std::ceil(hi));
      if (ib <= ia) ib = ia + 1;
      const auto upTo = [&](int px) -> std::int32_t {
        if (px >= ib) return D;
        const double u = px + 1.0;
        const double f = ib == ia + 1 || span < 1e-9
                             ? std::clamp(u - 0.5 * (lo + hi), 0.0, 1.0)
                             : std::clamp((Ramp(u - lo) - Ramp(u - hi)) / span, 0.0, 1.0);
        return static_cast<std::int32_t>(f * D + (65536 + 0.5)) - 65536;
      };
      // The strokes here stay clear of the page's edges.
      std::int32_t previous = 0;
      for (int px = ia; px <= std::min(ib, right - 1); ++px) {
        const std::int32_t c = upTo(px);
        add(row - top, px - left, c - previous);
        previous = c;
      }
    }
  }
  const std::uint32_t a = argb >> 24;
  const std::uint32_t pr = Mul((argb >> 16) & 0xFF, a), pg = Mul((argb >> 8) & 0xFF, a),
                      pb = Mul(argb & 0xFF, a);
  for (int row = 0; row < bottom - top; ++row) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(top + row)) + left;
    std::int32_t sum = 0;
    for (int x = 0; x < width; ++x) {
      // Each pixel takes the coverage of the running sum of its row's cells.
      sum += cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
      const std::int32_t area = std::min(std::abs(sum), 65536);
      const std::uint32_t c = static_cast<std::uint32_t>((area * 255 + 32768) >> 16);
      if (c == 0) continue;
      const std::uint32_t sa = Mul(a, c), keep = 255 - sa, d = line[x];
      line[x] = ((sa + Mul(d >> 24, keep)) << 24) | ((Mul(pr, c) + Mul((d >> 16) & 0xFF, keep)) << 16) |
                ((Mul(pg, c) + Mul((d >> 8) & 0xFF, keep)) << 8) | (Mul(pb, c) + Mul(d & 0xFF, keep));
    }
  }
}

// The board's live pen: the walk from the last walked point to the new
// smoothed one in unit steps; a pen paints a round-capped line from the
// previous position to each one, a tablet brush dabs at each position an
// ellipse per radius of its half-width, ramped with the pressure.
class TReferencePen {
 public:
  TReferencePen(QImage& image, TColor32 color, int width, bool tablet)
      : FImage(image), FColor(color), FWidth(width), FTablet(tablet) {
    // The pen's steps go through the painter; the dabs straight into the pixels.
    if (tablet) return;
    FPainter.begin(&image);
    FPainter.setRenderHint(QPainter::Antialiasing, true);
    FPainter.setTransform(QTransform::fromTranslate(0.5, 0.5));
    FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(QColor::fromRgba(color | 0xFF000000u));
  }
  void Down(int x, int y) {
    FWindow.fill({x, y});
    FOld = FPrev = {static_cast<float>(x), static_cast<float>(y)};
    FStart = true;
  }
  void Move(int x, int y, long double press) {
    FNew = press;
    FWindow.back() = {x, y};
    if (FStart) FOldPress = FNew / 2;
    Segment();
    std::shift_left(FWindow.begin(), FWindow.end(), 1);
    FWindow.back() = FWindow[kSplineWindow - 2];
    FStart = false;
    FOldPress = FNew;
  }
  void Up(int x, int y) {
    Move(x, y, FNew);
    if (FTablet) return;
    FWindow.back() = {x, y};
    Segment();
    Line({static_cast<float>(x), static_cast<float>(y)});
  }

 private:
  void Line(TGPPointF to) {
    if (!(to.X == FPrev.X && to.Y == FPrev.Y))
      FPainter.drawPolygon(Capsule({FPrev.X, FPrev.Y}, {to.X, to.Y}, FWidth));
    FPrev = to;
  }
  void Dab(float x, float y, double r) {
    const auto size = static_cast<float>(r * (2.4 - r / 25) + 1);
    const QRectF box(x, y, size, size);
    QPolygonF ellipse;
    AppendArc(ellipse, box.center(), box.width() / 2, box.height() / 2, 0, 2 * M_PI,
              ArcSegments(box.width() / 2, 2 * M_PI));
    FillPolygon(FImage, ellipse.translated(0.5, 0.5), (FColor & 0xFFFFFFu) | (90u << 24));
  }
  void Segment() {
    const TGPPointF s = SmoothedPoint(FWindow);
    const float dx = s.X - FOld.X, dy = s.Y - FOld.Y;
    const float steps = std::max(std::fabs(dx), std::fabs(dy)) + 0.000001f;
    const float stepx = dx / steps, stepy = dy / steps;
    const double diff = static_cast<double>(FNew - FOldPress);
    const double ramp = (diff >= 0 ? 1.0 : -1.0) * std::fabs(diff) / 2 / steps;
    double half = static_cast<double>(FOldPress) / 2;
    float cx = FOld.X, cy = FOld.Y;
    for (int i = 0; i < steps; ++i) {
      if (FTablet) {
        const double first = half - std::trunc(half);
        for (int k = 0; first + k <= half; ++k) Dab(cx, cy, first + k);
      } else if (cx > -1 && cy > -1) {
        Line({cx, cy});
      }
      half += ramp;
      cx += stepx;
      cy += stepy;
    }
    FOld = steps < 0.6f ? s : TGPPointF{cx, cy};
  }

  QImage& FImage;
  QPainter FPainter;
  TColor32 FColor;
  int FWidth;
  bool FTablet;
  TSplineWindow FWindow{};
  TGPPointF FOld{}, FPrev{};
  bool FStart = false;
  long double FNew = 0, FOldPress = 0;
};

// ------------------------------------------------------------ the cases

constexpr int kW = 640, kH = 420;
constexpr TColor32 kPaper = 0xFFF4EEDC;

struct TPenCase {
  const char* Name;
  int Width;
  bool Tablet;
};

void PrintTo(const TPenCase& c, std::ostream* os) {
  *os << c.Name;
}

// Two strokes that cross: a wave with steps of a few pixels, and a slow
// curl of single-pixel steps and repeated points, as a hand that hesitates.
std::vector<std::vector<TPoint>> Strokes() {
  std::vector<TPoint> wave, curl;
  for (int i = 0; i < 160; ++i)
    wave.push_back({60 + i * 3, 210 + static_cast<int>(std::lround(120 * std::sin(i / 17.0)))});
  for (int i = 0; i < 400; ++i)
    curl.push_back({320 + static_cast<int>(std::lround((40 + i / 5.0) * std::cos(i / 40.0))),
                    200 + static_cast<int>(std::lround((40 + i / 5.0) * std::sin(i / 40.0)))});
  return {wave, curl};
}

long double Pressure(std::size_t i, int width) {
  return width * (0.4 + 0.6 * std::abs(std::sin(i / 9.0)));
}

class LivePenPicture : public ::testing::TestWithParam<TPenCase> {};

TEST_P(LivePenPicture, LiveStrokesKeepEveryPixelTheyAlwaysHad) {
  const TPenCase& c = GetParam();
  const TColor32 colours[] = {0x00402010, 0x001060C0};  // Windows colour values (red in the low byte)

  TBitmap32 page(kW, kH);
  page.Clear(kPaper);
  platform::TGPGraphics graphics(page);
  graphics.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  TSmoothPen pen;
  pen.SetCanvas(page);

  QImage reference(kW, kH, QImage::Format_ARGB32_Premultiplied);
  reference.fill(QColor::fromRgba(kPaper));

  const auto strokes = Strokes();
  for (std::size_t s = 0; s < strokes.size(); ++s) {
    const std::vector<TPoint>& points = strokes[s];
    pen.PenColor = colours[s];
    pen.PenWidth = c.Width;
    pen.fLive = true;
    pen.isTablet = c.Tablet;
    pen.PenKind = c.Tablet ? TPenKind::pkBrushPen : TPenKind::pkNormalPen;
    pen.NewPressLineSize = 0;
    pen.Down_Pen(&graphics, points[0].X, points[0].Y);
    const TColor32 argb = platform::ColorRefToARGB(colours[s], 255);
    TReferencePen old(reference, argb, c.Width, c.Tablet);
    old.Down(points[0].X, points[0].Y);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const long double press = c.Tablet ? Pressure(i, c.Width) : 0;
      pen.NewPressLineSize = press;
      pen.Move_Pen(points[i].X, points[i].Y, true, false);
      pen.OldPressLineSize = pen.NewPressLineSize;
      old.Move(points[i].X, points[i].Y, press);
    }
    pen.Up_Pen(points.back().X, points.back().Y, true);
    old.Up(points.back().X, points.back().Y);
  }

  int inked = 0, different = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TColor32 want = qUnpremultiply(reference.pixel(x, y));
      const TColor32 got = page.PixelS(x, y);
      if (want != kPaper) ++inked;
      if (got != want && different++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", was " << want;
    }
  EXPECT_EQ(different, 0);
  // The strokes really drew: a wide part of the page carries ink.
  EXPECT_GT(inked, (c.Tablet ? 2 : 1) * 1000 + c.Width * 400);
}

INSTANTIATE_TEST_SUITE_P(Widths, LivePenPicture,
                         ::testing::Values(TPenCase{"Pen1", 1, false}, TPenCase{"Pen2", 2, false},
                                           TPenCase{"Pen8", 8, false}, TPenCase{"Pen10", 10, false},
                                           TPenCase{"Pen16", 16, false}, TPenCase{"Pen30", 30, false},
                                           TPenCase{"Brush10", 10, true}, TPenCase{"Brush30", 30, true}),
                         [](const ::testing::TestParamInfo<TPenCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace veltra::test
