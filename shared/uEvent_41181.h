// uEvent_41181: the record stores of the 4.1.18 and 4.2 contents, which the
// player's loader of that format reads: per pen user the objects
// ("MainEvt.evt", the 723-byte TDrawInfo of uEvent.h), their points
// ("Pts.evt", TPtsInfo), the timeline ("RecHeader.evt", 17 bytes), the
// recorded states of the objects ("RecDetail.evt", 729 bytes) and the points
// of the states ("RecPts.evt", 56 bytes). Users 1..3 add "_User1".."_User3"
// before the extension.
//
// The 4.1.17 contents use stores of the same names over partly shorter
// records (uEvent_411710.h); the two sets live in their own namespaces and
// are distinct types, so that neither engine can be handed the other's.
//
// The stores take every value as it stands; the loaders judge them. A name
// reaches a folder only through PlainFileName.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/RecordLayout.h"
#include "shared/RecordStorage.h"
#include "shared/uEvent.h"

namespace veltra::fmt41181 {

using veltra::TDrawInfo;
using veltra::TPtsInfo;

// One entry of the recorded timeline, in time order.
struct TRecHeaderInfo {
  int32_t EventID = 0;  // number of the entry
  int32_t MainID = 0;   // EventID of the object whose event this entry plays
  bool Drawed = false;  // written False; the players keep their own marks
  double MediaPos = 0;

  static constexpr std::size_t kSize = 17;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TRecHeaderInfo::EventID>{0}, Field<&TRecHeaderInfo::MainID>{4},
                      Field<&TRecHeaderInfo::Drawed>{8}, Field<&TRecHeaderInfo::MediaPos>{9}};
  }
  friend bool operator==(const TRecHeaderInfo&, const TRecHeaderInfo&) = default;
};
static_assert(rec::RecordIsPacked<TRecHeaderInfo>() && TRecHeaderInfo::kSize == 17);

// One recorded state of an object: its geometry and style after the event
// that produced it. The short strings hold the 8-bit bytes as they stand
// (see PlainFileName).
struct TRecDetailInfo {
  TDrawTool Kind = TDrawTool::ntBackground;
  TDrawTool SubKind = TDrawTool::ntBackground;  // the action that made this state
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
  bool Trans = false;  // half-transparent pen
  float PrevAngle = 0;
  float Angle = 0;  // degrees about the centre of BoundRF
  std::string ImageName;
  bool Deleted = false;
  float BGScale = 0;
  int32_t VScroll = 0;
  int32_t HScroll = 0;
  bool DefaultNote = false;
  bool Drawed = false;
  std::string BGName;  // the note image the object lies on

  static constexpr std::size_t kSize = 729;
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
                      Field<&D::Drawed>{472},
                      Field<&D::BGName, ShortString<kNameLen>>{473}};
  }
  friend bool operator==(const TRecDetailInfo&, const TRecDetailInfo&) = default;
};
static_assert(rec::RecordIsPacked<TRecDetailInfo>() && TRecDetailInfo::kSize == 729);

// One point of a recorded pen or brush stroke state.
struct TRecPtsInfo {
  int32_t ParentNum = 0;
  int32_t DetailParentNum = 0;  // DetailID of the state the point belongs to
  double MediaPos = 0;
  TMouseAction MouseAction = TMouseAction::makNone;
  double Press = 0;  // tablet pen width; 80-bit extended in the file
  float PenWidth = 0;
  int32_t oPX = 0, oPY = 0;
  int32_t mPX = 0, mPY = 0;  // the point in note coordinates
  int32_t tmpPX = 0, tmpPY = 0;
  bool Drawed = false;

  static constexpr std::size_t kSize = 56;
  static constexpr auto Fields() {
    using namespace rec;
    using P = TRecPtsInfo;
    return std::tuple{Field<&P::ParentNum>{0},
                      Field<&P::DetailParentNum>{4},
                      Field<&P::MediaPos>{8},
                      Field<&P::MouseAction>{16},
                      Field<&P::Press, Extended80>{17},
                      Field<&P::PenWidth>{27},
                      Field<&P::oPX>{31},
                      Field<&P::oPY>{35},
                      Field<&P::mPX>{39},
                      Field<&P::mPY>{43},
                      Field<&P::tmpPX>{47},
                      Field<&P::tmpPY>{51},
                      Field<&P::Drawed>{55}};
  }
  friend bool operator==(const TRecPtsInfo&, const TRecPtsInfo&) = default;
};
static_assert(rec::RecordIsPacked<TRecPtsInfo>() && TRecPtsInfo::kSize == 56);

// The five record files of a pen user: user 0's carry the plain name, users
// 1..3 add "_User1".."_User3" before the extension. There are no others.
enum class TRecordFile : uint8_t { MainEvt, Pts, RecHeader, RecDetail, RecPts };
constexpr int kPenUserCount = 4;

[[nodiscard]] inline std::u16string RecordFileName(TRecordFile file, int user) {
  static constexpr std::array<std::u16string_view, 5> kBase = {u"MainEvt", u"Pts", u"RecHeader", u"RecDetail",
                                                               u"RecPts"};
  if (user < 0 || user >= kPenUserCount) throw std::out_of_range("no such pen user");
  std::u16string name(kBase[static_cast<std::size_t>(file)]);
  if (user >= 1) name += u"_User" + std::u16string(1, static_cast<char16_t>(u'0' + user));
  return name + u".evt";
}

// The object and point stores of this format are the shared ones.
using TDrawStorage = veltra::TDrawStorage;
using TPtsStorage = veltra::TPtsStorage;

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

}  // namespace veltra::fmt41181
