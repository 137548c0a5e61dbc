// The recording's journal: a lesson journaled while it is drawn comes back
// as the record files the contents file would have held, in-place edits
// included; a journal cut or damaged anywhere keeps what came before; a full
// disk is reported without spoiling what was written.
#include "board/recording/RecordingJournal.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "shared/RecordCodec.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;
using test::FreshDir;

// The same code page goes to the journal, the replay and WriteSlotFiles, so a difference between
// the compared files cannot come from the text encoding.
constexpr int kCodePage = 1252;

// ---------------------------------------------------------------- a lesson

template <typename T>
T& Add(TObjectList<T>& list, T value) {
  // The list owns each object through its own pointer, so the returned reference stays good while
  // the list grows and ends only when the element is removed.
  list.push_back(std::make_unique<T>(std::move(value)));
  return *list.back();
}

// Draws on a document the way the board does: each event a master with the
// slot's next EventID, objects with a detail, strokes with their points.
class TLessonDrawer {
 public:
  // Keeps a reference, so the document must outlive the drawer. No counters are held here: ids
  // come from the list sizes, and several drawers can take turns on one document.
  explicit TLessonDrawer(TDocumentLists& doc) : doc_(doc) {}

  TEventMaster& Master(int slot, TEventKind kind, float at, std::u16string note = u"Page0001") {
    TEventMaster m;
    m.MediaPos = at;
    m.Kind = kind;
    // The id is the list's size before the new master goes in, so ids start at 0 in each slot and
    // equal the master's index as long as nothing is removed singly.
    m.EventID = static_cast<uint16_t>(doc_.Masters[slot].size());
    m.Scale = 1;
    m.TouchIndex = static_cast<uint8_t>(slot);
    m.NoteName = std::move(note);
    return Add(doc_.Masters[slot], m);
  }

  TEventDetail& Detail(int slot, uint16_t id, TMyRect box, TColor color) {
    TEventDetail d;
    d.EventID = id;
    // The original and the current points start out equal; later edits change only the current
    // ones. A box {400, 300, 200, 100} ends at (600, 400).
    d.osP = d.msP = {box.X, box.Y};
    d.oeP = d.meP = {box.X + box.Width, box.Y + box.Height};
    d.OriginRF = d.BoundRF = box;
    d.PenColor = color;
    d.PenWidth = 3;
    d.Transparent = 255;
    d.NoteWidth = 1920;
    d.NoteHeight = 1080;
    return Add(doc_.Details[slot], d);
  }

  // A pen stroke of `n` points; returns its EventID.
  uint16_t Stroke(int slot, int x, int y, int n, float at) {
    // The master comes first because its id is what ties the detail and the points to it.
    const uint16_t id = Master(slot, TEventKind::ekFree, at).EventID;
    Detail(slot, id, {x, y, static_cast<uint16_t>(n), 40}, 0x0000FF);
    for (int i = 0; i < n; ++i) {
      TFreePenPoints p;
      p.EventID = id;
      p.MediaPos = at + 0.01f * static_cast<float>(i);
      // The first point is the press and the last the release. With n = 1 the first test wins and
      // the stroke has a press only.
      p.MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == n ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      p.Press = 0.25f + 0.001f * static_cast<float>(i);
      // The remainder keeps the points within the 40 high box given to the detail: point 5 lies 35
      // down, point 6 at 42 % 40 = 2.
      p.oP = p.mP = {x + i, y + (i * 7) % 40};
      doc_.FreePens[slot].push_back(p);
    }
    return id;
  }

  uint16_t Figure(int slot, TEventKind kind, TMyRect box, float at) {
    const uint16_t id = Master(slot, kind, at).EventID;
    Detail(slot, id, box, 0x00FF00);
    return id;
  }

  // A picture, then a free-eraser stroke across it that cuts a part away.
  uint16_t ErasedPicture(int slot, float at) {
    TEventMaster& pic = Master(slot, TEventKind::ekImage, at);
    pic.StrData = 0;
    const uint16_t id = pic.EventID;
    Detail(slot, id, {300, 200, 640, 480}, 0);
    // The picture's id was copied beforehand, as both ids are needed for the cut below. The eraser
    // is an event of its own, with the next id and its own detail.
    const uint16_t eraser = Master(slot, TEventKind::ekFreeEraser, at + 1).EventID;
    Detail(slot, eraser, {310, 210, 100, 30}, 0).PenWidth = 24;
    // Twelve points from (310, 210) to (398, 232), inside the eraser's 100 by 30 box and on the
    // picture.
    for (int i = 0; i < 12; ++i)
      Add(doc_.ErasePoints[slot],
          TErasePoints{eraser,
                       i == 0    ? TMouseBtn::mobDown
                       : i == 11 ? TMouseBtn::mobUp
                                 : TMouseBtn::mobMove,
                       at + 1 + 0.02f * static_cast<float>(i), TMyPoint{310 + 8 * i, 210 + 2 * i}});
    // Links the erased object to the stroke that erased it, with the picture's whole box and the
    // eraser's width of 24.
    Add(doc_.DetailSubs[slot], TEventDetailSub{id, eraser, TMyRect{300, 200, 640, 480}, 0, 24});
    return id;
  }

  // The snapshot the board takes after an edit: one record per object.
  void Snapshot(int slot, float at) {
    // Copies the current state of each detail in the slot, the eraser's included, whether or not
    // it was edited. The copies do not follow later edits.
    for (const auto& d : doc_.Details[slot]) {
      TModifyEvent m;
      m.DetailID = d->EventID;
      m.MediaPos = at;
      m.Kind = TEventKind::ekMove;
      m.BoundRF = d->BoundRF;
      m.msP = d->msP;
      m.meP = d->meP;
      m.Angle = d->Angle;
      m.TouchIndex = static_cast<uint8_t>(slot);
      Add(doc_.Modifies[slot], m);
    }
  }

  // Moves an object as a drag does: its detail and its points in place.
  void Move(int slot, uint16_t id, int dx, int dy) {
    // Changes the current points and box only, leaving osP, oeP and OriginRF as drawn. Since the
    // edit is in place, no list changes its length, and the journal can notice it only by
    // comparing contents.
    for (auto& d : doc_.Details[slot]) {
      if (d->EventID != id) continue;
      d->msP = {d->msP.X + dx, d->msP.Y + dy};
      d->meP = {d->meP.X + dx, d->meP.Y + dy};
      d->BoundRF.X += dx;
      d->BoundRF.Y += dy;
    }
    for (TFreePenPoints& p : doc_.FreePens[slot])
      if (p.EventID == id) p.mP = {p.mP.X + dx, p.mP.Y + dy};
  }

  // Searches by id because an id is not always an index into the details: a page change uses up an
  // id without adding a detail. An unknown id throws, so a wrong test stops instead of editing
  // another object.
  TEventDetail& DetailOf(int slot, uint16_t id) {
    for (auto& d : doc_.Details[slot])
      if (d->EventID == id) return *d;
    throw std::logic_error("no such detail");
  }

 private:
  TDocumentLists& doc_;
};

// Strokes, figures, a picture with an erasure and its cut, a page change
// and a snapshot, over three slots.
void DrawLesson(TDocumentLists& doc) {
  // On an empty document slot 0 gets ids 0 for the stroke, 1 and 2 for the figures, 3 for the
  // picture, 4 for its eraser, 5 for the page change and 6 for the last stroke. The tests below
  // pick objects by these numbers, so a changed order here changes what they edit.
  TLessonDrawer draw(doc);
  draw.Stroke(0, 100, 100, 60, 0.5f);
  draw.Figure(0, TEventKind::ekRect, {400, 300, 200, 100}, 2);
  draw.Figure(0, TEventKind::ekEArrow, {50, 600, 300, 10}, 3);
  draw.ErasedPicture(0, 4);
  // This master has no detail, so the stroke after it has id 6 but stands at index 5 of the
  // details. The accented name also takes text beyond ASCII through the code page.
  draw.Master(0, TEventKind::ekNoteChange, 6, u"Page0002 été");
  draw.Stroke(0, 700, 100, 25, 7);
  draw.Snapshot(0, 8);
  draw.Stroke(1, 900, 500, 40, 1.5f);
  draw.Figure(1, TEventKind::ekFillEllipse, {1000, 500, 80, 80}, 2.5f);
  // Slot 2 stays empty, leaving a gap between the slots used.
  draw.Stroke(3, 10, 10, 3, 9);
}

// Every member WriteSlotFiles makes of the document, by name.
std::map<std::string, std::string> SlotFiles(TDocumentLists& doc, const fs::path& folder) {
  // The folder must be empty beforehand, since whatever lies in it is read back as a result. The
  // fixed name and date keep the stamp equal on both sides of a comparison.
  WriteSlotFiles(folder, doc.View(), TTwinStamp{u"Lesson.vlt", u"2024/05/06"}, kCodePage);
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = test::ReadFile(entry.path());
  return files;
}

// Compares through the files written from each document, so a difference counts exactly when it
// would reach a record file. Equal counts plus every wanted name found mean the two sets of names
// are the same. The bytes are compared inside EXPECT_TRUE to keep binary contents out of the
// failure message.
void ExpectSameFiles(TDocumentLists& original, TDocumentLists& recovered, const std::string& name) {
  const auto want = SlotFiles(original, FreshDir(name + "-original"));
  const auto got = SlotFiles(recovered, FreshDir(name + "-recovered"));
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(want.size(), got.size());
  for (const auto& [file, bytes] : want) {
    ASSERT_TRUE(got.contains(file)) << file;
    EXPECT_TRUE(got.at(file) == bytes) << file << " differs";
  }
}

// Keeps two kinds of damage apart: FileDamaged says the frames could not be read to the end,
// Replay.Damaged that a well-framed entry could not be applied.
struct TRecovered {
  TDocumentLists Lists;
  TJournalReplay Replay;
  bool FileDamaged = false;
};

// Reads the frames and then applies them to empty lists, as a recovery after a crash would.
// Callers close the writer first so that everything appended is in the file.
TRecovered Recover(const fs::path& journal) {
  TRecovered r;
  const TJournalContents contents = ReadJournal(journal);
  EXPECT_EQ(contents.Error, "");
  r.FileDamaged = contents.Damaged;
  r.Replay = ApplyJournal(contents.Entries, r.Lists, kCodePage);
  return r;
}

TJournalStart SampleStart() {
  TJournalStart s;
  s.ContentsName = u"Lesson 5 – Brüche.vlt";
  s.MediaKind = 2;
  // Gives neighbouring bytes different values, cut to eight bits: index 9 gives 279, stored as 23.
  // Swapped or shifted header bytes would therefore show.
  for (std::size_t i = 0; i < s.Header.size(); ++i) s.Header[i] = static_cast<uint8_t>(i * 31);
  s.RecStartNote = 3;
  s.RecStartEventIndex = 17;
  s.StartMs = 1714990000123;
  s.MediaName = u"$Video.wmv";
  s.CodePage = 1250;
  return s;
}

TJournalState SampleState() {
  TJournalState s;
  s.CurrNote = 1;
  // A name beyond ASCII and an empty one, which must keep its place in the list.
  s.NoteFileList = {u"Page0001.bmp", u"Page0002 été.bmp", u""};
  s.StrDataList = {u"picture.png"};
  s.CurrMediaPos = 12.345678;
  s.Paused = true;
  return s;
}

// ---------------------------------------------------------------- the document

TEST(JournalRecovery, RebuildsTheSlotFilesOfTheLessonDrawnBetweenSyncs) {
  const fs::path file = FreshDir("rebuild") / "lesson.journal";
  TDocumentLists doc;
  TLessonDrawer draw(doc);
  draw.Stroke(0, 5, 5, 10, 0);
  {
    TJournalWriter writer(file);
    ASSERT_TRUE(writer.IsOpen()) << writer.Error();
    writer.Append(TJournalKind::Start, SampleStart().Encode());
    TDocumentJournal journal;
    journal.Sync(doc.View(), kCodePage, writer);  // the document as the recording found it
    ASSERT_TRUE(writer.Flush()) << writer.Error();
    // A stroke is already there, so the lesson's ids in slot 0 start at 1 here. The same
    // TDocumentJournal must serve all the syncs, because it remembers what has been journaled so
    // far.
    DrawLesson(doc);
    journal.Sync(doc.View(), kCodePage, writer);
    writer.Append(TJournalKind::State, SampleState().Encode());
    ASSERT_TRUE(writer.Flush()) << writer.Error();
    // Slot 1 already holds ids 0 and 1, so this stroke gets id 2 and has to be appended after
    // records journaled by an earlier sync.
    draw.Stroke(1, 50, 50, 30, 20);
    journal.Sync(doc.View(), kCodePage, writer);
    // The state entry now has records behind it; the replay must still return it, and report the
    // lesson as ended because of this entry.
    writer.Append(TJournalKind::End, {});
    ASSERT_TRUE(writer.Close()) << writer.Error();
  }
  TRecovered r = Recover(file);
  EXPECT_FALSE(r.FileDamaged);
  EXPECT_FALSE(r.Replay.Damaged) << r.Replay.Problem;
  EXPECT_TRUE(r.Replay.Ended);
  ASSERT_TRUE(r.Replay.Start.has_value());
  EXPECT_EQ(*r.Replay.Start, SampleStart());
  ASSERT_TRUE(r.Replay.State.has_value());
  EXPECT_EQ(*r.Replay.State, SampleState());
  ExpectSameFiles(doc, r.Lists, "rebuild");
}

TEST(JournalRecovery, CarriesInPlaceEditsAndJournalsOnlyWhatChanged) {
  const fs::path file = FreshDir("edits") / "lesson.journal";
  TDocumentLists doc;
  DrawLesson(doc);
  TLessonDrawer draw(doc);
  TJournalWriter writer(file);
  TDocumentJournal journal;
  journal.Sync(doc.View(), kCodePage, writer);
  EXPECT_EQ(journal.Sync(doc.View(), kCodePage, writer), 0u) << "nothing changed";

  // A 60-point stroke moved: its detail and its 60 points.
  draw.Move(0, 0, 30, -20);
  EXPECT_EQ(journal.Sync(doc.View(), kCodePage, writer), 61u);
  // Deleted, turned, renamed, re-cut and a snapshot retouched: one record each.
  draw.DetailOf(0, 1).Deleted = true;
  draw.DetailOf(1, 1).Angle = 33.5f;
  doc.Masters[0][4]->NoteName = u"Page0003";
  doc.DetailSubs[0][0]->Size = 48;
  doc.Modifies[0][2]->BoundRF.Width = 7;
  // Two details, a master, a cut and a snapshot. Neither of the two details belongs to a pen
  // stroke, so no points are journaled along with them.
  EXPECT_EQ(journal.Sync(doc.View(), kCodePage, writer), 5u);
  // A point of an object whose detail did not change is not looked at.
  doc.FreePens[1][3].mP.X += 1;
  EXPECT_EQ(journal.Sync(doc.View(), kCodePage, writer), 0u);
  // Put back because the journal never saw the change; otherwise the document would differ from
  // the recovered one in the comparison at the end.
  doc.FreePens[1][3].mP.X -= 1;
  ASSERT_TRUE(writer.Close()) << writer.Error();

  TRecovered r = Recover(file);
  EXPECT_FALSE(r.Replay.Damaged) << r.Replay.Problem;
  // No end entry was appended, as when a recording breaks off. That alone is not damage.
  EXPECT_FALSE(r.Replay.Ended);
  EXPECT_TRUE(r.Lists.Details[0][1]->Deleted);
  // The stroke's first point was drawn at (100, 100) and moved by (30, -20).
  EXPECT_EQ(r.Lists.FreePens[0][0].mP, (TMyPoint{130, 80}));
  ExpectSameFiles(doc, r.Lists, "edits");
}

TEST(JournalRecovery, AClearedDocumentIsJournaledAgainFromTheStart) {
  const fs::path file = FreshDir("cleared") / "lesson.journal";
  TDocumentLists doc;
  DrawLesson(doc);
  TJournalWriter writer(file);
  TDocumentJournal journal;
  journal.Sync(doc.View(), kCodePage, writer);
  // Clearing all six lists of a slot makes the ids start at 0 again, so the next stroke has the
  // same id as one already journaled.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    doc.Masters[slot].clear();
    doc.Details[slot].clear();
    doc.FreePens[slot].clear();
    doc.Modifies[slot].clear();
    doc.ErasePoints[slot].clear();
    doc.DetailSubs[slot].clear();
  }
  TLessonDrawer draw(doc);
  const uint16_t id = draw.Stroke(0, 400, 400, 8, 30);
  journal.Sync(doc.View(), kCodePage, writer);
  // The new stroke's points are those a later move re-journals.
  draw.Move(0, id, 5, 5);
  // One detail and the new stroke's 8 points. The old stroke with this id had 60, so points
  // remembered from before the clearing would give another count.
  EXPECT_EQ(journal.Sync(doc.View(), kCodePage, writer), 9u);
  ASSERT_TRUE(writer.Close()) << writer.Error();

  TRecovered r = Recover(file);
  EXPECT_FALSE(r.Replay.Damaged) << r.Replay.Problem;
  EXPECT_EQ(r.Lists.Masters[0].size(), 1u);
  // Nothing new was drawn in slot 1, so its emptying has to reach the journal by itself.
  EXPECT_TRUE(r.Lists.Masters[1].empty());
  ExpectSameFiles(doc, r.Lists, "cleared");
}

// ---------------------------------------------------------------- damage

std::vector<uint8_t> Frames(const std::vector<std::vector<uint8_t>>& payloads) {
  // The payloads need not be real states: reading the frames checks only the framing, and their
  // contents matter first in ApplyJournal.
  std::vector<uint8_t> bytes;
  for (const auto& p : payloads) AppendJournalFrame(bytes, TJournalKind::State, p);
  return bytes;
}

TEST(JournalFile, FramesFollowTheirLayout) {
  const std::vector<uint8_t> payload = {1, 2, 3};
  std::vector<uint8_t> bytes;
  AppendJournalFrame(bytes, TJournalKind::Record, payload);
  // Four bytes of magic, the kind, the length as four bytes with the lowest first, then the
  // payload. Kind and length both happen to be 3 here.
  const std::vector<uint8_t> head = {'V', 'J', 'R', 'N', 3, 3, 0, 0, 0, 1, 2, 3};
  ASSERT_EQ(bytes.size(), head.size() + 4);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // The CRC-32 of kind, length and payload, as zlib computes it.
  const uint8_t covered[] = {3, 3, 0, 0, 0, 1, 2, 3};
  // The checksum starts at 12, after 9 bytes of head and 3 of payload. The magic is not covered by
  // it.
  EXPECT_EQ(rec::GetLE<uint32_t>(bytes.data() + 12), JournalCrc32(covered));
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The published check value of CRC-32 for these nine digits. The comparison above uses the
  // function on both sides and would pass with any checksum; this one fixes which it is.
  EXPECT_EQ(JournalCrc32(check), 0xCBF43926u);
}

TEST(JournalFile, ACutAnywhereInTheLastFramesKeepsTheFramesBeforeIt) {
  const std::vector<std::vector<uint8_t>> payloads = {{1, 2, 3}, {}, std::vector<uint8_t>(40, 7), {9}};
  const std::vector<uint8_t> whole = Frames(payloads);
  std::vector<std::size_t> ends;  // end of each frame
  std::size_t at = 0;
  // With 9 bytes of head and 4 of tail the frames are 16, 13, 53 and 14 long and end at 16, 29, 82
  // and 96.
  for (const auto& p : payloads) ends.push_back(at += kJournalFrameHead + p.size() + kJournalFrameTail);

  // Starts at the first frame's end so that at least one frame is kept and ends[kept - 1] exists.
  // A cut at 30 keeps two frames, with a valid length of 29.
  for (std::size_t cut = ends[0]; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::size_t kept = static_cast<std::size_t>(
        std::count_if(ends.begin(), ends.end(), [&](std::size_t e) { return e <= cut; }));
    const TJournalContents c = ParseJournal(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
    ASSERT_EQ(c.Entries.size(), kept);
    EXPECT_EQ(c.ValidLength, ends[kept - 1]);
    // A cut exactly between two frames cannot be told from a shorter complete journal, so it is
    // not reported as damage.
    EXPECT_EQ(c.Damaged, cut != ends[kept - 1]);
    for (std::size_t i = 0; i < kept; ++i)
      EXPECT_TRUE(std::ranges::equal(c.Entries[i].Payload, payloads[i])) << "frame " << i;
  }
}

TEST(JournalFile, AFlippedByteStopsTheReadAtItsFrame) {
  const std::vector<std::vector<uint8_t>> payloads = {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10}};
  const std::vector<uint8_t> whole = Frames(payloads);
  const std::size_t second = kJournalFrameHead + 3 + kJournalFrameTail;
  // The middle frame covers bytes 16 to 33. The frame after it stays intact, yet must not be
  // returned: reading does not pick up again behind a bad frame.
  const std::size_t secondEnd = second + kJournalFrameHead + 5 + kJournalFrameTail;
  // Every byte of the middle frame: magic, kind, length, payload and CRC.
  for (std::size_t at = second; at < secondEnd; ++at) {
    // The lowest and the highest bit. In the length this gives both a near miss, 4 instead of 5,
    // and in its last byte a length of over two thousand million, far past the end.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
      std::vector<uint8_t> bytes = whole;
      bytes[at] ^= flip;
      const TJournalContents c = ParseJournal(std::move(bytes));
      ASSERT_EQ(c.Entries.size(), 1u);
      EXPECT_TRUE(c.Damaged);
      EXPECT_EQ(c.ValidLength, second);
    }
  }
}

TEST(JournalFile, AWriterOnATornJournalCutsTheTailBeforeAppending) {
  const fs::path file = FreshDir("torn") / "lesson.journal";
  std::vector<uint8_t> bytes = Frames({{1}, {2, 2}});
  // The frames are 14 and 15 bytes long, so 26 bytes remain and 12 of them belong to the torn
  // frame.
  bytes.resize(bytes.size() - 3);  // the second frame torn by a crash
  test::WriteFile(file, std::string(bytes.begin(), bytes.end()));
  {
    TJournalWriter writer(file);
    ASSERT_TRUE(writer.IsOpen()) << writer.Error();
    // Opening alone brings the length back to 14, the end of the last whole frame. An entry
    // appended behind the torn bytes would never be reached by a reader.
    EXPECT_EQ(writer.WrittenLength(), kJournalFrameHead + 1 + kJournalFrameTail);
    writer.Append(TJournalKind::End, {});
    ASSERT_TRUE(writer.Close()) << writer.Error();
  }
  const TJournalContents c = ReadJournal(file);
  EXPECT_FALSE(c.Damaged);
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.Entries[0].Kind, TJournalKind::State);
  EXPECT_EQ(c.Entries[1].Kind, TJournalKind::End);
}

// ---------------------------------------------------------------- replay

std::vector<uint8_t> RecordPayload(TSlotFamily family, uint8_t slot, uint32_t index, std::size_t size) {
  // The size is free so that a test can give a family a record of the wrong length.
  TJournalRecord r{family, slot, index, std::vector<uint8_t>(size, 0)};
  return r.Encode();
}

TEST(JournalReplay, RefusesAnEntryItCannotApplyAndKeepsWhatCameBefore) {
  std::vector<uint8_t> second = RecordPayload(TSlotFamily::ED, 0, 1, TEDInfo::kSize);
  std::vector<uint8_t> startCut = SampleStart().Encode();
  startCut.pop_back();
  std::vector<uint8_t> startKind = SampleStart().Encode();
  // The name follows a four-byte count and takes two bytes a character: with 21 characters the
  // media kind lies at 4 + 42 = 46.
  startKind[4 + 2 * SampleStart().ContentsName.size()] = 4;  // the media kind byte: 1 to 3 are known
  std::vector<uint8_t> stateLong = SampleState().Encode();
  stateLong.push_back(0);
  struct TCase {
    const char* Name;
    TJournalKind Kind;
    std::vector<uint8_t> Payload;
  } cases[] = {
      {"index beyond the list", TJournalKind::Record, RecordPayload(TSlotFamily::ED, 0, 2, TEDInfo::kSize)},
      {"index far beyond", TJournalKind::Record,
       RecordPayload(TSlotFamily::EM, 5, 0xFFFFFFFF, TEMInfo::kSize)},
      {"family 6", TJournalKind::Record,
       [] {
         auto p = RecordPayload(TSlotFamily::ED, 0, 0, TEDInfo::kSize);
         p[0] = 6;
         return p;
       }()},
      {"slot 10", TJournalKind::Record, RecordPayload(TSlotFamily::ED, 10, 0, TEDInfo::kSize)},
      {"record of another size", TJournalKind::Record, RecordPayload(TSlotFamily::ED, 0, 1, TEMInfo::kSize)},
      {"record head cut", TJournalKind::Record, {2, 0, 1}},
      {"reset of slot 10", TJournalKind::Reset, {2, 10}},
      {"start cut", TJournalKind::Start, startCut},
      {"start of media kind 4", TJournalKind::Start, startKind},
      {"state too long", TJournalKind::State, stateLong},
      {"end with a payload", TJournalKind::End, {0}},
      {"unknown kind", static_cast<TJournalKind>(9), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes;
    // Each case puts the bad entry between two good ones. The last would fit on its own, since
    // index 1 is next after index 0, so a single applied entry proves that the replay stopped
    // rather than skipped.
    AppendJournalFrame(bytes, TJournalKind::Record, RecordPayload(TSlotFamily::ED, 0, 0, TEDInfo::kSize));
    AppendJournalFrame(bytes, c.Kind, c.Payload);
    AppendJournalFrame(bytes, TJournalKind::Record, RecordPayload(TSlotFamily::ED, 0, 1, TEDInfo::kSize));
    const TJournalContents contents = ParseJournal(std::move(bytes));
    // All three frames are well formed, even the one of unknown kind, so the refusal must come
    // from the replay and not from the reading.
    ASSERT_EQ(contents.Entries.size(), 3u);
    TDocumentLists lists;
    const TJournalReplay replay = ApplyJournal(contents.Entries, lists, kCodePage);
    EXPECT_TRUE(replay.Damaged);
    EXPECT_EQ(replay.Applied, 1u);
    EXPECT_FALSE(replay.Problem.empty());
    EXPECT_EQ(lists.Details[0].size(), 1u);
    // Holds for the two bad start entries as well: a start that fails to decode leaves nothing
    // half filled.
    EXPECT_FALSE(replay.Start.has_value());
  }
  // The same three frames with a good middle one apply whole.
  std::vector<uint8_t> bytes;
  AppendJournalFrame(bytes, TJournalKind::Record, RecordPayload(TSlotFamily::ED, 0, 0, TEDInfo::kSize));
  AppendJournalFrame(bytes, TJournalKind::Record, second);
  // Family 2 is the details, slot 0. The reset drops both records before it and counts as an
  // applied entry itself.
  AppendJournalFrame(bytes, TJournalKind::Reset, std::vector<uint8_t>{2, 0});
  const TJournalContents contents = ParseJournal(std::move(bytes));
  TDocumentLists lists;
  const TJournalReplay replay = ApplyJournal(contents.Entries, lists, kCodePage);
  EXPECT_FALSE(replay.Damaged) << replay.Problem;
  EXPECT_EQ(replay.Applied, 3u);
  EXPECT_TRUE(lists.Details[0].empty());
}

TEST(JournalFacts, EveryShortenedPayloadIsRefused) {
  const std::vector<uint8_t> start = SampleStart().Encode();
  const std::vector<uint8_t> state = SampleState().Encode();
  // The whole payloads must decode first; otherwise a decoder that refuses everything would pass
  // the loops below.
  ASSERT_EQ(TJournalStart::Decode(start), SampleStart());
  ASSERT_EQ(TJournalState::Decode(state), SampleState());
  for (std::size_t n = 0; n < start.size(); ++n)
    EXPECT_FALSE(TJournalStart::Decode(std::span(start).first(n)).has_value()) << n << " bytes";
  for (std::size_t n = 0; n < state.size(); ++n)
    EXPECT_FALSE(TJournalState::Decode(std::span(state).first(n)).has_value()) << n << " bytes";
  // A list count far beyond the payload is refused before anything is made.
  std::vector<uint8_t> huge = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // Four bytes for the first field, then a count of 2147483647 with nothing behind it. Making room
  // for that many names before checking the bytes left would ask for gigabytes.
  EXPECT_FALSE(TJournalState::Decode(huge).has_value());
}

// ---------------------------------------------------------------- the writer

TEST(JournalWriter, FlushedFramesBecomeDurableOnItsOwn) {
  const fs::path file = FreshDir("durable") / "lesson.journal";
  TJournalWriter writer(file);
  ASSERT_TRUE(writer.IsOpen()) << writer.Error();
  writer.Append(TJournalKind::State, SampleState().Encode());
  EXPECT_GT(writer.Pending(), 0u);
  // Asking for the size throws if there is no file, so this also shows that opening creates it.
  EXPECT_EQ(fs::file_size(file), 0u) << "appending only fills the buffer";
  ASSERT_TRUE(writer.Flush()) << writer.Error();
  EXPECT_EQ(writer.Pending(), 0u);
  EXPECT_EQ(fs::file_size(file), writer.WrittenLength());
  // Written and durable are separate steps: the flush has filled the file, and the writer brings
  // it to the disk without a further call from here.
  EXPECT_TRUE(writer.WaitDurable(std::chrono::seconds(30)));
  // Exactly read and write for the owner; a bit for the group or others would fail the comparison.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A small tmpfs of its own, unmounted when the test ends.
class TSmallDisk {
 public:
  explicit TSmallDisk(const fs::path& at) : at_(at) {
    // Mounting needs privileges that a test run may lack. The reason is kept at once, before
    // another call can change errno, and the test uses it to skip.
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0) error_ = std::strerror(errno);
  }
  ~TSmallDisk() {
    // Unmounts only what was mounted. Detaching works even while a file on it is still open, where
    // a plain unmount would report it busy.
    if (error_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  const std::string& Error() const { return error_; }

 private:
  fs::path at_;
  std::string error_;
};

TEST(JournalWriter, AFullDiskIsReportedAndWhatWasWrittenStaysReadable) {
  const fs::path folder = FreshDir("fulldisk");
  // Declared outside the writer's block, so the disk outlives the writer and is still there when
  // the journal is read back.
  TSmallDisk disk(folder);
  if (!disk.Error().empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.Error();
  const fs::path file = folder / "lesson.journal";
  std::size_t flushed = 0;
  std::string error;
  {
    TJournalWriter writer(file);
    ASSERT_TRUE(writer.IsOpen()) << writer.Error();
    const std::vector<uint8_t> payload(1000, 0x5A);
    bool ok = true;
    // A round adds three frames of 1013 bytes, 3039 in all. Twenty-one rounds make 63819 bytes and
    // a 22nd would pass the 65536 available, so the flush fails by then and the limit of 200 only
    // guards against an endless loop.
    for (int round = 0; round < 200 && ok; ++round) {
      for (int i = 0; i < 3; ++i) writer.Append(TJournalKind::State, payload);
      ok = writer.Flush();
      // Only rounds flushed whole are counted. The read at the end must find exactly these, so a
      // failed flush may not leave one or two of its three frames behind.
      if (ok) flushed += 3;
    }
    ASSERT_FALSE(ok) << "64 KiB cannot hold 600 KB";
    error = writer.Error();
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    EXPECT_GT(writer.Pending(), 0u) << "the frames not written wait for another try";
    EXPECT_EQ(fs::file_size(file), writer.WrittenLength()) << "a torn write is cut off";
    // The disk is still full, so another try fails too, and it must not harm the file either. The
    // writer then goes away with frames still pending.
    EXPECT_FALSE(writer.Flush());
  }
  const TJournalContents c = ReadJournal(file);
  EXPECT_FALSE(c.Damaged);
  EXPECT_EQ(c.Entries.size(), flushed);
  // Without this, a writer that never wrote anything would pass with zero entries on both sides.
  EXPECT_GT(flushed, 0u);
}

}  // namespace
}  // namespace veltra
