// The board's texts: built-in English defaults, language files in every
// encoding they come in, empty versus missing keys, the length cap, the file
// of each language id and the fonts of the languages.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>
#include <filesystem>
#include <string>

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// Writes each 16-bit unit low byte first, after the byte-order mark FF FE. U+D655 becomes 55 D6.
// The bytes are put together by shifting, so the result does not depend on the machine's byte
// order.
std::string Utf16LeWithBom(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Walks the whole table of texts and compares what Lang returns now with the English entry. It
// loads nothing itself, so the caller has to call LoadLanguage first.
void ExpectAllDefaults() {
  for (const TLangText& t : LanguageTexts())
    EXPECT_EQ(Lang(t.Section, t.Key), t.English)
        << std::string(t.Section.begin(), t.Section.end()) << " " << t.Key;
}

TEST(LanguageTexts, WithoutALanguageFolderEveryTextIsItsEnglishDefault) {
  // A Korean id is asked for, but the folder holds no language files: the fallback is English
  // whatever the id.
  LoadLanguage(1042, test::FreshDir("bare-program"));
  ExpectAllDefaults();
  EXPECT_EQ(Lang(u"Messages", 103), u"Do you want to save current lecture?");
  EXPECT_EQ(Lang(u"Popup", 1310), u"Bring to Front");
  EXPECT_EQ(Lang(u"Upload", 2218), u"Welcome %s");
}

// Trailing tabs, doubled quotes and unusual spellings are part of the expected texts. Tidying a
// default breaks this test, and also the comparison with the shipped file below.
TEST(LanguageTexts, DefaultsKeepTheirQuirks) {
  LoadLanguage(1033, test::FreshDir("quirks"));
  EXPECT_EQ(Lang(u"Messages", 124), u"Unable to delete all notes.\t");
  EXPECT_EQ(Lang(u"Config", 351), u"Background Transparency\t");
  EXPECT_EQ(Lang(u"Config", 374), u"Show \"\"How to import\"\" window");
  EXPECT_EQ(Lang(u"Messages", 112),
            u"Characters such as \\ / ; * ? \"\" < > | can not be used for folder naming.");
  EXPECT_EQ(Lang(u"Messages", 170), u"It is under transmitting the contents, Will you do  cancel?");
  EXPECT_EQ(Lang(u"Messages", 169),
            u"If you continue lecture, select \"Yes\", if you finish it, select \"No\".");
  EXPECT_EQ(Lang(u"Menu", 810), u"Confirguration");
  EXPECT_EQ(Lang(u"Hint", 961), u"Intelligente Mode");
  EXPECT_EQ(Lang(u"Menu", 8061), u"Spotlight");
}

TEST(LanguageTexts, TheShippedEnglishFileHoldsEveryTextAsItsDefault) {
  const fs::path file = test::BinDir() / "Language" / "ENU.lng";
  ASSERT_TRUE(fs::exists(file));
  const platform::TIniFile ini(file);
  for (const TLangText& t : LanguageTexts()) {
    // Keys are stored as plain decimal numbers, so 103 is looked up as "103".
    const std::u16string key = platform::Utf8ToUtf16(std::to_string(t.Key));
    // Presence is checked on its own, because a key missing from the file would fall back to the
    // same default and the comparison below could not tell.
    EXPECT_TRUE(ini.ValueExists(t.Section, key))
        << std::string(t.Section.begin(), t.Section.end()) << " " << t.Key;
  }
  // The program's own folder: the shipped file is read and gives the defaults.
  LoadLanguage(1033);
  ExpectAllDefaults();
}

TEST(LanguageTexts, ReadsAUtf16FileFoundWithoutRegardToCase) {
  const fs::path program = test::FreshDir("korean");
  // The folder, the file name and the section "messages" differ in letter case from what the
  // program asks for. The second entry also has blanks around the equals sign and quotes around
  // its value, and neither may reach the text.
  test::WriteFile(
      program / "LANGUAGE" / "kor.LNG",
      Utf16LeWithBom(
          u"[Common]\r\n1=\ud655\uc778\r\n[messages]\r\n103 = \"\uc800\uc7a5\ud560\uae4c\uc694?\"\r\n"));
  LoadLanguage(1042, program);
  EXPECT_EQ(Lang(u"Common", 1), u"\ud655\uc778");
  EXPECT_EQ(Lang(u"Messages", 103), u"\uc800\uc7a5\ud560\uae4c\uc694?");
  EXPECT_EQ(Lang(u"Common", 2), u"Cancel") << "a missing key keeps its default";
}

TEST(LanguageTexts, AFileWithoutByteOrderMarkIsInTheLanguagesCodePage) {
  struct Case {
    int id;
    const char* file;
    const char* bytes;  // "Cancel" in the language's legacy code page
    const char16_t* text;
  };
  const Case cases[] = {
      {1049, "RUS.lng", "\xCE\xF2\xEC\xE5\xED\xE0", u"\u041e\u0442\u043c\u0435\u043d\u0430"},  // 1251
      {1042, "KOR.lng", "\xC3\xEB\xBC\xD2", u"\ucde8\uc18c"},                                  // 949
      {1031, "DEU.lng", "Abbrechen \xFC", u"Abbrechen \u00fc"},                                // 1252
  };
  // With no mark in the file, the language id picks the code page. For 1049 the byte CE becomes
  // U+041E, one byte a letter; for 1042 the pair C3 EB becomes the single character U+CDE8. Key 1
  // is left out of the files and so gives the default.
  for (const Case& c : cases) {
    const fs::path program = test::FreshDir("legacy");
    test::WriteFile(program / "Language" / c.file, std::string("[Common]\r\n2=") + c.bytes + "\r\n");
    LoadLanguage(c.id, program);
    EXPECT_EQ(Lang(u"Common", 2), c.text) << c.file;
    EXPECT_EQ(Lang(u"Common", 1), u"Ok") << c.file;
  }
}

TEST(LanguageTexts, AnEmptyValueIsEmptyAndAMissingKeyIsTheDefault) {
  const fs::path program = test::FreshDir("empty-keys");
  // This file starts with the UTF-8 mark EF BB BF and uses bare line feeds. Key 1 is present
  // without a value, key 2 is absent, and key 300 stands behind a semicolon, so it counts as
  // absent.
  test::WriteFile(program / "Language" / "FRA.lng",
                  "\xEF\xBB\xBF[Common]\n1=\n4=Fermer\n[Popup]\n1310=Rien\n[Config]\n; 300=commented out\n");
  LoadLanguage(1036, program);
  EXPECT_EQ(Lang(u"Common", 1), u"");
  EXPECT_EQ(Lang(u"Common", 2), u"Cancel");
  EXPECT_EQ(Lang(u"Common", 4), u"Fermer");
  EXPECT_EQ(Lang(u"Popup", 1310), u"Rien");
  EXPECT_EQ(Lang(u"Config", 300), u"Configuration");
}

TEST(LanguageTexts, LongValuesAreCutAt2047Characters) {
  const fs::path program = test::FreshDir("long-values");
  // One value is exactly at the limit and one is beyond it. The third has 2046 characters plus two
  // quotes, 2048 in the file: cutting before removing the quotes would keep the opening quote and
  // lose the closing one, so the quotes have to go first.
  const std::string exact(2047, 'e'), longer(3000, 'l');
  test::WriteFile(program / "Language" / "ITA.lng",
                  "[Common]\n1=" + exact + "\n2=" + longer + "\n4=\"" + std::string(2046, 'q') + "\"\n");
  LoadLanguage(1040, program);
  EXPECT_EQ(Lang(u"Common", 1), std::u16string(2047, u'e'));
  EXPECT_EQ(Lang(u"Common", 2), std::u16string(2047, u'l'));
  EXPECT_EQ(Lang(u"Common", 4), std::u16string(2046, u'q'));
}

TEST(LanguageTexts, EachLanguageIdReadsItsFile) {
  struct Case {
    int id;
    const char16_t* file;
  };
  // Several regional ids share one file, such as 2052 and 4100, while 5124 has a different one.
  // Ids without a file of their own, here 1032 and 0, end at the English file.
  const Case cases[] = {
      {1033, u"Language/ENU.lng"},  {1043, u"Language/ENU.lng"},  {2067, u"Language/ENU.lng"},
      {2049, u"Language/ARA.lng"},  {16385, u"Language/ARA.lng"}, {1042, u"Language/KOR.lng"},
      {1041, u"Language/JPN.lng"},  {2052, u"Language/CHS.lng"},  {4100, u"Language/CHS.lng"},
      {5124, u"Language/CHT.lng"},  {2068, u"Language/NON.lng"},  {1065, u"Language/FAR.lng"},
      {21514, u"Language/ESN.lng"}, {2128, u"Language/MNN.lng"},  {2077, u"Language/SVE.lng"},
      {1032, u"Language/ENU.lng"},  {0, u"Language/ENU.lng"}};
  for (const Case& c : cases) EXPECT_EQ(LanguageFileName(c.id), c.file) << c.id;

  // Dutch reads the English file.
  const fs::path program = test::FreshDir("dutch");
  // "Okay" differs from the built-in "Ok", so the check below proves that the file was read and
  // the default was not used.
  test::WriteFile(program / "Language" / "ENU.lng", "[Common]\n1=Okay\n");
  LoadLanguage(1043, program);
  EXPECT_EQ(Lang(u"Common", 1), u"Okay");
}

struct FontCase {
  int id;
  const char16_t* name;
  int size;
  int charSet;
  bool rightToLeft;
};

TEST(FormFonts, EachLanguageHasItsFontAndReadingOrder) {
  const FontCase cases[] = {
      {1025, u"Tahoma", 8, 1, true},          {1065, u"Tahoma", 8, 1, true},  {2049, u"Tahoma", 8, 1, true},
      {1033, u"Tahoma", 8, 0, false},         {1042, u"Tahoma", 8, 0, false}, {18441, u"Tahoma", 8, 0, false},
      {1041, u"MS UI Gothic", 9, 128, false}, {2052, u"simsun", 9, 1, false}, {4100, u"simsun", 9, 1, false},
      {1031, u"Tahoma", 8, 1, false},         {1043, u"Tahoma", 8, 1, false},
  };
  for (const FontCase& c : cases) {
    const TFormFont f = FormFontFor(c.id);
    EXPECT_EQ(f.Name, c.name) << c.id;
    EXPECT_EQ(f.Size, c.size) << c.id;
    EXPECT_EQ(f.CharSet, c.charSet) << c.id;
    EXPECT_EQ(f.RightToLeft, c.rightToLeft) << c.id;
  }
}

TEST(FormFonts, FormsGetAnInstalledStandInAndTheReadingOrder) {
  struct Case {
    int id;
    QString resolvedFamily;
    int pointSize;
  };
  const Case cases[] = {
      {1033, "DejaVu Sans", 8}, {1041, "Noto Sans CJK JP", 9}, {2052, "Noto Serif CJK SC", 9}};
  for (const Case& c : cases) {
    // A missing font is a failure, not a skip, but the loop goes on so that the other languages
    // are still checked.
    if (!QFontDatabase::families().contains(c.resolvedFamily)) {
      ADD_FAILURE() << c.resolvedFamily.toStdString() << " is not installed (the set-up installs it)";
      continue;
    }
    ResetGlobals();
    // SetFormFont takes no language argument and works from this global, so it has to be set
    // before the call.
    LanguageID = c.id;
    QWidget form;
    SetFormFont(&form);
    // QFontInfo reports the family that is really used for drawing, while the form's own font
    // object may only repeat the name that was asked for.
    EXPECT_EQ(QFontInfo(form.font()).family(), c.resolvedFamily) << c.id;
    EXPECT_EQ(form.font().pointSize(), c.pointSize) << c.id;
    EXPECT_EQ(form.layoutDirection(), Qt::LeftToRight) << c.id;
  }

  LanguageID = 1065;
  QWidget farsi;
  SetFormFont(&farsi);
  EXPECT_EQ(farsi.layoutDirection(), Qt::RightToLeft);

  // Ids without a reading order of their own leave the form's as it is.
  LanguageID = 1031;
  QWidget mirrored;
  // The form starts mirrored because a new widget already reads left to right, and an unwanted
  // reset to that would go unnoticed. So RightToLeft being false for an id does not mean that the
  // form is forced to left to right.
  mirrored.setLayoutDirection(Qt::RightToLeft);
  SetFormFont(&mirrored);
  EXPECT_EQ(mirrored.layoutDirection(), Qt::RightToLeft);
  // LanguageID is shared by the whole test program, so it must not stay at this test's value.
  ResetGlobals();
}

}  // namespace
}  // namespace veltra
