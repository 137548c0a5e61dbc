// The folders the older engines' tests build: each record file reads back
// through its store as the fixture meant it, for both formats, and the
// hand-laid pressures are the values given.
#include <gtest/gtest.h>

#include "player/engine41/Contents41Fixture.h"
#include "shared/uEvent_411710.h"
#include "shared/uEvent_41181.h"

namespace veltra {
namespace {

using namespace test;

// The bytes are compared as a mantissa with its leading one written out, and a word of sign and
// exponent biased by 0x3FFF. For example, -3 is -1.5 * 2, so the mantissa starts with 0xC, and
// exponent 0x4000 with the sign bit 0x8000 gives 0xC000. Zero has no leading one and is all zeros.
TEST(Folder41, PressuresAreLaidOutAsEightyBitFloats) {
  struct Case {
    double Value;
    uint64_t Mantissa;
    uint16_t SignExp;
  };
  const Case cases[] = {{1.0, 0x8000000000000000, 0x3FFF},
                        {-3.0, 0xC000000000000000, 0xC000},
                        {0.25, 0x8000000000000000, 0x3FFD},
                        {255.0, 0xFF00000000000000, 0x4006},
                        {0.0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ExtendedOf(c.Value), Extended(c.Mantissa, c.SignExp)) << c.Value;
}

// Collects every record of a file by walking its store from first to last. The element type is
// taken from what Buffer returns, so one function serves all stores of both formats.
template <typename Store>
std::vector<std::remove_cvref_t<decltype(std::declval<Store&>().Buffer())>> ReadAll(
    const std::filesystem::path& file) {
  Store s;
  s.LoadRecFromFile(file);
  std::vector<std::remove_cvref_t<decltype(s.Buffer())>> out;
  s.GoFirst();
  // Buffer shows the record the store stands on, so it is copied out before GoNext moves on.
  for (int32_t i = 0; i < s.RecCount(); ++i, s.GoNext()) out.push_back(s.Buffer());
  return out;
}

// Set supplies the five store types of one format. The format argument has to match it, because
// the fixture writes by the argument and the records are read back through Set.
template <typename Set>
void ExpectStrokeReadsBack(OldFormat format) {
  OldContentsFolder f("readback", format);
  OldShape s;
  s.Kind = old41::kFree;
  s.EventID = 7;
  s.MediaPos = 1.5;
  s.NoteIndex = 2;
  s.PenColor = 0x00FF00;
  s.PenWidth = 6;
  s.Trans = true;
  // Four points over 0.3 s from x 10 to 50, with pen width 2.5 and pressure 1.25. These widths
  // belong to the points and are separate from the object's PenWidth of 6.
  f.Stroke(0, s, 70, OldContentsFolder::Line(1.5, 10, 20, 50, 20, 4, 0.3, 2.5f, 1.25));
  f.NoteChange(0, 8, 2.0, 3).Tail("RecPts", 0, "partial");
  f.Write({"n1", "n2", "n3"});

  const auto objects = ReadAll<typename Set::Draw>(f.Dir() / "MainEvt.evt");
  // The stroke and the note change are both objects with an entry, but only the stroke has a
  // state, hence the count of one further down.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].EventID, 7);
  EXPECT_EQ(objects[0].Kind, TDrawTool::ntFree);
  EXPECT_EQ(objects[0].NoteIndex, 2);
  EXPECT_EQ(objects[0].PenWidth, 6);
  EXPECT_TRUE(objects[0].Trans);
  EXPECT_EQ(objects[0].ImageName, "");
  // The bounds span the points alone, 50 - 10 = 40, without the pen's width.
  EXPECT_EQ(objects[0].BoundRF.Width, 40.0f);
  EXPECT_EQ(objects[1].Kind, TDrawTool::ntNoteChange);
  EXPECT_EQ(objects[1].NoteIndex, 3);
  // Only a format whose object record has a note name is checked for it; for the other this block
  // is not compiled.
  if constexpr (requires { objects[1].BGName; }) {
    EXPECT_EQ(objects[0].BGName, "n2.jpg");
    EXPECT_EQ(objects[1].BGName, "n3.jpg");
  }
  const auto states = ReadAll<typename Set::Detail>(f.Dir() / "RecDetail.evt");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].DetailID, 70);
  EXPECT_EQ(states[0].EventID, 7);
  EXPECT_EQ(states[0].MediaPos, 1.5);
  const auto entries = ReadAll<typename Set::Header>(f.Dir() / "RecHeader.evt");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].MainID, 7);
  EXPECT_EQ(entries[1].MainID, 8);
  EXPECT_EQ(entries[1].MediaPos, 2.0);
  const auto points = ReadAll<typename Set::RecPts>(f.Dir() / "RecPts.evt");
  ASSERT_EQ(points.size(), 4u);  // the partial record is no point
  EXPECT_EQ(points[0].MouseAction, TMouseAction::makDown);
  EXPECT_EQ(points[3].MouseAction, TMouseAction::makUp);
  EXPECT_EQ(points[3].mPX, 50);
  EXPECT_EQ(points[3].DetailParentNum, 70);
  EXPECT_EQ(points[2].Press, 1.25);
  EXPECT_EQ(points[2].PenWidth, 2.5f);
  EXPECT_EQ(ReadAll<typename Set::Pts>(f.Dir() / "Pts.evt").size(), 4u);
  // Each name ends with a carriage return and line feed, the last one included.
  EXPECT_EQ(ReadFile(f.Dir() / "Notes.inx"), "n1.jpg\r\nn2.jpg\r\nn3.jpg\r\n");
  EXPECT_TRUE(std::filesystem::exists(f.Dir() / "n3.jpg"));

  // The complete contents add the header, 528 bytes long, and the sound to the record files
  // written above.
  const Files whole = f.ContentsFiles(f.Header(), "media");
  EXPECT_EQ(whole.at("VLT.dat").size(), 528u);
  EXPECT_EQ(whole.at("$Audio.wma"), "media");
  EXPECT_EQ(whole.count("MainEvt.evt"), 1u);
}

// The two sets use the same member names, which is all the template above relies on.
struct Set41181 {
  using Draw = fmt41181::TDrawStorage;
  using Detail = fmt41181::TRecDetailStorage;
  using Header = fmt41181::TRecHeaderStorage;
  using RecPts = fmt41181::TRecPtsStorage;
  using Pts = fmt41181::TPtsStorage;
};
struct Set411710 {
  using Draw = fmt411710::TDrawStorage;
  using Detail = fmt411710::TRecDetailStorage;
  using Header = fmt411710::TRecHeaderStorage;
  using RecPts = fmt411710::TRecPtsStorage;
  using Pts = fmt411710::TPtsStorage;
};

TEST(Folder41, RecordsReadBackThroughEachFormatsStores) {
  ExpectStrokeReadsBack<Set41181>(OldFormat::F41181);
  ExpectStrokeReadsBack<Set411710>(OldFormat::F411710);
}

TEST(Folder41, UsersFilesOnlyInTheFullFormat) {
  OldContentsFolder full("users", OldFormat::F41181);
  OldShape s;
  s.EventID = 1;
  s.MediaPos = 1;
  // Only writer 2 has records. The main writer's file is written all the same, while writer 1 gets
  // none.
  full.Shape(2, s, 10).Write();
  EXPECT_TRUE(std::filesystem::exists(full.Dir() / "MainEvt_User2.evt"));
  EXPECT_TRUE(std::filesystem::exists(full.Dir() / "MainEvt.evt"));
  EXPECT_FALSE(std::filesystem::exists(full.Dir() / "MainEvt_User1.evt"));
  OldContentsFolder one("users", OldFormat::F411710);
  // The single-writer format refuses a further writer as soon as a shape is added, not at writing.
  // The folder can still be written afterwards.
  EXPECT_THROW(one.Shape(1, s, 10), std::logic_error);
  one.Write({"n1"}, true, {"RecPts.evt"});
  EXPECT_FALSE(std::filesystem::exists(one.Dir() / "RecPts.evt"));
}

}  // namespace
}  // namespace veltra
