#include "player/uContents43.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "player/uDraw43.h"
#include "shared/uTrace.h"

namespace fs = std::filesystem;

namespace veltra::player43 {

namespace {

std::u16string Num(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

fs::path TrackFile(const fs::path& folder, const char* family, int track) {
  return folder / (std::string(family) + "_" + std::to_string(track) + ".dat");
}

// A text list of the contents: one entry per line, in the code page of the
// record files. Throws when the file cannot be read.
std::vector<std::u16string> ReadTextList(const fs::path& file, int codePage) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EStreamError("Cannot open file " + file.string());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EStreamError("Cannot read file " + file.string());
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(platform::FromCodePage(line, codePage));
    start = end + 1;
  }
  return lines;
}

template <typename Store, typename Each>
void ForEachRecord(const fs::path& file, Each each) {
  Store store;
  store.LoadRecFromFile(file);
  store.GoFirst();
  const int n = store.RecCount();
  for (int i = 0; i < n; ++i) {
    each(store, i);
    store.GoNext();
  }
}

}  // namespace

bool IsPlainName43(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return false;
  return true;
}

void TContents43::Clear() {
  ++FListsEpoch;
  for (int t = 0; t < kTrackCount; ++t) {
    MasterLists[t].clear();
    DetailLists[t].clear();
    FreePenLists[t].clear();
    ModifyEventLists[t].clear();
    ErasePointsLists[t].clear();
    DetailSubLists[t].clear();
  }
  StrDataList.clear();
  NoteFileList.clear();
  CacheNoteList.clear();
  PlayRanges.clear();
  PlayRangeTotal = 0;
  MasterCursor = DetailCursor = FreePenCursor = EraseCursor = {};
  CurrNoteFile.clear();
  CurrNoteIndex = -1;
  Loaded = false;
  ++ReplayEpoch;
}

bool TContents43::LoadContents(std::u16string* error) {
  Clear();
  try {
    LoadEventFiles();
    const int cp = CodePage ? CodePage : platform::ActiveCodePage();
    StrDataList = ReadTextList(WorkFolder / "StrData.dat", cp);
    NoteFileList = ReadTextList(WorkFolder / "Notes.inx", cp);
    std::error_code ec;
    if (fs::is_regular_file(WorkFolder / "CacheNotes.inx", ec))
      CacheNoteList = ReadTextList(WorkFolder / "CacheNotes.inx", cp);
    BakePreRecordImages();
    LoadPlayRange();
    Loaded = true;
    ResetPlay();
    return true;
  } catch (const std::exception& e) {
    Clear();
    if (error) *error = platform::Utf8ToUtf16(e.what());
    WriteTrace(u"LoadContents43: " + platform::Utf8ToUtf16(e.what()));
    return false;
  }
}

void TContents43::LoadEventFiles() {
  ++FListsEpoch;
  const int cp = CodePage ? CodePage : platform::ActiveCodePage();
  std::error_code ec;
  for (int t = 0; t < kTrackCount; ++t) {
    // An index that is no track of the player belongs to the track of its file.
    const auto track = [t](uint8_t index) { return static_cast<uint8_t>(index < kTrackCount ? index : t); };

    if (fs::path f = TrackFile(WorkFolder, "EM", t); fs::is_regular_file(f, ec))
      ForEachRecord<TEMStorage>(f, [&](TEMStorage& s, int) {
        auto M = std::make_unique<TEventMaster>(FromInfo(s.EMInfo(), cp));
        M->TouchIndex = track(M->TouchIndex);
        MasterLists[t].push_back(std::move(M));
      });

    if (fs::path f = TrackFile(WorkFolder, "FreePts", t); fs::is_regular_file(f, ec)) {
      // Every stroke must end with an up point before the next one starts,
      // also where the recorder lost the up: the replay keeps a stroke open
      // until its up point.
      TMouseBtn previous = TMouseBtn::mobUp;
      ForEachRecord<TFreePenStorage>(f, [&](TFreePenStorage& s, int i) {
        const TFreePenInfo cur = s.FreePenInfo();
        if (cur.MouseAction == TMouseBtn::mobDown && previous != TMouseBtn::mobUp && i > 0) {
          s.GoPrev();
          auto up = std::make_unique<TPenPoint43>();
          static_cast<TFreePenPoints&>(*up) = FromInfo(s.FreePenInfo());
          up->MouseAction = TMouseBtn::mobUp;
          FreePenLists[t].push_back(std::move(up));
          s.GoNext();
        }
        auto p = std::make_unique<TPenPoint43>();
        static_cast<TFreePenPoints&>(*p) = FromInfo(cur);
        FreePenLists[t].push_back(std::move(p));
        previous = cur.MouseAction;
      });
    }

    if (fs::path f = TrackFile(WorkFolder, "ED", t); fs::is_regular_file(f, ec))
      ForEachRecord<TEDStorage>(f, [&](TEDStorage& s, int) {
        auto D = std::make_unique<TEventDetail>(FromInfo(s.EDInfo()));
        if (D->OriginRF.Width == 0 && D->OriginRF.Height == 0 && D->BoundRF.Width == 0 && D->BoundRF.Height == 0) {
          // Bounds the recorder left empty: the box of the stroke from its down to its up point.
          int minX = 0, minY = 0, maxX = 0, maxY = 0;
          for (const auto& p : FreePenLists[t]) {
            if (p->EventID != D->EventID) continue;
            const TMyPoint o = p->oP;
            if (p->MouseAction == TMouseBtn::mobDown) {
              D->osP = D->msP = o;
              minX = maxX = o.X;
              minY = maxY = o.Y;
              continue;
            }
            minX = std::min(minX, o.X);
            minY = std::min(minY, o.Y);
            maxX = std::max(maxX, o.X);
            maxY = std::max(maxY, o.Y);
            if (p->MouseAction == TMouseBtn::mobUp) {
              D->oeP = D->meP = o;
              D->OriginRF = TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
              D->BoundRF = D->OriginRF;
              break;
            }
          }
        }
        DetailLists[t].push_back(std::move(D));
      });

    if (fs::path f = TrackFile(WorkFolder, "ModifyEvent", t); fs::is_regular_file(f, ec))
      ForEachRecord<TModifyEventStorage>(f, [&](TModifyEventStorage& s, int) {
        auto E = std::make_unique<TModifyEvent>(FromInfo(s.ModifyEventInfo()));
        E->TouchIndex = track(E->TouchIndex);
        ModifyEventLists[t].push_back(std::move(E));
      });

    if (fs::path f = TrackFile(WorkFolder, "ErasePts", t); fs::is_regular_file(f, ec))
      ForEachRecord<TErasePointsStorage>(f, [&](TErasePointsStorage& s, int) {
        auto p = std::make_unique<TErasePoint43>();
        static_cast<TErasePoints&>(*p) = FromInfo(s.ErasePointsInfo());
        ErasePointsLists[t].push_back(std::move(p));
      });

    if (fs::path f = TrackFile(WorkFolder, "EDSub", t); fs::is_regular_file(f, ec))
      ForEachRecord<TEDSubStorage>(f, [&](TEDSubStorage& s, int) {
        DetailSubLists[t].push_back(std::make_unique<TEventDetailSub>(FromInfo(s.EDSubInfo())));
      });
  }
}

void TContents43::BakePreRecordImages() {
  const auto preRecordKind = [](TEventKind k) {
    const int v = static_cast<int>(k);
    return (v >= 2 && v <= 11) || (v >= 13 && v <= 15) || v == 23 || v == 24 || v == 31;
  };
  std::vector<std::u16string> names;
  std::error_code ec;
  for (const auto& M : MasterLists[0]) {
    const TEventDetail* D = FindDetail(*M);
    if (!D || D->Deleted || M->MediaPos != -1.0f || !preRecordKind(M->Kind)) continue;
    if (!IsPlainName43(M->NoteName) || std::find(names.begin(), names.end(), M->NoteName) != names.end()) continue;
    if (fs::is_regular_file(WorkFolder / fs::path(M->NoteName + u".jpg"), ec)) names.push_back(M->NoteName);
  }
  for (const std::u16string& name : names) {
    const fs::path file = WorkFolder / fs::path(name + u".jpg");
    platform::TBitmap32 bmp;
    if (!bmp.LoadFromFile(file)) {
      WriteTrace(u"BakePreRecordImages43: the note picture cannot be read: " + name);
      continue;
    }
    bool drawn = false;
    for (const auto& M : MasterLists[0]) {
      if (M->NoteName != name || M->MediaPos >= 0 || M->Kind != TEventKind::ekImage || !FindDetail(*M)) continue;
      DrawEvent43(*this, bmp, *M, false, nullptr);
      drawn = true;
    }
    if (drawn && !bmp.SaveToFile(file)) WriteTrace(u"BakePreRecordImages43: cannot save " + name);
  }
}

void TContents43::LoadPlayRange() {
  PlayRanges.clear();
  PlayRangeTotal = 0;
  std::error_code ec;
  const fs::path file = WorkFolder / "PlayRange.dat";
  if (!fs::is_regular_file(file, ec)) return;
  platform::TIniFile ini(file);
  const int count = ini.ReadInteger(u"Range", u"Count", 0);
  // A damaged count must not make the player reserve memory for it.
  for (int k = 1; k <= count && k <= 10000; ++k) {
    const std::u16string section = u"Track" + Num(k);
    TPlayRange r;
    r.StartPos = ini.ReadInteger(section, u"StartPos", 0) / 10.0;
    r.EndPos = ini.ReadInteger(section, u"EndPos", 0) / 10.0;
    PlayRanges.push_back(r);
    PlayRangeTotal += r.EndPos - r.StartPos;
  }
}

void TContents43::ClearNoteCache() const {
  if (CacheFolder2.empty()) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CacheFolder2, ec))
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
}

void TContents43::ClearDrawnFlags() {
  for (int t = 0; t < kTrackCount; ++t) {
    for (auto& p : FreePenLists[t]) p->Drawed = false;
    for (auto& p : ErasePointsLists[t]) p->Drawed = false;
  }
}

void TContents43::ResetPlay() {
  ++ReplayEpoch;
  ViewRefreshSkip = 0;
  ViewScale = 1.0f;
  NoteBmp.SetSize(NoteWidth, NoteHeight);
  NoteBmp.Clear(NoteColor);
  BackBmp.Assign(NoteBmp);
  // A replay from the start draws every point again.
  ClearDrawnFlags();
  MasterCursor = DetailCursor = FreePenCursor = EraseCursor = {};
  ClearNoteCache();
  int before = 0;
  const TEventMaster* start = nullptr;
  for (const auto& M : MasterLists[0]) {
    if (M->MediaPos == -1.0f) ++before;
    if (M->MediaPos == 0.0f && M->Kind == TEventKind::ekStartRec) {
      start = M.get();
      break;
    }
  }
  MasterCursor[0] = before;
  if (start) {
    ShowNote(start->NoteName);
  } else if (!NoteFileList.empty()) {
    // No start mark: begin on the first note rather than on a blank one.
    const std::u16string& first = NoteFileList.front();
    ShowNote(first.size() > 4 ? first.substr(0, first.size() - 4) : first);
  }
}

std::optional<fs::path> TContents43::NotePicture(const std::u16string& noteFile) const {
  if (!IsPlainName43(noteFile)) return std::nullopt;
  if (std::find(NoteFileList.begin(), NoteFileList.end(), noteFile) == NoteFileList.end()) return std::nullopt;
  return WorkFolder / fs::path(noteFile);
}

void TContents43::ShowNote(const std::u16string& noteName) {
  ++ReplayEpoch;
  const std::u16string file = noteName + u".jpg";
  if (!IsPlainName43(noteName)) {
    WriteTrace(u"ShowNote43: a note name that is no plain file name is skipped");
    return;
  }
  const auto it = std::find(NoteFileList.begin(), NoteFileList.end(), file);
  if (it != NoteFileList.end()) {
    std::error_code ec;
    const fs::path cached = CacheFolder2.empty() ? fs::path() : CacheFolder2 / fs::path(noteName + u".bmp");
    bool loaded = !cached.empty() && fs::is_regular_file(cached, ec) && NoteBmp.LoadFromFile(cached);
    if (!loaded) loaded = NoteBmp.LoadFromFile(WorkFolder / fs::path(file));
    if (!loaded) {
      // Keep the note's background rather than the previous note's drawing.
      WriteTrace(u"ShowNote43: the note picture cannot be read: " + file);
      NoteBmp.SetSize(NoteWidth, NoteHeight);
      NoteBmp.Clear(NoteColor);
    }
    // The eraser's source starts as the clean note.
    platform::TBitmap32 clean;
    if (clean.LoadFromFile(WorkFolder / fs::path(file)))
      BackBmp.Assign(clean);
    else
      BackBmp.Assign(NoteBmp);
    ViewRefreshSkip = 0;
    CurrNoteIndex = static_cast<int>(it - NoteFileList.begin());
  } else {
    CurrNoteIndex = -1;
  }
  CurrNoteFile = file;
}

TEventDetail* TContents43::DetailOf(int track, uint16_t id) const {
  TIdIndex& index = FIndex[static_cast<std::size_t>(track)];
  const auto& list = DetailLists[static_cast<std::size_t>(track)];
  if (!(index.DetailsKey == KeyOf(list))) {
    index.Details.clear();
    for (const auto& D : list) index.Details.try_emplace(D->EventID, D.get());
    index.DetailsKey = KeyOf(list);
  }
  const auto it = index.Details.find(id);
  return it == index.Details.end() ? nullptr : it->second;
}

const std::vector<TPenPoint43*>& TContents43::PenPointsOf(int track, uint16_t id) const {
  static const std::vector<TPenPoint43*> kNone;
  TIdIndex& index = FIndex[static_cast<std::size_t>(TrackOf(static_cast<uint8_t>(track)))];
  const auto& list = FreePenLists[static_cast<std::size_t>(TrackOf(static_cast<uint8_t>(track)))];
  if (!(index.PensKey == KeyOf(list))) {
    index.Pens.clear();
    for (const auto& p : list) index.Pens[p->EventID].push_back(p.get());
    index.PensKey = KeyOf(list);
  }
  const auto it = index.Pens.find(id);
  return it == index.Pens.end() ? kNone : it->second;
}

const std::vector<TErasePoint43*>& TContents43::ErasePointsOf(int track, uint16_t id) const {
  static const std::vector<TErasePoint43*> kNone;
  TIdIndex& index = FIndex[static_cast<std::size_t>(TrackOf(static_cast<uint8_t>(track)))];
  const auto& list = ErasePointsLists[static_cast<std::size_t>(TrackOf(static_cast<uint8_t>(track)))];
  if (!(index.ErasesKey == KeyOf(list))) {
    index.Erases.clear();
    for (const auto& p : list) index.Erases[p->EventID].push_back(p.get());
    index.ErasesKey = KeyOf(list);
  }
  const auto it = index.Erases.find(id);
  return it == index.Erases.end() ? kNone : it->second;
}

TEventDetail* TContents43::FindDetail(const TEventMaster& M) const { return DetailOf(TrackOf(M.TouchIndex), M.EventID); }

TEventDetail* TContents43::FindDetailFromCursor(const TEventMaster& M) {
  const int t = TrackOf(M.TouchIndex);
  const auto& list = DetailLists[t];
  for (int i = std::max(DetailCursor[t], 0); i < static_cast<int>(list.size()); ++i)
    if (list[i]->EventID == M.EventID) {
      DetailCursor[t] = i;
      return list[i].get();
    }
  return nullptr;
}

TEventDetail* TContents43::FindModifiedDetail(const TModifyEvent& E) const {
  return DetailOf(TrackOf(E.TouchIndex), E.DetailID);
}

}  // namespace veltra::player43
