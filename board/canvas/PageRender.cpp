/*
 * Turns a page's stored events into pixels. TPageObjects indexes the source lists once: details
 * and pen points by event ID, eraser runs and the cuts they make, and for each page its objects in
 * drawing order. TObjectPainter walks that list and for each object sets a clip, takes the
 * rubbed-out boxes from it, turns the surface about the object's frame and replays the figure or
 * stroke. DrawCacheImage and DrawPageCache use both to write page images to files. When the lists
 * have grown, Growth must be asked first; only after an answer of Appended may TakeAppended extend
 * the index, and otherwise it has to be built anew.
 */
#include "board/canvas/PageRender.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include <QImageReader>
#include <QString>

#include "board/canvas/PageNames.h"
#include "platform/Bitmap32.h"
#include "platform/PictureCache.h"
#include "shared/uBrushPath.h"
#include "shared/uMath.h"
#include "shared/uTrace.h"

namespace veltra {

using platform::TBitmap32;
using platform::TColor32;
using platform::TGPGraphics;
using platform::TGPGraphicsPath;
using platform::TGPPen;
using platform::TGPSolidBrush;
using platform::TMatrixOrder;

namespace {

// Opaque white, laid under a page picture so that the area it leaves free is paper and not old
// pixels.
constexpr TColor32 kWhite = 0xFFFFFFFF;
// Counted in pixels of the target bitmap and added after the frame is scaled, so it does not grow
// with the zoom. Ink farther than this outside the scaled frame is clipped away.
constexpr float kFrameMargin = 20.0f;
// A tablet stroke's pressure dabs reach right and down from each point by up
// to the largest dab, r (2.4 - r / 25) + 1 <= 37 pixels: beyond the usual
// margin, so it gets its own, or the ink the teacher saw would be cut off
// when the page is drawn again.
constexpr float kTabletDabMargin = 40.0f;

// WorkArea and ClipErasures must both take the margin from here. If the second used a smaller one,
// eraser boxes that touch only the outer ink would be passed over and that ink would come back.
float FrameMarginOf(const TEventDetail& D) {
  return D.isTablet ? kTabletDabMargin : kFrameMargin;
}

// The error_code form keeps a bad or unreachable path from throwing; it counts as no file. A
// folder and an empty name give false too.
bool FileExists(const std::u16string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

// Keeps the ratio of two frame sizes finite when a frame is flat, as that of a level line: a width
// of 200 now against 0 then gives 200 / 1, and 0 against 0 gives 1.
float Safe(float size) { return size == 0 ? 1.0f : size; }

// A point of the page stays a 32-bit point: one computed beyond the range
// (a stored coordinate near its end plus an arrow's barb) stops at its end
// instead of wrapping to the far side of the page.
int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Finds the two barb ends of an arrow head lying at mp (EArrow) or at dp (otherwise). It works
// along the shaft from the opposite end: L - a forward, then b to either side. For dp (0,0), mp
// (100,0) and EArrow, theta is 0 and the ends are (100 - a, b) and (100 - a, -b); without EArrow
// theta is pi, the base is mp, and they fall at (a, -b) and (a, b).
void CalcArrow(TGPPoint dp, TGPPoint mp, TPoint& Pt1, TPoint& Pt2, bool EArrow) {
  const double ddx = static_cast<double>(mp.X) - dp.X, ddy = static_cast<double>(mp.Y) - dp.Y;
  const float L = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
  const double a = ArrowHeadLength, b = ArrowHeadWidth / 2;
  const double theta = EArrow ? std::atan2(ddy, ddx) : std::atan2(-ddy, -ddx);
  const TGPPoint base = EArrow ? dp : mp;
  const double c = std::cos(theta), s = std::sin(theta);
  // The offsets are at most the length of the arrow (below 2^33), so they
  // round in 64 bits; only the sum with the base can leave the 32-bit range.
  Pt1 = TPoint{Saturate32(base.X + Round((L - a) * c - b * s)),
               Saturate32(base.Y + Round((L - a) * s + b * c))};
  Pt2 = TPoint{Saturate32(base.X + Round((L - a) * c + b * s)),
               Saturate32(base.Y + Round((L - a) * s - b * c))};
}

// Centres a picture on a W x H page, shrinking it in proportion when it is too large and never
// enlarging it. On a 1000 x 600 page a 200 x 100 picture keeps its size at (400, 250). An empty
// picture gives an empty rectangle.
TImageRect PageImageRect(int iw, int ih, int W, int H) {
  if (iw <= 0 || ih <= 0) return {};
  if (iw <= W && ih <= H) return {(W - iw) / 2, (H - ih) / 2, iw, ih};
  if (iw <= W) {
    // Only the height is too large, so the page height sets the scale: 800 x 1200 on 1000 x 600
    // becomes 400 x 600 at x = 300. A very narrow picture can round to width 0, which
    // DrawPageImage tests for.
    const int w = Round32(static_cast<double>(iw) * H / ih);
    return {(W - w) / 2, 0, w, H};
  }
  if (ih <= H) {
    const int h = Round32(static_cast<double>(ih) * W / iw);
    return {0, (H - h) / 2, W, h};
  }
  // Both sides are too large: fit the width first, and fall back to the height if the result is
  // still too tall. 2000 x 1500 on 1000 x 600 would give 1000 x 750, so it becomes 800 x 600 at x
  // = 100.
  int w = W, h = Round32(static_cast<double>(ih) * W / iw);
  if (h > H) {
    h = H;
    w = Round32(static_cast<double>(iw) * H / ih);
  }
  return {(W - w) / 2, (H - h) / 2, w, h};
}

// The clearing comes before the checks, so a null or unreadable image leaves a white page rather
// than the previous one. The scale is applied to the picture's own size before fitting: 400 x 300
// at 1.5 is placed as 600 x 450, if the page has room for it.
void DrawPageImage(TBitmap32& Bmp, const platform::TGPImage* image, double scale) {
  Bmp.Clear(kWhite);
  if (!image || image->GetLastStatus() != platform::TStatus::Ok) return;
  const int iw = Round32(image->GetWidth() * scale), ih = Round32(image->GetHeight() * scale);
  const TImageRect r = PageImageRect(iw, ih, Bmp.Width(), Bmp.Height());
  if (r.Width <= 0 || r.Height <= 0) return;
  TGPGraphics G(Bmp);
  G.DrawImage(*image, static_cast<float>(r.X), static_cast<float>(r.Y), static_cast<float>(r.Width),
              static_cast<float>(r.Height));
}

// Stretches the background over the whole bitmap without keeping its proportions, and blends it
// onto what is there already. With no file or an unreadable one the bitmap stays as it was.
void DrawBGImage(TBitmap32& Bmp, const TInfo& info) {
  if (!FileExists(info.BGFile) || Bmp.Empty()) return;
  const platform::TGPBitmap image{std::filesystem::path(info.BGFile)};
  if (image.GetLastStatus() != platform::TStatus::Ok) return;
  platform::TGPImageAttributes attributes;
  // BGTrans is an opacity despite its name: 255 gives the factor 1, 51 gives 0.2, and 0 leaves
  // nothing to see.
  attributes.SetColorMatrixAlpha(static_cast<float>(info.BGTrans) / 255.0f);
  TGPGraphics G(Bmp);
  G.DrawImage(image, {0, 0, static_cast<float>(Bmp.Width()), static_cast<float>(Bmp.Height())},
              {0, 0, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight())}, &attributes);
}

// Positions 1 to 9 run row by row from the top left; other values mean 9, the bottom right. For
// position 6, column is 5 % 3 = 2 and row is 5 / 3 = 1, so a 100 x 50 logo on a 1000 x 600 page
// lands at (890, 275). A logo larger than the page gets negative coordinates in the middle and far
// places.
TPoint LogoPosition(int LogoPos, int W, int H, int w, int h) {
  if (LogoPos < 1 || LogoPos > 9) LogoPos = 9;
  const int column = (LogoPos - 1) % 3, row = (LogoPos - 1) / 3;
  const int xs[3] = {10, (W - w) / 2, W - w - 10};
  const int ys[3] = {10, (H - h) / 2, H - h - 10};
  return TPoint{xs[column], ys[row]};
}

// The logo is drawn in its own pixel size, without scaling to the page. LogoTrans is an opacity
// from 0 to 255, as BGTrans is for the background.
void DrawLogo(TBitmap32& Bmp, const TInfo& info) {
  if (!FileExists(info.LogoFile) || Bmp.Empty()) return;
  const platform::TGPBitmap image{std::filesystem::path(info.LogoFile)};
  if (image.GetLastStatus() != platform::TStatus::Ok) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  const TPoint at = LogoPosition(info.LogoPos, Bmp.Width(), Bmp.Height(), w, h);
  platform::TGPImageAttributes attributes;
  attributes.SetColorMatrixAlpha(static_cast<float>(info.LogoTrans) / 255.0f);
  TGPGraphics G(Bmp);
  G.DrawImage(image,
              {static_cast<float>(at.X), static_cast<float>(at.Y), static_cast<float>(w), static_cast<float>(h)},
              {0, 0, static_cast<float>(w), static_cast<float>(h)}, &attributes);
}

// W is the radius of the disc, not its width, so callers pass ObjectDotWidth and not the pen width
// as it stands.
void DrawDot(TGPGraphics& G, int X, int Y, int W, TColor32 color) {
  if (W <= 0) return;
  // The outline of the W x W ellipse drawn W wide is the disc of radius W
  // about the ellipse's centre.
  const float cx = static_cast<float>(X - W / 2) + W / 2.0f;
  // The first division is in whole numbers and the second is not, so an odd W moves the centre by
  // half a pixel: Y = 100 and W = 5 give 98 + 2.5 = 100.5, while W = 4 gives 100.
  const float cy = static_cast<float>(Y - W / 2) + W / 2.0f;
  G.FillEllipse(TGPSolidBrush(color), cx - W, cy - W, 2.0f * W, 2.0f * W);
}

// Rectangles and ellipses are drawn here at once, but lines and arrows are only added to P. The
// caller must stroke P with the pen afterwards, as Draw does, or they do not appear.
void DrawFigure(TGPGraphics& G, TGPPen& pen, const TGPSolidBrush& brush, TEventKind Kind, TGPPoint Start, TGPPoint End,
                const TGPRectF& R, TGPGraphicsPath& P) {
  auto F = [](auto p) { return TGPPointF{static_cast<float>(p.X), static_cast<float>(p.Y)}; };
  switch (Kind) {
    case TEventKind::ekLine:
      P.AddLine(F(Start), F(End));
      break;
    case TEventKind::ekRect:
      G.DrawRectangle(pen, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekFillRect:
      G.FillRectangle(brush, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekEllipse:
      G.DrawEllipse(pen, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekFillEllipse:
      G.FillEllipse(brush, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow: {
      TPoint Pt1, Pt2;
      P.AddLine(F(Start), F(End));
      // A new figure keeps the barbs from being joined to the end of the shaft by an extra line.
      // Each head is then one open path from barb to tip to barb, so the tip gets the pen's line
      // join.
      P.StartFigure();
      CalcArrow(Start, End, Pt1, Pt2, true);
      P.AddLine(F(Pt1), F(End));
      P.AddLine(F(End), F(Pt2));
      // ekBArrow has a head at both ends: the one at End is already in the path, and this adds the
      // one at Start.
      if (Kind == TEventKind::ekBArrow) {
        P.StartFigure();
        CalcArrow(Start, End, Pt1, Pt2, false);
        P.AddLine(F(Pt1), F(Start));
        P.AddLine(F(Start), F(Pt2));
      }
      break;
    }
    default:
      break;
  }
}

// Gives the value DrawDot takes as its radius. For an opaque pen it is half the pen width, so a
// tap with width 8 gives radius 4 and a disc as wide as the line, and the smallest result is 1. A
// translucent pen gets its full width as the radius.
int ObjectDotWidth(const TEventDetail& ED) {
  if (ED.Transparent == 255) return std::max<int>(1, Round32(ED.PenWidth / 2.0));
  return ED.PenWidth;
}

// ---------------------------------------------------------------- page image cache

const platform::TGPImage* TPageImageCache::Get(const std::filesystem::path& file) {
  // Get returns a pointer the cache owns. It holds until a later Get loads another file or Clear
  // runs, so a caller must not keep it across those calls.
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  if (ec) {
    // A file that cannot be examined also drops the picture held so far, so that an image of a
    // deleted page is not handed out again.
    Clear();
    return nullptr;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    Clear();
    return nullptr;
  }
  // Time and size are compared as well as the name, because a page file can be rewritten under the
  // same name.
  if (!FImage || FFile != file || FTime != time || FSize != size) {
    FImage = std::make_unique<platform::TGPBitmap>(file);
    FFile = file;
    FTime = time;
    FSize = size;
  }
  // A file that failed to decode stays cached as failed: asking again gives nullptr without
  // another attempt until its time or size changes.
  return FImage->GetLastStatus() == platform::TStatus::Ok ? FImage.get() : nullptr;
}

// FTime keeps its old value. That does no harm, as Get tests FImage before it compares the rest.
void TPageImageCache::Clear() {
  FImage.reset();
  FFile.clear();
  FSize = 0;
}

// ---------------------------------------------------------------- objects

TPaintSource BoardPaintSource() {
  // The initializers go by position, so their order has to follow the members of TPaintSource.
  return {MasterLists,    DetailLists,  FreePenLists, ErasePointsLists,
          DetailSubLists, NoteFileList, StrDataList,  std::filesystem::path(WorkArea)};
}

// Builds the entry of NoteFileList a master belongs to. A record name has at most 21 characters,
// and with the 4 of the extension that makes 25; a longer name is cut there and then loses part of
// its extension, so it matches no ordinary entry.
std::u16string PageEntryOf(const TEventMaster& EM) {
  std::u16string name = EM.NoteName + u".bmp";
  if (name.size() > 25) name.resize(25);
  return name;
}

bool IsOnPage(const TEventMaster& EM, int NoteIndex) {
  if (NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= NoteFileList.size()) return false;
  return PageEntryOf(EM) == NoteFileList[static_cast<std::size_t>(NoteIndex)];
}

// Groups the steps of an eraser run so that ClipErasures can pass over a whole group with one
// test. Step i goes from point i - 1 to point i, which is why the count starts at 1 and a run of a
// single point has no chunk.
std::vector<TPageObjects::TEraseChunk> TPageObjects::EraseChunksOf(const std::vector<TPoint>& run) {
  std::vector<TEraseChunk> chunks;
  for (std::size_t first = 1; first < run.size(); first += kEraseChunk) {
    TEraseChunk c;
    c.First = first;
    c.Last = std::min(run.size(), first + kEraseChunk);
    // The box starts inside out and takes its first real limits from the first step counted. If
    // each step is too long it stays so with Boxes at 0, and ClipErasures therefore looks at Boxes
    // before it uses the limits.
    c.MinX = c.MinY = INT_MAX;
    c.MaxX = c.MaxY = INT_MIN;
    for (std::size_t i = first; i < c.Last; ++i) {
      const TPoint a = run[i - 1], b = run[i];
      const std::int64_t dx = std::int64_t{b.X} - a.X, dy = std::int64_t{b.Y} - a.Y;
      const std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      // ClipErasures leaves out the same steps by the same test. The two must stay alike, or the
      // box count of a skipped chunk would differ from what walking it gives.
      if (steps > kMaxEraseStep) continue;
      // The boxes lie one pixel apart along the longer direction, both ends included: from (10,10)
      // to (14,12) there are 4 steps and 5 boxes.
      c.Boxes += static_cast<std::size_t>(steps) + 1;
      c.MinX = std::min({c.MinX, a.X, b.X});
      c.MinY = std::min({c.MinY, a.Y, b.Y});
      c.MaxX = std::max({c.MaxX, a.X, b.X});
      c.MaxY = std::max({c.MaxY, a.Y, b.Y});
    }
    chunks.push_back(c);
  }
  return chunks;
}

// The stages depend on each other: details and eraser runs must be indexed before the cuts can
// name them, and the page names before the masters are placed. The index stores pointers to the
// source's entries, so these have to stay alive and in place while it is used. A negative onlyPage
// takes in all pages; keepDeleted also lists deleted objects, which TakeAppended needs.
TPageObjects::TPageObjects(const TPaintSource& source, int onlyPage, bool keepDeleted)
    : FSource(source), FKeepDeleted(keepDeleted), FOnlyPage(onlyPage) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TSlotIndex& s = FSlots[slot];
    for (const auto& D : source.Details[slot])
      if (D) s.AddDetail(D.get());
    const auto& points = source.FreePens[slot];
    for (std::size_t i = 0; i < points.size(); ++i) s.AddPoint(points, i);
    s.Details.shrink_to_fit();
    s.Points.shrink_to_fit();
    // A scattered stroke's list is kept as long as the index: no room left
    // over from its growing.
    for (auto& scattered : s.Scattered) scattered.shrink_to_fit();
    // A run goes on while the next point belongs to the same stroke.
    const TErasePoints* previous = nullptr;
    // Event IDs 7, 7, 9, 7 give stroke 7 two runs, of two points and of one, and stroke 9 one run.
    // No step is later made across such a gap.
    for (const auto& Q : source.ErasePoints[slot]) {
      if (Q) {
        auto& runs = s.EraseRuns[Q->EventID];
        if (!previous || previous->EventID != Q->EventID) runs.emplace_back();
        runs.back().push_back(TPoint{Q->oP.X, Q->oP.Y});
      }
      // This also takes over a null entry, so the point after a gap in the list opens a new run.
      previous = Q.get();
    }
    for (const auto& [id, runs] : s.EraseRuns) {
      auto& chunks = s.EraseChunks[id];
      // One number for all the points of an eraser stroke, in their order. It is stored with each
      // cut, so that two states of a stroke can be compared without going through the points.
      std::uint64_t signature = 0x84222325CBF29CE4ull;
      const auto mix = [&signature](std::uint64_t v) {
        signature = (signature ^ v) * 0x9E3779B97F4A7C15ull;
        signature ^= signature >> 31;
      };
      for (const std::vector<TPoint>& run : runs) {
        // The length goes in first, so the same points divided differently, such as 2 + 1 and 1 +
        // 2, feed different values into the signature.
        mix(run.size());
        // Each coordinate passes through 32 unsigned bits: a negative Y widened directly would set
        // the upper half as well and cover X.
        for (const TPoint& p : run)
          mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y));
        chunks.push_back(EraseChunksOf(run));
      }
      s.EraseSignatures[id] = signature;
    }
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TSlotIndex& s = FSlots[slot];
    for (const auto& S : source.DetailSubs[slot]) {
      if (!S) continue;
      const TEventDetail* eraser = s.DetailOf(S->EraseID);
      if (!eraser) continue;
      // An eraser taken back may come again: its cuts follow it.
      if (keepDeleted) FCutters.insert(eraser);
      // A deleted eraser cuts nothing, so what it had rubbed out shows again once the index is
      // rebuilt.
      if (eraser->Deleted) continue;
      const auto runs = s.EraseRuns.find(S->EraseID);
      if (runs == s.EraseRuns.end()) continue;
      // Cuts are filed under the event ID of the object alone, without its slot, and CutsOf looks
      // them up the same way. A cut without a size of its own takes the eraser's pen width. The
      // at() calls cannot fail, since the loop above made both entries for each ID in EraseRuns.
      FCuts[S->EventID].push_back(TCut{S.get(), eraser, S->Size ? S->Size : eraser->PenWidth, runs->second,
                                       s.EraseChunks.at(S->EraseID), s.EraseSignatures.at(S->EraseID)});
    }
  }

  // The pages of each entry name (a name listed twice has both).
  const std::size_t pages = source.Notes.size();
  // There is a list for each page even when only one is wanted, so page numbers stay valid indexes
  // and the other pages are merely empty.
  FPages.resize(pages);
  for (std::size_t i = 0; i < pages; ++i)
    if (onlyPage < 0 || static_cast<std::size_t>(onlyPage) == i)
      FPagesByName[source.Notes[i]].push_back(static_cast<int>(i));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // The marks are taken before the test for pages, since Growth compares all slots, including
    // those of a source without pages.
    FMarks[slot] = MarksOf(slot);
    if (FPagesByName.empty()) continue;
    for (const auto& EM : source.Masters[slot]) AddMaster(slot, EM.get());
  }
}

const TEventDetail* TPageObjects::AddMaster(int slot, const TEventMaster* EM) {
  // A master kept in another slot's list still finds its detail and
  // points in the slot it names.
  if (!EM || !IsObjectKind(EM->Kind) || EM->TouchIndex >= kSlotCount) return nullptr;
  // The detail comes from the slot the master names, while the object remembers the slot of the
  // list it was found in: the first is for lookup, the second for drawing order.
  const TEventDetail* D = FSlots[EM->TouchIndex].DetailOf(EM->EventID);
  if (!D) {
    // Remembered because the detail may still arrive. The object would then belong between older
    // ones, so TakeAppended gives up when it meets this ID.
    if (FKeepDeleted) FUnresolved[EM->TouchIndex].insert(EM->EventID);
    return nullptr;
  }
  if (D->Deleted && !FKeepDeleted) return nullptr;
  const auto on = FPagesByName.find(PageEntryOf(*EM));
  // An object on no indexed page still returns its detail; null is kept for a master that cannot
  // be used at all.
  if (on == FPagesByName.end()) return D;
  for (int page : on->second) {
    auto& list = FPages[static_cast<std::size_t>(page)];
    if (FKeepDeleted) {
      // The place is the list's size before the object is added, so this has to come ahead of the
      // push_back. The first place of a detail goes to FWhere; more of them, as when a page name
      // is listed twice, go to FMoreWhere.
      const TPlace place{page, static_cast<std::uint32_t>(list.size())};
      if (!FWhere.try_emplace(D, place).second) FMoreWhere.emplace(D, place);
    }
    list.push_back(TObject{EM, D, static_cast<std::uint8_t>(slot)});
  }
  return D;
}

// The event ID is the index into the table, so a first ID of 500 makes 501 entries, the unused
// ones null. Of two details with one ID the first stays, and TakeAppended relies on the same rule.
void TPageObjects::TSlotIndex::AddDetail(const TEventDetail* D) {
  if (D->EventID >= Details.size()) Details.resize(std::size_t{D->EventID} + 1, nullptr);
  if (!Details[D->EventID]) Details[D->EventID] = D;
}

// Keeps a stroke as start and count while its points lie together in the list, and as a list of
// pointers once they do not. For IDs 4, 4, 9, 4 stroke 4 begins as First 0, Count 2; the point at
// 3 is not at 0 + 2, so it changes to pointers to 0, 1 and 3.
void TPageObjects::TSlotIndex::AddPoint(const TPenPointList& list, std::size_t at) {
  const TFreePenPoints* F = &list[at];
  // The table grows before the reference to its entry is taken, because growing may move the
  // entries.
  if (F->EventID >= Points.size()) Points.resize(std::size_t{F->EventID} + 1);
  TPointRun& run = Points[F->EventID];
  if (run.Scattered != kNotScattered) {
    Scattered[run.Scattered].push_back(F);
    return;
  }
  // A position beyond 32 bits does not fit First, so such a stroke goes straight to the pointer
  // list.
  if (run.Count == 0 && at <= UINT32_MAX) {
    run.First = static_cast<std::uint32_t>(at);
    run.Count = 1;
    return;
  }
  if (run.Count > 0 && std::size_t{run.First} + run.Count == at && run.Count < UINT32_MAX) {
    ++run.Count;
    return;
  }
  // Another stroke's point came between: from here on
  // the stroke is a list of its own.
  std::vector<const TFreePenPoints*> own;
  // The points counted so far are copied ahead of the new one, so the stroke keeps its order.
  // These pointers stay good only while the list does not move its elements.
  own.reserve(std::size_t{run.Count} + 1);
  for (std::size_t i = run.First; i < std::size_t{run.First} + run.Count; ++i) own.push_back(&list[i]);
  own.push_back(F);
  run.Scattered = static_cast<std::uint32_t>(Scattered.size());
  Scattered.push_back(std::move(own));
}

// The view refers to the source list or to this index and owns nothing, so it must not outlive
// either. A stroke without points, or an ID past the table, gives an empty view.
TPointsView TPageObjects::PointsOf(const TObject& o) const {
  if (o.EM->TouchIndex >= kSlotCount) return {};
  const TSlotIndex& own = FSlots[o.EM->TouchIndex];
  if (o.EM->EventID >= own.Points.size()) return {};
  const TPointRun& run = own.Points[o.EM->EventID];
  if (run.Scattered != kNotScattered) return TPointsView(own.Scattered[run.Scattered]);
  const auto& list = FSource.FreePens[o.EM->TouchIndex];
  return TPointsView(list, run.First, run.Count);
}

TPageObjects::TSlotMarks TPageObjects::MarksOf(int slot) const {
  const auto mark = [](const auto& list) {
    return TListMark{list.size(), list.empty() ? nullptr : static_cast<const void*>(list.front().get()),
                     list.empty() ? nullptr : static_cast<const void*>(list.back().get())};
  };
  // Points lie in the list itself: an erased point's place is taken by
  // the next, so the list's stamp tells what its places cannot.
  const TPenPointList& points = FSource.FreePens[slot];
  const TListMark pointsMark{points.size(), points.empty() ? nullptr : &points.front(),
                             points.empty() ? nullptr : &points.back(), points.Stamp()};
  // Growth and TakeAppended address these marks by number: 0 masters, 1 details, 2 pen points, 3
  // eraser points, 4 cuts. A change of order here has to be made there too.
  return {mark(FSource.Masters[slot]), mark(FSource.Details[slot]), pointsMark,
          mark(FSource.ErasePoints[slot]), mark(FSource.DetailSubs[slot])};
}

// Tells how the lists stand against the marks last taken. With 10 masters before and 12 now, the
// same first one and the old last one still at index 9, the answer is Appended. Only sizes, ends
// and stamps are looked at, so a change inside an entry, such as its Deleted flag, does not show.
TPageObjects::TGrowth TPageObjects::Growth() const {
  TGrowth growth = TGrowth::Same;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TSlotMarks now = MarksOf(slot);
    for (std::size_t l = 0; l < now.size(); ++l) {
      const TListMark& was = FMarks[slot][l];
      const TListMark& is = now[l];
      if (is.Size == was.Size && is.Front == was.Front && is.Back == was.Back && is.Stamp == was.Stamp)
        continue;
      // Grown at the end only: what was first is first, what was last
      // stands where it stood.
      if (is.Size <= was.Size || is.Stamp != was.Stamp || (was.Size > 0 && is.Front != was.Front))
        return TGrowth::Other;
      const auto at = [&](std::size_t i) -> const void* {
        switch (l) {
          case 0: return FSource.Masters[slot][i].get();
          case 1: return FSource.Details[slot][i].get();
          case 2: return &FSource.FreePens[slot][i];
          case 3: return FSource.ErasePoints[slot][i].get();
          default: return FSource.DetailSubs[slot][i].get();
        }
      };
      // The old last position is within the list, as the test above has made sure that it grew.
      if (was.Size > 0 && at(was.Size - 1) != was.Back) return TGrowth::Other;
      growth = TGrowth::Appended;
    }
  }
  return growth;
}

// Takes in what was added at the ends of the lists and appends to `grown` the page and place of
// each object that is new or has new points. It does not check for removals itself, so Growth must
// have answered Appended. On false the index may be half extended while its marks are still the
// old ones: discard it and build a new one.
bool TPageObjects::TakeAppended(std::vector<std::pair<int, std::size_t>>& grown) {
  // FWhere and FUnresolved are filled only when deleted objects are kept, and an index of one page
  // does not know the names of the others.
  if (!FKeepDeleted || FOnlyPage >= 0) return false;
  std::array<TSlotMarks, kSlotCount> now;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    now[slot] = MarksOf(slot);
    // Eraser strokes and their cuts change what is cut in other objects.
    if (now[slot][3].Size != FMarks[slot][3].Size || now[slot][4].Size != FMarks[slot][4].Size) return false;
  }
  // A set, so a stroke that gained a hundred points is reported once. The order of the places in
  // `grown` is therefore not fixed.
  std::unordered_set<const TEventDetail*> touched;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TSlotIndex& s = FSlots[slot];
    for (std::size_t i = FMarks[slot][1].Size; i < now[slot][1].Size; ++i) {
      const TEventDetail* D = FSource.Details[slot][i].get();
      if (!D) continue;
      // An older master was passed over for want of this detail. Its object would now have to
      // stand among earlier ones, which appending cannot do.
      if (FUnresolved[slot].count(D->EventID)) return false;
      if (!s.DetailOf(D->EventID)) {
        s.AddDetail(D);
        touched.insert(D);
      }
    }
    const auto& points = FSource.FreePens[slot];
    for (std::size_t i = FMarks[slot][2].Size; i < now[slot][2].Size; ++i) {
      const TFreePenPoints* F = &points[i];
      s.AddPoint(points, i);
      if (const TEventDetail* D = s.DetailOf(F->EventID)) touched.insert(D);
    }
  }
  // Masters come after the details and points of all slots, because a master may name a slot later
  // than the one whose list holds it.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (std::size_t i = FMarks[slot][0].Size; i < now[slot][0].Size; ++i) {
      const TEventMaster* EM = FSource.Masters[slot][i].get();
      if (!EM || !IsObjectKind(EM->Kind) || EM->TouchIndex >= kSlotCount) continue;
      // It comes after every object of its slot; one of a later slot on
      // its page would have to come after it.
      if (const auto on = FPagesByName.find(PageEntryOf(*EM)); on != FPagesByName.end())
        for (int page : on->second) {
          const auto& list = FPages[static_cast<std::size_t>(page)];
          // Objects are drawn slot by slot. If a page already ends with an object of slot 2, a new
          // one of slot 1 belongs before it, so the index has to be rebuilt.
          if (!list.empty() && list.back().ListSlot > slot) return false;
        }
      if (const TEventDetail* D = AddMaster(slot, EM)) touched.insert(D);
    }
  }
  // Points or a detail came to objects already listed.
  for (const TEventDetail* D : touched) {
    const auto where = FWhere.find(D);
    if (where != FWhere.end()) PlacesOf(D, where->second, grown);
  }
  // The marks move on only when everything was taken in, and to the state read at the start.
  FMarks = now;
  return true;
}

// Adds to `out` without clearing it. False means that the detail is on no page, or that the index
// was built without deleted objects and so keeps no places.
bool TPageObjects::PlacesOf(const TEventDetail* D, std::vector<std::pair<int, std::size_t>>& out) const {
  const auto where = FWhere.find(D);
  if (where == FWhere.end()) return false;
  PlacesOf(D, where->second, out);
  return true;
}

void TPageObjects::PlacesOf(const TEventDetail* D, const TPlace& first,
                            std::vector<std::pair<int, std::size_t>>& out) const {
  out.emplace_back(first.Page, first.Place);
  if (FMoreWhere.empty()) return;
  const auto [from, to] = FMoreWhere.equal_range(D);
  for (auto it = from; it != to; ++it) out.emplace_back(it->second.Page, it->second.Place);
}

// An estimate of the memory held, made from capacities and not sizes, since reserved room is taken
// too.
std::size_t TPageObjects::Bytes() const {
  // Entries of the hash maps count a node and a bucket each.
  constexpr std::size_t kNode = 2 * sizeof(void*);
  std::size_t bytes = sizeof(*this);
  for (const TSlotIndex& s : FSlots) {
    bytes += s.Details.capacity() * sizeof(s.Details[0]) + s.Points.capacity() * sizeof(TPointRun);
    for (const auto& scattered : s.Scattered)
      bytes += sizeof(scattered) + scattered.capacity() * sizeof(void*);
    for (const auto& [id, runs] : s.EraseRuns)
      for (const auto& run : runs) bytes += sizeof(run) + run.capacity() * sizeof(TPoint);
    for (const auto& [id, chunks] : s.EraseChunks)
      for (const auto& c : chunks) bytes += sizeof(c) + c.capacity() * sizeof(TEraseChunk);
  }
  for (const auto& page : FPages) bytes += sizeof(page) + page.capacity() * sizeof(TObject);
  for (const auto& [id, cuts] : FCuts) bytes += kNode + sizeof(cuts) + cuts.capacity() * sizeof(TCut);
  bytes += (FWhere.size() + FMoreWhere.size()) * (kNode + sizeof(void*) + sizeof(TPlace) + sizeof(void*));
  return bytes;
}

// The span points into the page's own list and becomes invalid when TakeAppended adds to that
// page. A page number out of range gives an empty span.
std::span<const TPageObjects::TObject> TPageObjects::OnPage(int NoteIndex) const {
  if (NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= FPages.size()) return {};
  return FPages[static_cast<std::size_t>(NoteIndex)];
}

std::span<const TPageObjects::TCut> TPageObjects::CutsOf(uint16_t EventID) const {
  const auto it = FCuts.find(EventID);
  if (it == FCuts.end()) return {};
  return it->second;
}

TObjectPainter::TObjectPainter() : FPen(TSmoothPenVariant::Board) {}

void TObjectPainter::DrawObjects(TBitmap32& Bmp, int NoteIndex) {
  if (NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= NoteFileList.size()) return;
  // A fresh index of this one page is built on each call, so the result follows the board's lists
  // as they are now. For several pages one shared index, as in DrawPageCache, saves reading the
  // lists each time.
  const TPageObjects objects(BoardPaintSource(), NoteIndex);
  DrawObjects(objects, Bmp, NoteIndex);
}

// Draws what the index lists without looking at the Deleted flag. An index built with keepDeleted
// holds deleted objects as well, and they would be drawn too.
void TObjectPainter::DrawObjects(const TPageObjects& objects, TBitmap32& Bmp, int NoteIndex) {
  // The allowance of eraser boxes is shared by the objects of one pass, so the count starts again
  // here and not for each object.
  FCutBoxes = 0;
  for (const TPageObjects::TObject& o : objects.OnPage(NoteIndex))
    Draw(objects, *o.EM, *o.D, Bmp, objects.PointsOf(o));
}

// The object is found by address, so EM must be the entry in the board's list itself; a copy of it
// draws nothing. Only the first place on the page is drawn.
void TObjectPainter::DrawObject(const TEventMaster& EM, TBitmap32& Bmp, int NoteIndex) {
  if (!IsObjectKind(EM.Kind) || NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= NoteFileList.size())
    return;
  const TPageObjects objects(BoardPaintSource(), NoteIndex);
  FCutBoxes = 0;
  for (const TPageObjects::TObject& o : objects.OnPage(NoteIndex))
    if (o.EM == &EM) {
      Draw(objects, EM, *o.D, Bmp, objects.PointsOf(o));
      return;
    }
}

bool IsStoredFormPage(const std::filesystem::path& pageFile) {
  // The reader looks at the content, so a JPEG kept under a name ending in .bmp is recognised. A
  // missing or unreadable file has an empty format and gives false.
  return QImageReader(QString::fromStdU16String(pageFile.u16string())).format() == "jpeg";
}

// Returns whether the cache image was written, not whether the page file could be read. The page
// picture comes first, then the objects, then the logo over them.
bool DrawCacheImage(const TPaintSource& source, const TPageObjects& objects, TObjectPainter& painter, int page,
                    const std::filesystem::path& cacheFile, int boardWidth, int boardHeight, TColor32 noteColor,
                    const TInfo& info) {
  if (page < 0 || static_cast<std::size_t>(page) >= source.Notes.size()) return false;
  const std::u16string& entry = source.Notes[static_cast<std::size_t>(page)];
  // Must come before the name is joined to the folder: an absolute path on the right of the join
  // would replace the folder, and one with ".." would lead out of it.
  if (!IsPlainFileName(entry)) return false;
  const std::filesystem::path pageFile = source.WorkFolder / std::filesystem::path(entry);
  // A page kept in its stored form with nothing drawn on it is its own
  // cache image: copied as it is, it is decoded only when it is shown.
  if (!FileExists(info.LogoFile) && objects.OnPage(page).empty() && IsStoredFormPage(pageFile)) {
    std::error_code ec;
    std::filesystem::copy_file(pageFile, cacheFile, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) WriteTrace(u"DrawCacheImage: cannot write the cache image " + cacheFile.filename().u16string());
    return !ec;
  }
  TBitmap32 bmp;
  if (!bmp.LoadFromFile(pageFile)) {
    WriteTrace(u"DrawCacheImage: cannot read the page file " + entry);
    // A page whose file cannot be read still gets its objects, on a blank sheet in the note colour
    // and the board's size. The lower limit of 1 keeps the bitmap from being empty.
    bmp.SetSize(std::max(1, boardWidth), std::max(1, boardHeight));
    bmp.Clear(noteColor);
  }
  painter.DrawObjects(objects, bmp, page);
  DrawLogo(bmp, info);
  if (bmp.SaveToFile(cacheFile)) return true;
  WriteTrace(u"DrawCacheImage: cannot write the cache image " + cacheFile.filename().u16string());
  return false;
}

// Calls step before each page and once more at the end with (pages, pages). When step returns
// false the work stops and the result is false, but images already written stay. A page that fails
// does not stop the others or change the result.
bool DrawPageCache(const TPaintSource& source, const std::filesystem::path& cacheFolder, int boardWidth,
                   int boardHeight, TColor32 noteColor, const TInfo& info,
                   const std::function<bool(std::int64_t, std::int64_t)>& step) {
  const TPageObjects objects(source);
  TObjectPainter painter;
  std::unordered_set<std::u16string> drawn;
  const auto pages = static_cast<std::int64_t>(source.Notes.size());
  for (std::int64_t i = 0; i < pages; ++i) {
    if (step && !step(i, pages)) return false;
    const std::u16string& entry = source.Notes[static_cast<std::size_t>(i)];
    // A name listed twice stands for one file with the same objects, so it is drawn the first time
    // only.
    if (!IsPlainFileName(entry) || !drawn.insert(entry).second) continue;
    (void)DrawCacheImage(source, objects, painter, static_cast<int>(i), cacheFolder / std::filesystem::path(entry),
                         boardWidth, boardHeight, noteColor, info);
  }
  return !step || step(pages, pages);
}

platform::TPixelBox TObjectPainter::WorkArea(const TEventDetail& D, int BW, int BH) {
  // The frame grown by the margin on every side, turned with the object;
  // nothing drawn reaches beyond it.
  const TGPRectF R = ScaleMyRect(BW, BH, D.BoundRF, D.NoteWidth, D.NoteHeight);
  const float margin = FrameMarginOf(D);
  const double fx = R.X - margin, fy = R.Y - margin;
  const double fw = R.Width + 2 * margin, fh = R.Height + 2 * margin;
  // Turning about the centre leaves the centre in place, so the box of the turned corners is
  // enough. A 100 x 50 frame with margin 20 becomes 140 x 90, and at 90 degrees covers about 90 x
  // 140.
  const TPoint centre{Round32(fx + fw / 2), Round32(fy + fh / 2)};
  const TPoint corners[4] = {{Round32(fx), Round32(fy)},
                             {Round32(fx + fw), Round32(fy)},
                             {Round32(fx + fw), Round32(fy + fh)},
                             {Round32(fx), Round32(fy + fh)}};
  // These starting values also limit the result: the left and top edges never lie beyond 10000,
  // the right and bottom never before 0. Corners from x = -90 to -30 give the span -90 to 0.
  int left = 10000, top = 10000, right = 0, bottom = 0;
  for (const TPoint& corner : corners) {
    const TPoint p = RotatePoint(corner, centre, D.Angle);
    left = std::min(left, p.X);
    top = std::min(top, p.Y);
    right = std::max(right, p.X);
    bottom = std::max(bottom, p.Y);
  }
  if (right <= left || bottom <= top) return {};
  return {left, top, right, bottom};
}

void TObjectPainter::Draw(const TPageObjects& objects, const TEventMaster& EM, const TEventDetail& Detail,
                          TBitmap32& Bmp, TPointsView points) {
  const int BW = Bmp.Width(), BH = Bmp.Height();
  if (BW <= 0 || BH <= 0) return;
  TGPGraphics G(Bmp);
  Draw(objects, EM, Detail, G, BW, BH, points, nullptr);
}

// Runs the same steps as drawing on a bitmap of BW x BH, but the output goes to the recording. The
// sizes must be those of the page it is meant for, since the coordinates are scaled to them.
void TObjectPainter::Record(const TPageObjects& objects, const TPageObjects::TObject& o, int BW, int BH,
                            platform::TFillRecording& recording) {
  if (BW <= 0 || BH <= 0) return;
  TGPGraphics G(BW, BH, recording);
  Draw(objects, *o.EM, *o.D, G, BW, BH, objects.PointsOf(o), nullptr);
}

// Only the clip is narrower than in a full draw; scaling and turning still use the whole bitmap.
// That way the part redrawn in the box lines up with what stands around it.
void TObjectPainter::DrawWithin(const TPageObjects& objects, const TPageObjects::TObject& o, TBitmap32& Bmp,
                                platform::TPixelBox box) {
  const int BW = Bmp.Width(), BH = Bmp.Height();
  if (BW <= 0 || BH <= 0) return;
  TGPGraphics G(Bmp);
  Draw(objects, *o.EM, *o.D, G, BW, BH, objects.PointsOf(o), &box);
}

void TObjectPainter::Draw(const TPageObjects& objects, const TEventMaster& EM, const TEventDetail& Detail,
                          TGPGraphics& G, int BW, int BH, TPointsView points,
                          const platform::TPixelBox* within) {
  const TEventDetail* D = &Detail;
  const platform::TPixelBox area = WorkArea(*D, BW, BH);
  if (area.Empty()) return;
  const TGPRectF R = ScaleMyRect(BW, BH, D->BoundRF, D->NoteWidth, D->NoteHeight);

  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  // The clip is built while the surface is not yet turned: first the work area replaces what was
  // set, then the box narrows it, then the erasures are taken out. In another order the replacing
  // would throw the other two away.
  G.SetClip(TGPRectF{static_cast<float>(area.Left), static_cast<float>(area.Top),
                     static_cast<float>(area.Right - area.Left), static_cast<float>(area.Bottom - area.Top)},
            platform::TCombineMode::CombineModeReplace);
  if (within)
    G.SetClip(TGPRectF{static_cast<float>(within->Left), static_cast<float>(within->Top),
                       static_cast<float>(within->Right - within->Left),
                       static_cast<float>(within->Bottom - within->Top)},
              platform::TCombineMode::CombineModeIntersect);
  ClipErasures(objects, G, *D, BW, BH);

  // Everything below is turned about the centre of the object's frame.
  const float cx = R.X + R.Width / 2, cy = R.Y + R.Height / 2;
  // Moves the centre to the origin, turns, and moves back. With centre (100,50) and 90 degrees,
  // the point (110,50) goes to (10,0), then (0,10), then (100,60).
  G.TranslateTransform(-cx, -cy, TMatrixOrder::MatrixOrderAppend);
  G.RotateTransform(D->Angle, TMatrixOrder::MatrixOrderAppend);
  G.TranslateTransform(cx, cy, TMatrixOrder::MatrixOrderAppend);

  const TColor32 color = MakeColorARGB(D->Transparent, GetColorRed(D->PenColor), GetColorGreen(D->PenColor),
                                       GetColorBlue(D->PenColor));
  TGPPen pen(color, static_cast<float>(D->PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  const TGPSolidBrush brush(color);

  const TPoint s = ScaleMyPoint(BW, BH, D->msP, D->NoteWidth, D->NoteHeight);
  const TPoint e = ScaleMyPoint(BW, BH, D->meP, D->NoteWidth, D->NoteHeight);
  const TGPPoint Start{s.X, s.Y}, End{e.X, e.Y};
  // Stays empty for kinds that draw directly. Lines, arrows and translucent free strokes collect
  // here and are stroked once, after the switch.
  TGPGraphicsPath P(platform::TFillMode::FillModeAlternate);

  switch (EM.Kind) {
    case TEventKind::ekImage: {
      const std::vector<std::u16string>& texts = objects.Source().StrData;
      // StrData is an index into the string list and comes from the event, so it is checked before
      // use. An index out of range, or a name that is no plain file name, draws no picture.
      if (EM.StrData >= texts.size()) break;
      const std::u16string& name = texts[EM.StrData];
      if (!IsPlainFileName(name)) break;
      (void)platform::DrawPicture(G, objects.Source().WorkFolder / std::filesystem::path(name), R);
      break;
    }
    case TEventKind::ekFree:
      ReplayFreePen(G, P, *D, BW, BH, points);
      break;
    case TEventKind::ekBrush:
      ReplayBrush(G, pen, *D, BW, BH, points);
      break;
    case TEventKind::ekLine:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
      DrawFigure(G, pen, brush, EM.Kind, Start, End, R, P);
      break;
    default:
      break;
  }
  if (P.GetPointCount() > 0) G.DrawPath(pen, P);
  // The pen must not keep the graphics object that ends here.
  FPen.GDIGraphic = nullptr;
}

// The free eraser records its points in the pixels of the page as it was
// then (its detail keeps that bitmap's size) and, per touched object, the
// object's frame and angle at that moment. The rubbed-out boxes are carried
// from there into the object's present frame, angle and zoom, so that they
// stay on the object wherever it has gone since.
void TObjectPainter::ClipErasures(const TPageObjects& objects, TGPGraphics& G, const TEventDetail& D, int BW,
                                  int BH) {
  // A detail without a page size is taken to be in the pixels of the target bitmap, which also
  // keeps the divisions below from dividing by 0.
  const float NW = D.NoteWidth ? D.NoteWidth : static_cast<float>(BW);
  const float NH = D.NoteHeight ? D.NoteHeight : static_cast<float>(BH);
  for (const TPageObjects::TCut& cut : objects.CutsOf(D.EventID)) {
    // Once the allowance of the pass is used up, the remaining cuts are left out, for later
    // objects too. It is tested between cuts, so the last one taken may go somewhat past it.
    if (FCutBoxes >= kMaxCutBoxesPerDraw) break;
    const TEventDetailSub* S = cut.Sub;
    const TEventDetail* E = cut.Eraser;
    const float EW = E->NoteWidth ? E->NoteWidth : NW, EH = E->NoteHeight ? E->NoteHeight : NH;
    const TMyRect& was = S->BoundRF;
    const TMyRect& now = D.BoundRF;
    // Carries the old centre from the object's page units into the eraser's pixels. With NW 1000,
    // EW 2000, X 100 and Width 50 it is 125 * 2000 / 1000 = 250.
    const float wasCX = (was.X + was.Width / 2.0f) * EW / NW, wasCY = (was.Y + was.Height / 2.0f) * EH / NH;
    const TGPRectF R = ScaleMyRect(BW, BH, now, D.NoteWidth, D.NoteHeight);
    // Two changes of size in one factor: the bitmap against the eraser's page, and the frame now
    // against the frame then. BW 1000, EW 2000 and a frame grown from 50 to 100 give 0.5 * 2 = 1.
    const float sx = BW / EW * (Safe(now.Width) / Safe(was.Width));
    const float sy = BH / EH * (Safe(now.Height) / Safe(was.Height));
    // Only boxes that reach the object's work area (its frame grown by the
    // margin and turned, as Draw clips it) change what is drawn: a long
    // eraser stroke across the page cuts each object it crossed with the few
    // boxes near it, and the clip stays cheap to make. The work area's
    // centre is the eraser's centre of the object (wasCX, wasCY) in the
    // boxes' space, and no point of it lies farther than its corners.
    const double turn = static_cast<double>(D.Angle) * std::numbers::pi / 180.0;
    const double halfW = R.Width / 2.0 + FrameMarginOf(D), halfH = R.Height / 2.0 + FrameMarginOf(D);
    const double boundW = halfW * std::abs(std::cos(turn)) + halfH * std::abs(std::sin(turn));
    const double boundH = halfW * std::abs(std::sin(turn)) + halfH * std::abs(std::cos(turn));
    // Dividing by the smaller scale gives the longer distance in the eraser's space, so the reach
    // is rather too wide than too narrow. Half sizes of 60 and 40 at angle 0 and scale 0.5 give
    // about 72.1 / 0.5 = 144.2. Being a distance to a corner, it holds for whatever angle the
    // object had then.
    const double shrink = std::min(std::abs(static_cast<double>(sx)), std::abs(static_cast<double>(sy)));
    double reach = std::hypot(boundW, boundH) / shrink;
    // The test is written as a negation so that NaN falls in here too. An infinite reach counts
    // each box as near: slower, but no cut is lost.
    if (!(shrink > 0) || !std::isfinite(reach)) reach = INFINITY;
    const auto nearSpan = [&](double left, double top, double right, double bottom) {
      return left - wasCX <= reach && wasCX - right <= reach && top - wasCY <= reach && wasCY - bottom <= reach;
    };
    const auto nearObject = [&](int x, int y, int w, int h) {
      return nearSpan(x, y, static_cast<double>(x) + w, static_cast<double>(y) + h);
    };
    // Winding keeps the area solid where boxes overlap. With the alternate mode, a spot covered by
    // two boxes would count as outside and its ink would stay.
    TGPGraphicsPath P(platform::TFillMode::FillModeWinding);
    std::size_t boxes = 0, kept = 0;
    // Boxes side by side in a row (or stacked in a column) are one
    // rectangle: the same pixels, and far fewer edges for the clip.
    TImageRect pending;
    const auto flush = [&] {
      if (pending.Width <= 0) return;
      P.AddRectangle({static_cast<float>(pending.X), static_cast<float>(pending.Y),
                      static_cast<float>(pending.Width), static_cast<float>(pending.Height)});
      pending = {};
    };
    // Widens the waiting rectangle or, if the new box does not continue it, hands it on and starts
    // another. {0,0,10,10} followed by a 10 x 10 box at (1,0) becomes {0,0,11,10}; one at (1,1)
    // fits neither row nor column and begins anew.
    const auto add = [&](int x, int y, int w, int h) {
      if (pending.Width > 0) {
        const TImageRect& r = pending;
        const bool row = y == r.Y && h == r.Height && x + w >= r.X && x <= r.X + r.Width;
        const bool column = x == r.X && w == r.Width && y + h >= r.Y && y <= r.Y + r.Height;
        if (row || column) {
          const int left = std::min(x, r.X), top = std::min(y, r.Y);
          const int right = std::max(x + w, r.X + r.Width), bottom = std::max(y + h, r.Y + r.Height);
          pending = {left, top, right - left, bottom - top};
          return;
        }
        flush();
      }
      pending = {x, y, w, h};
    };
    // Whether a box of the cut's size at any of the points of [minX, maxX]
    // x [minY, maxY] may come near: when not, none of the boxes of steps
    // within does, and only their number counts. A long eraser stroke
    // passes most objects far away.
    const auto nearPoints = [&](int minX, int minY, int maxX, int maxY) {
      const double half = cut.Size / 2;
      return nearSpan(static_cast<double>(minX) - half, static_cast<double>(minY) - half,
                      static_cast<double>(maxX) - half + cut.Size, static_cast<double>(maxY) - half + cut.Size);
    };
    for (std::size_t r = 0; r < cut.Runs.size(); ++r) {
      const std::vector<TPoint>& run = cut.Runs[r];
      for (const TPageObjects::TEraseChunk& chunk : cut.Chunks[r]) {
        if (boxes >= kMaxEraseBoxes) break;
        if (chunk.Boxes == 0 || !nearPoints(chunk.MinX, chunk.MinY, chunk.MaxX, chunk.MaxY)) {
          // Boxes passed over still count towards the limit. The stroke therefore ends at the same
          // point for each object, wherever the object lies.
          boxes += chunk.Boxes;
          continue;
        }
        for (std::size_t i = chunk.First; i < chunk.Last && boxes < kMaxEraseBoxes; ++i) {
          TPoint prev = run[i - 1];
          const TPoint q = run[i];
          const std::int64_t dx = std::int64_t{q.X} - prev.X, dy = std::int64_t{q.Y} - prev.Y;
          const std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
          if (steps > kMaxEraseStep) continue;
          if (!nearPoints(std::min(prev.X, q.X), std::min(prev.Y, q.Y), std::max(prev.X, q.X),
                          std::max(prev.Y, q.Y))) {
            boxes += static_cast<std::size_t>(steps) + 1;
            continue;
          }
          // A step that stays on one point comes here as well: it counts as level, from equals to,
          // and it gives a single box.
          if ((dx == 0 || dy == 0) && cut.Size > 0) {
            // The boxes of a level or upright step lie in one row (column),
            // one pixel apart: those near the object are one run of them,
            // found from its ends, and together one rectangle.
            const int size = cut.Size;
            const bool level = dy == 0;
            const int from = (level ? std::min(prev.X, q.X) : std::min(prev.Y, q.Y)) - size / 2;
            const int to = (level ? std::max(prev.X, q.X) : std::max(prev.Y, q.Y)) - size / 2;
            const int across = (level ? prev.Y : prev.X) - size / 2;
            const auto near = [&](int at) {
              return level ? nearObject(at, across, size, size) : nearObject(across, at, size, size);
            };
            // Near is an interval of positions: narrow [first, last] from
            // both ends to it (a first guess from the reach, then exact).
            const double centre = level ? wasCX : wasCY;
            // With an infinite reach the guesses become from and to, the whole step. NaN is caught
            // first, since it cannot be converted to an int.
            const auto clamp = [&](double v) {
              return std::isnan(v) ? from
                                   : static_cast<int>(
                                         std::clamp(v, static_cast<double>(from), static_cast<double>(to)));
            };
            int first = clamp(std::ceil(centre - reach - size)), last = clamp(std::floor(centre + reach));
            while (first > from && near(first - 1)) --first;
            while (first <= last && !near(first)) ++first;
            while (last < to && near(last + 1)) ++last;
            while (last >= first && !near(last)) --last;
            boxes += static_cast<std::size_t>(steps) + 1;
            if (first <= last) {
              // The first box begins at first and the last one ends at last + size. A step from x
              // = 10 to 15 with size 4 has boxes at 8 to 13, so the rectangle is 13 - 8 + 4 = 9
              // wide.
              const int length = last - first + size;
              if (level)
                add(first, across, length, size);
              else
                add(across, first, size, length);
              kept += static_cast<std::size_t>(last - first) + 1;
            }
            continue;
          }
          // A slanted step has no common row, so its boxes are tested one at a time; add still
          // joins neighbours that happen to share a row or column.
          EraseLine(prev, q.X, q.Y, cut.Size, cut.Size, [&](int x, int y, int w, int h) {
            ++boxes;
            if (!nearObject(x, y, w, h)) return;
            add(x, y, w, h);
            ++kept;
          });
        }
      }
    }
    // The last rectangle is still waiting and is not in the path before this call.
    flush();
    // Counts the boxes kept before joining, not the rectangles they became.
    FCutBoxes += kept;
    if (P.GetPointCount() == 0) continue;

    // Takes a point from the eraser's page to the present one: centre to the origin, old angle
    // undone, scaled, new angle applied, moved to the present centre. The scaling stands between
    // the two turns because the frame's width and height run along the object's own axes. With old
    // centre (250,100), old angle 0, scale 0.5, new angle 90 and new centre (400,300), the point
    // (260,100) ends at (400,305).
    G.ResetTransform();
    G.TranslateTransform(-wasCX, -wasCY, TMatrixOrder::MatrixOrderAppend);
    G.RotateTransform(-S->Angle, TMatrixOrder::MatrixOrderAppend);
    G.ScaleTransform(sx, sy, TMatrixOrder::MatrixOrderAppend);
    G.RotateTransform(D.Angle, TMatrixOrder::MatrixOrderAppend);
    G.TranslateTransform(R.X + R.Width / 2, R.Y + R.Height / 2, TMatrixOrder::MatrixOrderAppend);
    G.SetClip(P, platform::TCombineMode::CombineModeExclude);
  }
  // Draw appends its own turn to what it finds, so the transform has to be the identity again when
  // this returns, even if no cut was made.
  G.ResetTransform();
}

// An opaque stroke is drawn here through the shared FPen. A translucent one only fills P and is
// stroked by Draw as a whole, not segment by segment.
void TObjectPainter::ReplayFreePen(TGPGraphics& G, TGPGraphicsPath& P, const TEventDetail& D, int BW, int BH,
                                   TPointsView points) {
  const bool opaque = D.Transparent == 255;
  if (opaque) {
    FPen.PenKind = TPenKind::pkNormalPen;
    FPen.PenColor = D.PenColor;
    FPen.PenWidth = D.PenWidth;
    // What a brush replay or a live stroke left must not change this one.
    FPen.isTablet = false;
    FPen.fLive = false;
    FPen.fLight = false;
  }
  const TColor32 dotColor = MakeColorARGB(D.Transparent, GetColorRed(D.PenColor), GetColorGreen(D.PenColor),
                                          GetColorBlue(D.PenColor));
  TPoint freeDown{-1, -1};
  for (const TFreePenPoints* Fp : points) {
    const TPoint p = ScalePoint(BW, BH, TPoint{Fp->mP.X, Fp->mP.Y}, D.NoteWidth, D.NoteHeight);
    if (!opaque) {
      // The light pen's points form one polyline drawn with the object's pen.
      const TGPPointF f{static_cast<float>(p.X), static_cast<float>(p.Y)};
      // A line from the point to itself is enough: AddLine connects it to the end of the one
      // before, so the points link up in order. The mouse action plays no part here.
      P.AddLine(f, f);
      continue;
    }
    switch (Fp->MouseAction) {
      case TMouseBtn::mobDown:
        FPen.Down_Pen(&G, p.X, p.Y);
        freeDown = p;
        break;
      case TMouseBtn::mobMove:
        FPen.Move_Pen(p.X, p.Y, true, false);
        break;
      case TMouseBtn::mobUp:
        FPen.Up_Pen(p.X, p.Y, false);
        // Only a tap got a dot live; a drawn stroke ends in its pen's round cap.
        if (p == freeDown) DrawDot(G, p.X, p.Y, ObjectDotWidth(D), dotColor);
        break;
      default:
        break;
    }
  }
}

// Tablet strokes go through FPen, which lays dabs by pressure; others are drawn segment by segment
// along a smoothed path with the object's own pen.
void TObjectPainter::ReplayBrush(TGPGraphics& G, TGPPen& pen, const TEventDetail& D, int BW, int BH,
                                 TPointsView points) {
  if (D.isTablet) {
    FPen.PenKind = TPenKind::pkBrushPen;
    FPen.isTablet = true;
    FPen.fLive = false;
    FPen.fLight = false;
    FPen.PenColor = D.PenColor;
    FPen.PenWidth = D.PenWidth;
  }
  const TColor32 dotColor = MakeColorARGB(D.Transparent, GetColorRed(D.PenColor), GetColorGreen(D.PenColor),
                                          GetColorBlue(D.PenColor));
  // The live brush's own path: smoothed points, each segment the width of the move before.
  TBrushPath path;
  TPoint down;
  bool haveStart = false;
  for (const TFreePenPoints* Fp : points) {
    const TPoint p = ScalePoint(BW, BH, TPoint{Fp->mP.X, Fp->mP.Y}, D.NoteWidth, D.NoteHeight);
    if (D.isTablet) {
      if (Fp->MouseAction == TMouseBtn::mobDown) {
        FPen.Down_Pen(&G, p.X, p.Y);
      } else if (Fp->MouseAction == TMouseBtn::mobMove) {
        // The stored pressure is capped relative to the pen width, so one extreme value cannot
        // make a dab wider than that limit allows.
        const long double limit = FPen.PenWidth * static_cast<long double>(BrushPressLimit);
        FPen.NewPressLineSize = std::min<long double>(Fp->Press, limit);
        FPen.Move_Pen(p.X, p.Y, true, false);
        // The new size is set before the move and becomes the old one only after it, so each move
        // has both its own pressure and that of the move before.
        FPen.OldPressLineSize = FPen.NewPressLineSize;
      } else if (Fp->MouseAction == TMouseBtn::mobUp) {
        // The live stroke's up lays its last dabs to the up point too (as
        // on the screen: nothing collected is drawn again over them).
        FPen.OldPressLineSize = FPen.NewPressLineSize;
        FPen.Up_Pen(p.X, p.Y, true);
      }
      continue;
    }
    switch (Fp->MouseAction) {
      case TMouseBtn::mobDown:
        down = p;
        haveStart = true;
        path.Down(p.X, p.Y, TBrushPath::FirstWidth(D.PenWidth));
        break;
      case TMouseBtn::mobMove:
        if (haveStart) {
          const TBrushSegment seg = path.Move(p.X, p.Y, Fp->Press);
          // This changes the caller's pen for good. Draw can still use it afterwards, since a
          // brush adds nothing to P and no path is stroked with the changed width.
          pen.SetWidth(seg.Width);
          G.DrawLine(pen, static_cast<float>(seg.From.X), static_cast<float>(seg.From.Y), static_cast<float>(seg.To.X),
                     static_cast<float>(seg.To.Y));
        } else {
          // A stroke that lost its down point starts at its first move.
          path.Down(p.X, p.Y, Fp->Press);
          haveStart = true;
        }
        break;
      case TMouseBtn::mobUp:
        // The comparison is made in scaled pixels, so a stroke whose up falls on the same pixel as
        // its down gets the dot too. Without a start there is no dot.
        if (haveStart && p == down) DrawDot(G, p.X, p.Y, ObjectDotWidth(D), dotColor);
        break;
      default:
        break;
    }
  }
}

}  // namespace veltra
