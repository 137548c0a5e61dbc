// The header of a contents file: which layout is read, which player a
// version gets, and which headers are refused as damaged.
#include "support/ContentsFixtures.h"
#include "platform/CodePage.h"
#include "player/uContentsHeader.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::player;
using namespace veltra::test;

namespace {

// The span points into the caller's string and copies nothing, so the string must outlive it.
// Passing a temporary, as in ProbeContentsHeader(Bytes(OldHeaderBytes(h))), works because the
// temporary lives until the whole call expression ends; a span kept in a variable would dangle.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct VersionCase {
  const char16_t* Text;
  TContentsKind Kind;
};

class ContentsVersionRule : public ::testing::TestWithParam<VersionCase> {};

// The text is printed as UTF-8 on failure, since the parameter itself is a pointer to UTF-16
// units.
TEST_P(ContentsVersionRule, PicksThePlayerOfTheVersion) {
  EXPECT_EQ(ContentsKindOf(GetParam().Text), GetParam().Kind) << platform::Utf16ToUtf8(GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ContentsVersionRule,
    ::testing::Values(VersionCase{u"4.1.18.1", TContentsKind::V41181}, VersionCase{u"4.1.18.7", TContentsKind::V41181},
                      VersionCase{u"4.1.18.0", TContentsKind::None}, VersionCase{u"4.2.0.5", TContentsKind::V41181},
                      VersionCase{u"4.2.9.0", TContentsKind::V41181}, VersionCase{u"4.1.17.10", TContentsKind::V411710},
                      VersionCase{u"4.1.17.11", TContentsKind::V411710}, VersionCase{u"4.1.17.9", TContentsKind::None},
                      VersionCase{u"4.1.17.12", TContentsKind::None}, VersionCase{u"4.1.16.20", TContentsKind::None},
                      VersionCase{u"4.3.0.23", TContentsKind::V43}, VersionCase{u"4.10.0.0", TContentsKind::V43},
                      VersionCase{u"5.0.0.0", TContentsKind::None}, VersionCase{u"3.9.9.9", TContentsKind::None},
                      // Malformed texts are refused, never guessed at.
                      VersionCase{u"", TContentsKind::None}, VersionCase{u"4.3", TContentsKind::None},
                      VersionCase{u"4.3.0", TContentsKind::None}, VersionCase{u"4.3.0.23.1", TContentsKind::None},
                      VersionCase{u"4.3..23", TContentsKind::None}, VersionCase{u" 4.3.0.23", TContentsKind::None},
                      VersionCase{u"4.3.0.x", TContentsKind::None}, VersionCase{u"-4.3.0.1", TContentsKind::None},
                      VersionCase{u"4.3.0.99999999999", TContentsKind::None}));

TEST(ContentsHeaderLayout, ReadsTheOldHeaderAtItsOffsets) {
  // The old header holds its texts as single bytes, so the result depends on the active code page.
  // Setting it here makes byte 0xE7 read as ç on every machine.
  platform::SetActiveCodePage(1252);
  OldHeader h;
  h.Title = "Le\xe7on 1";  // "Leçon 1" in code page 1252
  h.Version = "4.1.17.10";
  h.NoteWidth = 800;
  h.NoteHeight = 600;
  h.NoteBColor = 0x00336699;
  h.LogoFile = "logo.png";
  h.LogoTrans = 128;
  h.LogoPos = 5;
  h.StartNote = 3;
  const TContentsProbe probe = ProbeContentsHeader(Bytes(OldHeaderBytes(h)));
  ASSERT_EQ(probe.Kind, TContentsKind::V411710) << probe.Problem;
  EXPECT_FALSE(probe.BoardLayout);
  // MediaKind, VideoWidth and Int472 are not set above; their expected values come from the
  // fixture's old header and change with it.
  EXPECT_EQ(probe.Info.MediaKind, 1);
  EXPECT_EQ(probe.Info.Title, u"Leçon 1");
  EXPECT_EQ(probe.Info.Version, u"4.1.17.10");
  EXPECT_EQ(probe.Info.VideoWidth, 320);
  EXPECT_EQ(probe.Info.NoteWidth, 800);
  EXPECT_EQ(probe.Info.NoteHeight, 600);
  EXPECT_EQ(probe.Info.NoteBColor, 0x00336699);
  EXPECT_EQ(probe.Info.LogoFile, u"logo.png");
  EXPECT_EQ(probe.Info.LogoTrans, 128);
  EXPECT_EQ(probe.Info.LogoPos, 5);
  EXPECT_EQ(probe.Info.StartNote, 3);
  EXPECT_EQ(probe.Info.Int472, 77);
}

TEST(ContentsHeaderLayout, ConvertsTheBoardHeaderFieldByField) {
  BoardHeader h;
  h.MediaKind = 2;
  h.Title = u"수업 Lesson";
  h.Version = u"4.3.0.23";
  h.FormWidth = 1280;
  h.FormHeight = 720;
  h.NoteColor = 16;
  h.LogoFile = u"로고.png";
  h.LogoTrans = 200;
  h.LogoPos = 3;
  h.StartNote = 2;
  h.StartEventIndex = 5;
  h.VideoWidth = 320;
  h.VideoHeight = 240;
  const std::string bytes = BoardHeaderBytes(h);
  const TContentsProbe probe = ProbeContentsHeader(Bytes(bytes));
  // An assertion, because the field checks below mean nothing if the header was refused; the
  // probe's own Problem text then says why.
  ASSERT_EQ(probe.Kind, TContentsKind::V43) << probe.Problem;
  EXPECT_TRUE(probe.BoardLayout);
  const TContentsHeaderOld& o = probe.Info;
  EXPECT_EQ(o.MediaKind, 2);
  // Texts keep every character: they do not pass through a code page.
  EXPECT_EQ(o.Title, u"수업 Lesson");
  EXPECT_EQ(o.LogoFile, u"로고.png");
  EXPECT_EQ(o.Version, u"4.3.0.23");
  EXPECT_EQ(o.VideoWidth, 320);
  EXPECT_EQ(o.VideoHeight, 240);
  EXPECT_EQ(o.NoteWidth, 1280);
  EXPECT_EQ(o.NoteHeight, 720);
  EXPECT_EQ(o.NoteBColor, 16);
  EXPECT_EQ(o.LogoTrans, 200);
  EXPECT_EQ(o.LogoPos, 3);
  EXPECT_EQ(o.StartNote, 2);
  EXPECT_EQ(o.Int472, 5);
  // The integers at 141..153 and 257..261 are copied bit for bit.
  auto i32 = [&](std::size_t at) {
    // Puts four bytes together with the lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513. Each
    // char goes through uint8_t before it is widened; a signed char of 0x80 or more would
    // otherwise fill the upper bits with ones.
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + k])) << (8 * k);
    return static_cast<std::int32_t>(v);
  };
  // The expected values are read from the same bytes that were probed, so these checks hold for
  // whatever integers the fixture writes, and a swapped pair shows as long as the two differ.
  EXPECT_EQ(o.Int80, i32(141));
  EXPECT_EQ(o.Int84, i32(145));
  EXPECT_EQ(o.Int88, i32(149));
  EXPECT_EQ(o.Int92, i32(153));
  EXPECT_EQ(o.Int152, i32(257));
  EXPECT_EQ(o.Int156, i32(261));
}

TEST(ContentsHeaderLayout, ABoardHeaderWithANonLatinTextAt157IsStillReadAsTheBoardsLayout) {
  // The second unit of that text lies across offset 160, where the old
  // layout keeps its version: "한" puts 0xD5 there.
  BoardHeader h;
  // In UTF-16 with the low byte first, "A" takes 157 and 158 (41 00) and "한", U+D55C, takes 159
  // and 160 (5C D5). A probe that looked at offset 160 alone could take that byte for the start of
  // an old version text.
  h.Text157 = u"A한글";
  const TContentsProbe probe = ProbeContentsHeader(Bytes(BoardHeaderBytes(h)));
  EXPECT_EQ(probe.Kind, TContentsKind::V43) << probe.Problem;
  EXPECT_TRUE(probe.BoardLayout);
  EXPECT_EQ(probe.Info.Text96, u"A한글");
}

TEST(ContentsHeaderLayout, AnOldHeaderInABiggerFileKeepsTheOldLayout) {
  OldHeader h;
  h.Version = "4.2.0.5";
  std::string bytes = OldHeaderBytes(h);
  // The file is now longer than the 528 bytes of an old header, so its size alone cannot tell the
  // layout. The filler is not zero, which keeps it from passing for empty fields.
  bytes.resize(900, '\x7f');
  const TContentsProbe probe = ProbeContentsHeader(Bytes(bytes));
  EXPECT_EQ(probe.Kind, TContentsKind::V41181);
  EXPECT_FALSE(probe.BoardLayout);
}

TEST(ContentsHeaderLayout, ALogoNameThatIsNotAPlainFileNameIsDropped) {
  // One name climbs, one is absolute, one lies in a subfolder and one carries a drive. The header
  // itself is still accepted each time: a bad logo name costs the lesson its logo, not the
  // opening.
  for (const std::u16string name : {u"../../outside.png", u"/etc/logo.png", u"sub/logo.png", u"C:logo.png"}) {
    BoardHeader h;
    h.LogoFile = name;
    const TContentsProbe probe = ProbeContentsHeader(Bytes(BoardHeaderBytes(h)));
    EXPECT_EQ(probe.Kind, TContentsKind::V43);
    EXPECT_TRUE(probe.Info.LogoFile.empty()) << platform::Utf16ToUtf8(name);
  }
}

// The bytes are a std::string built with a length, so contents made of zeros keep their full size.
struct DamagedCase {
  const char* Name;
  std::string Bytes;
};

class DamagedContentsHeader : public ::testing::TestWithParam<DamagedCase> {};

// A refusal has two halves, the kind None and a Problem text; the other tests print that text when
// a header they expect to pass is refused.
TEST_P(DamagedContentsHeader, IsRefused) {
  const TContentsProbe probe = ProbeContentsHeader(Bytes(GetParam().Bytes));
  EXPECT_EQ(probe.Kind, TContentsKind::None);
  EXPECT_FALSE(probe.Problem.empty());
}

// Each case built from a header struct changes one field of an otherwise usable header, so the
// refusal can be laid to that field. The names become test names, so they must be unique and made
// of letters, digits or underscores.
std::vector<DamagedCase> DamagedCases() {
  std::vector<DamagedCase> cases;
  cases.push_back({"Empty", ""});
  cases.push_back({"Short", std::string(100, '\0')});
  {
    // 528 bytes whose version is not an old one, and too short for the
    // board's layout.
    OldHeader h;
    h.Version = "4.3.0.23";
    cases.push_back({"NewVersionInOldLayout", OldHeaderBytes(h)});
  }
  // Both are well past the 528 bytes of an old header, so they are not refused merely for being
  // shorter than that.
  cases.push_back({"Garbage", std::string(851, '\xA5')});
  cases.push_back({"Zeros", std::string(851, '\0')});
  {
    BoardHeader h;
    h.Version = u"4.3";
    cases.push_back({"MalformedBoardVersion", BoardHeaderBytes(h)});
  }
  {
    BoardHeader h;
    h.Version = u"5.0.0.0";
    cases.push_back({"UnsupportedBoardVersion", BoardHeaderBytes(h)});
  }
  {
    OldHeader h;
    h.Version = "4.1.18.0";
    cases.push_back({"UnsupportedOldVersion", OldHeaderBytes(h)});
  }
  // TooManyPixels is about the product: 16384 * 16384 is 268,435,456 pixels, although each side is
  // below the 20000 of TooWide. In the other cases one side is wrong and the other is an ordinary
  // 1024 or 768.
  for (auto [w, hgt, name] : {std::tuple{0, 768, "ZeroWidth"}, std::tuple{1024, 0, "ZeroHeight"},
                              std::tuple{-1024, 768, "NegativeWidth"}, std::tuple{20000, 768, "TooWide"},
                              std::tuple{16384, 16384, "TooManyPixels"}}) {
    BoardHeader h;
    h.FormWidth = w;
    h.FormHeight = hgt;
    cases.push_back({name, BoardHeaderBytes(h)});
  }
  {
    // The size rule holds for the old layout as well, where the field is NoteWidth instead of
    // FormWidth.
    OldHeader h;
    h.NoteWidth = 0;
    cases.push_back({"OldZeroWidth", OldHeaderBytes(h)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedContentsHeader, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
