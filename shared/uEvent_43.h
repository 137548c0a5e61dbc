// uEvent_43: the board's document as recorded events, and the record files
// that persist it in the 4.3 contents format.
//
// Everything drawn on a note page is a list of events per pointer slot 0..9
// (one slot per simultaneous writer): a TEventMaster per event, a
// TEventDetail with the geometry of each drawable object, the points of pen
// and eraser strokes, the snapshots taken after edits (TModifyEvent) and the
// parts cut away by the free eraser (TEventDetailSub). The routines here find
// an object's detail, build selection frames and scale stored note
// coordinates to the current page bitmap. The record layouts and stores at
// the end write these lists to the per-slot files and read them back; the
// board and the player both use them.
//
// All of it belongs to the board window's thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/GPTypes.h"
#include "shared/BlockList.h"
#include "shared/RecordLayout.h"
#include "shared/RecordStorage.h"
#include "shared/uTypes.h"

namespace veltra {

constexpr int kSlotCount = 10;
// StrData of an event without text.
constexpr uint16_t kNoStrData = 0xFFFF;

// ---------------------------------------------------------------- shared record types

// A point in note coordinates.
struct TMyPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TMyPoint&, const TMyPoint&) = default;
};

// A rectangle in note coordinates: top-left corner and size.
struct TMyRect {
  int32_t X = 0, Y = 0;
  uint16_t Width = 0, Height = 0;
  friend bool operator==(const TMyRect&, const TMyRect&) = default;
};

// Point list of the eraser code.
using TPointArray = std::vector<TPoint>;

// Group identity of objects grouped together: all members carry the same
// one, ungrouped objects the null one. The files keep it beside the masters
// (TGroupInfo), never inside their records.
struct TGUID {
  std::array<uint8_t, 16> Bytes{};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// ---------------------------------------------------------------- enumerations

// The board's current tool and the kind of a recorded event.
enum class TEventKind : uint8_t {
  ekNone = 0,
  ekNoteChange = 1,
  ekImage = 2,
  ekFree = 3,
  ekBrush = 4,
  ekLine = 5,
  ekRect = 6,
  ekFillRect = 7,
  ekEllipse = 8,
  ekFillEllipse = 9,
  ekBArrow = 10,
  ekEArrow = 11,
  ekSelect = 12,
  ekEraseAll = 13,
  ekSelEraser = 14,
  ekAreaEraser = 15,
  ekZoomFix = 16,
  ekZoomRect = 17,
  ekZoomIn = 18,
  ekZoomOut = 19,
  ekMove = 20,
  ekResize = 21,
  ekRotate = 22,
  ekDelAll = 23,
  ekDel = 24,
  ekZoom = 25,
  ekScroll = 26,
  ekMoveAll = 27,
  ekPaste = 28,
  ekStartRec = 29,
  ekEndRec = 30,
  ekFreeEraser = 31,
  ekSmartFigure = 32,
};

// The kinds ekImage..ekEArrow are the drawable objects: only they have a
// detail that is drawn, moved, resized, rotated and recorded in snapshots.
[[nodiscard]] constexpr bool IsObjectKind(TEventKind kind) {
  return kind >= TEventKind::ekImage && kind <= TEventKind::ekEArrow;
}

// Phase of a pen or eraser point.
enum class TMouseBtn : uint8_t { mobNone = 0, mobDown = 1, mobMove = 2, mobUp = 3 };

// The board's pen setting: opaque (alpha 255) or half-transparent (127).
enum class TPenTransparency : uint8_t { ptNormal = 0, ptLight = 1 };

// ---------------------------------------------------------------- event objects

// One recorded event.
struct TEventMaster {
  float MediaPos = 0;  // recording clock in seconds; -1 before a recording, 0 outside one
  TEventKind Kind = TEventKind::ekNone;
  uint16_t StrData = kNoStrData;  // index into StrDataList
  uint16_t EventID = 0;           // the slot's master count when the event was made
  float Scale = 0;                // the board's zoom factor then
  uint16_t VScroll = 0, HScroll = 0;
  uint8_t TouchIndex = 0;   // pointer slot whose lists hold the event
  std::u16string NoteName;  // the page: its image file name without extension, at most 21 characters
  TGUID Group;
  friend bool operator==(const TEventMaster&, const TEventMaster&) = default;
};

// Geometry and style of a drawable object; linked to its master by EventID
// within the same slot.
struct TEventDetail {
  uint16_t EventID = 0;
  TMyPoint osP{}, oeP{};  // start and end point as first drawn
  TMyPoint msP{}, meP{};  // start and end point after the latest move or resize
  TMyRect OriginRF{};     // bounding rectangle as first drawn
  TMyRect BoundRF{};      // current bounding rectangle
  TColor PenColor = 0;
  int16_t PenWidth = 0;  // eraser size for eraser events
  float Angle = 0;       // degrees about the centre of the object's frame
  bool Deleted = false;
  uint8_t Transparent = 0;                 // pen alpha: 255 or 127
  uint16_t NoteWidth = 0, NoteHeight = 0;  // page bitmap the coordinates refer to
  bool isTablet = false;
  std::array<TGPPointF, 4> mRPts{};  // corners of the rotated frame; memory only
  friend bool operator==(const TEventDetail&, const TEventDetail&) = default;
};

// The part of an object cut away by one free-eraser stroke.
struct TEventDetailSub {
  uint16_t EventID = 0;  // the erased object's detail
  uint16_t EraseID = 0;  // the eraser event
  TMyRect BoundRF;       // the object's BoundRF at erase time
  float Angle = 0;       // the object's Angle at erase time
  uint16_t Size = 0;     // eraser size in pixels
  friend bool operator==(const TEventDetailSub&, const TEventDetailSub&) = default;
};

// One point of a free-pen or brush stroke. A page keeps them by the
// million: the fields are ordered to leave no padding (28 bytes). The
// document's lists hold them by value (TPenPointList); a point made on its
// own is made in a store of its own size (see uEvent_43.cpp) rather than by
// the general heap, which would round it up and add its bookkeeping.
struct TFreePenPoints {
  uint16_t EventID = 0;
  TMouseBtn MouseAction = TMouseBtn::mobNone;
  float MediaPos = 0;
  float Press = 0;  // tablet pressure; 0 for mouse and touch
  TMyPoint oP;      // as drawn
  TMyPoint mP;      // after the latest move or resize
  friend bool operator==(const TFreePenPoints&, const TFreePenPoints&) = default;
  // A type made from this one (the player's points) has a size of its own
  // and goes to the general heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};
static_assert(sizeof(TFreePenPoints) == 28);

// One point of an eraser stroke.
struct TErasePoints {
  uint16_t EventID = 0;
  TMouseBtn MouseAction = TMouseBtn::mobNone;
  float MediaPos = 0;
  TMyPoint oP;
  friend bool operator==(const TErasePoints&, const TErasePoints&) = default;
};

// One object's geometry in the snapshot of a page taken after an edit.
struct TModifyEvent {
  uint16_t DetailID = 0;  // EventID of the object's detail
  float MediaPos = 0;
  TEventKind Kind = TEventKind::ekNone;
  TMyRect BoundRF;
  TMyPoint msP, meP;
  uint16_t StrData = kNoStrData;
  float Angle = 0;
  uint8_t TouchIndex = 0;  // slot whose detail list holds DetailID
  friend bool operator==(const TModifyEvent&, const TModifyEvent&) = default;
};

// One selected object.
struct TSelEMInfo {
  TEventMaster* EM = nullptr;           // not owned
  std::array<TPoint, 4> ModifyRPts{};   // frame on the canvas: top-left, top-right, bottom-right, bottom-left
  std::array<TPoint, 4> tmpRPts{};      // working copy during a drag
  TGPRectF OldRF;                       // BoundRF when selected (note coordinates)
  std::array<TGPRectF, 11> Trackers{};  // handle rectangles of the frame
  float Angle = 0;                      // rotation of a drag in progress
};

// ---------------------------------------------------------------- the document

template <typename T>
using TObjectList = std::vector<std::unique_ptr<T>>;
template <typename T>
using TSlotLists = std::array<TObjectList<T>, kSlotCount>;
// A slot's pen and brush points, by value and side by side: a page holds
// tens of millions, and a pointer to each would cost a third as much again.
// Appending leaves every point where it was; erasing moves those after it.
using TPenPointList = TBlockList<TFreePenPoints>;
using TPenPointSlots = std::array<TPenPointList, kSlotCount>;

// Appends an object to a document list, whichever way the list holds it.
template <typename T>
void AppendObject(TObjectList<T>& list, std::type_identity_t<T> object) {
  list.push_back(std::make_unique<T>(std::move(object)));
}
inline void AppendObject(TPenPointList& list, const TFreePenPoints& point) {
  list.push_back(point);
}

extern TSlotLists<TEventMaster> MasterLists;
extern TSlotLists<TEventDetail> DetailLists;
extern TPenPointSlots FreePenLists;
extern TSlotLists<TModifyEvent> ModifyEventLists;
extern TSlotLists<TErasePoints> ErasePointsLists;
extern TSlotLists<TEventDetailSub> DetailSubLists;
// Owns its entries; their EM pointers borrow masters of MasterLists.
extern TObjectList<TSelEMInfo> SelectionList;
// Texts referenced by StrData (file names of inserted images).
extern std::vector<std::u16string> StrDataList;
// A stroke is in progress on the slot.
extern std::array<bool, kSlotCount> DrawingFlags;

// Strokes drawn over the desktop: one master, one detail and the points per
// stroke; pen points in WinFreePenList, eraser points in WinEraserPointList.
extern TObjectList<TEventMaster> WinMasterList;
extern TObjectList<TEventDetail> WinDetailList;
extern TObjectList<TFreePenPoints> WinFreePenList;
extern TObjectList<TFreePenPoints> WinEraserPointList;

// Empties every list above and clears the drawing flags.
void ResetEventLists();

// An event's EventID is its slot's master count when it was made, in 16
// bits: a slot holds at most this many events.
constexpr std::size_t kMaxSlotEvents = 65536;
// The EventID of the slot's next event; none for a slot outside 0..9 or a
// slot that is full, where a further id would wrap round and repeat an
// earlier one (details, points and erasures would then belong to both).
[[nodiscard]] std::optional<uint16_t> NextEventID(int slot);
// What the board says when it refuses an event because its slot is full.
extern const std::u16string_view kSlotFullMessage;

// ---------------------------------------------------------------- routines

// True when a stroke is in progress on any slot (and says so in the trace).
[[nodiscard]] bool isDrawing();

[[nodiscard]] constexpr int32_t MinOf(int32_t a, int32_t b) {
  return a < b ? a : b;
}
[[nodiscard]] constexpr int32_t MaxOf(int32_t a, int32_t b) {
  return a > b ? a : b;
}

[[nodiscard]] constexpr TMyPoint MakeMyPoint(int32_t X, int32_t Y) {
  return TMyPoint{X, Y};
}

// The point turned about the centre by the angle in degrees (clockwise on a
// screen whose y axis points down), rounded half to even.
[[nodiscard]] TPoint RotatePoint(TPoint point, TPoint centre, float angle);

// The first detail of the master's slot with the master's EventID; null for
// a null master, a slot outside 0..9 or no match.
[[nodiscard]] TEventDetail* FindEventDetail(const TEventMaster* EM);
// The first detail of ME's slot whose EventID is ME.DetailID.
[[nodiscard]] TEventDetail* FindModifiedDetail(const TModifyEvent* ME);
// The first detail of the slot whose EventID is the sub's EraseID (the
// eraser event); callers that know no other slot search slot 0. Null for a
// null sub or a slot outside 0..9.
[[nodiscard]] TEventDetail* FindErasedDetail(const TEventDetailSub* Sub, int slot = 0);

// Appends a TSelEMInfo for the event to SelectionList, its frame 5 pixels
// larger than the scaled BoundRF on every side and turned by the object's
// angle. Nothing happens for an event without a detail or whose first-drawn
// rectangle has no width or height.
void AddSelection(int32_t CanvasWidth, int32_t CanvasHeight, TEventMaster* EM);

struct TSelectionBounds {
  TPoint TopLeft;
  TPoint BottomRight;
};
// Bounding box on the canvas of the rotated frames (mRPts) of all selected
// objects; (10000, 10000)-(-10000, -10000) for an empty selection.
[[nodiscard]] TSelectionBounds GetSelectionBounds(int32_t CanvasWidth, int32_t CanvasHeight);

// Note coordinates to the canvas: CanvasWidth * X / NoteWidth and so on. The
// product is formed in 64 bits, the division in floating point. A note size
// of 0 (only damaged files have one) leaves that axis unscaled.
[[nodiscard]] TGPRectF ScaleMyRect(int32_t CanvasWidth, int32_t CanvasHeight, const TMyRect& rect,
                                   int32_t NoteWidth, int32_t NoteHeight);
// As above, each coordinate rounded half to even (and held to 32 bits).
[[nodiscard]] TPoint ScaleGPPoint(int32_t CanvasWidth, int32_t CanvasHeight, TGPPoint point,
                                  int32_t NoteWidth, int32_t NoteHeight);
[[nodiscard]] TPoint ScaleMyPoint(int32_t CanvasWidth, int32_t CanvasHeight, TMyPoint point,
                                  int32_t NoteWidth, int32_t NoteHeight);
[[nodiscard]] TPoint ScalePoint(int32_t CanvasWidth, int32_t CanvasHeight, TPoint point, int32_t NoteWidth,
                                int32_t NoteHeight);
// The rounded values as floats.
[[nodiscard]] TGPPointF ScaleGPPointF(int32_t CanvasWidth, int32_t CanvasHeight, TGPPointF point,
                                      int32_t NoteWidth, int32_t NoteHeight);

}  // namespace veltra

// ---------------------------------------------------------------- record files of format 4.3

namespace veltra::rec {

template <>
struct Codec<TMyPoint> {
  static constexpr std::size_t kSize = 8;
  static TMyPoint Get(const uint8_t* p) { return {GetLE<int32_t>(p), GetLE<int32_t>(p + 4)}; }
  static void Put(uint8_t* p, const TMyPoint& v) {
    PutLE<int32_t>(p, v.X);
    PutLE<int32_t>(p + 4, v.Y);
  }
};

// A group identity: its 16 bytes as they stand.
template <>
struct Codec<TGUID> {
  static constexpr std::size_t kSize = 16;
  static TGUID Get(const uint8_t* p) {
    TGUID g;
    std::copy_n(p, kSize, g.Bytes.begin());
    return g;
  }
  static void Put(uint8_t* p, const TGUID& v) { std::copy_n(v.Bytes.begin(), kSize, p); }
};

template <>
struct Codec<TMyRect> {
  static constexpr std::size_t kSize = 12;
  static TMyRect Get(const uint8_t* p) {
    return {GetLE<int32_t>(p), GetLE<int32_t>(p + 4), GetLE<uint16_t>(p + 8), GetLE<uint16_t>(p + 10)};
  }
  static void Put(uint8_t* p, const TMyRect& v) {
    PutLE<int32_t>(p, v.X);
    PutLE<int32_t>(p + 4, v.Y);
    PutLE<uint16_t>(p + 8, v.Width);
    PutLE<uint16_t>(p + 10, v.Height);
  }
};

}  // namespace veltra::rec

namespace veltra {

// Short strings hold the 8-bit bytes as they stand in the file; ToInfo and
// FromInfo convert them with the code page of the run.

// A TEventMaster; file EM_n.dat.
struct TEMInfo {
  float MediaPos = 0;
  TEventKind Kind = TEventKind::ekNone;
  uint16_t StrData = 0;
  uint16_t EventID = 0;
  float Scale = 0;
  uint16_t VScroll = 0;
  uint16_t HScroll = 0;
  uint8_t TouchIndex = 0;
  std::string NoteName;

  static constexpr std::size_t kSize = 40;
  static constexpr std::size_t kNoteNameLen = 21;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TEMInfo::MediaPos>{0},
                      Field<&TEMInfo::Kind>{4},
                      Field<&TEMInfo::StrData>{5},
                      Field<&TEMInfo::EventID>{7},
                      Field<&TEMInfo::Scale>{9},
                      Field<&TEMInfo::VScroll>{13},
                      Field<&TEMInfo::HScroll>{15},
                      Field<&TEMInfo::TouchIndex>{17},
                      Field<&TEMInfo::NoteName, ShortString<kNoteNameLen>>{18}};
  }
  friend bool operator==(const TEMInfo&, const TEMInfo&) = default;
};
static_assert(rec::RecordIsPacked<TEMInfo>() && TEMInfo::kSize == 40);

// The same event in projects of 4.3.c.d with d <= 22: a 17-character name.
struct TEMInfo432 {
  float MediaPos = 0;
  TEventKind Kind = TEventKind::ekNone;
  uint16_t StrData = 0;
  uint16_t EventID = 0;
  float Scale = 0;
  uint16_t VScroll = 0;
  uint16_t HScroll = 0;
  uint8_t TouchIndex = 0;
  std::string NoteName;

  static constexpr std::size_t kSize = 36;
  static constexpr std::size_t kNoteNameLen = 17;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TEMInfo432::MediaPos>{0},
                      Field<&TEMInfo432::Kind>{4},
                      Field<&TEMInfo432::StrData>{5},
                      Field<&TEMInfo432::EventID>{7},
                      Field<&TEMInfo432::Scale>{9},
                      Field<&TEMInfo432::VScroll>{13},
                      Field<&TEMInfo432::HScroll>{15},
                      Field<&TEMInfo432::TouchIndex>{17},
                      Field<&TEMInfo432::NoteName, ShortString<kNoteNameLen>>{18}};
  }
  friend bool operator==(const TEMInfo432&, const TEMInfo432&) = default;
};
static_assert(rec::RecordIsPacked<TEMInfo432>() && TEMInfo432::kSize == 36);

// A TEventDetail (without mRPts); file ED_n.dat.
struct TEDInfo {
  uint16_t EventID = 0;
  TMyPoint osP, oeP, msP, meP;
  TMyRect OriginRF, BoundRF;
  TColor PenColor = 0;
  int16_t PenWidth = 0;
  float Angle = 0;
  bool Deleted = false;
  uint8_t Transparent = 0;
  uint16_t NoteWidth = 0;
  uint16_t NoteHeight = 0;
  bool isTablet = false;

  static constexpr std::size_t kSize = 75;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{
        Field<&TEDInfo::EventID>{0},    Field<&TEDInfo::osP>{2},         Field<&TEDInfo::oeP>{10},
        Field<&TEDInfo::msP>{18},       Field<&TEDInfo::meP>{26},        Field<&TEDInfo::OriginRF>{34},
        Field<&TEDInfo::BoundRF>{46},   Field<&TEDInfo::PenColor>{58},   Field<&TEDInfo::PenWidth>{62},
        Field<&TEDInfo::Angle>{64},     Field<&TEDInfo::Deleted>{68},    Field<&TEDInfo::Transparent>{69},
        Field<&TEDInfo::NoteWidth>{70}, Field<&TEDInfo::NoteHeight>{72}, Field<&TEDInfo::isTablet>{74}};
  }
  friend bool operator==(const TEDInfo&, const TEDInfo&) = default;
};
static_assert(rec::RecordIsPacked<TEDInfo>() && TEDInfo::kSize == 75);

// A TEventDetailSub; file EDSub_n.dat.
struct TEDSubInfo {
  uint16_t EventID = 0;
  uint16_t EraseID = 0;
  TMyRect BoundRF;
  float Angle = 0;
  uint16_t Size = 0;

  static constexpr std::size_t kSize = 22;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TEDSubInfo::EventID>{0}, Field<&TEDSubInfo::EraseID>{2},
                      Field<&TEDSubInfo::BoundRF>{4}, Field<&TEDSubInfo::Angle>{16},
                      Field<&TEDSubInfo::Size>{20}};
  }
  friend bool operator==(const TEDSubInfo&, const TEDSubInfo&) = default;
};
static_assert(rec::RecordIsPacked<TEDSubInfo>() && TEDSubInfo::kSize == 22);

// A TErasePoints; file ErasePts_n.dat.
struct TErasePointsInfo {
  uint16_t EventID = 0;
  TMouseBtn MouseAction = TMouseBtn::mobNone;
  float MediaPos = 0;
  TMyPoint oP;

  static constexpr std::size_t kSize = 15;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TErasePointsInfo::EventID>{0}, Field<&TErasePointsInfo::MouseAction>{2},
                      Field<&TErasePointsInfo::MediaPos>{3}, Field<&TErasePointsInfo::oP>{7}};
  }
  friend bool operator==(const TErasePointsInfo&, const TErasePointsInfo&) = default;
};
static_assert(rec::RecordIsPacked<TErasePointsInfo>() && TErasePointsInfo::kSize == 15);

// A TFreePenPoints; file FreePts_n.dat.
struct TFreePenInfo {
  uint16_t EventID = 0;
  float MediaPos = 0;
  TMouseBtn MouseAction = TMouseBtn::mobNone;
  float Press = 0;
  TMyPoint oP;
  TMyPoint mP;

  static constexpr std::size_t kSize = 27;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TFreePenInfo::EventID>{0},     Field<&TFreePenInfo::MediaPos>{2},
                      Field<&TFreePenInfo::MouseAction>{6}, Field<&TFreePenInfo::Press>{7},
                      Field<&TFreePenInfo::oP>{11},         Field<&TFreePenInfo::mP>{19}};
  }
  friend bool operator==(const TFreePenInfo&, const TFreePenInfo&) = default;
};
static_assert(rec::RecordIsPacked<TFreePenInfo>() && TFreePenInfo::kSize == 27);

// A TModifyEvent; file ModifyEvent_n.dat.
struct TModifyEventInfo {
  float MediaPos = 0;
  uint16_t DetailID = 0;
  TEventKind Kind = TEventKind::ekNone;
  TMyRect BoundRF;
  TMyPoint msP, meP;
  uint16_t StrData = 0;
  float Angle = 0;
  uint8_t TouchIndex = 0;

  static constexpr std::size_t kSize = 42;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TModifyEventInfo::MediaPos>{0},   Field<&TModifyEventInfo::DetailID>{4},
                      Field<&TModifyEventInfo::Kind>{6},       Field<&TModifyEventInfo::BoundRF>{7},
                      Field<&TModifyEventInfo::msP>{19},       Field<&TModifyEventInfo::meP>{27},
                      Field<&TModifyEventInfo::StrData>{35},   Field<&TModifyEventInfo::Angle>{37},
                      Field<&TModifyEventInfo::TouchIndex>{41}};
  }
  friend bool operator==(const TModifyEventInfo&, const TModifyEventInfo&) = default;
};
static_assert(rec::RecordIsPacked<TModifyEventInfo>() && TModifyEventInfo::kSize == 42);

// The group of one grouped master; file Group_n.dat beside EM_n.dat. Only
// grouped masters have a record and a slot without one has no file, so that
// a reader that knows nothing of groups finds the lesson as it always was.
// The master is named by its place in EM_n.dat, and its EventID must agree:
// a record that names another master is passed over.
struct TGroupInfo {
  uint32_t Index = 0;  // the master's record in EM_n.dat, counted from 0
  uint16_t EventID = 0;
  TGUID Group;

  static constexpr std::size_t kSize = 22;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TGroupInfo::Index>{0}, Field<&TGroupInfo::EventID>{4},
                      Field<&TGroupInfo::Group>{6}};
  }
  friend bool operator==(const TGroupInfo&, const TGroupInfo&) = default;
};
static_assert(rec::RecordIsPacked<TGroupInfo>() && TGroupInfo::kSize == 22);

// The records of the grouped masters of a slot's list, in list order.
[[nodiscard]] std::vector<TGroupInfo> GroupRecords(const TObjectList<TEventMaster>& masters);
// Gives the masters of a slot's list the groups its records name. A record
// whose place is past the list, whose EventID differs from the master's
// there, or whose group is the null one changes nothing. Returns how many
// masters took a group.
std::size_t ApplyGroupRecords(TObjectList<TEventMaster>& masters, std::span<const TGroupInfo> records);

// Event objects to records and back, field by field. Names are converted
// with the code page (the run's by default); a name too long for its field
// keeps as many whole characters as fit.
[[nodiscard]] TEMInfo ToInfo(const TEventMaster& EM, int codePage = platform::ActiveCodePage());
[[nodiscard]] TEventMaster FromInfo(const TEMInfo& info, int codePage = platform::ActiveCodePage());
[[nodiscard]] TEventMaster FromInfo(const TEMInfo432& info, int codePage = platform::ActiveCodePage());
[[nodiscard]] TEDInfo ToInfo(const TEventDetail& ED);
[[nodiscard]] TEventDetail FromInfo(const TEDInfo& info);
[[nodiscard]] TEDSubInfo ToInfo(const TEventDetailSub& sub);
[[nodiscard]] TEventDetailSub FromInfo(const TEDSubInfo& info);
[[nodiscard]] TErasePointsInfo ToInfo(const TErasePoints& point);
[[nodiscard]] TErasePoints FromInfo(const TErasePointsInfo& info);
[[nodiscard]] TFreePenInfo ToInfo(const TFreePenPoints& point);
[[nodiscard]] TFreePenPoints FromInfo(const TFreePenInfo& info);
[[nodiscard]] TModifyEventInfo ToInfo(const TModifyEvent& ME);
[[nodiscard]] TModifyEvent FromInfo(const TModifyEventInfo& info);

// The stores of the 4.3 files; each names its current-record buffer.
class TEMStorage : public TRecordStorage<TEMInfo> {
 public:
  TEMInfo& EMInfo() { return Buffer(); }
  const TEMInfo& EMInfo() const { return Buffer(); }
};

class TEMStorage432 : public TRecordStorage<TEMInfo432> {
 public:
  TEMInfo432& EMInfo() { return Buffer(); }
  const TEMInfo432& EMInfo() const { return Buffer(); }
};

class TEDStorage : public TRecordStorage<TEDInfo> {
 public:
  TEDInfo& EDInfo() { return Buffer(); }
  const TEDInfo& EDInfo() const { return Buffer(); }
};

class TFreePenStorage : public TRecordStorage<TFreePenInfo> {
 public:
  TFreePenInfo& FreePenInfo() { return Buffer(); }
  const TFreePenInfo& FreePenInfo() const { return Buffer(); }
};

class TModifyEventStorage : public TRecordStorage<TModifyEventInfo> {
 public:
  TModifyEventInfo& ModifyEventInfo() { return Buffer(); }
  const TModifyEventInfo& ModifyEventInfo() const { return Buffer(); }
};

class TErasePointsStorage : public TRecordStorage<TErasePointsInfo> {
 public:
  TErasePointsInfo& ErasePointsInfo() { return Buffer(); }
  const TErasePointsInfo& ErasePointsInfo() const { return Buffer(); }
};

class TEDSubStorage : public TRecordStorage<TEDSubInfo> {
 public:
  TEDSubInfo& EDSubInfo() { return Buffer(); }
  const TEDSubInfo& EDSubInfo() const { return Buffer(); }
};

class TGroupStorage : public TRecordStorage<TGroupInfo> {
 public:
  TGroupInfo& GroupInfo() { return Buffer(); }
  const TGroupInfo& GroupInfo() const { return Buffer(); }
};

}  // namespace veltra
