#include "board/uSettings.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "shared/uTrace.h"

#include <QString>

namespace veltra {

using platform::TIniFile;

namespace {

// The settings folder's own paths as texts. Not .u16string(), which throws
// on a folder name that is not UTF-8.
std::u16string Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

// Whether a text of the file can become a file or folder name: a lone
// surrogate has no form on disk (making a path of it throws), and a NUL would
// end the name early and name another file.
bool IsNameText(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\0') return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// A value that names a file or folder; one that cannot is refused for the
// default, and the trace says which.
std::u16string ReadName(const TIniFile& ini, std::u16string_view section, std::u16string_view key,
                        std::u16string_view defaultValue) {
  std::u16string value = ini.ReadString(section, key, defaultValue);
  if (IsNameText(value)) return value;
  WriteTrace(u"LoadConfig: [" + std::u16string(section) + u"] " + std::u16string(key) +
             u" cannot name a file or folder; the default is taken");
  return std::u16string(defaultValue);
}

int InRange(int value, int low, int high, int fallback) { return value >= low && value <= high ? value : fallback; }

constexpr std::u16string_view kDefaultVideoProfile = u"Profile 320x240 300K.prx";
constexpr std::u16string_view kDefaultAudioProfile = u"Profile 32K Stereo.prx";

void MakeFolder(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::create_directory(p, ec);  // failures are silent: reading then gives the defaults
}

// The tool position stored at exit is an ordinal; with the remember option
// only its low byte counts.
int ValidToolPos(int stored, bool remember) {
  const int v = remember ? (stored & 0xFF) : stored;
  return v >= 0 && v <= static_cast<int>(TToolPosition::fpMulti) ? stored : 5;
}

// A profile is read from the profile folders beside the program by its
// name: only a plain file name may come from the file, never a path that
// leads elsewhere.
bool IsPlainProfileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"/\\:") == std::u16string_view::npos;
}

}  // namespace

std::filesystem::path SettingsFolder() { return platform::DocumentsFolder() / "Veltra"; }

void LoadConfig(const std::filesystem::path& folder, int primaryScreenWidth, TInfo& info,
                std::vector<std::u16string>& galleryList) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  MakeFolder(folder / "Veltra Prj");
  MakeFolder(folder / "Veltra Contents");

  TIniFile ini(folder / "Config.ini");
  info.FloatingX = ini.ReadInteger(u"Position", u"FloatingX", primaryScreenWidth - 239);
  info.FloatingY = ini.ReadInteger(u"Position", u"FloatingY", 27);
  info.UseDual = ini.ReadBool(u"Position", u"UseDual", false);

  info.UserGallery = ReadName(ini, u"Gallery", u"User", u"");
  galleryList.clear();
  std::u16string_view rest = info.UserGallery;
  while (true) {
    const auto cut = rest.find(u';');
    std::u16string_view part = rest.substr(0, cut);
    while (!part.empty() && part.front() <= u' ') part.remove_prefix(1);
    if (!part.empty()) galleryList.emplace_back(part);
    if (cut == std::u16string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  info.DocFolder = ReadName(ini, u"Folder", u"DocFolder", Str(folder / "Veltra Prj"));
  info.SaveNote = ReadName(ini, u"Folder", u"SaveNote", Str(folder / "Saved Notes"));

  info.RecFolder = ReadName(ini, u"Record", u"Folder", Str(folder / "Veltra Contents"));
  info.AskRecName = ini.ReadBool(u"Record", u"Nameing", false);
  info.RecName = ReadName(ini, u"Record", u"Name", u"");
  info.ContentsType = InRange(ini.ReadInteger(u"Record", u"ContentsType", 3), 0, 3, 3);
  info.VideoDevice = ini.ReadInteger(u"Record", u"VideoDevice", 0);
  info.InputType = ini.ReadInteger(u"Record", u"InputType", 0);
  info.VideoProfile = ReadName(ini, u"Record", u"VideoProfile", kDefaultVideoProfile);
  if (!IsPlainProfileName(info.VideoProfile)) info.VideoProfile = kDefaultVideoProfile;
  info.AudioDevice = ini.ReadInteger(u"Record", u"AudioDevice", 0);
  info.AudioProfile = ReadName(ini, u"Record", u"AudioProfile", kDefaultAudioProfile);
  // An empty audio profile stays empty: the recording then uses the
  // default sound format.
  if (!info.AudioProfile.empty() && !IsPlainProfileName(info.AudioProfile)) info.AudioProfile = kDefaultAudioProfile;
  info.VideoPos = InRange(ini.ReadInteger(u"Record", u"VideoPos", 3), 0, 3, 3);
  info.UseDVAudio = ini.ReadBool(u"Record", u"UseDVAudio", false);

  info.NoteColor = InRange(ini.ReadInteger(u"Note", u"Color", kDefaultNoteColor), 0, kColorCount - 1, kDefaultNoteColor);
  info.LogoFile = ReadName(ini, u"Note", u"LogoFile", u"");
  info.LogoPos = InRange(ini.ReadInteger(u"Note", u"LogoPos", 9), 1, 9, 9);
  info.LogoTrans = InRange(ini.ReadInteger(u"Note", u"LogoTrans", 255), 0, 255, 255);
  info.BGFile = ReadName(ini, u"Note", u"BGFile", u"");
  info.BGTrans = InRange(ini.ReadInteger(u"Note", u"BGTrans", 255), 0, 255, 255);

  info.PenColor = InRange(ini.ReadInteger(u"Pen", u"Color", kDefaultPenColor), 0, kColorCount - 1, kDefaultPenColor);
  // Widths and the eraser size reach the drawing arithmetic and the 16-bit
  // record fields: only what the settings dialog and the eraser buttons
  // offer is taken.
  info.PenWidth = InRange(ini.ReadInteger(u"Pen", u"Width", 1), kMinPenWidth, kMaxPenWidth, 1);
  info.FPenWidth1 = InRange(ini.ReadInteger(u"Pen", u"FPenWidth1", 1), kMinPenWidth, kMaxPenWidth, 1);
  info.FPenWidth2 = InRange(ini.ReadInteger(u"Pen", u"FPenWidth2", 3), kMinPenWidth, kMaxPenWidth, 3);
  info.FPenWidth3 = InRange(ini.ReadInteger(u"Pen", u"FPenWidth3", 7), kMinPenWidth, kMaxPenWidth, 7);
  info.FPenWidth4 = InRange(ini.ReadInteger(u"Pen", u"FPenWidth4", 10), kMinPenWidth, kMaxPenWidth, 10);
  const int eraser = ini.ReadInteger(u"Pen", u"EraserSize", 30);
  info.EraserSize = eraser == 10 || eraser == 20 || eraser == 30 ? eraser : 30;
  info.MultiInputMode = ini.ReadBool(u"Pen", u"MultiInputMode", true);

  info.ConfirmAllEraser = ini.ReadBool(u"Option", u"Eraser", true);
  info.ConfirmRec = ini.ReadBool(u"Option", u"Record", true);
  info.UsePenOnlyDrawing = ini.ReadBool(u"Option", u"UsePenOnlyDrawing", false);
  info.ShowCursor = ini.ReadBool(u"Option", u"ShowCursor", true);
  info.ToolPos = ini.ReadInteger(u"Option", u"ToolPos", 5);
  info.RememberToolPos = ini.ReadBool(u"Option", u"RememberToolPos", true);
  info.ToolPos = ValidToolPos(info.ToolPos, info.RememberToolPos);
  info.ShowImportMsg = ini.ReadBool(u"Option", u"ShowImportMsg", true);
  info.MultiPen = ini.ReadBool(u"Option", u"MultiPen", true);
  info.Language = ini.ReadInteger(u"Option", u"Language", 0);

  info.ServerIP = ini.ReadString(u"Upload", u"ServerIP", u"");
  info.ServerPort = ini.ReadInteger(u"Upload", u"ServerPort", 0);
  info.SaveID = ini.ReadBool(u"Upload", u"SaveID", false);
  info.SavedID = ini.ReadString(u"Upload", u"SavedID", u"");

  info.UseDefaultUpdateServer = ini.ReadBool(u"UpdateServer", u"UseDefaultServer", true);
  info.UpdateServerIndex = ini.ReadInteger(u"UpdateServer", u"ServerIndex", 0);

  info.GestureMode = ini.ReadBool(u"Option", u"GestureMode", false);
}

bool SaveConfig(const std::filesystem::path& folder, TInfo& info, int currPenWidth,
                const std::vector<std::u16string>& galleryList, TToolPosition singleUserToolPos,
                const TLiveSettings& live) {
  TIniFile ini(folder / "Config.ini");
  info.FloatingX = live.FloatingX;
  info.FloatingY = live.FloatingY;
  ini.WriteInteger(u"Position", u"FloatingX", info.FloatingX);
  ini.WriteInteger(u"Position", u"FloatingY", info.FloatingY);
  ini.WriteBool(u"Position", u"UseDual", info.UseDual);

  std::u16string gallery;
  for (const auto& entry : galleryList) {
    if (!gallery.empty()) gallery += u';';
    gallery += entry;
  }
  info.UserGallery = gallery;
  ini.WriteString(u"Gallery", u"User", gallery);

  ini.WriteString(u"Folder", u"DocFolder", info.DocFolder);
  ini.WriteString(u"Folder", u"SaveNote", info.SaveNote);

  ini.WriteString(u"Record", u"Folder", info.RecFolder);
  ini.WriteBool(u"Record", u"Nameing", info.AskRecName);
  ini.WriteString(u"Record", u"Name", info.RecName);
  ini.WriteInteger(u"Record", u"ContentsType", info.ContentsType);
  ini.WriteInteger(u"Record", u"VideoDevice", info.VideoDevice);
  ini.WriteInteger(u"Record", u"InputType", info.InputType);
  ini.WriteString(u"Record", u"VideoProfile", info.VideoProfile);
  ini.WriteInteger(u"Record", u"AudioDevice", info.AudioDevice);
  ini.WriteString(u"Record", u"AudioProfile", info.AudioProfile);
  ini.WriteInteger(u"Record", u"VideoPos", info.VideoPos);
  ini.WriteBool(u"Record", u"UseDVAudio", info.UseDVAudio);

  ini.WriteInteger(u"Spot", u"Color", info.SpotColor);
  ini.WriteInteger(u"Spot", u"Trans", info.SpotTrans);
  ini.WriteInteger(u"Spot", u"Size", info.SpotSize);
  ini.WriteInteger(u"Warp", u"Color", info.WarpColor);
  ini.WriteInteger(u"Warp", u"Trans", info.WarpTrans);

  ini.WriteInteger(u"Note", u"Color", info.NoteColor);
  ini.WriteString(u"Note", u"LogoFile", info.LogoFile);
  ini.WriteInteger(u"Note", u"LogoPos", info.LogoPos);
  ini.WriteInteger(u"Note", u"LogoTrans", info.LogoTrans);
  ini.WriteString(u"Note", u"BGFile", info.BGFile);
  ini.WriteInteger(u"Note", u"BGTrans", info.BGTrans);

  ini.WriteInteger(u"Pen", u"Color", info.PenColor);
  info.PenWidth = currPenWidth;
  ini.WriteInteger(u"Pen", u"Width", info.PenWidth);
  ini.WriteInteger(u"Pen", u"FPenWidth1", info.FPenWidth1);
  ini.WriteInteger(u"Pen", u"FPenWidth2", info.FPenWidth2);
  ini.WriteInteger(u"Pen", u"FPenWidth3", info.FPenWidth3);
  ini.WriteInteger(u"Pen", u"FPenWidth4", info.FPenWidth4);
  ini.WriteInteger(u"Pen", u"EraserSize", info.EraserSize);
  ini.WriteBool(u"Pen", u"MultiInputMode", info.MultiInputMode);

  ini.WriteBool(u"Option", u"Eraser", info.ConfirmAllEraser);
  ini.WriteBool(u"Option", u"Record", info.ConfirmRec);
  ini.WriteBool(u"Option", u"UsePenOnlyDrawing", info.UsePenOnlyDrawing);
  ini.WriteBool(u"Option", u"ShowCursor", info.ShowCursor);
  ini.WriteBool(u"Option", u"RememberToolPos", info.RememberToolPos);
  if (info.RememberToolPos) {
    const TToolPosition stored =
        live.ToolPosition == TToolPosition::fpMulti ? singleUserToolPos : live.ToolPosition;
    info.ToolPos = static_cast<int>(stored);
    ini.WriteInteger(u"Option", u"ToolPos", info.ToolPos);
  } else if (live.ChosenToolPos >= 1 && live.ChosenToolPos <= 5) {
    // Not remembered as the bar moves, but chosen: the bar starts there.
    ini.WriteInteger(u"Option", u"ToolPos", live.ChosenToolPos);
  }
  ini.WriteBool(u"Option", u"ShowImportMsg", info.ShowImportMsg);
  ini.WriteBool(u"Option", u"MultiPen", info.MultiPen);
  ini.WriteInteger(u"Option", u"Language", info.Language);

  ini.WriteString(u"Upload", u"ServerIP", info.ServerIP);
  ini.WriteInteger(u"Upload", u"ServerPort", info.ServerPort);
  ini.WriteBool(u"Upload", u"SaveID", info.SaveID);
  ini.WriteString(u"Upload", u"SavedID", info.SavedID);

  ini.WriteBool(u"UpdateServer", u"UseDefaultServer", info.UseDefaultUpdateServer);
  ini.WriteInteger(u"UpdateServer", u"ServerIndex", info.UpdateServerIndex);

  info.GestureMode = live.GestureChecked;
  ini.WriteBool(u"Option", u"GestureMode", info.GestureMode);
  return ini.UpdateFile();
}

bool UploadServerSet(const TInfo& info) {
  return !info.ServerIP.empty() && info.ServerPort > 0 && info.ServerPort <= 65535;
}

void ValidateDeviceIndices(TInfo& info, std::size_t videoDevices, std::size_t audioDevices) {
  // With no device of a kind plugged in, the stored choice stays for the day
  // the device is back; only a choice that no present device matches falls
  // back to the first one.
  auto check = [](int& index, std::size_t count) {
    if (index < -1) index = 0;
    else if (count > 0 && index >= 0 && static_cast<std::size_t>(index) >= count) index = 0;
  };
  check(info.VideoDevice, videoDevices);
  check(info.AudioDevice, audioDevices);
}

}  // namespace veltra
