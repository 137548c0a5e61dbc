// DocumentFiles: the member files of the board's project (".vlp") and
// contents (".vlt") archives, without any window. The writer puts the
// document's per-slot record files with their XML twins, the page and text
// lists, the page images and copied pictures into a folder that is then
// packed; the reader takes a project unpacked into a folder back into lists
// of its own, checking every name, size and picture before the board lets go
// of the open document. The board window's file commands (Files.cpp) drive
// both; the tests and the fuzz target call them directly.
//
// Everything here runs on the window thread. Writers throw std::runtime_error
// (EStreamError for record files) with an English description; readers
// return a TOpenProblem.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"
#include "platform/ContentDigest.h"
#include "shared/uEvent_43.h"
#include "shared/uProjectHeader.h"

namespace veltra {

// ---------------------------------------------------------------- names

inline constexpr std::u16string_view kProjectHeaderName = u"VLP.dat";
inline constexpr std::u16string_view kContentsHeaderName = u"VLT.dat";
inline constexpr std::u16string_view kNoteListName = u"Notes.inx";
inline constexpr std::u16string_view kStrDataName = u"StrData.dat";

// The record families of a slot, in the order the writer writes them.
enum class TSlotFamily { EM, FreePts, ED, ModifyEvent, ErasePts, EDSub };
inline constexpr std::array<TSlotFamily, 6> kSlotFamilies = {TSlotFamily::EM,          TSlotFamily::FreePts,
                                                             TSlotFamily::ED,          TSlotFamily::ModifyEvent,
                                                             TSlotFamily::ErasePts,    TSlotFamily::EDSub};
[[nodiscard]] std::u16string_view SlotFilePrefix(TSlotFamily family);
// Whether the family has an XML twin beside its record file.
[[nodiscard]] bool HasXmlTwin(TSlotFamily family);
// prefix + "_" + slot + extension (".dat" or ".xml"): "EM_0.dat".
[[nodiscard]] std::u16string SlotFileName(TSlotFamily family, int slot, std::u16string_view extension);

// The groups of a slot's masters beside its record files: "Group_0.dat".
// Only a slot with a grouped master has one (TGroupInfo).
[[nodiscard]] std::u16string GroupFileName(int slot);

// "$Audio.wma" for kind 1, "$Video.wmv" for kind 2, empty otherwise.
[[nodiscard]] std::u16string_view MediaFileName(int mediaKind);

// How the board packs: deflate at level 9, pictures, media and archives
// stored as they are.
[[nodiscard]] platform::TZipAddOptions DocumentZipOptions();
// How the board reads a project: within the unpack budget its members earn
// and the free space of the disk (platform/Archive.h), names in the active
// code page.
[[nodiscard]] platform::TZipReadOptions ProjectReadOptions();

// ---------------------------------------------------------------- the document

// The six per-slot lists of a document, borrowed.
struct TDocumentView {
  TSlotLists<TEventMaster>& Masters;
  TSlotLists<TEventDetail>& Details;
  TPenPointSlots& FreePens;
  TSlotLists<TModifyEvent>& Modifies;
  TSlotLists<TErasePoints>& ErasePoints;
  TSlotLists<TEventDetailSub>& DetailSubs;
};

// The board's own lists (MasterLists ...).
[[nodiscard]] TDocumentView BoardDocument();

// A document of its own, as a project is read before it replaces the board's.
struct TDocumentLists {
  TSlotLists<TEventMaster> Masters;
  TSlotLists<TEventDetail> Details;
  TPenPointSlots FreePens;
  TSlotLists<TModifyEvent> Modifies;
  TSlotLists<TErasePoints> ErasePoints;
  TSlotLists<TEventDetailSub> DetailSubs;
  [[nodiscard]] TDocumentView View() { return {Masters, Details, FreePens, Modifies, ErasePoints, DetailSubs}; }
};

// The six lists become the board's own (MasterLists ...), replacing what it
// held; `lists` is left empty.
void TakeIntoBoard(TDocumentLists& lists);

// ---------------------------------------------------------------- writing

// What the XML twins of the master files carry besides the records.
struct TTwinStamp {
  std::u16string ClassName;  // the archive's file name without folder
  std::u16string MakeDate;   // "YYYY/MM/DD"
};
[[nodiscard]] std::u16string TwinMakeDate(const QDateTime& now);

// The points of a slot as its point file stores them: a stroke that a new
// down point follows without having ended gets a closing record first, a
// copy of its last point with the action mobUp, so that the player always
// sees the stroke end. A last stroke without an up stays open. The list
// itself is not changed.
[[nodiscard]] std::vector<TFreePenPoints> PointsWithClosingRecords(const TPenPointList& points);

// Gives every detail whose first-drawn and current rectangles are both 0 x 0
// (a dot-sized stroke) its geometry from the slot's points: the start points
// from its down point, the end points from the first point after it, and
// both rectangles the box of those two points. A detail without points stays
// as it is.
void CompleteEmptyRectangles(TObjectList<TEventDetail>& details, const TPenPointList& points);

// The record files and twins of every slot whose master list is not empty:
// all six record files (even empty ones) and the twins of EM, FreePts, ED
// and EDSub, and the slot's group file when one of its masters is grouped.
// Details are completed first (CompleteEmptyRectangles).
void WriteSlotFiles(const std::filesystem::path& folder, TDocumentView doc, const TTwinStamp& stamp,
                    int codePage);

// What a save remembers of the record files and twins it wrote: per member,
// the digest of what it was made from (its records; for a twin also the
// stamp and code page it carries), so that the next save of the same file
// can take a member whose digest did not change from the archive as it
// stands instead of writing and packing it again.
struct TSavedSlotFiles {
  std::map<std::u16string, platform::TContentDigest> Members;
  // Per slot, the digest of its point list's memory as it was saved: the
  // same memory makes the same point file and twin, which are then not
  // encoded again to tell (a list holds millions of points).
  std::map<int, platform::TContentDigest> PointMemory;
};

struct TSlotFilesWritten {
  std::vector<std::u16string> Reused;  // members not written: to be taken from the previous archive
  TSavedSlotFiles Files;               // what the next save of this archive may take over
};

// WriteSlotFiles remembering what it wrote: a member (not empty) whose
// digest equals the one `previous` recorded for its name is not written but
// listed in Reused; the others are written as above. The point file and twin
// of a slot whose points lie in memory exactly as `previous` saw them are
// reused without being encoded.
[[nodiscard]] TSlotFilesWritten WriteSlotFiles(const std::filesystem::path& folder, TDocumentView doc,
                                               const TTwinStamp& stamp, int codePage,
                                               const TSavedSlotFiles* previous);

// A text list as the programs store it: one entry per line in the code page,
// each ended by CR LF. Reading accepts CR LF, LF or CR line ends; a last
// line without an end counts, an empty end does not.
[[nodiscard]] std::string EncodeTextList(const std::vector<std::u16string>& list, int codePage);
[[nodiscard]] std::vector<std::u16string> DecodeTextList(std::string_view bytes, int codePage);
void WriteTextList(const std::filesystem::path& file, const std::vector<std::u16string>& list, int codePage);

// Writes the bytes as a new file (replacing one of that name).
void WriteWholeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);
// The same with the file's text in parts, written one after the other.
void WriteWholeFile(const std::filesystem::path& file, std::span<const std::string_view> parts);

// The page files of `notes` from `workFolder` into `folder` as JPEG images
// named like the page with the extension ".jpg"; a page already stored as
// ".jpg" is copied unchanged. Returns the page list as saved. Throws when a
// name is not a plain file name or a page cannot be read or written.
[[nodiscard]] std::vector<std::u16string> WritePageImages(const std::filesystem::path& workFolder,
                                                          const std::filesystem::path& folder,
                                                          const std::vector<std::u16string>& notes);

// What a save remembers of the page pictures it wrote, so that the next
// save of the same file can take a picture unchanged since from the archive
// as it stands instead of encoding it again.
struct TSavedPages {
  // Per page file of the work folder: its stamp when it was encoded and the
  // member it became.
  std::map<std::u16string, std::pair<platform::TFileStamp, std::u16string>> Pages;
};

struct TPageImagesWritten {
  std::vector<std::u16string> Saved;   // the page list as saved
  std::vector<std::u16string> Reused;  // members not written: to be taken from the previous archive
  TSavedPages Pages;                   // what the next save of this archive may take over
};

// WritePageImages with the pictures encoded on every core. A page whose file
// still has the stamp `previous` recorded for it is not encoded: its member
// is listed in Reused. `progress` runs on the calling thread while the
// pictures are encoded, with the pages done and to do.
[[nodiscard]] TPageImagesWritten WritePageImages(const std::filesystem::path& workFolder,
                                                 const std::filesystem::path& folder,
                                                 const std::vector<std::u16string>& notes,
                                                 const TSavedPages* previous,
                                                 const std::function<void(int done, int total)>& progress = {});

// The members the board's last project save took over from the file it
// replaced as they stood there, instead of writing and packing them again.
[[nodiscard]] const std::vector<std::string>& MembersKeptByLastSave();

// Copies `source` into `folder` under `name`. Nothing is copied (false) when
// the name is not a plain file name, the source is missing, or `folder`
// already holds a file of that name (the members written so far are never
// replaced by a copy). Throws when the copy itself fails.
bool CopyIntoFolder(const std::filesystem::path& source, const std::filesystem::path& folder,
                    std::u16string_view name);

// ---------------------------------------------------------------- reading

enum class TOpenFault {
  None,
  NotAnArchive,    // not a ZIP archive, damaged or truncated
  MissingMember,   // "VLP.dat", "Notes.inx", "StrData.dat" or a page is missing
  BadHeader,       // "VLP.dat" too short or its version text does not parse
  BadRecordFile,   // a record file whose size is not a whole number of records
  BadName,         // a listed name that is not a plain file name, or two pages sharing a file
  BadPage,         // a page image that cannot be read or written
  OverBudget,      // the archive unpacks to more than the unpack budget
  TooManyMembers,  // the archive holds more members than the unpack budget
  NoDiskSpace,     // the members would not fit the free space of the disk
  PageTooLarge,    // a page picture would be larger than the page's pixel budget
  Cancelled,       // the user cancelled the open
};

struct [[nodiscard]] TOpenProblem {
  TOpenFault Fault = TOpenFault::None;
  std::string Detail;  // English, for the trace
  bool Ok() const { return Fault == TOpenFault::None; }
};

// The four numbers of a version text "a.b.c.d".
struct TProjectVersion {
  int a = 0, b = 0, c = 0, d = 0;
};
// Exactly four parts of decimal digits (at most nine each); anything else
// does not parse.
[[nodiscard]] std::optional<TProjectVersion> ParseProjectVersion(std::string_view text);

// How a project of a version is opened.
enum class TProjectClass {
  pcUnknown = 0,       // opened by nothing
  pcUpgrade41818 = 1,  // 4.1.18.x (x >= 1): converted by the upgrade first
  pcUpgrade42 = 2,     // 4.2: converted by the upgrade first
  pcCurrent = 3,       // 4.3 and later 4.x
  pcShortNames = 4,    // 4.3.c.d with d <= 22: masters of 36 bytes
};
[[nodiscard]] TProjectClass ClassifyProjectVersion(const TProjectVersion& version);

// The version of a project archive, read from its "VLP.dat" in memory.
struct TProjectVersionRead {
  TOpenProblem Problem;
  std::string VersionText;  // as stored
  TProjectClass Class = TProjectClass::pcUnknown;
};
[[nodiscard]] TProjectVersionRead ReadProjectVersion(platform::TZipReader& archive);
[[nodiscard]] TProjectVersionRead ReadProjectVersion(const std::filesystem::path& archive);

struct TPageSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TPageSize&, const TPageSize&) = default;
};

// A project read from its unpacked members, not yet the board's.
struct TLoadedProject {
  TDocumentLists Lists;
  std::vector<std::u16string> StrData;
  std::vector<std::u16string> Notes;          // "Notes.inx"; after ConvertPageImages the ".bmp" page files
  std::vector<TPageSize> StoredPageSizes;     // per page, the size of its image as stored
  std::array<uint8_t, TProjectHeader::kSize> Header{};
};

// How a long step of an open tells how far it is: (done, total) in its own
// units (pages) before each unit and once at the end; false stops the step
// with TOpenFault::Cancelled.
using TOpenStep = std::function<bool(std::int64_t done, std::int64_t total)>;

// Every member of the archive into `folder` (which must exist and be empty),
// within the archive's bounds (the unpack budget with ProjectReadOptions).
[[nodiscard]] TOpenProblem UnpackProject(platform::TZipReader& archive, const std::filesystem::path& folder,
                                         const platform::TZipProgressEvent& progress = {});

// Reads "VLP.dat", the record files of every slot (masters of 36 bytes when
// shortNames) with the groups of their masters where a group file is there,
// "StrData.dat" and "Notes.inx" from `folder`, checking sizes,
// names and that every listed page is there. A page listed more than once
// is one page: its later entries are dropped (objects find their page by
// its name, so a second entry could only show the same page again).
[[nodiscard]] TOpenProblem LoadProjectFolder(const std::filesystem::path& folder, bool shortNames, int codePage,
                                             TLoadedProject& project);

// The page images stored as JPEG become the board's page files: ".bmp"
// files as wide as the board (an image as wide as the board keeps its size;
// a wider-than-high one is stretched over the board, any other keeps its
// aspect). Records each stored size in StoredPageSizes and the new names in
// Notes. A page that would be larger than the pixel budget of the board
// (platform::PagePixelBudget) is refused before it is decoded; a stored
// image larger than that is decoded at the page's size. Two entries that
// would become one page file are refused. A JPEG already of its page's size
// (not turned, in RGB) is not decoded: it keeps its stored bytes under the
// page file's name and is decoded where it is read. `step` hears the pages.
[[nodiscard]] TOpenProblem ConvertPageImages(const std::filesystem::path& folder, int boardWidth,
                                             int boardHeight, TLoadedProject& project,
                                             const TOpenStep& step = {});

// Scales every drawable object that is not deleted (and, for pen and brush
// strokes, its points) from the page size it was drawn on to the board:
// X by boardWidth / NoteWidth, Y by boardHeight / NoteHeight, rounded half
// to even; its NoteWidth and NoteHeight become its page image's stored size
// scaled the same way. An object whose stored page size is 0 in either
// direction is left as it is.
void ScaleLoadedObjects(TDocumentView doc, const std::vector<std::u16string>& notes,
                        const std::vector<TPageSize>& storedPageSizes, int boardWidth, int boardHeight);

}  // namespace veltra
