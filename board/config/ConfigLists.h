// The lists the settings dialog offers that come from tables and files
// rather than from the board: the languages of the board, the recording
// profiles beside the program and the update servers of "ServerList.dat".
// Widget-free, so tests read them without a window.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

struct TConfigLanguage {
  const char* Caption;  // UTF-8, in the language itself
  int Id;               // Windows language id
};

// The entries of the dialog's language list, in its order.
inline constexpr std::array<TConfigLanguage, 25> kConfigLanguages = {{
    {"한국어", 1042},   {"English", 1033},   {"日本語", 1041},    {"français", 1036}, {"Deutsch", 1031},
    {"italiano", 1040}, {"português", 1046}, {"简体中文", 2052},  {"español", 3082},  {"русский", 1049},
    {"dansk", 1030},    {"Indonesia", 1057}, {"български", 1026}, {"polski", 1045},   {"فارسی", 1065},
    {"Lietuvos", 1063}, {"Монгол", 1104},    {"Việt", 1066},      {"繁体中文", 1028}, {"Svenska", 1053},
    {"Norsk", 2068},    {"Suomi", 1035},     {"čeština", 1029},   {"العربية", 1025},  {"român", 1048},
}};

// The entry of a language id, or -1 when the list has none for it.
[[nodiscard]] int ConfigLanguageIndex(int id);

// The ".prx" file names (no folder) in the folder, sorted by name; none
// when the folder is missing.
[[nodiscard]] std::vector<std::u16string> ListProfiles(const std::filesystem::path& folder);

// Where a stored profile name stands in the list: its index (letter case
// counts), 0 for an empty name, -1 when the list lacks it.
[[nodiscard]] int ProfileIndex(const std::vector<std::u16string>& profiles, std::u16string_view profile);

// The names the update servers are shown by: the second ";"-separated
// field of each line of "ServerList.dat". The file comes from a server, so
// a line without a second field (a blank last line) is skipped; a missing
// file gives no entries.
[[nodiscard]] std::vector<std::u16string> ReadServerList(const std::filesystem::path& file);

}  // namespace veltra
