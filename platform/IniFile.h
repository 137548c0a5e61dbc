// TIniFile: INI files read and written with the semantics of the Windows
// private-profile functions, for Config.ini, the language files and the other
// small INI files of the programs. Qt's QSettings differs on every point that
// matters here (case, quotes, empty values, comments), so this is our own.
//
// Reading: section and key names compare without regard to letter case; the
// first matching section and the first matching key in it win; the value is
// trimmed of surrounding blanks and of one pair of matching quotes (" or ');
// a key present with an empty value reads as empty, not as the default.
// Integers are decimal or hexadecimal with "$" or "0x"; anything else reads as
// the default. Booleans are integers, true when not 0.
// Encoding: UTF-16LE with a BOM, UTF-8 with or without a BOM; a file that is
// neither is decoded with the legacy code page given to the constructor.
// Writing: changes are kept in memory and written by UpdateFile() (and by the
// destructor), replacing the file atomically; unknown sections, keys and
// comments are kept in their places.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

class TIniFile {
 public:
  // legacyCodePage: the Windows code page of files with neither BOM nor valid
  // UTF-8 (1252 when 0).
  explicit TIniFile(std::filesystem::path fileName, int legacyCodePage = 0);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::filesystem::path& FileName() const { return fileName_; }

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) const;
  int ReadInteger(std::u16string_view section, std::u16string_view key, int defaultValue) const;
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const;

  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void WriteInteger(std::u16string_view section, std::u16string_view key, int value);
  void WriteBool(std::u16string_view section, std::u16string_view key, bool value);

  std::vector<std::u16string> ReadSections() const;
  std::vector<std::u16string> ReadSection(std::u16string_view section) const;  // key names
  bool SectionExists(std::u16string_view section) const;
  bool ValueExists(std::u16string_view section, std::u16string_view key) const;
  void EraseSection(std::u16string_view section);
  void DeleteKey(std::u16string_view section, std::u16string_view key);

  // Writes pending changes: a temporary file beside the old one, renamed over
  // it. False when the folder is missing or the write fails; the old file is
  // then untouched. True (and nothing written) when nothing changed.
  [[nodiscard]] bool UpdateFile();

 private:
  enum class Encoding { Utf8, Utf8Bom, Utf16LeBom, Legacy };
  enum class LineKind { Other, Section, Key };
  struct Line {
    std::u16string text;  // the raw line as read or written, without the line end
    LineKind kind = LineKind::Other;
    std::u16string name;   // section or key name, trimmed
    std::u16string value;  // a key's value, trimmed and unquoted
  };
  struct Index;  // lookup tables over lines_, rebuilt after every change

  static Line ParseLine(std::u16string text);
  void Load();
  const Index& GetIndex() const { return *index_; }
  void Reindex();
  void Changed();
  std::string Encode(Encoding& encoding) const;

  std::filesystem::path fileName_;
  int legacyCodePage_;
  Encoding encoding_ = Encoding::Utf8;
  std::vector<Line> lines_;
  bool dirty_ = false;
  // The file exists but could not be read: writing it would lose its content.
  bool unreadable_ = false;
  std::unique_ptr<Index> index_;  // never null after construction
};

// Parses an INI integer as the Windows INI readers do ("12", "-3", "$1F",
// "0x1f"); false when the text is not a number that fits 32 bits.
[[nodiscard]] bool ParseIniInteger(std::u16string_view text, int& value);

}  // namespace veltra::platform
