// The player's language: the supported language of an id, its file, its
// texts and its fonts.
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>


using namespace veltra::player;
using namespace veltra::test;

namespace {

// The low ten bits of an id name the language and the rest the region: 12289 is 0x3001 and 1025 is
// 0x0401, both language 1. Those bits do not settle every case: 4100 (0x1004) and 5124 (0x1404)
// share language 4 but go to 2052 and 1028. Ids without a supported language, such as 1032 and 0,
// end at 1033.
TEST(PlayerLanguage, NarrowsALanguageIdToASupportedOne) {
  struct Case {
    int Id, Supported;
  };
  for (const auto& c : {Case{12289, 1025}, Case{1025, 1025}, Case{2070, 1046}, Case{1032, 1033}, Case{2128, 1104},
                        Case{1044, 2068}, Case{3084, 1036}, Case{21514, 3082}, Case{4100, 2052}, Case{5124, 1028},
                        Case{1042, 1042}, Case{2057, 1033}, Case{0, 1033}})
    EXPECT_EQ(SupportedLanguageID(c.Id), c.Supported) << c.Id;
}

// Some regional ids are understood directly, such as 12289 and 4100, but 2128 falls through to the
// English file. A caller must therefore pass an id through SupportedLanguageID first.
TEST(PlayerLanguage, ChoosesTheFileOfTheLanguageId) {
  EXPECT_EQ(LanguageFileName(12289), u"Language/Player/ARA.lng");
  EXPECT_EQ(LanguageFileName(2068), u"Language/Player/NON.lng");
  EXPECT_EQ(LanguageFileName(2128), u"Language/Player/ENU.lng") << "the window narrows 2128 first";
  EXPECT_EQ(LanguageFileName(1043), u"Language/Player/ENU.lng");
  EXPECT_EQ(LanguageFileName(1042), u"Language/Player/KOR.lng");
  EXPECT_EQ(LanguageFileName(4100), u"Language/Player/CHS.lng");
}

TEST(PlayerLanguage, WithoutAFileEveryTextIsEmptyButTheOnesWithADefault) {
  const auto program = FreshDir("program-without-language");
  // LoadLanguage fills the texts that Lang reads afterwards, so each test loads its own language
  // before it asks for a text.
  LoadLanguage(1033, program);
  EXPECT_EQ(Lang(u"Messages", 107),
            u"The corresponding notes are not recorded notes. After the lecture shuts down completely, you can move.");
  // What is wrong with a lesson's media is told in any case.
  EXPECT_FALSE(Lang(u"Messages", 108).empty());
  EXPECT_FALSE(Lang(u"Messages", 109).empty());
  // So is a file refused by the unpack budget or for want of disk space.
  EXPECT_FALSE(Lang(u"Messages", 110).empty());
  EXPECT_FALSE(Lang(u"Messages", 114).empty());
  // And bookmarks a lesson's file cannot keep.
  EXPECT_FALSE(Lang(u"Messages", 112).empty());
  EXPECT_FALSE(Lang(u"Messages", 113).empty());
  for (const auto& t : PlayerTexts()) {
    // The range is left out because texts with a default lie in it. The section is compared too,
    // since a key number means something only within its section.
    if (!(t.Section == u"Messages" && t.Key >= 107 && t.Key <= 125)) {
      EXPECT_TRUE(Lang(t.Section, t.Key).empty()) << t.Key;
    }
  }
}

TEST(PlayerLanguage, ReadsTheTextsOfItsOwnFileAndNotTheBoards) {
  const auto program = FreshDir("program-with-language");
  // The board's file beside it uses the same name with other keys.
  WriteFile(program / "Language" / "KOR.lng", "[Messages]\r\n100=Unable to record a lecture.\r\n");
  // The folders and the file are spelled in another case than LanguageFileName gives, so the
  // search must ignore case. Where the file system tells case apart, "Language" and "language" are
  // two folders, and the search must not stop at the one holding just the board's file. The first
  // three bytes are the UTF-8 byte order mark and must not become part of the section name.
  WriteFile(program / "language" / "player" / "kor.LNG",
            "\xEF\xBB\xBF[Messages]\r\n100=지원하지 않는 파일입니다.\r\n[Progress]\r\n1100=진행\r\n"
            "[TabControl]\r\n800=노트\r\n");
  LoadLanguage(1042, program);
  EXPECT_EQ(Lang(u"Messages", 100), u"지원하지 않는 파일입니다.");
  EXPECT_EQ(Lang(u"Progress", 1100), u"진행");
  EXPECT_EQ(Lang(u"TabControl", 800), u"노트");
  // Key 102 is neither in this file nor given a default, so it is empty; 107 is missing from the
  // file too but falls back to its default.
  EXPECT_TRUE(Lang(u"Messages", 102).empty());
  EXPECT_FALSE(Lang(u"Messages", 107).empty());
  EXPECT_TRUE(Lang(u"Messages", 999).empty()) << "a text the player does not read";
  EXPECT_FALSE(FindLanguageFile(1042, program).empty());
  // A language without a file gives an empty path here, not the path of another language's file.
  EXPECT_TRUE(FindLanguageFile(1041, program).empty());
}

TEST(PlayerLanguage, TheShippedEnglishFileHasEveryText) {
  ASSERT_FALSE(FindLanguageFile(1033, BinDir()).empty()) << "the build puts the file beside the programs";
  LoadLanguage(1033, BinDir());
  // The texts are trimmed first, so an entry of nothing but blanks counts as missing.
  for (const auto& t : PlayerTexts())
    EXPECT_FALSE(QString::fromStdU16String(Lang(t.Section, t.Key)).trimmed().isEmpty())
        << QString::fromStdU16String(std::u16string(t.Section)).toStdString() << " " << t.Key;
  // The file keeps the sentence the program would show without it.
  EXPECT_EQ(Lang(u"Messages", 107),
            u"The corresponding notes are not recorded notes. After the lecture shuts down completely, you can move.");
  // The resume question and the missing-file message are formatted with
  // one text each.
  for (int key : {102, 103}) {
    const QString text = QLang(u"Messages", key);
    EXPECT_EQ(text.count(QStringLiteral("%s")), 1) << key;
    // The one percent sign must be that of %s. A translation with a stray one, such as "50%",
    // could be read as a second placeholder with no text to fill it.
    EXPECT_EQ(text.count(u'%'), 1) << key;
  }
}

TEST(PlayerLanguage, AFileWithoutByteOrderMarkIsReadAsUtf8WhenItIsValidUtf8) {
  struct Case {
    int Id;
    const char* File;
    std::string Bytes;  // the text of Messages 100 as written in the file
    std::u16string Text;
  };
  // In the last case 0xE9 would open a three-byte UTF-8 sequence, but a blank follows instead of a
  // continuation byte. The file is thus not valid UTF-8 and the byte is read in code page 1252, as
  // é. The third case writes the same letter as C3 A9 and must not come out as two characters.
  const Case cases[] = {
      {1042, "KOR.lng",
       "\xEC\xA7\x80\xEC\x9B\x90\xED\x95\x98\xEC\xA7\x80 \xEC\x95\x8A\xEB\x8A\x94 \xED\x8C\x8C\xEC\x9D\xBC",
       u"\uC9C0\uC6D0\uD558\uC9C0 \uC54A\uB294 \uD30C\uC77C"},
      {1049, "RUS.lng", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", u"\u0424\u0430\u0439\u043B"},
      {1033, "ENU.lng", "Caf\xC3\xA9 \xE2\x80\x93 lesson", u"Caf\u00E9 \u2013 lesson"},
      // Not UTF-8: the language's own code page (1252 for English).
      {1033, "ENU.lng", "Caf\xE9 lesson", u"Caf\u00E9 lesson"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since two of them write ENU.lng and must not meet each other's
    // file.
    const auto program = FreshDir("program-utf8");
    WriteFile(program / "Language" / "Player" / c.File, "[Messages]\r\n100=" + c.Bytes + "\r\n");
    LoadLanguage(c.Id, program);
    EXPECT_EQ(Lang(u"Messages", 100), c.Text) << c.Id << " " << c.Bytes;
  }
}

TEST(PlayerLanguage, FontsFollowTheLanguage) {
  // CharSet goes with the font and not with its name alone: Tahoma appears with 0 and with 1. Of
  // the ids listed, 1065 is the one whose forms run from right to left.
  struct Case {
    int Id;
    std::u16string_view Name;
    int Size, CharSet;
    bool RightToLeft;
  };
  for (const auto& c : {Case{3084, u"Tahoma", 8, 1, false}, Case{1042, u"Tahoma", 8, 0, false},
                        Case{1033, u"Tahoma", 8, 0, false}, Case{1041, u"MS UI Gothic", 9, 128, false},
                        Case{1028, u"simsun", 9, 1, false}, Case{2052, u"simsun", 9, 1, false},
                        Case{1065, u"Tahoma", 8, 1, true}, Case{1049, u"Tahoma", 8, 1, false}}) {
    const veltra::TFormFont f = PlayerFormFontFor(c.Id);
    EXPECT_EQ(f.Name, c.Name) << c.Id;
    EXPECT_EQ(f.Size, c.Size) << c.Id;
    EXPECT_EQ(f.CharSet, c.CharSet) << c.Id;
    EXPECT_EQ(f.RightToLeft, c.RightToLeft) << c.Id;
  }
}

}  // namespace
