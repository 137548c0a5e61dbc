// The document lists, the look-ups, selection frames and scaling of the event
// model, and the conversions between event objects and their records.
#include "shared/uEvent_43.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "shared/RecordCodec.h"
#include "shared/uMath.h"
#include "shared/uObjectStore.h"
#include "shared/uSignature.h"
#include "shared/uTrace.h"

namespace veltra {

// Each array is indexed by slot, and the lists of one slot are tied together by EventID, not by
// position. NextEventID takes the size of a master list as the next id, so taking a master out of
// a list would make a later id repeat one in use.
TSlotLists<TEventMaster> MasterLists;
TSlotLists<TEventDetail> DetailLists;
TPenPointSlots FreePenLists;
TSlotLists<TModifyEvent> ModifyEventLists;
TSlotLists<TErasePoints> ErasePointsLists;
TSlotLists<TEventDetailSub> DetailSubLists;
TObjectList<TSelEMInfo> SelectionList;
std::vector<std::u16string> StrDataList;
std::array<bool, kSlotCount> DrawingFlags{};
TObjectList<TEventMaster> WinMasterList;
TObjectList<TEventDetail> WinDetailList;
TObjectList<TFreePenPoints> WinFreePenList;
TObjectList<TFreePenPoints> WinEraserPointList;

// ---------------------------------------------------------------- the points' own store

// Points owned one by one (the desktop mode's lists, a point being copied)
// lie side by side in the points' store. The board's and a loader's threads
// may make points at the same time.
void* TFreePenPoints::operator new(std::size_t size) {
  // A type made from this one (the player's points) is of another size.
  if (size != sizeof(TFreePenPoints) || kPlainObjectHeap) return ::operator new(size);
  return ObjectStoreOf<TFreePenPoints>().Take();
}

// The size test must mirror the one in operator new, or a block would go back to a heap it did not
// come from. There is no virtual destructor, so a derived point has to be deleted through its own
// type for its own size to arrive here.
void TFreePenPoints::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size != sizeof(TFreePenPoints) || kPlainObjectHeap) return ::operator delete(p);
  ObjectStoreOf<TFreePenPoints>().Give(p);
}

// Afterwards any pointer to a master, detail or point of the old document dangles, and ids start
// at 0 again because NextEventID counts the masters.
void ResetEventLists() {
  // Pictures kept of the document look at the new one whole.
  TDocumentEdits::All();
  SelectionList.clear();  // borrows masters: goes first
  // The lists let their memory go too: a large page's lists of owners
  // would otherwise stay as long as the next document.
  const auto empty = [](auto& list) { std::exchange(list, {}); };
  for (int s = 0; s < kSlotCount; ++s) {
    // The old list comes back as a temporary and dies at the end of the statement together with
    // its capacity, which clear() would keep.
    empty(MasterLists[s]);
    empty(DetailLists[s]);
    empty(FreePenLists[s]);
    empty(ModifyEventLists[s]);
    empty(ErasePointsLists[s]);
    empty(DetailSubLists[s]);
  }
  StrDataList.clear();
  DrawingFlags.fill(false);
  empty(WinMasterList);
  empty(WinDetailList);
  empty(WinFreePenList);
  empty(WinEraserPointList);
}

namespace {

// Round half to even, held to the 32-bit range; NaN gives 0. Stored values
// come from files, so a product may leave the range of the result.
int32_t Rnd(double value) {
  // This test has to come first: clamp passes NaN through, and converting NaN to an integer is
  // undefined. Otherwise 2.5 gives 2, 3.5 gives 4 and 3e9 is held at 2147483647.
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Round(std::clamp(value, kLow, kHigh)));
}

// CanvasSize * v / NoteSize with the product in 64 bits; a note size of 0
// leaves the axis unscaled rather than dividing by it.
double ScaleAxis(int32_t canvasSize, int64_t v, int32_t noteSize) {
  // With a canvas of 1920 and a note of 1280, v = 300 gives 576000 / 1280 = 450. In 32 bits the
  // product would already overflow at v = 2000000.
  if (noteSize == 0) return static_cast<double>(v);
  return static_cast<double>(static_cast<int64_t>(canvasSize) * v) / noteSize;
}

// Takes coordinates that carry a fraction, which the integer product of ScaleAxis would cut off.
double ScaleAxisF(int32_t canvasSize, double v, int32_t noteSize) {
  if (noteSize == 0) return v;
  return static_cast<double>(canvasSize) * v / noteSize;
}

// A linear search in which the first match wins. The slot is checked here because it often comes
// from a stored 8-bit TouchIndex, which can be as high as 255. The pointer is borrowed: it
// survives growth of the list, whose entries are allocated singly, but not removal of that detail.
TEventDetail* FindDetail(int slot, uint16_t eventID) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  for (const auto& detail : DetailLists[slot])
    if (detail->EventID == eventID) return detail.get();
  return nullptr;
}

}  // namespace

bool isDrawing() {
  for (bool drawing : DrawingFlags) {
    if (drawing) {
      WriteTrace(u"isDrawing Return True");
      return true;
    }
  }
  return false;
}

TPoint RotatePoint(TPoint point, TPoint centre, float angle) {
  const double a = static_cast<double>(angle) * std::numbers::pi / 180.0;
  // The difference is taken in double, since two far-apart 32-bit coordinates could overflow an
  // integer subtraction.
  const double dx = static_cast<double>(point.X) - centre.X;
  const double dy = static_cast<double>(point.Y) - centre.Y;
  const double c = std::cos(a), s = std::sin(a);
  // Turning (10, 0) about (0, 0) by 90 degrees has dx = 10, dy = 0, c almost 0 and s = 1, which
  // rounds to (0, 10).
  return TPoint{Rnd(centre.X + dx * c - dy * s), Rnd(centre.Y + dx * s + dy * c)};
}

TEventDetail* FindEventDetail(const TEventMaster* EM) {
  if (EM == nullptr) return nullptr;
  return FindDetail(EM->TouchIndex, EM->EventID);
}

TEventDetail* FindModifiedDetail(const TModifyEvent* ME) {
  if (ME == nullptr) return nullptr;
  return FindDetail(ME->TouchIndex, ME->DetailID);
}

// A sub does not record its slot, so the caller supplies it. The search goes by EraseID, so the
// result is the detail of the eraser event and not that of the erased object.
TEventDetail* FindErasedDetail(const TEventDetailSub* Sub, int slot) {
  if (Sub == nullptr) return nullptr;
  return FindDetail(slot, Sub->EraseID);
}

const std::u16string_view kSlotFullMessage =
    u"This document holds as many recorded events for this pen as it can. Nothing more is recorded; "
    u"please save it and continue in a new document.";

// Nothing is reserved: until a master is appended, a second call returns the same id.
std::optional<uint16_t> NextEventID(int slot) {
  if (slot < 0 || slot >= kSlotCount) return std::nullopt;
  const std::size_t count = MasterLists[static_cast<std::size_t>(slot)].size();
  // With 65535 masters the last id, 65535, is still given out; with 65536 the cast below would
  // wrap to 0.
  if (count >= kMaxSlotEvents) return std::nullopt;
  return static_cast<uint16_t>(count);
}

// The values stay unrounded, so that AddSelection can add its margin and find the corners before
// rounding once.
TGPRectF ScaleMyRect(int32_t CanvasWidth, int32_t CanvasHeight, const TMyRect& rect, int32_t NoteWidth,
                     int32_t NoteHeight) {
  return TGPRectF{static_cast<float>(ScaleAxis(CanvasWidth, rect.X, NoteWidth)),
                  static_cast<float>(ScaleAxis(CanvasHeight, rect.Y, NoteHeight)),
                  static_cast<float>(ScaleAxis(CanvasWidth, rect.Width, NoteWidth)),
                  static_cast<float>(ScaleAxis(CanvasHeight, rect.Height, NoteHeight))};
}

// ScaleMyPoint and ScalePoint compute the same for their own point types. From a note of 1280 to a
// canvas of 1920, X = 301 gives 451.5 and rounds to 452, while 303 gives 454.5 and rounds to 454.
TPoint ScaleGPPoint(int32_t CanvasWidth, int32_t CanvasHeight, TGPPoint point, int32_t NoteWidth,
                    int32_t NoteHeight) {
  return TPoint{Rnd(ScaleAxis(CanvasWidth, point.X, NoteWidth)),
                Rnd(ScaleAxis(CanvasHeight, point.Y, NoteHeight))};
}

TPoint ScaleMyPoint(int32_t CanvasWidth, int32_t CanvasHeight, TMyPoint point, int32_t NoteWidth,
                    int32_t NoteHeight) {
  return TPoint{Rnd(ScaleAxis(CanvasWidth, point.X, NoteWidth)),
                Rnd(ScaleAxis(CanvasHeight, point.Y, NoteHeight))};
}

TPoint ScalePoint(int32_t CanvasWidth, int32_t CanvasHeight, TPoint point, int32_t NoteWidth,
                  int32_t NoteHeight) {
  return TPoint{Rnd(ScaleAxis(CanvasWidth, point.X, NoteWidth)),
                Rnd(ScaleAxis(CanvasHeight, point.Y, NoteHeight))};
}

TGPPointF ScaleGPPointF(int32_t CanvasWidth, int32_t CanvasHeight, TGPPointF point, int32_t NoteWidth,
                        int32_t NoteHeight) {
  return TGPPointF{static_cast<float>(Rnd(ScaleAxisF(CanvasWidth, point.X, NoteWidth))),
                   static_cast<float>(Rnd(ScaleAxisF(CanvasHeight, point.Y, NoteHeight)))};
}

void AddSelection(int32_t CanvasWidth, int32_t CanvasHeight, TEventMaster* EM) {
  const TEventDetail* D = FindEventDetail(EM);
  // The size test reads OriginRF, not BoundRF: an object later shrunk to nothing still gets a
  // frame, made of the margin alone, 10 by 10 pixels.
  if (D == nullptr || D->OriginRF.Width == 0 || D->OriginRF.Height == 0) return;

  // The margin is added after scaling, so it is 5 canvas pixels at any zoom. Moving the corner by
  // 5 and growing the size by 10 keeps the centre in place.
  TGPRectF F = ScaleMyRect(CanvasWidth, CanvasHeight, D->BoundRF, D->NoteWidth, D->NoteHeight);
  F.X -= 5;
  F.Y -= 5;
  F.Width += 10;
  F.Height += 10;

  const double x = F.X, y = F.Y, w = F.Width, h = F.Height;
  // The centre is x + w / 2: for x = 95 and w = 210 it is (190 + 210) / 2 = 200.
  const TPoint C{Rnd((2 * x + w) / 2), Rnd((2 * y + h) / 2)};
  // Clockwise from the top left, the order ModifyRPts promises.
  const std::array<TPoint, 4> corners = {TPoint{Rnd(x), Rnd(y)}, TPoint{Rnd(x + w), Rnd(y)},
                                         TPoint{Rnd(x + w), Rnd(y + h)}, TPoint{Rnd(x), Rnd(y + h)}};

  auto info = std::make_unique<TSelEMInfo>();
  for (std::size_t i = 0; i < corners.size(); ++i) info->ModifyRPts[i] = RotatePoint(corners[i], C, D->Angle);
  info->tmpRPts = info->ModifyRPts;
  info->OldRF = TGPRectF{static_cast<float>(D->BoundRF.X), static_cast<float>(D->BoundRF.Y),
                         static_cast<float>(D->BoundRF.Width), static_cast<float>(D->BoundRF.Height)};
  // Borrowed, so the entry must leave SelectionList before its master is destroyed. Nothing here
  // looks for an earlier entry, and adding the same master twice makes two.
  info->EM = EM;
  // The object's own angle is already in the turned corners; this one counts only the rotation of
  // a drag, which starts from zero.
  info->Angle = 0;
  SelectionList.push_back(std::move(info));
}

// Relies on mRPts being up to date. The records do not store those corners, so a detail made by
// FromInfo has them all at (0, 0) until they are computed.
TSelectionBounds GetSelectionBounds(int32_t CanvasWidth, int32_t CanvasHeight) {
  // The box starts inside out, so the first corner sets both ends. It stays that way when no entry
  // has a detail, which a caller can tell by TopLeft lying beyond BottomRight.
  int32_t minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
  for (const auto& entry : SelectionList) {
    const TEventDetail* D = FindEventDetail(entry->EM);
    if (D == nullptr) continue;
    for (const TGPPointF& corner : D->mRPts) {
      const TGPPointF p = ScaleGPPointF(CanvasWidth, CanvasHeight, corner, D->NoteWidth, D->NoteHeight);
      // The values are whole already, but 2147483647 becomes 2147483648 as a float, and Rnd holds
      // it to the range again.
      const int32_t px = Rnd(p.X), py = Rnd(p.Y);
      minX = MinOf(minX, px);
      maxX = MaxOf(maxX, px);
      minY = MinOf(minY, py);
      maxY = MaxOf(maxY, py);
    }
  }
  return TSelectionBounds{TPoint{minX, minY}, TPoint{maxX, maxY}};
}

// ---------------------------------------------------------------- records

TEMInfo ToInfo(const TEventMaster& EM, int codePage) {
  // Group is not copied, as the record has no field for it; GroupRecords saves it separately.
  TEMInfo r;
  r.MediaPos = EM.MediaPos;
  r.Kind = EM.Kind;
  // Only the index is stored, so it stays meaningful only while StrDataList keeps its order.
  r.StrData = EM.StrData;
  r.EventID = EM.EventID;
  r.Scale = EM.Scale;
  r.VScroll = EM.VScroll;
  r.HScroll = EM.HScroll;
  r.TouchIndex = EM.TouchIndex;
  r.NoteName = rec::ShortStringFromText(EM.NoteName, TEMInfo::kNoteNameLen, codePage);
  return r;
}

namespace {

// One body serves both record layouts, which share their field names and differ in the length of
// NoteName. The master comes out ungrouped until ApplyGroupRecords runs.
template <typename Info>
TEventMaster MasterFromInfo(const Info& info, int codePage) {
  TEventMaster EM;
  EM.MediaPos = info.MediaPos;
  EM.Kind = info.Kind;
  EM.StrData = info.StrData;
  EM.EventID = info.EventID;
  EM.Scale = info.Scale;
  EM.VScroll = info.VScroll;
  EM.HScroll = info.HScroll;
  EM.TouchIndex = info.TouchIndex;
  EM.NoteName = rec::TextFromShortString(info.NoteName, codePage);
  return EM;
}

}  // namespace

TEventMaster FromInfo(const TEMInfo& info, int codePage) {
  return MasterFromInfo(info, codePage);
}
TEventMaster FromInfo(const TEMInfo432& info, int codePage) {
  return MasterFromInfo(info, codePage);
}

TEDInfo ToInfo(const TEventDetail& ED) {
  TEDInfo r;
  r.EventID = ED.EventID;
  r.osP = ED.osP;
  r.oeP = ED.oeP;
  r.msP = ED.msP;
  r.meP = ED.meP;
  r.OriginRF = ED.OriginRF;
  r.BoundRF = ED.BoundRF;
  r.PenColor = ED.PenColor;
  r.PenWidth = ED.PenWidth;
  r.Angle = ED.Angle;
  r.Deleted = ED.Deleted;
  r.Transparent = ED.Transparent;
  r.NoteWidth = ED.NoteWidth;
  r.NoteHeight = ED.NoteHeight;
  r.isTablet = ED.isTablet;
  return r;
}

TEventDetail FromInfo(const TEDInfo& info) {
  TEventDetail ED;
  ED.EventID = info.EventID;
  ED.osP = info.osP;
  ED.oeP = info.oeP;
  ED.msP = info.msP;
  ED.meP = info.meP;
  ED.OriginRF = info.OriginRF;
  ED.BoundRF = info.BoundRF;
  ED.PenColor = info.PenColor;
  ED.PenWidth = info.PenWidth;
  ED.Angle = info.Angle;
  ED.Deleted = info.Deleted;
  ED.Transparent = info.Transparent;
  ED.NoteWidth = info.NoteWidth;
  ED.NoteHeight = info.NoteHeight;
  ED.isTablet = info.isTablet;
  return ED;
}

TEDSubInfo ToInfo(const TEventDetailSub& sub) {
  // The values are matched by position to the record's members. EventID and EraseID have the same
  // type, so swapping them would compile unnoticed.
  return TEDSubInfo{sub.EventID, sub.EraseID, sub.BoundRF, sub.Angle, sub.Size};
}

TEventDetailSub FromInfo(const TEDSubInfo& info) {
  return TEventDetailSub{info.EventID, info.EraseID, info.BoundRF, info.Angle, info.Size};
}

TErasePointsInfo ToInfo(const TErasePoints& point) {
  return TErasePointsInfo{point.EventID, point.MouseAction, point.MediaPos, point.oP};
}

TErasePoints FromInfo(const TErasePointsInfo& info) {
  return TErasePoints{info.EventID, info.MouseAction, info.MediaPos, info.oP};
}

TFreePenInfo ToInfo(const TFreePenPoints& point) {
  // The record has MediaPos before MouseAction and the point has them the other way round, so this
  // list and the one in FromInfo differ in order.
  return TFreePenInfo{point.EventID, point.MediaPos, point.MouseAction, point.Press, point.oP, point.mP};
}

TFreePenPoints FromInfo(const TFreePenInfo& info) {
  return TFreePenPoints{info.EventID, info.MouseAction, info.MediaPos, info.Press, info.oP, info.mP};
}

TModifyEventInfo ToInfo(const TModifyEvent& ME) {
  TModifyEventInfo r;
  r.MediaPos = ME.MediaPos;
  r.DetailID = ME.DetailID;
  r.Kind = ME.Kind;
  r.BoundRF = ME.BoundRF;
  r.msP = ME.msP;
  r.meP = ME.meP;
  r.StrData = ME.StrData;
  r.Angle = ME.Angle;
  r.TouchIndex = ME.TouchIndex;
  return r;
}

// Index is the place in this list, so the master records must be written from the same list, in
// the same order and without gaps. If only masters 1 and 3 of four are grouped, two records
// result, with Index 1 and 3.
std::vector<TGroupInfo> GroupRecords(const TObjectList<TEventMaster>& masters) {
  std::vector<TGroupInfo> records;
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const TEventMaster* EM = masters[i].get();
    if (!EM || EM->Group == TGUID{}) continue;
    records.push_back(TGroupInfo{static_cast<uint32_t>(i), EM->EventID, EM->Group});
  }
  return records;
}

// Run this once the slot's masters are all loaded and before any is moved or removed, since
// records find them by place. If two records name the same master the later group stands, and both
// are counted.
std::size_t ApplyGroupRecords(TObjectList<TEventMaster>& masters, std::span<const TGroupInfo> records) {
  std::size_t taken = 0;
  for (const TGroupInfo& r : records) {
    // The range is tested before the list is indexed: with three masters, Index 3 is already past
    // the end.
    if (r.Index >= masters.size() || r.Group == TGUID{}) continue;
    TEventMaster* EM = masters[r.Index].get();
    if (!EM || EM->EventID != r.EventID) continue;
    EM->Group = r.Group;
    ++taken;
  }
  return taken;
}

// Values pass through unjudged. A TouchIndex of 200 from a damaged file is kept, and
// FindModifiedDetail then answers null for it.
TModifyEvent FromInfo(const TModifyEventInfo& info) {
  TModifyEvent ME;
  ME.DetailID = info.DetailID;
  ME.MediaPos = info.MediaPos;
  ME.Kind = info.Kind;
  ME.BoundRF = info.BoundRF;
  ME.msP = info.msP;
  ME.meP = info.meP;
  ME.StrData = info.StrData;
  ME.Angle = info.Angle;
  ME.TouchIndex = info.TouchIndex;
  return ME;
}

}  // namespace veltra
