// Reading a project: its version from "VLP.dat" in memory, its members
// unpacked into a folder of their own, and from there its records, lists and
// pages into a TLoadedProject, every name and size checked on the way.
#include "board/files/DocumentFiles.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "board/canvas/PageNames.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "shared/RecordStorage.h"
#include "shared/uMath.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// A page made from a stored image may be tall, but not without bound: a
// bitmap side is an int, and the pixel budget of the board bounds the rest.
constexpr int kMaxPageSide = 32767;
// Record files are read in stretches of whole records of about this size, so
// that a large file never lies in memory twice beside its objects.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

TOpenProblem Problem(TOpenFault fault, std::string detail) { return {fault, std::move(detail)}; }

std::string Utf8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// The link itself is examined, not what it points to, so a symbolic link is no regular file here
// even when its target is one. A failed query gives an unknown status, which also counts as false,
// and nothing is thrown.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// True for anything under that name, including directories and dangling links. LoadFamily relies
// on the difference from IsFile: a name that is absent is an empty family, while one that is there
// but is no regular file is a fault.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Reads a whole member file; nothing when it is missing or not a file.
std::optional<std::vector<uint8_t>> ReadMemberFile(const fs::path& file) {
  if (!IsFile(file)) return std::nullopt;
  try {
    return rec::ReadStoreFile(file);
  } catch (const EStreamError&) {
    // The cause of the failure is dropped here, so the callers report an unreadable file just as
    // they report a missing one.
    return std::nullopt;
  }
}

// Appends the records of one file to the list, each decoded as an Info and turned by `convert`
// into what the list holds. A missing file is no problem and leaves the list as it was; so does an
// empty one. When a read fails midway, the records of the earlier stretches stay in the list, so
// after a problem the lists must be thrown away.
template <typename Info, typename List, typename Convert>
TOpenProblem LoadFamily(const fs::path& file, List& list, Convert convert) {
  if (!Exists(file)) return {};
  const std::string name = file.filename().string();
  std::error_code ec;
  const std::uintmax_t size = IsFile(file) ? fs::file_size(file, ec) : 0;
  // Comes before the size is used: when file_size fails it returns the largest value of its type,
  // which means nothing as a size.
  if (!IsFile(file) || ec) return Problem(TOpenFault::BadRecordFile, name + " cannot be read");
  if (size % Info::kSize != 0)
    return Problem(TOpenFault::BadRecordFile, name + " is not a whole number of records");
  // The size tests stand before the reserve below, so that a file that is refused costs no memory
  // for its records.
  if (size > static_cast<std::uintmax_t>(rec::kMaxStreamSize))
    return Problem(TOpenFault::BadRecordFile, name + " is too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Problem(TOpenFault::BadRecordFile, name + " cannot be read");
  const std::size_t count = static_cast<std::size_t>(size / Info::kSize);
  list.reserve(list.size() + count);
  // The buffer holds a whole number of records, so none is ever split between two reads. For
  // masters of 36 bytes, 1048576 / 36 gives 29127 records or 1048572 bytes. The lower bound of 1
  // keeps the buffer from being empty if a record were larger than the chunk, which would leave
  // the loop without progress.
  std::vector<uint8_t> chunk(std::max<std::size_t>(1, kReadChunk / Info::kSize) * Info::kSize);
  for (std::size_t done = 0; done < count;) {
    const std::size_t records = std::min(count - done, chunk.size() / Info::kSize);
    // A short read also sets the stream's fail state, so a file that became shorter after its size
    // was taken ends as a problem and not as records made from old buffer contents.
    if (!in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(records * Info::kSize)))
      return Problem(TOpenFault::BadRecordFile, name + " cannot be read");
    for (std::size_t i = 0; i < records; ++i) {
      const std::span<const uint8_t, Info::kSize> record(chunk.data() + i * Info::kSize, Info::kSize);
      AppendObject(list, convert(rec::DecodeRecord<Info>(record)));
    }
    done += records;
  }
  return {};
}

// Fills the six lists of one slot, stopping at the first family that fails; what was loaded before
// it stays in `doc`. The masters have to be read before the group file, because the groups are
// applied to the masters already in the list.
TOpenProblem LoadSlot(const fs::path& folder, int slot, bool shortNames, int codePage, TDocumentView doc) {
  auto file = [&](TSlotFamily f) { return folder / SlotFileName(f, slot, u".dat"); };
  TOpenProblem p;
  // The record layout follows from the caller's flag alone. The size test in LoadFamily notices a
  // wrong flag only when the file's size is not a multiple of the layout chosen.
  if (shortNames) {
    p = LoadFamily<TEMInfo432>(file(TSlotFamily::EM), doc.Masters[slot],
                               [&](const TEMInfo432& r) { return FromInfo(r, codePage); });
  } else {
    p = LoadFamily<TEMInfo>(file(TSlotFamily::EM), doc.Masters[slot],
                            [&](const TEMInfo& r) { return FromInfo(r, codePage); });
  }
  if (!p.Ok()) return p;
  // Group files come from this program's later saves; a project without one
  // is a project without groups.
  TObjectList<TGroupInfo> groups;
  p = LoadFamily<TGroupInfo>(folder / fs::path(GroupFileName(slot)), groups,
                             [](const TGroupInfo& r) { return r; });
  if (!p.Ok()) return p;
  std::vector<TGroupInfo> records;
  records.reserve(groups.size());
  // LoadFamily fills a list of separately held objects, whereas ApplyGroupRecords takes plain
  // values, hence the copy. Without a group file it is called with no records.
  for (const auto& r : groups) records.push_back(*r);
  ApplyGroupRecords(doc.Masters[slot], records);
  p = LoadFamily<TEDInfo>(file(TSlotFamily::ED), doc.Details[slot],
                          [](const TEDInfo& r) { return FromInfo(r); });
  if (!p.Ok()) return p;
  p = LoadFamily<TFreePenInfo>(file(TSlotFamily::FreePts), doc.FreePens[slot],
                               [](const TFreePenInfo& r) { return FromInfo(r); });
  if (!p.Ok()) return p;
  p = LoadFamily<TModifyEventInfo>(file(TSlotFamily::ModifyEvent), doc.Modifies[slot],
                                   [](const TModifyEventInfo& r) { return FromInfo(r); });
  if (!p.Ok()) return p;
  p = LoadFamily<TErasePointsInfo>(file(TSlotFamily::ErasePts), doc.ErasePoints[slot],
                                   [](const TErasePointsInfo& r) { return FromInfo(r); });
  if (!p.Ok()) return p;
  return LoadFamily<TEDSubInfo>(file(TSlotFamily::EDSub), doc.DetailSubs[slot],
                                [](const TEDSubInfo& r) { return FromInfo(r); });
}

// Keeps two cases apart: no value means that the file is missing or unreadable, an empty list that
// it was read and holds no line. LoadProjectFolder accepts the empty list for StrData.dat but not
// for Notes.inx.
std::optional<std::vector<std::u16string>> ReadList(const fs::path& file, int codePage) {
  const auto bytes = ReadMemberFile(file);
  if (!bytes) return std::nullopt;
  return DecodeTextList(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), codePage);
}

bool ParsePart(std::string_view text, int& value) {
  // Nine digits are at most 999999999, which fits an int, so the conversion below cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  // Needed besides from_chars, which would take a leading minus sign.
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Drops the last extension only: "a.b.jpg" gives "a.b". The stem is the same before and after a
// page becomes a ".bmp" file, which lets ScaleLoadedObjects find pages by it after the conversion.
std::u16string StemOf(std::u16string_view name) { return fs::path(name).replace_extension().u16string(); }

}  // namespace

// ---------------------------------------------------------------- versions

std::optional<TProjectVersion> ParseProjectVersion(std::string_view text) {
  int parts[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? text.find('.') : std::string_view::npos;
    if (i < 3 && dot == std::string_view::npos) return std::nullopt;
    if (!ParsePart(text.substr(0, dot), parts[i])) return std::nullopt;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return TProjectVersion{parts[0], parts[1], parts[2], parts[3]};
}

TProjectClass ClassifyProjectVersion(const TProjectVersion& v) {
  TProjectClass result = TProjectClass::pcUnknown;
  if (v.a == 4 && v.b == 1 && v.c == 18 && v.d >= 1) result = TProjectClass::pcUpgrade41818;
  if (v.a == 4 && v.b == 2) result = TProjectClass::pcUpgrade42;
  if (v.a == 4 && v.b >= 3) result = TProjectClass::pcCurrent;
  if (v.a == 4 && v.b == 3 && v.d <= 22) result = TProjectClass::pcShortNames;
  return result;
}

TProjectVersionRead ReadProjectVersion(platform::TZipReader& archive) {
  TProjectVersionRead read;
  if (!archive.IsOpen()) {
    read.Problem = Problem(TOpenFault::NotAnArchive, archive.Error());
    return read;
  }
  const platform::TZipData header = archive.ReadMember(Utf8(kProjectHeaderName), 1 << 20);
  // Any failure to read the member is reported as MissingMember, whatever its cause; the archive's
  // own error text goes into the detail.
  if (!header.Ok()) {
    read.Problem = Problem(TOpenFault::MissingMember, header.Error);
    return read;
  }
  if (header.Bytes.size() < TProjectHeader::kSize) {
    read.Problem = Problem(TOpenFault::BadHeader, "VLP.dat is shorter than its record");
    return read;
  }
  const TProjectHeader h =
      DecodeProjectHeader(std::span<const uint8_t, TProjectHeader::kSize>(header.Bytes.data(), TProjectHeader::kSize));
  // Stored before it is parsed, so that the caller has the text even when it does not parse.
  read.VersionText = h.Version;
  const auto version = ParseProjectVersion(h.Version);
  if (!version) {
    read.Problem = Problem(TOpenFault::BadHeader, "the version text of VLP.dat does not parse");
    return read;
  }
  // A version that parses but belongs to no class is not a problem here: Problem stays Ok and
  // Class is pcUnknown. Callers have to look at both.
  read.Class = ClassifyProjectVersion(*version);
  return read;
}

TProjectVersionRead ReadProjectVersion(const fs::path& archive) {
  platform::TZipReader reader(archive, ProjectReadOptions());
  // An archive that fails to open is not tested here; the other overload finds it through IsOpen.
  return ReadProjectVersion(reader);
}

// ---------------------------------------------------------------- members

TOpenProblem UnpackProject(platform::TZipReader& archive, const fs::path& folder,
                           const platform::TZipProgressEvent& progress) {
  // Translates the archive's faults for both the open and the extraction. Those without a
  // counterpart of their own become NotAnArchive, and the detail text tells them apart.
  const auto fault = [](platform::TZipFault f) {
    switch (f) {
      case platform::TZipFault::OverBudget:
        return TOpenFault::OverBudget;
      case platform::TZipFault::TooManyMembers:
        return TOpenFault::TooManyMembers;
      case platform::TZipFault::NoDiskSpace:
        return TOpenFault::NoDiskSpace;
      case platform::TZipFault::Cancelled:
        return TOpenFault::Cancelled;
      default:
        return TOpenFault::NotAnArchive;
    }
  };
  if (!archive.IsOpen()) return Problem(fault(archive.OpenFault()), archive.Error());
  if (platform::TZipResult r = archive.ExtractAll(folder, progress); !r.Ok())
    return Problem(fault(r.Fault), r.Error);
  return {};
}

// Loads in a fixed order: header, slots, StrData.dat, then the page list. A problem returns at
// once and leaves `project` partly filled, so a caller may use it only after an Ok result.
TOpenProblem LoadProjectFolder(const fs::path& folder, bool shortNames, int codePage, TLoadedProject& project) {
  const auto header = ReadMemberFile(folder / fs::path(kProjectHeaderName));
  if (!header) return Problem(TOpenFault::MissingMember, "VLP.dat is missing");
  if (header->size() < TProjectHeader::kSize) return Problem(TOpenFault::BadHeader, "VLP.dat is too short");
  std::copy_n(header->begin(), TProjectHeader::kSize, project.Header.begin());
  const TProjectHeader h = DecodeProjectHeader(project.Header);
  for (const std::string* field : {&h.LogoFile, &h.BGFile}) {
    // Converted before it is tested, since in a double-byte code page such as Shift-JIS a byte
    // equal to a backslash can be the second half of a character. An empty name means no picture
    // and passes.
    const std::u16string name = platform::FromCodePage(*field, codePage);
    if (!name.empty() && !IsPlainFileName(name))
      return Problem(TOpenFault::BadName, "VLP.dat names a picture outside the project: " + Utf8(name));
  }

  // The view borrows the project's own lists, so the slots are loaded straight into `project`.
  const TDocumentView doc = project.Lists.View();
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (TOpenProblem p = LoadSlot(folder, slot, shortNames, codePage, doc); !p.Ok()) return p;

  auto strData = ReadList(folder / fs::path(kStrDataName), codePage);
  if (!strData) return Problem(TOpenFault::MissingMember, "StrData.dat is missing");
  for (const std::u16string& s : *strData)
    if (!s.empty() && !IsPlainFileName(s))
      return Problem(TOpenFault::BadName, "StrData.dat lists a name that is not a plain file name: " + Utf8(s));
  project.StrData = std::move(*strData);

  auto notes = ReadList(folder / fs::path(kNoteListName), codePage);
  if (!notes) return Problem(TOpenFault::MissingMember, "Notes.inx is missing");
  // A project needs at least one page, so an empty list is refused like a missing one.
  if (notes->empty()) return Problem(TOpenFault::MissingMember, "Notes.inx lists no page");
  std::unordered_set<std::u16string> listed;
  std::vector<std::u16string> pages;
  // The name is tested before it becomes part of a path. `listed` keeps a copy of its own, so the
  // entry can be moved into `pages` afterwards. "P1.jpg", "P2.jpg", "P1.jpg" gives P1.jpg and
  // P2.jpg, in the order of their first entries.
  for (std::u16string& page : *notes) {
    if (!IsPlainFileName(page))
      return Problem(TOpenFault::BadName, "Notes.inx lists a name that is not a plain file name: " + Utf8(page));
    if (!listed.insert(page).second) continue;
    if (!IsFile(folder / fs::path(page)))
      return Problem(TOpenFault::MissingMember, "the page " + Utf8(page) + " is missing");
    pages.push_back(std::move(page));
  }
  project.Notes = std::move(pages);
  return {};
}

namespace {

// Tells whether a page can skip decoding. The orientation test matters because the conversion
// ignores a turning noted in the file, whereas a kept file would still carry that note to whoever
// reads it later. A greyscale JPEG fails the format test and is converted.
bool KeepsStoredForm(QImageReader& reader, const TPageSize& stored, QSize pageSize, std::int64_t budget) {
  return QSize(stored.Width, stored.Height) == pageSize && std::int64_t{stored.Width} * stored.Height <= budget &&
         reader.format() == "jpeg" && reader.transformation() == QImageIOHandler::TransformationNone &&
         reader.imageFormat() == QImage::Format_RGB32;
}

}  // namespace

// Works on Notes in place: each entry is replaced by its page file's name while its stored size is
// appended to StoredPageSizes, so the two lists stay parallel by index. A problem or a cancel
// leaves the folder and Notes partly converted; nothing is rolled back.
TOpenProblem ConvertPageImages(const fs::path& folder, int boardWidth, int boardHeight,
                               TLoadedProject& project, const TOpenStep& step) {
  if (boardWidth <= 0 || boardHeight <= 0) return Problem(TOpenFault::BadPage, "the board has no size");
  const std::int64_t budget = platform::PagePixelBudget(boardWidth, boardHeight);
  struct TDone {
    std::u16string Name;
    TPageSize Stored;
  };
  // A page listed twice is converted once; its file is gone after that.
  std::unordered_map<std::u16string, TDone> done;
  // A copy of the names as they were loaded, taken before the loop starts to rename the entries.
  std::unordered_set<std::u16string> listed(project.Notes.begin(), project.Notes.end());
  std::unordered_set<std::u16string> targets;
  project.StoredPageSizes.clear();
  const auto pages = static_cast<std::int64_t>(project.Notes.size());
  for (std::int64_t i = 0; i < pages; ++i) {
    if (step && !step(i, pages)) return Problem(TOpenFault::Cancelled, "the open was cancelled");
    std::u16string& entry = project.Notes[static_cast<std::size_t>(i)];
    if (const auto it = done.find(entry); it != done.end()) {
      project.StoredPageSizes.push_back(it->second.Stored);
      entry = it->second.Name;
      continue;
    }
    const fs::path source = folder / fs::path(entry);
    const std::u16string target = StemOf(entry) + u".bmp";
    // Catches both ways of sharing a file. With "P1.jpg" and "P1.bmp" listed, the target P1.bmp is
    // itself a listed page, which would be overwritten; with "P1.jpg" and "P1.png" the second
    // insert of P1.bmp fails.
    if ((target != entry && listed.count(target)) || !targets.insert(target).second)
      return Problem(TOpenFault::BadName, "two pages would share the file " + Utf8(target));

    QImageReader reader(QString::fromStdString(source.string()));
    // Pixels are decoded as they are stored, which matches the declared size that the page's
    // height is computed from.
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() <= 0 || declared.height() <= 0)
      return Problem(TOpenFault::BadPage, "the page " + Utf8(entry) + " cannot be read");
    const TPageSize stored{declared.width(), declared.height()};
    // The page's size follows from the declared size alone, so that a page
    // beyond the budget is refused before a pixel of it is decoded.
    const std::int64_t height =
        stored.Width == boardWidth ? stored.Height
        : stored.Width > stored.Height
            ? boardHeight
            : std::min<std::int64_t>(Round(static_cast<double>(boardWidth) * stored.Height / stored.Width),
                                     std::int64_t{kMaxPageSide} + 1);
    // On a board of 1024 x 768, a stored 2000 x 1000 gives height 768, 800 x 1200 gives 1536, 500
    // x 500 gives 1024, and 1024 x 5000 keeps 5000. A very narrow image is capped at 32768, one
    // more than the limit, so it is refused here and the later cast to int stays in range.
    if (height <= 0 || height > kMaxPageSide || std::int64_t{boardWidth} * height > budget)
      return Problem(TOpenFault::PageTooLarge, "the page " + Utf8(entry) + " of " +
                                                   std::to_string(stored.Width) + " x " +
                                                   std::to_string(stored.Height) +
                                                   " pixels would be larger than the board's page budget");
    const QSize pageSize(boardWidth, static_cast<int>(height));
    // A JPEG already the size of its page is kept as it is stored, only
    // under the page file's name: every reader of page files decodes by
    // content, so it is decoded when the page is first shown, and it turns
    // into a bitmap file when something writes the page. Its pixels are the
    // ones a conversion now would give: no scaling, no turning, and the
    // decoder's own RGB32 form, which the save encodes again as before.
    if (KeepsStoredForm(reader, stored, pageSize, budget)) {
      if (target != entry) {
        std::error_code ec;
        fs::rename(source, folder / fs::path(target), ec);
        if (ec) return Problem(TOpenFault::BadPage, "the page " + Utf8(target) + " cannot be written");
      }
      // Must come before `entry` is overwritten: `entry` refers into Notes, and the map is keyed
      // by the name as it was listed.
      done.emplace(entry, TDone{target, stored});
      project.StoredPageSizes.push_back(stored);
      entry = target;
      continue;
    }
    // A stored picture larger than its page is decoded at the page's size.
    if (std::int64_t{stored.Width} * stored.Height > budget) reader.setScaledSize(pageSize);
    // With a scaled size set, the result should already have the page's size and then needs no
    // drawing below.
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
      return Problem(TOpenFault::BadPage, "the page " + Utf8(entry) + " cannot be read");

    QImage page;
    if (image.size() == pageSize) {
      page = image.convertToFormat(QImage::Format_RGB32);
    } else {
      page = QImage(pageSize, QImage::Format_RGB32);
      if (page.isNull()) return Problem(TOpenFault::BadPage, "no memory for the page " + Utf8(entry));
      // A new QImage has undefined pixels; the white also shows through where the stored picture
      // is transparent.
      page.fill(Qt::white);
      // The painter lives only in this block, so it has finished with the page before the page is
      // saved.
      QPainter painter(&page);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRect(QPoint(0, 0), pageSize), image);
    }
    const fs::path file = folder / fs::path(target);
    // When the page was already named ".bmp" this replaces its own source, which has been decoded
    // by now.
    if (!page.save(QString::fromStdString(file.string()), "BMP"))
      return Problem(TOpenFault::BadPage, "the page " + Utf8(target) + " cannot be written");
    // Without this test a page that keeps its name would be deleted right after it was written. A
    // failed removal is ignored, as Notes no longer names the old file.
    if (target != entry) {
      std::error_code ec;
      fs::remove(source, ec);
    }
    done.emplace(entry, TDone{target, stored});
    project.StoredPageSizes.push_back(stored);
    entry = target;
  }
  if (step && !step(pages, pages)) return Problem(TOpenFault::Cancelled, "the open was cancelled");
  return {};
}

// ---------------------------------------------------------------- scaling

void ScaleLoadedObjects(TDocumentView doc, const std::vector<std::u16string>& notes,
                        const std::vector<TPageSize>& storedPageSizes, int boardWidth, int boardHeight) {
  // The first page of each name.
  std::unordered_map<std::u16string, TPageSize> pages;
  // Needs the lists as ConvertPageImages leaves them, one size per page. The keys are stems
  // because objects name their page without its extension.
  for (std::size_t i = 0; i < notes.size() && i < storedPageSizes.size(); ++i)
    pages.emplace(StemOf(notes[i]), storedPageSizes[i]);

  // Serves both axes; the caller passes the ratio that belongs to the coordinate. With ratio 0.5,
  // 101 gives 50.5 and becomes 50, while 103 gives 51.5 and becomes 52.
  auto scaleX = [](int32_t v, double r) { return static_cast<int32_t>(Round(v * r)); };
  auto scale16 = [](uint16_t v, double r) { return static_cast<uint16_t>(Round(v * r)); };

  // The first detail of each EventID in each slot, found once.
  std::array<std::unordered_map<uint16_t, TEventDetail*>, kSlotCount> details;
  // All slots are indexed before any master is looked at, because a master's detail lies in the
  // slot given by its TouchIndex, which may differ from the master's own. The pointers are
  // borrowed, so the detail lists must not change while this runs.
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& candidate : doc.Details[slot])
      if (candidate) details[slot].try_emplace(candidate->EventID, candidate.get());

  // Several masters can lead to the same detail. Without this set it would be scaled once per
  // master: at ratio 2, an X of 100 would become 200 and then 400.
  std::unordered_set<const TEventDetail*> scaled;
  std::set<std::pair<int, uint16_t>> scaledStrokes;
  TPageSize page;  // an object whose page is not listed keeps the previous object's
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // The points of each stroke of the slot, found once.
    std::unordered_map<uint16_t, std::vector<TFreePenPoints*>> strokes;
    bool indexed = false;
    for (const auto& EM : doc.Masters[slot]) {
      // The bound has to be tested before TouchIndex is used as an index into `details`.
      if (!IsObjectKind(EM->Kind) || EM->TouchIndex >= kSlotCount) continue;
      const auto found = details[EM->TouchIndex].find(EM->EventID);
      TEventDetail* D = found == details[EM->TouchIndex].end() ? nullptr : found->second;
      if (!D || D->Deleted) continue;
      // Stands before the two skips below, so an object that is then skipped still sets the page
      // that a following object without a listed page falls back on.
      if (const auto it = pages.find(EM->NoteName); it != pages.end()) page = it->second;
      // A damaged record without its page size cannot be placed on the board.
      if (D->NoteWidth == 0 || D->NoteHeight == 0) continue;
      if (!scaled.insert(D).second) continue;
      // Both ratios are taken before NoteWidth and NoteHeight are overwritten below. A board 1920
      // wide and a NoteWidth of 960 give rx = 2: X 101 becomes 202, and a page image stored 1000
      // wide makes the new NoteWidth 2000.
      const double rx = static_cast<double>(boardWidth) / D->NoteWidth;
      const double ry = static_cast<double>(boardHeight) / D->NoteHeight;
      for (TMyPoint* p : {&D->osP, &D->oeP, &D->msP, &D->meP}) {
        p->X = scaleX(p->X, rx);
        p->Y = scaleX(p->Y, ry);
      }
      for (TMyRect* r : {&D->OriginRF, &D->BoundRF}) {
        r->X = scaleX(r->X, rx);
        r->Y = scaleX(r->Y, ry);
        r->Width = scale16(r->Width, rx);
        r->Height = scale16(r->Height, ry);
      }
      D->NoteWidth = static_cast<uint16_t>(Round(page.Width * rx));
      D->NoteHeight = static_cast<uint16_t>(Round(page.Height * ry));
      for (TGPPointF& p : D->mRPts) {
        p.X = static_cast<float>(Round(p.X * rx));
        p.Y = static_cast<float>(Round(p.Y * ry));
      }
      if (EM->Kind != TEventKind::ekFree && EM->Kind != TEventKind::ekBrush) continue;
      // Points are found by the master's slot and the EventID, not by the detail. Two masters of a
      // slot whose details lie in different slots can share an EventID and so the same points,
      // which must be scaled once.
      if (!scaledStrokes.insert({slot, D->EventID}).second) continue;
      // Built at the first stroke that needs it, so a slot without strokes to scale does not walk
      // its points. The index holds pointers into the slot's point list, which must not grow or
      // shrink until the slot is done.
      if (!indexed) {
        for (TFreePenPoints& p : doc.FreePens[slot]) strokes[p.EventID].push_back(&p);
        indexed = true;
      }
      if (const auto it = strokes.find(D->EventID); it != strokes.end())
        for (TFreePenPoints* p : it->second) {
          p->oP = {scaleX(p->oP.X, rx), scaleX(p->oP.Y, ry)};
          p->mP = {scaleX(p->mP.X, rx), scaleX(p->mP.Y, ry)};
        }
    }
  }
}

}  // namespace veltra
