#include "shared/uTypes.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace veltra {

TInfo AppInfo;
std::u16string TempPath;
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
bool PrintingImage = false;
TToolPosition SingleUserToolPos = TToolPosition::fpNone;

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

TColor NoteColorAt(int index) {
  return index >= 0 && index < kColorCount ? NoteColors[index] : NoteColors[kDefaultNoteColor];
}

TColor PenColorAt(int index) {
  return index >= 0 && index < kColorCount ? PenColors[index] : PenColors[kDefaultPenColor];
}

const TImageTable<4, 10> PenWidthImages = {{
    {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"},
    {u"p1_down", u"p2_down", u"p3_down", u"p4_down", u"p5_down", u"p6_down", u"p7_down", u"p8_down", u"p9_down", u"p10_down"},
    {u"p1_over", u"p2_over", u"p3_over", u"p4_over", u"p5_over", u"p6_over", u"p7_over", u"p8_over", u"p9_over", u"p10_over"},
    {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"}}};

const TImageTable<5, 9> NoteKindImages = {{
    {u"AddNote", u"BlackBoard", u"MusicNote", u"EnglishNote", u"ManuScript", u"GraphNote", u"Office", u"Clipart", u"LoadImage"},
    {u"AddNote_Down", u"BlackBoard_down", u"MusicNote_down", u"EnglishNote_down", u"ManuScript_down", u"GraphNote", u"Office_Down", u"Clipart_Down", u"LoadImage_Down"},
    {u"AddNote_dis", u"BlackBoard", u"MusicNote_dis", u"EnglishNote_dis", u"ManuScript_dis", u"GraphNote", u"Office_dis", u"Clipart_dis", u"LoadImage_dis"},
    {u"AddNote", u"BlackBoard", u"MusicNote", u"EnglishNote", u"ManuScript", u"GraphNote", u"Office", u"Clipart", u"LoadImage"},
    {u"AddNote_Over", u"BlackBoard_over", u"MusicNote_over", u"EnglishNote_over", u"ManuScript_over", u"GraphNote_Over", u"Office_Over", u"Clipart_Over", u"LoadImage_Over"}}};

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

const TImageTable<5, 2> SelectImages = {{
    {u"Select", u"MoveAll"},
    {u"Select_down", u"MoveAll_down"},
    {u"Select", u"MoveAll_dis"},
    {u"Select", u"MoveAll"},
    {u"Select_Over", u"MoveAll_over"}}};

namespace {

std::u16string WithSeparator(const std::filesystem::path& p) {
  std::u16string s = p.u16string();
  if (s.empty() || s.back() != u'/') s += u'/';
  return s;
}

}  // namespace

bool InitTempPath() {
  const auto folder = platform::PrivateTempFolder();
  if (!folder) {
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
  const Area areas[] = {{"$tmp_Veltra4", &WorkArea, "Cannot Create Work Area!"},
                        {"$tmp_Veltra4_save", &SaveArea, "Cannot Create Work Area!"},
                        {"$tmp_CacheNote", &CacheArea, "Cannot Create Cache Area!"}};
  // The folders are deleted and made anew at every new document, so they may
  // only ever live below our own private temporary folder: a shared folder
  // would let another user plant a link at these fixed names.
  const std::filesystem::path base(TempPath);
  for (const Area& area : areas) {
    if (TempPath.empty() || !platform::RecreateFolderIn(base, area.name)) throw std::runtime_error(area.failure);
    *area.target = WithSeparator(base / area.name);
  }
}

bool DeleteFolder(std::u16string_view folder) {
  if (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.remove_suffix(1);
  if (folder.empty()) return false;
  const std::filesystem::path p{std::u16string(folder)};
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(p, ec);
  if (ec || !std::filesystem::is_directory(status)) return false;
  std::filesystem::remove_all(p, ec);
  return !ec;
}

std::u16string GetWindowsVersionName() { return u"Win7"; }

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
  CloseRequested = UpdateReady = UpdateAccepted = ReturnOnActivate = PrintingImage = false;
  SingleUserToolPos = TToolPosition::fpNone;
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
}

}  // namespace veltra
