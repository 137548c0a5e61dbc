#include "platform/PictureCache.h"

#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/Bitmap32.h"

namespace veltra::platform {

namespace {

// What an entry costs beyond its pixels, so that entries without pixels
// (a picture that cannot be read, or is not shown smaller) stay bounded too.
constexpr std::size_t kEntryCost = 256;
// Whole pixels a shown picture's canvas keeps on every side of its rectangle.
constexpr int kCanvasMargin = 2;

std::string FileKey(const std::filesystem::path& file) {
  return file.string();
}

void AppendBits(std::string& key, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  char raw[sizeof bits];
  std::memcpy(raw, &bits, sizeof bits);
  key.append(raw, sizeof raw);
}

// The canvas a placement needs: from its origin to the first whole pixel
// past the rectangle, and a margin for what the edges' anti-aliasing (and a
// mirrored picture's last column) lays beside it.
int CanvasExtent(float offset, float size) {
  const double far = std::max<double>(offset, static_cast<double>(offset) + size);
  return std::max(1, static_cast<int>(std::ceil(far)) + kCanvasMargin);
}

}  // namespace

bool TPictureCache::StampOf(const std::filesystem::path& file, TFileStamp& stamp) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = {static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec),
           static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
           static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

template <typename TMake>
TPictureCache::TPicture TPictureCache::Find(const std::string& key, const TFileStamp& stamp, bool cold,
                                            TMake&& make) {
  std::promise<TPicture> promise;
  std::shared_future<TPicture> other;
  std::uint64_t mine = 0;
  {
    const std::lock_guard lock(FMutex);
    const auto it = FIndex.find(key);
    if (it != FIndex.end() && it->second->Stamp == stamp) {
      FOrder.splice(FOrder.begin(), FOrder, it->second);
      other = it->second->Picture;
    } else {
      if (it != FIndex.end()) {
        // The file changed since: its old picture goes (a thread still
        // drawing it keeps its own share).
        FBytes -= it->second->Bytes;
        FOrder.erase(it->second);
        FIndex.erase(it);
      }
      mine = ++FLastId;
      const auto at = FOrder.insert(cold ? FOrder.end() : FOrder.begin(), TEntry{});
      at->Key = key;
      at->Stamp = stamp;
      at->Id = mine;
      at->Picture = promise.get_future().share();
      FIndex.emplace(key, at);
    }
  }
  if (other.valid()) return other.get();

  // Made outside the lock: other pictures are found meanwhile, and a thread
  // asking for this one waits for it rather than making it again.
  TPicture picture;
  try {
    picture = make();
  } catch (...) {
    picture = nullptr;
  }
  promise.set_value(picture);
  const std::lock_guard lock(FMutex);
  const auto it = FIndex.find(key);
  if (it == FIndex.end() || it->second->Id != mine) return picture;  // cleared or replaced meanwhile
  it->second->Bytes = kEntryCost + (picture ? picture->Bytes() : 0);
  it->second->Ready = true;
  FBytes += it->second->Bytes;
  TrimLocked();
  return picture;
}

void TPictureCache::TrimLocked() {
  auto it = FOrder.end();
  while (FBytes > FLimit && it != FOrder.begin()) {
    --it;
    if (it == FOrder.begin()) break;  // the one most recently asked for stays
    if (!it->Ready) continue;
    FBytes -= it->Bytes;
    FIndex.erase(it->Key);
    it = FOrder.erase(it);
  }
}

std::shared_ptr<const TGPImage> TPictureCache::Decoded(const std::filesystem::path& file) {
  TFileStamp stamp;
  if (!StampOf(file, stamp)) return nullptr;
  return Find(FileKey(file), stamp, false, [&] { return Decode(file); });
}

TPictureCache::TPicture TPictureCache::Decode(const std::filesystem::path& file) {
  {
    const std::lock_guard lock(FMutex);
    ++FDecodes;
  }
  auto image = std::make_shared<const TGPImage>(file);
  if (image->GetLastStatus() != TStatus::Ok) return nullptr;
  return image;
}

std::shared_ptr<const TGPImage> TPictureCache::Shown(const std::filesystem::path& file,
                                                     const TPlacement& at) {
  TFileStamp stamp;
  if (!StampOf(file, stamp)) return nullptr;
  if (!std::isfinite(at.OffsetX) || !std::isfinite(at.OffsetY) || !std::isfinite(at.Width) ||
      !std::isfinite(at.Height))
    return nullptr;
  std::string key = FileKey(file);
  key.push_back('\0');
  for (const float v : {at.OffsetX, at.OffsetY, at.Width, at.Height}) AppendBits(key, v);
  key.push_back(at.Smooth ? 's' : 'n');
  return Find(key, stamp, false, [&]() -> TPicture {
    // The picture at its own size is only a step on the way here: it is
    // the first to go when room is needed.
    const TPicture source = Find(FileKey(file), stamp, true, [&] { return Decode(file); });
    if (!source) return nullptr;
    const double shownArea = std::abs(static_cast<double>(at.Width) * at.Height);
    if (shownArea >= static_cast<double>(source->GetWidth()) * source->GetHeight()) return nullptr;
    const int w = CanvasExtent(at.OffsetX, at.Width), h = CanvasExtent(at.OffsetY, at.Height);
    TBitmap32 canvas(w, h);
    canvas.Clear(0x00000000);
    {
      TGPGraphics G(canvas);
      G.SetSmoothingMode(at.Smooth ? TSmoothingMode::SmoothingModeAntiAlias
                                   : TSmoothingMode::SmoothingModeNone);
      if (G.DrawImage(*source, at.OffsetX, at.OffsetY, at.Width, at.Height) != TStatus::Ok) return nullptr;
    }
    return std::make_shared<const TGPImage>(canvas.Image());
  });
}

void TPictureCache::SetLimit(std::size_t bytes) {
  const std::lock_guard lock(FMutex);
  FLimit = bytes;
  TrimLocked();
}

void TPictureCache::Clear() {
  const std::lock_guard lock(FMutex);
  FOrder.clear();
  FIndex.clear();
  FBytes = 0;
}

TPictureCache::TStats TPictureCache::Stats() const {
  const std::lock_guard lock(FMutex);
  return {FDecodes, FBytes, FOrder.size()};
}

TPictureCache& ObjectPictures() {
  static TPictureCache cache;
  return cache;
}

TStatus DrawPicture(TGPGraphics& G, const std::filesystem::path& file, TGPRectF R, TPictureCache& cache) {
  double dx = 0, dy = 0;
  // A mirrored rectangle is drawn as it always was: the painter lays its
  // columns otherwise on a canvas than on the device.
  if (R.Width > 0 && R.Height > 0 && G.WorldTranslation(dx, dy)) {
    const double x = R.X + dx, y = R.Y + dy;
    const double left = std::floor(std::min(x, x + R.Width)) - kCanvasMargin;
    const double top = std::floor(std::min(y, y + R.Height)) - kCanvasMargin;
    const TPictureCache::TPlacement at{static_cast<float>(x - left), static_cast<float>(y - top), R.Width,
                                       R.Height,
                                       G.GetSmoothingMode() == TSmoothingMode::SmoothingModeAntiAlias};
    if (std::isfinite(left) && std::isfinite(top)) {
      if (const auto shown = cache.Shown(file, at)) {
        const float w = static_cast<float>(shown->GetWidth()), h = static_cast<float>(shown->GetHeight());
        return G.DrawImage(*shown, {static_cast<float>(left - dx), static_cast<float>(top - dy), w, h},
                           {0, 0, w, h}, nullptr);
      }
    }
  }
  const auto picture = cache.Decoded(file);
  if (!picture) return TStatus::FileNotFound;
  return G.DrawImage(*picture, R.X, R.Y, R.Width, R.Height);
}

}  // namespace veltra::platform
