// The board's settings file: Config.ini in the folder "Veltra" of the user's
// documents folder, read into AppInfo when the board window is made and
// written back from it when the board closes. Keys, defaults and order are
// the file format that users' settings files already have.
#pragma once

#include "shared/uTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veltra {

// The pen widths the settings dialog offers; the file's are taken only in
// this range.
constexpr int kMinPenWidth = 1;
constexpr int kMaxPenWidth = 10;

// What the writer takes from the live board besides the record.
struct TLiveSettings {
  int FloatingX = 0;  // current position of the floating tool window
  int FloatingY = 0;
  TToolPosition ToolPosition = TToolPosition::fpFloating;  // the board's current tool position
  bool GestureChecked = false;                             // the board's gesture menu item
  // The position the teacher set in the settings dialog with the remember
  // box unticked (1 bottom .. 5 floating): the bar starts there from then
  // on. 0: none set in this run, the stored position stays.
  int ChosenToolPos = 0;
};

// <documents>/Veltra
std::filesystem::path SettingsFolder();

// Creates the settings folder and its "Veltra Prj" and "Veltra Contents"
// sub-folders when missing, then reads Config.ini into `info` and
// `galleryList` (all defaults when the file is missing; nothing is written).
// Values out of their range fall back to their defaults.
void LoadConfig(const std::filesystem::path& settingsFolder, int primaryScreenWidth, TInfo& info,
                std::vector<std::u16string>& galleryList);

// Writes the settings back; false when the file cannot be written (the old
// file, if any, is then left as it was).
[[nodiscard]] bool SaveConfig(const std::filesystem::path& settingsFolder, TInfo& info, int currPenWidth,
                              const std::vector<std::u16string>& galleryList, TToolPosition singleUserToolPos,
                              const TLiveSettings& live);

// Whether Config.ini names a contents server the upload can reach: an
// address and a port from 1 to 65535. No window edits them, so without
// them the upload could only fail.
[[nodiscard]] bool UploadServerSet(const TInfo& info);

// Device indices are checked once the device lists are known: an index past
// the list (a hand-edited file, a device unplugged) falls back to 0; -1 (no
// device chosen) stays.
void ValidateDeviceIndices(TInfo& info, std::size_t videoDevices, std::size_t audioDevices);

}  // namespace veltra
