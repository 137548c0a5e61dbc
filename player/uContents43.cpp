#include "player/uContents43.h"

#include "shared/uEvent.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "player/uContentsFiles.h"
#include "player/uDraw43.h"
#include "shared/RecordCodec.h"
#include "shared/RecordStorage.h"
#include "shared/uObjectStore.h"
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

using player::FiniteTime;
using player::ForEachRecordInfo;
using player::ReadTextList;

// The last point of each stroke that lay within the reach, by event id: a
// table over every id, as a hash map updated per point would cost more than
// the rest of reading the point.
class TLastPoints {
 public:
  TLastPoints() : FAt(kIds), FHas(kIds, 0) {}
  void Set(uint16_t id, TMyPoint p) {
    FAt[id] = p;
    FHas[id] = 1;
  }
  [[nodiscard]] const TMyPoint* Find(uint16_t id) const { return FHas[id] ? &FAt[id] : nullptr; }

 private:
  static constexpr std::size_t kIds = std::size_t{1} << 16;
  std::vector<TMyPoint> FAt;
  std::vector<uint8_t> FHas;
};

// What the record files of the tracks beyond the first must hold together
// before they are read on threads of their own.
constexpr std::uintmax_t kThreadedBytes43 = std::uintmax_t{4} << 20;

// Room for the records of a file before they are read, so that a long
// lesson's lists are not copied over and over as they grow.
template <typename Info, typename List>
void ReserveFor(List& list, const fs::path& file, std::size_t extra = 0) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > static_cast<std::uintmax_t>(rec::kMaxStreamSize)) return;
  list.reserve(list.size() + static_cast<std::size_t>(size / Info::kSize) + extra);
}

// The index of a list by event id: per id the objects and their positions,
// in list order, in tables reaching to the largest id of the list. The ids
// are counted first, so that every entry is made once at its final size.
template <typename T, typename Object>
void IndexById(const std::vector<std::unique_ptr<T>>& list, std::vector<std::vector<Object*>>* objects,
               std::vector<std::vector<int>>* positions) {
  std::size_t ids = 0;
  for (const auto& item : list) ids = std::max<std::size_t>(ids, std::size_t{item->EventID} + 1);
  std::vector<uint32_t> count(ids, 0);
  for (const auto& item : list) ++count[item->EventID];
  if (objects) objects->assign(ids, {});
  if (positions) positions->assign(ids, {});
  for (std::size_t id = 0; id < ids; ++id) {
    if (count[id] == 0) continue;
    if (objects) (*objects)[id].reserve(count[id]);
    if (positions) (*positions)[id].reserve(count[id]);
  }
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const uint16_t id = list[static_cast<std::size_t>(i)]->EventID;
    if (objects) (*objects)[id].push_back(list[static_cast<std::size_t>(i)].get());
    if (positions) (*positions)[id].push_back(i);
  }
}

// The positions of a list's objects by event id in one table: those of id
// k are positions[from[k] .. from[k + 1]), in list order.
template <typename T>
void PositionsById(const std::vector<std::unique_ptr<T>>& list, std::vector<uint32_t>& from,
                   std::vector<int>& positions) {
  std::size_t ids = 0;
  for (const auto& item : list) ids = std::max<std::size_t>(ids, std::size_t{item->EventID} + 1);
  from.assign(ids + 1, 0);
  for (const auto& item : list) ++from[std::size_t{item->EventID} + 1];
  for (std::size_t id = 0; id < ids; ++id) from[id + 1] += from[id];
  std::vector<uint32_t> next(from.begin(), from.end() - 1);
  positions.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) positions[next[list[i]->EventID]++] = static_cast<int>(i);
}

// The entries of an id in such a table; none when the id is beyond it.
template <typename V>
const std::vector<V>& IdEntry(const std::vector<std::vector<V>>& table, uint16_t id) {
  static const std::vector<V> kNone;
  return id < table.size() ? table[id] : kNone;
}

// The repairs of values read from the record files (see the limits in the
// header). One per document load: it knows the reach of the note and, per
// stroke, the last point that lay within it.
class TFileValues {
 public:
  TFileValues(int noteWidth, int noteHeight)
      : FNoteWidth(noteWidth), FNoteHeight(noteHeight), FReach(CoordinateReach43(noteWidth, noteHeight)) {}

  [[nodiscard]] bool Within(TMyPoint p) const {
    return p.X >= -FReach && p.X <= FReach && p.Y >= -FReach && p.Y <= FReach;
  }
  [[nodiscard]] int32_t Held(int32_t v) const { return std::clamp(v, -FReach, FReach); }
  [[nodiscard]] TMyPoint Held(TMyPoint p) const { return {Held(p.X), Held(p.Y)}; }
  [[nodiscard]] TMyRect Held(TMyRect r) const { return {Held(r.X), Held(r.Y), r.Width, r.Height}; }

  [[nodiscard]] static float Angle(float v) {
    if (!std::isfinite(v)) return 0.0f;
    return std::fmod(v, 360.0f);
  }
  [[nodiscard]] static float Width(float v) {
    if (!std::isfinite(v) || v <= 0) return 0.0f;
    return std::min(v, static_cast<float>(kMaxPenWidth43));
  }
  [[nodiscard]] static int16_t Width(int16_t v) {
    return static_cast<int16_t>(std::clamp<int>(v, 0, kMaxPenWidth43));
  }
  [[nodiscard]] static uint16_t Size(uint16_t v) {
    return static_cast<uint16_t>(std::min<int>(v, kMaxPenWidth43));
  }
  [[nodiscard]] uint16_t NoteSide(uint16_t v, int note) const {
    if (v == 0 || (v >= kMinNoteSide43 && v <= kMaxNoteSide43)) return v;
    return static_cast<uint16_t>(std::clamp(note, 0, kMaxNoteSide43));
  }

  // A stroke's point beyond the reach stays where the stroke was (a glitch
  // of the pen does not draw a line across the note); a stroke that begins
  // there begins at the edge of the reach.
  [[nodiscard]] TMyPoint StrokePoint(TLastPoints& last, uint16_t id, TMyPoint p) const {
    if (Within(p)) {
      last.Set(id, p);
      return p;
    }
    const TMyPoint* before = last.Find(id);
    return before ? *before : Held(p);
  }

  void Repair(TEventMaster& M, float& previousTime) const {
    M.MediaPos = FiniteTime(M.MediaPos, previousTime);
    if (!std::isfinite(M.Scale) || M.Scale <= 0) M.Scale = 1.0f;
  }
  void Repair(TEventDetail& D) const {
    for (TMyPoint* p : {&D.osP, &D.oeP, &D.msP, &D.meP}) *p = Held(*p);
    D.OriginRF = Held(D.OriginRF);
    D.BoundRF = Held(D.BoundRF);
    D.PenWidth = Width(D.PenWidth);
    D.Angle = Angle(D.Angle);
    D.NoteWidth = NoteSide(D.NoteWidth, FNoteWidth);
    D.NoteHeight = NoteSide(D.NoteHeight, FNoteHeight);
  }
  void Repair(TModifyEvent& E, float& previousTime) const {
    E.MediaPos = FiniteTime(E.MediaPos, previousTime);
    E.BoundRF = Held(E.BoundRF);
    E.msP = Held(E.msP);
    E.meP = Held(E.meP);
    E.Angle = Angle(E.Angle);
  }
  void Repair(TEventDetailSub& S) const {
    S.BoundRF = Held(S.BoundRF);
    S.Angle = Angle(S.Angle);
    S.Size = Size(S.Size);
  }
  void Repair(TFreePenPoints& p, float& previousTime, TLastPoints& last, TLastPoints& lastMoved) const {
    p.MediaPos = FiniteTime(p.MediaPos, previousTime);
    p.Press = Width(p.Press);
    p.oP = StrokePoint(last, p.EventID, p.oP);
    p.mP = StrokePoint(lastMoved, p.EventID, p.mP);
  }
  void Repair(TErasePoints& p, float& previousTime, TLastPoints& last) const {
    p.MediaPos = FiniteTime(p.MediaPos, previousTime);
    p.oP = StrokePoint(last, p.EventID, p.oP);
  }

 private:
  int FNoteWidth, FNoteHeight;
  int32_t FReach;
};

// Bounds the recorder left empty: the box of the stroke from its down to its
// up point (from its first point when its down was lost). The points are
// the detail's own, through the track's index: a scan of every point per
// detail would cost details x points.
void RepairEmptyBounds(TEventDetail& D, const std::vector<TPenPoint43*>& points) {
  bool started = false;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const TPenPoint43* p : points) {
    const TMyPoint o = p->oP;
    if (p->MouseAction == TMouseBtn::mobDown || !started) {
      if (p->MouseAction == TMouseBtn::mobDown) D.osP = D.msP = o;
      minX = maxX = o.X;
      minY = maxY = o.Y;
      started = true;
      if (p->MouseAction != TMouseBtn::mobUp) continue;
    }
    minX = std::min(minX, o.X);
    minY = std::min(minY, o.Y);
    maxX = std::max(maxX, o.X);
    maxY = std::max(maxY, o.Y);
    if (p->MouseAction == TMouseBtn::mobUp) {
      D.oeP = D.meP = o;
      // The record holds 16-bit sizes; a wider stroke keeps the largest.
      const auto size = [](int32_t lo, int32_t hi) {
        return static_cast<uint16_t>(std::min<int64_t>(int64_t{hi} - lo, 0xFFFF));
      };
      D.OriginRF = TMyRect{minX, minY, size(minX, maxX), size(minY, maxY)};
      D.BoundRF = D.OriginRF;
      break;
    }
  }
}

}  // namespace

int32_t CoordinateReach43(int noteWidth, int noteHeight) {
  const int side = std::clamp(std::max({noteWidth, noteHeight, kMinReachSide43}), 0, kMaxNoteSide43);
  return kReachSides43 * side;
}

bool IsPlainName43(std::u16string_view name) { return IsPlainRecordName(name); }

void TContents43::Clear() {
  // A picture still being read ahead is waited for and dropped.
  FAhead = {};
  FAheadFile.clear();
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

namespace {
// A type made from a point has a size of its own and goes to the general heap.
template <typename T>
void* TakePlace(std::size_t size) {
  if (size != sizeof(T) || kPlainObjectHeap) return ::operator new(size);
  return ObjectStoreOf<T>().Take();
}
template <typename T>
void GivePlace(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size != sizeof(T) || kPlainObjectHeap) return ::operator delete(p);
  ObjectStoreOf<T>().Give(p);
}
}  // namespace

void* TPenPoint43::operator new(std::size_t size) {
  return TakePlace<TPenPoint43>(size);
}
void TPenPoint43::operator delete(void* p, std::size_t size) noexcept {
  GivePlace<TPenPoint43>(p, size);
}
void* TErasePoint43::operator new(std::size_t size) {
  return TakePlace<TErasePoint43>(size);
}
void TErasePoint43::operator delete(void* p, std::size_t size) noexcept {
  GivePlace<TErasePoint43>(p, size);
}

bool TContents43::LoadContents(std::u16string* error) {
  Clear();
  try {
    // The text lists come first, as the first note shown may be the first
    // listed; a failure to read them is told after one of the record files,
    // as they were read after those.
    std::exception_ptr texts;
    try {
      const int cp = CodePage ? CodePage : platform::ActiveCodePage();
      StrDataList = ReadTextList(WorkFolder / "StrData.dat", cp);
      NoteFileList = ReadTextList(WorkFolder / "Notes.inx", cp);
      std::error_code ec;
      if (fs::is_regular_file(WorkFolder / "CacheNotes.inx", ec))
        CacheNoteList = ReadTextList(WorkFolder / "CacheNotes.inx", cp);
    } catch (const std::exception&) {
      texts = std::current_exception();
    }
    LoadEventFiles();
    if (texts) std::rethrow_exception(texts);
    BakePreRecordImages();
    LoadPlayRange();
    Loaded = true;
    ResetPlay();
    // The look-ups a jump makes are built now, with the document, so that
    // the first jump into a long lesson costs no more than the others.
    (void)NoteMastersOf(std::u16string());
    (void)LastMasterAtOrBefore(0);
    for (int t = 0; t < kTrackCount; ++t) {
      (void)PenIndex(t);
      (void)EraseIndex(t);
      (void)DetailPositionsOf(t, 0);
    }
    FAhead = {};
    FAheadFile.clear();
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
  const TFileValues values(NoteWidth, NoteHeight);
  // The details whose bounds the recorder left empty, per track: their
  // bounds come from their pen points once every list is read.
  std::array<std::vector<std::size_t>, kTrackCount> emptyBounds;

  // Each record file is read into its own list by a job of its own: the
  // lists of a track and the tracks do not depend on one another while they
  // are read, and a long lesson's files are read on several threads.
  const auto readMasters = [&](int t, const fs::path& f) {
    // An index that is no track of the player belongs to the track of its file.
    const auto track = [t](uint8_t index) { return static_cast<uint8_t>(index < kTrackCount ? index : t); };
    float time = 0;
    ReserveFor<TEMInfo>(MasterLists[t], f);
    // Masters in a row mostly stand on one note: its name is converted
    // once for them.
    std::string lastRaw;
    std::u16string lastName;
    bool named = false;
    ForEachRecordInfo<TEMInfo>(f, [&](const TEMInfo& s, int) {
      auto M = std::make_unique<TEventMaster>();
      M->MediaPos = s.MediaPos;
      M->Kind = s.Kind;
      M->StrData = s.StrData;
      M->EventID = s.EventID;
      M->Scale = s.Scale;
      M->VScroll = s.VScroll;
      M->HScroll = s.HScroll;
      M->TouchIndex = s.TouchIndex;
      if (!named || s.NoteName != lastRaw) {
        lastRaw = s.NoteName;
        lastName = rec::TextFromShortString(s.NoteName, cp);
        named = true;
      }
      M->NoteName = lastName;
      M->TouchIndex = track(M->TouchIndex);
      values.Repair(*M, time);
      MasterLists[t].push_back(std::move(M));
    });
  };
  const auto readPens = [&](int t, const fs::path& f) {
    // Every stroke must end with an up point before the next one starts,
    // also where the recorder lost the up: the replay keeps a stroke open
    // until its up point.
    TMouseBtn previous = TMouseBtn::mobUp;
    float time = 0;
    TLastPoints last, lastMoved;
    ReserveFor<TFreePenInfo>(FreePenLists[t], f, 64);
    ForEachRecordInfo<TFreePenInfo>(f, [&](const TFreePenInfo& s, int i) {
      auto p = std::make_unique<TPenPoint43>();
      static_cast<TFreePenPoints&>(*p) = FromInfo(s);
      values.Repair(*p, time, last, lastMoved);
      if (p->MouseAction == TMouseBtn::mobDown && previous != TMouseBtn::mobUp && i > 0) {
        // The up is a copy of the point before the new down, as repaired.
        auto up = std::make_unique<TPenPoint43>(*FreePenLists[t].back());
        up->MouseAction = TMouseBtn::mobUp;
        FreePenLists[t].push_back(std::move(up));
      }
      previous = p->MouseAction;
      FreePenLists[t].push_back(std::move(p));
    });
  };
  const auto readDetails = [&](int t, const fs::path& f) {
    ReserveFor<TEDInfo>(DetailLists[t], f);
    ForEachRecordInfo<TEDInfo>(f, [&](const TEDInfo& s, int) {
      auto D = std::make_unique<TEventDetail>(FromInfo(s));
      values.Repair(*D);
      if (D->OriginRF.Width == 0 && D->OriginRF.Height == 0 && D->BoundRF.Width == 0 && D->BoundRF.Height == 0)
        emptyBounds[t].push_back(DetailLists[t].size());
      DetailLists[t].push_back(std::move(D));
    });
  };
  const auto readModifies = [&](int t, const fs::path& f) {
    const auto track = [t](uint8_t index) { return static_cast<uint8_t>(index < kTrackCount ? index : t); };
    float time = 0;
    ReserveFor<TModifyEventInfo>(ModifyEventLists[t], f);
    ForEachRecordInfo<TModifyEventInfo>(f, [&](const TModifyEventInfo& s, int) {
      auto E = std::make_unique<TModifyEvent>(FromInfo(s));
      E->TouchIndex = track(E->TouchIndex);
      values.Repair(*E, time);
      ModifyEventLists[t].push_back(std::move(E));
    });
  };
  const auto readErases = [&](int t, const fs::path& f) {
    float time = 0;
    TLastPoints last;
    ReserveFor<TErasePointsInfo>(ErasePointsLists[t], f);
    ForEachRecordInfo<TErasePointsInfo>(f, [&](const TErasePointsInfo& s, int) {
      auto p = std::make_unique<TErasePoint43>();
      static_cast<TErasePoints&>(*p) = FromInfo(s);
      values.Repair(*p, time, last);
      ErasePointsLists[t].push_back(std::move(p));
    });
  };
  const auto readSubs = [&](int t, const fs::path& f) {
    ReserveFor<TEDSubInfo>(DetailSubLists[t], f);
    ForEachRecordInfo<TEDSubInfo>(f, [&](const TEDSubInfo& s, int) {
      auto S = std::make_unique<TEventDetailSub>(FromInfo(s));
      values.Repair(*S);
      DetailSubLists[t].push_back(std::move(S));
    });
  };

  // The jobs in the order the files were always read, which is the order a
  // failure is told in: the first file that cannot be read is the one named.
  // Each list's index by id is made by its job right after the list, while
  // its records are still at hand in the cache. A job touches its own list
  // and its own part of the track's indexes only.
  struct TJob {
    std::function<void()> Run;
    std::uintmax_t Bytes = 0;
    std::exception_ptr Failure;
  };
  std::vector<TJob> jobs;
  constexpr std::size_t kFamilies = 6;
  const std::size_t firstMasters = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    const auto add = [&](const char* family, auto read, auto index) {
      fs::path f = TrackFile(WorkFolder, family, t);
      std::error_code ec;
      const bool exists = fs::is_regular_file(f, ec);
      const std::uintmax_t bytes = exists ? fs::file_size(f, ec) : 0;
      jobs.push_back({[t, exists, f = std::move(f), read, index] {
                        if (exists) read(t, f);
                        index(t);
                      },
                      ec ? 0 : bytes, nullptr});
    };
    add("EM", readMasters, [this](int t) { (void)PlayOrder(t); });
    add("FreePts", readPens, [this](int t) { (void)PenIndex(t); });
    add("ED", readDetails, [this](int t) { (void)DetailPositionsOf(t, 0); });
    add("ModifyEvent", readModifies, [](int) {});
    add("ErasePts", readErases, [this](int t) { (void)EraseIndex(t); });
    add("EDSub", readSubs, [](int) {});
  }
  // Track 0, the main writer's and mostly the largest, is read on this
  // thread in file order: its masters first, so that the first note's
  // picture is read while the rest of the files are. The other tracks' files
  // are read on threads meanwhile, the largest first so that no thread is
  // left with a large one at the end. Records made on a new thread take
  // memory the process has not touched yet, which on a small lesson costs
  // more than the thread saves: such a lesson is read on this thread alone.
  const auto run = [](TJob& job) {
    try {
      job.Run();
    } catch (...) {
      // Nothing may leave a thread: the failure is told once all ended.
      job.Failure = std::current_exception();
    }
  };
  std::vector<std::size_t> others;
  std::uintmax_t otherBytes = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (i >= firstMasters + kFamilies && jobs[i].Bytes > 0) {
      others.push_back(i);
      otherBytes += jobs[i].Bytes;
    }
  std::stable_sort(others.begin(), others.end(),
                   [&](std::size_t a, std::size_t b) { return jobs[a].Bytes > jobs[b].Bytes; });
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next.fetch_add(1); k < others.size(); k = next.fetch_add(1)) run(jobs[others[k]]);
  };
  const std::size_t wanted =
      otherBytes < kThreadedBytes43
          ? 0
          : std::min<std::size_t>(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8) - 1,
                                  others.size());
  std::vector<std::thread> threads;
  struct TJoin {
    std::vector<std::thread>& Threads;
    ~TJoin() {
      for (std::thread& thread : Threads)
        if (thread.joinable()) thread.join();
    }
  } join{threads};
  for (std::size_t h = 0; h < wanted; ++h) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there are do the work
    }
  }
  for (std::size_t i = firstMasters; i < firstMasters + kFamilies; ++i) {
    run(jobs[i]);
    if (i == firstMasters && !jobs[i].Failure) StartNoteAhead();
  }
  // What no thread has taken yet is read here.
  work();
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  // Track 0's empty jobs and those of tracks without files make their
  // (empty) indexes here.
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (i >= firstMasters + kFamilies && jobs[i].Bytes == 0) run(jobs[i]);
  for (const TJob& job : jobs)
    if (job.Failure) std::rethrow_exception(job.Failure);

  for (int t = 0; t < kTrackCount; ++t)
    for (const std::size_t at : emptyBounds[t]) {
      TEventDetail& D = *DetailLists[t][at];
      RepairEmptyBounds(D, PenPointsOf(t, D.EventID));
    }
  // Every point was made undrawn just now: the first replay has no marks to
  // clear.
  FDrawnPens.clear();
  FDrawnErases.clear();
  for (int t = 0; t < kTrackCount; ++t) {
    FClearedPens[t] = KeyOf(FreePenLists[t]);
    FClearedErases[t] = KeyOf(ErasePointsLists[t]);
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
    // A range that ends before it starts, or starts before the media does,
    // would make the bar's time run backwards: it is left out.
    if (!(r.StartPos >= 0 && r.EndPos > r.StartPos)) {
      WriteTrace(u"LoadPlayRange43: a range that cannot be played is left out");
      continue;
    }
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
  // A list that is not the one the marks were taken in is cleared whole.
  std::array<bool, kTrackCount> wholePens{}, wholeErases{};
  for (int t = 0; t < kTrackCount; ++t) {
    wholePens[t] = !(FClearedPens[t] == KeyOf(FreePenLists[t]));
    wholeErases[t] = !(FClearedErases[t] == KeyOf(ErasePointsLists[t]));
  }
  for (const auto& [t, i] : FDrawnPens)
    if (!wholePens[t] && i >= 0 && i < static_cast<int>(FreePenLists[t].size()))
      FreePenLists[t][static_cast<std::size_t>(i)]->Drawed = false;
  for (const auto& [t, i] : FDrawnErases)
    if (!wholeErases[t] && i >= 0 && i < static_cast<int>(ErasePointsLists[t].size()))
      ErasePointsLists[t][static_cast<std::size_t>(i)]->Drawed = false;
  FDrawnPens.clear();
  FDrawnErases.clear();
  for (int t = 0; t < kTrackCount; ++t) {
    if (wholePens[t])
      for (auto& p : FreePenLists[t]) p->Drawed = false;
    if (wholeErases[t])
      for (auto& p : ErasePointsLists[t]) p->Drawed = false;
    FClearedPens[t] = KeyOf(FreePenLists[t]);
    FClearedErases[t] = KeyOf(ErasePointsLists[t]);
  }
}

void TContents43::MarkPenDrawn(int track, int index) {
  if (track < 0 || track >= kTrackCount || index < 0 || index >= static_cast<int>(FreePenLists[track].size())) return;
  TPenPoint43& p = *FreePenLists[track][static_cast<std::size_t>(index)];
  if (p.Drawed) return;
  p.Drawed = true;
  FDrawnPens.emplace_back(track, index);
}

void TContents43::MarkEraseDrawn(int track, int index) {
  if (track < 0 || track >= kTrackCount || index < 0 || index >= static_cast<int>(ErasePointsLists[track].size()))
    return;
  TErasePoint43& p = *ErasePointsLists[track][static_cast<std::size_t>(index)];
  if (p.Drawed) return;
  p.Drawed = true;
  FDrawnErases.emplace_back(track, index);
}

namespace {
// src's pixels, DrawMode and MasterAlpha in dst, whose memory is used again
// when the size is the same: a note-sized picture is not mapped and
// faulted in afresh for every copy.
void CopyPixels(const platform::TBitmap32& src, platform::TBitmap32& dst) {
  if (&src == &dst) return;
  const int w = src.Width(), h = src.Height();
  if (src.Empty() || dst.Width() != w || dst.Height() != h) {
    dst.Assign(src);
    return;
  }
  dst.DrawMode = src.DrawMode;
  dst.MasterAlpha = src.MasterAlpha;
  const std::uint32_t* in = src.ConstBits();
  std::uint32_t* out = dst.Bits();
  if (!in || !out) return;
  const std::ptrdiff_t si = src.Stride(), so = dst.Stride();
  for (int y = 0; y < h; ++y) std::memcpy(out + y * so, in + y * si, static_cast<std::size_t>(w) * 4);
}
}  // namespace

// The note ResetPlay shows is known once the masters of track 0 are read:
// its picture is read on another thread meanwhile. Not for a note that
// pictures placed before the recording are baked into before it is shown.
void TContents43::StartNoteAhead() {
  FAhead = {};
  FAheadFile.clear();
  std::u16string name;
  for (const TEventMaster* M : PlayOrder(0)) {
    if (M->MediaPos == 0.0f && M->Kind == TEventKind::ekStartRec) {
      name = M->NoteName;
      break;
    }
  }
  if (name.empty() && !NoteFileList.empty()) {
    const std::u16string& first = NoteFileList.front();
    name = first.size() > 4 ? first.substr(0, first.size() - 4) : first;
  }
  if (name.empty() || !IsPlainName43(name)) return;
  for (const auto& M : MasterLists[0])
    if (M->MediaPos == -1.0f && M->NoteName == name) return;
  FAheadFile = WorkFolder / fs::path(name + u".jpg");
  try {
    FAhead = std::async(std::launch::async, [file = FAheadFile] {
      auto ahead = std::make_unique<TAheadNote>();
      if (!ahead->Note.LoadFromFile(file)) return std::unique_ptr<TAheadNote>();
      CopyPixels(ahead->Note, ahead->Back);
      return ahead;
    });
  } catch (const std::system_error&) {
    FAheadFile.clear();  // no thread: ShowNote reads it itself
  }
}

bool TContents43::LoadNotePicture(const fs::path& file, bool& backSet) {
  backSet = false;
  if (FAhead.valid() && file == FAheadFile) {
    const std::unique_ptr<TAheadNote> ahead = FAhead.get();
    FAheadFile.clear();
    if (!ahead) return false;
    // The pictures read ahead become the note and the eraser's source
    // themselves: no copy of their size.
    NoteBmp.Swap(ahead->Note);
    if (ahead->Back.Width() == NoteBmp.Width() && ahead->Back.Height() == NoteBmp.Height()) {
      BackBmp.Swap(ahead->Back);
      backSet = true;
    }
    return true;
  }
  return NoteBmp.LoadFromFile(file);
}


void TContents43::ResetPlay() {
  ++ReplayEpoch;
  ViewRefreshSkip = 0;
  ViewScale = 1.0f;
  // A replay from the start draws every point again.
  ClearDrawnFlags();
  MasterCursor = DetailCursor = FreePenCursor = EraseCursor = {};
  ClearNoteCache();
  int before = 0;
  const TEventMaster* start = nullptr;
  for (const TEventMaster* M : PlayOrder(0)) {
    if (M->MediaPos == -1.0f) ++before;
    if (M->MediaPos == 0.0f && M->Kind == TEventKind::ekStartRec) {
      start = M;
      break;
    }
  }
  MasterCursor[0] = before;
  std::optional<std::u16string> shown;
  if (start) {
    shown = start->NoteName;
  } else if (!NoteFileList.empty()) {
    // No start mark: begin on the first note rather than on a blank one.
    const std::u16string& first = NoteFileList.front();
    shown = first.size() > 4 ? first.substr(0, first.size() - 4) : first;
  }
  // A note of the lesson that is shown lays its picture, or its background
  // when that cannot be read, over the whole note and the eraser's source:
  // they are cleared here only for a start without one.
  if (!shown || !IsPlainName43(*shown) || NoteIndexOf(*shown + u".jpg") < 0) {
    if (NoteBmp.Width() != NoteWidth || NoteBmp.Height() != NoteHeight) NoteBmp.SetSize(NoteWidth, NoteHeight);
    NoteBmp.Clear(NoteColor);
    CopyPixels(NoteBmp, BackBmp);
  }
  if (shown) ShowNote(*shown);
}

std::optional<fs::path> TContents43::NotePicture(const std::u16string& noteFile) const {
  if (!IsPlainName43(noteFile)) return std::nullopt;
  if (NoteIndexOf(noteFile) < 0) return std::nullopt;
  return WorkFolder / fs::path(noteFile);
}

void TContents43::ShowNote(const std::u16string& noteName) {
  ++ReplayEpoch;
  const std::u16string file = noteName + u".jpg";
  if (!IsPlainName43(noteName)) {
    WriteTrace(u"ShowNote43: a note name that is no plain file name is skipped");
    return;
  }
  const int index = NoteIndexOf(file);
  if (index >= 0) {
    std::error_code ec;
    const fs::path cached = CacheFolder2.empty() ? fs::path() : CacheFolder2 / fs::path(noteName + u".bmp");
    const bool fromCache = !cached.empty() && fs::is_regular_file(cached, ec) && NoteBmp.LoadFromFile(cached);
    bool backSet = false;
    const bool clean = fromCache || LoadNotePicture(WorkFolder / fs::path(file), backSet);
    if (!clean) {
      // Keep the note's background rather than the previous note's drawing.
      WriteTrace(u"ShowNote43: the note picture cannot be read: " + file);
      NoteBmp.SetSize(NoteWidth, NoteHeight);
      NoteBmp.Clear(NoteColor);
    }
    // The eraser's source starts as the clean note: the picture just read,
    // unless the note came from the cache with its drawing.
    platform::TBitmap32 picture;
    if (fromCache && picture.LoadFromFile(WorkFolder / fs::path(file)))
      BackBmp.Swap(picture);
    else if (!clean || !backSet)
      CopyPixels(NoteBmp, BackBmp);
    ViewRefreshSkip = 0;
    CurrNoteIndex = index;
  } else {
    CurrNoteIndex = -1;
  }
  CurrNoteFile = file;
}

namespace {

std::size_t TrackIndex(int track) {
  return static_cast<std::size_t>(TContents43::TrackOf(static_cast<uint8_t>(track)));
}

}  // namespace

std::span<const int> TContents43::DetailPositionsOf(int track, uint16_t id) const {
  TIdIndex& index = FIndex[TrackIndex(track)];
  const auto& list = DetailLists[TrackIndex(track)];
  if (!(index.DetailsKey == KeyOf(list))) {
    PositionsById(list, index.DetailFrom, index.DetailAt);
    index.DetailsKey = KeyOf(list);
  }
  if (std::size_t{id} + 1 >= index.DetailFrom.size()) return {};
  return std::span<const int>(index.DetailAt)
      .subspan(index.DetailFrom[id], index.DetailFrom[std::size_t{id} + 1] - index.DetailFrom[id]);
}

TEventDetail* TContents43::DetailOf(int track, uint16_t id) const {
  const std::span<const int> at = DetailPositionsOf(track, id);
  return at.empty() ? nullptr : DetailLists[TrackIndex(track)][static_cast<std::size_t>(at.front())].get();
}

TContents43::TIdIndex& TContents43::PenIndex(int track) const {
  TIdIndex& index = FIndex[TrackIndex(track)];
  const auto& list = FreePenLists[TrackIndex(track)];
  if (!(index.PensKey == KeyOf(list))) {
    index.Pens.clear();
    index.PenAt.clear();
    IndexById(list, &index.Pens, &index.PenAt);
    index.PensKey = KeyOf(list);
  }
  return index;
}

TContents43::TIdIndex& TContents43::EraseIndex(int track) const {
  TIdIndex& index = FIndex[TrackIndex(track)];
  const auto& list = ErasePointsLists[TrackIndex(track)];
  if (!(index.ErasesKey == KeyOf(list))) {
    index.Erases.clear();
    index.EraseAt.clear();
    IndexById(list, &index.Erases, &index.EraseAt);
    index.ErasesKey = KeyOf(list);
  }
  return index;
}

const std::vector<TPenPoint43*>& TContents43::PenPointsOf(int track, uint16_t id) const {
  return IdEntry(PenIndex(track).Pens, id);
}

const std::vector<int>& TContents43::PenPositionsOf(int track, uint16_t id) const {
  return IdEntry(PenIndex(track).PenAt, id);
}

const std::vector<TErasePoint43*>& TContents43::ErasePointsOf(int track, uint16_t id) const {
  return IdEntry(EraseIndex(track).Erases, id);
}

const std::vector<int>& TContents43::ErasePositionsOf(int track, uint16_t id) const {
  return IdEntry(EraseIndex(track).EraseAt, id);
}

const std::vector<TEventDetailSub*>& TContents43::DetailSubsOf(int track, uint16_t id) const {
  TIdIndex& index = FIndex[TrackIndex(track)];
  const auto& list = DetailSubLists[TrackIndex(track)];
  if (!(index.SubsKey == KeyOf(list))) {
    index.Subs.clear();
    IndexById<TEventDetailSub, TEventDetailSub>(list, &index.Subs, nullptr);
    index.SubsKey = KeyOf(list);
  }
  return IdEntry(index.Subs, id);
}

const std::vector<TModifyEvent*>& TContents43::ModifyEventsAt(float mediaPos) const {
  static const std::vector<TModifyEvent*> kNone;
  // Equal positions have equal bits once the two zeros are one; a position
  // that is no number equals none.
  const auto key = [](float v) { return std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v); };
  const auto& list = ModifyEventLists[0];
  if (!(FModifyKey == KeyOf(list))) {
    FModifyAt.clear();
    for (const auto& E : list)
      if (!std::isnan(E->MediaPos)) FModifyAt[key(E->MediaPos)].push_back(E.get());
    FModifyKey = KeyOf(list);
  }
  if (std::isnan(mediaPos)) return kNone;
  const auto it = FModifyAt.find(key(mediaPos));
  return it == FModifyAt.end() ? kNone : it->second;
}

const TContents43::TNoteMarks43& TContents43::NoteMarksOf(const std::u16string& noteFile) const {
  static const TNoteMarks43 kNone;
  const auto& list = MasterLists[0];
  if (!(FMarksKey == KeyOf(list))) {
    FMarks.clear();
    for (const auto& M : list) {
      if (M->Kind != TEventKind::ekNoteChange && M->Kind != TEventKind::ekStartRec) continue;
      TNoteMarks43& marks = FMarks[M->NoteName + u".jpg"];
      if (M->MediaPos > 0 && !marks.Shown) marks.Shown = M.get();
      if (M->MediaPos == -1.0f)
        marks.Before = true;
      else if (!marks.Timed)
        marks.Timed = M.get();
    }
    FMarksKey = KeyOf(list);
  }
  const auto it = FMarks.find(noteFile);
  return it == FMarks.end() ? kNone : it->second;
}

const std::vector<const TEventMaster*>& TContents43::PlayOrder(int track) const {
  static const std::vector<const TEventMaster*> kNone;
  if (track < 0 || track >= kTrackCount) return kNone;
  const auto& list = MasterLists[track];
  if (!(FPlayKey[track] == KeyOf(list))) {
    std::vector<const TEventMaster*>& order = FPlay[track];
    order.clear();
    order.reserve(list.size());
    for (const auto& M : list) order.push_back(M.get());
    const auto time = [](const TEventMaster* M) {
      return std::isnan(M->MediaPos) ? -std::numeric_limits<float>::infinity() : M->MediaPos;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const TEventMaster* a, const TEventMaster* b) { return time(a) < time(b); });
    FPlayKey[track] = KeyOf(list);
  }
  return FPlay[track];
}

const std::vector<TContents43::TNoteMaster43>& TContents43::NoteMastersOf(const std::u16string& noteName) const {
  static const std::vector<TNoteMaster43> kNone;
  bool same = true;
  for (int t = 0; t < kTrackCount; ++t) same = same && FNoteMastersKey[t] == KeyOf(MasterLists[t]);
  if (!same) {
    FNoteMasters.clear();
    for (int t = 0; t < kTrackCount; ++t)
      for (const auto& M : MasterLists[t])
        if (M->MediaPos != 0 && !std::isnan(M->MediaPos)) FNoteMasters[M->NoteName].push_back({M.get(), t});
    for (auto& [name, masters] : FNoteMasters)
      std::stable_sort(masters.begin(), masters.end(),
                       [](const TNoteMaster43& a, const TNoteMaster43& b) { return a.M->MediaPos < b.M->MediaPos; });
    for (int t = 0; t < kTrackCount; ++t) FNoteMastersKey[t] = KeyOf(MasterLists[t]);
  }
  const auto it = FNoteMasters.find(noteName);
  return it == FNoteMasters.end() ? kNone : it->second;
}

int TContents43::MastersAtOrBefore(int track, double pos) const {
  if (std::isnan(pos)) return 0;
  // PlayOrder holds the masters at no number first, then the rest by time.
  const std::vector<const TEventMaster*>& order = PlayOrder(track);
  const auto timed =
      std::partition_point(order.begin(), order.end(), [](const TEventMaster* M) { return std::isnan(M->MediaPos); });
  const auto end = std::partition_point(timed, order.end(), [pos](const TEventMaster* M) { return M->MediaPos <= pos; });
  return static_cast<int>(end - timed);
}

const TEventMaster* TContents43::LastMasterAtOrBefore(double pos) const {
  const auto& list = MasterLists[0];
  if (!(FLeastKey == KeyOf(list))) {
    FLeastFrom.assign(list.size(), 0.0f);
    float least = std::numeric_limits<float>::infinity();
    for (std::size_t i = list.size(); i-- > 0;) {
      if (!std::isnan(list[i]->MediaPos)) least = std::min(least, list[i]->MediaPos);
      FLeastFrom[i] = least;
    }
    FLeastKey = KeyOf(list);
  }
  if (std::isnan(pos)) return nullptr;
  // The least from i on does not fall as i grows: the last i whose least is
  // at or before pos is the last master at or before pos (after it every
  // master lies beyond pos).
  const auto beyond =
      std::partition_point(FLeastFrom.begin(), FLeastFrom.end(), [pos](float least) { return least <= pos; });
  if (beyond == FLeastFrom.begin()) return nullptr;
  return list[static_cast<std::size_t>(beyond - FLeastFrom.begin() - 1)].get();
}

TContents43::TNotesKey TContents43::NotesKey() const {
  return {NoteFileList.data(), NoteFileList.size(), FListsEpoch,
          NoteFileList.empty() ? std::u16string() : NoteFileList.front(),
          NoteFileList.empty() ? std::u16string() : NoteFileList.back()};
}

int TContents43::NoteIndexOf(const std::u16string& noteFile) const {
  if (!(FNotesKey == NotesKey())) {
    FNoteAt.clear();
    for (int i = 0; i < static_cast<int>(NoteFileList.size()); ++i) FNoteAt.try_emplace(NoteFileList[i], i);
    FNotesKey = NotesKey();
  }
  const auto it = FNoteAt.find(noteFile);
  return it == FNoteAt.end() ? -1 : it->second;
}

TEventDetail* TContents43::FindDetail(const TEventMaster& M) const { return DetailOf(TrackOf(M.TouchIndex), M.EventID); }

TEventDetail* TContents43::FindDetailFromCursor(const TEventMaster& M) {
  const int t = TrackOf(M.TouchIndex);
  // The first detail of the master's id at or after the cursor.
  const std::span<const int> at = DetailPositionsOf(t, M.EventID);
  const auto it = std::lower_bound(at.begin(), at.end(), std::max(DetailCursor[t], 0));
  if (it == at.end()) return nullptr;
  DetailCursor[t] = *it;
  return DetailLists[t][static_cast<std::size_t>(*it)].get();
}

TEventDetail* TContents43::FindModifiedDetail(const TModifyEvent& E) const {
  return DetailOf(TrackOf(E.TouchIndex), E.DetailID);
}

}  // namespace veltra::player43
