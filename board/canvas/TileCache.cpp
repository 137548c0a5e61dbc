#include "board/canvas/TileCache.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace veltra {

using platform::TBitmap32;
using platform::TFillRecording;
using platform::TPixelBox;

// ---------------------------------------------------------------- workers

// Threads that run the parts of one job while the caller takes part too.
// The caller returns as soon as every part is done: a worker that wakes
// late (on a busy machine a woken thread may wait a whole time slice for a
// core) finds nothing left of that job and goes back to sleep. Parts are
// handed out by a counter that carries the job's number in its upper half,
// so that a late worker can never take a part of the next job for one of
// the last.
class TTileWorkers {
 public:
  explicit TTileWorkers(int threads) {
    for (int i = 1; i < threads; ++i) FThreads.emplace_back([this, i] { Loop(i); });
  }
  ~TTileWorkers() {
    {
      const std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
  }
  TTileWorkers(const TTileWorkers&) = delete;
  TTileWorkers& operator=(const TTileWorkers&) = delete;

  [[nodiscard]] int Count() const { return static_cast<int>(FThreads.size()) + 1; }

  // job(index, worker) for every index below count; worker numbers a
  // thread (0: the caller) so that a job can use that thread's own tools.
  // Fewer parts than least are done on the calling thread alone: waking
  // the workers would cost more than they save.
  void Run(std::size_t count, const std::function<void(std::size_t, int)>& job, std::size_t least = 2) {
    if (count == 0) return;
    if (FThreads.empty() || count < std::max<std::size_t>(least, 2)) {
      for (std::size_t i = 0; i < count; ++i) job(i, 0);
      return;
    }
    std::uint64_t generation;
    {
      const std::lock_guard lock(FMutex);
      generation = ++FGeneration;
      FJob = &job;
      FCount = count;
      FDone.store(0);
      FNext.store(generation << 32);
    }
    FWake.notify_all();
    Work(0, generation, job, count);
    std::unique_lock lock(FMutex);
    FAllDone.wait(lock, [&] { return FDone.load() == count; });
  }

 private:
  // Takes and runs parts of job `generation` until none is left.
  void Work(int worker, std::uint64_t generation, const std::function<void(std::size_t, int)>& job,
            std::size_t count) {
    for (;;) {
      std::uint64_t v = FNext.load();
      do {
        if ((v >> 32) != generation || (v & 0xFFFFFFFFu) >= count) return;
      } while (!FNext.compare_exchange_weak(v, v + 1));
      job(static_cast<std::size_t>(v & 0xFFFFFFFFu), worker);
      if (FDone.fetch_add(1) + 1 == count) {
        const std::lock_guard lock(FMutex);
        FAllDone.notify_one();
      }
    }
  }
  void Loop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(std::size_t, int)>* job;
      std::size_t count;
      std::uint64_t generation;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
        if (FStop) return;
        seen = generation = FGeneration;
        job = FJob;
        count = FCount;
      }
      // The job lives while a part of it is unfinished, and a part can only
      // be taken while the counter still names this job.
      Work(worker, generation, *job, count);
    }
  }

  std::vector<std::thread> FThreads;
  // Guards the hand-over of a job (FJob, FCount, FGeneration, FStop) and
  // the waits on FWake and FAllDone.
  std::mutex FMutex;
  std::condition_variable FWake, FAllDone;
  const std::function<void(std::size_t, int)>* FJob = nullptr;
  std::size_t FCount = 0;
  std::uint64_t FGeneration = 0;
  bool FStop = false;
  std::atomic<std::uint64_t> FNext{0};  // job number << 32 | next part
  std::atomic<std::size_t> FDone{0};    // parts of the current job finished
};

// ---------------------------------------------------------------- signatures

namespace {

// Everything the look of an object on the page follows, folded into one
// number: when it stays the same, the object's kept fills still hold.
class TSignature {
 public:
  void Add(std::uint64_t v) {
    FHash = (FHash ^ v) * 0x9E3779B97F4A7C15ull;
    FHash ^= FHash >> 31;
  }
  void Add(float v) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
  void Add(const TMyPoint& p) {
    Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y));
  }
  void Add(const TMyRect& r) {
    Add(TMyPoint{r.X, r.Y});
    Add((static_cast<std::uint64_t>(r.Width) << 16) | r.Height);
  }
  void Add(const std::u16string& s) {
    Add(static_cast<std::uint64_t>(s.size()));
    for (char16_t c : s) Add(static_cast<std::uint64_t>(c));
  }
  [[nodiscard]] std::uint64_t Value() const { return FHash; }

 private:
  std::uint64_t FHash = 0x84222325CBF29CE4ull;
};

std::uint64_t SignatureOf(const TPageObjects& objects, const TPageObjects::TObject& o) {
  TSignature s;
  const TEventMaster& EM = *o.EM;
  const TEventDetail& D = *o.D;
  s.Add(static_cast<std::uint64_t>(EM.Kind));
  s.Add(static_cast<std::uint64_t>(EM.TouchIndex));
  if (EM.Kind == TEventKind::ekImage) {
    const auto& texts = objects.Source().StrData;
    s.Add(EM.StrData < texts.size() ? texts[EM.StrData] : std::u16string());
  }
  s.Add(D.msP);
  s.Add(D.meP);
  s.Add(D.OriginRF);
  s.Add(D.BoundRF);
  s.Add(static_cast<std::uint64_t>(D.PenColor));
  s.Add(static_cast<std::uint64_t>(static_cast<std::uint16_t>(D.PenWidth)));
  s.Add(D.Angle);
  s.Add((static_cast<std::uint64_t>(D.Transparent) << 40) | (static_cast<std::uint64_t>(D.NoteWidth) << 24) |
        (static_cast<std::uint64_t>(D.NoteHeight) << 8) | (D.isTablet ? 1u : 0u));
  s.Add(static_cast<std::uint64_t>(o.Points.size()));
  for (const TFreePenPoints* F : o.Points) {
    s.Add(F->mP);
    s.Add((static_cast<std::uint64_t>(F->MouseAction) << 32) | std::bit_cast<std::uint32_t>(F->Press));
  }
  for (const TPageObjects::TCut& cut : objects.CutsOf(D.EventID)) {
    s.Add(static_cast<std::uint64_t>(cut.Sub->EraseID));
    s.Add(cut.Sub->BoundRF);
    s.Add(cut.Sub->Angle);
    s.Add(static_cast<std::uint64_t>(cut.Size));
    s.Add((static_cast<std::uint64_t>(cut.Eraser->NoteWidth) << 16) | cut.Eraser->NoteHeight);
    for (const std::vector<TPoint>& run : cut.Runs) {
      s.Add(static_cast<std::uint64_t>(run.size()));
      for (const TPoint& p : run) s.Add(TMyPoint{p.X, p.Y});
    }
  }
  return s.Value();
}

// Fewer objects than this to record are recorded on the calling thread.
constexpr std::size_t kParallelRecording = 16;

std::uint32_t Mul(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

std::u16string LogoKey(const TInfo& info, int width, int height) {
  std::error_code ec;
  const std::filesystem::path file(info.LogoFile);
  if (info.LogoFile.empty() || !std::filesystem::is_regular_file(file, ec)) return {};
  const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  const auto size = std::filesystem::file_size(file, ec);
  return info.LogoFile + u"|" +
         QString::asprintf("%d|%d|%lld|%llu|%d|%d", info.LogoPos, info.LogoTrans, static_cast<long long>(time),
                           static_cast<unsigned long long>(size), width, height)
             .toStdU16String();
}

}  // namespace

// ---------------------------------------------------------------- tiles

TPageTiles::TPageTiles(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  FWorkers = std::make_unique<TTileWorkers>(threads);
  for (int i = 0; i < FWorkers->Count(); ++i) {
    FRasters.push_back(std::make_unique<platform::TFixedRaster>());
    FPainters.push_back(std::make_unique<TObjectPainter>());
  }
}

TPageTiles::~TPageTiles() = default;

int TPageTiles::Threads() const { return FWorkers->Count(); }

void TPageTiles::Resize(int width, int height) {
  FPicture.SetSize(width, height);
  FColumns = (width + kTileSize - 1) / kTileSize;
  FRows = (height + kTileSize - 1) / kTileSize;
  FDirty.assign(static_cast<std::size_t>(FColumns) * FRows, 1);
  // Fills are kept in device pixels: a new size makes them all new.
  FEntries.clear();
  FShown.clear();
  FShownPage = -1;
  FLogoKey.clear();
  FLogo.SetSize(0, 0);
  FLogoBox = {};
}

void TPageTiles::Clear() {
  FEntries.clear();
  FShown.clear();
  FShownPage = -1;
  std::fill(FDirty.begin(), FDirty.end(), 1);
}

void TPageTiles::BackgroundChanged() {
  if (FBackground.Width() != FPicture.Width() || FBackground.Height() != FPicture.Height()) {
    Resize(FBackground.Width(), FBackground.Height());
    return;
  }
  std::fill(FDirty.begin(), FDirty.end(), 1);
}

void TPageTiles::SetLogo(const TInfo& info) {
  const int W = FBackground.Width(), H = FBackground.Height();
  if (W != FPicture.Width() || H != FPicture.Height()) Resize(W, H);
  const std::u16string key = LogoKey(info, W, H);
  if (key == FLogoKey) return;
  MarkDirty(FLogoBox);
  FLogoKey = key;
  FLogoBox = {};
  FLogo.SetSize(0, 0);
  if (key.empty() || W <= 0 || H <= 0) return;
  FLogo.SetSize(W, H);
  DrawLogo(FLogo, info);
  // Only the pixels the logo reached are blended over the tiles.
  const std::uint32_t* bits = FLogo.ConstBits();
  const std::ptrdiff_t stride = FLogo.Stride();
  TPixelBox box{W, H, 0, 0};
  for (int y = 0; y < H; ++y) {
    const std::uint32_t* line = bits + y * stride;
    for (int x = 0; x < W; ++x) {
      if (!line[x]) continue;
      box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    }
  }
  FLogoBox = box.Empty() ? TPixelBox{} : box;
  MarkDirty(FLogoBox);
}

TPixelBox TPageTiles::TileBox(std::size_t tile) const {
  const int column = static_cast<int>(tile % static_cast<std::size_t>(FColumns));
  const int row = static_cast<int>(tile / static_cast<std::size_t>(FColumns));
  return TPixelBox{column * kTileSize, row * kTileSize, std::min((column + 1) * kTileSize, FPicture.Width()),
                   std::min((row + 1) * kTileSize, FPicture.Height())};
}

void TPageTiles::MarkDirty(TPixelBox box) {
  box = box.Intersected({0, 0, FPicture.Width(), FPicture.Height()});
  if (box.Empty()) return;
  for (int row = box.Top / kTileSize; row <= (box.Bottom - 1) / kTileSize; ++row)
    for (int column = box.Left / kTileSize; column <= (box.Right - 1) / kTileSize; ++column)
      FDirty[static_cast<std::size_t>(row) * FColumns + column] = 1;
}

void TPageTiles::Invalidate(TPixelBox box) { MarkDirty(box); }

void TPageTiles::PaintTile(std::size_t tile, const TPageObjects& objects,
                           std::span<const TPageObjects::TObject> list, const std::vector<const TEntry*>& entries,
                           platform::TFixedRaster& raster, std::uint32_t* bits, bool withPainter) {
  const TPixelBox B = TileBox(tile);
  const std::ptrdiff_t stride = FPicture.Stride();
  {
    // Read without a painter at work on it: Render ended the painters.
    const std::uint32_t* from = withPainter ? FBackground.ConstBits() : FBackgroundBits;
    const std::ptrdiff_t fromStride = FBackground.Stride();
    const std::size_t bytes = static_cast<std::size_t>(B.Right - B.Left) * 4;
    for (int y = B.Top; y < B.Bottom; ++y) std::memcpy(bits + y * stride + B.Left, from + y * fromStride + B.Left, bytes);
  }
  for (const std::uint32_t index : FGrid[tile]) {
    const TEntry& e = *entries[index];
    if (e.Painter) {
      if (!withPainter) continue;
      FPainters[0]->DrawWithin(objects, list[index], FPicture, B);
      bits = FPicture.Bits();
      continue;
    }
    for (const platform::TRecordedFill& f : e.Fills->Fills) {
      const TPixelBox box = f.Bounds.Intersected(B);
      if (box.Empty()) continue;
      raster.Fill(f.Edges, f.Color, box, bits, stride, f.Clip);
    }
  }
  const TPixelBox logo = FLogoBox.Intersected(B);
  if (!logo.Empty()) {
    const std::uint32_t* from = withPainter ? FLogo.ConstBits() : FLogoBits;
    const std::ptrdiff_t fromStride = FLogo.Stride();
    for (int y = logo.Top; y < logo.Bottom; ++y) {
      const std::uint32_t* s = from + y * fromStride;
      std::uint32_t* d = bits + y * stride;
      for (int x = logo.Left; x < logo.Right; ++x) {
        const std::uint32_t src = s[x], dst = d[x];
        const std::uint32_t keep = 255 - (src >> 24);
        const std::uint32_t a = (src >> 24) + Mul(dst >> 24, keep);
        const std::uint32_t r = ((src >> 16) & 0xFF) + Mul((dst >> 16) & 0xFF, keep);
        const std::uint32_t g = ((src >> 8) & 0xFF) + Mul((dst >> 8) & 0xFF, keep);
        const std::uint32_t b = (src & 0xFF) + Mul(dst & 0xFF, keep);
        d[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
}

TPageTiles::TStats TPageTiles::Render(const TPaintSource& source, int NoteIndex, TBitmap32& target) {
  TStats stats;
  const int W = FBackground.Width(), H = FBackground.Height();
  if (W <= 0 || H <= 0) return stats;
  if (W != FPicture.Width() || H != FPicture.Height()) Resize(W, H);
  const std::u16string entry = NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < source.Notes.size()
                                   ? source.Notes[static_cast<std::size_t>(NoteIndex)]
                                   : std::u16string();
  bool all = NoteIndex != FShownPage || entry != FShownEntry;
  if (all) std::fill(FDirty.begin(), FDirty.end(), 1);

  const TPageObjects objects(source, NoteIndex);
  const std::span<const TPageObjects::TObject> list = objects.OnPage(NoteIndex);
  const std::size_t n = list.size();
  stats.Objects = static_cast<int>(n);

  // What changed since the objects' fills were kept.
  std::vector<std::uint64_t> signatures(n);
  for (std::size_t i = 0; i < n; ++i) signatures[i] = SignatureOf(objects, list[i]);
  std::vector<std::size_t> record;
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = FEntries.find(list[i].EM);
    if (it == FEntries.end() || it->second.Signature != signatures[i]) record.push_back(i);
  }
  std::vector<TEntry> recorded(record.size());
  for (auto& painter : FPainters) painter->BeginPage();
  const TPixelBox device{0, 0, W, H};
  FWorkers->Run(record.size(), [&](std::size_t k, int worker) {
    const std::size_t i = record[k];
    auto fills = std::make_shared<TFillRecording>();
    FPainters[static_cast<std::size_t>(worker)]->Record(objects, list[i], W, H, *fills);
    TEntry& e = recorded[k];
    e.Signature = signatures[i];
    e.Painter = fills->NeedsPainter;
    if (e.Painter) {
      fills->Fills.clear();
      e.Bounds = TObjectPainter::WorkArea(*list[i].D, W, H).Intersected(device);
    } else {
      e.Bounds = fills->Bounds().Intersected(device);
    }
    e.Fills = std::move(fills);
  }, kParallelRecording);
  stats.ObjectsRecorded = static_cast<int>(record.size());
  for (std::size_t k = 0; k < record.size(); ++k) FEntries[list[record[k]].EM] = std::move(recorded[k]);

  std::vector<const TEntry*> entries(n);
  std::vector<TShown> shown(n);
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = &FEntries.find(list[i].EM)->second;
    shown[i] = TShown{list[i].EM, signatures[i], entries[i]->Bounds};
  }

  if (!all) {
    // Objects gone, come or changed dirty the tiles under their old and new
    // bounds; objects that stayed as they were but changed their order
    // among themselves dirty theirs too.
    std::unordered_map<const TEventMaster*, std::size_t> before;
    before.reserve(FShown.size());
    for (std::size_t j = 0; j < FShown.size(); ++j) before.emplace(FShown[j].EM, j);
    std::vector<std::uint8_t> kept(FShown.size(), 0);
    std::vector<std::size_t> keptInNewOrder;
    keptInNewOrder.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto it = before.find(shown[i].EM);
      if (it != before.end() && FShown[it->second].Signature == shown[i].Signature && !kept[it->second]) {
        kept[it->second] = 1;
        keptInNewOrder.push_back(it->second);
        continue;
      }
      MarkDirty(shown[i].Bounds);
    }
    std::size_t k = 0;
    for (std::size_t j = 0; j < FShown.size(); ++j) {
      if (!kept[j]) {
        MarkDirty(FShown[j].Bounds);
        continue;
      }
      if (keptInNewOrder[k] != j) {
        MarkDirty(FShown[j].Bounds);
        MarkDirty(FShown[keptInNewOrder[k]].Bounds);
      }
      ++k;
    }
  }
  FShown = std::move(shown);
  FShownPage = NoteIndex;
  FShownEntry = entry;
  // Fills of objects no longer on the page are let go now and then.
  if (FEntries.size() > 2 * n + 256) {
    std::unordered_map<const TEventMaster*, TEntry> keep;
    keep.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keep.emplace(list[i].EM, std::move(FEntries[list[i].EM]));
    FEntries = std::move(keep);
    for (std::size_t i = 0; i < n; ++i) entries[i] = &FEntries.find(list[i].EM)->second;
  }

  // The grid: for each tile the objects reaching it, in drawing order.
  const std::size_t tiles = FDirty.size();
  FGrid.resize(tiles);
  for (auto& cell : FGrid) cell.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const TPixelBox b = FShown[i].Bounds;
    if (b.Empty()) continue;
    for (int row = b.Top / kTileSize; row <= (b.Bottom - 1) / kTileSize; ++row)
      for (int column = b.Left / kTileSize; column <= (b.Right - 1) / kTileSize; ++column)
        FGrid[static_cast<std::size_t>(row) * FColumns + column].push_back(static_cast<std::uint32_t>(i));
  }

  // Tiles of fills only are painted on the workers; a tile with an object
  // only the painter draws is painted here, on the picture's one painter.
  std::vector<std::size_t> filled, painted;
  for (std::size_t t = 0; t < tiles; ++t) {
    if (!FDirty[t]) continue;
    FDirty[t] = 0;
    const bool painter = std::any_of(FGrid[t].begin(), FGrid[t].end(),
                                     [&](std::uint32_t i) { return entries[i]->Painter; });
    (painter ? painted : filled).push_back(t);
  }
  stats.TilesPainted = static_cast<int>(filled.size() + painted.size());
  // The pixels are taken here, on the window thread, with no painter at
  // work on any of the bitmaps; the workers then only write their tiles.
  std::uint32_t* bits = FPicture.Bits();
  FBackgroundBits = FBackground.ConstBits();
  FLogoBits = FLogo.ConstBits();
  FWorkers->Run(filled.size(), [&](std::size_t k, int worker) {
    PaintTile(filled[k], objects, list, entries, *FRasters[static_cast<std::size_t>(worker)], bits, false);
  }, 2);
  for (const std::size_t t : painted) PaintTile(t, objects, list, entries, *FRasters[0], FPicture.Bits(), true);
  CopyTo(target);
  return stats;
}

void TPageTiles::CopyTo(TBitmap32& target) {
  if (target.Width() != FPicture.Width() || target.Height() != FPicture.Height() || FPicture.Empty()) return;
  std::uint32_t* to = target.Bits();
  const std::uint32_t* from = FPicture.ConstBits();
  const std::ptrdiff_t toStride = target.Stride(), fromStride = FPicture.Stride();
  const int H = FPicture.Height();
  const std::size_t bytes = static_cast<std::size_t>(FPicture.Width()) * 4;
  for (int y = 0; y < H; ++y) std::memcpy(to + y * toStride, from + y * fromStride, bytes);
}

}  // namespace veltra
