#include "player/uNoteTiles43.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "platform/GdiPlus.h"
#include "player/uDraw43.h"
#include "shared/uBrushPath.h"
#include "shared/uSignature.h"
#include "shared/uTileWorkers.h"
#include "shared/uTrace.h"

using namespace veltra::platform;

namespace veltra::player43 {

namespace {

// Everything a step's look follows, folded into one number: the common
// fields, a detail and a point list.
class TStepSignature : public TSignature {
 public:
  using TSignature::Add;
  void Add(const TEventDetail& D) {
    Add(&D);
    Add(static_cast<std::uint64_t>(D.EventID));
    Add(D.osP);
    Add(D.oeP);
    Add(D.OriginRF);
    Add(static_cast<std::uint64_t>(D.PenColor));
    Add((static_cast<std::uint64_t>(static_cast<std::uint16_t>(D.PenWidth)) << 32) |
        (static_cast<std::uint64_t>(D.Transparent) << 24) | (D.Deleted ? 2u : 0u) | (D.isTablet ? 1u : 0u));
    Add((static_cast<std::uint64_t>(D.NoteWidth) << 16) | D.NoteHeight);
  }
  // The points are fixed once loaded: their number and ends tell one list from another.
  template <typename Point>
  void AddPoints(const std::vector<Point*>& points) {
    Add(static_cast<std::uint64_t>(points.size()));
    if (points.empty()) return;
    Add(points.front());
    Add(points.back());
    Add(points.front()->oP);
    Add(points.back()->oP);
  }
};

}  // namespace

namespace {
// True when laying the recorded fills gives the pixels the object painted
// whole gets: a fill larger than the raster takes at once is drawn by the
// painter then, with its own edges.
bool PaintedAsRecorded(const TFillRecording& fills) {
  return std::all_of(fills.Fills.begin(), fills.Fills.end(), [](const TRecordedFill& f) {
    const std::int64_t w = f.Bounds.Right - f.Bounds.Left, h = f.Bounds.Bottom - f.Bounds.Top;
    return w > 0 && h > 0 && w * h <= TFixedRaster::kMaxCells;
  });
}
}  // namespace

// The steps of one redraw as the tile picture reads them. Everything a
// worker needs (points, areas) is looked up here on the window thread: the
// document's look-up indexes are built on first use and are not to be
// touched by several threads.
class TNoteTiles43::TSource final : public TTileSource {
 public:
  TSource(const TContents43& doc, std::span<const TNoteStep43> steps, TBitmap32& background)
      : FDoc(doc), FSteps(steps), FBackground(background) {
    const int W = background.Width(), H = background.Height();
    FPrepared.resize(steps.size());
    std::unordered_map<const TEventDetail*, std::size_t> moved;
    static const std::vector<TPenPoint43*> kNoPens;
    static const std::vector<TErasePoint43*> kNoErases;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const TNoteStep43& s = steps[i];
      TPrepared& p = FPrepared[i];
      const TEventDetail& D = *s.D;
      TStepSignature sig;
      sig.Add(D);
      if (!s.E) {
        const TEventKind kind = s.M->Kind;
        const bool stroke = kind == TEventKind::ekFree || kind == TEventKind::ekBrush;
        const bool eraser = kind == TEventKind::ekFreeEraser;
        p.Key = s.M;
        p.Points = stroke ? &doc.PenPointsOf(s.Track, D.EventID) : &kNoPens;
        const auto& erases = eraser ? doc.ErasePointsOf(s.Track, D.EventID) : kNoErases;
        const bool image = kind == TEventKind::ekImage;
        p.Painter = eraser || image;
        p.Area = image ? TPixelBox{0, 0, W, H} : EventArea43(W, H, kind, D, *p.Points, erases);
        sig.Add(std::uint64_t{1} << 8 | static_cast<std::uint64_t>(kind));
        if (image) sig.Add(static_cast<std::uint64_t>(s.M->StrData));
        sig.AddPoints(*p.Points);
        sig.AddPoints(erases);
      } else {
        const TModifyEvent& E = *s.E;
        // One key per object and appearance: the same object in the next
        // snapshot keeps its key, and so its tiles when it did not move.
        const std::size_t seen = moved[s.D]++;
        p.Key = seen < sizeof(TEventDetail) ? static_cast<const void*>(reinterpret_cast<const char*>(s.D) + seen)
                                            : static_cast<const void*>(s.E);
        p.Painter = true;
        p.Area = ModifiedArea43(W, H, D, E);
        sig.Add(std::uint64_t{2} << 8 | static_cast<std::uint64_t>(E.Kind));
        sig.Add(E.BoundRF);
        sig.Add(E.msP);
        sig.Add(E.meP);
        sig.Add(E.Angle);
        sig.Add((static_cast<std::uint64_t>(E.StrData) << 8) | E.TouchIndex);
        sig.Add(s.M->MediaPos == -1.0f ? std::uint64_t{1} : std::uint64_t{0});
        sig.AddPoints(doc.PenPointsOf(TContents43::TrackOf(E.TouchIndex), D.EventID));
        const int t = TContents43::TrackOf(E.TouchIndex);
        const auto& subs = doc.DetailSubsOf(t, D.EventID);
        sig.Add(static_cast<std::uint64_t>(subs.size()));
        for (const TEventDetailSub* sub : subs) {
          sig.Add(sub);
          sig.Add(sub->BoundRF);
          sig.Add(sub->Angle);
          sig.Add((static_cast<std::uint64_t>(sub->EraseID) << 16) | sub->Size);
          sig.AddPoints(doc.ErasePointsOf(t, sub->EraseID));
        }
      }
      p.Signature = sig.Value();
    }
  }

  [[nodiscard]] std::size_t Count() const override { return FSteps.size(); }
  [[nodiscard]] const void* Key(std::size_t i) const override { return FPrepared[i].Key; }
  [[nodiscard]] std::uint64_t Signature(std::size_t i) const override { return FPrepared[i].Signature; }

  void Record(std::size_t i, int /*worker*/, int width, int height, TFillRecording& fills) override {
    const TPrepared& p = FPrepared[i];
    if (p.Painter) {
      fills.NeedsPainter = true;
      return;
    }
    try {
      TGPGraphics G(width, height, fills);
      RecordEvent43(G, width, height, FSteps[i].M->Kind, *FSteps[i].D, *p.Points);
    } catch (const std::exception&) {
      // Drawn by the painter then, which reports what went wrong.
      fills.NeedsPainter = true;
    }
    if (fills.NeedsPainter || !PaintedAsRecorded(fills)) {
      fills.Fills.clear();
      fills.NeedsPainter = true;
    }
  }

  [[nodiscard]] TPixelBox PainterBounds(std::size_t i, int /*width*/, int /*height*/) const override {
    return FPrepared[i].Area;
  }

  void DrawWithin(std::size_t i, TBitmap32& picture, TPixelBox box) override {
    const TNoteStep43& s = FSteps[i];
    try {
      if (s.E)
        DrawModifiedObject43(FDoc, picture, s.E->Kind, *s.D, *s.E, *s.M, nullptr, &box);
      else
        // A picture is never drawn into the clean note the eraser's source is.
        DrawEvent43(FDoc, picture, *s.M, true, s.M->Kind == TEventKind::ekImage ? nullptr : &FBackground, &box);
    } catch (const std::exception& e) {
      WriteTrace(u"NoteTiles43: " + platform::Utf8ToUtf16(e.what()));
    }
  }

 private:
  struct TPrepared {
    const void* Key = nullptr;
    std::uint64_t Signature = 0;
    const std::vector<TPenPoint43*>* Points = nullptr;
    TPixelBox Area;
    bool Painter = false;
  };
  const TContents43& FDoc;
  std::span<const TNoteStep43> FSteps;
  // The eraser's source: the clean note, which the redraw never draws an image into.
  TBitmap32& FBackground;
  std::vector<TPrepared> FPrepared;
};

TNoteTiles43::TNoteTiles43(int threads) : FTiles(threads) {}
TNoteTiles43::~TNoteTiles43() = default;

void TNoteTiles43::BackgroundChanged(std::u16string key) {
  FBackgroundKey = std::move(key);
  FTiles.BackgroundChanged();
  FShown = false;
}

void PaintNoteSteps43(const TContents43& doc, std::span<const TNoteStep43> steps, TBitmap32& target,
                      TBitmap32& eraserSource) {
  for (const TNoteStep43& s : steps) {
    try {
      if (s.E)
        DrawModifiedObject43(doc, target, s.E->Kind, *s.D, *s.E, *s.M, nullptr);
      else
        DrawEvent43(doc, target, *s.M, true, &eraserSource);
    } catch (const std::exception& e) {
      WriteTrace(u"NoteTiles43: " + platform::Utf8ToUtf16(e.what()));
    }
  }
}

namespace {
// True when drawing the object under a clip to a band gives inside the band
// the pixels of the object drawn whole. Outlines the fill raster fills, and
// what the painter fills, are cut pixel by pixel; but the painter draws a
// pen of a pixel or less another way, whose lines it cuts at the clip
// before stepping along them, and a fill whose box is more than the raster
// takes at once is painted by the painter when whole and by the raster
// when cut to a band.
bool ClipKeepsPixels(TEventKind kind, const TEventDetail& D, const std::vector<TPenPoint43*>& points,
                     TPixelBox area) {
  constexpr int kThinPen = 1;
  if (D.PenWidth <= kThinPen) return false;
  if (static_cast<std::int64_t>(area.Right - area.Left) * (area.Bottom - area.Top) > TFixedRaster::kMaxCells / 2)
    return false;
  if (kind == TEventKind::ekBrush && !D.isTablet) {
    // A mouse brush's segments take the width of its first segment and
    // then the pressure of the point before.
    if (!(TBrushPath::FirstWidth(D.PenWidth) > kThinPen)) return false;
    for (const TPenPoint43* p : points)
      if (p->MouseAction == TMouseBtn::mobMove && !(p->Press > kThinPen)) return false;
  }
  return true;
}
}  // namespace

int PaintNoteStepsInBands43(const TContents43& doc, std::span<const TNoteStep43> steps, TBitmap32& target,
                             TBitmap32& eraserSource, TTileWorkers& workers) {
  const int W = target.Width(), H = target.Height();
  if (W <= 0 || H <= 0) return 0;
  // What each step can change, looked up here: the document's look-up
  // indexes are built on first use and are not to be touched by several
  // threads; once built, the workers only read them.
  static const std::vector<TPenPoint43*> kNoPens;
  static const std::vector<TErasePoint43*> kNoErases;
  std::vector<TPixelBox> areas(steps.size());
  std::size_t pictures = 0;
  while (pictures < steps.size() && !steps[pictures].E && steps[pictures].M->Kind == TEventKind::ekImage)
    ++pictures;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TNoteStep43& s = steps[i];
    const TEventDetail& D = *s.D;
    if (i < pictures) {
      // Laid pixel by pixel: cut to a band, a picture gives there the pixels of the whole.
      areas[i] = {0, 0, W, H};
      continue;
    }
    if (s.E) {
      if (s.E->Kind == TEventKind::ekImage) return 0;
      const int t = TContents43::TrackOf(s.E->TouchIndex);
      (void)doc.PenPointsOf(t, D.EventID);
      for (const TEventDetailSub* sub : doc.DetailSubsOf(t, D.EventID)) (void)doc.ErasePointsOf(t, sub->EraseID);
      areas[i] = ModifiedArea43(W, H, D, *s.E);
      continue;
    }
    const TEventKind kind = s.M->Kind;
    // A picture after other steps: the eraser's source would have to be
    // the note as it stood then, which only the whole painting keeps.
    if (kind == TEventKind::ekImage) return 0;
    if (doc.FindDetail(*s.M) != s.D) return 0;  // not the detail a drawing of the master finds
    const bool stroke = kind == TEventKind::ekFree || kind == TEventKind::ekBrush;
    const bool eraser = kind == TEventKind::ekFreeEraser;
    const int t = TContents43::TrackOf(s.M->TouchIndex);
    const std::vector<TPenPoint43*>& points = stroke ? doc.PenPointsOf(t, D.EventID) : kNoPens;
    areas[i] = EventArea43(W, H, kind, D, points, eraser ? doc.ErasePointsOf(t, D.EventID) : kNoErases);
    if (!eraser && !ClipKeepsPixels(kind, D, points, areas[i])) return 0;
  }
  // Each thread draws through bitmaps of its own over the two pictures'
  // memory, made here, where the pictures are made sole owners of it.
  const auto threads = static_cast<std::size_t>(workers.Count());
  if (pictures > 0 && !eraserSource.Empty() && (eraserSource.Width() != W || eraserSource.Height() != H))
    eraserSource.SetSize(W, H);
  std::vector<TBitmap32> targets(threads), sources(threads);
  for (std::size_t k = 0; k < threads; ++k) {
    targets[k].ShareMemoryOf(target);
    if (!eraserSource.Empty()) sources[k].ShareMemoryOf(eraserSource);
  }
  // A band per thread: an object reaching into two bands is drawn twice,
  // each time cut to one of them, so more and thinner bands cost more than
  // they even out.
  const int bands = std::clamp(static_cast<int>(threads), 1, std::max(H / 32, 1));
  const int rows = (H + bands - 1) / bands;
  std::vector<std::string> failures(static_cast<std::size_t>(bands));
  workers.Run(static_cast<std::size_t>(bands), [&](std::size_t b, int worker) {
    const TPixelBox band{0, static_cast<int>(b) * rows, W, std::min(H, (static_cast<int>(b) + 1) * rows)};
    if (band.Empty()) return;
    TBitmap32& into = targets[static_cast<std::size_t>(worker)];
    TBitmap32* from = eraserSource.Empty() ? nullptr : &sources[static_cast<std::size_t>(worker)];
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (i == pictures && i > 0 && from) {
        // The pictures laid, the band's rows of the note are the eraser's source.
        const std::uint32_t* in = into.ConstBits();
        std::uint32_t* out = from->Bits();
        if (in && out)
          for (int y = band.Top; y < band.Bottom; ++y)
            std::memcpy(out + y * from->Stride() + band.Left, in + y * into.Stride() + band.Left,
                        static_cast<std::size_t>(band.Right - band.Left) * sizeof(std::uint32_t));
      }
      if (!areas[i].Intersects(band)) continue;
      const TNoteStep43& s = steps[i];
      try {
        if (i < pictures)
          DrawEvent43(doc, into, *s.M, true, nullptr, &band);
        else if (s.E)
          DrawModifiedObject43(doc, into, s.E->Kind, *s.D, *s.E, *s.M, nullptr, &band);
        else
          DrawEventInBand43(doc, into, *s.M, from, band);
      } catch (const std::exception& e) {
        if (failures[b].empty()) failures[b] = e.what();
      }
    }
  });
  // The threads' painters end here, before anyone else touches the pixels.
  for (std::size_t k = 0; k < threads; ++k) {
    targets[k].SetSize(0, 0);
    sources[k].SetSize(0, 0);
  }
  for (const std::string& f : failures)
    if (!f.empty()) WriteTrace(u"NoteTiles43: " + platform::Utf8ToUtf16(f));
  return bands;
}

TTilePicture::TStats TNoteTiles43::Render(const TContents43& doc, std::span<const TNoteStep43> steps,
                                          std::u16string_view note, TBitmap32& target) {
  TBitmap32& background = FTiles.Background();
  if (background.Empty()) return {};
  if (target.Width() != background.Width() || target.Height() != background.Height())
    target.SetSize(background.Width(), background.Height());
  target.DrawMode = TDrawMode::dmOpaque;
  target.MasterAlpha = 255;
  TSource source(doc, steps, background);
  const TTilePicture::TStats stats = FTiles.Render(source, note, target);
  FShown = true;
  FShownNote = note;
  return stats;
}

void TNoteTiles43::Clear() {
  FTiles.Clear();
  FBackgroundKey.clear();
  FShown = false;
}

}  // namespace veltra::player43
