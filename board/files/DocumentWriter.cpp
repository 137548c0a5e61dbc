// Writing the member files of project and contents archives: the per-slot
// record files with their XML twins, the text lists, the page images and the
// copied pictures.
#include "board/files/DocumentFiles.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QXmlStreamWriter>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <unordered_map>

#include "board/canvas/PageNames.h"
#include "board/files/TwinWriter.h"
#include "platform/CodePage.h"
#include "platform/ContentDigest.h"
#include "platform/JpegFile.h"
#include "shared/RecordStorage.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// The length is passed along because a view need not end in a zero.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::string Utf8(const fs::path& p) { return p.string(); }

// The slot number is appended in decimal: "EMInfo_" and slot 3 give "EMInfo_3".
QString Indexed(const char* name, int slot) { return QLatin1String(name) + QString::number(slot); }

// ---------------------------------------------------------------- record files

// Every point of the list as the point file stores it (see
// PointsWithClosingRecords), handed to `take` in order.
template <typename Take>
void ForEachStoredPoint(const TPenPointList& points, Take take) {
  // Points at the last record of the list itself. A closing record made below is never remembered
  // here, so it cannot lead to another one.
  const TFreePenPoints* previous = nullptr;
  for (const TFreePenPoints& p : points) {
    // A stroke that starts while the one before it is still open gets an end first: down, move,
    // down is handed on as down, move, up, down. The first record of the list has nothing before
    // it and passes as it is.
    if (p.MouseAction == TMouseBtn::mobDown && previous && previous->MouseAction != TMouseBtn::mobUp &&
        previous->MouseAction != TMouseBtn::mobNone) {
      // A copy of the last record with its action changed, so the added end keeps that record's
      // position and EventID and belongs to the earlier stroke, not to the one about to start.
      TFreePenPoints closing = *previous;
      closing.MouseAction = TMouseBtn::mobUp;
      take(closing);
    }
    take(p);
    previous = &p;
  }
}

// Appends the records in the order given, which becomes their order in the file. Store has to be
// named by the caller; Record is deduced from the span, which is why the callers build one
// explicitly from their vectors.
template <typename Store, typename Record>
Store StoreOf(std::span<const Record> records) {
  Store store;
  for (const Record& r : records) store.SaveRec(r);
  return store;
}

// One record for each item, in list order. The items are pointers and are dereferenced unchecked,
// so a list must not hold a null entry.
template <typename Record, typename List, typename ToRecord>
std::vector<Record> Records(const List& list, ToRecord toRecord) {
  std::vector<Record> out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(toRecord(*item));
  return out;
}

// A twin of the records, its children made on every core.
template <typename Record, typename Child>
void WriteTwin(const fs::path& file, TTwinWriter& twin, const QString& child, std::span<const Record> records,
               Child writeChild) {
  // writeChild may run on several threads at once, so it must not change shared state; the lambdas
  // passed in capture the code page by value or nothing.
  twin.AppendChildren(TwinChildren(child, records, writeChild));
  twin.Save(file);
}

// The digest of the list's records as they lie in memory.
platform::TContentDigest PointMemoryDigest(const TPenPointList& points) {
  platform::TDigestBuilder digest;
  // The count goes in ahead of the records, so an empty list has a digest of its own input too.
  digest.Add(static_cast<std::uint64_t>(points.size()));
  points.ForEachRun([&digest](std::span<const TFreePenPoints> run) {
    // The raw bytes of the structs, padding included. This works for plain values; a pointer
    // member in the record would make the digest depend on addresses instead of content.
    digest.Add(std::span(reinterpret_cast<const std::uint8_t*>(run.data()), run.size_bytes()));
  });
  return digest.Result();
}

// One member of a slot: a record file or a twin. Its digest is that of
// everything its bytes are made from, so that a member whose digest did not
// change since the last save holds the same bytes as that save's member.
struct TSlotMember {
  std::u16string Name;
  platform::TContentDigest Digest;
  // Deferred until it is known whether the member must be written. The function refers to stores
  // and record vectors that are locals of WriteSlot, so it has to run before that returns.
  std::function<void()> Write;
  // Whether the last save's member of that name may stand for it.
  bool Reusable = true;
};

// Works in stages: convert the lists to records, encode the record files in memory, take a digest
// of each member, then write those whose digest differs from the previous save's. A member found
// unchanged is not put into the folder; its name goes to written.Reused and the caller has to
// fetch it from the previous archive. Without a previous save everything is written.
void WriteSlot(const fs::path& folder, int slot, TDocumentView doc, const TTwinStamp& stamp, int codePage,
               const TSavedSlotFiles* previous, TSlotFilesWritten& written) {
  // Comes before the details are turned into records, since it fills in their rectangles in place
  // and both the record file and the twin must carry the result.
  CompleteEmptyRectangles(doc.Details[slot], doc.FreePens[slot]);
  // The points are the bulk of a writer's records. Their file and twin are
  // made of nothing but the points' values, so when the list's memory is
  // byte for byte what the last save saw (a padding byte that differs only
  // makes them be encoded again) both are those of the last save.
  const TPenPointList& pointList = doc.FreePens[slot];
  const platform::TContentDigest pointMemory = PointMemoryDigest(pointList);
  // Noted whether or not the points are kept, so that the next save has something to compare with.
  written.Files.PointMemory[slot] = pointMemory;
  const std::u16string pointFile = SlotFileName(TSlotFamily::FreePts, slot, u".dat");
  const std::u16string pointTwin = SlotFileName(TSlotFamily::FreePts, slot, u".xml");
  bool pointsKept = false;
  // An empty list takes the ordinary route below, where an empty record file is written afresh.
  if (previous && !pointList.empty()) {
    const auto memory = previous->PointMemory.find(slot);
    const auto file = previous->Members.find(pointFile);
    const auto twin = previous->Members.find(pointTwin);
    // The memory digest and both members must be known from the last save. Matching points alone
    // would not do, because the members' own digests are carried over next.
    if (memory != previous->PointMemory.end() && memory->second == pointMemory &&
        file != previous->Members.end() && twin != previous->Members.end()) {
      // This save does not compute these digests, so the old ones are passed on; otherwise the
      // save after this one could not reuse the members.
      written.Files.Members[pointFile] = file->second;
      written.Files.Members[pointTwin] = twin->second;
      written.Reused.push_back(pointTwin);
      written.Reused.push_back(pointFile);
      pointsKept = true;
    }
  }
  // The records of every family first; each file and twin is then written
  // from them on a core of its own.
  const std::vector<TEMInfo> masters = Records<TEMInfo>(
      doc.Masters[slot], [codePage](const TEventMaster& EM) { return ToInfo(EM, codePage); });
  // Stays empty when the points are kept. The store encoded from it is then not used, as both uses
  // below are skipped.
  std::vector<TFreePenInfo> points;
  if (!pointsKept) {
    // Leaves room for one closing record in sixteen points: 1600 points reserve 1700 places. More
    // closing records than that just make the vector grow.
    points.reserve(pointList.size() + pointList.size() / 16);
    ForEachStoredPoint(pointList, [&points](const TFreePenPoints& p) { points.push_back(ToInfo(p)); });
  }
  const std::vector<TEDInfo> details =
      Records<TEDInfo>(doc.Details[slot], [](const TEventDetail& D) { return ToInfo(D); });
  const std::vector<TModifyEventInfo> modifies =
      Records<TModifyEventInfo>(doc.Modifies[slot], [](const TModifyEvent& M) { return ToInfo(M); });
  const std::vector<TErasePointsInfo> erases =
      Records<TErasePointsInfo>(doc.ErasePoints[slot], [](const TErasePoints& E) { return ToInfo(E); });
  const std::vector<TEDSubInfo> subs =
      Records<TEDSubInfo>(doc.DetailSubs[slot], [](const TEventDetailSub& S) { return ToInfo(S); });
  const std::vector<TGroupInfo> groups = GroupRecords(doc.Masters[slot]);

  // The record files' bytes, each family's on a core of its own.
  TEMStorage emStore;
  TFreePenStorage pointStore;
  TEDStorage detailStore;
  TModifyEventStorage modifyStore;
  TErasePointsStorage eraseStore;
  TEDSubStorage subStore;
  TGroupStorage groupStore;
  // Each task reads one record vector and fills one store that no other task touches, so no lock
  // is needed. The stores are read right after the parallel run, which therefore has to be
  // finished with all of them by then.
  const std::function<void()> encode[] = {
      [&] { emStore = StoreOf<TEMStorage>(std::span<const TEMInfo>(masters)); },
      [&] { pointStore = StoreOf<TFreePenStorage>(std::span<const TFreePenInfo>(points)); },
      [&] { detailStore = StoreOf<TEDStorage>(std::span<const TEDInfo>(details)); },
      [&] { modifyStore = StoreOf<TModifyEventStorage>(std::span<const TModifyEventInfo>(modifies)); },
      [&] { eraseStore = StoreOf<TErasePointsStorage>(std::span<const TErasePointsInfo>(erases)); },
      [&] { subStore = StoreOf<TEDSubStorage>(std::span<const TEDSubInfo>(subs)); },
      [&] { groupStore = StoreOf<TGroupStorage>(std::span<const TGroupInfo>(groups)); }};
  detail::RunInParallel(std::size(encode), [&](std::size_t i) { encode[i](); });

  const auto path = [&](const std::u16string& name) { return folder / fs::path(name); };
  std::vector<TSlotMember> members;
  // A record file; an empty one costs nothing to write and is always written.
  const auto recordFile = [&](std::u16string name, const auto& store) {
    const std::span<const uint8_t> bytes = store.Bytes();
    // The store is held by reference and the path by value. The digest is that of the very bytes
    // the file will hold.
    TSlotMember m{name, platform::DigestOf(bytes), [&store, file = path(name)] { store.SaveRecToFile(file); }};
    m.Reusable = !bytes.empty();
    members.push_back(std::move(m));
  };
  // A twin is made of its family's records; the masters' twin also of the
  // file's name and the day its root carries, and of the code page its
  // page names are read back in.
  const auto twin = [&](TSlotFamily family, const auto& store, std::function<void(const fs::path&)> write) {
    const std::u16string name = SlotFileName(family, slot, u".xml");
    // Taken from the encoded records rather than from the XML, so an unchanged twin is recognised
    // without being built. Whatever else a twin comes to depend on must be added here, or an
    // outdated twin would be reused.
    platform::TDigestBuilder digest;
    // Sets the twin's digest apart from that of the record file, which is made from the same
    // bytes.
    digest.Add(std::string_view("twin"));
    digest.Add(store.Bytes());
    // With unchanged records, a save on another day or under another file name therefore rewrites
    // the EM twin and can still reuse the other families' twins.
    if (family == TSlotFamily::EM) {
      digest.Add(QString::fromStdU16String(stamp.ClassName).toStdString());
      digest.Add(QString::fromStdU16String(stamp.MakeDate).toStdString());
      digest.Add(static_cast<std::uint64_t>(codePage));
    }
    members.push_back({name, digest.Result(), [write, file = path(name)] { write(file); }});
  };

  twin(TSlotFamily::EM, emStore, [&](const fs::path& file) {
    TTwinWriter writer(Indexed("EventMaster_", slot), Indexed("EMInfo_", slot));
    writer.RootAttribute(QStringLiteral("ClassName"), Q(stamp.ClassName));
    writer.RootAttribute(QStringLiteral("makedate"), Q(stamp.MakeDate));
    WriteTwin(file, writer, Indexed("EMInfo_", slot), std::span<const TEMInfo>(masters),
              [codePage](TTwinWriter& w, const TEMInfo& r) { w.Master(r, codePage); });
  });
  if (!pointsKept)
    twin(TSlotFamily::FreePts, pointStore, [&](const fs::path& file) {
      // The first name is the same as in the twin of the details further down; the two differ in
      // their file names and in the names of their children.
      TTwinWriter writer(Indexed("EventDetail_", slot), Indexed("FreePenInfo_", slot));
      WriteTwin(file, writer, Indexed("FreePenInfo_", slot), std::span<const TFreePenInfo>(points),
                [](TTwinWriter& w, const TFreePenInfo& r) { w.FreePen(r); });
    });
  twin(TSlotFamily::ED, detailStore, [&](const fs::path& file) {
    TTwinWriter writer(Indexed("EventDetail_", slot), Indexed("EDInfo_", slot));
    WriteTwin(file, writer, Indexed("EDInfo_", slot), std::span<const TEDInfo>(details),
              [](TTwinWriter& w, const TEDInfo& r) { w.Detail(r); });
  });
  twin(TSlotFamily::EDSub, subStore, [&](const fs::path& file) {
    TTwinWriter writer(Indexed("EventDetailSub_", slot), Indexed("EDSubInfo_", slot));
    WriteTwin(file, writer, Indexed("EDSubInfo_", slot), std::span<const TEDSubInfo>(subs),
              [](TTwinWriter& w, const TEDSubInfo& r) {
                // This family's attributes are written out here, one by one between BeginChild and
                // EndChild, where the other twins call a single method of the writer.
                w.BeginChild();
                w.AttrInt("EventID", r.EventID);
                w.AttrInt("EraseID", r.EraseID);
                w.Rect("BoundRF", r.BoundRF);
                w.AttrFloat("Angle", static_cast<double>(r.Angle));
                w.AttrInt("Size", static_cast<long long>(r.Size));
                w.EndChild();
              });
  });
  recordFile(SlotFileName(TSlotFamily::EM, slot, u".dat"), emStore);
  if (!pointsKept) recordFile(pointFile, pointStore);
  recordFile(SlotFileName(TSlotFamily::ED, slot, u".dat"), detailStore);
  recordFile(SlotFileName(TSlotFamily::ModifyEvent, slot, u".dat"), modifyStore);
  recordFile(SlotFileName(TSlotFamily::ErasePts, slot, u".dat"), eraseStore);
  recordFile(SlotFileName(TSlotFamily::EDSub, slot, u".dat"), subStore);
  // A slot without groups gets no group file at all, unlike the other families, whose record files
  // are written even when empty.
  if (!groups.empty()) recordFile(GroupFileName(slot), groupStore);

  // Pointers into members, which is safe to do here because nothing is appended to that vector any
  // more; a later push_back could move its elements.
  std::vector<const TSlotMember*> toWrite;
  for (const TSlotMember& m : members) {
    // Recorded before the decision below, so that a reused member is known to the next save just
    // like a written one.
    written.Files.Members[m.Name] = m.Digest;
    if (m.Reusable && previous) {
      const auto found = previous->Members.find(m.Name);
      if (found != previous->Members.end() && found->second == m.Digest) {
        written.Reused.push_back(m.Name);
        continue;
      }
    }
    toWrite.push_back(&m);
  }
  // Each task writes a file of its own name, so the order in which they finish does not matter.
  detail::RunInParallel(toWrite.size(), [&](std::size_t i) { toWrite[i]->Write(); });
}

// The case of the extension is ignored, but ".jpeg" does not count: such a page is encoded anew
// and stored under ".jpg".
bool IsJpegName(const fs::path& name) {
  return QString::fromStdU16String(name.extension().u16string()).toUpper() == QLatin1String(".JPG");
}

}  // namespace

// ---------------------------------------------------------------- names

std::u16string_view SlotFilePrefix(TSlotFamily family) {
  switch (family) {
    case TSlotFamily::EM:
      return u"EM";
    case TSlotFamily::FreePts:
      return u"FreePts";
    case TSlotFamily::ED:
      return u"ED";
    case TSlotFamily::ModifyEvent:
      return u"ModifyEvent";
    case TSlotFamily::ErasePts:
      return u"ErasePts";
    case TSlotFamily::EDSub:
      return u"EDSub";
  }
  // Reached for a value that is none of the enumerators.
  return u"";
}

bool HasXmlTwin(TSlotFamily family) {
  // Has to agree with the twins WriteSlot makes: these two families get a record file there and no
  // twin.
  return family != TSlotFamily::ModifyEvent && family != TSlotFamily::ErasePts;
}

// For the family ED, slot 3 and the extension ".xml" this gives "ED_3.xml". The extension brings
// its own dot.
std::u16string SlotFileName(TSlotFamily family, int slot, std::u16string_view extension) {
  return std::u16string(SlotFilePrefix(family)) + u"_" + QString::number(slot).toStdU16String() +
         std::u16string(extension);
}

std::u16string GroupFileName(int slot) {
  return u"Group_" + QString::number(slot).toStdU16String() + u".dat";
}

// An empty name stands for any other kind. RecoverRecording relies on it to tell that there is no
// recording to move.
std::u16string_view MediaFileName(int mediaKind) {
  if (mediaKind == 1) return u"$Audio.wma";
  if (mediaKind == 2) return u"$Video.wmv";
  return u"";
}

platform::TZipAddOptions DocumentZipOptions() {
  platform::TZipAddOptions options;
  options.AddCompLevel = 9;
  // Suffixes such as JPG and ZIP name formats that are compressed already, where another pass
  // gains next to nothing. They are listed in capitals and without the dot.
  options.AddStoreSuffixes = {"GIF", "PNG", "Z",   "ZIP", "ZOO", "ARC", "LZH",  "ARJ", "TAZ",
                              "TGZ", "LHA", "RAR", "ACE", "CAB", "GZ",  "GZIP", "JAR", "EXE",
                              "JPG", "JPEG", "7Z", "MP3", "WMV", "WMA", "DVR",  "AVI"};
  return options;
}

platform::TZipReadOptions ProjectReadOptions() {
  platform::TZipReadOptions options;
  options.CodePage = platform::ActiveCodePage();
  return options;
}

TDocumentView BoardDocument() {
  // The lists are matched by position, so their order must follow that of the view's members.
  return {MasterLists, DetailLists, FreePenLists, ModifyEventLists, ErasePointsLists, DetailSubLists};
}

// Replaces what the board held and leaves the given lists moved from; the caller must not count on
// their content afterwards. OpenDoc calls it after the board was cleared for the new document.
void TakeIntoBoard(TDocumentLists& lists) {
  MasterLists = std::move(lists.Masters);
  DetailLists = std::move(lists.Details);
  FreePenLists = std::move(lists.FreePens);
  ModifyEventLists = std::move(lists.Modifies);
  ErasePointsLists = std::move(lists.ErasePoints);
  DetailSubLists = std::move(lists.DetailSubs);
}

// ---------------------------------------------------------------- writing

std::u16string TwinMakeDate(const QDateTime& now) {
  // Only the day, with month and day padded to two digits. A time of day here would change the
  // digest of the EM twin at every save.
  return now.toString(QStringLiteral("yyyy/MM/dd")).toStdU16String();
}

// Goes through the same pass as the saving of a slot, so the caller sees exactly the sequence that
// is stored.
std::vector<TFreePenPoints> PointsWithClosingRecords(const TPenPointList& points) {
  std::vector<TFreePenPoints> out;
  out.reserve(points.size() + points.size() / 16);
  ForEachStoredPoint(points, [&out](const TFreePenPoints& p) { out.push_back(p); });
  return out;
}

// Fills in the start, the end and both rectangles of details whose two rectangles have no width
// and no height, from the points with the same EventID. A dot whose points coincide stays without
// size and is worked out again at the next save, with the same result.
void CompleteEmptyRectangles(TObjectList<TEventDetail>& details, const TPenPointList& points) {
  // The points of each stroke, found once for all the dots of a slot.
  std::unordered_map<uint16_t, std::vector<const TFreePenPoints*>> byEvent;
  bool indexed = false;
  for (auto& D : details) {
    const bool empty = D->OriginRF.Width == 0 && D->OriginRF.Height == 0 && D->BoundRF.Width == 0 &&
                       D->BoundRF.Height == 0;
    if (!empty) continue;
    // The index is built when the first empty detail turns up, so a slot without one does not pay
    // for it. It keeps the points in list order, which the search below depends on, and points
    // into the list, which must not change meanwhile.
    if (!indexed) {
      for (const TFreePenPoints& p : points) byEvent[p.EventID].push_back(&p);
      indexed = true;
    }
    const auto found = byEvent.find(D->EventID);
    // A detail without points is left as it was.
    if (found == byEvent.end()) continue;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool started = false;
    for (const TFreePenPoints* p : found->second) {
      // A press sets the start and begins the box anew, so of several presses in a row the last
      // one counts. If nothing but presses follow, the rectangles stay empty.
      if (p->MouseAction == TMouseBtn::mobDown) {
        D->osP = D->msP = p->oP;
        minX = maxX = p->oP.X;
        minY = maxY = p->oP.Y;
        started = true;
        continue;
      }
      D->oeP = D->meP = p->oP;
      // No press came before this record, so the box begins at the record itself and ends up
      // without size; the start points keep their old values.
      if (!started) {
        minX = maxX = p->oP.X;
        minY = maxY = p->oP.Y;
      }
      // A press at (10, 20) followed by a record at (14, 17) gives the corner (10, 17), width 4
      // and height 3.
      minX = MinOf(minX, p->oP.X);
      maxX = MaxOf(maxX, p->oP.X);
      minY = MinOf(minY, p->oP.Y);
      maxY = MaxOf(maxY, p->oP.Y);
      // The subtraction is unsigned because the distance between two extreme coordinates could
      // overflow a signed one. The low 16 bits are kept: a distance of 70000 is stored as 4464.
      D->OriginRF = TMyRect{minX, minY, static_cast<uint16_t>(static_cast<uint32_t>(maxX) - static_cast<uint32_t>(minX)),
                            static_cast<uint16_t>(static_cast<uint32_t>(maxY) - static_cast<uint32_t>(minY))};
      D->BoundRF = D->OriginRF;
      // The first record after the press settles the detail; later points do not widen the box.
      break;
    }
  }
}

void WriteSlotFiles(const fs::path& folder, TDocumentView doc, const TTwinStamp& stamp, int codePage) {
  (void)WriteSlotFiles(folder, doc, stamp, codePage, nullptr);
}

TSlotFilesWritten WriteSlotFiles(const fs::path& folder, TDocumentView doc, const TTwinStamp& stamp, int codePage,
                                 const TSavedSlotFiles* previous) {
  TSlotFilesWritten written;
  // A slot without masters gets no files, whatever its other lists hold. The slots go one after
  // another and add to the same result; the parallel work is inside a slot.
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (!doc.Masters[slot].empty()) WriteSlot(folder, slot, doc, stamp, codePage, previous, written);
  return written;
}

// The last line gets its line end too, and an empty list gives no bytes. A line must not contain a
// line break itself, as it would be read back as two.
std::string EncodeTextList(const std::vector<std::u16string>& list, int codePage) {
  std::string out;
  for (const std::u16string& line : list) {
    out += platform::ToCodePage(line, codePage);
    out += "\r\n";
  }
  return out;
}

// Takes CR, LF and CR LF alike as one line end. "a", CR, LF, "b" gives two lines; a line end at
// the very end adds no empty line, while two LF in a row enclose one.
std::vector<std::u16string> DecodeTextList(std::string_view bytes, int codePage) {
  std::vector<std::u16string> list;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    // The last line may lack its line end and still counts.
    if (end == std::string_view::npos) {
      list.push_back(platform::FromCodePage(bytes.substr(at), codePage));
      break;
    }
    list.push_back(platform::FromCodePage(bytes.substr(at, end - at), codePage));
    at = end + 1;
    // Steps over the LF of a pair, which would otherwise be read as an additional empty line.
    if (bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return list;
}

void WriteTextList(const fs::path& file, const std::vector<std::u16string>& list, int codePage) {
  const std::string bytes = EncodeTextList(list, codePage);
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void WriteWholeFile(const fs::path& file, std::span<const uint8_t> bytes) {
  const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  WriteWholeFile(file, std::span(&whole, 1));
}

// A file already there is emptied and written over, but a symbolic link under that name makes the
// open fail instead of being followed. After a failed write the incomplete file stays in the
// folder. Parts are written back to back with nothing between them.
void WriteWholeFile(const fs::path& file, std::span<const std::string_view> parts) {
  // The members live in a folder of our own that is packed afterwards;
  // every write is checked so that a full disk fails the save.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw EStreamError("Cannot create " + Utf8(file) + ": " + std::strerror(errno));
  for (const std::string_view bytes : parts) {
    std::size_t done = 0;
    // One call may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      // A signal came before anything was written: the same bytes are offered again.
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as a failure as well, since repeating a call that makes no progress could loop
      // forever.
      if (n <= 0) {
        // Kept aside because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw EStreamError("Cannot write " + Utf8(file) + ": " + std::strerror(error));
      }
      done += static_cast<std::size_t>(n);
    }
  }
  // Some file systems report a failed write no earlier than here.
  if (::close(fd) != 0) throw EStreamError("Cannot write " + Utf8(file) + ": " + std::strerror(errno));
}

std::vector<std::u16string> WritePageImages(const fs::path& workFolder, const fs::path& folder,
                                            const std::vector<std::u16string>& notes) {
  return WritePageImages(workFolder, folder, notes, nullptr).Saved;
}

// Saved gets one entry for each note, in the same order and duplicates included, because SaveDoc
// numbers the pages by position and stores it as the note list. Reused names members that are not
// in the folder and have to come from the previous archive.
TPageImagesWritten WritePageImages(const fs::path& workFolder, const fs::path& folder,
                                   const std::vector<std::u16string>& notes, const TSavedPages* previous,
                                   const std::function<void(int done, int total)>& progress) {
  TPageImagesWritten out;
  out.Saved.reserve(notes.size());
  // What each page needs, decided in page order; the pictures are then
  // encoded on every core.
  struct TJob {
    fs::path Source;
    fs::path Target;
  };
  std::vector<TJob> jobs;
  std::set<std::u16string> planned;
  for (const std::u16string& entry : notes) {
    // Checked before the name is joined to a folder, so that an entry with a path in it cannot
    // lead out of either folder.
    if (!IsPlainFileName(entry)) throw std::runtime_error("A page is not named by a plain file name");
    const fs::path name(entry);
    const fs::path source = workFolder / name;
    if (IsJpegName(name)) {
      // Already in the stored form: kept as it is, byte for byte.
      std::error_code ec;
      // A picture listed twice is copied once. The one error code covers both calls; a target that
      // does not exist yet is not an error to exists.
      if (!fs::exists(folder / name, ec)) fs::copy_file(source, folder / name, ec);
      if (ec) throw std::runtime_error("Cannot copy the page " + Utf8(name) + ": " + ec.message());
      out.Saved.push_back(entry);
      continue;
    }
    fs::path stored = name;
    stored.replace_extension(".jpg");
    const std::u16string member = stored.u16string();
    out.Saved.push_back(member);
    // The entry in Saved was made above, so a repeated page still has its place in the list.
    if (!planned.insert(member).second) continue;  // a page listed twice is written once
    // Taken before the picture is read: if the file changes during the encoding, the stamp noted
    // is the older one and the next save encodes the page again.
    const std::optional<platform::TFileStamp> stamp = platform::StampOf(source);
    if (stamp) out.Pages.Pages[entry] = {*stamp, member};
    // A page whose file is the very one encoded for the previous archive
    // (same place, size and times: any write to it gives it another)
    // becomes the same member again: it is taken from there as it stands.
    if (previous && stamp) {
      const auto found = previous->Pages.find(entry);
      // The member's name must match too, as the copy is looked up under it in the previous
      // archive.
      if (found != previous->Pages.end() && found->second.first == *stamp && found->second.second == member) {
        out.Reused.push_back(member);
        continue;
      }
    }
    jobs.push_back({source, folder / stored});
  }
  std::atomic<int> done{0};
  std::mutex failureMutex;
  std::string failure;
  // Runs on several threads, which share just the counter and the failure text. A problem is noted
  // rather than thrown, so the remaining pages are still worked through.
  detail::RunInParallel(jobs.size(), [&](std::size_t i) {
    const TJob& job = jobs[i];
    QImageReader reader(QString::fromStdString(job.Source.string()));
    // The pixels are stored as the file holds them, without turning them by an orientation tag.
    reader.setAutoTransform(false);
    const QImage page = reader.read();
    // A picture with an alpha channel is converted to RGB32 before it is saved, because JPEG has
    // no transparency.
    std::string problem;
    if (page.isNull())
      problem = "Cannot read the page " + Utf8(job.Source.filename()) + ": " + reader.errorString().toStdString();
    else if (!platform::SaveJpegFile(page.hasAlphaChannel() ? page.convertToFormat(QImage::Format_RGB32) : page,
                                     job.Target))
      problem = "Cannot write the page " + Utf8(job.Target.filename());
    if (!problem.empty()) {
      std::lock_guard lock(failureMutex);
      // Of several failures the first to get here is the one reported.
      if (failure.empty()) failure = problem;
    }
    // Counted after a failure too, so that the count always reaches the total.
    ++done;
  }, [&] {
    // The total covers the pages to encode: of 10 pages with 7 reused it is 3. The callback of
    // SaveDoc changes widgets and runs events, so this has to be called on the thread that started
    // the work.
    if (progress) progress(done.load(), static_cast<int>(jobs.size()));
  });
  if (!failure.empty()) throw std::runtime_error(failure);
  return out;
}

// Returns false when there is nothing to do: the name is not plain, the source is no regular file
// or the name is taken. It throws when the copying itself fails. SaveDoc ignores the result, so a
// missing logo does not stop a save, and its second copy of the logo for a contents file does
// nothing.
bool CopyIntoFolder(const fs::path& source, const fs::path& folder, std::u16string_view name) {
  if (!IsPlainFileName(name)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return false;
  const fs::path target = folder / fs::path(name);
  // Looks at the name itself, so a link that leads nowhere also counts as taken.
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  fs::copy_file(source, target, ec);
  if (ec) throw std::runtime_error("Cannot copy " + Utf8(source) + ": " + ec.message());
  return true;
}

}  // namespace veltra
