// uLang: every text the board shows, each with its built-in English default,
// filled once at start from the language file of the chosen language, and
// the font each form takes for that language.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/LanguageFiles.h"

class QWidget;

namespace veltra {

// Every text of the board (TLangText: its section and numbered key in the
// language file and its English default, exactly as the program has always
// shown it), in the order the language file is read.
std::span<const TLangText> LanguageTexts();

// The file of a language id, relative to the program folder
// ("Language/ENU.lng").
std::u16string LanguageFileName(int languageId);

// The language file of the id below the program folder, matched without
// regard to letter case; empty when it is not there.
std::filesystem::path FindLanguageFile(int languageId, const std::filesystem::path& programFolder);

// Whether a language can be offered to the user: English always (its texts
// are built in), any other language only when its file lies beside the
// program, since without it the board would stay English.
bool LanguageAvailable(int languageId, const std::filesystem::path& programFolder);

// Fills every text from the language file of the id (beside the program); a
// missing file or key gives the English default, a key present but empty
// gives an empty text.
void LoadLanguage(int languageId);
// The same with the language files below another program folder.
void LoadLanguage(int languageId, const std::filesystem::path& programFolder);

// The text of (section, key) as loaded; before LoadLanguage, empty. A pair
// that is not in the table is a programming error: empty in release builds.
const std::u16string& Lang(std::u16string_view section, int key);

// The font of a language id as the forms were designed with it: the family
// of the Windows font, its size in points, the Windows character set, and
// whether the reading order is right to left.
struct TFormFont {
  std::u16string_view Name;
  int Size = 8;
  int CharSet = 1;
  bool RightToLeft = false;
};
TFormFont FormFontFor(int languageId);

// The font families to ask for in place of a Windows family: the family
// itself, then the installed families that stand in for it (DejaVu Sans for
// Tahoma, Noto CJK for "MS UI Gothic" and "simsun").
std::vector<std::u16string> FontFamiliesFor(std::u16string_view family);
// The same for a form of the language: Chinese, Japanese and Korean texts
// take the Noto CJK family of their own region first.
std::vector<std::u16string> FontFamiliesFor(std::u16string_view family, int languageId);

// Whether a language id reads right to left (Arabic of every region, Farsi).
bool IsRightToLeftLanguage(int languageId);

// The reading order of every window the program opens from now on, message
// boxes and tool windows included: right to left for Arabic and Farsi.
void ApplyReadingOrder(int languageId);

// Gives the form the font (and, for Arabic and Farsi, the right-to-left
// reading order) of LanguageID.
void SetFormFont(QWidget* control);

// Gives a window a font of the language: the families that stand in for
// the font's Windows family, its size, and the right-to-left reading order
// where the font asks for it.
void ApplyFormFont(QWidget* form, const TFormFont& font, int languageId);

}  // namespace veltra
