/*
 * Reads the record files of each writer into per-writer lists, indexes them by ID and by time, and
 * answers the replay's questions about which note, object or point belongs where. LoadContents
 * drives it: lists first, then the indices, then the baking of pre-recording objects into the note
 * picture files, and last the first note on Canvas. The lookups return list positions or
 * references into the lists, so they hold only until the next Clear or BuildIndex. Notes are tied
 * together by name, with writer 0's objects deciding which note is shown at a time.
 */
#include "player/uContents41181.h"

#include <algorithm>
#include <cmath>

#include "platform/CodePage.h"
#include "player/uContentsFiles.h"
#include "shared/uTrace.h"

namespace fs = std::filesystem;

namespace veltra::player41 {

namespace {

using fmt41181::RecordFileName;
using fmt41181::TRecordFile;

using player::EntryOf;
using player::FiniteTime;
using player::ForEachRecordBuffer;
using player::ReadTextList;

// A name that is refused becomes an empty string, so the rest of the code needs only an empty()
// test to leave it out.
std::u16string Plain(const std::string& bytes, int cp) {
  return PlainFileName(bytes, cp).value_or(std::u16string());
}

bool Writer(int w) {
  return w >= 0 && w < kWriterCount;
}

}  // namespace

// The caller's settings (folders, note size, colour, code page) and Canvas keep their values, so
// LoadContents can call this first without losing its input.
void TContents41181::Clear() {
  for (int u = 0; u < kWriterCount; ++u) {
    DrawObjLists[u].clear();
    RecDetailLists[u].clear();
    RecHeaderLists[u].clear();
    PointsLists[u].clear();
    RecPointsLists[u].clear();
    FIndex[u] = {};
  }
  NoteFileList.clear();
  CacheNoteList.clear();
  FNoteAt.clear();
  FNoteTimes.clear();
  FNoteLatest.clear();
  NoteIndexFromZero = false;
  FCleanName.clear();
  FClean.SetSize(0, 0);
  EventCursor = {};
  CurrNoteName.clear();
  CurrNote = -1;
  Loaded = false;
}

// The order of the steps matters. Baking needs the indices for PointsOf and NotePicture, and it
// must come before ShowCleanNote, which keeps a copy of the picture it reads: shown earlier, the
// first note would lack its baked objects.
bool TContents41181::LoadContents(std::u16string* error) {
  Clear();
  try {
    LoadRecordFiles();
    const int cp = CodePage ? CodePage : platform::ActiveCodePage();
    NoteFileList = ReadTextList(WorkFolder / "Notes.inx", cp);
    std::error_code ec;
    // This list is optional: with the error_code form a missing file gives false instead of an
    // exception that would fail the whole load.
    if (fs::is_regular_file(WorkFolder / "CacheNotes.inx", ec))
      CacheNoteList = ReadTextList(WorkFolder / "CacheNotes.inx", cp);
    BuildIndex();
    BakePreRecordImages();
    Loaded = true;
    ClearDrawnFlags();
    // Cached notes are found by note name alone, so pictures left by an earlier replay would be
    // taken for this one's.
    ClearNoteCache();
    Canvas.NoteColor = NoteColor;
    Canvas.NoteBmp.SetSize(std::max(NoteWidth, 1), std::max(NoteHeight, 1));
    Canvas.NoteBmp.Clear(NoteColor);
    // With no object at time 0 or before it, NoteAt falls back to the first object naming a note,
    // so the name is empty only when no object has one.
    const std::u16string first = NoteAt(0);
    if (!first.empty()) ShowCleanNote(first);
    return true;
  } catch (const std::exception& e) {
    Clear();
    if (error) *error = platform::Utf8ToUtf16(e.what());
    WriteTrace(u"LoadContents41181: " + platform::Utf8ToUtf16(e.what()));
    return false;
  }
}

void TContents41181::LoadRecordFiles() {
  const int cp = CodePage ? CodePage : platform::ActiveCodePage();
  std::error_code ec;
  // The main writer's files must be there; a further pen's are read when they are.
  const auto fileOf = [&](TRecordFile f, int u) -> std::optional<fs::path> {
    fs::path p = WorkFolder / fs::path(RecordFileName(f, u));
    // Writer 0's path is returned without looking at the disk, so a missing main file reaches the
    // reader instead of being skipped like a further pen's.
    if (u == 0 || fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
  };
  for (int u = 0; u < kWriterCount; ++u)
    if (auto f = fileOf(TRecordFile::MainEvt, u)) {
      // The running time starts again at 0 for each file, so one writer's times never carry over
      // into another's.
      double time = 0;
      ForEachRecordBuffer<fmt41181::TDrawStorage>(*f, [&](const TDrawInfo& r) {
        auto o = std::make_unique<TDrawObj41181>();
        static_cast<TDrawInfo&>(*o) = r;
        o->MediaPos = FiniteTime(o->MediaPos, time);
        o->Note = Plain(o->BGName, cp);
        o->Image = Plain(o->ImageName, cp);
        DrawObjLists[u].push_back(std::move(o));
      });
    }
  for (int u = 0; u < kWriterCount; ++u)
    if (auto f = fileOf(TRecordFile::RecDetail, u)) {
      double time = 0;
      ForEachRecordBuffer<fmt41181::TRecDetailStorage>(*f, [&](const fmt41181::TRecDetailInfo& r) {
        auto d = std::make_unique<TRecDetailObj41181>();
        static_cast<fmt41181::TRecDetailInfo&>(*d) = r;
        d->MediaPos = FiniteTime(d->MediaPos, time);
        // The marks stored in the record are overwritten, so a replay starts with nothing drawn or
        // deleted.
        d->DefaultNote = false;
        d->Drawed = false;
        d->Deleted = false;
        d->Note = Plain(d->BGName, cp);
        d->Image = Plain(d->ImageName, cp);
        RecDetailLists[u].push_back(std::move(d));
      });
    }
  for (int u = 0; u < kWriterCount; ++u)
    if (auto f = fileOf(TRecordFile::RecHeader, u)) {
      double time = 0;
      ForEachRecordBuffer<fmt41181::TRecHeaderStorage>(*f, [&](const fmt41181::TRecHeaderInfo& r) {
        auto h = std::make_unique<TRecHeaderObj41181>(r);
        h->MediaPos = FiniteTime(h->MediaPos, time);
        RecHeaderLists[u].push_back(std::move(h));
      });
    }
  for (int u = 0; u < kWriterCount; ++u)
    if (auto f = fileOf(TRecordFile::Pts, u)) {
      double time = 0;
      ForEachRecordBuffer<fmt41181::TPtsStorage>(*f, [&](const TPtsInfo& r) {
        auto p = std::make_unique<TPoints41181>(r);
        p->MediaPos = FiniteTime(p->MediaPos, time);
        PointsLists[u].push_back(std::move(p));
      });
    }
  for (int u = 0; u < kWriterCount; ++u)
    if (auto f = fileOf(TRecordFile::RecPts, u)) {
      double time = 0;
      ForEachRecordBuffer<fmt41181::TRecPtsStorage>(*f, [&](const fmt41181::TRecPtsInfo& r) {
        auto p = std::make_unique<TRecPoints41181>(r);
        p->MediaPos = FiniteTime(p->MediaPos, time);
        p->Drawed = false;
        RecPointsLists[u].push_back(std::move(p));
      });
    }
}

void TContents41181::BuildIndex() {
  for (int u = 0; u < kWriterCount; ++u) {
    TIndex& x = FIndex[u];
    x = {};
    for (int i = 0; i < static_cast<int>(DrawObjLists[u].size()); ++i)
      x.Objects[DrawObjLists[u][i]->EventID].push_back(i);
    for (int i = 0; i < static_cast<int>(RecDetailLists[u].size()); ++i)
      x.States[RecDetailLists[u][i]->EventID].push_back(i);
    for (int i = 0; i < static_cast<int>(RecPointsLists[u].size()); ++i)
      x.RecPoints[RecPointsLists[u][i]->DetailParentNum].push_back(i);
    for (int i = 0; i < static_cast<int>(PointsLists[u].size()); ++i)
      x.Points[PointsLists[u][i]->ParentNum].push_back(i);
  }
  FNoteAt.clear();
  // try_emplace keeps the first position of a name listed twice: for A, B, A the note A is 0,
  // never 2.
  for (int i = 0; i < static_cast<int>(NoteFileList.size()); ++i) FNoteAt.try_emplace(NoteFileList[i], i);
  // The note at a position: objects of the main writer with a plain note,
  // from the recording's start on, without the note changes passed over.
  FNoteTimes.clear();
  FNoteLatest.clear();
  const auto& objs = DrawObjLists[0];
  for (int i = 0; i < static_cast<int>(objs.size()); ++i) {
    const TDrawObj41181& o = *objs[i];
    // The negated comparison drops NaN as well as negative times; a NaN would break the ordering
    // the sort and the search rely on.
    if (o.Note.empty() || !(o.MediaPos >= 0) || IsPassedNoteChange(0, i)) continue;
    FNoteTimes.emplace_back(o.MediaPos, i);
  }
  std::stable_sort(FNoteTimes.begin(), FNoteTimes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  int latest = -1;
  // A running maximum of list indices: with times 1.0, 2.0, 3.0 at indices 0, 5, 3 it holds 0, 5,
  // 5. At 3.0 the object later in the list still decides the note, though its time is earlier.
  for (const auto& [pos, i] : FNoteTimes) FNoteLatest.push_back(latest = std::max(latest, i));
  // The objects' note names tell how their NoteIndex counts.
  int fromOne = 0, fromZero = 0;
  // Each object with a listed note votes. For the note at position 2, NoteIndex 3 counts for
  // numbering from 1 and NoteIndex 2 for numbering from 0; other values count for neither. A tie,
  // or no votes, leaves the numbering from 1.
  for (const auto& o : objs) {
    const int at = o->Note.empty() ? -1 : NoteIndexOf(o->Note);
    if (at < 0) continue;
    fromOne += o->NoteIndex == at + 1;
    fromZero += o->NoteIndex == at;
  }
  NoteIndexFromZero = fromZero > fromOne;
  if (NoteIndexFromZero) WriteTrace(u"LoadContents41181: the notes are numbered from 0 in this file");
}

int TContents41181::ListIndexOfNote(int32_t noteIndex) const {
  // Reckoned in 64 bits because the number comes from the file, and subtracting 1 from the
  // smallest int32_t would overflow.
  const int64_t at = static_cast<int64_t>(noteIndex) - (NoteIndexFromZero ? 0 : 1);
  return at >= 0 && at < static_cast<int64_t>(NoteFileList.size()) ? static_cast<int>(at) : -1;
}

const std::vector<int>& TContents41181::ObjectsOf(int w, int32_t id) const {
  // Static, so the returned reference stays valid after the call for a writer out of range.
  static const std::vector<int> kNone;
  return Writer(w) ? EntryOf(FIndex[w].Objects, id) : kNone;
}
const std::vector<int>& TContents41181::StatesOf(int w, int32_t id) const {
  static const std::vector<int> kNone;
  return Writer(w) ? EntryOf(FIndex[w].States, id) : kNone;
}
const std::vector<int>& TContents41181::RecPointsOf(int w, int32_t id) const {
  static const std::vector<int> kNone;
  return Writer(w) ? EntryOf(FIndex[w].RecPoints, id) : kNone;
}
const std::vector<int>& TContents41181::PointsOf(int w, int32_t id) const {
  static const std::vector<int> kNone;
  return Writer(w) ? EntryOf(FIndex[w].Points, id) : kNone;
}

bool TContents41181::IsPassedNoteChange(int w, int index) const {
  if (!Writer(w)) return false;
  const auto& objs = DrawObjLists[w];
  // The last two entries have nothing two places on, so they are never passed over. A change at
  // 5.0 s at index 7 is passed over when index 9 is a change at 5.8 s; the entry at index 8 is not
  // looked at.
  if (index < 0 || static_cast<std::size_t>(index) + 2 >= objs.size()) return false;
  const TDrawObj41181& o = *objs[static_cast<std::size_t>(index)];
  const TDrawObj41181& next = *objs[static_cast<std::size_t>(index) + 2];
  return o.Kind == TDrawTool::ntNoteChange && next.Kind == TDrawTool::ntNoteChange &&
         next.MediaPos - o.MediaPos <= 1.0;
}

const std::u16string& TContents41181::NoteAt(double P) const {
  static const std::u16string kNone;
  const auto& objs = DrawObjLists[0];
  // Finds the first entry later than P, so an object exactly at P already counts. The entry before
  // it gives the note.
  const auto it = std::upper_bound(FNoteTimes.begin(), FNoteTimes.end(), P,
                                   [](double p, const auto& e) { return p < e.first; });
  if (it != FNoteTimes.begin()) {
    const std::size_t k = static_cast<std::size_t>(it - FNoteTimes.begin()) - 1;
    return objs[static_cast<std::size_t>(FNoteLatest[k])]->Note;
  }
  // Reached for a P before all timed objects. This goes by list order and includes pre-recording
  // objects, which FNoteTimes leaves out.
  for (const auto& o : objs)
    if (!o->Note.empty()) return o->Note;
  return kNone;
}

int TContents41181::NoteIndexOf(const std::u16string& name) const {
  const auto it = FNoteAt.find(name);
  return it == FNoteAt.end() ? -1 : it->second;
}

std::optional<fs::path> TContents41181::NotePicture(const std::u16string& name) const {
  if (!IsPlainRecordName(name) || NoteIndexOf(name) < 0) return std::nullopt;
  return WorkFolder / fs::path(name);
}

std::optional<fs::path> TContents41181::CachedNote(const std::u16string& name) const {
  if (CacheFolder2.empty() || !IsPlainRecordName(name)) return std::nullopt;
  // Kept losslessly whatever the note picture's own format: a note shown
  // again from the cache must look as it did when it was left.
  return CacheFolder2 / fs::path(name + u".bmp");
}

// The name and index become current even when the picture cannot be read, so the replay stays on
// this note over a plain background.
bool TContents41181::ShowCleanNote(const std::u16string& name) {
  CurrNoteName = name;
  CurrNote = NoteIndexOf(name);
  const auto pic = NotePicture(name);
  if (pic && !FClean.Empty() && FCleanName == name) {
    // Copied rather than shared, because the replay paints on NoteBmp and FClean must stay
    // undrawn.
    Canvas.NoteBmp.Assign(FClean);
    return true;
  }
  if (pic && Canvas.NoteBmp.LoadFromFile(*pic)) {
    FClean.Assign(Canvas.NoteBmp);
    FCleanName = name;
    return true;
  }
  // Keep the note's background rather than the previous note's drawing.
  Canvas.NoteBmp.SetSize(std::max(NoteWidth, 1), std::max(NoteHeight, 1));
  Canvas.NoteBmp.Clear(NoteColor);
  return false;
}

void TContents41181::ClearNoteCache() const {
  if (CacheFolder2.empty()) return;
  std::error_code ec;
  // If the folder cannot be opened, the iterator is at its end at once and nothing happens.
  // Subfolders are left alone.
  for (const auto& entry : fs::directory_iterator(CacheFolder2, ec))
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
}

void TContents41181::ClearDrawnFlags() {
  for (int u = 0; u < kWriterCount; ++u) {
    for (auto& d : RecDetailLists[u]) d->Drawed = d->Deleted = false;
    for (auto& p : RecPointsLists[u]) p->Drawed = false;
  }
}

TDrawState41 TContents41181::StateOf(const TRecDetailObj41181& D) const {
  return DrawStateOf41(D, D.DetailID, WorkFolder);
}

TDrawState41 TContents41181::StateOf(const TDrawObj41181& O) const {
  // An object's points name it by its EventID; its stroke is told apart by it.
  return DrawStateOf41(O, O.EventID, WorkFolder);
}

TStrokePoint41 TContents41181::PointOf(const TRecPoints41181& P) {
  return {P.MouseAction, P.Press, P.PenWidth, P.mPX, P.mPY};
}

TStrokePoint41 TContents41181::PointOf(const TPoints41181& P) {
  return {P.MouseAction, P.Press, P.PenWidth, P.mPX, P.mPY};
}

// Works in two passes: first it collects the notes having pre-recording objects, then it paints
// each note once and overwrites its picture file in WorkFolder. A picture that cannot be read or
// saved is traced and the load goes on.
void TContents41181::BakePreRecordImages() {
  // Wider than the kinds painted below (1 to 10): a note collected only for another kind is loaded
  // but not saved, since nothing gets drawn.
  const auto collected = [](TDrawTool k) {
    const int v = static_cast<int>(k);
    return (v >= 1 && v <= 10) || (v >= 12 && v <= 14) || v == 23 || v == 24;
  };
  std::vector<std::u16string> names;
  std::error_code ec;
  for (const auto& o : DrawObjLists[0]) {
    if (o->MediaPos != -1.0 || o->Deleted || !collected(o->Kind)) continue;
    // Only a plain, listed name is joined to the play folder and written.
    const auto pic = NotePicture(o->Note);
    if (!pic || std::find(names.begin(), names.end(), o->Note) != names.end()) continue;
    if (fs::is_regular_file(*pic, ec)) names.push_back(o->Note);
  }
  for (const std::u16string& name : names) {
    // Needs no test, since only names NotePicture accepted were collected and the note list has
    // not changed since.
    const fs::path file = *NotePicture(name);
    // A canvas of its own leaves the shown note and view untouched.
    TCanvas41 canvas;
    canvas.NoteColor = NoteColor;
    if (!canvas.NoteBmp.LoadFromFile(file)) {
      WriteTrace(u"BakePreRecordImages41181: the note picture cannot be read: " + name);
      continue;
    }
    TDraw41 draw(canvas, kPolicy41181);
    bool drawn = false;
    for (const auto& o : DrawObjLists[0]) {
      const int k = static_cast<int>(o->Kind);
      if (o->MediaPos != -1.0 || o->Deleted || o->Note != name || k < 1 || k > 10) continue;
      const TDrawState41 s = StateOf(*o);
      if (!HasNoteSize41(s)) continue;
      if (o->Kind == TDrawTool::ntFree || o->Kind == TDrawTool::ntBrush) {
        std::vector<TStrokePoint41> pts;
        for (int i : PointsOf(0, o->EventID)) {
          const TPoints41181& p = *PointsLists[0][static_cast<std::size_t>(i)];
          // Only points from before the recording belong to the baked stroke; the same object may
          // have later ones.
          if (p.MediaPos != -1.0) continue;
          pts.push_back(PointOf(p));
          // The stroke ends at the first pen-up: of down, move, up, down only the first three
          // points are used.
          if (p.MouseAction == TMouseAction::makUp) break;
        }
        draw.DrawStroke(0, s, pts, true);
        drawn = drawn || !pts.empty();
      } else {
        // DrawFigure stands first so that it runs for every figure; after "drawn ||" it would be
        // skipped once something had been drawn.
        drawn = draw.DrawFigure(s, false) || drawn;
      }
    }
    if (drawn && !canvas.NoteBmp.SaveToFile(file))
      WriteTrace(u"BakePreRecordImages41181: cannot save " + name);
  }
}

}  // namespace veltra::player41
