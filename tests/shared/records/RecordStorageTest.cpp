// The record stores: cursor moves, append, overwrite, files, damaged files.
// The cursor rules are the same for every member of the family, so the core
// cases run over all nine stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RecordFixture.h"
#include "shared/uEvent.h"
#include "shared/uEvent_43.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

// A record of each layout that tells k apart from any other sample.
template <typename Store>
struct Sample;

// EventID, MediaPos and NoteName all depend on k, so mixing up two samples shows in each. Halves
// are exact in binary, so MediaPos can be compared with == after a trip through the stream.
template <>
struct Sample<TEMStorage> {
  static TEMInfo Make(int k) {
    TEMInfo i;
    i.EventID = static_cast<uint16_t>(k);
    i.MediaPos = k * 0.5f;
    i.NoteName = "page" + std::to_string(k);
    return i;
  }
};
template <>
struct Sample<TEMStorage432> {
  static TEMInfo432 Make(int k) {
    TEMInfo432 i;
    i.EventID = static_cast<uint16_t>(k);
    i.NoteName = "old" + std::to_string(k);
    return i;
  }
};
template <>
struct Sample<TEDStorage> {
  static TEDInfo Make(int k) {
    TEDInfo i;
    i.EventID = static_cast<uint16_t>(k);
    // The origin takes k with both signs, so a coordinate read back without its sign fails the
    // comparison. For k = 3 the rectangle starts at (3, -3).
    i.BoundRF = {k, -k, 10, 20};
    i.isTablet = (k % 2) != 0;
    return i;
  }
};
template <>
struct Sample<TFreePenStorage> {
  // EventID and MouseAction are the same for every k here; oP alone tells the samples apart, as
  // (1, 2), (2, 4), (3, 6).
  static TFreePenInfo Make(int k) {
    TFreePenInfo i;
    i.EventID = 3;
    i.oP = {k, k * 2};
    i.MouseAction = TMouseBtn::mobMove;
    return i;
  }
};
template <>
struct Sample<TModifyEventStorage> {
  static TModifyEventInfo Make(int k) {
    TModifyEventInfo i;
    i.DetailID = static_cast<uint16_t>(k);
    i.Angle = static_cast<float>(k);
    return i;
  }
};
template <>
struct Sample<TErasePointsStorage> {
  // As with the free pen samples, only oP varies, so a test that compares just EventID could not
  // tell two of these records apart.
  static TErasePointsInfo Make(int k) {
    TErasePointsInfo i;
    i.EventID = 1;
    i.oP = {-k, k};
    return i;
  }
};
template <>
struct Sample<TEDSubStorage> {
  static TEDSubInfo Make(int k) {
    TEDSubInfo i;
    i.EventID = static_cast<uint16_t>(k);
    i.Size = 30;
    return i;
  }
};
template <>
struct Sample<TDrawStorage> {
  static TDrawInfo Make(int k) {
    TDrawInfo i;
    i.EventID = k;
    i.BGName = "bg" + std::to_string(k) + ".bmp";
    return i;
  }
};
template <>
struct Sample<TPtsStorage> {
  static TPtsInfo Make(int k) {
    TPtsInfo i;
    i.ParentNum = k;
    // Quarters are exact in binary, so equality holds without a tolerance: k = 3 gives 0.75.
    i.Press = k / 4.0;
    return i;
  }
};

// Typed fixture instantiated once per store in AllStores. It deduces the record type from
// Buffer(), so adding a store to the list takes a Sample specialisation for it as well, or S()
// does not compile.
template <typename Store>
class RecordStore : public ::testing::Test {
 protected:
  using Info = std::remove_cvref_t<decltype(std::declval<Store&>().Buffer())>;
  // Record size in bytes. Positions are byte offsets while record numbers start at 1, so record n
  // begins at (n - 1) * R.
  static constexpr int32_t R = Store::R;
  static Info S(int k) { return Sample<Store>::Make(k); }

  // Numbering starts at 1 so that record n equals S(n). The returned store has its cursor behind
  // the last record and not on the first; tests that read must move it first.
  static Store WithRecords(int count) {
    Store store;
    for (int k = 1; k <= count; ++k) store.SaveRec(S(k));
    return store;
  }
};

using AllStores =
    ::testing::Types<TEMStorage, TEMStorage432, TEDStorage, TFreePenStorage, TModifyEventStorage,
                     TErasePointsStorage, TEDSubStorage, TDrawStorage, TPtsStorage>;
TYPED_TEST_SUITE(RecordStore, AllStores);

TYPED_TEST(RecordStore, EmptyStoreKeepsItsCursorAtTheStart) {
  using Info = typename TestFixture::Info;
  TypeParam store;
  EXPECT_EQ(store.RecCount(), 0);
  // The four moves share one signature, so they can be called through member pointers. Refilling
  // the buffer before each call proves that the move itself blanks it; without that, the second
  // pass would see the blank left by the first.
  for (auto move : {&TypeParam::GoFirst, &TypeParam::GoLast, &TypeParam::GoNext, &TypeParam::GoPrev}) {
    store.Buffer() = this->S(5);
    (store.*move)();
    EXPECT_EQ(store.Buffer(), Info{});
    EXPECT_EQ(store.GetPosition(), 0);
    // The record number is 1 even without a record, because offset 0 counts as record 1.
    // RecCount() is therefore what tells an empty store from one standing on its first record.
    EXPECT_EQ(store.GetCurrRec(), 1);
  }
}

TYPED_TEST(RecordStore, WalksForwardAndBackStoppingAtTheEnds) {
  TypeParam store = this->WithRecords(3);
  const int32_t R = TestFixture::R;
  EXPECT_EQ(store.RecCount(), 3);
  EXPECT_EQ(store.GetPosition(), 3 * R);  // after the appended record

  store.GoFirst();
  EXPECT_EQ(store.Buffer(), this->S(1));
  EXPECT_EQ(store.GetCurrRec(), 1);
  // Reading a record leaves the cursor at its start and not behind it. That is why the position is
  // 2 * R while record 3 is in the buffer, and why GoNext has to step by itself.
  store.GoNext();
  EXPECT_EQ(store.Buffer(), this->S(2));
  store.GoNext();
  EXPECT_EQ(store.Buffer(), this->S(3));
  store.GoNext();  // at the last record: stays and reads it again
  EXPECT_EQ(store.Buffer(), this->S(3));
  EXPECT_EQ(store.GetCurrRec(), 3);
  EXPECT_EQ(store.GetPosition(), 2 * R);
  store.GoPrev();
  EXPECT_EQ(store.Buffer(), this->S(2));
  store.GoPrev();
  store.GoPrev();  // at the first: stays
  EXPECT_EQ(store.Buffer(), this->S(1));
  EXPECT_EQ(store.GetPosition(), 0);
  store.GoLast();
  EXPECT_EQ(store.Buffer(), this->S(3));
  EXPECT_EQ(store.GetCurrRec(), 3);
}

// The end position left by an append differs from standing on the last record: here GoNext blanks
// the buffer, whereas from the start of the last record it reads that record again.
TYPED_TEST(RecordStore, NextAfterAppendingReadsNothingAndStaysAtTheEnd) {
  using Info = typename TestFixture::Info;
  TypeParam store = this->WithRecords(2);
  store.GoNext();
  EXPECT_EQ(store.Buffer(), Info{});
  EXPECT_EQ(store.GetPosition(), 2 * TestFixture::R);
  EXPECT_EQ(store.RecCount(), 2);
}

TYPED_TEST(RecordStore, SavedFileLoadsBackRecordForRecord) {
  const auto dir = test::FreshDir("store-file");
  const auto file = dir / "records.dat";
  TypeParam writer = this->WithRecords(4);
  writer.SaveRecToFile(file);
  EXPECT_EQ(std::filesystem::file_size(file), 4u * TestFixture::R);

  TypeParam loader;
  // Loading also reads the first record into the buffer. The loop below relies on this: it uses
  // the buffer first and moves afterwards, and its final GoNext on record 4 merely stays there.
  loader.LoadRecFromFile(file);
  ASSERT_EQ(loader.RecCount(), 4);
  for (int i = 1; i <= loader.RecCount(); ++i) {  // the loaders' pattern
    EXPECT_EQ(loader.Buffer(), this->S(i));
    loader.GoNext();
  }
  // Comparing raw bytes also covers parts of a record that the field comparison above might not
  // look at.
  EXPECT_EQ(test::ReadFile(file), std::string(writer.Bytes().begin(), writer.Bytes().end()));
}

TYPED_TEST(RecordStore, PartialTrailingRecordIsNeitherCountedNorRead) {
  const TypeParam whole = this->WithRecords(2);
  std::vector<uint8_t> bytes(whole.Bytes().begin(), whole.Bytes().end());
  bytes.push_back(0x5A);  // a file cut short one record later

  TypeParam store;
  store.LoadRecFromBytes(bytes);
  EXPECT_EQ(store.RecCount(), 2);
  EXPECT_EQ(store.Buffer(), this->S(1));
  store.GoLast();  // the last whole record, not one straddling the cut
  EXPECT_EQ(store.Buffer(), this->S(2));
  EXPECT_EQ(store.GetPosition(), TestFixture::R);

  // The append position comes from the count of whole records, so the stray byte is overwritten.
  // Appending at the raw end would give 3 * R + 1 bytes and shift record 3 by one.
  store.SaveRec(this->S(3));  // lands on the record boundary
  EXPECT_EQ(store.RecCount(), 3);
  EXPECT_EQ(store.Bytes().size(), 3u * TestFixture::R);
  store.GoLast();
  EXPECT_EQ(store.Buffer(), this->S(3));
}

TYPED_TEST(RecordStore, FileShorterThanARecordHoldsNone) {
  using Info = typename TestFixture::Info;
  // One byte short is the largest size that must still count as zero records. The filler is
  // non-zero so that a partial read into the buffer would show up against the blank Info.
  std::vector<uint8_t> bytes(TestFixture::R - 1, 0x33);
  TypeParam store;
  store.LoadRecFromBytes(bytes);
  EXPECT_EQ(store.RecCount(), 0);
  EXPECT_EQ(store.Buffer(), Info{});
  EXPECT_EQ(store.GetCurrRec(), 1);
}

// ---------------------------------------------------------------- single stores

TEST(RecordStoreCursor, SetCurrRecMovesWithoutReading) {
  TEMStorage store;
  for (int k = 1; k <= 4; ++k) store.SaveRec(Sample<TEMStorage>::Make(k));
  store.GoFirst();
  store.SetCurrRec(3);
  // Records of this store take 40 bytes, so record 3 starts at (3 - 1) * 40 = 80.
  EXPECT_EQ(store.GetPosition(), 80);
  EXPECT_EQ(store.GetCurrRec(), 3);
  EXPECT_EQ(store.EMInfo(), Sample<TEMStorage>::Make(1));  // buffer untouched
  // The step counts from the position set above and not from the record still in the buffer: from
  // record 3 it reaches 4, where going by the buffer would give 2.
  store.GoNext();
  EXPECT_EQ(store.EMInfo(), Sample<TEMStorage>::Make(4));

  // Numbers below 1 are ignored and not clamped to the first record, so the cursor stays on record
  // 4 at 3 * 40 = 120.
  store.SetCurrRec(0);
  store.SetCurrRec(-7);
  EXPECT_EQ(store.GetPosition(), 120);

  store.SetCurrRec(1000);  // past the end: stops at the end of the store
  EXPECT_EQ(store.GetPosition(), 160);
  // From the end position 160 one step back is the start of record 4, so GoPrev reads the last
  // record and skips nothing.
  store.GoPrev();
  EXPECT_EQ(store.EMInfo(), Sample<TEMStorage>::Make(4));
}

TEST(RecordStoreCursor, WriteRecOverwritesTheCurrentRecord) {
  TEDStorage store;
  for (int k = 1; k <= 3; ++k) store.SaveRec(Sample<TEDStorage>::Make(k));
  store.GoFirst();
  store.GoNext();  // on record 2
  store.EDInfo() = Sample<TEDStorage>::Make(9);
  // The write goes to the cursor, which GoNext left at offset 75, the start of record 2. Unlike a
  // read, it then advances the cursor by one record to 150.
  store.WriteRec();
  EXPECT_EQ(store.GetPosition(), 2 * 75);  // after the written record
  store.GoFirst();
  EXPECT_EQ(store.EDInfo(), Sample<TEDStorage>::Make(1));  // the record before it is intact
  store.GoNext();
  EXPECT_EQ(store.EDInfo(), Sample<TEDStorage>::Make(9));
  store.GoNext();
  EXPECT_EQ(store.EDInfo(), Sample<TEDStorage>::Make(3));
  EXPECT_EQ(store.RecCount(), 3);
}

// After two appends the cursor is at offset 150, where no record starts. WriteRec then steps back
// to record 2 instead of growing the store; adding records is the job of SaveRec.
TEST(RecordStoreCursor, WriteRecAtTheEndOverwritesTheLastRecord) {
  TEDStorage store;
  store.SaveRec(Sample<TEDStorage>::Make(1));
  store.SaveRec(Sample<TEDStorage>::Make(2));
  store.EDInfo() = Sample<TEDStorage>::Make(7);
  store.WriteRec();
  EXPECT_EQ(store.RecCount(), 2);
  store.GoLast();
  EXPECT_EQ(store.EDInfo(), Sample<TEDStorage>::Make(7));

  TEDStorage empty;
  empty.EDInfo() = Sample<TEDStorage>::Make(5);
  // With no last record to fall back on, WriteRec creates the first one.
  empty.WriteRec();
  EXPECT_EQ(empty.RecCount(), 1);
  empty.GoFirst();
  EXPECT_EQ(empty.EDInfo(), Sample<TEDStorage>::Make(5));
}

TEST(RecordStoreCursor, EventClearEmptiesTheStreamAndZeroesTheCounters) {
  TFreePenStorage store;
  store.SaveRec(Sample<TFreePenStorage>::Make(1));
  store.EventID = 4;
  store.GroupID = 5;
  store.BackUpEventID = 6;
  store.DeletedList.push_back(u"3");
  store.EventClear();
  EXPECT_EQ(store.RecCount(), 0);
  EXPECT_EQ(store.GetPosition(), 0);
  EXPECT_EQ(store.EventID, 0);
  EXPECT_EQ(store.GroupID, 0);
  EXPECT_EQ(store.BackUpEventID, 0);
  // EventClear does not touch DeletedList, so a caller that wants it empty must clear it
  // separately.
  EXPECT_EQ(store.DeletedList.size(), 1u);
}

// ---------------------------------------------------------------- files

TEST(RecordStoreFile, WriterProducesTheDocumentedBytes) {
  TEventMaster first;
  first.MediaPos = -1.0f;
  first.Kind = TEventKind::ekNoteChange;
  first.EventID = 0;
  first.Scale = 1.0f;
  first.NoteName = u"250314093015123";
  // Copying first means Scale carries over, which is why the expected second record also holds
  // 1.0.
  TEventMaster second = first;
  second.MediaPos = 2.5f;
  second.Kind = TEventKind::ekFree;
  second.EventID = 1;
  second.TouchIndex = 0;
  second.NoteName = u"a-page-name-longer-than-twenty-one";

  TEMStorage store;  // the writers' pattern
  store.SaveRec(ToInfo(first, 1252));
  store.SaveRec(ToInfo(second, 1252));
  const auto file = test::FreshDir("writer") / "EM_0.dat";
  store.SaveRecToFile(file);

  // The expected bytes are assembled from the layout helper and not by the store, so an error
  // shared by the store's reading and writing cannot cancel out. StrData is never set on the
  // events; 0xFFFF is what an untouched one must produce.
  test::RecordBuilder r1(test::EMLayout(21)), r2(test::EMLayout(21));
  r1.Float("MediaPos", -1.0f).Int("Kind", 1).Int("StrData", 0xFFFF).Int("EventID", 0).Float("Scale", 1.0f);
  r1.Str("NoteName", "250314093015123");
  r2.Float("MediaPos", 2.5f).Int("Kind", 3).Int("StrData", 0xFFFF).Int("EventID", 1).Float("Scale", 1.0f);
  // The name field holds 21 characters, so the 34-character name is cut after "longer-th". The 15
  // characters of the first name fit whole.
  r2.Str("NoteName", "a-page-name-longer-th");
  EXPECT_EQ(test::ReadFile(file), test::RecordFile({r1.Bytes(), r2.Bytes()}));
}

TEST(RecordStoreFile, LoaderReadsAFileBuiltFromTheLayout) {
  std::vector<std::string> records;
  for (int k = 0; k < 3; ++k) {
    test::RecordBuilder r(test::FreePenLayout());
    // The stored action codes are 1 for down, 2 for move and 3 for up, so the three records form
    // one complete stroke.
    r.Int("EventID", 7).Float("MediaPos", 1.0f + k).Int("MouseAction", k == 0 ? 1 : (k == 2 ? 3 : 2));
    r.Float("Press", 0.25f * k)
        .Int("oP.X", 10 * k)
        .Int("oP.Y", -10 * k)
        .Int("mP.X", 10 * k)
        .Int("mP.Y", -10 * k);
    records.push_back(r.Bytes());
  }
  const auto file = test::FreshDir("loader") / "FreePts_3.dat";
  test::WriteFile(file, test::RecordFile(records) + "xyz");  // and a cut-off tail

  TFreePenStorage store;
  store.LoadRecFromFile(file);
  ASSERT_EQ(store.RecCount(), 3);
  std::vector<TFreePenPoints> points;
  for (int i = 1; i <= store.RecCount(); ++i) {
    points.push_back(FromInfo(store.FreePenInfo()));
    store.GoNext();
  }
  EXPECT_EQ(points[0].MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points[1].MouseAction, TMouseBtn::mobMove);
  EXPECT_EQ(points[2].MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(points[2].oP, (TMyPoint{20, -20}));
  EXPECT_FLOAT_EQ(points[2].Press, 0.5f);
  EXPECT_FLOAT_EQ(points[1].MediaPos, 2.0f);
}

// A failed load must leave the records already held in place. A folder given as the path raises
// the same error as a missing file.
TEST(RecordStoreFile, MissingFileRaisesAndKeepsTheStore) {
  TEMStorage store;
  store.SaveRec(Sample<TEMStorage>::Make(1));
  EXPECT_THROW(store.LoadRecFromFile(test::FreshDir("missing") / "EM_0.dat"), EStreamError);
  EXPECT_EQ(store.RecCount(), 1);
  EXPECT_THROW(store.LoadRecFromFile(test::FreshDir("a-folder")), EStreamError);
}

TEST(RecordStoreFile, SaveReplacesTheFileAndLeavesNothingElse) {
  const auto dir = test::FreshDir("replace");
  const auto file = dir / "ED_1.dat";
  // The old file is longer than the new content, so writing over it without truncating would leave
  // 1000 bytes instead of 75.
  test::WriteFile(file, std::string(1000, 'o'));
  TEDStorage store;
  store.SaveRec(Sample<TEDStorage>::Make(1));
  store.SaveRecToFile(file);
  EXPECT_EQ(std::filesystem::file_size(file), 75u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  // A single entry shows that no helper file stays behind next to the saved one.
  EXPECT_EQ(entries, 1);

  EXPECT_THROW(store.SaveRecToFile(dir / "no-such-folder" / "ED_1.dat"), EStreamError);
  EXPECT_EQ(std::filesystem::file_size(file), 75u);
}

// Saving no records still creates a file, of zero bytes, and loading that file is not an error.
TEST(RecordStoreFile, EmptyStoreSavesAnEmptyFile) {
  const auto file = test::FreshDir("empty") / "ModifyEvent_0.dat";
  TModifyEventStorage store;
  store.SaveRecToFile(file);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  TModifyEventStorage loaded;
  loaded.LoadRecFromFile(file);
  EXPECT_EQ(loaded.RecCount(), 0);
}

}  // namespace
}  // namespace veltra
