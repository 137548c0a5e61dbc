// The player's settings file: the nine settings of uPub read from
// "Config.ini" in the player's folder under the user's documents folder when
// the main window is created, and written back when it closes. (The settings
// dialog that edits them joins this unit.)
#pragma once

#include <filesystem>

namespace veltra::player {

// The player's settings folder: documents folder + "VeltraPlayer".
std::filesystem::path PlayerSettingsFolder();

// Creates the folder when missing, then reads the settings with
// their defaults.
void LoadPlayerConfig(const std::filesystem::path& settingsFolder);
// Writes the settings; false when the file cannot be written.
[[nodiscard]] bool SavePlayerConfig(const std::filesystem::path& settingsFolder);

}  // namespace veltra::player
