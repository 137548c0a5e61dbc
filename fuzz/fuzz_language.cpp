// Fuzzes the language files of both programs over arbitrary bytes: the same
// bytes as the board's file of a language (shared/uLang) and as the
// player's (player/uLang), for a language id picked by the first byte, so
// that files without a byte-order mark are decoded in each legacy code page
// (1252, 949, 932, 936, 950, 1251, 1256). Every text must come out: the
// board's no longer than its cap and never ending in half a surrogate pair,
// both programs' the same when the file is read again, and a text the
// player does not read stays empty.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "player/uLang.h"
#include "shared/uLang.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;
using veltra::fuzz::WriteBytes;

namespace fs = std::filesystem;

constexpr int kLanguages[] = {1033, 1042, 1041, 2052, 1028, 1049, 1025, 1036};
constexpr std::size_t kMaxBoardText = 2047;

std::vector<std::u16string> BoardTexts() {
  std::vector<std::u16string> texts;
  for (const auto& t : veltra::LanguageTexts()) texts.push_back(veltra::Lang(t.Section, t.Key));
  return texts;
}

std::vector<std::u16string> PlayerTexts() {
  std::vector<std::u16string> texts;
  for (const auto& t : veltra::player::PlayerTexts()) texts.push_back(veltra::player::Lang(t.Section, t.Key));
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One program folder for the whole run, removed at exit.
  static const TFuzzFolder program("language");
  const int language = kLanguages[size > 0 ? data[0] % std::size(kLanguages) : 0];
  std::error_code ec;
  fs::remove_all(program.Path() / "Language", ec);
  WriteBytes(program.Path() / fs::path(veltra::LanguageFileName(language)), data, size);
  WriteBytes(program.Path() / fs::path(veltra::player::LanguageFileName(language)), data, size);
  // A name beside them that is not UTF-8 is passed over, whatever the bytes.
  WriteBytes(program.Path() / "Language" / "caf\xE9.lng", data, size);

  veltra::LoadLanguage(language, program.Path());
  const std::vector<std::u16string> board = BoardTexts();
  for (const std::u16string& text : board) {
    Check(text.size() <= kMaxBoardText);
    Check(text.empty() || !(text.back() >= 0xD800 && text.back() <= 0xDBFF));
  }
  veltra::LoadLanguage(language, program.Path());
  Check(BoardTexts() == board);

  veltra::player::LoadLanguage(language, program.Path());
  const std::vector<std::u16string> player = PlayerTexts();
  Check(veltra::player::Lang(u"Messages", 99999).empty());
  veltra::player::LoadLanguage(language, program.Path());
  Check(PlayerTexts() == player);
  return 0;
}
