// PageRender: how a note page is painted from what was recorded on it,
// without the window. The object painter replays every drawable kind
// (pictures, free pen and brush strokes through a smoothing pen, the light
// pen, lines, rectangles, ellipses, arrows, dots), turned about the object's
// frame and with the parts the free eraser rubbed out left away; around it
// stand the page image, the configured background picture, the logo and the
// arrow-head and eraser-line geometry. The board window paints its memory
// bitmap through these, the page cache its page images; tests and
// benchmarks call them directly.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/canvas/PointsView.h"
#include "platform/Colors.h"
#include "platform/FixedRaster.h"
#include "platform/GdiPlus.h"
#include "shared/uEvent_43.h"
#include "shared/uSignature.h"
#include "shared/uSmoothPen.h"
#include "shared/uTypes.h"

namespace veltra::platform {
class TBitmap32;
}

namespace veltra {

// Distance from an arrow's tip back to its barbs, and between the barbs.
constexpr float ArrowHeadLength = 20.0f;
constexpr float ArrowHeadWidth = 30.0f;
// A tablet brush dab's pressure size is capped at the pen width times this.
constexpr float BrushPressLimit = 2.1f;

// The two barb points of an arrow head: at mp when EArrow, else at dp. They
// lie ArrowHeadLength back from the tip along the line and half
// ArrowHeadWidth to either side of it.
void CalcArrow(TGPPoint dp, TGPPoint mp, TPoint& Pt1, TPoint& Pt2, bool EArrow);

// A figure (line, rectangle, ellipse, filled or not, arrows) from Start to
// End in its frame R: outlines and fills are drawn at once, lines and arrows
// are added to P for the caller to draw with the pen. Other kinds add nothing.
void DrawFigure(platform::TGPGraphics& G, platform::TGPPen& pen, const platform::TGPSolidBrush& brush, TEventKind Kind,
                TGPPoint Start, TGPPoint End, const TGPRectF& R, platform::TGPGraphicsPath& P);

// The line of eraser boxes from prev to (X, Y), both ends included, one box
// per Bresenham step: box(x, y, W, H) gets each box's top-left corner (the
// step point less W div 2 and H div 2) and size. prev becomes (X, Y). A line
// of one point still hands over one box.
template <typename TBoxSink>
void EraseLine(TPoint& prev, int X, int Y, int H, int W, TBoxSink&& box) {
  const int dx = X > prev.X ? X - prev.X : prev.X - X;
  const int dy = Y > prev.Y ? Y - prev.Y : prev.Y - Y;
  int n, d, incA, incB, ax, ay, bx = 1, by = 1;
  if (dx < dy) {
    n = dy + 1, d = 2 * dx - dy, incA = 2 * dx, incB = 2 * (dx - dy), ax = 0, ay = 1;
  } else {
    n = dx + 1, d = 2 * dy - dx, incA = 2 * dy, incB = 2 * (dy - dx), ax = 1, ay = 0;
  }
  if (X < prev.X) ax = -ax, bx = -bx;
  if (Y < prev.Y) ay = -ay, by = -by;
  int x = prev.X, y = prev.Y;
  for (int i = 0; i < n; ++i) {
    box(x - W / 2, y - H / 2, W, H);
    if (d < 0) {
      d += incA, x += ax, y += ay;
    } else {
      d += incB, x += bx, y += by;
    }
  }
  prev = TPoint{X, Y};
}

// An integer rectangle by its corner and size.
struct TImageRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TImageRect&, const TImageRect&) = default;
};

// Where a page image of iw x ih pixels (already zoomed) lands on a W x H
// bitmap: centred at its size when it fits, else shrunk to fit keeping its
// proportions and centred.
[[nodiscard]] TImageRect PageImageRect(int iw, int ih, int W, int H);

// Fills Bmp with white and draws the page image over it, zoomed by scale
// and placed by PageImageRect. A missing image leaves the page white.
void DrawPageImage(platform::TBitmap32& Bmp, const platform::TGPImage* image, double scale);

// The configured background picture stretched over the whole bitmap at the
// opacity BGTrans / 255; nothing when the setting is empty or the file is missing.
void DrawBGImage(platform::TBitmap32& Bmp, const TInfo& info);

// Top-left corner of a w x h logo at LogoPos 1..9 of a 3 x 3 grid with a
// margin of 10 on a W x H bitmap; any other position counts as 9 (bottom right).
[[nodiscard]] TPoint LogoPosition(int LogoPos, int W, int H, int w, int h);

// The configured logo at its own size and the opacity LogoTrans / 255;
// nothing when the setting is empty or the file is missing.
void DrawLogo(platform::TBitmap32& Bmp, const TInfo& info);

// A round dot of the pen width W: the disc a W-wide pen draws around the
// W x W ellipse at (X - W div 2, Y - W div 2), about 2W across.
void DrawDot(platform::TGPGraphics& G, int X, int Y, int W, platform::TColor32 color);

// The pen width of an object's dot: half the pen width for an opaque pen
// (at least 1), the full width for a light one.
[[nodiscard]] int ObjectDotWidth(const TEventDetail& ED);

// The page image file last read, kept decoded while the file stays as it
// was (same time stamp and size), so that a redraw does not decode it again.
class TPageImageCache {
 public:
  // The image of the file, read again when it changed; null when it cannot be read.
  [[nodiscard]] const platform::TGPImage* Get(const std::filesystem::path& file);
  void Clear();

 private:
  std::filesystem::path FFile;
  std::filesystem::file_time_type FTime{};
  std::uintmax_t FSize = 0;
  std::unique_ptr<platform::TGPBitmap> FImage;
};

// The document a painter draws from: the lists of slots 0..9, the page and
// text lists and the folder of the page files and pictures. The board's own
// document (BoardPaintSource), or a project being opened before it becomes
// the board's.
struct TPaintSource {
  const TSlotLists<TEventMaster>& Masters;
  const TSlotLists<TEventDetail>& Details;
  const TPenPointSlots& FreePens;
  const TSlotLists<TErasePoints>& ErasePoints;
  const TSlotLists<TEventDetailSub>& DetailSubs;
  const std::vector<std::u16string>& Notes;
  const std::vector<std::u16string>& StrData;
  std::filesystem::path WorkFolder;
};
[[nodiscard]] TPaintSource BoardPaintSource();

// Bounds of the free-eraser cuts a redraw makes from stored points, which a
// damaged or hostile file may place anywhere: a step between two points of
// an eraser stroke longer than kMaxEraseStep is no eraser's and is left out,
// a stroke yields at most kMaxEraseBoxes boxes, and a redraw of one page
// cuts at most kMaxCutBoxesPerDraw boxes in all.
inline constexpr std::int64_t kMaxEraseStep = 2 * 65536;
inline constexpr std::size_t kMaxEraseBoxes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxCutBoxesPerDraw = std::size_t{1} << 24;

// What drawing a document looks up, found in one pass over its lists: for
// each page the objects on it in drawing order (slots 0..9, list order) with
// their details and stroke points, and for each object the free-eraser
// cuts made in it. Made once per redraw, or once for every page of a
// document; it borrows the lists, which must not change while it lives.
class TPageObjects {
 public:
  // Only page onlyPage when it is 0 or more, else every page. keepDeleted:
  // deleted objects stay on their pages' lists too (whoever reads them
  // checks D->Deleted), so that an index kept between redraws follows a
  // delete and its undo without being made again.
  explicit TPageObjects(const TPaintSource& source, int onlyPage = -1, bool keepDeleted = false);

  struct TObject {
    const TEventMaster* EM;
    const TEventDetail* D;
    std::uint8_t ListSlot = 0;  // the slot whose master list holds EM
  };
  // The stroke points of an object (none but for pens and brushes), in
  // list order. Looked up when asked, so that the points appended to a
  // list (which may move its entries) reach every object at once.
  [[nodiscard]] TPointsView PointsOf(const TObject& o) const;

  // How the source's lists stand against what the index took in.
  enum class TGrowth { Same, Appended, Other };
  [[nodiscard]] TGrowth Growth() const;
  // Takes in what was appended to the lists since the index was made or
  // last took in: new stroke points and new objects at the ends of their
  // pages. The (page, place) of every object whose points or detail came or
  // grew is added to grown. False when the new entries cannot be taken in
  // where they are (eraser strokes and cuts, an object that comes before
  // others in drawing order, a detail for a master already seen without
  // one): the index no longer holds and a new one must be made.
  [[nodiscard]] bool TakeAppended(std::vector<std::pair<int, std::size_t>>& grown);
  // The (page, place) of the object of detail D in every page listing it
  // (D need not be alive: it is only looked up). False when D is the
  // detail of no listed object.
  bool PlacesOf(const TEventDetail* D, std::vector<std::pair<int, std::size_t>>& out) const;
  // True when D is the detail of an eraser stroke that cuts an object.
  [[nodiscard]] bool IsCutter(const TEventDetail* D) const { return FCutters.count(D) > 0; }
  // Bytes the index holds beyond the document.
  [[nodiscard]] std::size_t Bytes() const;
  // Up to kEraseChunk steps of an eraser run in one: the steps from point
  // First - 1 to point Last - 1 (those longer than kMaxEraseStep left out)
  // lie in [MinX, MaxX] x [MinY, MaxY] and make Boxes boxes. An object
  // far from a chunk skips its steps at once.
  struct TEraseChunk {
    std::size_t First = 0, Last = 0;
    int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    std::size_t Boxes = 0;  // none: no step of the chunk counts
  };
  static constexpr std::size_t kEraseChunk = 32;
  // One eraser stroke's cut in an object: the sub-detail, the eraser's
  // detail, the box size and the stroke's runs of points (a run ends where
  // a point of another stroke comes between), each run's chunks, and a
  // signature of the runs, worked out once for the stroke.
  struct TCut {
    const TEventDetailSub* Sub;
    const TEventDetail* Eraser;
    int Size;
    std::span<const std::vector<TPoint>> Runs;
    std::span<const std::vector<TEraseChunk>> Chunks;
    std::uint64_t RunsSignature = 0;
  };

  [[nodiscard]] std::span<const TObject> OnPage(int NoteIndex) const;
  [[nodiscard]] std::span<const TCut> CutsOf(uint16_t EventID) const;
  [[nodiscard]] const TPaintSource& Source() const { return FSource; }

 private:
  static std::vector<TEraseChunk> EraseChunksOf(const std::vector<TPoint>& run);
  // Where a stroke's points are in its slot's list: Count entries from
  // First, or, when they do not lie together, the list of pointers
  // Scattered names.
  struct TPointRun {
    std::uint32_t First = 0, Count = 0;
    std::uint32_t Scattered = kNotScattered;
  };
  static constexpr std::uint32_t kNotScattered = UINT32_MAX;
  struct TSlotIndex {
    // By EventID (as far as the highest one seen): the first detail with
    // it, and its stroke's points. A slot holds at most 65,536 ids.
    std::vector<const TEventDetail*> Details;
    std::vector<TPointRun> Points;
    std::vector<std::vector<const TFreePenPoints*>> Scattered;
    [[nodiscard]] const TEventDetail* DetailOf(uint16_t id) const {
      return id < Details.size() ? Details[id] : nullptr;
    }
    // Notes a detail (only the first with its EventID counts).
    void AddDetail(const TEventDetail* D);
    // Notes the point at place `at` of the slot's list.
    void AddPoint(const TPenPointList& list, std::size_t at);
    std::unordered_map<uint16_t, std::vector<std::vector<TPoint>>> EraseRuns;
    std::unordered_map<uint16_t, std::vector<std::vector<TEraseChunk>>> EraseChunks;
    std::unordered_map<uint16_t, std::uint64_t> EraseSignatures;
  };
  // What the index took in of each list, to tell appended entries from
  // any other change: per slot the length and the first and last entry of
  // the master, detail, point, eraser point and cut lists.
  struct TListMark {
    std::size_t Size = 0;
    const void* Front = nullptr;
    const void* Back = nullptr;
    std::uint64_t Stamp = 0;  // of a list that tells its changes other than appending
  };
  using TSlotMarks = std::array<TListMark, 5>;
  [[nodiscard]] TSlotMarks MarksOf(int slot) const;
  // Lists EM's object on its pages; returns its detail, if it found one.
  const TEventDetail* AddMaster(int slot, const TEventMaster* EM);

  TPaintSource FSource;
  bool FKeepDeleted = false;
  int FOnlyPage = -1;
  std::array<TSlotIndex, kSlotCount> FSlots;
  std::array<TSlotMarks, kSlotCount> FMarks{};
  std::vector<std::vector<TObject>> FPages;
  std::unordered_map<uint16_t, std::vector<TCut>> FCuts;
  std::unordered_map<std::u16string, std::vector<int>> FPagesByName;
  // Per slot, the EventIDs of object masters that found no detail.
  std::array<std::unordered_set<uint16_t>, kSlotCount> FUnresolved;
  // For an object's detail, the place of its object on its page; further
  // places, when its page's name is listed more than once, in FMoreWhere.
  struct TPlace {
    std::int32_t Page = 0;
    std::uint32_t Place = 0;
  };
  std::unordered_map<const TEventDetail*, TPlace> FWhere;
  std::unordered_multimap<const TEventDetail*, TPlace> FMoreWhere;
  void PlacesOf(const TEventDetail* D, const TPlace& first,
                std::vector<std::pair<int, std::size_t>>& out) const;
  std::unordered_set<const TEventDetail*> FCutters;
};

// Paints recorded objects of a document into a bitmap. Strokes are replayed
// through a smoothing pen of its own, so a redraw never disturbs the slots'
// live pens or their stroke points.
class TObjectPainter {
 public:
  TObjectPainter();

  // Draws the object of EM (a master of the board's lists) into Bmp when it
  // lies on page NoteIndex (0-based entry of NoteFileList) and is not
  // deleted. Its geometry is scaled from the object's note size to Bmp's
  // size, turned by its angle about the centre of its frame, and clipped to
  // that frame grown by 20 pixels and away from what free-eraser strokes
  // rubbed out of it.
  void DrawObject(const TEventMaster& EM, platform::TBitmap32& Bmp, int NoteIndex);

  // Every object of the board's slots 0..9 on the page, in list order
  // (later ones cover earlier ones).
  void DrawObjects(platform::TBitmap32& Bmp, int NoteIndex);
  // The same for a document already looked up.
  void DrawObjects(const TPageObjects& objects, platform::TBitmap32& Bmp, int NoteIndex);

  // Keeps the fills object o makes on a BW x BH page instead of painting
  // them (TGPGraphics's recording); what only the painter draws is noted.
  void Record(const TPageObjects& objects, const TPageObjects::TObject& o, int BW, int BH,
              platform::TFillRecording& recording);
  // Paints object o into Bmp, changing only the pixels of box.
  void DrawWithin(const TPageObjects& objects, const TPageObjects::TObject& o, platform::TBitmap32& Bmp,
                  platform::TPixelBox box);
  // The pixels an object can change on a BW x BH page: its frame grown by
  // 20 on every side and turned with it (empty when it has no extent).
  [[nodiscard]] static platform::TPixelBox WorkArea(const TEventDetail& D, int BW, int BH);
  // A new page: the bound on eraser boxes starts again.
  void BeginPage() { FCutBoxes = 0; }

 private:
  void Draw(const TPageObjects& objects, const TEventMaster& EM, const TEventDetail& D,
            platform::TBitmap32& Bmp, TPointsView points);
  void Draw(const TPageObjects& objects, const TEventMaster& EM, const TEventDetail& D,
            platform::TGPGraphics& G, int BW, int BH, TPointsView points, const platform::TPixelBox* within);
  void ReplayFreePen(platform::TGPGraphics& G, platform::TGPGraphicsPath& P, const TEventDetail& D, int BW,
                     int BH, TPointsView points);
  void ReplayBrush(platform::TGPGraphics& G, platform::TGPPen& pen, const TEventDetail& D, int BW, int BH,
                   TPointsView points);

  void ClipErasures(const TPageObjects& objects, platform::TGPGraphics& G, const TEventDetail& D, int BW,
                    int BH);

  TSmoothPen FPen;
  // Boxes cut in the current redraw, against kMaxCutBoxesPerDraw.
  std::size_t FCutBoxes = 0;
};

// True when the master names page NoteIndex: its NoteName with ".bmp"
// appended (cut to 25 characters) equals that entry of NoteFileList.
[[nodiscard]] bool IsOnPage(const TEventMaster& EM, int NoteIndex);
// The page entry a master's NoteName names: NoteName + ".bmp", cut to 25
// characters.
[[nodiscard]] std::u16string PageEntryOf(const TEventMaster& EM);

// True when the page file still holds the picture as the project stored it
// (a JPEG under the page file's name), not yet a bitmap file.
[[nodiscard]] bool IsStoredFormPage(const std::filesystem::path& pageFile);

// Draws the cache image of page `page` (0-based) of the source into
// cacheFile, as the page cache holds it: the page file from the work folder
// (a page whose file cannot be read: boardWidth x boardHeight in
// noteColor), its objects and the logo; a page in its stored form with no
// objects and no logo is copied as it is. `objects` indexes the source (the
// whole document or that page). False, and traced, when the page is not
// listed or the image cannot be written.
[[nodiscard]] bool DrawCacheImage(const TPaintSource& source, const TPageObjects& objects, TObjectPainter& painter,
                                  int page, const std::filesystem::path& cacheFile, int boardWidth,
                                  int boardHeight, platform::TColor32 noteColor, const TInfo& info);

// Draws every page of the document into cacheFolder under its own name
// (DrawCacheImage). A name listed twice is drawn once. `step` hears (pages
// done, pages) before each page and may stop the work by returning false,
// which returns false; true when every page was drawn. A page that cannot
// be written is traced and skipped.
[[nodiscard]] bool DrawPageCache(const TPaintSource& source, const std::filesystem::path& cacheFolder,
                                 int boardWidth, int boardHeight, platform::TColor32 noteColor,
                                 const TInfo& info,
                                 const std::function<bool(std::int64_t, std::int64_t)>& step = {});

}  // namespace veltra
