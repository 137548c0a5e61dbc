/*
 * Converts an old project in one pass driven by Run: the old archive is unpacked into
 * SourceFolder, its records are translated in memory into a TConverted, the new members are
 * written to WorkFolder, and that folder is packed as the last step. Events are handled first,
 * because the points need the map from old to new event numbers and the pages are compared with
 * the picture names collected there. Pictures and pages reach WorkFolder while they are converted;
 * the record files follow once the old files have been read. A failed check throws through Fail
 * and so ends the run before packing.
 */
#include "board/files/ProjectUpgrade.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "board/canvas/PageNames.h"
#include "board/files/TwinWriter.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "shared/RecordCodec.h"
#include "shared/RecordStorage.h"
#include "shared/uProjectHeader.h"
#include "shared/uOutsideName.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kOldEvents = u"MainEvt.evt";
constexpr std::u16string_view kOldPoints = u"Pts.evt";
constexpr std::u16string_view kCapturePrefix = u"SelCap_";
// An old page or picture is decoded whole; one larger than this is no page
// of a classroom screen and is refused rather than allocated.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{16384} * 16384;

std::string Utf8(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }

[[noreturn]] void Fail(const std::string& why) { throw EProjectUpgrade(why); }

bool SameLetters(std::u16string_view a, std::u16string_view b) {
  return QString::fromStdU16String(std::u16string(a)).compare(QString::fromStdU16String(std::u16string(b)),
                                                             Qt::CaseInsensitive) == 0;
}

// The member of the unpacked project of that name; the old programs ran on
// a file system that ignored letter case, so the case may differ.
std::optional<fs::path> FindMember(const fs::path& folder, std::u16string_view name) {
  // The exact spelling is tried first, so it wins over a member that differs from it in letter
  // case. A folder that cannot be opened gives an empty iteration and so the same result as a
  // missing member.
  std::error_code ec;
  const fs::path exact = folder / fs::path(std::u16string(name));
  if (fs::is_regular_file(fs::symlink_status(exact, ec))) return exact;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (SameLetters(PathText(entry.path().filename()), name)) return entry.path();
  }
  return std::nullopt;
}

fs::path RequireMember(const fs::path& folder, std::u16string_view name) {
  auto found = FindMember(folder, name);
  if (!found) Fail(Utf8(name) + " is missing");
  return *found;
}

template <typename Info>
std::vector<Info> ReadRecords(const fs::path& file) {
  const std::vector<uint8_t> bytes = rec::ReadStoreFile(file);
  // An empty file passes and gives no records. The check also lets the loop below take kSize bytes
  // at each step without running past the end.
  if (bytes.size() % Info::kSize != 0)
    Fail(file.filename().string() + " is not a whole number of records");
  std::vector<Info> records;
  records.reserve(bytes.size() / Info::kSize);
  for (std::size_t at = 0; at < bytes.size(); at += Info::kSize)
    records.push_back(rec::DecodeRecord<Info>(std::span<const uint8_t, Info::kSize>(bytes.data() + at, Info::kSize)));
  return records;
}

// A name of the old records as text, used only when it is a plain file name.
std::u16string PlainName(const std::string& bytes, int codePage, const char* what) {
  // The check is made on the decoded text, because that text, not the old bytes, becomes part of a
  // path.
  const std::u16string name = platform::FromCodePage(bytes, codePage);
  if (!IsPlainFileName(name)) Fail(std::string(what) + " is not a plain file name: " + Utf8(name));
  return name;
}

QImage ReadPicture(const fs::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(false);
  // The size is asked for before the pixels are decoded, so that an oversized picture is refused
  // before its memory is taken. The product is formed in 64 bits: 65536 x 65536 would overflow an
  // int. A picture whose size the reader cannot tell is refused as well.
  const QSize size = reader.size();
  if (!size.isValid() || std::int64_t{size.width()} * size.height() > kMaxPicturePixels)
    Fail("the picture " + file.filename().string() + " cannot be read");
  QImage picture = reader.read();
  if (picture.isNull())
    Fail("the picture " + file.filename().string() + " cannot be read: " + reader.errorString().toStdString());
  return picture;
}

void SaveJpeg(const QImage& picture, const fs::path& file) {
  if (!SaveBitmapAsJpeg(picture, file)) Fail("cannot write " + file.string());
}

std::u16string WithJpegExtension(std::u16string_view name) {
  // The last extension is replaced, or one is added: "a.bmp" and "a" both give "a.jpg". An empty
  // name gives ".jpg", which the callers recognise by its leading dot and refuse.
  fs::path p{std::u16string(name)};
  p.replace_extension(".jpg");
  return p.u16string();
}

int32_t RoundedToInt(float v) {
  // Infinities give 0 just as NaN does; the bounds further down are for finite values.
  if (!std::isfinite(v)) return 0;
  // Halves go to the even neighbour, as the current rounding mode does.
  const double r = std::nearbyint(static_cast<double>(v));
  // The bounds are compared in double, which holds each 32-bit integer exactly, and before the
  // cast, since casting a value out of range is undefined. 1e10 becomes 2147483647.
  if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

TMouseBtn UpgradedAction(TMouseAction old) {
  switch (old) {
    case TMouseAction::makDown:
      return TMouseBtn::mobDown;
    case TMouseAction::makMove:
      return TMouseBtn::mobMove;
    case TMouseAction::makUp:
      return TMouseBtn::mobUp;
    // An unknown action does not fail the project; its point is kept with mobNone.
    default:
      return TMouseBtn::mobNone;
  }
}

// Takes the current kind, so UpgradedKind has to run first. An event whose old kind had no
// counterpart (ekNone) still gets a detail record.
bool HasDetail(TEventKind kind) {
  return kind != TEventKind::ekNoteChange && kind != TEventKind::ekZoom && kind != TEventKind::ekScroll;
}

// The converted records, held in memory until the old files have been read. Masters and Details
// are matched by EventID, not by position, since some events have no detail.
struct TConverted {
  std::vector<TEMInfo> Masters;
  std::vector<TEDInfo> Details;
  std::vector<TFreePenInfo> Points;
  // The position in this list is what a picture event stores in StrData, so entries must not be
  // reordered or merged. A picture used by two events is listed twice.
  std::vector<std::u16string> Images;
  std::vector<std::u16string> Notes;
};

}  // namespace

TEventKind UpgradedKind(TDrawTool old) {
  const auto v = static_cast<int>(old);
  // The two old kinds that merge into one are settled before the ranges below are tried.
  if (old == TDrawTool::ntBackground || old == TDrawTool::ntNoteChange) return TEventKind::ekNoteChange;
  // Both range mappings rest on the numeric order of the two enumerations: from ntImage to
  // ntRotate the current number is one higher, from ntDelAll to ntPaste it is the same. Inserting
  // or moving an enumerator in either type changes the result without a compile error.
  if (v >= static_cast<int>(TDrawTool::ntImage) && v <= static_cast<int>(TDrawTool::ntRotate))
    return static_cast<TEventKind>(v + 1);
  if (v >= static_cast<int>(TDrawTool::ntDelAll) && v <= static_cast<int>(TDrawTool::ntPaste))
    return static_cast<TEventKind>(v);
  return TEventKind::ekNone;
}

std::u16string UpgradedPageName(std::u16string_view oldName) {
  if (oldName.starts_with(u"20")) return std::u16string(oldName.substr(2));
  // The two characters after "d_" go whatever they are: "d_20110301.bmp" becomes "d_110301.bmp".
  // The length test keeps substr from throwing on a name such as "d_1", which becomes "d_".
  if (oldName.starts_with(u"d_")) return u"d_" + std::u16string(oldName.size() > 4 ? oldName.substr(4) : u"");
  return std::u16string(oldName);
}

TMyRect UpgradedRect(const TGPRectF& r) {
  // Width and height keep their low 16 bits, so 70000 is stored as 4464, while X and Y are not
  // cut.
  return TMyRect{RoundedToInt(r.X), RoundedToInt(r.Y), static_cast<uint16_t>(RoundedToInt(r.Width)),
                 static_cast<uint16_t>(RoundedToInt(r.Height))};
}

fs::path FreeUpgradeName(const fs::path& oldArchive) {
  const fs::path folder = oldArchive.parent_path();
  const std::u16string name = u"upgrade_" + oldArchive.filename().u16string();
  std::error_code ec;
  fs::path candidate = folder / name;
  const fs::path base(name);
  // Looking at the link itself means that a link whose target is gone still counts as a taken
  // name. Each candidate is built from the base name, so numbers do not pile up: "upgrade_a.x",
  // "upgrade_a (2).x", "upgrade_a (3).x". The search gives up once number 9999 is taken.
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    if (n > 9999) Fail("no free name for the upgraded project beside " + oldArchive.string());
    candidate = folder / (base.stem().u16string() + u" (" + QString::number(n).toStdU16String() + u")" +
                          base.extension().u16string());
  }
  return candidate;
}

fs::path TProjectUpgrade::Run() const {
  {
    // The reader lives for this block alone; the rest of the run works on the unpacked files.
    platform::TZipReader archive(OldArchive, ProjectReadOptions());
    if (TOpenProblem p = UnpackProject(archive, SourceFolder); !p.Ok()) Fail("cannot unpack: " + p.Detail);
  }
  const fs::path& src = SourceFolder;
  const fs::path& dst = WorkFolder;
  TConverted out;

  // Events, renumbered in file order; their points follow them through the
  // old numbers.
  const auto events = ReadRecords<TDrawInfo>(RequireMember(src, kOldEvents));
  // The new number is the position in the file, kept in 16 bits: 65536 events use 0 to 65535
  // exactly, and one more would wrap round to 0.
  if (events.size() > kMaxUpgradedEvents)
    Fail(std::to_string(events.size()) + " events are more than a project can number");
  std::unordered_map<int32_t, uint16_t> newId;
  std::unordered_set<std::u16string> images;
  for (std::size_t k = 0; k < events.size(); ++k) {
    const TDrawInfo& old = events[k];
    const auto id = static_cast<uint16_t>(k);
    // When an old number occurs twice, emplace keeps the first: events numbered 7, 9, 7 become 0,
    // 1, 2, and points of 7 go to event 0.
    newId.emplace(old.EventID, id);

    TEMInfo em;
    em.Kind = UpgradedKind(old.Kind);
    em.MediaPos = static_cast<float>(old.MediaPos);
    em.EventID = id;
    em.Scale = old.BGScale;
    em.VScroll = static_cast<uint16_t>(old.VScroll);
    em.HScroll = static_cast<uint16_t>(old.HScroll);
    em.TouchIndex = 0;
    // The page name goes through the same renaming as the page files below, so that the object
    // still refers to its page. Without an old name the field keeps its default.
    if (!old.BGName.empty()) {
      const std::u16string page = UpgradedPageName(PlainName(old.BGName, CodePage, "the page of an object"));
      em.NoteName = rec::ShortStringFromText(RecordName(page), TEMInfo::kNoteNameLen, CodePage);
    }
    // Stays in place for events that are not pictures; a picture event replaces it with an index
    // into Images.
    em.StrData = 0xFFFF;
    if (old.Kind == TDrawTool::ntImage) {
      std::u16string s = PlainName(old.ImageName, CodePage, "a picture");
      // A capture is decoded and saved again as JPEG under a shorter name; other pictures are
      // copied under the name they have.
      if (s.starts_with(kCapturePrefix)) {
        const QImage capture = ReadPicture(RequireMember(src, s));
        // Nine characters go, the prefix of seven and two more: "SelCap_20110301.bmp" becomes
        // "110301.jpg". A name with nothing left becomes ".jpg" and is refused below.
        s = WithJpegExtension(s.size() > 9 ? std::u16string_view(s).substr(9) : std::u16string_view());
        if (!IsPlainFileName(s) || s.starts_with(u"."))
          Fail("a captured picture has no name of its own: " + Utf8(s));
        SaveJpeg(capture, dst / fs::path(s));
      } else {
        const fs::path from = RequireMember(src, s);
        CopyIntoFolder(from, dst, s);
      }
      // The set serves the clash test of the pages below; the list beside it keeps order and
      // repeats for StrData. The third picture event therefore stores 2.
      images.insert(s);
      out.Images.push_back(s);
      em.StrData = static_cast<uint16_t>(out.Images.size() - 1);
    }
    out.Masters.push_back(em);

    if (!HasDetail(em.Kind)) continue;
    TEDInfo ed;
    ed.EventID = id;
    ed.osP = {old.osP.X, old.osP.Y};
    ed.msP = {old.msP.X, old.msP.Y};
    ed.OriginRF = UpgradedRect(old.OriginRF);
    ed.BoundRF = UpgradedRect(old.BoundRF);
    ed.PenColor = old.PenColor;
    ed.PenWidth = static_cast<int16_t>(old.PenWidth);
    ed.Angle = old.Angle;
    ed.Deleted = old.Deleted;
    ed.NoteWidth = static_cast<uint16_t>(old.NoteWidth);
    ed.NoteHeight = static_cast<uint16_t>(old.NoteHeight);
    ed.isTablet = old.isTablet;
    // The old record has a yes or no here, the current one a number.
    ed.Transparent = old.Trans ? 127 : 255;
    out.Details.push_back(ed);
  }

  // Points of an event that is not in the project belong to nothing.
  for (const TPtsInfo& old : ReadRecords<TPtsInfo>(RequireMember(src, kOldPoints))) {
    const auto it = newId.find(old.ParentNum);
    if (it == newId.end()) continue;
    TFreePenInfo p;
    p.EventID = it->second;
    p.MediaPos = static_cast<float>(old.MediaPos);
    p.MouseAction = UpgradedAction(old.MouseAction);
    p.Press = static_cast<float>(old.Press);
    p.oP = {old.oPX, old.oPY};
    p.mP = {old.mPX, old.mPY};
    out.Points.push_back(p);
  }

  // Pages, as JPEG under their new names; two pages may not become one.
  const std::vector<uint8_t> list = rec::ReadStoreFile(RequireMember(src, kNoteListName));
  // Maps a new page name to the old entry that claimed it. A repeat of the same entry is allowed
  // and converted once, but two different entries are refused: "2011a.bmp" and "11a.bmp" would
  // both become "11a.jpg".
  std::unordered_map<std::u16string, std::u16string> pageOf;
  for (const std::u16string& entry :
       DecodeTextList(std::string_view(reinterpret_cast<const char*>(list.data()), list.size()), CodePage)) {
    if (!IsPlainFileName(entry)) Fail("Notes.inx lists a name that is not a plain file name: " + Utf8(entry));
    const std::u16string name = WithJpegExtension(UpgradedPageName(entry));
    // The name is checked again because renaming can leave too little of it: "20.bmp" loses its
    // first two characters and ends up as ".bmp.jpg".
    if (!IsPlainFileName(name) || name.starts_with(u"."))
      Fail("the page " + Utf8(entry) + " has no name of its own");
    const auto [it, fresh] = pageOf.emplace(name, entry);
    if (!fresh && it->second != entry) Fail("two pages would share the file " + Utf8(name));
    // The pictures are already in WorkFolder, so saving a page under such a name would replace one
    // of them.
    if (images.count(name)) Fail("a page and a picture would share the file " + Utf8(name));
    if (fresh) SaveJpeg(ReadPicture(RequireMember(src, entry)), dst / fs::path(name));
    // Repeated entries are listed again, so the new list has as many pages as the old one, in the
    // same order.
    out.Notes.push_back(name);
  }
  if (out.Notes.empty()) Fail("Notes.inx lists no page");

  // The header, with the version of this program.
  const std::vector<uint8_t> headerBytes = rec::ReadStoreFile(RequireMember(src, kProjectHeaderName));
  // A longer file is accepted, and its leading kSize bytes are decoded. The fields other than
  // Version are carried over.
  if (headerBytes.size() < TProjectHeader::kSize) Fail("VLP.dat is too short");
  TProjectHeader header = DecodeProjectHeader(
      std::span<const uint8_t, TProjectHeader::kSize>(headerBytes.data(), TProjectHeader::kSize));
  header.Version = rec::ShortStringFromText(ProgramVersion, TProjectHeader::kVersionLen, CodePage);

  // Everything is read and checked: the new members.
  const std::u16string className = OldArchive.filename().u16string();
  const QString makeDate = Today.toString(QStringLiteral("yyyy/MM/dd"));
  // Without events neither the master nor the detail files are written, whereas the point and
  // modify files below are written even when empty.
  if (!out.Masters.empty()) {
    TEMStorage em;
    for (const TEMInfo& r : out.Masters) em.SaveRec(r);
    em.SaveRecToFile(dst / SlotFileName(TSlotFamily::EM, 0, u".dat"));
    TTwinWriter emTwin(QStringLiteral("EventMaster_0"), QStringLiteral("EMInfo_0"));
    emTwin.RootAttribute(QStringLiteral("ClassName"), QString::fromStdU16String(className));
    emTwin.RootAttribute(QStringLiteral("makedate"), makeDate);
    // The twin walks the same vector as the record file, so the nth child describes the nth
    // record.
    for (const TEMInfo& r : out.Masters) emTwin.Master(r, CodePage);
    emTwin.Save(dst / SlotFileName(TSlotFamily::EM, 0, u".xml"));

    TEDStorage ed;
    for (const TEDInfo& r : out.Details) ed.SaveRec(r);
    ed.SaveRecToFile(dst / SlotFileName(TSlotFamily::ED, 0, u".dat"));
    TTwinWriter edTwin(QStringLiteral("EventDetail"), QStringLiteral("EDInfo"));
    for (const TEDInfo& r : out.Details) edTwin.Detail(r);
    edTwin.Save(dst / SlotFileName(TSlotFamily::ED, 0, u".xml"));
  }
  WriteTextList(dst / fs::path(kStrDataName), out.Images, CodePage);

  TFreePenStorage points;
  for (const TFreePenInfo& r : out.Points) points.SaveRec(r);
  points.SaveRecToFile(dst / SlotFileName(TSlotFamily::FreePts, 0, u".dat"));
  TTwinWriter pointTwin(QStringLiteral("EventDetail_"), QStringLiteral("FreePenInfo"));
  for (const TFreePenInfo& r : out.Points) pointTwin.FreePen(r);
  pointTwin.Save(dst / SlotFileName(TSlotFamily::FreePts, 0, u".xml"));

  // A converted project starts with no modify events: an empty record file, and a twin that is
  // just a self-closed root, for which the child name is not needed.
  TModifyEventStorage().SaveRecToFile(dst / SlotFileName(TSlotFamily::ModifyEvent, 0, u".dat"));
  TTwinWriter(QStringLiteral("ModifyEvent_0"), QString()).Save(dst / SlotFileName(TSlotFamily::ModifyEvent, 0, u".xml"));

  WriteTextList(dst / fs::path(kNoteListName), out.Notes, CodePage);

  // The twin is made from the header after its version was replaced, so it agrees with the binary
  // header written below.
  TTwinWriter headerTwin(QStringLiteral("VLP"), QStringLiteral("VlpInfo"));
  headerTwin.BeginChild();
  headerTwin.Attr("ModifyDate", RecordToDateTime(header.ModifyDate).toString(Qt::ISODate));
  headerTwin.Attr("NoteCount", TwinNumber(header.NoteCount));
  headerTwin.Attr("LogoFile", QString::fromStdU16String(platform::FromCodePage(header.LogoFile, CodePage)));
  headerTwin.Attr("LogoPos", TwinNumber(header.LogoPos));
  headerTwin.Attr("LogoTrans", TwinNumber(header.LogoTrans));
  headerTwin.Attr("BGFile", QString::fromStdU16String(platform::FromCodePage(header.BGFile, CodePage)));
  headerTwin.Attr("BGTrans", TwinNumber(header.BGTrans));
  headerTwin.Attr("Version", QString::fromStdU16String(platform::FromCodePage(header.Version, CodePage)));
  headerTwin.EndChild();
  headerTwin.Save(dst / u"VLP.xml");
  WriteWholeFile(dst / fs::path(kProjectHeaderName), EncodeProjectHeader(header));

  // Packed straight beside the old file under a name no file has: the old
  // project and any earlier upgrade stay as they are.
  const fs::path target = FreeUpgradeName(OldArchive);
  platform::TZipAddOptions options = DocumentZipOptions();
  options.FirstMember = platform::Utf16ToUtf8(kProjectHeaderName);
  if (platform::TZipResult r = platform::PackFolder(dst, target, options); !r.Ok())
    Fail("cannot write " + target.string() + ": " + r.Error);
  return target;
}

}  // namespace veltra
