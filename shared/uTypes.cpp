/*
 * Defines the program's global variables and picture-name tables, and beside them free helper
 * functions for folders, scaling, file versions, images, volume, processes and console programs.
 * InitTempPath must run before CreateWorkAreas, which builds its folders below TempPath and throws
 * while that is empty. The deletion functions share one test for forbidden folders, and
 * DeleteFolder also consults TempPath and the list that AllowFolderDeletion fills. The volume
 * functions leave the endpoint they opened in a global. ResetGlobals puts the variables and the
 * allowed list back to their starting values.
 */
#include "shared/uTypes.h"

#include "platform/Bitmap32.h"
#include "platform/CodePage.h"
#include "platform/ConsoleProgram.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/MediaProfile.h"
#include "platform/MediaProbe.h"
#include "platform/Processes.h"
#include "platform/Resources.h"
#include "platform/Version.h"
#include "platform/Volume.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uMath.h"
#include "shared/uRunOsk.h"
#include "veltra_version.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <system_error>

namespace veltra {

// ResetGlobals repeats the starting value of each of these variables, so a global added or changed
// here needs the same change there.
TInfo AppInfo;
// Empty until InitTempPath succeeds; afterwards it ends in "/", so a file name can be appended
// directly.
std::u16string TempPath;
// This and the next two are set by CreateWorkAreas, again with a closing "/".
std::u16string WorkArea;
std::u16string SaveArea;
std::u16string CacheArea;
int CurrPenWidth = 0;
std::vector<std::u16string> UserGalleryList;
TProjectState ProjectState;
std::array<std::uint8_t, 1368> ProjectHeader{};
std::array<std::uint8_t, 851> ContentsHeader{};
TStartEncProc StartEncProc = nullptr;
TEncProc EndEncProc = nullptr;
TEncProc PauseEncProc = nullptr;
TEncProc ResumeEncProc = nullptr;
void* FramegrabModule = nullptr;
std::vector<std::u16string> NoteFileList;
std::vector<std::u16string> CacheNoteList;
int PasteCount = 0;
std::vector<std::u16string> AudioDeviceList;
std::vector<std::u16string> VideoDeviceList;
TVideoCap* VideoCap = nullptr;
double CurrMediaPos = 0;
std::u16string ContentsFileName;
int LanguageID = 0;
std::u16string UpdateServerURL;
bool CloseRequested = false;
bool UpdateReady = false;
bool UpdateAccepted = false;
bool ReturnOnActivate = false;
TToolPosition SingleUserToolPos = TToolPosition::fpNone;
// Both endpoints stay null until the matching volume function has run, and become null again when
// that function finds no device.
std::unique_ptr<platform::TEndpointVolume> SpeakerEndpointVolume;
std::unique_ptr<platform::TEndpointVolume> MicEndpointVolume;

float DragAngle = 0;
TPoint SavedBoardPos;
bool GalleryWasVisible = false, SpotWasOpen = false, WarpWasOpen = false;
int SavedFloatMainLeft = 0;
int RecStartNote = 0, RecStartEventIndex = 0;
std::string ScreenRecFileName;
std::u16string RecTimeText;
TPoint RecTimePos;
std::int16_t MultiUserCount = 0;
std::array<TRect, 4> UserAreas{};
std::array<std::array<TRect, 16>, 4> UserButtonRects{};
std::array<int, 4> UserPenWidths{};
std::array<TEventKind, 4> UserEventKinds{TEventKind::ekFree, TEventKind::ekFree, TEventKind::ekFree, TEventKind::ekFree};

// An index outside the table, negative ones included, yields the default colour instead of reading
// past the array.
TColor NoteColorAt(int index) {
  return index >= 0 && index < kColorCount ? NoteColors[index] : NoteColors[kDefaultNoteColor];
}

TColor PenColorAt(int index) {
  return index >= 0 && index < kColorCount ? PenColors[index] : PenColors[kDefaultPenColor];
}

// Rows are button states, columns the ten widths. This table and EraserSizeImages have four rows
// with the "over" pictures at index 2, while the five-row tables have them at index 4, so a row
// index cannot be carried from one kind to the other.
const TImageTable<4, 10> PenWidthImages = {{
    {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"},
    {u"p1_down", u"p2_down", u"p3_down", u"p4_down", u"p5_down", u"p6_down", u"p7_down", u"p8_down", u"p9_down", u"p10_down"},
    {u"p1_over", u"p2_over", u"p3_over", u"p4_over", u"p5_over", u"p6_over", u"p7_over", u"p8_over", u"p9_over", u"p10_over"},
    {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"}}};

// The five-row order is plain, down, disabled, plain again, over. Some cells repeat the plain name
// where the others have a variant: GraphNote does in the down row, and BlackBoard and GraphNote do
// in the disabled row.
const TImageTable<5, 9> NoteKindImages = {{
    {u"AddNote", u"BlackBoard", u"MusicNote", u"EnglishNote", u"ManuScript", u"GraphNote", u"Office", u"Clipart", u"LoadImage"},
    {u"AddNote_Down", u"BlackBoard_down", u"MusicNote_down", u"EnglishNote_down", u"ManuScript_down", u"GraphNote", u"Office_Down", u"Clipart_Down", u"LoadImage_Down"},
    {u"AddNote_dis", u"BlackBoard", u"MusicNote_dis", u"EnglishNote_dis", u"ManuScript_dis", u"GraphNote", u"Office_dis", u"Clipart_dis", u"LoadImage_dis"},
    {u"AddNote", u"BlackBoard", u"MusicNote", u"EnglishNote", u"ManuScript", u"GraphNote", u"Office", u"Clipart", u"LoadImage"},
    {u"AddNote_Over", u"BlackBoard_over", u"MusicNote_over", u"EnglishNote_over", u"ManuScript_over", u"GraphNote_Over", u"Office_Over", u"Clipart_Over", u"LoadImage_Over"}}};

// The column is the colour's index: sixteen colours from BLACK at 0 to White at 15, then AutoColor
// at 16.
const TImageTable<5, 17> PenColorImages = {{
    {u"BLACK", u"Maroon", u"Green", u"Olive", u"Navy", u"Purple", u"Teal", u"Gray", u"Silver", u"Red", u"Lime", u"Yellow", u"Blue", u"Fuchsia", u"Aqua", u"White", u"AutoColor"},
    {u"BLACK_down", u"Maroon_down", u"Green_down", u"Olive_down", u"Navy_down", u"Purple_down", u"Teal_down", u"Gray_down", u"Silver_down", u"Red_down", u"Lime_down", u"Yellow_down", u"Blue_down", u"Fuchsia_down", u"Aqua_down", u"White_down", u"AutoColor_down"},
    {u"BLACK_dis", u"Maroon_dis", u"Green_dis", u"Olive_dis", u"Navy_dis", u"Purple_dis", u"Teal_dis", u"Gray_dis", u"Silver_dis", u"Red_dis", u"Lime_dis", u"Yellow_dis", u"Blue_dis", u"Fuchsia_dis", u"Aqua_dis", u"White_dis", u"AutoColor_dis"},
    {u"BLACK", u"Maroon", u"Green", u"Olive", u"Navy", u"Purple", u"Teal", u"Gray", u"Silver", u"Red", u"Lime", u"Yellow", u"Blue", u"Fuchsia", u"Aqua", u"White", u"AutoColor"},
    {u"BLACK_over", u"Maroon_over", u"Green_over", u"Olive_over", u"Navy_over", u"Purple_over", u"Teal_over", u"Gray_over", u"Silver_over", u"Red_over", u"Lime_over", u"Yellow_over", u"Blue_over", u"Fuchsia_over", u"Aqua_over", u"White_over", u"AutoColor_over"}}};

const TImageTable<5, 9> FigureImages = {{
    {u"FREEPEN", u"BRUSHPEN", u"LINE", u"RECTANGLE", u"FillRectangle", u"ELLIPSE", u"FillEllipse", u"BARROW", u"EARROW"},
    {u"FREEPEN_Down", u"BRUSHPEN_Down", u"LINE_Down", u"RECTANGLE_Down", u"FillRectangle_Down", u"ELLIPSE_Down", u"FillEllipse_Down", u"BARROW_Down", u"EARROW_Down"},
    {u"FREEPEN_dis", u"BRUSHPEN_dis", u"LINE_dis", u"RECTANGLE_dis", u"FillRectangle_dis", u"ELLIPSE_dis", u"FillEllipse_dis", u"BARROW_dis", u"EARROW_dis"},
    {u"FREEPEN", u"BRUSHPEN", u"LINE", u"RECTANGLE", u"FillRectangle", u"ELLIPSE", u"FillEllipse", u"BARROW", u"EARROW"},
    {u"FREEPEN_Over", u"BRUSHPEN_Over", u"LINE_Over", u"RECTANGLE_Over", u"FillRectangle_Over", u"ELLIPSE_Over", u"FillEllipse_Over", u"BARROW_Over", u"EARROW_Over"}}};

// The same pictures as FigureImages without BRUSHPEN, so every column after the first is one
// lower: LINE is 2 there and 1 here.
const TImageTable<5, 8> ShapeImages = {{
    {u"FREEPEN", u"LINE", u"RECTANGLE", u"FillRectangle", u"ELLIPSE", u"FillEllipse", u"BARROW", u"EARROW"},
    {u"FREEPEN_Down", u"LINE_Down", u"RECTANGLE_Down", u"FillRectangle_Down", u"ELLIPSE_Down", u"FillEllipse_Down", u"BARROW_Down", u"EARROW_Down"},
    {u"FREEPEN_dis", u"LINE_dis", u"RECTANGLE_dis", u"FillRectangle_dis", u"ELLIPSE_dis", u"FillEllipse_dis", u"BARROW_dis", u"EARROW_dis"},
    {u"FREEPEN", u"LINE", u"RECTANGLE", u"FillRectangle", u"ELLIPSE", u"FillEllipse", u"BARROW", u"EARROW"},
    {u"FREEPEN_Over", u"LINE_Over", u"RECTANGLE_Over", u"FillRectangle_Over", u"ELLIPSE_Over", u"FillEllipse_Over", u"BARROW_Over", u"EARROW_Over"}}};

const TImageTable<5, 3> EraserImages = {{
    {u"ERASERALL", u"ERASER_SELECT", u"ERASERAREA"},
    {u"ERASERALL_Down", u"ERASER_SELECT_Down", u"ERASERAREA_Down"},
    {u"ERASERALL_dis", u"ERASER_SELECT_dis", u"ERASERAREA_dis"},
    {u"ERASERALL", u"ERASER_SELECT", u"ERASERAREA"},
    {u"ERASERALL_Over", u"ERASER_SELECT_Over", u"ERASERAREA_Over"}}};

// Column 0 is the erase-all picture; the sizes 10, 20 and 30 follow in columns 1 to 3.
const TImageTable<4, 4> EraserSizeImages = {{
    {u"ERASERALL", u"ERASER10", u"ERASER20", u"ERASER30"},
    {u"ERASERALL_DOWN", u"ERASER10_DOWN", u"ERASER20_DOWN", u"ERASER30_DOWN"},
    {u"ERASERALL_Over", u"ERASER10_Over", u"ERASER20_Over", u"ERASER30_Over"},
    {u"ERASERALL", u"ERASER10", u"ERASER20", u"ERASER30"}}};

const TImageTable<5, 7> ZoomImages = {{
    {u"ZoomIn", u"ZoomOut", u"ZoomRect", u"Zoom100", u"Zoom200", u"Zoom300", u"Zoom400"},
    {u"ZoomIn_down", u"ZoomOut_down", u"ZoomRect_down", u"Zoom100_down", u"Zoom200_down", u"Zoom300_down", u"Zoom400_down"},
    {u"ZoomIn_dis", u"ZoomOut_dis", u"ZoomRect_dis", u"Zoom100_dis", u"Zoom200_dis", u"Zoom300_dis", u"Zoom400_dis"},
    {u"ZoomIn", u"ZoomOut", u"ZoomRect", u"Zoom100", u"Zoom200", u"Zoom300", u"Zoom400"},
    {u"ZoomIn_Over", u"ZoomOut_over", u"ZoomRect_over", u"Zoom100_over", u"Zoom200_over", u"Zoom300_over", u"Zoom400_over"}}};

const TImageTable<5, 2> WinModeImages = {{
    {u"WinMode", u"WINMODEInteligent"},
    {u"WinMode_down", u"WINMODEInteligent_Down"},
    {u"WinMode_dis", u"WinModeInteligent_dis"},
    {u"WinMode", u"WINMODEInteligent"},
    {u"WinMode_Over", u"WINMODEInteligent_Over"}}};

// Select uses its plain picture in the disabled row too; only MoveAll has a separate one.
const TImageTable<5, 2> SelectImages = {{
    {u"Select", u"MoveAll"},
    {u"Select_down", u"MoveAll_down"},
    {u"Select", u"MoveAll_dis"},
    {u"Select", u"MoveAll"},
    {u"Select_Over", u"MoveAll_over"}}};

namespace {

// Adds the closing "/" only where it is missing, so "/a/b" and "/a/b/" both give "/a/b/". An empty
// path becomes "/".
std::u16string WithSeparator(const std::filesystem::path& p) {
  std::u16string s = p.u16string();
  if (s.empty() || s.back() != u'/') s += u'/';
  return s;
}

}  // namespace

bool InitTempPath() {
  const auto folder = platform::PrivateTempFolder();
  if (!folder) {
    // Clearing the old value makes CreateWorkAreas fail afterwards instead of building below a
    // folder that is no longer valid.
    TempPath.clear();
    return false;
  }
  TempPath = WithSeparator(*folder);
  return true;
}

void CreateWorkAreas() {
  struct Area {
    const char* name;
    std::u16string* target;
    const char* failure;
  };
  // Each row pairs a fixed folder name with the global that receives its full path and the text of
  // the exception thrown when it cannot be made.
  const Area areas[] = {{"$tmp_Veltra4", &WorkArea, "Cannot Create Work Area!"},
                        {"$tmp_Veltra4_save", &SaveArea, "Cannot Create Work Area!"},
                        {"$tmp_CacheNote", &CacheArea, "Cannot Create Cache Area!"}};
  // The folders are deleted and made anew at every new document, so they may
  // only ever live below our own private temporary folder: a shared folder
  // would let another user plant a link at these fixed names.
  const std::filesystem::path base(TempPath);
  for (const Area& area : areas) {
    // The first failure ends the loop by exception. Areas made before it keep their new paths, and
    // the later globals keep whatever they held.
    if (TempPath.empty() || !platform::RecreateFolderIn(base, area.name)) throw std::runtime_error(area.failure);
    *area.target = WithSeparator(base / area.name);
  }
}

namespace {

// Folders the user chose, below or at which DeleteFolder may delete.
std::vector<std::filesystem::path>& AllowedDeletionFolders() {
  // A function-local static is built on first use, so the list does not depend on the order in
  // which globals are initialised.
  static std::vector<std::filesystem::path> folders;
  return folders;
}

// HOME wins when it is set and not empty; otherwise the password database is asked for the
// effective user. The result is empty when neither names a folder.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// The path with its links resolved as far as it exists, "." and ".."
// folded, and no trailing separator.
std::filesystem::path Resolved(const std::filesystem::path& p) {
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist yet: it resolves the
  // existing front and folds the rest as text. If it fails, only the textual folding is done and
  // links stay unresolved.
  std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  // A path that ended in a separator has an empty file name, and its parent_path is the same
  // folder without the separator: "/a/b/" gives "/a/b". The root is returned as it is.
  // StrictlyBelow needs this form, because an empty last element would count as one more level.
  if (r.has_filename() || r == r.root_path()) return r;
  return r.parent_path();
}

// True when `inner` lies strictly below `outer` (both resolved).
bool StrictlyBelow(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole path elements and not characters, so "/tmp/ab" is not below "/tmp/a", although
  // the text starts the same.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  // When outer is used up, something must be left of inner; equal paths therefore give false.
  return i != inner.end();
}

// Paths that are never deleted wholesale, whoever asks: nothing, a relative
// path (its meaning depends on the current folder), the root, the home
// folder and any folder that holds it.
bool IsForbiddenFolder(const std::filesystem::path& p) {
  if (p.empty() || !p.is_absolute()) return true;
  // The tests run on the resolved path, so a link or a ".." that leads to the home folder is
  // caught as well.
  const std::filesystem::path r = Resolved(p);
  if (r == r.root_path() || !r.has_relative_path()) return true;
  const std::filesystem::path home = HomeFolder();
  // With no home folder known, only the rules for empty, relative and root paths apply.
  if (home.empty()) return false;
  const std::filesystem::path h = Resolved(home);
  // With a home of /home/u, both /home/u and /home are forbidden, while /home/u/Pictures passes.
  return r == h || StrictlyBelow(h, r);
}

// Drops trailing separators of either kind but keeps at least one character, so "/a/b//" becomes
// "/a/b" and "/" stays the root.
std::filesystem::path FromText(std::u16string_view text) {
  while (text.size() > 1 && (text.back() == u'/' || text.back() == u'\\')) text.remove_suffix(1);
  return std::filesystem::path(std::u16string(text));
}

bool MayDeleteFolder(const std::filesystem::path& p) {
  // This test comes first so that no entry in the allowed list can open the home folder or the
  // root to deletion.
  if (IsForbiddenFolder(p)) return false;
  const std::filesystem::path target = Resolved(p);
  std::filesystem::path base;
  // TempPath decides the base once it is set; before that, the platform's private temporary folder
  // is asked for directly.
  if (!TempPath.empty()) {
    base = FromText(TempPath);
  } else if (const auto own = platform::PrivateTempFolder()) {
    base = *own;
  }
  // Only what lies strictly below the temporary folder qualifies, not that folder itself. A folder
  // the user allowed may be deleted itself, as the loop below shows.
  if (!base.empty() && StrictlyBelow(target, Resolved(base))) return true;
  for (const auto& allowed : AllowedDeletionFolders()) {
    const std::filesystem::path a = Resolved(allowed);
    if (target == a || StrictlyBelow(target, a)) return true;
  }
  return false;
}

}  // namespace

// Deletes a folder with all its contents, provided MayDeleteFolder accepts it. False means
// refused, not an existing directory, or an error during removal; in the last case part of the
// contents may already be gone.
bool DeleteFolder(std::u16string_view folder) {
  // One trailing separator names the same folder; anything more is refused.
  if (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.remove_suffix(1);
  if (folder.empty()) return false;
  const std::filesystem::path p{std::u16string(folder)};
  if (!MayDeleteFolder(p)) return false;
  std::error_code ec;
  // symlink_status describes the entry itself and does not follow it, so a link that points to a
  // folder fails the directory test.
  const auto status = std::filesystem::symlink_status(p, ec);
  if (ec || !std::filesystem::is_directory(status)) return false;
  std::filesystem::remove_all(p, ec);
  return !ec;
}

// Adds a folder to those DeleteFolder accepts, itself and everything below it. A forbidden folder
// is ignored without notice, and the permission lasts until ResetGlobals clears the list.
void AllowFolderDeletion(std::u16string_view folder) {
  const std::filesystem::path p = FromText(folder);
  if (IsForbiddenFolder(p)) return;
  // Stored in resolved form, so the entry names the real folder and not the link it may have been
  // reached through.
  AllowedDeletionFolders().push_back(Resolved(p));
}

// Empties the top level only: subfolders and their contents stay. It does not ask MayDeleteFolder,
// so apart from the forbidden folders any folder can be given.
void DeleteFilesInFolder(std::u16string_view folder) {
  const std::filesystem::path p = FromText(folder);
  if (IsForbiddenFolder(p)) return;
  std::error_code ec;
  // If the folder cannot be opened, the error code overload yields an end iterator and the loop
  // body never runs.
  for (const auto& entry : std::filesystem::directory_iterator(p, ec)) {
    std::error_code entryEc;
    // is_directory follows links, hence the second test: a link to a folder is removed as a link,
    // and its target is left alone.
    if (entry.is_directory(entryEc) && !entry.is_symlink(entryEc)) continue;
    // A file that cannot be removed is passed over and the rest are still tried; the caller is not
    // told.
    std::filesystem::remove(entry.path(), entryEc);
  }
}

std::u16string GetWindowsVersionName() {
  return u"Win7";
}

int GetWindowsVersionId() {
  return 14;
}

// Returns every global here to its initial value. The two endpoint objects are destroyed by reset,
// whereas VideoCap and FramegrabModule are plain pointers that are set to null without releasing
// what they point to.
void ResetGlobals() {
  AppInfo = TInfo{};
  TempPath.clear();
  WorkArea.clear();
  SaveArea.clear();
  CacheArea.clear();
  CurrPenWidth = 0;
  UserGalleryList.clear();
  ProjectState = TProjectState{};
  ProjectHeader.fill(0);
  ContentsHeader.fill(0);
  StartEncProc = nullptr;
  EndEncProc = PauseEncProc = ResumeEncProc = nullptr;
  FramegrabModule = nullptr;
  NoteFileList.clear();
  CacheNoteList.clear();
  PasteCount = 0;
  AudioDeviceList.clear();
  VideoDeviceList.clear();
  VideoCap = nullptr;
  CurrMediaPos = 0;
  ContentsFileName.clear();
  LanguageID = 0;
  UpdateServerURL.clear();
  CloseRequested = UpdateReady = UpdateAccepted = ReturnOnActivate = false;
  SingleUserToolPos = TToolPosition::fpNone;
  SpeakerEndpointVolume.reset();
  MicEndpointVolume.reset();
  // Folder permissions end here too, so AllowFolderDeletion has to be called again after a reset.
  AllowedDeletionFolders().clear();
  DragAngle = 0;
  SavedBoardPos = {};
  GalleryWasVisible = SpotWasOpen = WarpWasOpen = false;
  SavedFloatMainLeft = 0;
  RecStartNote = RecStartEventIndex = 0;
  ScreenRecFileName.clear();
  RecTimeText.clear();
  RecTimePos = {};
  MultiUserCount = 0;
  UserAreas = {};
  UserButtonRects = {};
  UserPenWidths = {};
  UserEventKinds.fill(TEventKind::ekFree);
}

// ---------------------------------------------------------------- sizes, stamps, versions

namespace {

// p / q rounded to the nearest integer, halves to even; p >= 0, q > 0.
std::int64_t RoundDiv(std::int64_t p, std::int64_t q) {
  const std::int64_t quotient = p / q;
  // Comparing twice the remainder with q finds the half exactly, without floating point. 5 / 2 has
  // quotient 2 and a tie, and stays at the even 2; 7 / 2 has quotient 3 and a tie, and goes up to
  // 4.
  const std::int64_t twice = 2 * (p % q);
  if (twice > q || (twice == q && (quotient % 2) != 0)) return quotient + 1;
  return quotient;
}

}  // namespace

// Shrinks W x H to fit the box with its proportions kept; a picture that already fits keeps its
// size and is never enlarged. An empty picture gives 0 x 0, and a negative box side counts as 0.
void CalcFitSize(int W, int H, int MaxW, int MaxH, int& OutW, int& OutH) {
  if (W <= 0 || H <= 0) {
    OutW = 0;
    OutH = 0;
    return;
  }
  // The products below can pass the 32-bit range, so the work is done in 64 bits.
  const std::int64_t w = W, h = H;
  const std::int64_t maxW = std::max(MaxW, 0), maxH = std::max(MaxH, 0);
  if (w <= maxW && h <= maxH) {
    OutW = W;
    OutH = H;
    return;
  }
  // Each side is first scaled as if the other one filled the box. 1920 x 1080 in 800 x 800 gives
  // outW 1422 and outH 450.
  std::int64_t outW = RoundDiv(w * maxH, h);
  std::int64_t outH = RoundDiv(h * maxW, w);
  // A height that is too large is cut to the box and the width follows from it: 400 x 1000 in 500
  // x 500 starts as 200 x 1250 and becomes 200 x 500.
  if (outH > maxH) {
    outH = maxH;
    outW = RoundDiv(outH * w, h);
  }
  // In the 1920 x 1080 example the width 1422 is cut to 800 and the height is worked out again as
  // 450. For a very long, thin picture the short side can round to 0.
  if (outW > maxW) {
    outW = maxW;
    outH = RoundDiv(outW * h, w);
  }
  OutW = static_cast<int>(std::min<std::int64_t>(outW, maxW));
  OutH = static_cast<int>(std::min<std::int64_t>(outH, maxH));
}

// Fifteen digits from the two-digit year down to milliseconds, largest unit first, so stamps of
// one century sort by time as plain text.
std::u16string DateTimeToFileStamp(const QDateTime& time) {
  return time.toString(QStringLiteral("yyMMddHHmmsszzz")).toStdU16String();
}

bool GetProfileVideoSize(const std::filesystem::path& profileFile, int& Width, int& Height) {
  // The capture layer's profile reader is the one place profiles are read.
  const auto size = platform::ReadProfileVideoSize(profileFile);
  // Width and Height are left untouched when the profile gives no size.
  if (!size) return false;
  Width = size->Width;
  Height = size->Height;
  return true;
}

namespace {

// Our programs and libraries carry their version as this text, which
// GetFileVersionStr finds in the file; "used" keeps it in every binary that
// links this unit.
constexpr char kVersionMarkPrefix[] = "VeltraFileVersion=";
[[gnu::used]] constexpr char kVersionMark[] = "VeltraFileVersion=" VELTRA_VERSION_STRING;

// Files above 512 MiB are not searched, because GetFileVersionStr reads the whole file into
// memory.
constexpr std::uintmax_t kVersionScanLimit = 512ull * 1024 * 1024;

// "a.b.c.d" right after the prefix at `pos`; empty when it is not one.
std::u16string VersionAt(std::string_view data, std::size_t pos) {
  // sizeof counts the closing zero of the prefix text, hence the minus one to land on the first
  // digit.
  std::size_t at = pos + sizeof(kVersionMarkPrefix) - 1;
  std::array<int, 4> parts{};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= data.size() || data[at] != '.') return {};
      ++at;
    }
    const char* begin = data.data() + at;
    const auto [end, ec] = std::from_chars(begin, data.data() + data.size(), parts[i]);
    if (ec != std::errc() || end == begin) return {};
    at = static_cast<std::size_t>(end - data.data());
  }
  // Four int values of at most 11 characters, three dots and the closing zero need 48 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  return platform::Utf8ToUtf16(text);
}

}  // namespace

// An empty file name asks for the running program's own version. For a named file, Result stays
// empty when it cannot be read, is too large or holds no complete mark.
void GetFileVersionStr(std::u16string_view fileName, std::u16string& Result) {
  Result.clear();
  if (fileName.empty()) {
    Result = platform::ProgramVersionString();
    return;
  }
  const std::filesystem::path path{std::u16string(fileName)};
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kVersionScanLimit) return;
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<std::size_t>(size), '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(size))) return;
  const std::string_view view(data);
  // The search goes on after a prefix without a version behind it, since the bare prefix text can
  // stand in a binary too; the first complete mark wins.
  for (std::size_t pos = view.find(kVersionMarkPrefix); pos != std::string_view::npos;
       pos = view.find(kVersionMarkPrefix, pos + 1)) {
    if (auto v = VersionAt(view, pos); !v.empty()) {
      Result = std::move(v);
      return;
    }
  }
}

// ---------------------------------------------------------------- installation

bool IsMediaEncoderInstalledIn(const std::filesystem::path& folder) {
  const std::filesystem::path library = folder / "libFramegrab.so";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) return false;
  // RTLD_NOW resolves every symbol at once, so a missing FFmpeg library or
  // an incompatible one shows here and not in the middle of a recording.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  bool exports = true;
  // The library counts as installed only if it exports all four functions. It is loaded just for
  // this test and closed again, so no handle or function pointer is kept.
  for (const char* entry : {"StartEnc", "EndEnc", "PauseEnc", "ResumeEnc"})
    exports = exports && dlsym(handle, entry);
  dlclose(handle);
  return exports;
}

bool IsMediaEncoderInstalled() {
  return IsMediaEncoderInstalledIn(platform::ProgramFolder());
}

bool IsPlayerInstalledIn(const std::filesystem::path& folder) {
  const std::filesystem::path player = folder / "VeltraPlayer";
  std::error_code ec;
  // Existence is not enough: access also checks that the current user may execute the file.
  return std::filesystem::is_regular_file(player, ec) && access(player.c_str(), X_OK) == 0;
}

bool IsPlayerInstalled() {
  return IsPlayerInstalledIn(platform::ProgramFolder());
}

void LoadPenCursors() {
  // The position sets the cursor number: CR_DotPEN becomes 1 and CR_ERASER3 becomes 5. Reordering
  // the list would change what each number shows.
  static constexpr std::array<std::u16string_view, 5> kCursors = {u"CR_DotPEN", u"CR_Rotate", u"CR_ERASER1",
                                                                  u"CR_ERASER2", u"CR_ERASER3"};
  for (std::size_t i = 0; i < kCursors.size(); ++i)
    platform::SetAppCursor(static_cast<int>(i) + 1, platform::LoadCursorResource(kCursors[i]));
}

bool LoadPngResourceToImage(QLabel* image, std::u16string_view resourceName) {
  if (!image) return false;
  const QImage picture = platform::LoadPngResource(resourceName);
  // On a missing or unreadable picture the label keeps the pixmap it had.
  if (picture.isNull()) return false;
  image->setPixmap(QPixmap::fromImage(picture));
  return true;
}

// ---------------------------------------------------------------- colours and images

int FindImageEncoder(std::u16string_view mimeType, std::string& encoderId) {
  // Returns the encoder's position among those this Qt can write and puts its format name in
  // encoderId. With no match it returns -1 and leaves encoderId as it was.
  struct Encoder {
    const char* mime;
    const char* format;
  };
  // The order in which the system lists its encoders.
  static constexpr std::array<Encoder, 5> kEncoders = {{{"image/bmp", "bmp"},
                                                        {"image/jpeg", "jpeg"},
                                                        {"image/gif", "gif"},
                                                        {"image/tiff", "tiff"},
                                                        {"image/png", "png"}}};
  const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
  const QString wanted = QString::fromStdU16String(std::u16string(mimeType));
  int index = 0;
  for (const Encoder& e : kEncoders) {
    // A format Qt cannot write takes no number. Without a GIF writer, bmp is 0, jpeg 1, tiff 2 and
    // png 3.
    if (!writable.contains(QByteArray(e.format))) continue;
    if (wanted.compare(QLatin1String(e.mime), Qt::CaseInsensitive) == 0) {
      encoderId = e.format;
      return index;
    }
    ++index;
  }
  return -1;
}

bool SaveBitmapAsJpeg(const QImage& bitmap, const std::filesystem::path& fileName) {
  if (bitmap.isNull()) return false;
  QImageWriter writer(QString::fromStdString(fileName.string()), "jpeg");
  // JPEG has no alpha channel, so a picture that carries one is converted to plain RGB before
  // writing.
  return writer.write(bitmap.hasAlphaChannel() ? bitmap.convertToFormat(QImage::Format_RGB32) : bitmap);
}

bool SaveBitmapAsJpeg(const platform::TBitmap32& bitmap, const std::filesystem::path& fileName) {
  return SaveBitmapAsJpeg(bitmap.Image(), fileName);
}

// Picks a pen colour that stands out from the commonest kind of pixel on the screen, judged from a
// grid of samples.
TColor ContrastPenColorOf(const QImage& screen) {
  int white = 0, black = 0, red = 0, green = 0, blue = 0;
  for (int i = 1; i <= 50; ++i) {
    for (int j = 1; j <= 50; ++j) {
      // Up to 2500 points, x from 20 to 1000 and y from 15 to 750. On a smaller picture the points
      // outside are skipped; on a larger one the area beyond the grid has no influence.
      const int x = 20 * i, y = 15 * j;
      if (!screen.valid(x, y)) continue;
      const QRgb c = screen.pixel(x, y);
      const int r = qRed(c), g = qGreen(c), b = qBlue(c);
      // Only pure white and pure black count as such. Pixels whose largest component is shared,
      // such as grey (128, 128, 128) or (200, 200, 0), are not counted at all.
      if (r == 255 && g == 255 && b == 255) {
        ++white;
      } else if (r == 0 && g == 0 && b == 0) {
        ++black;
      } else if (r > g && r > b) {
        ++red;
      } else if (g > r && g > b) {
        ++green;
      } else if (b > g && b > r) {
        ++blue;
      }
    }
  }
  const int most = std::max({white, red, blue, green, black});
  // The order settles ties: white before red before blue. If all counts are zero, as for a null
  // image, white equals the maximum and the pen is black. Mostly green or black screens fall
  // through to the white pen.
  if (white == most) return RGBColor(0, 0, 0);
  if (red == most) return RGBColor(0, 0, 255);
  if (blue == most) return RGBColor(255, 0, 0);
  return RGBColor(255, 255, 255);
}

TColor GetContrastPenColor() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return ContrastPenColorOf(QImage());
  return ContrastPenColorOf(screen->grabWindow(0).toImage());
}

// ---------------------------------------------------------------- angles

int GetPointAngle(TPoint P1, TPoint P2) {
  // The conversion to double comes before the subtraction, so distant points cannot overflow int.
  // Two equal points give angle 0.
  const double radians = std::atan2(static_cast<double>(P2.Y) - P1.Y, static_cast<double>(P2.X) - P1.X);
  int degrees = Round32(radians * 180.0 / std::numbers::pi);
  // atan2 yields -180 to 180 degrees; adding 360 to negative values brings the result into 0 to
  // 359. From (0, 0) to (0, -10) it is -90, returned as 270.
  if (degrees < 0) degrees += 360;
  return degrees;
}

// ---------------------------------------------------------------- sound and media

namespace {

int VolumePercent(std::unique_ptr<platform::TEndpointVolume>& slot, platform::TEndpointKind kind) {
  // Every call opens the default device afresh, so a changed default is noticed, and the endpoint
  // held before is released. The new one stays in the slot after the call.
  slot = platform::TEndpointVolume::OpenDefault(kind);
  if (!slot) return 0;
  const auto level = slot->GetMasterVolumeLevelScalar();
  // The scalar runs from 0 to 1, so 0.5 gives 50. A level that cannot be read gives 0, the same as
  // silence or no device.
  return level ? Round32(static_cast<double>(*level) * 100.0) : 0;
}

}  // namespace

int GetSpeakerVolume() {
  return VolumePercent(SpeakerEndpointVolume, platform::TEndpointKind::ekRender);
}

int GetMicVolume() {
  return VolumePercent(MicEndpointVolume, platform::TEndpointKind::ekCapture);
}

double GetRecordedMediaDuration(int kind, std::u16string_view folder) {
  // Kind 1 is the sound recording and kind 2 the video; any other kind gives a duration of 0, as
  // does a file that cannot be probed.
  const char* name = kind == 1 ? "$Audio.wma" : kind == 2 ? "$Video.wmv" : nullptr;
  if (!name || folder.empty()) return 0;
  const std::filesystem::path file = FromText(folder) / name;
  return platform::ProbeMediaDuration(file).value_or(0);
}

bool CheckVideoProfile(const std::function<bool(int deviceIndex)>& isDVDevice,
                       const std::function<void(std::u16string_view text)>& showError) {
  const bool dvDevice = isDVDevice && isDVDevice(AppInfo.VideoDevice);
  const bool dvProfile = AppInfo.VideoProfile.find(u"DV") != std::u16string::npos;
  // Device and profile must agree: both DV or both not. The profile is judged by the letters "DV"
  // in upper case anywhere in its text, and an empty isDVDevice counts as not DV.
  if (dvDevice == dvProfile) return true;
  // Text 166 is for a DV device with another kind of profile, 167 for a DV profile with another
  // kind of device.
  const std::u16string& text = dvDevice ? Lang(u"Messages", 166) : Lang(u"Messages", 167);
  if (showError) {
    showError(text);
  } else {
    platform::MessageBox(nullptr, text, u"Veltra", platform::MB_ICONERROR | platform::MB_OK);
  }
  return false;
}

// ---------------------------------------------------------------- processes and windows

namespace {

QString Trimmed(std::u16string_view text) {
  return QString::fromStdU16String(std::u16string(text)).trimmed();
}

}  // namespace

// Appends to the list without clearing it, so entries already there remain.
void GetProcessList(std::vector<TProcessItem>& list) {
  for (auto& p : platform::ListProcesses())
    list.push_back({std::move(p.ExeName), static_cast<int>(p.ProcessId)});
}

bool IsProcessRunning(std::u16string_view exeName) {
  const QString wanted = Trimmed(exeName);
  // The on-screen keyboard goes through its own functions and not the process list; KillProcess
  // makes the same detour.
  if (IsOskName(wanted.toStdU16String())) return IsOskRunning();
  for (const auto& p : platform::ListProcesses()) {
    if (QString::fromStdU16String(p.ExeName).compare(wanted, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool KillProcess(std::u16string_view exeName) {
  const QString wanted = Trimmed(exeName);
  if (IsOskName(wanted.toStdU16String())) return CloseOsk();
  for (const auto& p : platform::ListProcesses()) {
    if (QString::fromStdU16String(p.ExeName).compare(wanted, Qt::CaseInsensitive) != 0) continue;
    // The first process of that name decides. Process 0 and this program itself are refused, and
    // no later match is tried.
    if (p.ProcessId == 0 || p.ProcessId == getpid()) return false;
    return platform::TerminateProcessById(p.ProcessId);
  }
  return false;
}

platform::HWND FindOmnelToolWindow() {
  return platform::FindWindow(u"", u"Omnel-Tool");
}

std::u16string GetSystemFolder() {
  return u"/usr/bin";
}

// ---------------------------------------------------------------- console programs

namespace {

// The text as a decimal integer, blanks around it ignored; with
// fullStopAllowed, one full stop may end it ("12." of Ghostscript's
// progress lines).
std::optional<int> ParseInteger(std::string_view text, bool fullStopAllowed) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (fullStopAllowed && !text.empty() && text.back() == '.') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // The plus is removed by hand because from_chars does not accept one; without this test "+-5"
    // would then be read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12a" is refused, and so is "12 ." because a blank remains
  // after the full stop is cut.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Runs a program and reads its output line by line. Mode 0 stores each line that is an integer in
// Number, so the last one stays; mode 1 follows page progress. Number keeps its value if no line
// matches.
int RunConsoleProgram(platform::HWND wnd, const std::u16string& program,
                      const std::vector<std::u16string>& arguments, int& Number, int Mode,
                      std::chrono::milliseconds exitWait) {
  static constexpr std::string_view kTotalPrefix = "Processing pages 1 through";
  static constexpr std::string_view kPagePrefix = "Page";
  // The window that receives the progress must handle this same message number; the page arrives
  // as the last argument.
  constexpr std::uint32_t kPageProgressMessage = platform::WM_USER + 135;

  const auto onLine = [&](std::string_view line) {
    if (Mode == 0) {
      if (auto n = ParseInteger(line, false)) Number = *n;
      return;
    }
    if (Mode != 1) return;
    // "Processing pages 1 through 12." sets Number to 12, and a later "Page 3" sends 3 to the
    // window. Without a window the page lines have no effect.
    if (line.starts_with(kTotalPrefix)) {
      if (auto n = ParseInteger(line.substr(kTotalPrefix.size()), true)) Number = *n;
    } else if (line.starts_with(kPagePrefix)) {
      if (auto n = ParseInteger(line.substr(kPagePrefix.size()), false); n && wnd != 0)
        platform::SendMessage(wnd, kPageProgressMessage, 0, *n);
    }
  };
  const platform::TConsoleResult result = platform::RunConsole(program, arguments, onLine, exitWait);
  // The program's own exit code is returned only if it really exited; otherwise the caller gets
  // kConsoleProgramFailed.
  return result.Exited ? result.ExitCode : kConsoleProgramFailed;
}

}  // namespace veltra
