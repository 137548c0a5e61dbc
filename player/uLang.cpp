/*
 * Keeps the player's interface texts and picks the font its windows use. The table kTexts names
 * each section and key the player reads; one TLanguageTexts object, built from that table on first
 * use, holds the strings in use. LoadLanguage turns a language id into a file name, looks for that
 * file without regard to letter case and refills the object, and Lang and QLang read from it.
 * LanguageAvailable uses the same name and search, so it agrees with what LoadLanguage would find.
 * A window that already shows a text does not follow a later load until its texts are set again.
 */
#include "player/uLang.h"

#include "player/uPub.h"

#include <QWidget>

namespace veltra::player {

namespace {

// The player shows these even without a language file.
constexpr std::u16string_view kNotRecordedNote =
    u"The corresponding notes are not recorded notes. After the lecture shuts down completely, you can move.";

// Missing and damaged media have separate sentences, as TLessonMediaState keeps the two cases
// apart: no file was found, or one was found that cannot be played.
constexpr std::u16string_view kMediaMissing =
    u"The sound or video of this lesson is missing. The lesson is shown without it.";
constexpr std::u16string_view kMediaDamaged =
    u"The sound or video of this lesson is damaged and cannot be played. The lesson is shown without it.";

// This limit depends on the size of the opened file, so freeing disk space does not help;
// kNoDiskSpace is the case where it does.
constexpr std::u16string_view kOverUnpackBudget =
    u"This file cannot be opened: its contents would take more disk space than a file of its size may.";
constexpr std::u16string_view kNoDiskSpace =
    u"This file cannot be opened: its contents need more disk space than is free.";
constexpr std::u16string_view kNoSoundOutput = u"No sound output is available: the lesson plays without sound.";
constexpr std::u16string_view kBookmarksNotStored =
    u"The bookmarks of this lesson cannot be saved in its file: it is read-only, was opened from the web or has "
    u"been replaced since it was opened. They are kept until VeltraPlayer is closed.";
// The %s stays in the stored text, and Lang returns it unfilled. Whoever shows this sentence has
// to put the file's name in, and the same holds for the others below that contain %s.
constexpr std::u16string_view kBookmarksWriteFailed =
    u"The bookmarks could not be saved in %s; the file was left as it was. They are kept until VeltraPlayer is "
    u"closed.";

// The sentences about a link that is used, incomplete, damaged, or has a bad scheme or file name
// take no argument and can be shown as they are.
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
// Here the free disk space is the limit; kWebLessonOverSize is about a size no lesson reaches,
// however much space is free.
constexpr std::u16string_view kWebLessonOverDisk =
    u"The lesson at %s cannot be downloaded: it needs more disk space than is free.";
constexpr std::u16string_view kWebLessonOverSize =
    u"The lesson at %s cannot be downloaded: it is far larger than a lesson can be.";
constexpr std::u16string_view kWebLessonStalled =
    u"The download from %s stopped: nothing more arrived for a minute.";
constexpr std::u16string_view kNewVersionNoUpdater =
    u"Version %s of VeltraPlayer is available. Ask the person who looks after this computer to install it.";

// The third member is the English text used when the language file gives none; {} means the text
// is then empty. A key is unique only within its section: 1100, 1101 and 1104 stand under both
// Progress and Note, so a lookup needs both parts. Numbers left out, such as Messages 101 and 105,
// are not read by the player, so a new text needs a row here before Lang can return it.
constexpr TPlayerText kTexts[] = {
    {u"Common", 1, {}},       {u"Common", 2, {}},       {u"Common", 4, {}},
    {u"Messages", 100, {}},   {u"Messages", 102, {}},   {u"Messages", 103, {}},   {u"Messages", 104, {}},
    {u"Messages", 106, {}},   {u"Messages", 107, kNotRecordedNote},   {u"Messages", 108, kMediaMissing},   {u"Messages", 109, kMediaDamaged},
    {u"Messages", 110, kOverUnpackBudget},   {u"Messages", 111, kNoSoundOutput},   {u"Messages", 112, kBookmarksNotStored},   {u"Messages", 113, kBookmarksWriteFailed},
    {u"Messages", 114, kNoDiskSpace},   {u"Messages", 115, kWebLinkUsed},   {u"Messages", 116, kWebLinkIncomplete},   {u"Messages", 117, kWebLinkDamaged},
    {u"Messages", 118, kWebLinkScheme},   {u"Messages", 119, kWebLinkName},   {u"Messages", 120, kWebDownloadFailed},   {u"Messages", 121, kWebLinkUnreadable},
    {u"Messages", 122, kNewVersionNoUpdater},   {u"Messages", 123, kWebLessonOverDisk},   {u"Messages", 124, kWebLessonOverSize},   {u"Messages", 125, kWebLessonStalled},
    {u"Print", 600, {}},      {u"Print", 601, {}},      {u"Print", 602, {}},      {u"Print", 603, {}},
    {u"Print", 604, {}},      {u"Print", 605, {}},
    {u"Progress", 1100, {}},  {u"Progress", 1101, {}},  {u"Progress", 1104, {}},
    {u"Menu", 200, {}},       {u"Menu", 201, {}},       {u"Menu", 202, {}},       {u"Menu", 203, {}},
    {u"Menu", 204, {}},       {u"Menu", 205, {}},       {u"Menu", 206, {}},       {u"Menu", 207, {}},
    {u"Menu", 208, {}},       {u"Menu", 209, {}},       {u"Menu", 210, {}},       {u"Menu", 211, {}},
    {u"Menu", 212, {}},       {u"Menu", 213, {}},       {u"Menu", 214, {}},       {u"Menu", 215, {}},
    {u"Menu", 216, {}},       {u"Menu", 217, {}},       {u"Menu", 218, {}},       {u"Menu", 219, {}},
    {u"Menu", 220, {}},       {u"Menu", 221, {}},       {u"Menu", 222, {}},       {u"Menu", 223, {}},
    {u"Hint", 300, {}},       {u"Hint", 301, {}},       {u"Hint", 302, {}},       {u"Hint", 303, {}},
    {u"Hint", 304, {}},       {u"Hint", 305, {}},       {u"Hint", 306, {}},       {u"Hint", 307, {}},
    {u"Hint", 308, {}},       {u"Hint", 309, {}},       {u"Hint", 310, {}},       {u"Hint", 311, {}},
    {u"Hint", 312, {}},       {u"Hint", 313, {}},
    {u"Bookmark", 402, {}},   {u"Bookmark", 403, {}},   {u"Bookmark", 404, {}},   {u"Bookmark", 405, {}},
    {u"Bookmark", 406, {}},   {u"Bookmark", 407, {}},   {u"Bookmark", 409, {}},   {u"Bookmark", 410, {}},
    {u"Bookmark", 411, {}},
    {u"RecentFiles", 500, {}}, {u"RecentFiles", 501, {}}, {u"RecentFiles", 502, {}}, {u"RecentFiles", 503, {}},
    {u"RecentFiles", 504, {}},
    {u"TabControl", 800, {}}, {u"TabControl", 801, {}}, {u"TabControl", 802, {}},
    {u"Config", 900, {}},     {u"Config", 901, {}},     {u"Config", 902, {}},     {u"Config", 903, {}},
    {u"Config", 904, {}},     {u"Config", 905, {}},     {u"Config", 906, {}},     {u"Config", 907, {}},
    {u"Config", 908, {}},     {u"Config", 909, {}},     {u"Config", 910, {}},     {u"Config", 911, {}},
    {u"Config", 912, {}},     {u"Config", 913, {}},     {u"Config", 914, {}},     {u"Config", 915, {}},
    {u"Config", 916, {}},     {u"Config", 917, {}},     {u"Config", 918, {}},     {u"Config", 919, {}},
    {u"Config", 920, {}},     {u"Config", 921, {}},     {u"Config", 922, {}},
    {u"Note", 1100, {}},      {u"Note", 1101, {}},      {u"Note", 1102, {}},      {u"Note", 1103, {}},
    {u"Note", 1104, {}},      {u"Note", 1105, {}},
    {u"BookmarkManager", 1200, {}}, {u"BookmarkManager", 1201, {}}, {u"BookmarkManager", 1202, {}},
    {u"BookmarkManager", 1203, {}}, {u"BookmarkManager", 1204, {}}, {u"BookmarkManager", 1205, {}},
    {u"BookmarkManager", 1206, {}},
};
// Counted from the table, so added rows need no change here.
constexpr std::size_t kTextCount = std::size(kTexts);

// Built on the first call, so it does not depend on the order in which other static objects are
// made. Loading with an empty path finds no file and leaves the built-in English sentences, so a
// message shown before LoadLanguage has run still has its words.
TLanguageTexts& Loaded() {
  static TLanguageTexts texts = [] {
    TLanguageTexts t(kTexts);
    t.Load({}, 1033);
    return t;
  }();
  return texts;
}

}  // namespace

// The span looks into a constant table and stays valid for the whole run.
std::span<const TPlayerText> PlayerTexts() { return {kTexts, kTextCount}; }

// Gives the name only, without checking that the file exists. For 2128 the result is
// "Language/Player/ENU.lng".
std::u16string LanguageFileName(int languageId) {
  // The player knows Mongolian by 1104 alone: the window narrows 2128 to it
  // before it reads the file.
  const std::u16string_view code = languageId == 2128 ? std::u16string_view(u"ENU") : LanguageCode(languageId);
  return std::u16string(kPlayerLanguageFolder) + u"/" + std::u16string(code) + u".lng";
}

std::filesystem::path FindLanguageFile(int languageId, const std::filesystem::path& programFolder) {
  return FindWithoutCase(programFolder, LanguageFileName(languageId));
}

// A file that is not found gives an empty path, which Load treats as in Loaded: the built-in
// sentences stay and the other texts become empty.
void LoadLanguage(int languageId, const std::filesystem::path& programFolder) {
  Loaded().Load(FindLanguageFile(languageId, programFolder), languageId);
}

// The reference leads into the shared object that LoadLanguage refills, so copy the text if it
// must outlast a change of language.
const std::u16string& Lang(std::u16string_view section, int key) { return Loaded().Text(section, key); }

// Returns a converted copy, which a later LoadLanguage does not change.
QString QLang(std::u16string_view section, int key) { return QString::fromStdU16String(Lang(section, key)); }

bool LanguageAvailable(int languageId, const std::filesystem::path& programFolder) {
  // Comparing names instead of ids also covers the ids that fall back to English. 2128 gives the
  // same name as 1033, so it counts as available without a look at the disk.
  return LanguageFileName(languageId) == LanguageFileName(1033) || !FindLanguageFile(languageId, programFolder).empty();
}

TFormFont PlayerFormFontFor(int languageId) {
  // The player's windows draw Traditional Chinese in the Chinese font too.
  if (languageId == 1028) return {u"simsun", 9, 1, false};
  return FormFontFor(languageId);
}

// The language comes from LanguageID, not from a parameter, so it must already hold the wanted id.
// The direction is set last and explicitly, because a window without one of its own takes the
// application's; for a right-to-left language the line leaves the direction as ApplyFormFont left
// it.
void SetFormFont(QWidget* form) {
  if (!form) return;
  ApplyFormFont(form, PlayerFormFontFor(LanguageID), LanguageID);
  // A window of the player reads left to right unless its language reads
  // the other way.
  if (!PlayerFormFontFor(LanguageID).RightToLeft) form->setLayoutDirection(Qt::LeftToRight);
}

}  // namespace veltra::player
