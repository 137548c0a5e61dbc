// TPictureCache: the pictures that drawn image objects show, decoded once
// per file and kept, so that a redraw, a tile of a page or a player's jump
// does not read and decode a photo again. The board's painters (on its tile
// workers too) and the player's drawing ask one cache of the process
// (ObjectPictures) through DrawPicture, which draws exactly what drawing the
// file itself into the same rectangle would.
//
// A picture shown smaller than it is, unmirrored, on a graphics that only
// moves (no turn, no scale), is kept at the size it is shown: the picture as that
// drawing lays it down on a transparent ground, which is then copied pixel
// for pixel. Any other drawing uses the picture at its own size.
//
// Memory is bounded: past the limit the pictures least recently asked for
// are given back (never the one just asked for). A file that changed on
// disk (its time, size or identity) is decoded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/GdiPlus.h"

namespace veltra::platform {

class TPictureCache {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

  explicit TPictureCache(std::size_t limitBytes = kDefaultLimit) : FLimit(limitBytes) {}
  TPictureCache(const TPictureCache&) = delete;
  TPictureCache& operator=(const TPictureCache&) = delete;

  // The picture of file at its own size; null when it cannot be read.
  [[nodiscard]] std::shared_ptr<const TGPImage> Decoded(const std::filesystem::path& file);

  // Where a picture lands on the device: its rectangle's corner (X, Y) as
  // an offset from the whole pixel Left, Top below it, its size (negative:
  // mirrored) and whether edges are anti-aliased.
  struct TPlacement {
    float OffsetX = 0, OffsetY = 0, Width = 0, Height = 0;
    bool Smooth = true;
    friend bool operator==(const TPlacement&, const TPlacement&) = default;
  };
  // The picture of file as drawing it at that placement lays it down, on a
  // transparent bitmap whose (0, 0) is the device pixel (Left, Top); null
  // when it cannot be read.
  [[nodiscard]] std::shared_ptr<const TGPImage> Shown(const std::filesystem::path& file,
                                                      const TPlacement& at);

  void SetLimit(std::size_t bytes);
  // Gives back every picture.
  void Clear();

  struct TStats {
    std::uint64_t Decodes = 0;  // files read and decoded
    std::size_t Bytes = 0;      // pixels held
    std::size_t Pictures = 0;   // pictures held
  };
  [[nodiscard]] TStats Stats() const;

 private:
  // What tells one state of a file from another.
  struct TFileStamp {
    std::int64_t Seconds = 0, Nanoseconds = 0;
    std::uint64_t Size = 0, Device = 0, Inode = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
  };
  [[nodiscard]] static bool StampOf(const std::filesystem::path& file, TFileStamp& stamp);

  using TPicture = std::shared_ptr<const TGPImage>;
  struct TEntry {
    std::string Key;
    TFileStamp Stamp;
    std::shared_future<TPicture> Picture;  // ready once its maker is done
    std::size_t Bytes = 0;                 // 0 while it is being made
    std::uint64_t Id = 0;                  // tells this entry from a later one of the same key
    bool Ready = false;
  };
  using TOrder = std::list<TEntry>;  // most recently asked for first

  // The picture under key for the file in state stamp: the one kept, the
  // one another thread is making (waited for), or make()'s, made here
  // outside the lock. cold: a new picture goes to the end that is given
  // back first (a picture only asked for on the way to another).
  template <typename TMake>
  TPicture Find(const std::string& key, const TFileStamp& stamp, bool cold, TMake&& make);
  // Gives back the least recently asked pictures past the limit, keeping
  // the most recent one and those still being made.
  void TrimLocked();
  // Reads and decodes the file (counted).
  TPicture Decode(const std::filesystem::path& file);

  // Guards FOrder, FIndex, FBytes, FLimit, FDecodes and FLastId; the pictures
  // themselves are immutable once made and shared without it.
  mutable std::mutex FMutex;
  TOrder FOrder;
  std::unordered_map<std::string, TOrder::iterator> FIndex;
  std::size_t FBytes = 0;
  std::size_t FLimit;
  std::uint64_t FDecodes = 0;
  std::uint64_t FLastId = 0;
};

// The cache that every drawing of image objects in this process shares.
[[nodiscard]] TPictureCache& ObjectPictures();

// Draws the picture of file stretched into the rectangle R, pixel for pixel
// as G.DrawImage of the file itself would, from cache.
TStatus DrawPicture(TGPGraphics& G, const std::filesystem::path& file, TGPRectF R,
                    TPictureCache& cache = ObjectPictures());

}  // namespace veltra::platform
