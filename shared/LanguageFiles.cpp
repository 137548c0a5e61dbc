#include "shared/LanguageFiles.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace veltra {

namespace {

// A language file, the id a start narrows its language to, and every id
// that reads it.
struct TLanguageFile {
  std::u16string_view Code;
  int Narrowed;
  std::initializer_list<int> Ids;
};

// The ids no row names read English.
const TLanguageFile kFiles[] = {
    {u"ARA",
     1025,
     {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385}},
    {u"BGR", 1026, {1026}},
    {u"CHT", 1028, {1028, 3076, 5124}},
    {u"CSY", 1029, {1029}},
    {u"DAN", 1030, {1030}},
    {u"DEU", 1031, {1031, 2055, 3079, 4103, 5127}},
    {u"ENU",
     1033,
     {1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297, 13321, 16393, 17417, 18441,
      1043, 2067}},
    {u"ESN", 3082, {1034,  2058,  3082,  4106,  5130,  6154,  7178,  8202,  9226,  10250, 11274,
                    12298, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490, 21514}},
    {u"FIN", 1035, {1035}},
    {u"FRA", 1036, {1036, 2060, 3084, 4108, 5132, 6156}},
    {u"ITA", 1040, {1040, 2064}},
    {u"JPN", 1041, {1041}},
    {u"KOR", 1042, {1042}},
    {u"NON", 2068, {1044, 2068}},
    {u"PLK", 1045, {1045}},
    {u"PTB", 1046, {1046, 2070}},
    {u"ROM", 1048, {1048}},
    {u"RUS", 1049, {1049}},
    {u"SVE", 1053, {1053, 2077}},
    {u"IND", 1057, {1057}},
    {u"LTH", 1063, {1063}},
    {u"FAR", 1065, {1065}},
    {u"VIT", 1066, {1066}},
    {u"MNN", 1104, {1104, 2128}},
    {u"CHS", 2052, {2052, 4100}},
};

const TLanguageFile* FileOf(int languageId) {
  for (const TLanguageFile& f : kFiles)
    for (int id : f.Ids)
      if (id == languageId) return &f;
  return nullptr;
}

std::filesystem::path FindParts(const std::filesystem::path& folder, const QStringList& parts, int next) {
  if (next == parts.size()) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder, ec) ? folder : std::filesystem::path();
  }
  // Each name as its bytes: one that is not UTF-8 never matches (.u16string()
  // would throw on it), and a folder that cannot be read on is as good as
  // missing.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (QString::fromStdString(it->path().filename().string()).compare(parts[next], Qt::CaseInsensitive) != 0)
      continue;
    std::filesystem::path found = FindParts(it->path(), parts, next + 1);
    if (!found.empty()) return found;
  }
  return {};
}

// A text is shown, cut and converted as characters: half of a surrogate
// pair without its other half (a UTF-16 file may hold one) becomes U+FFFD,
// as a text decoder reads a broken character.
void ReplaceLoneSurrogates(std::u16string& text) {
  const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (high(text[i]) && i + 1 < text.size() && low(text[i + 1]))
      ++i;
    else if (high(text[i]) || low(text[i]))
      text[i] = u'\uFFFD';
  }
}

// Cuts to the length without leaving half of a surrogate pair at the end.
void CapLength(std::u16string& text, std::size_t maxLength) {
  if (text.size() <= maxLength) return;
  std::size_t length = maxLength;
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  text.resize(length);
}

}  // namespace

std::u16string_view LanguageCode(int languageId) {
  const TLanguageFile* f = FileOf(languageId);
  return f ? f->Code : std::u16string_view(u"ENU");
}

int NarrowLanguageID(int languageId) {
  const TLanguageFile* f = FileOf(languageId);
  return f ? f->Narrowed : 1033;
}

std::filesystem::path FindWithoutCase(const std::filesystem::path& folder, std::u16string_view relative) {
  return FindParts(folder, QString::fromStdU16String(std::u16string(relative)).split(u'/'), 0);
}

TLanguageTexts::TLanguageTexts(std::span<const TLangText> table) : FTable(table) {
  for (std::size_t i = 0; i < FTable.size(); ++i)
    FIndex.emplace(std::pair{FTable[i].Section, FTable[i].Key}, int(i));
}

void TLanguageTexts::Load(const std::filesystem::path& file, int languageId, std::size_t maxLength) {
  // Files without a byte-order mark are in the language's own code page.
  std::optional<platform::TIniFile> ini;
  if (!file.empty()) ini.emplace(file, platform::CodePageForLanguage(languageId));
  FTexts.assign(FTable.size(), std::u16string());
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    const TLangText& t = FTable[i];
    const std::u16string key = platform::Utf8ToUtf16(std::to_string(t.Key));
    FTexts[i] = ini ? ini->ReadString(t.Section, key, t.English) : std::u16string(t.English);
    ReplaceLoneSurrogates(FTexts[i]);
    CapLength(FTexts[i], maxLength);
  }
}

int TLanguageTexts::IndexOf(std::u16string_view section, int key) const {
  const auto it = FIndex.find(std::pair{section, key});
  return it == FIndex.end() ? -1 : it->second;
}

const std::u16string& TLanguageTexts::Text(std::u16string_view section, int key) const {
  static const std::u16string kEmpty;
  const int i = IndexOf(section, key);
  if (i < 0 || static_cast<std::size_t>(i) >= FTexts.size()) return kEmpty;
  return FTexts[static_cast<std::size_t>(i)];
}

}  // namespace veltra
