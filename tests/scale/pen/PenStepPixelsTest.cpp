// A live pen's step, the round-capped line from one walk position to the
// next, lands on exactly the pixels the painter gives its outline, whatever
// lies under it: thousands of steps of every width, length and direction at
// any fraction of a pixel, over ink of every colour and transparency, under
// a moved page, inside a clip rectangle and across the page's edges.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

// The outline the painter is handed: two half circles whose chords stray at
// most 0.02 pixel from the curve, the first about the step's end.
QPolygonF Capsule(QPointF a, QPointF b, double width) {
  const double r = width / 2;
  const double alpha = std::atan2(b.y() - a.y(), b.x() - a.x());
  const int segments =
      r <= 0.02 ? 2 : std::clamp(static_cast<int>(std::ceil(M_PI / (2 * std::acos(1 - 0.02 / r)))), 2, 1024);
  QPolygonF polygon;
  for (const auto& [centre, start] : {std::pair{b, alpha - M_PI / 2}, std::pair{a, alpha + M_PI / 2}}) {
    const double delta = M_PI / segments;
    const double c = std::cos(delta), s = std::sin(delta);
    double ux = std::cos(start), uy = std::sin(start);
    for (int i = 0; i <= segments; ++i) {
      polygon << QPointF(centre.x() + r * ux, centre.y() + r * uy);
      const double nx = ux * c - uy * s;
      uy = ux * s + uy * c;
      ux = nx;
    }
  }
  return polygon;
}

struct TStepCase {
  const char* Name;
  double MaxWidth;   // widths from 1 up to this
  double MaxLength;  // step lengths up to this
  bool Moved;        // the page is drawn under a translation
  bool Clipped;      // inside a clip rectangle
  bool AtEdges;      // steps across the page's edges
};

void PrintTo(const TStepCase& c, std::ostream* os) {
  *os << c.Name;
}

class PenStepPixels : public ::testing::TestWithParam<TStepCase> {};

TEST_P(PenStepPixels, EveryStepLandsOnThePaintersPixels) {
  const TStepCase& c = GetParam();
  constexpr int kW = 160, kH = 120;
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(0, 1);
  const float moveX = c.Moved ? 7.25f : 0, moveY = c.Moved ? -3.5f : 0;
  const QRect clip(23, 17, 101, 71);

  int steps = 0, inked = 0;  // steps drawn, pixels they changed
  for (int round = 0; round < 400; ++round) {
    TBitmap32 page(kW, kH);
    // Ink of every kind under the step: opaque, half transparent, none.
    std::uint32_t* bits = page.Bits();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t v = random();
        bits[y * page.Stride() + x] = round % 3 == 0   ? 0xFFFFFFFFu
                                      : round % 3 == 1 ? (v | 0xFF000000u)
                                                       : qPremultiply(v);
      }
    const QImage background = page.Image().copy();
    QImage reference = background.copy();

    platform::TGPGraphics graphics(page);
    graphics.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    graphics.TranslateTransform(moveX, moveY);
    if (c.Clipped)
      graphics.SetClip(platform::TGPRectF{
          static_cast<float>(clip.x() - moveX + 0.5), static_cast<float>(clip.y() - moveY + 0.5),
          static_cast<float>(clip.width()), static_cast<float>(clip.height())});
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (c.Clipped) painter.setClipRect(clip);
    painter.setTransform(QTransform::fromTranslate(moveX + 0.5, moveY + 0.5));
    painter.setPen(Qt::NoPen);

    // A few steps after one another, each over what the last left.
    for (int k = 0; k < 4; ++k) {
      const double width = round % 5 == 0 ? 1 + unit(random) * 3 : 1 + std::floor(unit(random) * c.MaxWidth);
      float ax =
          static_cast<float>(c.AtEdges ? -20 + unit(random) * (kW + 40) : 40 + unit(random) * (kW - 80));
      float ay =
          static_cast<float>(c.AtEdges ? -20 + unit(random) * (kH + 40) : 30 + unit(random) * (kH - 60));
      if (k == 0) ax = std::floor(ax), ay = std::floor(ay);  // whole pixels, as a pen down lies
      const double length = 0.2 + unit(random) * c.MaxLength, angle = unit(random) * 2 * M_PI;
      float bx = static_cast<float>(ax + length * std::cos(angle)),
            by = static_cast<float>(ay + length * std::sin(angle));
      if (k == 1) by = ay;  // level and upright steps
      if (k == 2) bx = ax;
      if (ax == bx && ay == by) continue;
      const TColor32 colour = 0xFF000000u | (random() & 0xFFFFFFu);

      platform::TGPPen pen(colour, static_cast<float>(width));
      pen.SetStartCap(platform::TLineCap::LineCapRound);
      pen.SetEndCap(platform::TLineCap::LineCapRound);
      pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
      ASSERT_EQ(graphics.DrawLine(pen, ax, ay, bx, by), platform::TStatus::Ok);
      painter.setBrush(QColor::fromRgba(colour));
      painter.drawPolygon(Capsule({ax, ay}, {bx, by}, width));
      ++steps;
    }
    painter.end();

    int different = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t want = reinterpret_cast<const std::uint32_t*>(reference.constScanLine(y))[x];
        const std::uint32_t got = page.ConstBits()[y * page.Stride() + x];
        if (want != got && different++ < 3)
          ADD_FAILURE() << "round " << round << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                        << ", the painter gives " << want;
      }
    ASSERT_EQ(different, 0) << "round " << round;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (reference.pixel(x, y) != background.pixel(x, y)) ++inked;
  }
  // The steps really drew.
  EXPECT_GT(steps, 1400);
  EXPECT_GT(inked, 40000);
}

INSTANTIATE_TEST_SUITE_P(Steps, PenStepPixels,
                         ::testing::Values(TStepCase{"ShortSteps", 30, 1.5, false, false, false},
                                           TStepCase{"WideAndLong", 80, 8, false, false, false},
                                           TStepCase{"MovedPage", 30, 3, true, false, false},
                                           TStepCase{"ClipRectangle", 40, 3, false, true, false},
                                           TStepCase{"PageEdges", 40, 3, true, false, true},
                                           TStepCase{"ClipAtEdges", 40, 3, false, true, true}),
                         [](const ::testing::TestParamInfo<TStepCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace veltra::test
