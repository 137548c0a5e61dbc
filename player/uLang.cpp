#include "player/uLang.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "player/uPub.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace veltra::player {

namespace {

constexpr TPlayerText kTexts[] = {
    {u"Common", 1},       {u"Common", 2},       {u"Common", 4},
    {u"Messages", 100},   {u"Messages", 102},   {u"Messages", 103},   {u"Messages", 104},
    {u"Messages", 106},   {u"Messages", 107},   {u"Messages", 108},   {u"Messages", 109},
    {u"Messages", 110},   {u"Messages", 111},   {u"Messages", 112},   {u"Messages", 113},
    {u"Messages", 114},   {u"Messages", 115},   {u"Messages", 116},   {u"Messages", 117},
    {u"Messages", 118},   {u"Messages", 119},   {u"Messages", 120},   {u"Messages", 121},
    {u"Messages", 122},   {u"Messages", 123},   {u"Messages", 124},   {u"Messages", 125},
    {u"Print", 600},      {u"Print", 601},      {u"Print", 602},      {u"Print", 603},
    {u"Print", 604},      {u"Print", 605},
    {u"Progress", 1100},  {u"Progress", 1101},  {u"Progress", 1104},
    {u"Menu", 200},       {u"Menu", 201},       {u"Menu", 202},       {u"Menu", 203},
    {u"Menu", 204},       {u"Menu", 205},       {u"Menu", 206},       {u"Menu", 207},
    {u"Menu", 208},       {u"Menu", 209},       {u"Menu", 210},       {u"Menu", 211},
    {u"Menu", 212},       {u"Menu", 213},       {u"Menu", 214},       {u"Menu", 215},
    {u"Menu", 216},       {u"Menu", 217},       {u"Menu", 218},       {u"Menu", 219},
    {u"Menu", 220},       {u"Menu", 221},       {u"Menu", 222},       {u"Menu", 223},
    {u"Hint", 300},       {u"Hint", 301},       {u"Hint", 302},       {u"Hint", 303},
    {u"Hint", 304},       {u"Hint", 305},       {u"Hint", 306},       {u"Hint", 307},
    {u"Hint", 308},       {u"Hint", 309},       {u"Hint", 310},       {u"Hint", 311},
    {u"Hint", 312},       {u"Hint", 313},
    {u"Bookmark", 402},   {u"Bookmark", 403},   {u"Bookmark", 404},   {u"Bookmark", 405},
    {u"Bookmark", 406},   {u"Bookmark", 407},   {u"Bookmark", 409},   {u"Bookmark", 410},
    {u"Bookmark", 411},
    {u"RecentFiles", 500}, {u"RecentFiles", 501}, {u"RecentFiles", 502}, {u"RecentFiles", 503},
    {u"RecentFiles", 504},
    {u"TabControl", 800}, {u"TabControl", 801}, {u"TabControl", 802},
    {u"Config", 900},     {u"Config", 901},     {u"Config", 902},     {u"Config", 903},
    {u"Config", 904},     {u"Config", 905},     {u"Config", 906},     {u"Config", 907},
    {u"Config", 908},     {u"Config", 909},     {u"Config", 910},     {u"Config", 911},
    {u"Config", 912},     {u"Config", 913},     {u"Config", 914},     {u"Config", 915},
    {u"Config", 916},     {u"Config", 917},     {u"Config", 918},     {u"Config", 919},
    {u"Config", 920},     {u"Config", 921},     {u"Config", 922},
    {u"Note", 1100},      {u"Note", 1101},      {u"Note", 1102},      {u"Note", 1103},
    {u"Note", 1104},      {u"Note", 1105},
    {u"BookmarkManager", 1200}, {u"BookmarkManager", 1201}, {u"BookmarkManager", 1202},
    {u"BookmarkManager", 1203}, {u"BookmarkManager", 1204}, {u"BookmarkManager", 1205},
    {u"BookmarkManager", 1206},
};
constexpr std::size_t kTextCount = std::size(kTexts);

constexpr std::u16string_view kNotRecordedNote =
    u"The corresponding notes are not recorded notes. After the lecture shuts down completely, you can move.";

constexpr std::u16string_view kMediaMissing =
    u"The sound or video of this lesson is missing. The lesson is shown without it.";
constexpr std::u16string_view kMediaDamaged =
    u"The sound or video of this lesson is damaged and cannot be played. The lesson is shown without it.";

constexpr std::u16string_view kOverUnpackBudget =
    u"This file cannot be opened: its contents would take more disk space than a file of its size may.";
constexpr std::u16string_view kNoDiskSpace =
    u"This file cannot be opened: its contents need more disk space than is free.";
constexpr std::u16string_view kNoSoundOutput = u"No sound output is available: the lesson plays without sound.";
constexpr std::u16string_view kBookmarksNotStored =
    u"The bookmarks of this lesson cannot be saved in its file: it is read-only, was opened from the web or has "
    u"been replaced since it was opened. They are kept until VeltraPlayer is closed.";
constexpr std::u16string_view kBookmarksWriteFailed =
    u"The bookmarks could not be saved in %s; the file was left as it was. They are kept until VeltraPlayer is "
    u"closed.";

constexpr std::u16string_view kWebLinkUsed =
    u"This web link has already been used. Open it again from its web page.";
constexpr std::u16string_view kWebLinkIncomplete =
    u"This web link is incomplete: it names no media, no lesson address or no file name.";
constexpr std::u16string_view kWebLinkDamaged =
    u"This web link is damaged and cannot be used.";
constexpr std::u16string_view kWebLinkScheme =
    u"This web link cannot be used: its addresses must begin with http:// or https://.";
constexpr std::u16string_view kWebLinkName =
    u"This web link cannot be used: the file name it gives is not a plain file name.";
constexpr std::u16string_view kWebDownloadFailed =
    u"The lesson could not be downloaded from %s.";
constexpr std::u16string_view kWebLinkUnreadable =
    u"The web link %s cannot be read.";
constexpr std::u16string_view kWebLessonOverDisk =
    u"The lesson at %s cannot be downloaded: it needs more disk space than is free.";
constexpr std::u16string_view kWebLessonOverSize =
    u"The lesson at %s cannot be downloaded: it is far larger than a lesson can be.";
constexpr std::u16string_view kWebLessonStalled =
    u"The download from %s stopped: nothing more arrived for a minute.";
constexpr std::u16string_view kNewVersionNoUpdater =
    u"Version %s of VeltraPlayer is available. Ask the person who looks after this computer to install it.";

std::u16string_view DefaultOf(const TPlayerText& t) {
  if (t.Section != u"Messages") return {};
  switch (t.Key) {
    case 107:
      return kNotRecordedNote;
    case 108:
      return kMediaMissing;
    case 109:
      return kMediaDamaged;
    case 110:
      return kOverUnpackBudget;
    case 111:
      return kNoSoundOutput;
    case 112:
      return kBookmarksNotStored;
    case 113:
      return kBookmarksWriteFailed;
    case 114:
      return kNoDiskSpace;
    case 115:
      return kWebLinkUsed;
    case 116:
      return kWebLinkIncomplete;
    case 117:
      return kWebLinkDamaged;
    case 118:
      return kWebLinkScheme;
    case 119:
      return kWebLinkName;
    case 120:
      return kWebDownloadFailed;
    case 121:
      return kWebLinkUnreadable;
    case 122:
      return kNewVersionNoUpdater;
    case 123:
      return kWebLessonOverDisk;
    case 124:
      return kWebLessonOverSize;
    case 125:
      return kWebLessonStalled;
    default:
      return {};
  }
}

std::vector<std::u16string>& Loaded() {
  static std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> v;
    for (const auto& t : kTexts) v.emplace_back(DefaultOf(t));
    return v;
  }();
  return texts;
}

struct TLanguageFile {
  std::u16string_view Code;
  std::initializer_list<int> Ids;
};

const std::map<int, std::u16string_view>& FileById() {
  static const std::map<int, std::u16string_view> byId = [] {
    static const TLanguageFile kFiles[] = {
        {u"ARA",
         {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361,
          16385}},
        {u"BGR", {1026}},
        {u"CHT", {1028, 3076, 5124}},
        {u"CSY", {1029}},
        {u"DAN", {1030}},
        {u"DEU", {1031, 2055, 3079, 4103, 5127}},
        {u"ENU",
         {1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297, 13321, 16393, 17417,
          18441}},
        {u"ESN", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346,
                  15370, 16394, 17418, 18442, 19466, 20490, 21514}},
        {u"FIN", {1035}},
        {u"FRA", {1036, 2060, 3084, 4108, 5132, 6156}},
        {u"ITA", {1040, 2064}},
        {u"JPN", {1041}},
        {u"KOR", {1042}},
        {u"NON", {1044, 2068}},
        {u"PLK", {1045}},
        {u"PTB", {1046, 2070}},
        {u"ROM", {1048}},
        {u"RUS", {1049}},
        {u"SVE", {1053, 2077}},
        {u"IND", {1057}},
        {u"LTH", {1063}},
        {u"FAR", {1065}},
        {u"VIT", {1066}},
        {u"MNN", {1104}},
        {u"CHS", {2052, 4100}},
    };
    std::map<int, std::u16string_view> m;
    for (const auto& f : kFiles)
      for (int id : f.Ids) m.emplace(id, f.Code);
    return m;
  }();
  return byId;
}

}  // namespace

std::span<const TPlayerText> PlayerTexts() { return {kTexts, kTextCount}; }

std::u16string LanguageFileName(int languageId) {
  const auto& byId = FileById();
  const auto it = byId.find(languageId);
  const std::u16string_view code = it != byId.end() ? it->second : std::u16string_view(u"ENU");
  return std::u16string(kPlayerLanguageFolder) + u"/" + std::u16string(code) + u".lng";
}

namespace {

// Follows the parts of a relative name below a folder, each matched without
// regard to case; where several entries match one part (a "Language" and a
// "language" folder side by side) every one of them is tried.
std::filesystem::path FindCaseInsensitive(const std::filesystem::path& folder, const QStringList& parts, int next) {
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
    std::filesystem::path found = FindCaseInsensitive(it->path(), parts, next + 1);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

std::filesystem::path FindLanguageFile(int languageId, const std::filesystem::path& programFolder) {
  const QStringList parts = QString::fromStdU16String(LanguageFileName(languageId)).split(u'/');
  return FindCaseInsensitive(programFolder, parts, 0);
}

void LoadLanguage(int languageId, const std::filesystem::path& programFolder) {
  const std::filesystem::path file = FindLanguageFile(languageId, programFolder);
  // Files without a byte-order mark are in the language's own code page.
  std::optional<platform::TIniFile> ini;
  if (!file.empty()) ini.emplace(file, platform::CodePageForLanguage(languageId));
  auto& texts = Loaded();
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const auto& t = kTexts[i];
    const std::u16string key = platform::Utf8ToUtf16(std::to_string(t.Key));
    texts[i] = ini ? ini->ReadString(t.Section, key, DefaultOf(t)) : std::u16string(DefaultOf(t));
  }
}

const std::u16string& Lang(std::u16string_view section, int key) {
  static const std::u16string kEmpty;
  for (std::size_t i = 0; i < kTextCount; ++i)
    if (kTexts[i].Key == key && kTexts[i].Section == section) return Loaded()[i];
  return kEmpty;
}

QString QLang(std::u16string_view section, int key) { return QString::fromStdU16String(Lang(section, key)); }

bool LanguageAvailable(int languageId, const std::filesystem::path& programFolder) {
  return LanguageFileName(languageId) == LanguageFileName(1033) || !FindLanguageFile(languageId, programFolder).empty();
}

TFormFont PlayerFormFontFor(int languageId) {
  // Every Arabic region reads the Arabic file, and so reads right to left.
  if (IsRightToLeftLanguage(languageId)) return {u"Tahoma", 8, 1, true};
  switch (languageId) {
    case 1028:
    case 2052:
    case 4100:
      return {u"simsun", 9, 1, false};
    case 1033: case 1042: case 2057: case 3081: case 4105: case 5129: case 6153: case 7177:
    case 8201: case 9225: case 10249: case 11273: case 12297: case 13321: case 16393: case 17417:
    case 18441:
      return {u"Tahoma", 8, 0, false};
    case 1041:
      return {u"MS UI Gothic", 9, 128, false};
    default:
      return {u"Tahoma", 8, 1, false};
  }
}

void SetFormFont(QWidget* form) {
  if (!form) return;
  const TFormFont f = PlayerFormFontFor(LanguageID);
  QFont font = form->font();
  QStringList families;
  for (const auto& family : FontFamiliesFor(f.Name, LanguageID)) families << QString::fromStdU16String(family);
  font.setFamilies(families);
  font.setPointSize(f.Size);
  form->setFont(font);
  form->setLayoutDirection(f.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace veltra::player
