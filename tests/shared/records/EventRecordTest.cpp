// Event objects to their records and back: every field lands in the record
// field of the same name (checked on the bytes, so two swapped fields cannot
// pass), and what exists only in memory stays out of the files.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "RecordFixture.h"
#include "shared/uEvent_43.h"

namespace veltra {
namespace {

// Encodes a record into a string, so it can be compared whole with the bytes a RecordBuilder lays
// out.
template <typename Info>
std::string Bytes(const Info& info) {
  const auto b = rec::EncodeRecord(info);
  return std::string(b.begin(), b.end());
}

// Decodes one record from the front of the text. The span has the fixed length kSize and nothing
// checks the string, so the caller has to pass at least that many bytes.
template <typename Info>
Info Read(const std::string& bytes) {
  return rec::DecodeRecord<Info>(
      std::span<const uint8_t, Info::kSize>(reinterpret_cast<const uint8_t*>(bytes.data()), Info::kSize));
}

TEST(EventRecord, DetailCarriesEveryStoredField) {
  TEventDetail d;
  d.EventID = 12;
  // The points count from 1 to 8 and the two rectangles from 9 to 16, so swapping any two
  // coordinates changes the bytes.
  d.osP = {1, 2};
  d.oeP = {3, 4};
  d.msP = {5, 6};
  d.meP = {7, 8};
  d.OriginRF = {9, 10, 11, 12};
  d.BoundRF = {13, 14, 15, 16};
  d.PenColor = 0x0000FF00;
  d.PenWidth = 17;
  d.Angle = 18.5f;
  d.Deleted = true;
  d.Transparent = 127;
  d.NoteWidth = 800;
  d.NoteHeight = 600;
  d.isTablet = true;
  // The expected bytes are built by field name from a separate layout, not by the code under test.
  test::RecordBuilder fx(test::EDLayout());
  fx.Int("EventID", 12).Int("osP.X", 1).Int("osP.Y", 2).Int("oeP.X", 3).Int("oeP.Y", 4);
  fx.Int("msP.X", 5).Int("msP.Y", 6).Int("meP.X", 7).Int("meP.Y", 8);
  fx.Int("OriginRF.X", 9).Int("OriginRF.Y", 10).Int("OriginRF.Width", 11).Int("OriginRF.Height", 12);
  fx.Int("BoundRF.X", 13).Int("BoundRF.Y", 14).Int("BoundRF.Width", 15).Int("BoundRF.Height", 16);
  fx.Int("PenColor", 0x0000FF00).Int("PenWidth", 17).Float("Angle", 18.5f).Int("Deleted", 1);
  fx.Int("Transparent", 127).Int("NoteWidth", 800).Int("NoteHeight", 600).Int("isTablet", 1);
  // Each direction is checked against the fixture by itself. A plain round trip would pass even if
  // ToInfo and FromInfo swapped the same two fields.
  EXPECT_EQ(Bytes(ToInfo(d)), fx.Bytes());
  EXPECT_EQ(FromInfo(Read<TEDInfo>(fx.Bytes())), d);

  // The rotated frame is memory only.
  TEventDetail rotated = d;
  // Only mRPts changes, and the record has to keep exactly the same bytes; the points are
  // therefore lost on saving.
  rotated.mRPts[2] = {100.0f, 200.0f};
  EXPECT_EQ(Bytes(ToInfo(rotated)), fx.Bytes());
}

TEST(EventRecord, SmallRecordsCarryEveryField) {
  // The braces fill the members in the order they are declared, while the builder goes by name, so
  // reordering the members of such a struct shows up here. The negative coordinate checks that the
  // sign survives.
  const TEventDetailSub sub{4, 9, {1, -2, 3, 4}, 30.0f, 20};
  test::RecordBuilder s(test::EDSubLayout());
  s.Int("EventID", 4).Int("EraseID", 9).Int("BoundRF.X", 1).Int("BoundRF.Y", -2).Int("BoundRF.Width", 3);
  s.Int("BoundRF.Height", 4).Float("Angle", 30.0f).Int("Size", 20);
  EXPECT_EQ(Bytes(ToInfo(sub)), s.Bytes());
  EXPECT_EQ(FromInfo(Read<TEDSubInfo>(s.Bytes())), sub);

  const TErasePoints erase{5, TMouseBtn::mobDown, 1.5f, {-7, 8}};
  test::RecordBuilder e(test::ErasePointsLayout());
  // The enum goes into the file as its number: mobDown as 1 here and mobUp as 3 below. Renumbering
  // the enum would change the meaning of files already written.
  e.Int("EventID", 5).Int("MouseAction", 1).Float("MediaPos", 1.5f).Int("oP.X", -7).Int("oP.Y", 8);
  EXPECT_EQ(Bytes(ToInfo(erase)), e.Bytes());
  EXPECT_EQ(FromInfo(Read<TErasePointsInfo>(e.Bytes())), erase);

  const TFreePenPoints pen{6, TMouseBtn::mobUp, 2.25f, 0.8f, {1, 2}, {3, 4}};
  test::RecordBuilder p(test::FreePenLayout());
  p.Int("EventID", 6).Float("MediaPos", 2.25f).Int("MouseAction", 3).Float("Press", 0.8f);
  p.Int("oP.X", 1).Int("oP.Y", 2).Int("mP.X", 3).Int("mP.Y", 4);
  EXPECT_EQ(Bytes(ToInfo(pen)), p.Bytes());
  EXPECT_EQ(FromInfo(Read<TFreePenInfo>(p.Bytes())), pen);
}

TEST(EventRecord, ModifyEventCarriesEveryField) {
  TModifyEvent me;
  me.DetailID = 31;
  me.MediaPos = 9.75f;
  me.Kind = TEventKind::ekBArrow;
  me.BoundRF = {1, 2, 3, 4};
  me.msP = {5, 6};
  me.meP = {7, 8};
  me.StrData = 2;
  me.Angle = 12.0f;
  me.TouchIndex = 6;
  test::RecordBuilder fx(test::ModifyEventLayout());
  // ekBArrow has to be stored as 10; the kind numbers belong to the file format.
  fx.Float("MediaPos", 9.75f).Int("DetailID", 31).Int("Kind", 10);
  fx.Int("BoundRF.X", 1).Int("BoundRF.Y", 2).Int("BoundRF.Width", 3).Int("BoundRF.Height", 4);
  fx.Int("msP.X", 5).Int("msP.Y", 6).Int("meP.X", 7).Int("meP.Y", 8);
  fx.Int("StrData", 2).Float("Angle", 12.0f).Int("TouchIndex", 6);
  EXPECT_EQ(Bytes(ToInfo(me)), fx.Bytes());
  EXPECT_EQ(FromInfo(Read<TModifyEventInfo>(fx.Bytes())), me);
}

TEST(EventRecord, MasterGroupStaysInMemory) {
  TEventMaster em;
  em.MediaPos = 4.0f;
  em.Kind = TEventKind::ekImage;
  em.StrData = 0;
  em.EventID = 2;
  em.Scale = 2.0f;
  em.VScroll = 30;
  em.HScroll = 40;
  em.TouchIndex = 1;
  em.NoteName = u"250314093015123";
  // A group that is not zero, so the check below can tell a dropped group from one that was
  // carried over.
  em.Group.Bytes.fill(0xAB);
  // The code page turns the UTF-16 note name into the record's bytes, and the same page has to be
  // given when reading back.
  const TEMInfo info = ToInfo(em, 1252);
  TEventMaster back = FromInfo(info, 1252);
  EXPECT_EQ(back.Group, TGUID{});
  // With the group put back by hand, one comparison of the whole object shows that it was the only
  // thing lost.
  back.Group = em.Group;
  EXPECT_EQ(back, em);
}

TEST(EventRecord, OldMasterKeepsItsShortName) {
  test::RecordBuilder fx(test::EMLayout(17));
  // The name has 17 characters and fills the field of this older layout to the end, so a reader
  // that kept the last place for a closing zero would lose the 7.
  fx.Float("MediaPos", 1.0f).Int("Kind", 5).Int("EventID", 3).Str("NoteName", "12345678901234567");
  // The older record type decodes into the same TEventMaster as the current one, so code behind
  // FromInfo need not know which layout a file had. Kind 5 has to come back as ekLine.
  const TEventMaster em = FromInfo(Read<TEMInfo432>(fx.Bytes()), 1252);
  EXPECT_EQ(em.NoteName, u"12345678901234567");
  EXPECT_EQ(em.Kind, TEventKind::ekLine);
  EXPECT_EQ(em.EventID, 3);
  EXPECT_FLOAT_EQ(em.MediaPos, 1.0f);
}

}  // namespace
}  // namespace veltra
