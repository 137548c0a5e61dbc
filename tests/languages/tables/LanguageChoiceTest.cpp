// How a language is chosen and shown: the desktop's locale gives the
// language id of each of the 25 languages; the lists of languages offer
// only those whose file lies beside the program; every character of each
// shipped file is in the fonts its language's windows ask for; Arabic of
// every region and Farsi read right to left.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "languages/LanguageFileSupport.h"
#include "platform/Locale.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Sets the locale variables for one case and puts the old ones back.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_[name] = value;
  }
  ~LocaleEnvironment() {
    for (const char* name : kNames) {
      const auto it = saved_.find(name);
      if (it != saved_.end())
        setenv(name, it->second.c_str(), 1);
      else
        unsetenv(name);
    }
  }
  void Set(const char* lcAll, const char* lcMessages, const char* lang, const char* language) {
    const char* values[] = {lcAll, lcMessages, lang, language};
    for (int i = 0; i < 4; ++i) {
      if (values[i])
        setenv(kNames[i], values[i], 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::map<std::string, std::string> saved_;
};

TEST(DesktopLocale, EachOfTheLanguagesIsFoundFromTheLocale) {
  LocaleEnvironment env;
  for (const TLanguage& language : AllLanguages()) {
    env.Set(nullptr, nullptr, language.Locale, nullptr);
    const int id = platform::SystemDefaultLangID();
    EXPECT_EQ(id, language.Id) << language.Locale;
    // The id reads the language's own file in both programs.
    EXPECT_EQ(LanguageFileName(id), u"Language/" + QString(language.Code).toStdU16String() + u".lng")
        << language.Locale;
    EXPECT_EQ(player::LanguageFileName(player::SupportedLanguageID(id)),
              u"Language/Player/" + QString(language.Code).toStdU16String() + u".lng")
        << language.Locale;
  }
}

TEST(DesktopLocale, RegionsAndTheOrderOfTheVariables) {
  LocaleEnvironment env;
  struct Case {
    const char *lcAll, *lcMessages, *lang, *language;
    int id;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ko_KR.UTF-8", nullptr, 1042},
      {nullptr, nullptr, "ar_EG.UTF-8", nullptr, 3073},
      {nullptr, nullptr, "ar_MA", nullptr, 1025},
      {nullptr, nullptr, "de_AT.UTF-8", nullptr, 3079},
      {nullptr, nullptr, "nb_NO.UTF-8", nullptr, 1044},
      {nullptr, nullptr, "nn_NO.UTF-8", nullptr, 2068},
      {nullptr, nullptr, "mn_MN.UTF-8", nullptr, 1104},
      {nullptr, nullptr, "zh_TW.UTF-8", nullptr, 1028},
      {nullptr, nullptr, "zh_HK.UTF-8", nullptr, 3076},
      {nullptr, nullptr, "zh_CN.UTF-8", nullptr, 2052},
      {nullptr, nullptr, "zh_SG.UTF-8", nullptr, 4100},
      {nullptr, nullptr, "pt_PT.UTF-8", nullptr, 2070},
      {nullptr, nullptr, "fr_CA.UTF-8", nullptr, 3084},
      {nullptr, nullptr, "es_MX.UTF-8", nullptr, 2058},
      {nullptr, nullptr, "sr_RS@latin", nullptr, 1033},  // a language without a file of its own
      {nullptr, nullptr, "C.UTF-8", nullptr, 1033},
      {nullptr, nullptr, "POSIX", "de", 1033},                       // no translations in the C locale
      {"fr_FR.UTF-8", "de_DE.UTF-8", "ko_KR.UTF-8", nullptr, 1036},  // LC_ALL first
      {nullptr, "de_DE.UTF-8", "ko_KR.UTF-8", nullptr, 1031},        // then LC_MESSAGES
      {"", "", "ja_JP.UTF-8", nullptr, 1041},                        // empty ones do not count
      {nullptr, nullptr, "en_US.UTF-8", "ru:en", 1049},              // the desktop's own choice
  };
  for (const Case& c : cases) {
    env.Set(c.lcAll, c.lcMessages, c.lang, c.language);
    EXPECT_EQ(platform::SystemDefaultLangID(), c.id)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << c.lang << " "
        << (c.language ? c.language : "-");
  }
}

TEST(LanguageAvailability, OnlyLanguagesWithAFileCanBeChosen) {
  const fs::path program = FreshDir("some-languages");
  WriteFile(program / "Language" / "KOR.lng", "\xFF\xFE");
  WriteFile(program / "Language" / "Player" / "deu.LNG", "\xFF\xFE");
  struct Case {
    int id;
    bool board, player;
  };
  const Case cases[] = {
      {1033, true, true},    // English needs no file
      {2057, true, true},    // nor any English region
      {1043, true, true},    // Dutch reads the English file
      {1042, true, false},   // the board's file only
      {1031, false, true},   // the player's file only, matched in any case
      {1025, false, false},  // neither
      {1065, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageAvailable(c.id, program), c.board) << c.id;
    EXPECT_EQ(player::LanguageAvailable(c.id, program), c.player) << c.id;
  }
}

TEST(LanguageFonts, ArabicOfEveryRegionAndFarsiReadRightToLeft) {
  for (int id : {1025, 2049, 3073, 12289, 16385, 1065})
    EXPECT_TRUE(FormFontFor(id).RightToLeft && player::PlayerFormFontFor(id).RightToLeft) << id;
  for (int id : {1033, 1031, 1042, 1041, 2052, 1049, 1037, 0})
    EXPECT_FALSE(FormFontFor(id).RightToLeft || player::PlayerFormFontFor(id).RightToLeft) << id;

  ApplyReadingOrder(3073);
  QWidget box;
  EXPECT_EQ(box.layoutDirection(), Qt::RightToLeft) << "a window made afterwards reads right to left";
  ApplyReadingOrder(1033);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

// The characters of a text the given fonts do not have.
std::set<char32_t> Missing(const QString& text, const std::vector<QRawFont>& fonts) {
  std::set<char32_t> missing;
  for (char32_t c : text.toUcs4()) {
    if (c < 0x20 || c == 0x200E || c == 0x200F || c == 0x200C || c == 0x200D) continue;  // controls and marks
    bool found = false;
    for (const QRawFont& f : fonts) found = found || f.supportsCharacter(c);
    if (!found) missing.insert(c);
  }
  return missing;
}

std::vector<QRawFont> FontsOf(const std::vector<std::u16string>& families, int pointSize) {
  std::vector<QRawFont> fonts;
  for (const auto& family : families) {
    QFont font(QString::fromStdU16String(family));
    font.setPointSize(pointSize);
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) fonts.push_back(raw);
  }
  return fonts;
}

TEST(LanguageFonts, EveryCharacterOfEachFileIsInTheFontsOfItsLanguage) {
  for (const TLanguage& language : AllLanguages()) {
    SCOPED_TRACE(language.Code);
    const TFormFont board = FormFontFor(language.Id);
    const TFormFont player = player::PlayerFormFontFor(language.Id);
    struct File {
      fs::path path;
      TFormFont font;
    };
    const File files[] = {
        {SourceResources() / "Language" / (std::string(language.Code) + ".lng"), board},
        {SourceResources() / "Language" / "Player" / (std::string(language.Code) + ".lng"), player},
    };
    for (const File& f : files) {
      const auto file = ReadLanguageFile(f.path);
      if (!file) {
        ADD_FAILURE() << f.path << " is missing";
        continue;
      }
      const auto fonts = FontsOf(FontFamiliesFor(f.font.Name, language.Id), f.font.Size);
      ASSERT_FALSE(fonts.empty());
      std::set<char32_t> missing;
      for (const auto& [section, keys] : file->Table)
        for (const auto& [key, value] : keys) missing.merge(Missing(value.Text, fonts));
      QStringList shown;
      for (char32_t c : missing)
        shown << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0'));
      EXPECT_TRUE(missing.empty()) << f.path.filename()
                                   << " has characters its fonts lack: " << shown.join(u' ').toStdString();
    }
  }
}

TEST(LanguageFonts, AsianLanguagesAskForTheCjkFontOfTheirRegion) {
  struct Case {
    int id;
    const char16_t* family;
  };
  for (const Case& c : {Case{1042, u"Noto Sans CJK KR"}, Case{1041, u"Noto Sans CJK JP"},
                        Case{2052, u"Noto Sans CJK SC"}, Case{1028, u"Noto Sans CJK TC"}}) {
    const auto board = FontFamiliesFor(FormFontFor(c.id).Name, c.id);
    const auto player = FontFamiliesFor(player::PlayerFormFontFor(c.id).Name, c.id);
    EXPECT_NE(std::find(board.begin(), board.end(), c.family), board.end()) << c.id;
    EXPECT_NE(std::find(player.begin(), player.end(), c.family), player.end()) << c.id;
  }
  // A Traditional Chinese form asks for the Traditional forms before any
  // other CJK region's.
  const auto cht = FontFamiliesFor(FormFontFor(1028).Name, 1028);
  const auto tc = std::find(cht.begin(), cht.end(), u"Noto Sans CJK TC");
  const auto kr = std::find(cht.begin(), cht.end(), u"Noto Sans CJK KR");
  EXPECT_LT(tc, kr);
}

}  // namespace
}  // namespace veltra::test
