// The record stores of the older contents formats: each of the ten stores
// reads a file built from the fixture's layouts the way the loaders walk it,
// a partial record at the end neither counted nor read; the two formats'
// sets are types of their own; the record files' names; and the one way from
// a name in a record to a file: plain names only.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "player/uContents43.h"
#include "shared/records/RecordFixture.h"
#include "shared/uEvent_411710.h"
#include "shared/uEvent_41181.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

using test::RecordBuilder;

// ---------------------------------------------------------------- distinct sets

template <typename A, typename B>
constexpr bool kApart =
    !std::is_same_v<A, B> && !std::is_convertible_v<A&, B&> && !std::is_convertible_v<B&, A&>;

static_assert(kApart<fmt41181::TDrawStorage, fmt411710::TDrawStorage>);
static_assert(kApart<fmt41181::TPtsStorage, fmt411710::TPtsStorage>);
static_assert(kApart<fmt41181::TRecHeaderStorage, fmt411710::TRecHeaderStorage>);
static_assert(kApart<fmt41181::TRecDetailStorage, fmt411710::TRecDetailStorage>);
static_assert(kApart<fmt41181::TRecPtsStorage, fmt411710::TRecPtsStorage>);
static_assert(kApart<fmt41181::TDrawInfo, fmt411710::TDrawInfo>);
static_assert(kApart<fmt41181::TRecDetailInfo, fmt411710::TRecDetailInfo>);
static_assert(fmt41181::TDrawStorage::R == 723 && fmt411710::TDrawStorage::R == 467);
static_assert(fmt41181::TRecDetailStorage::R == 729 && fmt411710::TRecDetailStorage::R == 473);
static_assert(fmt41181::TRecHeaderStorage::R == 17 && fmt411710::TRecHeaderStorage::R == 17);
static_assert(fmt41181::TRecPtsStorage::R == 56 && fmt411710::TRecPtsStorage::R == 56);
static_assert(fmt41181::TPtsStorage::R == 51 && fmt411710::TPtsStorage::R == 51);

// ---------------------------------------------------------------- samples

// Record k of each store, as the record and as the fixture's bytes, with
// junk behind its names or zeros; k tells it apart from any other sample.
template <typename Store>
struct Sample;

void Name(RecordBuilder& fx, bool junk, std::string_view field, const std::string& text) {
  if (junk)
    fx.StrJunk(field, text);
  else
    fx.Str(field, text);
}

template <typename Store>
using InfoOf = std::remove_cvref_t<decltype(std::declval<Store&>().Buffer())>;

template <>
struct Sample<fmt41181::TDrawStorage> {
  static std::pair<fmt41181::TDrawInfo, std::string> Make(int k, bool junk = true) {
    fmt41181::TDrawInfo i;
    i.Kind = TDrawTool::ntImage;
    i.EventID = k;
    i.MediaPos = k == 1 ? -1.0 : k * 1.5;
    i.NoteIndex = k;
    i.ImageName = "pic" + std::to_string(k) + ".png";
    i.BGName = "note" + std::to_string(k) + ".jpg";
    i.HScroll = -k;
    RecordBuilder fx(test::DrawLayout());
    fx.Int("Kind", 1).Int("EventID", k).Double("MediaPos", i.MediaPos).Int("NoteIndex", k);
    Name(fx, junk, "ImageName", i.ImageName);
    Name(fx, junk, "BGName", i.BGName);
    fx.Int("HScroll", -k);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const fmt41181::TDrawStorage& s) { return s.DrawInfo(); }
};

template <>
struct Sample<fmt411710::TDrawStorage> {
  static std::pair<fmt411710::TDrawInfo, std::string> Make(int k, bool junk = true) {
    fmt411710::TDrawInfo i;
    i.Kind = TDrawTool::ntNoteChange;
    i.EventID = 10 + k;
    i.NoteIndex = k + 1;
    i.ImageName = std::string(k, 'i');
    i.BGScale = 0.5f * k;
    i.mRPts[3] = {k, -k};
    RecordBuilder fx(test::DrawLayout411710());
    fx.Int("Kind", 22).Int("EventID", 10 + k).Int("NoteIndex", k + 1);
    Name(fx, junk, "ImageName", i.ImageName);
    fx.Float("BGScale", 0.5f * k).Int("mRPts[3].X", k).Int("mRPts[3].Y", -k);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const fmt411710::TDrawStorage& s) { return s.DrawInfo(); }
};

// The point records are the same in both formats.
template <typename Store>
struct PtsSample {
  static std::pair<TPtsInfo, std::string> Make(int k, bool = true) {
    TPtsInfo i;
    i.ParentNum = k;
    i.MediaPos = k * 0.25;
    i.MouseAction = k == 1 ? TMouseAction::makDown : TMouseAction::makMove;
    i.Press = k;  // 1.0, 2.0, 3.0
    i.mPX = 100 * k;
    RecordBuilder fx(test::PtsLayout());
    const uint64_t mantissa =
        k == 1 ? 0x8000000000000000 : (k == 2 ? 0x8000000000000000 : 0xC000000000000000);
    const uint16_t exponent = k == 1 ? 0x3FFF : 0x4000;
    fx.Int("ParentNum", k).Double("MediaPos", k * 0.25).Int("MouseAction", k == 1 ? 1 : 2);
    fx.Raw("Press", test::Extended(mantissa, exponent)).Int("mPX", 100 * k);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const Store& s) { return s.PtsInfo(); }
};
template <>
struct Sample<fmt41181::TPtsStorage> : PtsSample<fmt41181::TPtsStorage> {};
template <>
struct Sample<fmt411710::TPtsStorage> : PtsSample<fmt411710::TPtsStorage> {};

template <typename Store>
struct HeaderSample {
  static std::pair<fmt41181::TRecHeaderInfo, std::string> Make(int k, bool = true) {
    fmt41181::TRecHeaderInfo i;
    i.EventID = k;
    i.MainID = 50 + k;
    i.MediaPos = k * 2.0;
    RecordBuilder fx(test::RecHeaderLayout());
    fx.Int("EventID", k).Int("MainID", 50 + k).Double("MediaPos", k * 2.0);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const Store& s) { return s.RecHeaderInfo(); }
};
template <>
struct Sample<fmt41181::TRecHeaderStorage> : HeaderSample<fmt41181::TRecHeaderStorage> {};
template <>
struct Sample<fmt411710::TRecHeaderStorage> : HeaderSample<fmt411710::TRecHeaderStorage> {};

template <typename Store>
struct RecPtsSample {
  static std::pair<fmt41181::TRecPtsInfo, std::string> Make(int k, bool = true) {
    fmt41181::TRecPtsInfo i;
    i.DetailParentNum = 200 + k;
    i.MouseAction = k == 3 ? TMouseAction::makUp : TMouseAction::makMove;
    i.mPY = -k;
    i.Drawed = k == 2;
    RecordBuilder fx(test::RecPtsLayout());
    fx.Int("DetailParentNum", 200 + k)
        .Int("MouseAction", k == 3 ? 3 : 2)
        .Int("mPY", -k)
        .Int("Drawed", k == 2);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const Store& s) { return s.RecPtsInfo(); }
};
template <>
struct Sample<fmt41181::TRecPtsStorage> : RecPtsSample<fmt41181::TRecPtsStorage> {};
template <>
struct Sample<fmt411710::TRecPtsStorage> : RecPtsSample<fmt411710::TRecPtsStorage> {};

template <>
struct Sample<fmt41181::TRecDetailStorage> {
  static std::pair<fmt41181::TRecDetailInfo, std::string> Make(int k, bool junk = true) {
    fmt41181::TRecDetailInfo i;
    i.Kind = TDrawTool::ntFree;
    i.EventID = k;
    i.DetailID = 100 + k;
    i.Angle = 15.0f * k;
    i.BGName = "note" + std::to_string(k) + ".jpg";
    RecordBuilder fx(test::RecDetailLayout(true));
    fx.Int("Kind", 2).Int("EventID", k).Int("DetailID", 100 + k).Float("Angle", 15.0f * k);
    Name(fx, junk, "ImageName", "");
    Name(fx, junk, "BGName", i.BGName);
    return {i, fx.Bytes()};
  }
  static const auto& Named(const fmt41181::TRecDetailStorage& s) { return s.RecDetailInfo(); }
};

template <>
struct Sample<fmt411710::TRecDetailStorage> {
  static std::pair<fmt411710::TRecDetailInfo, std::string> Make(int k, bool junk = true) {
    fmt411710::TRecDetailInfo i;
    i.Kind = TDrawTool::ntBrush;
    i.DetailID = 300 + k;
    i.NoteIndex = k;
    i.PenWidth = 3 * k;
    i.Drawed = true;
    RecordBuilder fx(test::RecDetailLayout(false));
    fx.Int("Kind", 3).Int("DetailID", 300 + k).Int("NoteIndex", k).Int("PenWidth", 3 * k).Int("Drawed", 1);
    Name(fx, junk, "ImageName", "");
    return {i, fx.Bytes()};
  }
  static const auto& Named(const fmt411710::TRecDetailStorage& s) { return s.RecDetailInfo(); }
};

// ---------------------------------------------------------------- every store

template <typename Store>
class OldFormatStore : public ::testing::Test {
 protected:
  static auto S(int k, bool junk = true) { return Sample<Store>::Make(k, junk); }

  // A file of `count` records from the fixture, then `tail` bytes of a cut
  // record.
  static std::filesystem::path File(const std::string& name, int count, std::size_t tail) {
    std::vector<std::string> records;
    for (int k = 1; k <= count; ++k) records.push_back(S(k).second);
    std::string bytes = test::RecordFile(records);
    bytes += std::string(tail, '\x7E');
    const auto path = test::FreshDir(name) / "records.evt";
    test::WriteFile(path, bytes);
    return path;
  }
};

using OldFormatStores =
    ::testing::Types<fmt41181::TDrawStorage, fmt41181::TPtsStorage, fmt41181::TRecHeaderStorage,
                     fmt41181::TRecDetailStorage, fmt41181::TRecPtsStorage, fmt411710::TDrawStorage,
                     fmt411710::TPtsStorage, fmt411710::TRecHeaderStorage, fmt411710::TRecDetailStorage,
                     fmt411710::TRecPtsStorage>;
TYPED_TEST_SUITE(OldFormatStore, OldFormatStores);

// The loaders' walk: GoFirst, then RecCount times the buffer and GoNext.
TYPED_TEST(OldFormatStore, LoaderWalkReadsEveryRecordOnceAndNotTheCutTail) {
  for (std::size_t tail :
       {std::size_t{0}, std::size_t{1}, std::size_t{TypeParam::R / 2}, std::size_t{TypeParam::R - 1}}) {
    TypeParam store;
    store.LoadRecFromFile(this->File("walk", 3, tail));
    ASSERT_EQ(store.RecCount(), 3) << "tail " << tail;
    std::vector<InfoOf<TypeParam>> read;
    for (int i = 1; i <= store.RecCount(); ++i) {
      EXPECT_EQ(&Sample<TypeParam>::Named(store), &store.Buffer());
      read.push_back(store.Buffer());
      store.GoNext();
    }
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(read[k - 1], this->S(k).first) << "record " << k << ", tail " << tail;
    // The last whole record, never one straddling the cut.
    store.GoLast();
    EXPECT_EQ(store.Buffer(), this->S(3).first) << "tail " << tail;
    EXPECT_EQ(store.GetCurrRec(), 3);
  }
}

TYPED_TEST(OldFormatStore, FileShorterThanOneRecordHoldsNone) {
  TypeParam store;
  store.Buffer() = this->S(2).first;
  store.LoadRecFromFile(this->File("short", 0, TypeParam::R - 1));
  EXPECT_EQ(store.RecCount(), 0);
  EXPECT_EQ(store.Buffer(), InfoOf<TypeParam>{});
  store.GoNext();
  EXPECT_EQ(store.Buffer(), InfoOf<TypeParam>{});
  EXPECT_EQ(store.GetPosition(), 0);
}

// What the store writes is what the older writers wrote, with the names
// zero-filled behind their text.
TYPED_TEST(OldFormatStore, AppendedRecordsSaveTheLayoutsBytes) {
  TypeParam store;
  store.SaveRec(this->S(1).first);
  store.SaveRec(this->S(2).first);
  const auto file = test::FreshDir("save") / "records.evt";
  store.SaveRecToFile(file);
  const std::string expected = this->S(1, false).second + this->S(2, false).second;
  EXPECT_EQ(test::ReadFile(file), expected);
  TypeParam back;
  back.LoadRecFromFile(file);
  EXPECT_EQ(back.Buffer(), this->S(1).first);
}

TYPED_TEST(OldFormatStore, MissingFileRaises) {
  TypeParam store;
  EXPECT_THROW(store.LoadRecFromFile(test::FreshDir("missing") / "RecHeader.evt"), EStreamError);
}

// A file of one format read through the other's object store: the counts
// follow the record size, so a loader that picked the wrong set would see
// it at once.
TEST(OldFormatStoreSizes, AFileIsCountedByItsOwnRecordSize) {
  std::string bytes;
  for (int k = 1; k <= 2; ++k) bytes += Sample<fmt41181::TDrawStorage>::Make(k).second;  // 1446 bytes
  const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
  fmt41181::TDrawStorage wide;
  wide.LoadRecFromBytes(raw);
  fmt411710::TDrawStorage narrow;
  narrow.LoadRecFromBytes(raw);
  EXPECT_EQ(wide.RecCount(), 2);
  EXPECT_EQ(narrow.RecCount(), 3);  // 1446 / 467, and 45 bytes left over
}

// ---------------------------------------------------------------- file names

TEST(OldFormatFiles, EachPenUserHasItsOwnFiles) {
  using fmt41181::TRecordFile;
  struct Case {
    TRecordFile File;
    int User;
    std::u16string Name;
  };
  const Case cases[] = {
      {TRecordFile::MainEvt, 0, u"MainEvt.evt"},
      {TRecordFile::Pts, 0, u"Pts.evt"},
      {TRecordFile::RecHeader, 0, u"RecHeader.evt"},
      {TRecordFile::RecDetail, 0, u"RecDetail.evt"},
      {TRecordFile::RecPts, 0, u"RecPts.evt"},
      {TRecordFile::MainEvt, 1, u"MainEvt_User1.evt"},
      {TRecordFile::RecHeader, 2, u"RecHeader_User2.evt"},
      {TRecordFile::RecPts, 3, u"RecPts_User3.evt"},
      {TRecordFile::Pts, 3, u"Pts_User3.evt"},
      {TRecordFile::RecDetail, 1, u"RecDetail_User1.evt"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt41181::RecordFileName(c.File, c.User), c.Name);
  EXPECT_THROW((void)fmt41181::RecordFileName(TRecordFile::Pts, 4), std::out_of_range);
  EXPECT_THROW((void)fmt41181::RecordFileName(TRecordFile::Pts, -1), std::out_of_range);
}

// ---------------------------------------------------------------- names

// The names of the records join folders that the replay writes into (note
// cache, baked notes, thumbnails): only a name that stays inside passes,
// judged on the text after the code page, where a double-byte character's
// second byte may be 0x5C without being a separator.
TEST(OldFormatNames, OnlyPlainNamesReachAFolder) {
  struct Case {
    std::string Bytes;
    int CodePage;
    std::optional<std::u16string> Name;
  };
  const Case cases[] = {
      {"250314093015123.jpg", 1252, u"250314093015123.jpg"},
      {"note 1.jpg", 1252, u"note 1.jpg"},
      {"\xC7\xD1\xB1\xDB.jpg", 949, u"\uD55C\uAE00.jpg"},  // Korean
      {"\x83\x5C.jpg", 932, u"\u30BD.jpg"},                // its second byte is 0x5C
      {"", 1252, std::nullopt},
      {"..", 1252, std::nullopt},
      {"../note.jpg", 1252, std::nullopt},
      {"..\\note.jpg", 1252, std::nullopt},
      {"a..b.jpg", 1252, std::nullopt},
      {"sub/note.jpg", 1252, std::nullopt},
      {"sub\\note.jpg", 1252, std::nullopt},
      {"C:note.jpg", 1252, std::nullopt},
      {"C:\\Pictures\\board.png", 1252, std::nullopt},
      {"/etc/passwd", 1252, std::nullopt},
      {std::string("a\0b.jpg", 7), 1252, std::nullopt},
      {"\x5C", 932, std::nullopt},  // a single byte 0x5C is the separator
  };
  for (const Case& c : cases) EXPECT_EQ(PlainFileName(c.Bytes, c.CodePage), c.Name) << c.Bytes;
}

// The records' rule is the contents' rule: the same names pass both.
TEST(OldFormatNames, RuleIsTheContentsRule) {
  using namespace std::literals;
  for (const std::u16string_view name :
       {u"note.jpg"sv, u""sv, u"."sv, u".."sv, u"..."sv, u"a..b"sv, u"../n1"sv, u"a/b"sv, u"a\\b"sv, u"c:x"sv,
        u"x:"sv, u" "sv, u"\u30BD.jpg"sv, u"a\0b"sv, u"Note 1"sv, u".hidden"sv, u"end."sv})
    EXPECT_EQ(IsPlainRecordName(name), player43::IsPlainName43(name)) << name.size() << " units";
}

// The loaders' use of a record: the name as the file shows it after a walk,
// whatever junk stood behind it.
TEST(OldFormatNames, NamesOfAWalkedFileComeOutWhole) {
  std::vector<std::string> records;
  for (const char* name : {"note1.jpg", "../../escape.jpg", "note2.jpg"}) {
    RecordBuilder fx(test::RecDetailLayout(true));
    fx.StrJunk("BGName", name).StrJunk("ImageName", std::string(name) + ".png");
    records.push_back(fx.Bytes());
  }
  fmt41181::TRecDetailStorage store;
  const std::string bytes = test::RecordFile(records);
  store.LoadRecFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  std::vector<std::optional<std::u16string>> notes, images;
  for (int i = 1; i <= store.RecCount(); ++i) {
    notes.push_back(PlainFileName(store.RecDetailInfo().BGName, 1252));
    images.push_back(PlainFileName(store.RecDetailInfo().ImageName, 1252));
    store.GoNext();
  }
  EXPECT_EQ(notes, (std::vector<std::optional<std::u16string>>{u"note1.jpg", std::nullopt, u"note2.jpg"}));
  EXPECT_EQ(images,
            (std::vector<std::optional<std::u16string>>{u"note1.jpg.png", std::nullopt, u"note2.jpg.png"}));
}

}  // namespace
}  // namespace veltra
