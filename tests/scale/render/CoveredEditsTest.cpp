// A kept picture of thousands of stacked opaque and see-through objects,
// told what changed as the board tells it: an object edited under others
// that cover it whole leaves the pixels alone, and the pixels it did reach
// are painted again from the topmost object still covering them. After
// every kind of edit, whatever lies under the edited objects, the picture
// must equal one painted from nothing.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "board/render/PixelDifferences.h"
#include "platform/FixedRaster.h"
#include "shared/uTilePicture.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TPixelBox;

constexpr int kW = 512, kH = 400;  // two tiles by two, the lower ones cut short
constexpr int kObjects = 5000;     // enough for the picture to keep covers

// One object: one or two rectangles of one colour, their edges off the
// pixel grid so that their borders are partly covered.
struct TBlock {
  double X = 0, Y = 0, W = 0, H = 0;
  bool Twice = false;  // a second rectangle overlapping the first
  std::uint32_t Argb = 0xFF000000;
  bool Deleted = false;
  std::uint64_t Revision = 0;
};

class TBlockSource : public TTileSource {
 public:
  std::vector<TBlock> Blocks;
  // What the next Update is told: the objects kept from the last one and
  // those of them that changed. Told nothing, the picture compares all.
  bool Tell = true;
  TChanges Told;

  [[nodiscard]] std::size_t Count() const override { return Blocks.size(); }
  [[nodiscard]] const void* Key(std::size_t i) const override { return &Blocks[i]; }
  [[nodiscard]] std::uint64_t Signature(std::size_t i) const override { return Blocks[i].Revision; }
  void Record(std::size_t i, int, int, int, platform::TFillRecording& fills) override {
    const TBlock& b = Blocks[i];
    if (b.Deleted) return;
    const auto rectangle = [&](double x, double y, double w, double h) {
      platform::TRecordedFill fill;
      const double xy[] = {x, y, x + w, y, x + w, y + h, x, y + h};
      EXPECT_TRUE(platform::AppendPolygonEdges(xy, fill.Edges));
      fill.Color = b.Argb;
      fill.Bounds = platform::EdgeBounds(fill.Edges);
      platform::IndexRows(fill);
      fills.Fills.push_back(std::move(fill));
    };
    rectangle(b.X, b.Y, b.W, b.H);
    if (b.Twice) rectangle(b.X + b.W / 3, b.Y + b.H / 3, b.W, b.H);
  }
  [[nodiscard]] TPixelBox PainterBounds(std::size_t, int, int) const override { return {}; }
  void DrawWithin(std::size_t, TBitmap32&, TPixelBox) override {}
  [[nodiscard]] const TChanges* Changes() const override { return Tell ? &Told : nullptr; }

  // An edit of object i, told at the next Update.
  TBlock& Edit(std::size_t i) {
    Blocks[i].Revision++;
    Told.Changed.push_back(i);
    return Blocks[i];
  }
  // After an Update: everything is kept, nothing changed yet.
  void Shown() {
    Told.Kept = Blocks.size();
    Told.Changed.clear();
  }
};

void Prepare(TTilePicture& picture) {
  picture.Background().SetSize(kW, kH);
  picture.Background().Clear(0xFFF0F4E8);
  picture.BackgroundChanged();
}

class CoveredEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(-20, 500), size(6, 70);
    source_.Blocks.reserve(kObjects + 16);  // appended ones keep every key where it is
    source_.Blocks.resize(kObjects);
    for (std::size_t i = 0; i < source_.Blocks.size(); ++i) {
      TBlock& b = source_.Blocks[i];
      b.X = at(random), b.Y = at(random) * kH / kW, b.W = size(random), b.H = size(random);
      b.Twice = i % 5 == 0;
      const auto c = static_cast<std::uint32_t>(random()) & 0x00FFFFFF;
      // Every ninth object lets what lies under it show through.
      b.Argb = (i % 9 == 4 ? 0x80000000u : 0xFF000000u) | c;
    }
    kept_.KeepCovers(true);
    Prepare(kept_);
    shown_.SetSize(kW, kH);
    Render();
  }
  void Render() {
    kept_.Render(source_, u"page", shown_);
    source_.Shown();
  }
  // The same objects painted by a picture of its own, from nothing.
  [[nodiscard]] int FromNothing() {
    TTilePicture fresh(3);
    Prepare(fresh);
    TBitmap32 page(kW, kH);
    const bool tell = source_.Tell;
    source_.Tell = false;
    fresh.Render(source_, u"page", page);
    source_.Tell = tell;
    return Differences(shown_, page);
  }
  // The topmost opaque object of one rectangle, drawn after most others.
  [[nodiscard]] std::size_t TopOpaque(std::size_t below) const {
    for (std::size_t i = below; i-- > 0;)
      if (source_.Blocks[i].Argb >> 24 == 0xFF && !source_.Blocks[i].Twice && !source_.Blocks[i].Deleted) return i;
    return 0;
  }

  TBlockSource source_;
  TTilePicture kept_{4};
  TBitmap32 shown_;
};

TEST_F(CoveredEdits, EveryEditUnderAndOverCoversGivesThePicturePaintedFromNothing) {
  ASSERT_EQ(FromNothing(), 0);
  const std::size_t top = TopOpaque(kObjects), next = TopOpaque(top), deep = kObjects / 2;
  struct TEdit {
    const char* What;
    std::function<void()> Act;
  };
  const TEdit edits[] = {
      {"the topmost opaque object deleted", [&] { source_.Edit(top).Deleted = true; }},
      {"and brought back", [&] { source_.Edit(top).Deleted = false; }},
      {"an object deep under the others deleted", [&] { source_.Edit(deep).Deleted = true; }},
      {"the topmost opaque object and the one under it deleted together",
       [&] {
         // Laid on the same place, the one under covers what the top one
         // covered: neither can be where the painting begins.
         source_.Blocks[next].X = source_.Blocks[top].X - 3, source_.Blocks[next].Y = source_.Blocks[top].Y - 3;
         source_.Blocks[next].W = source_.Blocks[top].W + 6, source_.Blocks[next].H = source_.Blocks[top].H + 6;
         source_.Edit(next);
         Render();
         ASSERT_EQ(FromNothing(), 0);
         source_.Edit(top).Deleted = true;
         source_.Edit(next).Deleted = true;
       }},
      {"both brought back", [&] { source_.Edit(top).Deleted = false, source_.Edit(next).Deleted = false; }},
      {"an object moved from under the others to a place where little covers it",
       [&] {
         TBlock& b = source_.Edit(deep + 1);
         b.X = 470, b.Y = 330;
       }},
      {"an object recoloured", [&] { source_.Edit(kObjects - 40).Argb = 0xFF10E020; }},
      {"an object of two rectangles recoloured", [&] { source_.Edit(kObjects - 20).Argb = 0xFF2040E0; }},
      {"a see-through object made opaque", [&] { source_.Edit(kObjects - 14).Argb |= 0xFF000000u; }},
      {"more objects changed at once than the picture tells apart",
       [&] {
         for (std::size_t i = kObjects - 200; i < kObjects; i += 20) source_.Edit(i).X += 9;
       }},
      {"an object appended on top, then deleted before the next redraw",
       [&] {
         source_.Blocks.push_back({200.5, 150.25, 80, 60, true, 0xFFE0A000});
         Render();
         ASSERT_EQ(FromNothing(), 0);
         source_.Edit(source_.Blocks.size() - 1).Deleted = true;
       }},
      {"a delete painted only in part before the next edit",
       [&] {
         source_.Edit(top).Deleted = true;
         source_.Edit(kObjects - 33).X -= 150;
         kept_.Update(source_, u"page");
         source_.Shown();
         kept_.PaintPending(source_, &shown_, {}, 1);
         ASSERT_GT(kept_.Pending(), 0u);
         source_.Edit(next).Deleted = true;
       }},
      {"two objects changed with nothing told: the picture compares every object",
       [&] {
         source_.Tell = false;
         std::swap(source_.Blocks[kObjects - 7].Argb, source_.Blocks[kObjects - 6].Argb);
         source_.Blocks[kObjects - 7].Revision++, source_.Blocks[kObjects - 6].Revision++;
       }},
      {"then an edit told again", [&] {
         source_.Tell = true;
         source_.Edit(TopOpaque(kObjects - 7)).Y += 11;
       }},
  };
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.What);
    e.Act();
    Render();
    EXPECT_EQ(FromNothing(), 0);
    EXPECT_EQ(Differences(shown_, kept_.Picture()), 0);
  }
}

}  // namespace
}  // namespace veltra::test
