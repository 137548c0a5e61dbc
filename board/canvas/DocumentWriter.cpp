// Writing the member files of project and contents archives: the per-slot
// record files with their XML twins, the text lists, the page images and the
// copied pictures.
#include "board/canvas/DocumentFiles.h"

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
#include <unordered_map>

#include "board/canvas/PageNames.h"
#include "board/canvas/TwinWriter.h"
#include "platform/CodePage.h"
#include "shared/RecordStorage.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// The length is passed explicitly because a string view need not end in a null character, which
// fromUtf16 would otherwise search for.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::string Utf8(const fs::path& p) { return p.string(); }

QString Indexed(const char* name, int slot) { return QLatin1String(name) + QString::number(slot); }

// ---------------------------------------------------------------- record files

template <typename Store, typename List, typename ToRecord>
void WriteRecords(const fs::path& file, const List& list, ToRecord toRecord) {
  // Every item is converted and gathered in the store before the file is touched, so a conversion
  // that throws leaves no half-written file. An empty list still reaches SaveRecToFile. The list
  // must hold no null entries, as each one is dereferenced untested.
  Store store;
  for (const auto& item : list) store.SaveRec(toRecord(*item));
  store.SaveRecToFile(file);
}

// Each master is converted once and the records are kept, so the .dat file and its XML twin are
// built from identical values in the same order. Of the twins written here, this one alone carries
// the class name and make date as root attributes.
void WriteMasters(const fs::path& folder, int slot, const TObjectList<TEventMaster>& masters,
                  const TTwinStamp& stamp, int codePage) {
  std::vector<TEMInfo> records;
  records.reserve(masters.size());
  TEMStorage store;
  for (const auto& EM : masters) {
    records.push_back(ToInfo(*EM, codePage));
    store.SaveRec(records.back());
  }
  store.SaveRecToFile(folder / SlotFileName(TSlotFamily::EM, slot, u".dat"));

  TTwinWriter twin(Indexed("EventMaster_", slot), Indexed("EMInfo_", slot));
  twin.RootAttribute(QStringLiteral("ClassName"), Q(stamp.ClassName));
  twin.RootAttribute(QStringLiteral("makedate"), Q(stamp.MakeDate));
  for (const TEMInfo& r : records) twin.Master(r, codePage);
  twin.Save(folder / SlotFileName(TSlotFamily::EM, slot, u".xml"));
}

// The groups have no list of their own in the document; their records are derived from the
// masters. A slot without groups gets no group file at all, unlike the other record files.
void WriteGroups(const fs::path& folder, int slot, const TObjectList<TEventMaster>& masters) {
  const std::vector<TGroupInfo> records = GroupRecords(masters);
  if (records.empty()) return;
  TGroupStorage store;
  for (const TGroupInfo& r : records) store.SaveRec(r);
  store.SaveRecToFile(folder / fs::path(GroupFileName(slot)));
}

// Both files are built from the completed copy of the points, so they agree in number and order
// and the live list stays as it was.
void WriteFreePens(const fs::path& folder, int slot, const TObjectList<TFreePenPoints>& points) {
  const std::vector<TFreePenPoints> stored = PointsWithClosingRecords(points);
  TFreePenStorage store;
  for (const TFreePenPoints& p : stored) store.SaveRec(ToInfo(p));
  store.SaveRecToFile(folder / SlotFileName(TSlotFamily::FreePts, slot, u".dat"));

  TTwinWriter twin(Indexed("EventDetail_", slot), Indexed("FreePenInfo_", slot));
  for (const TFreePenPoints& p : stored) twin.FreePen(ToInfo(p));
  twin.Save(folder / SlotFileName(TSlotFamily::FreePts, slot, u".xml"));
}

void WriteDetails(const fs::path& folder, int slot, const TObjectList<TEventDetail>& details) {
  WriteRecords<TEDStorage>(folder / SlotFileName(TSlotFamily::ED, slot, u".dat"), details,
                           [](const TEventDetail& D) { return ToInfo(D); });
  TTwinWriter twin(Indexed("EventDetail_", slot), Indexed("EDInfo_", slot));
  for (const auto& D : details) twin.Detail(ToInfo(*D));
  twin.Save(folder / SlotFileName(TSlotFamily::ED, slot, u".xml"));
}

// The twin's attributes are written out one by one here, so a field added to the stored record
// must also be added to this loop to appear in the XML.
void WriteDetailSubs(const fs::path& folder, int slot, const TObjectList<TEventDetailSub>& subs) {
  WriteRecords<TEDSubStorage>(folder / SlotFileName(TSlotFamily::EDSub, slot, u".dat"), subs,
                              [](const TEventDetailSub& S) { return ToInfo(S); });
  TTwinWriter twin(Indexed("EventDetailSub_", slot), Indexed("EDSubInfo_", slot));
  for (const auto& S : subs) {
    twin.BeginChild();
    twin.Attr("EventID", TwinNumber(S->EventID));
    twin.Attr("EraseID", TwinNumber(S->EraseID));
    twin.Rect("BoundRF", S->BoundRF);
    twin.Attr("Angle", TwinNumber(S->Angle));
    twin.Attr("Size", TwinNumber(S->Size));
    twin.EndChild();
  }
  twin.Save(folder / SlotFileName(TSlotFamily::EDSub, slot, u".xml"));
}

// Only the extension .jpg counts, in upper or lower case. A name ending in .jpeg gives false, so
// WritePageImages decodes that page and stores it anew under .jpg.
bool IsJpegName(const fs::path& name) {
  return QString::fromStdU16String(name.extension().u16string()).toUpper() == QLatin1String(".JPG");
}

}  // namespace

// ---------------------------------------------------------------- names

std::u16string_view SlotFilePrefix(TSlotFamily family) {
  // There is no default branch, so a compiler that checks enum switches can point out a family
  // added without a prefix. The prefixes are part of the archive's member names; changing one
  // changes what SlotFileName produces for that family.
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
  return u"";
}

// Must agree with WriteSlotFiles, which writes these two families as .dat only and the other four
// as .dat and .xml.
bool HasXmlTwin(TSlotFamily family) {
  return family != TSlotFamily::ModifyEvent && family != TSlotFamily::ErasePts;
}

// The extension is passed with its dot: family EM, slot 3 and ".dat" give "EM_3.dat".
std::u16string SlotFileName(TSlotFamily family, int slot, std::u16string_view extension) {
  return std::u16string(SlotFilePrefix(family)) + u"_" + QString::number(slot).toStdU16String() +
         std::u16string(extension);
}

std::u16string GroupFileName(int slot) {
  return u"Group_" + QString::number(slot).toStdU16String() + u".dat";
}

std::u16string_view MediaFileName(int mediaKind) {
  if (mediaKind == 1) return u"$Audio.wma";
  if (mediaKind == 2) return u"$Video.wmv";
  return u"";
}

// Suffixes such as JPG, MP3 and ZIP mark data that is already packed and gains next to nothing
// from a second pass, so they are listed for storing; level 9 is for the remaining members.
platform::TZipAddOptions DocumentZipOptions() {
  platform::TZipAddOptions options;
  options.AddCompLevel = 9;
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

// The initialisers are positional, so their order has to follow the member order of TDocumentView.
TDocumentView BoardDocument() {
  return {MasterLists, DetailLists, FreePenLists, ModifyEventLists, ErasePointsLists, DetailSubLists};
}

// All six lists are replaced together, since their records refer to each other by event ID and
// slot. The caller's lists are moved from and should not be read afterwards, and pointers to
// objects of the previous board must not be used any more.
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
  return now.toString(QStringLiteral("yyyy/MM/dd")).toStdU16String();
}

// Gives every stroke that is followed by another one an up record. Down A, move B, down C becomes
// down A, move B, up B, down C. Only a following down record triggers this, so the end of the list
// passes through unchanged.
std::vector<TFreePenPoints> PointsWithClosingRecords(const TObjectList<TFreePenPoints>& points) {
  std::vector<TFreePenPoints> out;
  // One extra place per sixteen points is only an estimate for the closing records: 100 points
  // reserve 106. The vector grows if more are needed.
  out.reserve(points.size() + points.size() / 16);
  const TFreePenPoints* previous = nullptr;
  for (const auto& p : points) {
    if (p->MouseAction == TMouseBtn::mobDown && previous && previous->MouseAction != TMouseBtn::mobUp &&
        previous->MouseAction != TMouseBtn::mobNone) {
      // Copying the previous record keeps its event ID and position, so the stroke is closed under
      // its own ID at the point where it stopped.
      TFreePenPoints closing = *previous;
      closing.MouseAction = TMouseBtn::mobUp;
      out.push_back(closing);
    }
    out.push_back(*p);
    // Points to the source list, not to the output, whose elements may move when the vector grows.
    previous = p.get();
  }
  return out;
}

// Gives a detail whose two rectangles both have zero size its start point, end point and bounds
// from the recorded points. It edits the document's own objects. Down (10, 20) followed by a move
// to (14, 17) gives the origin (10, 17) with width 4 and height 3. A true dot keeps size 0 but
// gains its position.
void CompleteEmptyRectangles(TObjectList<TEventDetail>& details, const TObjectList<TFreePenPoints>& points) {
  // The points of each stroke, found once for all the dots of a slot.
  std::unordered_map<uint16_t, std::vector<const TFreePenPoints*>> byEvent;
  bool indexed = false;
  for (auto& D : details) {
    const bool empty = D->OriginRF.Width == 0 && D->OriginRF.Height == 0 && D->BoundRF.Width == 0 &&
                       D->BoundRF.Height == 0;
    if (!empty) continue;
    // The index is built at the first empty detail, so a slot without one costs no pass over the
    // points. It holds raw pointers, hence the point list must not change during this loop.
    if (!indexed) {
      for (const auto& p : points) byEvent[p->EventID].push_back(p.get());
      indexed = true;
    }
    const auto found = byEvent.find(D->EventID);
    if (found == byEvent.end()) continue;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool started = false;
    for (const TFreePenPoints* p : found->second) {
      // A down record restarts the bounds, so only the last one before the first other record
      // counts.
      if (p->MouseAction == TMouseBtn::mobDown) {
        D->osP = D->msP = p->oP;
        minX = maxX = p->oP.X;
        minY = maxY = p->oP.Y;
        started = true;
        continue;
      }
      D->oeP = D->meP = p->oP;
      // Without a down record the first point found serves as both corners, which yields a
      // rectangle of size 0 at that point.
      if (!started) {
        minX = maxX = p->oP.X;
        minY = maxY = p->oP.Y;
      }
      minX = MinOf(minX, p->oP.X);
      maxX = MaxOf(maxX, p->oP.X);
      minY = MinOf(minY, p->oP.Y);
      maxY = MaxOf(maxY, p->oP.Y);
      // The subtraction is done unsigned so that extreme coordinates cannot overflow a signed
      // integer; from -5 to 3 it still gives 8. The cast then keeps the low 16 bits.
      D->OriginRF = TMyRect{minX, minY, static_cast<uint16_t>(static_cast<uint32_t>(maxX) - static_cast<uint32_t>(minX)),
                            static_cast<uint16_t>(static_cast<uint32_t>(maxY) - static_cast<uint32_t>(minY))};
      D->BoundRF = D->OriginRF;
      break;
    }
  }
}

// A slot without masters writes no files, whatever its other lists hold. The rectangles are
// completed first because WriteDetails stores them; in the reverse order the files would still
// carry the empty ones.
void WriteSlotFiles(const fs::path& folder, TDocumentView doc, const TTwinStamp& stamp, int codePage) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (doc.Masters[slot].empty()) continue;
    CompleteEmptyRectangles(doc.Details[slot], doc.FreePens[slot]);
    WriteMasters(folder, slot, doc.Masters[slot], stamp, codePage);
    WriteGroups(folder, slot, doc.Masters[slot]);
    WriteFreePens(folder, slot, doc.FreePens[slot]);
    WriteDetails(folder, slot, doc.Details[slot]);
    WriteRecords<TModifyEventStorage>(folder / SlotFileName(TSlotFamily::ModifyEvent, slot, u".dat"),
                                      doc.Modifies[slot], [](const TModifyEvent& M) { return ToInfo(M); });
    WriteRecords<TErasePointsStorage>(folder / SlotFileName(TSlotFamily::ErasePts, slot, u".dat"),
                                      doc.ErasePoints[slot], [](const TErasePoints& E) { return ToInfo(E); });
    WriteDetailSubs(folder, slot, doc.DetailSubs[slot]);
  }
}

// The last line is terminated too, so "A" and "B" give "A\r\nB\r\n" and an empty list gives no
// bytes. A line that itself contains a break would be read back as two.
std::string EncodeTextList(const std::vector<std::u16string>& list, int codePage) {
  std::string out;
  for (const std::u16string& line : list) {
    out += platform::ToCodePage(line, codePage);
    out += "\r\n";
  }
  return out;
}

// Accepts CR, LF and CR LF as line ends. "A\r\n\r\nB" gives "A", an empty line and "B"; a break at
// the very end adds no further line, which makes this the counterpart of EncodeTextList. The bytes
// are split before decoding, so the code page must not use the CR or LF byte inside a character.
std::vector<std::u16string> DecodeTextList(std::string_view bytes, int codePage) {
  std::vector<std::u16string> list;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      list.push_back(platform::FromCodePage(bytes.substr(at), codePage));
      break;
    }
    list.push_back(platform::FromCodePage(bytes.substr(at, end - at), codePage));
    at = end + 1;
    // Skips the LF of a CR LF pair, which would otherwise count as an additional empty line.
    if (bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return list;
}

void WriteTextList(const fs::path& file, const std::vector<std::u16string>& list, int codePage) {
  const std::string bytes = EncodeTextList(list, codePage);
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Replaces an existing file but refuses to open a symbolic link under that name. On failure it
// throws and leaves behind what was written so far.
void WriteWholeFile(const fs::path& file, std::span<const uint8_t> bytes) {
  // The members live in a folder of our own that is packed afterwards;
  // every write is checked so that a full disk fails the save.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw EStreamError("Cannot create " + Utf8(file) + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may accept fewer bytes than asked for, so the loop goes on from the count already
    // done.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before the close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw EStreamError("Cannot write " + Utf8(file) + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0) throw EStreamError("Cannot write " + Utf8(file) + ": " + std::strerror(errno));
}

// Returns the stored names in the order of the notes: "P1.png" becomes "P1.jpg", while "P1.JPG"
// keeps its name. The first page that fails throws, and pages already written stay in the folder.
std::vector<std::u16string> WritePageImages(const fs::path& workFolder, const fs::path& folder,
                                            const std::vector<std::u16string>& notes) {
  std::vector<std::u16string> saved;
  saved.reserve(notes.size());
  for (const std::u16string& entry : notes) {
    // Checked before the name is joined to either folder, since a name with path parts could lead
    // outside them.
    if (!IsPlainFileName(entry)) throw std::runtime_error("A page is not named by a plain file name");
    const fs::path name(entry);
    const fs::path source = workFolder / name;
    if (IsJpegName(name)) {
      // Already in the stored form: kept as it is, byte for byte.
      std::error_code ec;
      // A page listed twice is copied once; copy_file without options reports an error when the
      // target exists.
      if (!fs::exists(folder / name, ec)) fs::copy_file(source, folder / name, ec);
      if (ec) throw std::runtime_error("Cannot copy the page " + Utf8(name) + ": " + ec.message());
      saved.push_back(entry);
      continue;
    }
    QImageReader reader(QString::fromStdString(source.string()));
    // The pixels are taken as they lie in the file, without applying an orientation tag, so width
    // and height do not swap.
    reader.setAutoTransform(false);
    const QImage page = reader.read();
    if (page.isNull())
      throw std::runtime_error("Cannot read the page " + Utf8(name) + ": " + reader.errorString().toStdString());
    fs::path stored = name;
    stored.replace_extension(".jpg");
    if (!SaveBitmapAsJpeg(page, folder / stored)) throw std::runtime_error("Cannot write the page " + Utf8(stored));
    saved.push_back(stored.u16string());
  }
  return saved;
}

// False means that nothing was copied because the name is not plain, the source is not a regular
// file or the name is taken. Only a copy that was started and failed throws.
bool CopyIntoFolder(const fs::path& source, const fs::path& folder, std::u16string_view name) {
  if (!IsPlainFileName(name)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return false;
  const fs::path target = folder / fs::path(name);
  // The status of the link itself is asked for, so a link whose target is gone also counts as a
  // name in use.
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  fs::copy_file(source, target, ec);
  if (ec) throw std::runtime_error("Cannot copy " + Utf8(source) + ": " + ec.message());
  return true;
}

}  // namespace veltra
