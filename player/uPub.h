// uPub: the player's shared state and small routines that every player unit
// uses: the work folders a contents file is unpacked into and its note
// pictures are cached in, the list "WorkFolder.dat" that lets the next start
// remove folders left behind, the system's version name (which picks the
// volume interface), media times as H:MM:SS, the descrambling of web-launch
// descriptor fields, the bookmark list, JPEG saving of note bitmaps and the
// display names of the interface languages.
//
// Everything belongs to the window thread, except that the note-thumbnail
// threads read WorkFolder and CacheFolder (set before such a thread starts;
// the opening stops the thread before it replaces them) and flip
// NoteListThreadBusy.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/uContentsHeader.h"

namespace veltra::platform {
class TBitmap32;
}

namespace veltra::player {

// ---------------------------------------------------------------- types

// The picture a bookmark keeps of its note (uBookmarkStorage).
struct TBookmarkPicture;

// One bookmark of the open contents.
struct TBookmark {
  std::u16string Name;
  double MediaPos = 0;        // seconds
  std::u16string MediaPosStr;  // the position as shown
  std::u16string NoteName;     // the note shown at that position
  // The note as it stood at that position; null for a bookmark kept
  // without one (stored by an older player).
  std::shared_ptr<const TBookmarkPicture> Picture{};
};

enum class TViewMode : std::uint8_t { vmNone, vmNormal, vmSwap, vmEntireVideo, vmEntireNote, vmOriginNoteSize };

struct TLanguageName {
  std::u16string_view Name;
  int Id;
};

// The interface languages in the order of the settings dialog's box.
inline constexpr std::array<TLanguageName, 25> LanguageNames = {{
    {u"한국어", 1042},    {u"English", 1033},  {u"日本語", 1041},   {u"français", 1036}, {u"Deutsch", 1031},
    {u"italiano", 1040}, {u"português", 1046}, {u"简体中文", 2052}, {u"español", 3082},  {u"русский", 1049},
    {u"dansk", 1030},    {u"Indonesia", 1057}, {u"български", 1026}, {u"polski", 1045},  {u"فارسی", 1065},
    {u"Lietuvos", 1063}, {u"Монгол", 1104},    {u"Việt", 1066},     {u"繁体中文", 1028}, {u"Svenska", 1053},
    {u"Norsk", 2068},    {u"Suomi", 1035},     {u"čeština", 1029},  {u"العربية", 1025},  {u"român", 1048},
}};

// ---------------------------------------------------------------- folders

// Strings that name folders end with a separator; empty until set.
extern std::u16string TempFolder;     // the user's private temporary folder
extern std::u16string WorkFolder;     // TempFolder + "$" + GUID text: the play folder of the open contents
extern std::u16string CacheFolder;    // TempFolder + "$tmp_VeltraPlayer4Cache": thumbnail pictures
extern std::u16string CacheFolder2;   // TempFolder + "$tmp_VeltraPlayer4Cache2": notes saved during replay
extern std::u16string AppDataFolder;  // the player's data folder ("WorkFolder.dat", "RecentFiles.dat")

// ---------------------------------------------------------------- state

// Which player reads the open contents (TContentsKind as a byte): 0 none
// or unsupported, 1 4.1.18/4.2, 2 4.1.17.10/.11, 3 4.3 and later 4.x.
extern std::uint8_t ContentsVersion;
// 1 a local contents file, 2 web-launched contents.
extern std::uint8_t OpenMode;
// The header of the open contents.
extern TContentsHeaderOld ContentsInfo;
// The path of the open contents (the descriptor's for a web launch); empty
// while an open runs and when nothing is open.
extern std::u16string ContentsFile;

extern std::vector<std::u16string> NoteFileList;   // note image file names in note order
extern std::vector<std::u16string> CacheNoteList;  // note pictures made by the thumbnail threads
extern std::vector<std::unique_ptr<TBookmark>> BookmarkList;

extern bool WasIdle, JumpInProgress, PausedByLayout, PausedBySwap, NoteReloadPending, Closing, Opening;
extern TViewMode PrevViewMode;

// The language id in use as chosen at start, before it is narrowed to a
// supported language; the fonts follow it.
extern int LanguageID;
extern std::atomic<bool> NoteListThreadBusy;

// Settings (Config.ini).
extern bool UsePlayPos;
extern int JumpTime, CtrlJumpTime, ShiftJumpTime;
extern bool UseShortKey, UseAutoUpdate, UseDefaultServer;
extern int ServerIndex;
extern int Language;

// A web-launched contents: its descriptor, title, media address, the
// lesson's address and the downloaded file's name in TempFolder.
extern std::u16string DescriptorFileName, WebTitle, WebMediaURL, WebContentsURL, WebContentsFileName;

// ---------------------------------------------------------------- routines

// TempFolder := the user's private temporary folder; false (and TempFolder
// empty) when there is none to be had.
bool InitTempPath();

// Replaces the play folder by a new, empty one under TempFolder, records it
// in "WorkFolder.dat" and recreates both cache folders. Throws
// std::runtime_error "Cannot Create Work Folder!" or "Cannot Create Cache
// Folder!" when a folder cannot be made, and the write error of the list
// when it cannot be written.
void CreateWorkFolder();

// Deletes the play folders listed in "WorkFolder.dat" and empties the list;
// never fails visibly. Only lines that name a play folder ("$" + GUID text)
// are acted on.
void DeleteOldWorkFolders();

// True for "$" followed by a GUID text in braces with upper-case digits, as
// CreateWorkFolder makes them.
[[nodiscard]] bool IsWorkFolderName(std::u16string_view name);

// The kind 0..13 and name of a Windows version, from what the version query
// reports; and of this system, which counts as the newest kind ("Vista":
// the endpoint volume, not the old mixer).
[[nodiscard]] std::uint8_t OSVersionKindOf(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor,
                                           std::uint32_t buildNumber, std::u16string_view servicePack);
[[nodiscard]] std::u16string_view OSVersionNameOf(std::uint8_t kind);
[[nodiscard]] std::uint8_t GetOSVersionKind();
[[nodiscard]] std::u16string GetOSVersionName();

// "H:MM:SS" of a media position; milliseconds are dropped, hours wrap at 24,
// positions before 0 (events recorded before the recording) show as 0:00:00.
[[nodiscard]] std::u16string MediaTimeToStr(double seconds);

// The bytes of a hexadecimal text, two digits a byte (a trailing odd digit
// is ignored); nothing when a pair is not hexadecimal.
[[nodiscard]] std::optional<std::string> HexToBytes(std::string_view hexText);

// The player's scrambler of descriptor fields, and its inverse: each byte is
// XORed with the high byte of a 16-bit key that moves on with every
// scrambled byte. Descrambling gives nothing for a text that is not
// hexadecimal.
[[nodiscard]] std::optional<std::string> DescrambleText(std::string_view hexText, std::uint16_t startKey);
[[nodiscard]] std::string ScrambleText(std::string_view bytes, std::uint16_t startKey);

void ClearBookmarkList();

// Saves the bitmap as a JPEG file; false when it cannot be written.
[[nodiscard]] bool SaveBitmap32ToJpeg(const platform::TBitmap32& bmp, const std::filesystem::path& fileName);

// Deletes every file directly in CacheFolder2.
void ClearCacheFolder2();

// Resets every global of this unit to its start value (tests start clean).
void ResetPlayerGlobals();

}  // namespace veltra::player
