// The pictures image objects show: decoded once per file and drawn from
// the cache exactly as drawing the file itself draws them, at every
// placement a page or a note gives them; a file changed or replaced on disk
// is read again; past its limit the cache gives back the pictures least
// recently shown; threads asking at once share one decode.
#include <QImage>
#include <QString>
#include <algorithm>
#include <barrier>
#include <thread>

#include "board/render/PixelDifferences.h"
#include "platform/Bitmap32.h"
#include "platform/PictureCache.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace PictureCacheTest {

namespace fs = std::filesystem;
using platform::TBitmap32;
using platform::TGPGraphics;
using platform::TPictureCache;

// A picture with grain in every channel, so that any resampling shows.
QImage Grain(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 255) / w, (x * 37 + y * 91 + seed * 53) % 256, (x * y + seed) % 256));
  return image;
}

fs::path Save(const QImage& image, const fs::path& file) {
  EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
  return file;
}

struct TPlaceCase {
  const char* What;
  TGPRectF R;
  float Angle = 0;
  TGPPointF Move{0, 0};
  bool Smooth = true;
  bool Clip = false;
};

// The picture drawn as a page draws an object: turned about the centre of
// its frame, optionally under a clip; from the file itself or from the cache.
void DrawAs(TBitmap32& bmp, const TPlaceCase& c, const fs::path& file, TPictureCache* cache) {
  bmp.Clear(0xFFF0F4E8);
  TGPGraphics G(bmp);
  G.SetSmoothingMode(c.Smooth ? platform::TSmoothingMode::SmoothingModeAntiAlias
                              : platform::TSmoothingMode::SmoothingModeNone);
  if (c.Clip) G.SetClip(TGPRectF{100, 70, 97, 61});
  const float cx = c.R.X + c.R.Width / 2, cy = c.R.Y + c.R.Height / 2;
  G.TranslateTransform(-cx, -cy, platform::TMatrixOrder::MatrixOrderAppend);
  G.RotateTransform(c.Angle, platform::TMatrixOrder::MatrixOrderAppend);
  G.TranslateTransform(cx + c.Move.X, cy + c.Move.Y, platform::TMatrixOrder::MatrixOrderAppend);
  if (cache) {
    EXPECT_EQ(platform::DrawPicture(G, file, c.R, *cache), platform::TStatus::Ok);
  } else {
    const platform::TGPBitmap picture(file);
    EXPECT_EQ(G.DrawImage(picture, c.R.X, c.R.Y, c.R.Width, c.R.Height), platform::TStatus::Ok);
  }
}

TEST(PictureCache, DrawsEveryPlacementPixelForPixelAsTheFileItself) {
  const fs::path file = Save(Grain(300, 200, 1), FreshDir("pictures-place") / "photo.png");
  const TPlaceCase cases[] = {
      {"shrunk to whole pixels", {20, 30, 150, 100}},
      {"shrunk to a fractional place and size", {20.4f, 30.7f, 151.3f, 99.6f}},
      {"shrunk and mirrored", {220, 30, -150, 100}},
      {"shrunk, without anti-aliasing", {20.5f, 30.25f, 133, 87}, 0, {0, 0}, false},
      {"shrunk under a fractional move", {20, 30, 150, 100}, 0, {3.25f, -1.5f}},
      {"shrunk and turned", {40, 30, 150, 100}, 33},
      {"at its own size", {10, 10, 300, 200}},
      {"enlarged", {-20, -10, 420, 260}},
      {"partly off the bitmap", {-60, 150, 150, 100}},
  };
  TPictureCache cache;
  TBitmap32 fromFile(280, 220), fromCache(280, 220);
  for (const TPlaceCase& c : cases) {
    DrawAs(fromFile, c, file, nullptr);
    DrawAs(fromCache, c, file, &cache);
    EXPECT_EQ(Differences(fromCache, fromFile), 0) << c.What;
    // Drawn again from what the cache kept.
    DrawAs(fromCache, c, file, &cache);
    EXPECT_EQ(Differences(fromCache, fromFile), 0) << c.What << ", again";
  }
  EXPECT_EQ(cache.Stats().Decodes, 1u) << "one file, decoded once for every placement";
}

// A page paints a picture a tile at a time, each under its own clip. The
// painter's sampling of a picture it shrinks starts where the clip starts,
// so the file itself comes out a level apart here and there from one clip
// to another; the cache lays down the same pixels whatever the clip.
TEST(PictureCache, UnderAClipDrawsThePixelsOfTheWholePicture) {
  const fs::path file = Save(Grain(300, 200, 1), FreshDir("pictures-clip") / "photo.png");
  TPictureCache cache;
  TPlaceCase whole{"whole", {20.4f, 30.7f, 151.3f, 99.6f}};
  TPlaceCase clipped = whole;
  clipped.Clip = true;
  TBitmap32 all(280, 220), part(280, 220), fromFile(280, 220);
  DrawAs(all, whole, file, &cache);
  DrawAs(part, clipped, file, &cache);
  DrawAs(fromFile, clipped, file, nullptr);
  int inside = 0, apart = 0;
  for (int y = 0; y < all.Height(); ++y)
    for (int x = 0; x < all.Width(); ++x) {
      const QRgb p = part.Image().pixel(x, y), background = 0xFFF0F4E8;
      if (p == background) continue;
      ++inside;
      EXPECT_EQ(p, all.Image().pixel(x, y)) << x << ", " << y;
      const QRgb f = fromFile.Image().pixel(x, y);
      apart = std::max({apart, std::abs(qRed(p) - qRed(f)), std::abs(qGreen(p) - qGreen(f)),
                        std::abs(qBlue(p) - qBlue(f))});
    }
  EXPECT_GT(inside, 70 * 55) << "the clip's part of the picture shows";
  EXPECT_LE(apart, 1);
}

TEST(PictureCache, AFileChangedOrReplacedOnDiskIsReadAgain) {
  const fs::path dir = FreshDir("pictures-changed");
  const fs::path file = Save(Grain(200, 100, 1), dir / "photo.png");
  TPictureCache cache;
  TBitmap32 shown(120, 80), expected(120, 80);
  const TPlaceCase at{"shrunk", {10, 10, 100, 50}};
  DrawAs(shown, at, file, &cache);

  // Rewritten in place with other pixels (its size may stay the same).
  Save(Grain(200, 100, 2), file);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  DrawAs(shown, at, file, &cache);
  DrawAs(expected, at, file, nullptr);
  EXPECT_EQ(Differences(shown, expected), 0) << "the rewritten picture shows";

  // Replaced by another file renamed over it, with the old one's time.
  const auto time = fs::last_write_time(file);
  const fs::path other = Save(Grain(200, 100, 3), dir / "other.png");
  fs::last_write_time(other, time);
  fs::rename(other, file);
  DrawAs(shown, at, file, &cache);
  DrawAs(expected, at, file, nullptr);
  EXPECT_EQ(Differences(shown, expected), 0) << "the replacing picture shows";
  EXPECT_EQ(cache.Stats().Decodes, 3u);
}

TEST(PictureCache, GivesBackTheLeastRecentlyShownPicturesPastItsLimit) {
  const fs::path dir = FreshDir("pictures-limit");
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i)
    files.push_back(Save(Grain(100, 100, i), dir / ("p" + std::to_string(i) + ".png")));
  // Room for about two pictures of 100 x 100.
  TPictureCache cache(2 * 100 * 100 * 4 + 4096);
  const auto decodesFor = [&](std::size_t i) {
    const auto before = cache.Stats().Decodes;
    EXPECT_NE(cache.Decoded(files[i]), nullptr);
    return cache.Stats().Decodes - before;
  };
  EXPECT_EQ(decodesFor(0), 1u);
  EXPECT_EQ(decodesFor(1), 1u);
  EXPECT_EQ(decodesFor(0), 0u) << "kept";
  EXPECT_EQ(decodesFor(2), 1u);  // 1 was shown least recently: it goes
  EXPECT_LE(cache.Stats().Bytes, 2 * 100 * 100 * 4 + 4096);
  EXPECT_EQ(decodesFor(0), 0u);
  EXPECT_EQ(decodesFor(2), 0u);
  EXPECT_EQ(decodesFor(1), 1u) << "given back before";

  // A picture larger than the whole limit is still shown, and kept while it
  // is the one shown last.
  const fs::path large = Save(Grain(400, 300, 9), dir / "large.png");
  EXPECT_NE(cache.Decoded(large), nullptr);
  EXPECT_NE(cache.Decoded(large), nullptr);
  EXPECT_EQ(cache.Stats().Pictures, 1u);
}

TEST(PictureCache, ThreadsAskingAtOnceShareOneDecode) {
  const fs::path file = Save(Grain(1200, 800, 4), FreshDir("pictures-threads") / "photo.png");
  TPictureCache cache;
  constexpr int kThreads = 6;
  std::barrier start(kThreads);
  std::vector<std::shared_ptr<const platform::TGPImage>> got(kThreads);
  std::vector<TBitmap32> drawn(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        drawn[t].SetSize(160, 120);
        start.arrive_and_wait();
        got[t] = cache.Decoded(file);
        TGPGraphics G(drawn[t]);
        G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
        EXPECT_EQ(platform::DrawPicture(G, file, {5.5f, 5, 150, 100}, cache), platform::TStatus::Ok);
        (void)drawn[t].Image();  // the painting ends on its own thread
      });
  }
  EXPECT_EQ(cache.Stats().Decodes, 1u);
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(got[t], got[0]);
    EXPECT_EQ(Differences(drawn[t], drawn[0]), 0);
  }
}

TEST(PictureCache, AnUnreadablePictureDrawsNothingAndIsNotReadOnEveryDraw) {
  const fs::path dir = FreshDir("pictures-unreadable");
  WriteFile(dir / "broken.jpg", "not a picture at all");
  TPictureCache cache;
  TBitmap32 bmp(50, 50);
  bmp.Clear(0xFFFFFFFF);
  TGPGraphics G(bmp);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(platform::DrawPicture(G, dir / "broken.jpg", {0, 0, 40, 40}, cache),
              platform::TStatus::FileNotFound);
    EXPECT_EQ(platform::DrawPicture(G, dir / "missing.jpg", {0, 0, 40, 40}, cache),
              platform::TStatus::FileNotFound);
  }
  EXPECT_EQ(bmp.PixelS(20, 20), 0xFFFFFFFFu);
  EXPECT_EQ(cache.Stats().Decodes, 1u);
}

}  // namespace PictureCacheTest
}  // namespace veltra::test
