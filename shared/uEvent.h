// uEvent: the records of the older project format (4.1.18 and 4.2): the
// event kinds, pen phases and modification kinds of that format, the 723-byte
// event record of "MainEvt.evt" and the 51-byte pen point of "Pts.evt", with
// their stores. The upgrade of old projects reads them, and the player's
// loader of that format uses the same stores. The player's further record
// stores of the older formats are in uEvent_41181.h and uEvent_411710.h.
//
// Names in these records (an image's or a note's file name) come from the
// file as they stand: PlainFileName is the one way from such a name to a
// file inside a folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/GPTypes.h"
#include "shared/RecordLayout.h"
#include "shared/RecordStorage.h"
#include "shared/uTypes.h"

namespace veltra {

// Event kinds of the older format.
enum class TDrawTool : uint8_t {
  ntBackground = 0,
  ntImage = 1,
  ntFree = 2,
  ntBrush = 3,
  ntLine = 4,
  ntRect = 5,
  ntFillRect = 6,
  ntEllipse = 7,
  ntFillEllipse = 8,
  ntBArrow = 9,
  ntEArrow = 10,
  ntSelect = 11,
  ntEraseAll = 12,
  ntSelEraser = 13,
  ntAreaEraser = 14,
  ntZoomFix = 15,
  ntZoomRect = 16,
  ntZoomIn = 17,
  ntZoomOut = 18,
  ntMove = 19,
  ntResize = 20,
  ntRotate = 21,
  ntNoteChange = 22,
  ntDelAll = 23,
  ntDel = 24,
  ntZoom = 25,
  ntScroll = 26,
  ntMoveAll = 27,
  ntPaste = 28,
};

// Phase of a pen point in the older formats.
enum class TMouseAction : uint8_t { makNone = 0, makDown = 1, makMove = 2, makUp = 3 };

// Kind of a recorded modification of an object.
enum class TRecEvent : uint8_t { reNone = 0, reMove = 1, reResize = 2, reRotate = 3 };

}  // namespace veltra

namespace veltra::rec {

template <>
struct Codec<TPoint> {
  static constexpr std::size_t kSize = 8;
  static TPoint Get(const uint8_t* p) { return TPoint{GetLE<int32_t>(p), GetLE<int32_t>(p + 4)}; }
  static void Put(uint8_t* p, const TPoint& v) {
    PutLE<int32_t>(p, v.X);
    PutLE<int32_t>(p + 4, v.Y);
  }
};

// The four corners of a turned frame: four points one after the other.
template <std::size_t N>
struct Codec<std::array<TPoint, N>> {
  static constexpr std::size_t kSize = N * Codec<TPoint>::kSize;
  static std::array<TPoint, N> Get(const uint8_t* p) {
    std::array<TPoint, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = Codec<TPoint>::Get(p + i * Codec<TPoint>::kSize);
    return a;
  }
  static void Put(uint8_t* p, const std::array<TPoint, N>& a) {
    for (std::size_t i = 0; i < N; ++i) Codec<TPoint>::Put(p + i * Codec<TPoint>::kSize, a[i]);
  }
};

template <>
struct Codec<TGPRectF> {
  static constexpr std::size_t kSize = 16;
  static TGPRectF Get(const uint8_t* p) { return {GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12)}; }
  static void Put(uint8_t* p, const TGPRectF& v) {
    PutF32(p, v.X);
    PutF32(p + 4, v.Y);
    PutF32(p + 8, v.Width);
    PutF32(p + 12, v.Height);
  }
};

}  // namespace veltra::rec

namespace veltra {

// One event of the older project format. The short strings hold the 8-bit
// bytes as they stand in the file (see rec::TextFromShortString).
struct TDrawInfo {
  TDrawTool Kind = TDrawTool::ntBackground;
  TDrawTool SubKind = TDrawTool::ntBackground;
  TRecEvent RecEvent = TRecEvent::reNone;
  int32_t SubEventID = 0;
  int32_t EventID = 0;
  double MediaPos = 0;
  TColor NoteBColor = 0;
  int32_t NoteIndex = 0;
  int32_t NoteWidth = 0;
  int32_t NoteHeight = 0;
  TMouseAction MouseAction = TMouseAction::makNone;
  bool isTablet = false;
  TPoint osP, oeP, msP, meP, tmpsP, tmpeP;
  TGPRectF OriginRF, BoundRF;
  std::array<TPoint, 4> oRPts{};  // corners of the turned frame, as recorded
  std::array<TPoint, 4> mRPts{};  // and as moved
  TColor PenColor = 0;
  int32_t PenWidth = 0;
  bool Trans = false;  // half-transparent pen
  float PrevAngle = 0;
  float Angle = 0;
  std::string ImageName;
  bool Deleted = false;
  float BGScale = 0;
  int32_t VScroll = 0;
  int32_t HScroll = 0;
  std::string BGName;  // the page image's file name

  static constexpr std::size_t kSize = 723;
  static constexpr std::size_t kNameLen = 255;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TDrawInfo::Kind>{0},
                      Field<&TDrawInfo::SubKind>{1},
                      Field<&TDrawInfo::RecEvent>{2},
                      Field<&TDrawInfo::SubEventID>{3},
                      Field<&TDrawInfo::EventID>{7},
                      Field<&TDrawInfo::MediaPos>{11},
                      Field<&TDrawInfo::NoteBColor>{19},
                      Field<&TDrawInfo::NoteIndex>{23},
                      Field<&TDrawInfo::NoteWidth>{27},
                      Field<&TDrawInfo::NoteHeight>{31},
                      Field<&TDrawInfo::MouseAction>{35},
                      Field<&TDrawInfo::isTablet>{36},
                      Field<&TDrawInfo::osP>{37},
                      Field<&TDrawInfo::oeP>{45},
                      Field<&TDrawInfo::msP>{53},
                      Field<&TDrawInfo::meP>{61},
                      Field<&TDrawInfo::tmpsP>{69},
                      Field<&TDrawInfo::tmpeP>{77},
                      Field<&TDrawInfo::OriginRF>{85},
                      Field<&TDrawInfo::BoundRF>{101},
                      Field<&TDrawInfo::oRPts>{117},
                      Field<&TDrawInfo::mRPts>{149},
                      Field<&TDrawInfo::PenColor>{181},
                      Field<&TDrawInfo::PenWidth>{185},
                      Field<&TDrawInfo::Trans>{189},
                      Field<&TDrawInfo::PrevAngle>{190},
                      Field<&TDrawInfo::Angle>{194},
                      Field<&TDrawInfo::ImageName, ShortString<kNameLen>>{198},
                      Field<&TDrawInfo::Deleted>{454},
                      Field<&TDrawInfo::BGScale>{455},
                      Field<&TDrawInfo::VScroll>{459},
                      Field<&TDrawInfo::HScroll>{463},
                      Field<&TDrawInfo::BGName, ShortString<kNameLen>>{467}};
  }
  friend bool operator==(const TDrawInfo&, const TDrawInfo&) = default;
};
static_assert(rec::RecordIsPacked<TDrawInfo>() && TDrawInfo::kSize == 723);

// One pen point of the older format.
struct TPtsInfo {
  int32_t ParentNum = 0;  // the stroke's event
  double MediaPos = 0;
  TMouseAction MouseAction = TMouseAction::makNone;
  double Press = 0;  // 80-bit extended in the file
  float PenWidth = 0;
  int32_t oPX = 0, oPY = 0;
  int32_t mPX = 0, mPY = 0;
  int32_t tmpPX = 0, tmpPY = 0;

  static constexpr std::size_t kSize = 51;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TPtsInfo::ParentNum>{0},    Field<&TPtsInfo::MediaPos>{4},
                      Field<&TPtsInfo::MouseAction>{12}, Field<&TPtsInfo::Press, Extended80>{13},
                      Field<&TPtsInfo::PenWidth>{23},    Field<&TPtsInfo::oPX>{27},
                      Field<&TPtsInfo::oPY>{31},         Field<&TPtsInfo::mPX>{35},
                      Field<&TPtsInfo::mPY>{39},         Field<&TPtsInfo::tmpPX>{43},
                      Field<&TPtsInfo::tmpPY>{47}};
  }
  friend bool operator==(const TPtsInfo&, const TPtsInfo&) = default;
};
static_assert(rec::RecordIsPacked<TPtsInfo>() && TPtsInfo::kSize == 51);

// A name from a record or a list of the contents that may be joined to a
// folder: not empty, no folder separator, drive colon, control character or
// "..", and a name a file can bear (shared/uOutsideName.h). Anything else
// would reach outside the folder it is joined to, or not be a file at all.
[[nodiscard]] bool IsPlainRecordName(std::u16string_view name);

// The text of a name field (the 8-bit bytes of a short string in the code
// page) when it is a plain name; nothing when it would name a file outside
// the folder, so that no such name is ever joined to one.
[[nodiscard]] std::optional<std::u16string> PlainFileName(std::string_view bytes, int codePage);

class TDrawStorage : public TRecordStorage<TDrawInfo> {
 public:
  TDrawInfo& DrawInfo() { return Buffer(); }
  const TDrawInfo& DrawInfo() const { return Buffer(); }
};

class TPtsStorage : public TRecordStorage<TPtsInfo> {
 public:
  TPtsInfo& PtsInfo() { return Buffer(); }
  const TPtsInfo& PtsInfo() const { return Buffer(); }
};

}  // namespace veltra
