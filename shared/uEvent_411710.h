// uEvent_411710: the record stores of the 4.1.17.10 and 4.1.17.11 contents,
// which the player's loader of that format reads. One pen user only:
// "MainEvt.evt" (objects, 467 bytes), "Pts.evt" (their points, the 51-byte
// TPtsInfo), "RecHeader.evt" (timeline, 17 bytes), "RecDetail.evt" (recorded
// states, 473 bytes) and "RecPts.evt" (points of the states, 56 bytes).
//
// The object and state records are the heads of the 4.1.18 ones without the
// note's name: an object belongs to its note by NoteIndex alone. Timeline and
// point records are those of 4.1.18. Every store here is a type of its own,
// never the 4.1.18 store of the same name, so the two engines cannot mix
// their sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>

#include "shared/RecordLayout.h"
#include "shared/RecordStorage.h"
#include "shared/uEvent.h"
#include "shared/uEvent_41181.h"

namespace veltra::fmt411710 {

using fmt41181::TRecHeaderInfo;
using fmt41181::TRecPtsInfo;
using veltra::TPtsInfo;

// One object or event of the lesson, in time order. The image name holds
// the 8-bit bytes as they stand (see PlainFileName).
struct TDrawInfo {
  TDrawTool Kind = TDrawTool::ntBackground;
  TDrawTool SubKind = TDrawTool::ntBackground;
  TRecEvent RecEvent = TRecEvent::reNone;
  int32_t SubEventID = 0;  // of ntDel: the deleted object
  int32_t EventID = 0;
  double MediaPos = 0;  // -1: on the note before the recording started
  TColor NoteBColor = 0;
  int32_t NoteIndex = 0;  // of ntNoteChange: 1-based number of the new note
  int32_t NoteWidth = 0;
  int32_t NoteHeight = 0;
  TMouseAction MouseAction = TMouseAction::makNone;
  bool isTablet = false;
  TPoint osP, oeP, msP, meP, tmpsP, tmpeP;
  TGPRectF OriginRF, BoundRF;
  std::array<TPoint, 4> oRPts{};
  std::array<TPoint, 4> mRPts{};
  TColor PenColor = 0;
  int32_t PenWidth = 0;
  bool Trans = false;  // half-transparent pen
  float PrevAngle = 0;
  float Angle = 0;
  std::string ImageName;
  bool Deleted = false;
  float BGScale = 0;  // of ntZoom: the new zoom factor
  int32_t VScroll = 0;
  int32_t HScroll = 0;

  static constexpr std::size_t kSize = 467;
  static constexpr std::size_t kNameLen = 255;
  static constexpr auto Fields() {
    using namespace rec;
    using D = TDrawInfo;
    return std::tuple{Field<&D::Kind>{0},         Field<&D::SubKind>{1},
                      Field<&D::RecEvent>{2},     Field<&D::SubEventID>{3},
                      Field<&D::EventID>{7},      Field<&D::MediaPos>{11},
                      Field<&D::NoteBColor>{19},  Field<&D::NoteIndex>{23},
                      Field<&D::NoteWidth>{27},   Field<&D::NoteHeight>{31},
                      Field<&D::MouseAction>{35}, Field<&D::isTablet>{36},
                      Field<&D::osP>{37},         Field<&D::oeP>{45},
                      Field<&D::msP>{53},         Field<&D::meP>{61},
                      Field<&D::tmpsP>{69},       Field<&D::tmpeP>{77},
                      Field<&D::OriginRF>{85},    Field<&D::BoundRF>{101},
                      Field<&D::oRPts>{117},      Field<&D::mRPts>{149},
                      Field<&D::PenColor>{181},   Field<&D::PenWidth>{185},
                      Field<&D::Trans>{189},      Field<&D::PrevAngle>{190},
                      Field<&D::Angle>{194},      Field<&D::ImageName, ShortString<kNameLen>>{198},
                      Field<&D::Deleted>{454},    Field<&D::BGScale>{455},
                      Field<&D::VScroll>{459},    Field<&D::HScroll>{463}};
  }
  friend bool operator==(const TDrawInfo&, const TDrawInfo&) = default;
};
static_assert(rec::RecordIsPacked<TDrawInfo>() && TDrawInfo::kSize == 467);

// One recorded state of an object.
struct TRecDetailInfo {
  TDrawTool Kind = TDrawTool::ntBackground;
  TDrawTool SubKind = TDrawTool::ntBackground;
  TRecEvent RecEvent = TRecEvent::reNone;
  int32_t SubEventID = 0;
  int32_t EventID = 0;   // the object this state belongs to
  int32_t DetailID = 0;  // this state; its points refer to it
  double MediaPos = 0;
  TColor NoteBColor = 0;
  int32_t NoteIndex = 0;
  int32_t NoteWidth = 0;
  int32_t NoteHeight = 0;
  TMouseAction MouseAction = TMouseAction::makNone;
  bool isTablet = false;
  TPoint osP, oeP, msP, meP, tmpsP, tmpeP;
  TGPRectF OriginRF, BoundRF;
  std::array<TPoint, 4> oRPts{};
  std::array<TPoint, 4> mRPts{};
  TColor PenColor = 0;
  int32_t PenWidth = 0;
  bool Trans = false;
  float PrevAngle = 0;
  float Angle = 0;
  std::string ImageName;
  bool Deleted = false;
  float BGScale = 0;
  int32_t VScroll = 0;
  int32_t HScroll = 0;
  bool DefaultNote = false;
  bool Drawed = false;

  static constexpr std::size_t kSize = 473;
  static constexpr std::size_t kNameLen = 255;
  static constexpr auto Fields() {
    using namespace rec;
    using D = TRecDetailInfo;
    return std::tuple{Field<&D::Kind>{0},
                      Field<&D::SubKind>{1},
                      Field<&D::RecEvent>{2},
                      Field<&D::SubEventID>{3},
                      Field<&D::EventID>{7},
                      Field<&D::DetailID>{11},
                      Field<&D::MediaPos>{15},
                      Field<&D::NoteBColor>{23},
                      Field<&D::NoteIndex>{27},
                      Field<&D::NoteWidth>{31},
                      Field<&D::NoteHeight>{35},
                      Field<&D::MouseAction>{39},
                      Field<&D::isTablet>{40},
                      Field<&D::osP>{41},
                      Field<&D::oeP>{49},
                      Field<&D::msP>{57},
                      Field<&D::meP>{65},
                      Field<&D::tmpsP>{73},
                      Field<&D::tmpeP>{81},
                      Field<&D::OriginRF>{89},
                      Field<&D::BoundRF>{105},
                      Field<&D::oRPts>{121},
                      Field<&D::mRPts>{153},
                      Field<&D::PenColor>{185},
                      Field<&D::PenWidth>{189},
                      Field<&D::Trans>{193},
                      Field<&D::PrevAngle>{194},
                      Field<&D::Angle>{198},
                      Field<&D::ImageName, ShortString<kNameLen>>{202},
                      Field<&D::Deleted>{458},
                      Field<&D::BGScale>{459},
                      Field<&D::VScroll>{463},
                      Field<&D::HScroll>{467},
                      Field<&D::DefaultNote>{471},
                      Field<&D::Drawed>{472}};
  }
  friend bool operator==(const TRecDetailInfo&, const TRecDetailInfo&) = default;
};
static_assert(rec::RecordIsPacked<TRecDetailInfo>() && TRecDetailInfo::kSize == 473);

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

class TRecHeaderStorage : public TRecordStorage<TRecHeaderInfo> {
 public:
  TRecHeaderInfo& RecHeaderInfo() { return Buffer(); }
  const TRecHeaderInfo& RecHeaderInfo() const { return Buffer(); }
};

class TRecDetailStorage : public TRecordStorage<TRecDetailInfo> {
 public:
  TRecDetailInfo& RecDetailInfo() { return Buffer(); }
  const TRecDetailInfo& RecDetailInfo() const { return Buffer(); }
};

class TRecPtsStorage : public TRecordStorage<TRecPtsInfo> {
 public:
  TRecPtsInfo& RecPtsInfo() { return Buffer(); }
  const TRecPtsInfo& RecPtsInfo() const { return Buffer(); }
};

}  // namespace veltra::fmt411710
