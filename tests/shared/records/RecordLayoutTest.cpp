// Every record layout against bytes built from the fixture's own tables: each
// field of a record with distinct values must land at its documented offset,
// and those bytes must read back into the same record.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

#include "RecordFixture.h"
#include "shared/uEvent.h"
#include "shared/uEvent_43.h"

namespace veltra {
namespace {

using test::RecordBuilder;

// Copies the encoded bytes into a std::string so that they compare directly with
// RecordBuilder::Bytes() and can be cut with substr.
template <typename Info>
std::string Encoded(const Info& info) {
  const auto bytes = rec::EncodeRecord(info);
  return std::string(bytes.begin(), bytes.end());
}

// The span takes its length from Info::kSize, not from the string, so the caller must pass at
// least that many bytes. The size check is an EXPECT because gtest's ASSERT macros need a function
// returning void; it reports a mismatch but does not stop the decode.
template <typename Info>
Info Decoded(const std::string& bytes) {
  EXPECT_EQ(bytes.size(), Info::kSize);
  return rec::DecodeRecord<Info>(
      std::span<const uint8_t, Info::kSize>(reinterpret_cast<const uint8_t*>(bytes.data()), Info::kSize));
}

// The fixture layout must itself be sound: fields in order, no gap, no
// overlap, ending at the record size.
void ExpectFixtureLayoutPacked(const test::FixtureLayout& layout) {
  // The offset where the next field must begin. In EMLayout(21), MediaPos at 0 with 4 bytes gives
  // 4, Kind gives 5, and NoteName at 18 with 22 bytes ends at 40, the record size.
  std::size_t next = 0;
  for (const auto& f : layout.Fields) {
    EXPECT_EQ(f.Offset, next) << layout.Name << "." << f.Name;
    // Restarts from the field's own offset, so one misplaced field does not make all the later
    // ones fail too.
    next = f.Offset + f.Size;
  }
  EXPECT_EQ(next, layout.Size) << layout.Name;
}

// Checks the two directions separately against the fixture bytes, not against each other, so
// matching mistakes in the encoder and decoder still show. Info needs an equality operator, and
// the values must survive the round trip exactly.
template <typename Info>
void ExpectMatchesFixture(const Info& info, const RecordBuilder& fixture) {
  ExpectFixtureLayoutPacked(fixture.Layout());
  // A field left out of the fixture stays zero there and could match a zero in the encoded record
  // without being tested.
  ASSERT_TRUE(fixture.AllSet()) << "every field of " << fixture.Layout().Name << " needs a value";
  // Fatal, because Decoded below reads Info::kSize bytes from the fixture's string.
  ASSERT_EQ(Info::kSize, fixture.Layout().Size);
  EXPECT_EQ(Encoded(info), fixture.Bytes());
  EXPECT_EQ(Decoded<Info>(fixture.Bytes()), info);
}

// The fixture gives Kind as a plain number, so renumbering the enumeration fails here instead of
// silently changing the stored byte. VScroll and HScroll together must appear as 02 01 04 03 from
// offset 13, which shows both a wrong byte order and an exchange of the two.
TEST(RecordLayout, EMInfoPutsEveryFieldAtItsOffset) {
  TEMInfo info;
  info.MediaPos = 12.5f;
  info.Kind = TEventKind::ekSmartFigure;
  info.StrData = 0xFFFF;
  info.EventID = 0x1234;
  info.Scale = 1.25f;
  info.VScroll = 0x0102;
  info.HScroll = 0x0304;
  info.TouchIndex = 9;
  info.NoteName = "240101120000123";
  RecordBuilder fx(test::EMLayout(21));
  fx.Float("MediaPos", 12.5f)
      .Int("Kind", 32)
      .Int("StrData", 0xFFFF)
      .Int("EventID", 0x1234)
      .Float("Scale", 1.25f);
  fx.Int("VScroll", 0x0102).Int("HScroll", 0x0304).Int("TouchIndex", 9).Str("NoteName", "240101120000123");
  ExpectMatchesFixture(info, fx);
}

// Differs from TEMInfo only in the length of the name. Seventeen characters fill the field: the
// length byte is at 18, the text runs from 19 to 35, and the record ends at 36.
TEST(RecordLayout, EMInfo432HasTheShortName) {
  TEMInfo432 info;
  info.MediaPos = -1.0f;
  info.Kind = TEventKind::ekNoteChange;
  info.StrData = 7;
  info.EventID = 0xBEEF;
  info.Scale = 2.0f;
  info.VScroll = 5;
  info.HScroll = 6;
  info.TouchIndex = 3;
  info.NoteName = std::string(17, 'n');
  RecordBuilder fx(test::EMLayout(17));
  fx.Float("MediaPos", -1.0f).Int("Kind", 1).Int("StrData", 7).Int("EventID", 0xBEEF).Float("Scale", 2.0f);
  fx.Int("VScroll", 5).Int("HScroll", 6).Int("TouchIndex", 3).Str("NoteName", std::string(17, 'n'));
  ExpectMatchesFixture(info, fx);
}

// The extremes pin down signedness: a height of 65535 would come back as -1 from a signed 16-bit
// read, while PenWidth is signed and stores -7 as F9 FF.
TEST(RecordLayout, EDInfoPutsEveryFieldAtItsOffset) {
  TEDInfo info;
  info.EventID = 0x0A0B;
  info.osP = {-1, 2};
  info.oeP = {100000, -3};
  info.msP = {5, 6};
  info.meP = {7, 0x7FFFFFFF};
  info.OriginRF = {-10, 20, 300, 65535};
  info.BoundRF = {11, 12, 13, 14};
  info.PenColor = 0x00FF8040;
  info.PenWidth = -7;
  info.Angle = 45.5f;
  info.Deleted = true;
  // A number in one byte, not a Boolean: a codec that reduced it to 0 or 1 would lose the 127.
  info.Transparent = 127;
  info.NoteWidth = 1920;
  info.NoteHeight = 1080;
  info.isTablet = true;
  RecordBuilder fx(test::EDLayout());
  fx.Int("EventID", 0x0A0B).Int("osP.X", -1).Int("osP.Y", 2).Int("oeP.X", 100000).Int("oeP.Y", -3);
  fx.Int("msP.X", 5).Int("msP.Y", 6).Int("meP.X", 7).Int("meP.Y", 0x7FFFFFFF);
  fx.Int("OriginRF.X", -10).Int("OriginRF.Y", 20).Int("OriginRF.Width", 300).Int("OriginRF.Height", 65535);
  fx.Int("BoundRF.X", 11).Int("BoundRF.Y", 12).Int("BoundRF.Width", 13).Int("BoundRF.Height", 14);
  fx.Int("PenColor", 0x00FF8040).Int("PenWidth", -7).Float("Angle", 45.5f).Int("Deleted", 1);
  fx.Int("Transparent", 127).Int("NoteWidth", 1920).Int("NoteHeight", 1080).Int("isTablet", 1);
  ExpectMatchesFixture(info, fx);
}

TEST(RecordLayout, EDSubInfoPutsEveryFieldAtItsOffset) {
  TEDSubInfo info;
  info.EventID = 21;
  info.EraseID = 0x0102;
  info.BoundRF = {-4, 5, 6, 7};
  info.Angle = -90.0f;
  info.Size = 30;
  RecordBuilder fx(test::EDSubLayout());
  fx.Int("EventID", 21).Int("EraseID", 0x0102).Int("BoundRF.X", -4).Int("BoundRF.Y", 5);
  fx.Int("BoundRF.Width", 6).Int("BoundRF.Height", 7).Float("Angle", -90.0f).Int("Size", 30);
  ExpectMatchesFixture(info, fx);
}

// MediaPos follows a one-byte field and so starts at the odd offset 3; padding to a four-byte
// boundary would break the layout. 0.01f is not exact in binary, but both sides start from the
// same float and so have the same bits.
TEST(RecordLayout, ErasePointsInfoPutsEveryFieldAtItsOffset) {
  TErasePointsInfo info;
  info.EventID = 0x0304;
  info.MouseAction = TMouseBtn::mobUp;
  info.MediaPos = 0.01f;
  info.oP = {-640, 480};
  RecordBuilder fx(test::ErasePointsLayout());
  fx.Int("EventID", 0x0304).Int("MouseAction", 3).Float("MediaPos", 0.01f).Int("oP.X", -640).Int("oP.Y", 480);
  ExpectMatchesFixture(info, fx);
}

// Here MediaPos comes before MouseAction, the reverse of TErasePointsInfo, so the two layouts
// cannot share a common prefix.
TEST(RecordLayout, FreePenInfoPutsEveryFieldAtItsOffset) {
  TFreePenInfo info;
  info.EventID = 0x0506;
  info.MediaPos = 3.75f;
  info.MouseAction = TMouseBtn::mobMove;
  info.Press = 0.5f;
  info.oP = {1, -2};
  info.mP = {300, 400};
  RecordBuilder fx(test::FreePenLayout());
  fx.Int("EventID", 0x0506).Float("MediaPos", 3.75f).Int("MouseAction", 2).Float("Press", 0.5f);
  fx.Int("oP.X", 1).Int("oP.Y", -2).Int("mP.X", 300).Int("mP.Y", 400);
  ExpectMatchesFixture(info, fx);
}

// The rectangle and the two points hold the magnitudes 9 to 16 in order, so exchanged coordinates
// are visible in a failure.
TEST(RecordLayout, ModifyEventInfoPutsEveryFieldAtItsOffset) {
  TModifyEventInfo info;
  info.MediaPos = 61.5f;
  info.DetailID = 0x0708;
  info.Kind = TEventKind::ekFillEllipse;
  info.BoundRF = {9, -10, 11, 12};
  info.msP = {13, 14};
  info.meP = {-15, 16};
  info.StrData = 2;
  info.Angle = 270.0f;
  info.TouchIndex = 4;
  RecordBuilder fx(test::ModifyEventLayout());
  fx.Float("MediaPos", 61.5f).Int("DetailID", 0x0708).Int("Kind", 9);
  fx.Int("BoundRF.X", 9).Int("BoundRF.Y", -10).Int("BoundRF.Width", 11).Int("BoundRF.Height", 12);
  fx.Int("msP.X", 13).Int("msP.Y", 14).Int("meP.X", -15).Int("meP.Y", 16);
  fx.Int("StrData", 2).Float("Angle", 270.0f).Int("TouchIndex", 4);
  ExpectMatchesFixture(info, fx);
}

// Unlike the smaller records, this one keeps MediaPos as an 8-byte double, its rectangles as four
// floats, and its scroll positions as signed 32-bit values, hence the -1 in VScroll.
TEST(RecordLayout, DrawInfoPutsEveryFieldAtItsOffset) {
  TDrawInfo info;
  info.Kind = TDrawTool::ntPaste;
  info.SubKind = TDrawTool::ntNoteChange;
  info.RecEvent = TRecEvent::reRotate;
  info.SubEventID = -5;
  info.EventID = 77;
  info.MediaPos = 3600.25;
  info.NoteBColor = 0x00123456;
  info.NoteIndex = 3;
  info.NoteWidth = 1024;
  info.NoteHeight = 768;
  info.MouseAction = TMouseAction::makUp;
  info.isTablet = true;
  info.osP = {1, 2};
  info.oeP = {3, 4};
  info.msP = {5, 6};
  info.meP = {7, 8};
  info.tmpsP = {9, 10};
  info.tmpeP = {-11, -12};
  info.OriginRF = {1.5f, 2.5f, 3.5f, 4.5f};
  info.BoundRF = {-1.0f, -2.0f, 30.0f, 40.0f};
  RecordBuilder fx(test::DrawLayout());
  // Sets the record and the fixture together, with a different value for every coordinate. For i =
  // 2, oRPts[2] is (102, -202) at offset 133 and mRPts[2] is (302, 402) at offset 165, so swapped
  // corners or arrays cannot pass.
  for (int i = 0; i < 4; ++i) {
    const std::string o = "oRPts[" + std::to_string(i) + "]", m = "mRPts[" + std::to_string(i) + "]";
    info.oRPts[i] = {100 + i, -200 - i};
    info.mRPts[i] = {300 + i, 400 + i};
    fx.Int(o + ".X", 100 + i).Int(o + ".Y", -200 - i).Int(m + ".X", 300 + i).Int(m + ".Y", 400 + i);
  }
  info.PenColor = 0x000000FF;
  info.PenWidth = 12;
  info.Trans = true;
  info.PrevAngle = 10.0f;
  info.Angle = 20.0f;
  info.ImageName = "C:\\Pictures\\board.png";
  info.Deleted = true;
  info.BGScale = 1.5f;
  info.VScroll = -1;
  info.HScroll = 2;
  // 255 is the largest length one byte can state, and the text then reaches the last byte of the
  // 723-byte record.
  info.BGName = std::string(255, 'x');  // a full-length name
  fx.Int("Kind", 28).Int("SubKind", 22).Int("RecEvent", 3).Int("SubEventID", -5).Int("EventID", 77);
  fx.Double("MediaPos", 3600.25).Int("NoteBColor", 0x00123456).Int("NoteIndex", 3).Int("NoteWidth", 1024);
  fx.Int("NoteHeight", 768).Int("MouseAction", 3).Int("isTablet", 1);
  fx.Int("osP.X", 1).Int("osP.Y", 2).Int("oeP.X", 3).Int("oeP.Y", 4).Int("msP.X", 5).Int("msP.Y", 6);
  fx.Int("meP.X", 7)
      .Int("meP.Y", 8)
      .Int("tmpsP.X", 9)
      .Int("tmpsP.Y", 10)
      .Int("tmpeP.X", -11)
      .Int("tmpeP.Y", -12);
  fx.Float("OriginRF.X", 1.5f)
      .Float("OriginRF.Y", 2.5f)
      .Float("OriginRF.Width", 3.5f)
      .Float("OriginRF.Height", 4.5f);
  fx.Float("BoundRF.X", -1.0f)
      .Float("BoundRF.Y", -2.0f)
      .Float("BoundRF.Width", 30.0f)
      .Float("BoundRF.Height", 40.0f);
  fx.Int("PenColor", 0xFF).Int("PenWidth", 12).Int("Trans", 1);
  fx.Float("PrevAngle", 10.0f)
      .Float("Angle", 20.0f)
      .Str("ImageName", "C:\\Pictures\\board.png")
      .Int("Deleted", 1);
  fx.Float("BGScale", 1.5f).Int("VScroll", -1).Int("HScroll", 2).Str("BGName", std::string(255, 'x'));
  ExpectMatchesFixture(info, fx);
}

TEST(RecordLayout, PtsInfoPutsEveryFieldAtItsOffset) {
  TPtsInfo info;
  info.ParentNum = 42;
  info.MediaPos = 12.345;
  info.MouseAction = TMouseAction::makDown;
  info.Press = 0.75;
  info.PenWidth = 2.5f;
  info.oPX = -1;
  info.oPY = 2;
  info.mPX = -3;
  info.mPY = 4;
  info.tmpPX = -5;
  info.tmpPY = 6;
  RecordBuilder fx(test::PtsLayout());
  fx.Int("ParentNum", 42).Double("MediaPos", 12.345).Int("MouseAction", 1);
  // Press is stored as an 80-bit extended float. The exponent 0x3FFE less the bias 16383 is -1,
  // and the top mantissa byte C0 stands for 1.5, giving 1.5 / 2 = 0.75. The explicit length 10 is
  // needed because the literal begins with zero bytes, where a plain C string would end.
  fx.Raw("Press", std::string("\x00\x00\x00\x00\x00\x00\x00\xC0\xFE\x3F", 10)).Float("PenWidth", 2.5f);
  fx.Int("oPX", -1).Int("oPY", 2).Int("mPX", -3).Int("mPY", 4).Int("tmpPX", -5).Int("tmpPY", 6);
  ExpectMatchesFixture(info, fx);
}

// Bytes a damaged file may hold: out-of-range enumerations, Booleans other
// than 0 and 1, a length byte beyond the field.
TEST(RecordLayout, DamagedFieldsReadWithoutLeavingTheirField) {
  // The length byte claims 250 characters in a field of 21, so the decoder must cut the name to
  // the field. Only the fields under test are set; the others stay zero, which is why this does
  // not go through ExpectMatchesFixture.
  RecordBuilder fx(test::EMLayout(21));
  fx.Int("Kind", 200).Str("NoteName", std::string(21, 'a'), 250).Int("TouchIndex", 99);
  const TEMInfo em = Decoded<TEMInfo>(fx.Bytes());
  EXPECT_EQ(static_cast<int>(em.Kind), 200);  // kept; the loaders judge it
  EXPECT_EQ(em.NoteName, std::string(21, 'a'));
  EXPECT_EQ(em.TouchIndex, 99);

  RecordBuilder ed(test::EDLayout());
  ed.Int("Deleted", 2).Int("isTablet", 255);
  const TEDInfo info = Decoded<TEDInfo>(ed.Bytes());
  EXPECT_TRUE(info.Deleted);
  EXPECT_TRUE(info.isTablet);
  // Writing the record again turns 2 and 255 into 1, so a damaged record need not come back byte
  // for byte. Offsets 68 and 74 are Deleted and isTablet.
  const std::string again = Encoded(info);
  EXPECT_EQ(again[68], 1);
  EXPECT_EQ(again[74], 1);
}

// A short name is written with zeros after it, whatever the field held.
TEST(RecordLayout, ShortStringIsZeroFilledAfterTheText) {
  TEMInfo info;
  info.NoteName = "ab";
  const std::string bytes = Encoded(info);
  // The literal is split because a and b are hex digits and would otherwise be read as part of the
  // \x02 escape.
  EXPECT_EQ(bytes.substr(18, 3), std::string("\x02"
                                             "ab"));
  // The text ends at 18 + 1 + 2 = 21, leaving 19 of the 40 bytes. Taking the rest without a count
  // also checks that the record ends there.
  EXPECT_EQ(bytes.substr(21), std::string(19, '\0'));
}

}  // namespace
}  // namespace veltra
