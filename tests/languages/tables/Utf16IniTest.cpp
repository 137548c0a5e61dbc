// Language files as translators write them: UTF-16LE with a byte-order
// mark and CR LF line ends, values with enclosing quotes that keep tabs and
// blanks, placeholders, '=' and quotes inside, characters beyond the basic
// plane; read by the programs' INI reader, and kept byte for byte when a
// program writes into such a file.
#include <gtest/gtest.h>

#include <string>

#include "platform/IniFile.h"
#include "player/uLang.h"
#include "shared/uLang.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

std::string Utf16LeWithBom(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// "𠮷" (U+20BB7) and "😀" (U+1F600) are surrogate pairs in UTF-16.
const std::u16string kFile =
    u"[Messages]\r\n"
    u"124=\"Не удалось удалить все заметки.\t\"\r\n"
    u"187=Запись %s длиной %s была прервана.\r\n"
    u"169=Si vous continuez, choisissez \"Oui\" ; sinon \"Non\".\r\n"
    u"  200 \t=\t  a = b  \r\n"
    u"[Upload]\r\n"
    u"2218=\u0623\u0647\u0644\u0627\u064B %s\r\n"
    u"2217=\U00020BB7\U0001F600 \"  \"\r\n"
    u"[Config]\r\n"
    u"351=\"  Transparenz\t\"\r\n"
    u"379=\r\n"
    u"380=\"\"\r\n"
    u"[Empty]";

TEST(Utf16LanguageFiles, TheIniReaderReadsEveryValueAsWritten) {
  const auto folder = FreshDir("utf16-ini");
  WriteFile(folder / "RUS.lng", Utf16LeWithBom(kFile));
  const platform::TIniFile ini(folder / "RUS.lng", 1251);
  struct Case {
    const char16_t* Section;
    const char16_t* Key;
    std::u16string Value;
  };
  const Case cases[] = {
      {u"Messages", u"124", u"Не удалось удалить все заметки.\t"},  // the quotes keep the tab
      {u"messages", u"187", u"Запись %s длиной %s была прервана."},
      {u"Messages", u"169", u"Si vous continuez, choisissez \"Oui\" ; sinon \"Non\"."},
      {u"Messages", u"200", u"a = b"},
      {u"Upload", u"2218", u"\u0623\u0647\u0644\u0627\u064B %s"},
      {u"Upload", u"2217", u"\U00020BB7\U0001F600 \"  \""},
      {u"Config", u"351", u"  Transparenz\t"},
      {u"Config", u"379", u""},
      {u"Config", u"380", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, u"<default>"), c.Value)
        << std::string(c.Key, c.Key + std::char_traits<char16_t>::length(c.Key));
  EXPECT_EQ(ini.ReadString(u"Config", u"999", u"<default>"), u"<default>");
  EXPECT_TRUE(ini.SectionExists(u"Empty"));
}

TEST(Utf16LanguageFiles, BothProgramsLoadTheirTextsFromSuchAFile) {
  const auto program = FreshDir("utf16-program");
  WriteFile(program / "Language" / "RUS.lng", Utf16LeWithBom(kFile));
  WriteFile(program / "Language" / "Player" / "RUS.lng",
            Utf16LeWithBom(u"[Common]\r\n4=\"Закрыть\t\"\r\n[Config]\r\n900=\U0001F600 Настройки\r\n"));
  LoadLanguage(1049, program);
  EXPECT_EQ(Lang(u"Messages", 124), u"Не удалось удалить все заметки.\t");
  EXPECT_EQ(Lang(u"Upload", 2217), u"\U00020BB7\U0001F600 \"  \"");
  EXPECT_EQ(Lang(u"Common", 1), u"Ok") << "a key the file lacks keeps its English text";
  player::LoadLanguage(1049, program);
  EXPECT_EQ(player::Lang(u"Common", 4), u"Закрыть\t");
  EXPECT_EQ(player::Lang(u"Config", 900), u"\U0001F600 Настройки");
}

TEST(Utf16LanguageFiles, AWriteKeepsTheFileUtf16WithItsLineEnds) {
  const auto folder = FreshDir("utf16-write");
  const std::string before = Utf16LeWithBom(kFile);
  WriteFile(folder / "RUS.lng", before);
  {
    platform::TIniFile ini(folder / "RUS.lng");
    ini.WriteString(u"Config", u"381", u"\U0001F600");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const std::string after = ReadFile(folder / "RUS.lng");
  // Every line as it was, the new key after the last one of its section;
  // the file ends in CR LF as every line the writer makes.
  std::u16string expected = kFile;
  expected.insert(expected.find(u"[Empty]"), u"381=\U0001F600\r\n");
  expected += u"\r\n";
  EXPECT_EQ(after, Utf16LeWithBom(expected));
}

}  // namespace
}  // namespace veltra::test
