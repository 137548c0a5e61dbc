// LanguageFiles: what the board and the player share in reading their texts.
// Both ship one file a language, named by three letters, and narrow a
// language id to the language of a file; both find the file below the
// program folder whatever the case of its letters, and fill a table of
// (section, key) texts from it. Each program keeps its own table of texts,
// its own folder and its own fonts (shared/uLang.h, player/uLang.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltra {

// The three letters of the language file an id reads ("KOR"); "ENU" for the
// ids without a file of their own (Dutch reads the English file).
std::u16string_view LanguageCode(int languageId);

// The one id a language id narrows to at start (every Arabic region to 1025,
// every Spanish one to 3082, Norwegian to 2068); 1033 for the others.
int NarrowLanguageID(int languageId);

// The file at `relative` ("Language/Player/ENU.lng") below a folder, each
// part matched without regard to letter case; where several entries match a
// part ("Language" and "language" side by side) each one is tried. Empty
// when there is none.
std::filesystem::path FindWithoutCase(const std::filesystem::path& folder, std::u16string_view relative);

// One text: its section, its numbered key in the language file, and what it
// is without a file or key.
struct TLangText {
  std::u16string_view Section;
  int Key;
  std::u16string_view English;
};

// The texts of one table as read from a language file; each is found by
// (section, key).
class TLanguageTexts {
 public:
  explicit TLanguageTexts(std::span<const TLangText> table);

  // Reads every text of the table from the file (none: every text its
  // default), in the language's own code page where the file has no
  // byte-order mark; a key present but empty gives an empty text. Half of
  // a surrogate pair without its other half reads as U+FFFD. A text
  // longer than maxLength is cut to it, never in half of a character.
  void Load(const std::filesystem::path& file, int languageId, std::size_t maxLength = std::u16string::npos);

  // Where (section, key) stands in the table; -1 when it is not there.
  [[nodiscard]] int IndexOf(std::u16string_view section, int key) const;
  // The text as loaded; empty before Load and for a pair not in the table.
  [[nodiscard]] const std::u16string& Text(std::u16string_view section, int key) const;

 private:
  std::span<const TLangText> FTable;
  std::map<std::pair<std::u16string_view, int>, int> FIndex;
  std::vector<std::u16string> FTexts;
};

}  // namespace veltra
