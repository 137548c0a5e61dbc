/*
 * Supplies lists and lookups to the settings dialog without needing a window. A folder or file
 * that cannot be opened gives an empty list and an unknown id or name gives -1, so the caller has
 * no error to handle. ProfileIndex expects the vector ListProfiles returned, because its result is
 * used as a row of the list filled from it.
 */
#include "board/config/ConfigLists.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "shared/uOutsideName.h"

namespace veltra {

int ConfigLanguageIndex(int id) {
  for (std::size_t i = 0; i < kConfigLanguages.size(); ++i)
    if (kConfigLanguages[i].Id == id) return static_cast<int>(i);
  return -1;
}

std::vector<std::u16string> ListProfiles(const std::filesystem::path& folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  // A read error ends the loop through ec instead of throwing, and the names gathered so far are
  // still returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    // A name that is not UTF-8 cannot be a profile the settings can name.
    const std::u16string name = PathText(p.filename());
    if (PathOfText(name) != p.filename()) continue;
    if (QString::fromStdU16String(PathText(p.extension()))
            .compare(QStringLiteral(".prx"), Qt::CaseInsensitive) != 0)
      continue;
    if (!it->is_regular_file(ec)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) < 0;
  });
  return names;
}

int ProfileIndex(const std::vector<std::u16string>& profiles, std::u16string_view profile) {
  if (profile.empty()) return 0;
  const auto it = std::find(profiles.begin(), profiles.end(), profile);
  return it == profiles.end() ? -1 : static_cast<int>(it - profiles.begin());
}

std::vector<std::u16string> ReadServerList(const std::filesystem::path& file) {
  std::vector<std::u16string> names;
  QFile f(QString::fromStdU16String(file.u16string()));
  if (!f.open(QIODevice::ReadOnly)) return names;
  // A list of a few servers; anything far larger is not one.
  constexpr qint64 kMaxBytes = 1 << 20;
  const QString text = QString::fromUtf8(f.read(kMaxBytes));
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    // The line "1;Seoul;x" gives "Seoul". Empty fields are kept, so "1;" has two fields and adds
    // an empty name, while "1" has one and is skipped.
    const QStringList fields = line.split(u';');
    if (fields.size() < 2) continue;
    names.push_back(fields[1].toStdU16String());
  }
  return names;
}

}  // namespace veltra
