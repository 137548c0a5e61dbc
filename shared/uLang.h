// uLang: every text the board shows, each with its built-in English default,
// filled once at start from the language file of the chosen language, and
// the font each form takes for that language.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace veltra {

// One text of the board: its section and numbered key in the language file
// and its English default, exactly as the program has always shown it.
struct TLangText {
  std::u16string_view Section;
  int Key;
  std::u16string_view English;
};

// Every text, in the order the language file is read.
std::span<const TLangText> LanguageTexts();

// The file of a language id, relative to the program folder
// ("Language/ENU.lng").
std::u16string LanguageFileName(int languageId);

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

// Gives the form the font (and, for Arabic and Farsi, the right-to-left
// reading order) of LanguageID.
void SetFormFont(QWidget* control);

}  // namespace veltra
