#include "player/uContents411710.h"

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

bool IsDrawnKind(TDrawTool k) {
  const int v = static_cast<int>(k);
  return v >= 1 && v <= 10;
}

// The kinds whose note the replay compares with the shown note: the drawn
// ones, delete all, delete, zoom and scroll.
bool IsOnNoteKind(TDrawTool k) {
  const int v = static_cast<int>(k);
  return IsDrawnKind(k) || (v >= 23 && v <= 26);
}

}  // namespace

void TContents411710::Clear() {
  DrawObjLists.clear();
  RecDetailLists.clear();
  RecHeaderLists.clear();
  PointsLists.clear();
  RecPointsLists.clear();
  NoteFileList.clear();
  FObjects.clear();
  FStates.clear();
  FRecPoints.clear();
  Loaded = false;
  OneBasedNotes = false;
  EventCursor = 0;
  CurrNote = -1;
  NoteZoom = 1.0f;
  ScrollVPos = ScrollHPos = 0;
}

bool TContents411710::LoadContents(std::u16string* error) {
  Clear();
  try {
    LoadRecordFiles();
    const int cp = CodePage ? CodePage : platform::ActiveCodePage();
    NoteFileList = ReadTextList(WorkFolder / "Notes.inx", cp);
    BuildIndex();
    DetectNoteBase();
    Loaded = true;
    return true;
  } catch (const std::exception& e) {
    Clear();
    if (error) *error = platform::Utf8ToUtf16(e.what());
    WriteTrace(u"LoadContents411710: " + platform::Utf8ToUtf16(e.what()));
    return false;
  }
}

void TContents411710::LoadRecordFiles() {
  const int cp = CodePage ? CodePage : platform::ActiveCodePage();
  const auto file = [this](TRecordFile f) { return WorkFolder / fs::path(RecordFileName(f, 0)); };
  const auto image = [cp](const std::string& bytes) {
    return bytes.empty() ? std::u16string() : PlainFileName(bytes, cp).value_or(std::u16string());
  };
  double t = 0;
  ForEachRecordBuffer<fmt411710::TDrawStorage>(file(TRecordFile::MainEvt), [&](const fmt411710::TDrawInfo& r) {
    TDrawObj411710 o;
    static_cast<fmt411710::TDrawInfo&>(o) = r;
    // -1 marks an object from before the recording; any other time must be a number.
    if (o.MediaPos != -1.0) o.MediaPos = FiniteTime(o.MediaPos, t);
    o.Image = image(o.ImageName);
    DrawObjLists.push_back(std::move(o));
  });
  t = 0;
  ForEachRecordBuffer<fmt411710::TRecDetailStorage>(file(TRecordFile::RecDetail), [&](const fmt411710::TRecDetailInfo& r) {
    TRecDetailObj411710 d;
    static_cast<fmt411710::TRecDetailInfo&>(d) = r;
    if (d.MediaPos != -1.0) d.MediaPos = FiniteTime(d.MediaPos, t);
    // The marks are the replay's own, whatever the file says.
    d.DefaultNote = false;
    d.Drawed = false;
    d.Deleted = false;
    d.Image = image(d.ImageName);
    RecDetailLists.push_back(std::move(d));
  });
  t = 0;
  ForEachRecordBuffer<fmt411710::TRecHeaderStorage>(file(TRecordFile::RecHeader), [&](const TRecHeaderObj411710& r) {
    TRecHeaderObj411710 h = r;
    h.MediaPos = FiniteTime(h.MediaPos, t);
    h.Drawed = false;
    RecHeaderLists.push_back(h);
  });
  t = 0;
  ForEachRecordBuffer<fmt411710::TPtsStorage>(file(TRecordFile::Pts), [&](const TPoints411710& r) {
    TPoints411710 p = r;
    if (p.MediaPos != -1.0) p.MediaPos = FiniteTime(p.MediaPos, t);
    PointsLists.push_back(p);
  });
  t = 0;
  ForEachRecordBuffer<fmt411710::TRecPtsStorage>(file(TRecordFile::RecPts), [&](const TRecPoints411710& r) {
    TRecPoints411710 p = r;
    p.MediaPos = FiniteTime(p.MediaPos, t);
    p.Drawed = false;
    RecPointsLists.push_back(p);
  });
}

// A note change names the note it shows from 1; every other object and
// state names its note from 0, as the replay compares it with the shown
// note. Some files number the drawn objects from 1 as well, and show it: an
// object on the note past the last one counted from 0, or the objects that
// follow each note change to n carrying n instead of n - 1. Only a file that
// shows it, and puts nothing on note 0, is read as 1-based.
void TContents411710::DetectNoteBase() {
  const auto notes = static_cast<int64_t>(NoteFileList.size());
  int oneBased = 0, zeroBased = 0;
  const auto weigh = [&](int32_t noteIndex) {
    if (noteIndex == 0)
      ++zeroBased;
    else if (notes > 0 && noteIndex == notes)
      ++oneBased;
  };
  for (const TDrawObj411710& o : DrawObjLists)
    if (IsOnNoteKind(o.Kind)) weigh(o.NoteIndex);
  for (const TRecDetailObj411710& d : RecDetailLists)
    if (IsDrawnKind(d.Kind)) weigh(d.NoteIndex);
  for (std::size_t i = 0; i < DrawObjLists.size(); ++i) {
    const TDrawObj411710& c = DrawObjLists[i];
    if (c.Kind != TDrawTool::ntNoteChange || c.NoteIndex < 1) continue;
    for (std::size_t j = i + 1; j < DrawObjLists.size(); ++j) {
      const TDrawObj411710& o = DrawObjLists[j];
      if (o.Kind == TDrawTool::ntNoteChange) break;
      if (!IsDrawnKind(o.Kind)) continue;
      if (o.NoteIndex == c.NoteIndex) ++oneBased;
      if (o.NoteIndex == c.NoteIndex - 1) ++zeroBased;
      break;
    }
  }
  OneBasedNotes = oneBased > 0 && zeroBased == 0;
  if (OneBasedNotes) WriteTrace(u"LoadContents411710: the drawn objects number their notes from 1");
}

void TContents411710::BuildIndex() {
  FObjects.clear();
  FStates.clear();
  FRecPoints.clear();
  for (std::size_t i = 0; i < DrawObjLists.size(); ++i)
    FObjects[DrawObjLists[i].EventID].push_back(static_cast<int>(i));
  for (std::size_t i = 0; i < RecDetailLists.size(); ++i)
    FStates[RecDetailLists[i].EventID].push_back(static_cast<int>(i));
  for (std::size_t i = 0; i < RecPointsLists.size(); ++i)
    FRecPoints[RecPointsLists[i].DetailParentNum].push_back(static_cast<int>(i));
}

const std::vector<int>& TContents411710::ObjectsOf(int32_t eventId) const { return EntryOf(FObjects, eventId); }
const std::vector<int>& TContents411710::StatesOf(int32_t eventId) const { return EntryOf(FStates, eventId); }
const std::vector<int>& TContents411710::RecPointsOf(int32_t detailId) const { return EntryOf(FRecPoints, detailId); }

void TContents411710::ClearDrawnFlags() {
  for (auto& d : RecDetailLists) d.Drawed = d.Deleted = false;
  for (auto& p : RecPointsLists) p.Drawed = false;
}

int TContents411710::StartNote() const {
  const int n = FirstNote - 1;
  if (IsNote(n)) return n;
  return NoteFileList.empty() ? -1 : 0;
}

std::optional<fs::path> TContents411710::NotePicture(int note) const {
  if (!IsNote(note) || !IsPlainRecordName(NoteFileList[static_cast<std::size_t>(note)])) return std::nullopt;
  return WorkFolder / fs::path(NoteFileList[static_cast<std::size_t>(note)]);
}

TDrawState41 TContents411710::StateOf(const TRecDetailObj411710& D) const {
  TDrawState41 s = DrawStateOf41(D, D.DetailID, WorkFolder);
  if (!std::isfinite(s.Angle)) s.Angle = 0.0f;
  return s;
}

TStrokePoint41 TContents411710::PointOf(const TRecPoints411710& P) {
  return {P.MouseAction, P.Press, P.PenWidth, P.mPX, P.mPY};
}

}  // namespace veltra::player41
