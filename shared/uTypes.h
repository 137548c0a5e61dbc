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

#include "platform/Colors.h"
#include "platform/Messages.h"
#include "platform/GPTypes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDateTime;
class QImage;
class QLabel;

namespace veltra::platform {
class TBitmap32;
class TEndpointVolume;
}

namespace veltra {

class TVideoCap;  // board/uVideoCap.h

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
extern TToolPosition SingleUserToolPos;
// Volume controls of the default speaker and microphone, kept by
// GetSpeakerVolume and GetMicVolume for the settings dialog's sliders; null
// when there is no sound server or no such device (the sliders stay disabled).
extern std::unique_ptr<platform::TEndpointVolume> SpeakerEndpointVolume;
extern std::unique_ptr<platform::TEndpointVolume> MicEndpointVolume;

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
// Each user's tool in the multi-user mode (user 1 at index 0).
enum class TEventKind : std::uint8_t;  // shared/uEvent_43.h
extern std::array<TEventKind, 4> UserEventKinds;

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
// ignored; links inside are removed, never followed); false on any failure.
// Only folders below our private temporary folder (TempPath, or the private
// temporary folder when TempPath is not set yet) or at or below a folder the
// user chose (AllowFolderDeletion) are deleted; an empty or relative path,
// the root, the home folder and everything else are refused.
bool DeleteFolder(std::u16string_view folder);

// Registers a folder the user chose (a clip-art folder, a work folder) so
// that DeleteFolder may delete it and what lies below it. The root and the
// home folder are never accepted.
void AllowFolderDeletion(std::u16string_view folder);

// Deletes every file of the folder, leaving its sub-folders; errors are
// ignored. An empty or relative path, the root and the home folder are
// refused.
void DeleteFilesInFolder(std::u16string_view folder);

// The name of the running system in the terms the board's features ask for.
// Touch registration and the endpoint volume are meant for "Win7" and later,
// so this system answers "Win7" (id 14).
std::u16string GetWindowsVersionName();
int GetWindowsVersionId();

// Resets every global of this unit to its start value (tests start clean).
void ResetGlobals();

// ---- sizes, stamps, versions

// Fits W x H into MaxW x MaxH keeping the aspect ratio: unchanged when it
// fits, else scaled down (rounded half to even, in 64-bit arithmetic). An
// empty or negative input gives 0 x 0; a negative bound counts as 0.
void CalcFitSize(int W, int H, int MaxW, int MaxH, int& OutW, int& OutH);

// "YYMMDDHHNNSSZZZ": two-digit year, month, day, hour, minute, second and
// three-digit milliseconds, zero-padded (names of pages, notes, recordings).
std::u16string DateTimeToFileStamp(const QDateTime& time);

// The frame size of the video stream of a media profile (".prx"): Width and
// Height := right and bottom of its source rectangle. False, and the outputs
// untouched, when the file has no video stream or cannot be read.
bool GetProfileVideoSize(const std::filesystem::path& profileFile, int& Width, int& Height);

// "%d.%d.%d.%d" of the file's version; the program's own when fileName is
// empty. Our programs and libraries carry their version; any other file
// leaves Result empty.
void GetFileVersionStr(std::u16string_view fileName, std::u16string& Result);

// ---- installation

// The screen encoder is there when the library "Framegrab" beside the
// program loads, with the FFmpeg libraries it needs, and exports its four
// entries (StartEnc, EndEnc, PauseEnc, ResumeEnc).
bool IsMediaEncoderInstalled();
bool IsMediaEncoderInstalledIn(const std::filesystem::path& folder);
// The player is there when "VeltraPlayer" stands beside the board.
bool IsPlayerInstalled();
bool IsPlayerInstalledIn(const std::filesystem::path& folder);

// Loads the cursors "CR_DotPEN", "CR_Rotate", "CR_ERASER1", "CR_ERASER2" and
// "CR_ERASER3" into the application's cursor slots 1 to 5.
void LoadPenCursors();

// Loads the PNG resource of that name into the image control; false (and
// the control unchanged) when there is none.
bool LoadPngResourceToImage(QLabel* image, std::u16string_view resourceName);

// ---- colours and GDI+ values

// ARGB values for the drawing layer.
constexpr platform::TColor32 MakeColorARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return platform::MakeARGB(a, r, g, b);
}
constexpr platform::TColor32 MakeColorRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return platform::MakeARGB(255, r, g, b);
}
// The bytes of a Windows colour value.
constexpr std::uint8_t GetColorRed(TColor c) {
  return platform::GetRValue(c);
}
constexpr std::uint8_t GetColorGreen(TColor c) {
  return platform::GetGValue(c);
}
constexpr std::uint8_t GetColorBlue(TColor c) {
  return platform::GetBValue(c);
}

constexpr TGPPoint MakeGPPoint(int X, int Y) {
  return {X, Y};
}
constexpr TGPPointF MakeGPPointF(float X, float Y) {
  return {X, Y};
}
constexpr TGPRectF MakeGPRectF(float X, float Y, float Width, float Height) {
  return {X, Y, Width, Height};
}

// The index of the first image encoder whose MIME type equals the text
// (letter case ignored) and, in encoderId, the image format to write with
// ("bmp", "jpeg", "png", ...); -1 when none.
int FindImageEncoder(std::u16string_view mimeType, std::string& encoderId);

// Saves the picture as a JPEG file with the encoder's default quality.
[[nodiscard]] bool SaveBitmapAsJpeg(const platform::TBitmap32& bitmap, const std::filesystem::path& fileName);
[[nodiscard]] bool SaveBitmapAsJpeg(const QImage& bitmap, const std::filesystem::path& fileName);

// A pen colour that stands out on the screen: black on a mostly white
// screen, blue on red, red on blue, white on green or black.
TColor GetContrastPenColor();
// The same decision for a given picture of the screen; only points that lie
// on the picture are counted.
TColor ContrastPenColorOf(const QImage& screen);

// ---- angles of pointer movements

// The direction from P1 to P2 in whole degrees 0..359: 0 to the right, 90
// downwards (screen Y grows downwards).
int GetPointAngle(TPoint P1, TPoint P2);
constexpr bool IsAngleDown(int a) {
  return a >= 75 && a <= 105;
}
constexpr bool IsAngleUp(int a) {
  return a >= 255 && a <= 285;
}
constexpr bool IsAngleRight(int a) {
  return (a >= 345 && a <= 375) || a <= 15;
}
constexpr bool IsAngleLeft(int a) {
  return a >= 165 && a <= 195;
}
constexpr bool IsAngleUpLeft(int a) {
  return a >= 200 && a <= 250;
}
constexpr bool IsAngleDownLeft(int a) {
  return a >= 110 && a <= 160;
}
constexpr bool IsAngleDownRight(int a) {
  return a >= 20 && a <= 70;
}
constexpr bool IsAngleUpRight(int a) {
  return a >= 280 && a <= 340;
}

// ---- sound and media

// Master volume of the default speaker or microphone in percent (rounded);
// keeps the device's control in SpeakerEndpointVolume or MicEndpointVolume.
// 0, and the control null, when no sound server answers.
int GetSpeakerVolume();
int GetMicVolume();

// The duration in seconds of the recording in `folder`: "$Audio.wma" for kind
// 1, "$Video.wmv" for kind 2. The recording is written to the save folder, so
// callers pass the folder the file was actually saved in. 0 for other kinds
// and for a file that is missing or unreadable.
double GetRecordedMediaDuration(int kind, std::u16string_view folder);

// The selected camera and video profile must agree: a DV camera needs a
// profile whose name contains "DV", any other camera one without. On a
// mismatch the error is shown (Messages 166 or 167) and the result is False.
// isDVDevice answers whether the device of an index is a DV camera;
// showError shows the text (a message box with the error icon when empty).
bool CheckVideoProfile(const std::function<bool(int deviceIndex)>& isDVDevice,
                       const std::function<void(std::u16string_view text)>& showError = {});

// ---- processes and windows

struct TProcessItem {
  std::u16string ExeName;
  int ProcessId = 0;
};

// Adds every running process with its program name and id.
void GetProcessList(std::vector<TProcessItem>& list);
// True when a running process has that program name (letter case ignored).
// The on-screen keyboard's names ("osk.exe", "tabtip.exe" and its program)
// ask only about the keyboard this program started.
bool IsProcessRunning(std::u16string_view exeName);
// Ends the first process with that program name (trimmed, letter case
// ignored); false when there is none or it cannot be ended. The keyboard's
// names end only the keyboard this program started.
bool KillProcess(std::u16string_view exeName);

// The pointer-driver program's window (title "Omnel-Tool"); 0 when none.
platform::HWND FindOmnelToolWindow();

// True on a 64-bit build.
constexpr bool IsWindows64() {
  return sizeof(void*) == 8;
}

// The folder of the system's programs.
std::u16string GetSystemFolder();

// ---- console programs

constexpr int kConsoleProgramFailed = -1;
constexpr std::chrono::milliseconds kConsoleExitWait{5000};

// Runs the program with its arguments (no shell) and reads its output by
// lines. Mode 0: every line that is a whole integer sets Number (the last
// wins; a page count). Mode 1 (Ghostscript progress): the line beginning
// "Processing pages 1 through" sets Number to the total; a line beginning
// "Page" sends message 1159 (WM_USER+135) with lParam the page to wnd (when
// not 0). Lines that do not parse are ignored. Returns the exit code;
// kConsoleProgramFailed when the program outlived the wait after its output
// ended (it is then ended) or died by a signal. Throws std::system_error
// when the program cannot be started.
int RunConsoleProgram(platform::HWND wnd, const std::u16string& program,
                      const std::vector<std::u16string>& arguments, int& Number, int Mode,
                      std::chrono::milliseconds exitWait = kConsoleExitWait);

}  // namespace veltra
