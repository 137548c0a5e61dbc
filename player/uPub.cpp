/*
 * Holds the player's program-wide state and the helpers that work on it. The folder part keeps one
 * play folder and two cache folders below a private temporary folder: InitTempPath sets that base,
 * CreateWorkFolder builds on it and notes each play folder in a list under AppDataFolder, and
 * DeleteOldWorkFolders reads the list back to remove leftovers. AppDataFolder is only read and
 * cleared here, so it has to be set before either of them runs. The rest turns versions and times
 * into text, scrambles descriptor text, and puts the state back to its starting values.
 */
#include "player/uPub.h"

#include "platform/Bitmap32.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "shared/uTypes.h"

#include <QUuid>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace veltra::player {

// The four temporary paths are stored with a closing "/", so a name can be appended directly. An
// empty TempFolder means there is no private temporary folder to work in.
std::u16string TempFolder;
std::u16string WorkFolder;
std::u16string CacheFolder;
std::u16string CacheFolder2;
std::u16string AppDataFolder;

std::uint8_t ContentsVersion = 0;
std::uint8_t OpenMode = 0;
TContentsHeaderOld ContentsInfo;
std::u16string ContentsFile;

std::vector<std::u16string> NoteFileList;
std::vector<std::u16string> CacheNoteList;
// The list owns its bookmarks: clearing it or erasing an entry destroys them, and plain pointers
// to them dangle.
std::vector<std::unique_ptr<TBookmark>> BookmarkList;

bool WasIdle = false, JumpInProgress = false, PausedByLayout = false, PausedBySwap = false,
     NoteReloadPending = false, Closing = false, Opening = false;
TViewMode PrevViewMode = TViewMode::vmNone;

int LanguageID = 0;
std::atomic<bool> NoteListThreadBusy{false};

// ResetPlayerGlobals repeats these defaults, so a changed value has to be changed there too.
bool UsePlayPos = true;
int JumpTime = 10, CtrlJumpTime = 60, ShiftJumpTime = 300;
bool UseShortKey = true, UseAutoUpdate = true, UseDefaultServer = true;
int ServerIndex = 0;
int Language = 0;

std::u16string DescriptorFileName, WebTitle, WebMediaURL, WebContentsURL, WebContentsFileName;

namespace {

constexpr std::u16string_view kCacheName = u"$tmp_VeltraPlayer4Cache";
constexpr std::u16string_view kCache2Name = u"$tmp_VeltraPlayer4Cache2";
constexpr std::string_view kWorkFolderList = "WorkFolder.dat";

std::filesystem::path PathOf(std::u16string_view folder) { return std::filesystem::path(std::u16string(folder)); }

std::u16string WithSeparator(const std::filesystem::path& folder) {
  std::u16string s = folder.u16string();
  if (s.empty() || s.back() != u'/') s.push_back(u'/');
  return s;
}

// The lines of a list file in the system's 8-bit code page; an empty list
// when it does not exist.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so the CR that WriteLines puts before each LF is still
    // there and is cut off here. Without this a stored folder name would be 40 characters long and
    // IsWorkFolderName would refuse it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Replaces the file atomically with the lines, each ended by CR LF; throws
// std::runtime_error when it cannot be written.
void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  // The temporary file lies beside the target, so the rename stays within one file system and
  // readers see either the old list or the new one.
  const auto temporary = std::filesystem::path(file).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test brings out errors of the buffered write, such as a full disk, while
    // the old file is still untouched. The enclosing block then closes the stream before the
    // rename.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      throw std::runtime_error("Cannot write " + file.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("Cannot write " + file.string());
  }
}

bool FolderExists(std::u16string_view folder) {
  std::error_code ec;
  // symlink_status does not follow a link named without a closing "/", so DeleteOldWorkFolders
  // does not take a link for a folder. A failed query counts as no folder.
  return !folder.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(PathOf(folder), ec));
}

void RecreateCache(std::u16string_view name, std::u16string& target) {
  const std::filesystem::path base = PathOf(TempFolder);
  if (!platform::RecreateFolderIn(base, platform::Utf16ToUtf8(name)))
    throw std::runtime_error("Cannot Create Cache Folder!");
  // The target is set only after the folder was made; when that fails it keeps its former value.
  target = WithSeparator(base / std::filesystem::path(std::u16string(name)));
}

}  // namespace

bool InitTempPath() {
  const auto folder = platform::PrivateTempFolder();
  if (!folder) {
    TempFolder.clear();
    return false;
  }
  TempFolder = WithSeparator(*folder);
  return true;
}

bool IsWorkFolderName(std::u16string_view name) {
  // "$" + "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  if (name.size() != 39 || name[0] != u'$' || name[1] != u'{' || name[38] != u'}') return false;
  // Positions 2 to 37 hold the 36 characters between the braces, in groups of 8, 4, 4, 4 and 12,
  // which puts the dashes at 10, 15, 20 and 25. Lower-case digits are refused, because
  // CreateWorkFolder writes the name in upper case.
  for (std::size_t i = 2; i < 38; ++i) {
    const char16_t c = name[i];
    const bool dash = i == 10 || i == 15 || i == 20 || i == 25;
    if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

void CreateWorkFolder() {
  // 1. The previous play folder goes first.
  if (FolderExists(WorkFolder)) DeleteFolder(WorkFolder);
  // 2.-4. Only ever below the private temporary folder: another user cannot
  // plant a folder or link there.
  if (TempFolder.empty() || !platform::IsPrivateFolder(PathOf(TempFolder)))
    throw std::runtime_error("Cannot Create Work Folder!");
  const std::u16string name =
      u"$" + QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdU16String();
  const std::filesystem::path folder = PathOf(TempFolder) / std::filesystem::path(name);
  std::error_code ec;
  // create_directory returns false without an error when the folder is already there, so a folder
  // that this call did not make is refused as well.
  if (!std::filesystem::create_directory(folder, ec) || ec) throw std::runtime_error("Cannot Create Work Folder!");
  // Set before the list is written: if a later step throws, the next call still finds this folder
  // and deletes it.
  WorkFolder = WithSeparator(folder);
  // 5. The list remembers the folder so that the next start removes it when
  // this run cannot.
  const auto list = PathOf(AppDataFolder) / kWorkFolderList;
  // The new name is added to the lines already there, so folders of earlier runs stay listed until
  // DeleteOldWorkFolders has dealt with them.
  auto lines = ReadLines(list);
  lines.push_back(platform::ToCodePage(name, platform::ActiveCodePage()));
  WriteLines(list, lines);
  // 6.-7.
  RecreateCache(kCacheName, CacheFolder);
  RecreateCache(kCache2Name, CacheFolder2);
}

void DeleteOldWorkFolders() {
  const auto list = PathOf(AppDataFolder) / kWorkFolderList;
  std::error_code ec;
  // Without the test for an empty AppDataFolder the list would be looked for in the current
  // directory.
  if (AppDataFolder.empty() || !std::filesystem::is_regular_file(list, ec)) return;
  const auto lines = ReadLines(list);
  InitTempPath();
  // The lines are outside input: only names of the form CreateWorkFolder
  // writes are taken, so a planted line cannot name any other folder.
  for (const auto& line : lines) {
    const std::u16string name = platform::FromCodePage(line, platform::ActiveCodePage());
    if (TempFolder.empty() || !IsWorkFolderName(name)) continue;
    const std::u16string folder = TempFolder + name;
    if (FolderExists(folder)) DeleteFolder(folder);
  }
  try {
    WriteLines(list, {});
  } catch (const std::exception&) {
    // Nothing to report: the next start tries again.
  }
}

// The result is an index into the names of OSVersionNameOf, so the numbers here and the order
// there must change together. For example, platform 2 with version 5.1 gives 12, "Windows XP",
// while 5.2 falls to 8, "Windows NT".
std::uint8_t OSVersionKindOf(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor,
                             std::uint32_t buildNumber, std::u16string_view servicePack) {
  // The letter stands at the second place of the text as the system fills
  // it (" B", " A"); spaces around it do not count.
  auto secondTrimmed = [&] { return servicePack.size() >= 2 ? servicePack[1] : u'\0'; };
  switch (platformId) {
    case 0:
      return 1;
    case 1:
      if (minor == 0) return secondTrimmed() == u'B' ? 4 : 3;
      if (minor == 10) return secondTrimmed() == u'A' ? 6 : 5;
      if (minor == 90) return buildNumber == 0x045A0BB8u ? 7 : 0;
      return 2;
    case 2:
      if (major == 3) return 9;
      if (major == 4) return 10;
      if (major == 5) return minor == 0 ? 11 : minor == 1 ? 12 : 8;
      if (major == 6) return 13;
      return 0;
    default:
      return 0;
  }
}

std::u16string_view OSVersionNameOf(std::uint8_t kind) {
  static constexpr std::u16string_view kNames[] = {
      u"Unknown",    u"Windows 3.1",    u"Windows 9x",     u"Windows 95",   u"Windows 95 OSR 2",
      u"Windows 98", u"Windows 98 SE",  u"Windows Me",     u"Windows NT",   u"Windows NT 3.5",
      u"Windows NT 4", u"Windows 2000", u"Windows XP",     u"Vista"};
  return kind < std::size(kNames) ? kNames[kind] : kNames[0];
}

// The fixed arguments take the branch for major version 6, so the kind is 13 whatever system runs
// the player.
std::uint8_t GetOSVersionKind() {
  // This system offers the endpoint volume of the newer systems.
  return OSVersionKindOf(2, 6, 1, 7601, u"");
}

std::u16string GetOSVersionName() { return std::u16string(OSVersionNameOf(GetOSVersionKind())); }

std::u16string MediaTimeToStr(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 like a negative
  // time.
  if (!(seconds > 0)) seconds = 0;
  // 100-nanosecond units, rounded half to even, then whole milliseconds.
  const double units = std::nearbyint(seconds * 10'000'000.0);
  // The limit keeps the cast within 64 bits for huge or infinite times. Fractions of a second are
  // dropped and the hours wrap at 24: 3725.9 s gives "1:02:05", and 90000 s gives "1:00:00".
  const std::int64_t ms = units >= 9.2e18 ? INT64_MAX / 10'000 : static_cast<std::int64_t>(units) / 10'000;
  const std::int64_t hours = (ms / 3'600'000) % 24;
  const std::int64_t minutes = (ms / 60'000) % 60;
  const std::int64_t secs = (ms / 1000) % 60;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(secs));
  return platform::Utf8ToUtf16(text);
}

std::optional<std::string> HexToBytes(std::string_view hexText) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hexText.size() / 2);
  // Digits are taken in pairs, and a single one left at the end is not looked at: "4A7" gives the
  // one byte 0x4A. Empty text gives an empty string, not nullopt.
  for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
    const int hi = digit(hexText[i]), lo = digit(hexText[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

namespace {

// The scrambler's fixed constants; whatever writes descriptors uses the same.
constexpr std::uint16_t kScrambleMul = 0xC6A5;
constexpr std::uint16_t kScrambleAdd = 0x3B1F;

std::uint16_t NextKey(std::uint16_t key, std::uint8_t scrambled) {
  // The cast comes before the multiplication because the product can exceed a signed 32-bit int.
  // The largest case, 65790 * 50853 + 15135, still fits in 32 unsigned bits, and the mask keeps
  // the low 16.
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(key + scrambled) * kScrambleMul + kScrambleAdd) &
                                    0xFFFF);
}

}  // namespace

std::optional<std::string> DescrambleText(std::string_view hexText, std::uint16_t startKey) {
  auto bytes = HexToBytes(hexText);
  if (!bytes) return std::nullopt;
  std::uint16_t key = startKey;
  for (char& c : *bytes) {
    // The scrambled byte is saved before it is overwritten, since NextKey needs it. ScrambleText
    // feeds the same scrambled value, so both sides run through the same keys.
    const auto b = static_cast<std::uint8_t>(c);
    c = static_cast<char>(b ^ (key >> 8));
    key = NextKey(key, b);
  }
  return bytes;
}

std::string ScrambleText(std::string_view bytes, std::uint16_t startKey) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  std::uint16_t key = startKey;
  for (char c : bytes) {
    // Only the key's high byte is mixed in. With start key 0x1234, "AA" becomes "53D7": 0x41 ^
    // 0x12 is 0x53, the next key is 0x9622, and 0x41 ^ 0x96 is 0xD7.
    const auto s = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
    hex.push_back(kHex[s >> 4]);
    hex.push_back(kHex[s & 15]);
    key = NextKey(key, s);
  }
  return hex;
}

void ClearBookmarkList() { BookmarkList.clear(); }

bool SaveBitmap32ToJpeg(const platform::TBitmap32& bmp, const std::filesystem::path& fileName) {
  return SaveBitmapAsJpeg(bmp, fileName);
}

void ClearCacheFolder2() {
  // Does nothing until CreateWorkFolder has set the path, so it may be called at any time.
  if (FolderExists(CacheFolder2)) DeleteFilesInFolder(CacheFolder2);
}

// Only the variables are reset; nothing on disk is removed. With WorkFolder forgotten,
// CreateWorkFolder no longer deletes that play folder, which is then left to the list and
// DeleteOldWorkFolders. A new global of this file needs its line here.
void ResetPlayerGlobals() {
  TempFolder.clear();
  WorkFolder.clear();
  CacheFolder.clear();
  CacheFolder2.clear();
  AppDataFolder.clear();
  ContentsVersion = 0;
  OpenMode = 0;
  ContentsInfo = TContentsHeaderOld{};
  ContentsFile.clear();
  NoteFileList.clear();
  CacheNoteList.clear();
  BookmarkList.clear();
  WasIdle = JumpInProgress = PausedByLayout = PausedBySwap = NoteReloadPending = Closing = Opening = false;
  PrevViewMode = TViewMode::vmNone;
  LanguageID = 0;
  NoteListThreadBusy = false;
  UsePlayPos = true;
  JumpTime = 10;
  CtrlJumpTime = 60;
  ShiftJumpTime = 300;
  UseShortKey = UseAutoUpdate = UseDefaultServer = true;
  ServerIndex = 0;
  Language = 0;
  DescriptorFileName.clear();
  WebTitle.clear();
  WebMediaURL.clear();
  WebContentsURL.clear();
  WebContentsFileName.clear();
}

}  // namespace veltra::player
