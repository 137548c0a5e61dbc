#include "platform/Resources.h"

#include "platform/Folders.h"

#include <QPixmap>
#include <QRegularExpression>
#include <QString>

#include <map>
#include <mutex>

namespace veltra::platform {

namespace {

QString Lower(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toLower(); }

// The entries of each folder looked in, by lower-cased name. The board looks
// up a few hundred skins by name at start-up in a folder of some five hundred;
// reading the folder once keeps that from growing with the product of the
// two. A name the index lacks, or an entry gone from the disk, reads the
// folder again, so files added or removed at run time are still seen. The
// mutex guards the map.
std::mutex folderMutex;
std::map<std::filesystem::path, std::map<QString, std::filesystem::path>> folderIndex;

std::map<QString, std::filesystem::path> ReadFolder(const std::filesystem::path& folder) {
  std::map<QString, std::filesystem::path> entries;
  std::error_code ec;
  // By the name's bytes: a stray name that is not UTF-8 only never matches
  // (.u16string() would throw on it).
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.emplace(QString::fromStdString(it->path().filename().string()).toLower(), it->path());
  return entries;
}

std::optional<std::filesystem::path> FindIn(const std::filesystem::path& folder, const QString& lowerName) {
  std::lock_guard lock(folderMutex);
  auto known = folderIndex.find(folder);
  if (known != folderIndex.end()) {
    auto it = known->second.find(lowerName);
    std::error_code ec;
    if (it != known->second.end() && std::filesystem::exists(it->second, ec)) return it->second;
  }
  auto& entries = folderIndex[folder] = ReadFolder(folder);
  auto it = entries.find(lowerName);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

// Decoded pictures by lower-cased name; the skins are read-only at run time,
// so each is read from disk once. The mutex guards the map.
std::mutex cacheMutex;
std::map<QString, QImage> imageCache;
QString skinSet;  // lower-cased; empty: "Skin/" only

// The picture file of a lower-cased skin name: in the chosen set's folder
// first, then in "Skin/".
std::optional<std::filesystem::path> FindSkin(const QString& set, const QString& lowerName) {
  const std::filesystem::path skins = ProgramFolder() / "Skin";
  if (!set.isEmpty())
    if (auto folder = FindIn(skins, set))
      if (auto path = FindIn(*folder, lowerName + ".png")) return path;
  return FindIn(skins, lowerName + ".png");
}

QString CurrentSkinSet() {
  std::lock_guard lock(cacheMutex);
  return skinSet;
}

std::mutex cursorMutex;
std::map<int, QCursor> cursorSlots;

}  // namespace

std::optional<std::filesystem::path> FindResourceFile(std::u16string_view relativePath) {
  std::filesystem::path current = ProgramFolder();
  const QStringList parts =
      QString::fromStdU16String(std::u16string(relativePath)).split(QRegularExpression("[/\\\\]"), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return std::nullopt;
  for (const QString& part : parts) {
    if (part == "." || part == "..") return std::nullopt;
    auto next = FindIn(current, part.toLower());
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

void SetSkinSet(std::u16string_view name) {
  std::lock_guard lock(cacheMutex);
  skinSet = Lower(name);
}

QImage LoadPngResource(std::u16string_view name) {
  const QString set = CurrentSkinSet();
  const QString lowerName = Lower(name);
  const QString key = set + u'/' + lowerName;
  {
    std::lock_guard lock(cacheMutex);
    auto it = imageCache.find(key);
    if (it != imageCache.end()) return it->second;
  }
  QImage image;
  if (auto path = FindSkin(set, lowerName)) image.load(QString::fromStdString(path->string()), "PNG");
  if (!image.isNull()) {
    std::lock_guard lock(cacheMutex);
    imageCache[key] = image;
  }
  return image;
}

bool PngResourceExists(std::u16string_view name) {
  return FindSkin(CurrentSkinSet(), Lower(name)).has_value();
}

QCursor LoadCursorResource(std::u16string_view name) {
  const auto path = FindIn(ProgramFolder() / "Cursors", Lower(name) + ".png");
  if (!path) return QCursor(Qt::ArrowCursor);
  QImage image;
  if (!image.load(QString::fromStdString(path->string()), "PNG")) return QCursor(Qt::ArrowCursor);
  const int hotX = image.text("HotX").toInt();
  const int hotY = image.text("HotY").toInt();
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void SetAppCursor(int slot, const QCursor& cursor) {
  std::lock_guard lock(cursorMutex);
  cursorSlots[slot] = cursor;
}

QCursor AppCursor(int slot) {
  std::lock_guard lock(cursorMutex);
  auto it = cursorSlots.find(slot);
  return it == cursorSlots.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

}  // namespace veltra::platform
