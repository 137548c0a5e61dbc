// uLang of the player: the player's interface texts, read from the language
// file of a language id, and the font each player window takes for the
// language in use. Separate from the board's texts: the two programs number
// their texts differently.
//
// Texts are empty until loaded and when the file lacks them; only
// Lang(Messages, 107..125) have built-in English texts.
#pragma once

#include <QString>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shared/uLang.h"

class QWidget;

namespace veltra::player {

// One text the player reads: its section and numbered key, and the English
// text it has without a file (Messages 107..125 only).
using TPlayerText = TLangText;

// Every text, in the order the language file is read.
std::span<const TPlayerText> PlayerTexts();

// The player's language files live in a folder of their own below the
// program folder, since the board's files beside it use the same file names
// with other keys.
inline constexpr std::u16string_view kPlayerLanguageFolder = u"Language/Player";

// The file of a language id relative to the program folder
// ("Language/Player/ENU.lng"); ids without a file of their own read English.
std::u16string LanguageFileName(int languageId);

// The path of that file below the program folder, matched without regard to
// letter case; empty when it does not exist.
std::filesystem::path FindLanguageFile(int languageId, const std::filesystem::path& programFolder);

// Whether the settings may offer the language: English always, any other
// language only when its file lies below the program folder (the player
// would show English without it).
bool LanguageAvailable(int languageId, const std::filesystem::path& programFolder);

// Fills every text from the language file of the id below the program
// folder; a missing file or key gives an empty text (Messages 107..125 their
// English sentences).
void LoadLanguage(int languageId, const std::filesystem::path& programFolder);

// The text of (section, key) as loaded. A pair the player does not read is
// a programming error: empty.
const std::u16string& Lang(std::u16string_view section, int key);
QString QLang(std::u16string_view section, int key);

// The font of a language id for the player's windows.
TFormFont PlayerFormFontFor(int languageId);

// Gives the window the font (and, for Arabic and Farsi, the right-to-left
// reading order) of LanguageID.
void SetFormFont(QWidget* form);

}  // namespace veltra::player
