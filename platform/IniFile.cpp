// TIniFile: the whole file is held as its lines, each parsed once into a
// section header, a key or an other line (comment, blank, text without '=').
// Lookups go through an index of the first section of each name and the
// first key of each name in it; any change rebuilds the index.
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/CodePage.h"

namespace veltra::platform {

namespace {

// INI files are small; a file larger than this is taken for something else.
constexpr size_t kMaxFileSize = 64u << 20;

constexpr bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view Unquote(std::u16string_view s) {
  if (s.size() >= 2 && s.front() == s.back() && (s.front() == u'"' || s.front() == u'\'')) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

// The form of a name that compares equal for names that differ only in case.
std::u16string Fold(std::u16string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
  if (ascii) {
    std::u16string folded(name);
    for (char16_t& c : folded)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
  }
  const QString folded = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
  return std::u16string(reinterpret_cast<const char16_t*>(folded.utf16()),
                        static_cast<size_t>(folded.size()));
}

bool IsValidUtf8(std::string_view bytes) {
  // The strict decoder turns every broken sequence into U+FFFD, so only valid
  // input survives the round trip unchanged.
  return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

// Names the file format cannot hold (they would read back as another line).
bool IsWritableSectionName(std::u16string_view name) {
  return !name.empty() && name.find_first_of(u"]\r\n") == std::u16string_view::npos;
}

bool IsWritableKeyName(std::u16string_view name) {
  return !name.empty() && name.front() != u';' && name.front() != u'[' &&
         name.find_first_of(u"=\r\n") == std::u16string_view::npos;
}

mode_t NewFileMode() {
  // umask() cannot be read without setting it, which would race with other
  // threads creating files; the kernel reports it in /proc.
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

struct TIniFile::Index {
  struct Section {
    size_t header = 0;  // the line of the first header with this name
    size_t end = 0;     // the line after its last line: the next header or the end
    std::unordered_map<std::u16string, size_t> keys;  // folded name -> first line of that key
    std::vector<size_t> keyLines;                     // first line of each key, in file order
  };
  std::unordered_map<std::u16string, size_t> byName;  // folded name -> index into sections
  std::vector<Section> sections;                      // in file order

  const Section* Find(std::u16string_view section) const {
    const auto it = byName.find(Fold(Trim(section)));
    return it == byName.end() ? nullptr : &sections[it->second];
  }

  static std::optional<size_t> FindKey(const Section& section, std::u16string_view key) {
    const auto it = section.keys.find(Fold(Trim(key)));
    if (it == section.keys.end()) return std::nullopt;
    return it->second;
  }
};

TIniFile::TIniFile(std::filesystem::path fileName, int legacyCodePage)
    : fileName_(std::move(fileName)),
      legacyCodePage_(legacyCodePage != 0 ? legacyCodePage : kDefaultCodePage) {
  Load();
  Reindex();
}

TIniFile::~TIniFile() {
  if (dirty_) (void)UpdateFile();
}

TIniFile::Line TIniFile::ParseLine(std::u16string text) {
  Line line;
  line.text = std::move(text);
  const std::u16string_view body = Trim(line.text);
  if (body.empty() || body.front() == u';') return line;
  if (body.front() == u'[') {
    if (const size_t close = body.find(u']'); close != std::u16string_view::npos) {
      line.kind = LineKind::Section;
      line.name = Trim(body.substr(1, close - 1));
      return line;
    }
  }
  const size_t eq = body.find(u'=');
  if (eq == std::u16string_view::npos) return line;
  const std::u16string_view name = Trim(body.substr(0, eq));
  if (name.empty()) return line;  // no name a reader could ask for
  line.kind = LineKind::Key;
  line.name = name;
  line.value = Unquote(Trim(body.substr(eq + 1)));
  return line;
}

void TIniFile::Load() {
  const int fd = open(fileName_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    unreadable_ = errno != ENOENT;
    return;
  }
  std::string bytes;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxFileSize;
  if (ok) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || bytes.size() + static_cast<size_t>(n) > kMaxFileSize) {
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (!ok) {
    unreadable_ = true;
    return;
  }

  std::u16string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    encoding_ = Encoding::Utf16LeBom;
    text = DecodeUtf16Le(std::string_view(bytes).substr(2));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    encoding_ = Encoding::Utf8Bom;
    text = Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else if (IsValidUtf8(bytes)) {
    encoding_ = Encoding::Utf8;
    text = Utf8ToUtf16(bytes);
  } else {
    encoding_ = Encoding::Legacy;
    text = FromCodePage(bytes, legacyCodePage_);
  }

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    size_t lineEnd = end;
    if (lineEnd > start && text[lineEnd - 1] == u'\r') --lineEnd;
    lines_.push_back(ParseLine(text.substr(start, lineEnd - start)));
    start = end + 1;
  }
}

void TIniFile::Reindex() {
  // Built whenever the lines change, so that reads stay const and can run on
  // several threads at once.
  auto index = std::make_unique<Index>();
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;  // none outside a section and in a repeated one
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::Section) {
      // A section ends at the next header of any name, a repeated one included.
      if (current != kNone) index->sections[current].end = i;
      current = kNone;
      if (index->byName.emplace(Fold(line.name), index->sections.size()).second) {
        current = index->sections.size();
        index->sections.push_back(Index::Section{i, lines_.size(), {}, {}});
      }
    } else if (line.kind == LineKind::Key && current != kNone) {
      auto& section = index->sections[current];
      if (section.keys.emplace(Fold(line.name), i).second) section.keyLines.push_back(i);
    }
  }
  index_ = std::move(index);
}

void TIniFile::Changed() {
  dirty_ = true;
  Reindex();
}

std::u16string TIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view defaultValue) const {
  const Index& index = GetIndex();
  if (const auto* s = index.Find(section))
    if (const auto line = Index::FindKey(*s, key)) return lines_[*line].value;
  return std::u16string(defaultValue);
}

int TIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int defaultValue) const {
  int value = 0;
  return ParseIniInteger(ReadString(section, key, u""), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  section = Trim(section);
  key = Trim(key);
  // A name that would read back as another line, or a value that would start
  // new lines, would corrupt the file for every later reader.
  if (!IsWritableSectionName(section) || !IsWritableKeyName(key)) return;
  std::u16string oneLine(value);
  std::replace_if(
      oneLine.begin(), oneLine.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');

  const Index& index = GetIndex();
  const Index::Section* s = index.Find(section);
  if (!s) {
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(ParseLine(u""));
    lines_.push_back(ParseLine(u"[" + std::u16string(section) + u"]"));
    lines_.push_back(ParseLine(std::u16string(key) + u"=" + oneLine));
    Changed();
    return;
  }
  if (const auto at = Index::FindKey(*s, key)) {
    std::u16string text = lines_[*at].name + u"=" + oneLine;
    if (text == lines_[*at].text) return;
    lines_[*at] = ParseLine(std::move(text));
    Changed();
    return;
  }
  size_t insertAt = s->header + 1;
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (lines_[i].kind == LineKind::Key) insertAt = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                ParseLine(std::u16string(key) + u"=" + oneLine));
  Changed();
}

void TIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int value) {
  const std::string text = std::to_string(value);
  WriteString(section, key, std::u16string(text.begin(), text.end()));
}

void TIniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

std::vector<std::u16string> TIniFile::ReadSections() const {
  std::vector<std::u16string> names;
  for (const auto& s : GetIndex().sections) names.push_back(lines_[s.header].name);
  return names;
}

std::vector<std::u16string> TIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> keys;
  if (const auto* s = GetIndex().Find(section))
    for (size_t line : s->keyLines) keys.push_back(lines_[line].name);
  return keys;
}

bool TIniFile::SectionExists(std::u16string_view section) const {
  return GetIndex().Find(section) != nullptr;
}

bool TIniFile::ValueExists(std::u16string_view section, std::u16string_view key) const {
  const auto* s = GetIndex().Find(section);
  return s && Index::FindKey(*s, key).has_value();
}

void TIniFile::EraseSection(std::u16string_view section) {
  // Every section of the name goes: erasing only the first would bring a
  // repeated one to light.
  const std::u16string folded = Fold(Trim(section));
  bool erased = false;
  size_t i = 0;
  while (i < lines_.size()) {
    if (lines_[i].kind != LineKind::Section || Fold(lines_[i].name) != folded) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != LineKind::Section) ++end;
    // Blank lines and comments just above the next header belong to it.
    if (end < lines_.size())
      while (end > i + 1 && lines_[end - 1].kind == LineKind::Other) --end;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    if (i > 0 && i < lines_.size() && Trim(lines_[i - 1].text).empty() && Trim(lines_[i].text).empty())
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    erased = true;
  }
  if (erased) Changed();
}

void TIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  const Index& index = GetIndex();
  const Index::Section* s = index.Find(section);
  if (!s) return;
  // Every line of the key goes, so that a repeated one does not take its place.
  const std::u16string folded = Fold(Trim(key));
  std::vector<size_t> doomed;
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (lines_[i].kind == LineKind::Key && Fold(lines_[i].name) == folded) doomed.push_back(i);
  if (doomed.empty()) return;
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  Changed();
}

std::string TIniFile::Encode(Encoding& encoding) const {
  std::u16string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += u"\r\n";
  }
  encoding = encoding_;
  if (encoding == Encoding::Legacy) {
    std::string bytes = ToCodePage(text, legacyCodePage_);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (FromCodePage(bytes, legacyCodePage_) == text && (ascii || !IsValidUtf8(bytes))) return bytes;
    // The code page cannot hold every character any more (it would write '?'),
    // or its bytes now read as UTF-8 and would be taken for other text: UTF-8
    // with a BOM keeps the text as it is.
    encoding = Encoding::Utf8Bom;
  }
  switch (encoding) {
    case Encoding::Utf16LeBom: {
      std::string bytes = "\xFF\xFE";
      bytes.reserve(2 + text.size() * 2);
      for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
      }
      return bytes;
    }
    case Encoding::Utf8Bom: {
      std::string bytes = "\xEF\xBB\xBF";
      bytes += Utf16ToUtf8(text);
      return bytes;
    }
    case Encoding::Utf8:
    case Encoding::Legacy:
      break;
  }
  return Utf16ToUtf8(text);
}

bool TIniFile::UpdateFile() {
  if (!dirty_) return true;
  if (unreadable_) return false;

  // A link stays a link: its target is the file replaced.
  std::filesystem::path target = fileName_;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  Encoding encoding = encoding_;
  const std::string bytes = Encode(encoding);

  std::string tempBase = ".";  // hidden, and unique by mkostemp
  tempBase += target.filename().string();
  tempBase += ".XXXXXX";
  std::string tempName = (folder / tempBase).string();
  const int fd = mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  const bool written = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(tempName.c_str(), target.c_str()) != 0) {
    unlink(tempName.c_str());
    return false;
  }
  SyncFolder(folder);
  encoding_ = encoding;
  dirty_ = false;
  return true;
}

bool ParseIniInteger(std::u16string_view text, int& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == u'$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  for (char16_t c : text) {
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  // Hexadecimal is a 32-bit pattern ("$FFFFFFFF" is -1, as colours are
  // stored); a decimal, or a hexadecimal with a sign, must fit the signed range.
  const uint64_t limit = negative ? 0x80000000ull : (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull);
  if (magnitude > limit) return false;
  const int64_t signedValue =
      negative ? -static_cast<int64_t>(magnitude)
               : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
  value = static_cast<int>(signedValue);
  return true;
}

}  // namespace veltra::platform
