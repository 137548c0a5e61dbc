// What the language tests share: the 25 languages with a language id each,
// where the shipped files lie, and a reader of language files written here
// from the file format alone (not the programs' INI reader), so that the
// programs' reading can be checked against it.
#pragma once

#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace veltra::test {

struct TLanguage {
  const char* Code;    // the three letters of its files
  int Id;              // a language id that reads that file
  const char* Locale;  // a desktop locale of that language
};

inline const std::vector<TLanguage>& AllLanguages() {
  static const std::vector<TLanguage> kLanguages = {
      {"ENU", 1033, "en_US.UTF-8"}, {"ARA", 1025, "ar_SA.UTF-8"}, {"BGR", 1026, "bg_BG.UTF-8"},
      {"CHS", 2052, "zh_CN.UTF-8"}, {"CHT", 1028, "zh_TW.UTF-8"}, {"CSY", 1029, "cs_CZ.UTF-8"},
      {"DAN", 1030, "da_DK.UTF-8"}, {"DEU", 1031, "de_DE.UTF-8"}, {"ESN", 3082, "es_ES.UTF-8"},
      {"FAR", 1065, "fa_IR.UTF-8"}, {"FIN", 1035, "fi_FI.UTF-8"}, {"FRA", 1036, "fr_FR.UTF-8"},
      {"IND", 1057, "id_ID.UTF-8"}, {"ITA", 1040, "it_IT.UTF-8"}, {"JPN", 1041, "ja_JP.UTF-8"},
      {"KOR", 1042, "ko_KR.UTF-8"}, {"LTH", 1063, "lt_LT.UTF-8"}, {"MNN", 1104, "mn_MN.UTF-8"},
      {"NON", 2068, "nn_NO.UTF-8"}, {"PLK", 1045, "pl_PL.UTF-8"}, {"PTB", 1046, "pt_BR.UTF-8"},
      {"ROM", 1048, "ro_RO.UTF-8"}, {"RUS", 1049, "ru_RU.UTF-8"}, {"SVE", 1053, "sv_SE.UTF-8"},
      {"VIT", 1066, "vi_VN.UTF-8"},
  };
  return kLanguages;
}

// The resources as they are kept in the source tree.
inline std::filesystem::path SourceResources() {
  return std::filesystem::weakly_canonical(FixtureDir() / ".." / ".." / "resources");
}

// One value of a language file: as it stands after "=", and as a reader
// gives it (blanks around it and one pair of enclosing quotes removed).
struct TRawValue {
  QString Raw;
  QString Text;
};
// Section -> key -> value, sections and keys as written.
using TLanguageTable = std::map<QString, std::map<QString, TRawValue>>;

struct TLanguageFile {
  bool Utf16WithBom = false;
  bool Utf8WithBom = false;
  bool CrLfOnly = true;  // every line ends in CR LF, no lone CR or LF
  QString Text;
  TLanguageTable Table;
};

// Reads a language file by the format: UTF-16LE after FF FE, else UTF-8
// (its BOM dropped); lines "[Section]" and "key=value", ';' comments.
inline std::optional<TLanguageFile> ReadLanguageFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::string bytes = ReadFile(path);
  TLanguageFile file;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    file.Utf16WithBom = true;
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (bytes.size() % 2 != 0) file.CrLfOnly = false;  // a torn last unit
    file.Text = QString::fromStdU16String(units);
  } else {
    file.Utf8WithBom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    file.Text = QString::fromUtf8(bytes.data() + (file.Utf8WithBom ? 3 : 0),
                                  static_cast<qsizetype>(bytes.size() - (file.Utf8WithBom ? 3 : 0)));
  }
  for (qsizetype i = 0; i < file.Text.size(); ++i) {
    const QChar c = file.Text[i];
    if (c == u'\n' && (i == 0 || file.Text[i - 1] != u'\r')) file.CrLfOnly = false;
    if (c == u'\r' && (i + 1 == file.Text.size() || file.Text[i + 1] != u'\n')) file.CrLfOnly = false;
  }
  QString section;
  const auto trimBlanks = [](QString s) {
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t')) s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t')) s.chop(1);
    return s;
  };
  for (QString line : file.Text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QString body = trimBlanks(line);
    if (body.isEmpty() || body.startsWith(u';')) continue;
    if (body.startsWith(u'[') && body.contains(u']')) {
      section = trimBlanks(body.mid(1, body.indexOf(u']') - 1));
      continue;
    }
    const qsizetype eq = body.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = trimBlanks(body.left(eq));
    if (file.Table[section].count(key) != 0) continue;  // the first one counts
    TRawValue value;
    value.Raw = trimBlanks(body.mid(eq + 1));
    value.Text = value.Raw;
    if (value.Text.size() >= 2 && value.Text.front() == value.Text.back() &&
        (value.Text.front() == u'"' || value.Text.front() == u'\''))
      value.Text = value.Text.mid(1, value.Text.size() - 2);
    file.Table[section][key] = value;
  }
  return file;
}

}  // namespace veltra::test
