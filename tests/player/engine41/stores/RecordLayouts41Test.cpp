// The records of the older contents formats against bytes built from the
// fixture's own layout tables: every field, each with a value no other field
// holds, must land at its offset and read back; names read only as far as
// their length byte says, whatever the file left behind them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "shared/records/RecordFixture.h"
#include "shared/uEvent_411710.h"
#include "shared/uEvent_41181.h"

namespace veltra {
namespace {

using test::RecordBuilder;

template <typename Info>
std::string Encoded(const Info& info) {
  const auto bytes = rec::EncodeRecord(info);
  return std::string(bytes.begin(), bytes.end());
}

template <typename Info>
Info Decoded(const std::string& bytes) {
  EXPECT_EQ(bytes.size(), Info::kSize);
  return rec::DecodeRecord<Info>(
      std::span<const uint8_t, Info::kSize>(reinterpret_cast<const uint8_t*>(bytes.data()), Info::kSize));
}

void ExpectFixtureLayoutPacked(const test::FixtureLayout& layout) {
  std::size_t next = 0;
  for (const auto& f : layout.Fields) {
    EXPECT_EQ(f.Offset, next) << layout.Name << "." << f.Name;
    next = f.Offset + f.Size;
  }
  EXPECT_EQ(next, layout.Size) << layout.Name;
}

// The record writes exactly the fixture's bytes (names zero-filled behind
// their text) and reads them back; with junk behind each name, as the older
// writers left it, it reads the same record.
template <typename Info>
void ExpectMatchesFixture(const Info& info, RecordBuilder fixture,
                          const std::vector<std::string>& names = {}) {
  ExpectFixtureLayoutPacked(fixture.Layout());
  ASSERT_TRUE(fixture.AllSet()) << "every field of " << fixture.Layout().Name << " needs a value";
  ASSERT_EQ(Info::kSize, fixture.Layout().Size);
  EXPECT_EQ(Encoded(info), fixture.Bytes()) << fixture.Layout().Name;
  EXPECT_EQ(Decoded<Info>(fixture.Bytes()), info) << fixture.Layout().Name;

  for (const std::string& name : names) {
    std::string text;
    if constexpr (requires { info.ImageName; })
      if (name == "ImageName") text = info.ImageName;
    if constexpr (requires { info.BGName; })
      if (name == "BGName") text = info.BGName;
    fixture.StrJunk(name, text);
  }
  if (names.empty()) return;
  EXPECT_NE(Encoded(info), fixture.Bytes()) << "the junk must differ from the zero fill";
  EXPECT_EQ(Decoded<Info>(fixture.Bytes()), info) << fixture.Layout().Name << " with junk behind its names";
}

// The state and object records share their fields' names; one set of values
// serves every layout of a family.
struct Values {
  RecordBuilder& fx;
  void Point(TPoint& p, const std::string& n, int x, int y) {
    p = {x, y};
    fx.Int(n + ".X", x).Int(n + ".Y", y);
  }
  void Rect(TGPRectF& r, const std::string& n, float x, float y, float w, float h) {
    r = {x, y, w, h};
    fx.Float(n + ".X", x).Float(n + ".Y", y).Float(n + ".Width", w).Float(n + ".Height", h);
  }
  void Corners(std::array<TPoint, 4>& c, const std::string& n, int base) {
    for (int i = 0; i < 4; ++i) Point(c[i], n + "[" + std::to_string(i) + "]", base + i, -base - 10 * i);
  }
};

// The fields that the objects of both formats and the states of both
// formats have in common (all but DetailID, DefaultNote, Drawed and BGName).
template <typename Info>
void FillShared(Info& i, RecordBuilder& fx) {
  Values v{fx};
  i.Kind = TDrawTool::ntEArrow;
  i.SubKind = TDrawTool::ntRotate;
  i.RecEvent = TRecEvent::reResize;
  i.SubEventID = -5;
  i.EventID = 0x01020304;
  i.MediaPos = 3600.25;
  i.NoteBColor = 0x00493A1E;
  i.NoteIndex = 7;
  i.NoteWidth = 1024;
  i.NoteHeight = 768;
  i.MouseAction = TMouseAction::makMove;
  i.isTablet = true;
  fx.Int("Kind", 10).Int("SubKind", 21).Int("RecEvent", 2).Int("SubEventID", -5).Int("EventID", 0x01020304);
  fx.Double("MediaPos", 3600.25).Int("NoteBColor", 0x00493A1E).Int("NoteIndex", 7).Int("NoteWidth", 1024);
  fx.Int("NoteHeight", 768).Int("MouseAction", 2).Int("isTablet", 1);
  v.Point(i.osP, "osP", 1, 2);
  v.Point(i.oeP, "oeP", -3, 4);
  v.Point(i.msP, "msP", 5, -6);
  v.Point(i.meP, "meP", 0x7FFFFFFF, 8);
  v.Point(i.tmpsP, "tmpsP", 9, 10);
  v.Point(i.tmpeP, "tmpeP", -11, -12);
  v.Rect(i.OriginRF, "OriginRF", 1.5f, 2.5f, 3.5f, 4.5f);
  v.Rect(i.BoundRF, "BoundRF", -1.0f, -2.0f, 30.0f, 40.0f);
  v.Corners(i.oRPts, "oRPts", 100);
  v.Corners(i.mRPts, "mRPts", 300);
  i.PenColor = 0x000000FF;
  i.PenWidth = 12;
  i.Trans = true;
  i.PrevAngle = 10.0f;
  i.Angle = -20.0f;
  i.ImageName = "image 1.bmp";
  i.Deleted = true;
  i.BGScale = 1.5f;
  i.VScroll = -13;
  i.HScroll = 14;
  fx.Int("PenColor", 0xFF)
      .Int("PenWidth", 12)
      .Int("Trans", 1)
      .Float("PrevAngle", 10.0f)
      .Float("Angle", -20.0f);
  fx.Str("ImageName", "image 1.bmp").Int("Deleted", 1).Float("BGScale", 1.5f).Int("VScroll", -13);
  fx.Int("HScroll", 14);
}

template <typename Info>
void FillState(Info& i, RecordBuilder& fx) {
  FillShared(i, fx);
  i.DetailID = 0x0A0B0C0D;
  i.DefaultNote = true;
  i.Drawed = false;
  fx.Int("DetailID", 0x0A0B0C0D).Int("DefaultNote", 1).Int("Drawed", 0);
}

TEST(RecordLayout41, TimelineEntryPutsEveryFieldAtItsOffset) {
  fmt41181::TRecHeaderInfo info;
  info.EventID = -2;
  info.MainID = 0x11223344;
  info.Drawed = true;
  info.MediaPos = -1.0;
  RecordBuilder fx(test::RecHeaderLayout());
  fx.Int("EventID", -2).Int("MainID", 0x11223344).Int("Drawed", 1).Double("MediaPos", -1.0);
  ExpectMatchesFixture(info, fx);
}

TEST(RecordLayout41, StatePutsEveryFieldAtItsOffsetInBothFormats) {
  fmt41181::TRecDetailInfo full;
  RecordBuilder fullFx(test::RecDetailLayout(true));
  FillState(full, fullFx);
  full.BGName = "250314093015123.jpg";
  fullFx.Str("BGName", "250314093015123.jpg");
  ExpectMatchesFixture(full, fullFx, {"ImageName", "BGName"});

  fmt411710::TRecDetailInfo head;
  RecordBuilder headFx(test::RecDetailLayout(false));
  FillState(head, headFx);
  ExpectMatchesFixture(head, headFx, {"ImageName"});

  // The shorter state is the longer one without the note's name.
  EXPECT_EQ(Encoded(head), Encoded(full).substr(0, 473));
}

TEST(RecordLayout41, ObjectOfEachFormatPutsEveryFieldAtItsOffset) {
  fmt411710::TDrawInfo head;
  RecordBuilder headFx(test::DrawLayout411710());
  FillShared(head, headFx);
  ExpectMatchesFixture(head, headFx, {"ImageName"});

  fmt41181::TDrawInfo full;
  RecordBuilder fullFx(test::DrawLayout());
  FillShared(full, fullFx);
  full.BGName = "note 2.jpg";
  fullFx.Str("BGName", "note 2.jpg");
  ExpectMatchesFixture(full, fullFx, {"ImageName", "BGName"});
  EXPECT_EQ(Encoded(head), Encoded(full).substr(0, 467));
}

TEST(RecordLayout41, StrokePointPutsEveryFieldAtItsOffset) {
  fmt41181::TRecPtsInfo info;
  info.ParentNum = 42;
  info.DetailParentNum = -43;
  info.MediaPos = 12.345;
  info.MouseAction = TMouseAction::makUp;
  info.Press = 2.5;
  info.PenWidth = 6.25f;
  info.oPX = -1;
  info.oPY = 2;
  info.mPX = -3;
  info.mPY = 4;
  info.tmpPX = -5;
  info.tmpPY = 6;
  info.Drawed = true;
  RecordBuilder fx(test::RecPtsLayout());
  fx.Int("ParentNum", 42).Int("DetailParentNum", -43).Double("MediaPos", 12.345).Int("MouseAction", 3);
  fx.Raw("Press", test::Extended(0xA000000000000000, 0x4000)).Float("PenWidth", 6.25f);  // 1.25 * 2^1
  fx.Int("oPX", -1).Int("oPY", 2).Int("mPX", -3).Int("mPY", 4).Int("tmpPX", -5).Int("tmpPY", 6);
  fx.Int("Drawed", 1);
  ExpectMatchesFixture(info, fx);
}

// Pressures as a tablet writes them, each laid out by hand.
TEST(RecordLayout41, StrokePointPressureReadsTheExtendedValue) {
  struct Case {
    uint64_t Mantissa;
    uint16_t SignExp;
    double Value;
  };
  const Case cases[] = {
      {0x8000000000000000, 0x3FFF, 1.0},   {0xC000000000000000, 0xC000, -3.0},
      {0x8000000000000000, 0x3FFD, 0.25},  {0, 0, 0.0},
      {0xFF00000000000000, 0x4006, 255.0},  // 1.9921875 * 2^7
  };
  for (const Case& c : cases) {
    RecordBuilder fx(test::RecPtsLayout());
    fx.Raw("Press", test::Extended(c.Mantissa, c.SignExp)).Int("ParentNum", 1);
    const auto p = Decoded<fmt41181::TRecPtsInfo>(fx.Bytes());
    EXPECT_EQ(p.Press, c.Value) << std::hex << c.Mantissa << " " << c.SignExp;
    EXPECT_EQ(p.ParentNum, 1);
    EXPECT_EQ(Encoded(p), fx.Bytes());
  }
}

// A name of full length fills its field to the byte before the next field;
// a NUL or a separator inside the text is kept as text (the name checks
// judge it), and the byte behind the name is never taken for it.
TEST(RecordLayout41, NamesEndAtTheirLengthAndTheirField) {
  const std::string longest(255, 'n');
  RecordBuilder fx(test::RecDetailLayout(true));
  fx.Str("ImageName", longest).Int("Deleted", 1).Str("BGName", longest).Int("Drawed", 1);
  auto d = Decoded<fmt41181::TRecDetailInfo>(fx.Bytes());
  EXPECT_EQ(d.ImageName, longest);
  EXPECT_EQ(d.BGName, longest);
  EXPECT_TRUE(d.Deleted);
  EXPECT_TRUE(d.Drawed);

  RecordBuilder odd(test::DrawLayout411710());
  odd.StrJunk("ImageName", std::string("a\0/b", 4)).Int("Deleted", 0);
  const auto o = Decoded<fmt411710::TDrawInfo>(odd.Bytes());
  EXPECT_EQ(o.ImageName, std::string("a\0/b", 4));
  EXPECT_FALSE(o.Deleted);

  RecordBuilder empty(test::DrawLayout());
  empty.StrJunk("BGName", "").StrJunk("ImageName", "");
  const auto e = Decoded<fmt41181::TDrawInfo>(empty.Bytes());
  EXPECT_EQ(e.BGName, "");
  EXPECT_EQ(e.ImageName, "");
}

// Bytes a damaged file may hold: flags other than 0 and 1 read as set and
// are written back as 1; kinds outside the named ones are kept for the
// loader to judge.
TEST(RecordLayout41, DamagedFlagsAndKindsStayInTheirFields) {
  RecordBuilder fx(test::RecDetailLayout(false));
  fx.Int("Kind", 200).Int("SubKind", 29).Int("RecEvent", 4).Int("MouseAction", 9);
  fx.Int("DefaultNote", 2).Int("Drawed", 255).Int("Deleted", 0x80).Int("isTablet", 7).Int("Trans", 3);
  const auto d = Decoded<fmt411710::TRecDetailInfo>(fx.Bytes());
  EXPECT_EQ(static_cast<int>(d.Kind), 200);
  EXPECT_EQ(static_cast<int>(d.SubKind), 29);
  EXPECT_EQ(static_cast<int>(d.RecEvent), 4);
  EXPECT_EQ(static_cast<int>(d.MouseAction), 9);
  EXPECT_TRUE(d.DefaultNote && d.Drawed && d.Deleted && d.isTablet && d.Trans);
  const std::string again = Encoded(d);
  for (std::size_t at : {40u, 193u, 458u, 471u, 472u}) EXPECT_EQ(again[at], 1) << at;
}

}  // namespace
}  // namespace veltra
