// The texts Qt draws itself (the standard buttons of message boxes: OK,
// Cancel, Yes, No) in the language the program speaks, so a Korean message
// box does not offer English buttons.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace veltra {

// The program's own words for the buttons its dialogs already name; they
// win over Qt's translation so a message box and a dialog say the same.
struct TButtonWords {
  std::u16string Ok;
  std::u16string Cancel;
  std::u16string Close;
};

// The text with every mnemonic mark ("&" before a letter) that stands next
// to a letter of Arabic script removed: underlining one letter there splits
// the word's joined letters. Other marks and a written "&&" stay.
QString WithoutSplittingMnemonic(QString text);

// Qt's locale name for the three letters of a language file ("KOR" -> "ko",
// "CHT" -> "zh_TW"); empty for "ENU" and unknown codes.
std::string ToolkitLocaleName(std::u16string_view languageCode);

// Installs, for the program's lifetime, Qt's own translation of the language
// (where the system has one) and the program's button words on top of it;
// "ENU" removes both. Calling it again replaces what an earlier call put in.
void InstallToolkitTexts(std::u16string_view languageCode, const TButtonWords& words);

}  // namespace veltra
