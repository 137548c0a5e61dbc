// A language file in UTF-16 whose texts hold half of a surrogate pair: the
// half that has no partner is read as U+FFFD, as any text decoder reads a
// broken character, while whole pairs stay as they are. Both programs read
// their texts this way, and a text never ends in a half pair.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "player/uLang.h"
#include "shared/LanguageFiles.h"
#include "shared/uLang.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace language_surrogate_test {

namespace fs = std::filesystem;

// A language file with a byte-order mark and one section, each value given
// as its UTF-16 code units (so that broken ones can be written).
std::string Utf16File(const std::u16string& section,
                      const std::vector<std::pair<int, std::u16string>>& values) {
  std::u16string text = u"[" + section + u"]\r\n";
  for (const auto& [key, value] : values) {
    for (char c : std::to_string(key)) text.push_back(static_cast<char16_t>(c));
    text += u"=" + value + u"\r\n";
  }
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

struct TSurrogateCase {
  const char* Name;
  std::u16string Written;
  std::u16string Read;
};

class LanguageFileSurrogates : public ::testing::TestWithParam<TSurrogateCase> {};

constexpr TLangText kTable[] = {{u"Common", 1, u"Ok"}, {u"Common", 2, u"Cancel"}};

TEST_P(LanguageFileSurrogates, AHalfPairReadsAsTheReplacementCharacter) {
  const fs::path file = FreshDir("language") / "ENU.lng";
  WriteFile(file, Utf16File(u"Common", {{1, GetParam().Written}, {2, u"Cancel"}}));
  TLanguageTexts texts(kTable);
  texts.Load(file, 1033);
  EXPECT_EQ(texts.Text(u"Common", 1), GetParam().Read);
  EXPECT_EQ(texts.Text(u"Common", 2), u"Cancel") << "the next line is read as it stands";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LanguageFileSurrogates,
    ::testing::Values(TSurrogateCase{"HighHalfAtTheEnd", u"Ok\xD83D", u"Ok\uFFFD"},
                      TSurrogateCase{"LowHalfAtTheEnd", u"Ok\xDE00", u"Ok\uFFFD"},
                      TSurrogateCase{"HighHalfBeforeALetter", u"O\xD83Dk", u"O\uFFFDk"},
                      TSurrogateCase{"LowHalfBeforeAHighHalf", u"\xDE00\xD83D", u"\uFFFD\uFFFD"},
                      TSurrogateCase{"TwoHighHalves", u"\xD83D\xD83D\xDE00", u"\uFFFD\U0001F600"},
                      TSurrogateCase{"WholePair", u"Ok \U0001F600", u"Ok \U0001F600"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The board's and the player's own files: a text that ends the file in
// half a pair comes out whole in both programs.
TEST(LanguageFileSurrogates, BothProgramsReadAHalfPairAtTheFileEndAsTheReplacementCharacter) {
  const fs::path program = FreshDir("program");
  const fs::path boardFile = program / fs::path(LanguageFileName(1036));
  const fs::path playerFile = program / fs::path(player::LanguageFileName(1036));
  fs::create_directories(boardFile.parent_path());
  fs::create_directories(playerFile.parent_path());
  // No line end after the last text: the half pair is the file's last unit.
  std::string board = Utf16File(u"Common", {{1, u"Oui"}});
  const std::u16string last = u"2=Annuler\xD83D";
  for (char16_t unit : last) {
    board.push_back(static_cast<char>(unit & 0xFF));
    board.push_back(static_cast<char>(unit >> 8));
  }
  WriteFile(boardFile, board);
  LoadLanguage(1036, program);
  EXPECT_EQ(Lang(u"Common", 1), u"Oui");
  EXPECT_EQ(Lang(u"Common", 2), u"Annuler\uFFFD");
  for (const TLangText& t : LanguageTexts()) {
    const std::u16string& text = Lang(t.Section, t.Key);
    EXPECT_TRUE(text.empty() || !(text.back() >= 0xD800 && text.back() <= 0xDFFF))
        << "[" << QString::fromStdU16String(std::u16string(t.Section)).toStdString() << "] " << t.Key;
  }
  LoadLanguage(1033, program);

  const auto firstPlayerText = player::PlayerTexts().front();
  std::string playerBytes = Utf16File(std::u16string(firstPlayerText.Section), {});
  const std::u16string line = QString::number(firstPlayerText.Key).toStdU16String() + u"=Lecture\xDE00";
  for (char16_t unit : line) {
    playerBytes.push_back(static_cast<char>(unit & 0xFF));
    playerBytes.push_back(static_cast<char>(unit >> 8));
  }
  WriteFile(playerFile, playerBytes);
  player::LoadLanguage(1036, program);
  EXPECT_EQ(player::Lang(firstPlayerText.Section, firstPlayerText.Key), u"Lecture\uFFFD");
  player::LoadLanguage(1033, program);
}

}  // namespace language_surrogate_test
}  // namespace veltra::test
