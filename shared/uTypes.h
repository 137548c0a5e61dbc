// uTypes: what the board window and all of its tool windows, dialogs,
// recording and file code share: the state enumerations, the settings record
// TInfo, the process-wide globals (settings, work folders, page lists, device
// lists, screen-encoder entry points, language id, update flags), the colour
// tables and the image-name tables of the menu strips, and the plain helper
// routines of the board.
//
// The globals belong to the window thread; the update thread only sets
// UpdateReady, which the board reads after that thread has finished.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TVideoCap;

namespace veltra {

using TColor = std::uint32_t;  // Windows colour value: red in the low byte, then green, then blue

// ---------------------------------------------------------------- enumerations

enum class TClassState { csNone, csWinMode, csWinDraw, csNoteDraw, csPPTDraw };
enum class TToolPosition { fpNone, fpBottom, fpTop, fpLeft, fpRight, fpFloating, fpMulti };
enum class TRecState {
  rcNone,
  rcLoading,
  rcRecReady,
  rcPlayReady,
  rcRecording,
  rcPauseRecording,
  rcScreenRecording,
  rcPauseScreenRecording,
  rcPlaying,
  rcPausePlaying,
  rcStop
};
enum class TAppDragMode { dmNone, dmMove, dmSize, dmRotate, dmGesture };
enum class TImportType { itNone, itPowerPoint, itPDF, itHWP };
enum class TCursorState { csNothing, csPen, csSystem };
enum class TTandrelState { psNone, psPen, psMouse };

// ---------------------------------------------------------------- settings

// The board's settings; one instance, AppInfo, is filled from Config.ini at
// start and written back at exit.
struct TInfo {
  std::u16string DocFolder;
  std::u16string RecFolder;
  bool AskRecName = false;
  std::u16string RecName;
  int ContentsType = 3;  // 0 camera, 1 audio, 2 screen, 3 ask each time
  int VideoDevice = 0;
  int InputType = 0;
  std::u16string VideoProfile;
  int VideoPos = 3;  // 0 upper left, 1 lower left, 2 upper right, 3 lower right
  int AudioDevice = 0;
  std::u16string AudioProfile;
  int SpotColor = 0;
  int SpotTrans = 0;
  int SpotSize = 0;
  int WarpColor = 0;
  int WarpTrans = 0;
  int NoteColor = 16;  // index into NoteColors
  int PenColor = 0;    // index into PenColors
  int PenWidth = 1;
  int FPenWidth1 = 1;
  int FPenWidth2 = 3;
  int FPenWidth3 = 7;
  int FPenWidth4 = 10;
  bool UseDual = false;
  int FloatingX = 0;
  int FloatingY = 27;
  std::u16string UserGallery;
  bool ConfirmAllEraser = true;
  bool ConfirmRec = true;
  int ToolPos = 5;  // ordinal of TToolPosition
  bool RememberToolPos = true;
  std::u16string LogoFile;
  int LogoPos = 9;  // 1..9 on a 3 x 3 grid
  int LogoTrans = 255;
  std::u16string BGFile;
  int BGTrans = 255;
  int TabletKind = 0;
  bool UsePenOnlyDrawing = false;
  std::u16string SaveNote;
  bool ShowImportMsg = true;
  std::u16string ServerIP;
  int ServerPort = 0;
  bool SaveID = false;
  std::u16string SavedID;
  bool UseDefaultUpdateServer = true;
  int UpdateServerIndex = 0;
  bool UseDVAudio = false;
  int User1PenColor = 0;
  int User2PenColor = 0;
  int User3PenColor = 0;
  int User4PenColor = 0;
  bool MultiPen = true;
  int EraserSize = 30;
  int Language = 0;  // Windows language id; 0 follows the system
  bool ShowCursor = true;
  bool GestureMode = false;
  bool MultiInputMode = true;
};

// The open project.
struct TProjectState {
  bool Named = false;
  std::u16string FileName;  // full Unicode in memory; only the stored header field is 8-bit
  bool Modified = false;
};

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A file name with its time, for sorting page files by time.
struct TFileExtr {
  std::u16string Name;
  std::int64_t SystemTime = 0;  // milliseconds since the epoch, local time
};

// Entry points of the screen encoder library; empty when it is missing.
using TStartEncProc = int (*)(const char* fileName, int profile);
using TEncProc = void (*)();

// ---------------------------------------------------------------- globals

extern TInfo AppInfo;
extern std::u16string TempPath;   // ends in a separator
extern std::u16string WorkArea;   // TempPath + "$tmp_Veltra4/"
extern std::u16string SaveArea;   // TempPath + "$tmp_Veltra4_save/"
extern std::u16string CacheArea;  // TempPath + "$tmp_CacheNote/"
extern int CurrPenWidth;
extern std::vector<std::u16string> UserGalleryList;
extern TProjectState ProjectState;
extern std::array<std::uint8_t, 1368> ProjectHeader;  // "VLP.dat" as stored
extern std::array<std::uint8_t, 851> ContentsHeader;  // "VLT.dat" as stored
extern TStartEncProc StartEncProc;
extern TEncProc EndEncProc;
extern TEncProc PauseEncProc;
extern TEncProc ResumeEncProc;
extern void* FramegrabModule;  // the loaded library; null when missing
extern std::vector<std::u16string> NoteFileList;
extern std::vector<std::u16string> CacheNoteList;
extern int PasteCount;
extern std::vector<std::u16string> AudioDeviceList;
extern std::vector<std::u16string> VideoDeviceList;
extern TVideoCap* VideoCap;  // owned by the board window
extern double CurrMediaPos;
extern std::u16string ContentsFileName;
extern int LanguageID;
extern std::u16string UpdateServerURL;
extern bool CloseRequested;
extern bool UpdateReady;
extern bool UpdateAccepted;
extern bool ReturnOnActivate;
extern bool PrintingImage;
extern TToolPosition SingleUserToolPos;

// Globals that serve one feature each.
extern float DragAngle;
extern TPoint SavedBoardPos;
extern bool GalleryWasVisible, SpotWasOpen, WarpWasOpen;
extern int SavedFloatMainLeft;
extern int RecStartNote, RecStartEventIndex;
extern std::string ScreenRecFileName;  // 8-bit, handed to the screen encoder
extern std::u16string RecTimeText;
extern TPoint RecTimePos;
extern std::int16_t MultiUserCount;
extern std::array<TRect, 4> UserAreas;
extern std::array<std::array<TRect, 16>, 4> UserButtonRects;
extern std::array<int, 4> UserPenWidths;

// ---------------------------------------------------------------- tables

constexpr int kColorCount = 17;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

inline constexpr std::array<TColor, kColorCount> NoteColors = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),     RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128),   RGBColor(128, 128, 128),
    RGBColor(192, 192, 192), RGBColor(255, 0, 0),   RGBColor(1, 255, 0),     RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255),   RGBColor(255, 255, 255),
    RGBColor(30, 91, 73)};

inline constexpr std::array<std::u16string_view, kColorCount> NoteColorNames = {
    u"Black", u"Maroon", u"Green",  u"Olive", u"Navy",    u"Purple", u"Teal",  u"Gray",
    u"Silver", u"Red",   u"Lime",   u"Yellow", u"Blue",   u"Fuchsia", u"Aqua", u"White",
    u"Blackboard Color"};

inline constexpr std::array<TColor, kColorCount> PenColors = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),     RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128),   RGBColor(128, 128, 128),
    RGBColor(192, 192, 192), RGBColor(255, 0, 0),   RGBColor(1, 255, 0),     RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255),   RGBColor(255, 255, 255),
    RGBColor(17, 17, 17)};

constexpr int kDefaultNoteColor = 16;
constexpr int kDefaultPenColor = 0;

// The colour of a settings index; an index outside the table (a hand-edited
// Config.ini) gives the default entry instead of reading past the table.
TColor NoteColorAt(int index);
TColor PenColorAt(int index);

// Image-name tables of the menu strips: rows are button states, columns the
// buttons of one strip. Five-row tables: normal, pressed, disabled, normal
// again, hover. Four-row tables: normal, pressed, hover, normal again.
template <std::size_t Rows, std::size_t Cols>
using TImageTable = std::array<std::array<std::u16string_view, Cols>, Rows>;

extern const TImageTable<4, 10> PenWidthImages;
extern const TImageTable<5, 9> NoteKindImages;
extern const TImageTable<5, 17> PenColorImages;
extern const TImageTable<5, 9> FigureImages;
extern const TImageTable<5, 8> ShapeImages;
extern const TImageTable<5, 3> EraserImages;
extern const TImageTable<4, 4> EraserSizeImages;
extern const TImageTable<5, 7> ZoomImages;
extern const TImageTable<5, 2> WinModeImages;
extern const TImageTable<5, 2> SelectImages;

// ---------------------------------------------------------------- routines

// TempPath := the user's private temporary folder, ending in a separator;
// false when there is none to be had.
bool InitTempPath();

// Recreates the three work folders below TempPath and sets WorkArea, SaveArea
// and CacheArea. Throws std::runtime_error with "Cannot Create Work Area!" or
// "Cannot Create Cache Area!" when a folder cannot be made.
void CreateWorkAreas();

// Deletes the folder with everything in it (one trailing separator is
// ignored); false on any failure.
bool DeleteFolder(std::u16string_view folder);

// The name of the running system in the terms the board's features ask for.
// Touch registration and the endpoint volume are meant for "Win7" and later,
// so this system answers "Win7".
std::u16string GetWindowsVersionName();

// Resets every global of this unit to its start value (tests start clean).
void ResetGlobals();

}  // namespace veltra
