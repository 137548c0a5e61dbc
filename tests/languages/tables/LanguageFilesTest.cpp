// The shipped language files of both programs, 25 languages each: UTF-16LE
// with a byte-order mark and CR LF line ends (English as it always was),
// the same sections and keys as the English file with a text for each,
// every placeholder, tab, enclosing quote, accelerator and line-break mark
// of the English text kept; each file reads through the program's own
// reader to the texts it holds; the build puts every file beside the
// programs; the help files exist for each language.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <string>

#include "languages/LanguageFileSupport.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "player/uLang.h"
#include "shared/uLang.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

std::string S(const QString& s) {
  return s.toStdString();
}

struct TProgramFiles {
  const char* Name;
  fs::path Folder;  // below the resources
};

const TProgramFiles kPrograms[] = {{"board", "Language"}, {"player", fs::path("Language") / "Player"}};

// The marks a translation must carry over from the English text: printf
// placeholders in their order, tabs, accelerators ("&" before a letter; an
// "&" between words is the word "and" and may be translated) and written
// line breaks.
QStringList Marks(const QString& text) {
  QStringList marks;
  static const QRegularExpression kMark(QStringLiteral(R"(%[sdu]|\t|&&|&(?=\w)|\\n|\\r|#13|#10|<br>)"));
  for (auto it = kMark.globalMatch(text); it.hasNext();) {
    const QString m = it.next().captured();
    if (m != QStringLiteral("&&")) marks << m;
  }
  return marks;
}

bool Quoted(const QString& raw) {
  return raw.size() >= 2 && raw.front() == raw.back() && (raw.front() == u'"' || raw.front() == u'\'');
}

// Everything wrong with one translation against the English file.
std::vector<std::string> Faults(const TLanguageFile& english, const TLanguageFile& file, bool english_) {
  std::vector<std::string> faults;
  // The English files stay in the encoding they always had.
  if (!english_ && !file.Utf16WithBom) faults.push_back("not UTF-16LE with a byte-order mark");
  if (!english_ && !file.CrLfOnly) faults.push_back("a line does not end in CR LF");
  for (const auto& [section, keys] : english.Table) {
    const auto s = file.Table.find(section);
    for (const auto& [key, value] : keys) {
      const std::string where = "[" + S(section) + "] " + S(key);
      if (s == file.Table.end() || s->second.count(key) == 0) {
        faults.push_back(where + " is missing");
        continue;
      }
      const TRawValue& t = s->second.at(key);
      if (!value.Text.isEmpty() && t.Text.trimmed().isEmpty()) faults.push_back(where + " is empty");
      if (Marks(t.Text) != Marks(value.Text))
        faults.push_back(where + " changes the marks " + S(Marks(value.Text).join(u' ')) + " into " +
                         S(Marks(t.Text).join(u' ')));
      if (Quoted(value.Raw) != Quoted(t.Raw))
        faults.push_back(where +
                         (Quoted(value.Raw) ? " lost its enclosing quotes" : " gained enclosing quotes"));
    }
  }
  for (const auto& [section, keys] : file.Table) {
    const auto s = english.Table.find(section);
    for (const auto& [key, value] : keys)
      if (s == english.Table.end() || s->second.count(key) == 0)
        faults.push_back("[" + S(section) + "] " + S(key) + " is not in the English file");
  }
  return faults;
}

TEST(ShippedLanguageFiles, EveryLanguageHasEveryEnglishKeyWithItsMarks) {
  for (const TProgramFiles& program : kPrograms) {
    const auto english = ReadLanguageFile(SourceResources() / program.Folder / "ENU.lng");
    ASSERT_TRUE(english) << program.Name << ": no English file";
    ASSERT_FALSE(english->Table.empty());
    for (const TLanguage& language : AllLanguages()) {
      SCOPED_TRACE(std::string(program.Name) + " " + language.Code);
      const fs::path path = SourceResources() / program.Folder / (std::string(language.Code) + ".lng");
      const auto file = ReadLanguageFile(path);
      if (!file) {
        ADD_FAILURE() << path << " is missing";
        continue;
      }
      for (const std::string& fault : Faults(*english, *file, std::string(language.Code) == "ENU"))
        ADD_FAILURE() << fault;
    }
  }
}

TEST(ShippedLanguageFiles, TheEnglishFilesStayAsTheyAre) {
  // The board's English file is UTF-8 with a byte-order mark and CR LF: the
  // translations were made from it, and git must keep it so.
  const auto board = ReadLanguageFile(SourceResources() / "Language" / "ENU.lng");
  ASSERT_TRUE(board);
  EXPECT_TRUE(board->Utf8WithBom);
  EXPECT_TRUE(board->CrLfOnly);
}

TEST(ShippedLanguageFiles, EachFileReadsThroughTheProgramsReaderToItsTexts) {
  for (const TLanguage& language : AllLanguages()) {
    SCOPED_TRACE(language.Code);
    const fs::path boardFile = SourceResources() / "Language" / (std::string(language.Code) + ".lng");
    const fs::path playerFile =
        SourceResources() / "Language" / "Player" / (std::string(language.Code) + ".lng");
    for (const fs::path& path : {boardFile, playerFile}) {
      const auto file = ReadLanguageFile(path);
      if (!file) {
        ADD_FAILURE() << path << " is missing";
        continue;
      }
      const platform::TIniFile ini(path, platform::CodePageForLanguage(language.Id));
      for (const auto& [section, keys] : file->Table)
        for (const auto& [key, value] : keys)
          EXPECT_EQ(QString::fromStdU16String(
                        ini.ReadString(section.toStdU16String(), key.toStdU16String(), u"<missing>")),
                    value.Text)
              << path.filename() << " [" << S(section) << "] " << S(key);
    }

    // The programs' own loading, from a program folder laid out as the
    // build lays it out.
    const fs::path program = FreshDir(std::string("program-") + language.Code);
    fs::create_directories(program / "Language" / "Player");
    const auto board = ReadLanguageFile(boardFile);
    const auto player = ReadLanguageFile(playerFile);
    if (board) {
      fs::copy_file(boardFile, program / "Language" / boardFile.filename());
      LoadLanguage(language.Id, program);
      for (const TLangText& t : LanguageTexts()) {
        const QString section = QString::fromStdU16String(std::u16string(t.Section));
        const auto s = board->Table.find(section);
        if (s == board->Table.end() || s->second.count(QString::number(t.Key)) == 0) continue;
        EXPECT_EQ(QString::fromStdU16String(Lang(t.Section, t.Key)),
                  s->second.at(QString::number(t.Key)).Text)
            << "board [" << S(section) << "] " << t.Key;
      }
    }
    if (player) {
      fs::copy_file(playerFile, program / "Language" / "Player" / playerFile.filename());
      player::LoadLanguage(language.Id, program);
      for (const player::TPlayerText& t : player::PlayerTexts()) {
        const QString section = QString::fromStdU16String(std::u16string(t.Section));
        const auto s = player->Table.find(section);
        if (s == player->Table.end() || s->second.count(QString::number(t.Key)) == 0) continue;
        EXPECT_EQ(player::QLang(t.Section, t.Key), s->second.at(QString::number(t.Key)).Text)
            << "player [" << S(section) << "] " << t.Key;
      }
    }
  }
}

TEST(ShippedLanguageFiles, TheBuildPutsEveryFileBesideThePrograms) {
  std::vector<fs::path> shipped;
  for (const TLanguage& language : AllLanguages()) {
    const std::string code = language.Code;
    shipped.push_back(fs::path("Language") / (code + ".lng"));
    shipped.push_back(fs::path("Language") / "Player" / (code + ".lng"));
    shipped.push_back("HelpImport_" + code + ".html");
  }
  for (const char* name :
       {"InfoShortkey_ENU.txt", "InfoShortkey_ENUCHS.txt", "InfoShortkey_ENUJPN.txt", "InfoShortkey_KOR.txt"})
    shipped.push_back(name);
  for (const fs::path& rel : shipped) {
    std::error_code ec;
    if (!fs::is_regular_file(SourceResources() / rel, ec)) {
      ADD_FAILURE() << rel << " is missing from the resources";
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(BinDir() / rel, ec)) << rel << " is not beside the programs";
    EXPECT_TRUE(ReadFile(BinDir() / rel) == ReadFile(SourceResources() / rel))
        << rel << " differs from its source";
  }
}

TEST(ShippedLanguageFiles, HelpFilesExistForEveryLanguageInTheirEncoding) {
  // The board's import help is an HTML page in UTF-8 for each language.
  for (const TLanguage& language : AllLanguages()) {
    const fs::path path = SourceResources() / ("HelpImport_" + std::string(language.Code) + ".html");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      ADD_FAILURE() << path.filename() << " is missing";
      continue;
    }
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes)), bytes)
        << path.filename() << " is not UTF-8";
    EXPECT_GT(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed().size(), 20)
        << path.filename() << " is empty";
  }
  // The player's lists of shortcut keys: the three Asian ones in UTF-16LE
  // with a byte-order mark and CR LF line ends.
  for (const char* name : {"InfoShortkey_ENUCHS.txt", "InfoShortkey_ENUJPN.txt", "InfoShortkey_KOR.txt"}) {
    const fs::path path = SourceResources() / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    const auto file = ReadLanguageFile(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Utf16WithBom) << name;
    EXPECT_TRUE(file->CrLfOnly) << name;
    EXPECT_GT(file->Text.trimmed().size(), 20) << name << " is empty";
  }
}

}  // namespace
}  // namespace veltra::test
