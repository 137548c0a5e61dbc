// A kept fill painted again in a small box through its row index looks only
// at the edges that reach the box; the pixels must not notice: for every
// box, every layout of edges (above, below, left, right of the box, through
// it, long edges crossing many bands of the index) and under clips of
// several rectangles, the box filled through the index equals the same box
// filled with all the edges, and equals that part of the fill made whole.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"
#include "platform/GdiPlus.h"

namespace veltra::test {
namespace {

using platform::TFixedEdge;
using platform::TFixedRaster;
using platform::TFillRecording;
using platform::TPixelBox;
using platform::TRecordedFill;

constexpr int kW = 300, kH = 260;

// Paper with some texture, so that a fill blended twice or not at all shows.
QImage Paper() {
  QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kH; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < kW; ++x)
      line[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 |
                static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 | static_cast<std::uint32_t>((x + y) & 0xFF);
  }
  return image;
}

std::uint32_t* Bits(QImage& image) { return reinterpret_cast<std::uint32_t*>(image.bits()); }
std::ptrdiff_t Stride(const QImage& image) { return image.bytesPerLine() / 4; }

// A fill kept as the drawing layer keeps it (indexed, its edges packed when
// they fit), with the edges as they were given.
struct TKept {
  TRecordedFill Fill;
  std::vector<TFixedEdge> Given;
};

TKept Kept(const std::vector<std::vector<double>>& polygons, platform::TColor32 color,
           std::vector<TPixelBox> clip = {}) {
  TKept kept;
  TRecordedFill& fill = kept.Fill;
  for (const auto& polygon : polygons) EXPECT_TRUE(platform::AppendPolygonEdges(polygon, kept.Given));
  fill.Edges = kept.Given;
  fill.Color = color;
  fill.Bounds = platform::EdgeBounds(fill.Edges).Intersected({0, 0, kW, kH});
  fill.Clip = std::move(clip);
  platform::IndexRows(fill);
  return kept;
}

// A polygon of n points wandering over [x0, x1] x [y0, y1].
std::vector<double> Wander(std::mt19937& random, int n, double x0, double y0, double x1, double y1) {
  std::uniform_real_distribution<double> x(x0, x1), y(y0, y1);
  std::vector<double> points;
  for (int i = 0; i < n; ++i) points.push_back(x(random)), points.push_back(y(random));
  return points;
}

struct TLayout {
  const char* Name;
  std::vector<std::vector<double>> Polygons;
  std::vector<TPixelBox> Clip;
  bool Packed = true;  // small enough for its edges to be packed
};

void PrintTo(const TLayout& layout, std::ostream* os) { *os << layout.Name; }

std::vector<TLayout> Layouts() {
  std::mt19937 random(11);
  std::vector<TLayout> layouts;
  // A tall ring: long upright and slanted edges crossing many bands, and
  // a hole whose winding comes from edges left of a box inside it.
  layouts.push_back({"ring",
                     {{20.3, 3.7, 180.6, 10.2, 170.25, 250.5, 12.8, 240.1},
                      {60.5, 60.5, 60.5, 200.5, 120.5, 200.5, 120.5, 60.5}},
                     {}});
  // Wound twice where the two overlap (non-zero rule), slivers thinner than
  // a pixel, edges within one pixel column over many rows.
  layouts.push_back({"overlap and slivers",
                     {{10, 10, 290, 30, 280, 70, 15, 50},
                      {100.1, 5, 100.6, 5, 100.9, 255, 100.2, 255},
                      {50, 20, 250, 20, 250, 120, 50, 120},
                      {200.5, 100.25, 201.25, 100.5, 201, 229.75}},
                     {}});
  // Many short edges everywhere, some far off the device on every side.
  layouts.push_back({"scribble",
                     {Wander(random, 400, -40, -30, kW + 40, kH + 30), Wander(random, 60, 120, 90, 170, 140)},
                     {}});
  // Under an eraser's cut: rectangles banded the way a region keeps them.
  layouts.push_back({"cut",
                     {Wander(random, 200, 0, 0, kW, kH), {30, 30, 270, 40, 260, 220, 40, 230}},
                     {{0, 0, kW, 40}, {0, 40, 90, 100}, {130, 40, kW, 100}, {20, 100, 60, 101}, {70, 100, 280, 101},
                      {0, 101, kW, 180}, {150, 180, 160, 250}}});
  // Reaching farther than packed edges do: kept as given.
  layouts.push_back({"reaching far off the device",
                     {{-3000.5, 20.25, 250, 40, 200.75, 200}, Wander(random, 40, 20, 20, 280, 240)},
                     {},
                     false});
  return layouts;
}

const std::vector<TPixelBox> kBoxes = {
    {0, 0, kW, kH},          // all of it
    {64, 64, 128, 96},       // inside, on band borders
    {65, 63, 66, 64},        // one pixel
    {0, 31, kW, 33},         // two rows either side of a band border
    {100, 150, 140, 260},    // to the bottom
    {250, 0, kW, 20},        // top right corner
    {0, 100, 8, 180},        // a strip at the left
    {61, 70, 119, 190},      // within the hole of the ring: its winding from the left
    {290, 0, kW, kH},        // a strip at the right
    {140, 250, 160, kH},     // the last rows
    {-50, -50, 10, 10},      // reaching off the device
    {10, 97, 290, 161},      // several bands, most of the width
};

class ClippedFill : public ::testing::TestWithParam<TLayout> {};

TEST_P(ClippedFill, AnyBoxThroughTheRowIndexIsThatPartOfTheWholeFill) {
  const TLayout& layout = GetParam();
  const TKept kept = Kept(layout.Polygons, 0xB0306090u, layout.Clip);
  const TRecordedFill& fill = kept.Fill;
  ASSERT_FALSE(fill.RowIndex.empty());
  EXPECT_EQ(!fill.Packed.empty(), layout.Packed);
  EXPECT_EQ(fill.EdgeCount(), kept.Given.size());

  TFixedRaster raster;
  QImage whole = Paper();
  ASSERT_TRUE(raster.Fill(kept.Given, fill.Color, {0, 0, kW, kH}, Bits(whole), Stride(whole), fill.Clip));
  const QImage paper = Paper();
  ASSERT_NE(whole, paper);  // the fill shows

  for (const TPixelBox& box : kBoxes) {
    SCOPED_TRACE(testing::Message() << "box " << box.Left << "," << box.Top << " - " << box.Right << ","
                                    << box.Bottom);
    const TPixelBox inside = box.Intersected({0, 0, kW, kH});
    QImage indexed = Paper(), plain = Paper();
    ASSERT_TRUE(raster.Fill(fill, inside, Bits(indexed), Stride(indexed)));
    ASSERT_TRUE(raster.Fill(kept.Given, fill.Color, inside, Bits(plain), Stride(plain), fill.Clip));
    EXPECT_EQ(indexed, plain);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = x >= inside.Left && x < inside.Right && y >= inside.Top && y < inside.Bottom;
        differ += indexed.pixel(x, y) != (in ? whole : paper).pixel(x, y);
      }
    EXPECT_EQ(differ, 0);
  }
}

TEST_P(ClippedFill, ThePageFilledBoxByBoxEqualsThePageFilledWhole) {
  const TLayout& layout = GetParam();
  const TKept kept = Kept(layout.Polygons, 0x80C02040u, layout.Clip);
  const TRecordedFill& fill = kept.Fill;
  TFixedRaster raster;
  QImage whole = Paper(), pieces = Paper();
  ASSERT_TRUE(raster.Fill(kept.Given, fill.Color, {0, 0, kW, kH}, Bits(whole), Stride(whole), fill.Clip));
  // Boxes of odd sizes that meet nowhere on a band border.
  for (int top = 0; top < kH; top += 23)
    for (int left = 0; left < kW; left += 37)
      ASSERT_TRUE(raster.Fill(fill, {left, top, std::min(left + 37, kW), std::min(top + 23, kH)}, Bits(pieces),
                              Stride(pieces)));
  EXPECT_EQ(pieces, whole);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClippedFill, ::testing::ValuesIn(Layouts()),
                         [](const testing::TestParamInfo<TLayout>& info) {
                           std::string name = info.param.Name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Packed edges come back exactly, one by one and all together, whatever
// their length and wherever one begins against the end of the one before.
TEST(ClippedFillKept, EdgesOfEveryLengthComeBackExactlyFromTheirPackedForm) {
  // Steps and moves in 1/256 pixel, at and either side of each limit of the
  // packed steps.
  const TFixedEdge steps[] = {{0, 0, 3, 5},     {0, 0, -7, 1020},      {0, 0, 1023, -1024}, {0, 0, 1024, 3},
                              {0, 0, -1025, 0}, {0, 0, -16384, 16383}, {0, 0, 16384, 5},    {0, 0, 5, -20000},
                              {0, 0, 0, -1},    {0, 0, -1024, 1023}};
  const TFixedEdge moves[] = {
      {0, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, -16384, 100}, {0, 0, 16384, 0}, {0, 0, 40000, -3}};
  std::vector<TFixedEdge> given;
  std::int32_t x = 200000, y = 200000;
  for (int i = 0; i < 150; ++i) {
    const TFixedEdge& move = moves[(i / 7) % std::size(moves)];
    if (i % 7 == 0) x += move.x1, y += move.y1;
    const TFixedEdge& step = steps[i % std::size(steps)];
    given.push_back({x, y, x + step.x1, y + step.y1});
    x += step.x1, y += step.y1;
  }
  TRecordedFill fill;
  fill.Edges = given;
  fill.Bounds = platform::EdgeBounds(given);
  platform::IndexRows(fill);
  ASSERT_EQ(fill.PackedCount, given.size());
  ASSERT_TRUE(fill.Edges.empty());
  EXPECT_LT(fill.Packed.size(), given.size() * sizeof(TFixedEdge));
  const std::vector<TFixedEdge> all = fill.AllEdges();
  ASSERT_EQ(all.size(), given.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TFixedEdge e = fill.Edge(i);
    EXPECT_TRUE(e.x0 == all[i].x0 && e.y0 == all[i].y0 && e.x1 == all[i].x1 && e.y1 == all[i].y1)
        << "edge " << i;
  }
  // In the order of their bands, and every one of them.
  const auto order = [](const TFixedEdge& a, const TFixedEdge& b) {
    return std::tie(a.x0, a.y0, a.x1, a.y1) < std::tie(b.x0, b.y0, b.x1, b.y1);
  };
  std::vector<TFixedEdge> sortedAll = all, sortedGiven = given;
  std::sort(sortedAll.begin(), sortedAll.end(), order);
  std::sort(sortedGiven.begin(), sortedGiven.end(), order);
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_TRUE(!order(sortedAll[i], sortedGiven[i]) && !order(sortedGiven[i], sortedAll[i])) << "edge " << i;
}

// The fills a graphics object keeps of a pen stroke come indexed, and a
// fill whose edges were changed after its index was made is still filled
// whole and right.
TEST(ClippedFillKept, AStrokeKeptByTheDrawingLayerIsIndexedAndFillsTheSameInAnyBox) {
  TFillRecording recording;
  {
    platform::TGPGraphics graphics(kW, kH, recording);
    graphics.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    platform::TGPPen pen(0xFF204080u, 9);
    pen.SetStartCap(platform::TLineCap::LineCapRound);
    pen.SetEndCap(platform::TLineCap::LineCapRound);
    pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
    platform::TGPGraphicsPath path;
    for (int i = 0; i < 120; ++i) {
      const double a = i * 0.11, b = (i + 1) * 0.11;
      path.AddLine(static_cast<float>(150 + 120 * std::sin(a)), static_cast<float>(10 + 2 * i),
                   static_cast<float>(150 + 120 * std::sin(b)), static_cast<float>(12 + 2 * i));
    }
    ASSERT_EQ(graphics.DrawPath(pen, path), platform::TStatus::Ok);
  }
  ASSERT_EQ(recording.Fills.size(), 1u);
  TRecordedFill& fill = recording.Fills.front();
  ASSERT_FALSE(fill.RowIndex.empty());
  EXPECT_FALSE(fill.Packed.empty());
  const std::vector<TFixedEdge> edges = fill.AllEdges();

  TFixedRaster raster;
  QImage whole = Paper();
  ASSERT_TRUE(raster.Fill(edges, fill.Color, {0, 0, kW, kH}, Bits(whole), Stride(whole), fill.Clip));
  for (const TPixelBox& box : kBoxes) {
    const TPixelBox inside = box.Intersected({0, 0, kW, kH});
    QImage indexed = Paper(), plain = Paper();
    ASSERT_TRUE(raster.Fill(fill, inside, Bits(indexed), Stride(indexed)));
    ASSERT_TRUE(raster.Fill(edges, fill.Color, inside, Bits(plain), Stride(plain), fill.Clip));
    EXPECT_EQ(indexed, plain) << box.Left << "," << box.Top;
  }

  // Edges added after the index was made: the index no longer fits them.
  ASSERT_TRUE(platform::AppendPolygonEdges(std::vector<double>{5, 5, 40, 8, 30, 250}, fill.Edges));
  std::vector<TFixedEdge> all = edges;
  all.insert(all.end(), fill.Edges.begin(), fill.Edges.end());
  ASSERT_EQ(fill.AllEdges().size(), all.size());
  fill.Bounds = platform::EdgeBounds(all).Intersected({0, 0, kW, kH});
  QImage grown = Paper(), reference = Paper();
  ASSERT_TRUE(raster.Fill(fill, {0, 100, kW, 140}, Bits(grown), Stride(grown)));
  ASSERT_TRUE(raster.Fill(all, fill.Color, {0, 100, kW, 140}, Bits(reference), Stride(reference)));
  EXPECT_EQ(grown, reference);
  // Indexed again, every edge is packed anew and fills as before.
  platform::IndexRows(fill);
  EXPECT_TRUE(fill.Edges.empty());
  QImage again = Paper();
  ASSERT_TRUE(raster.Fill(fill, {0, 100, kW, 140}, Bits(again), Stride(again)));
  EXPECT_EQ(again, reference);
}

}  // namespace
}  // namespace veltra::test
