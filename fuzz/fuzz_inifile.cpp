// Fuzzes TIniFile over arbitrary file bytes: detection of the encoding, the
// parse, every read, a write and the replacement of the file. The written
// value must read back from the replaced file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "platform/IniFile.h"

namespace {

using veltra::fuzz::TFuzzFolder;

using veltra::platform::TIniFile;

// A section name the file can hold, so that a write to it must succeed.
bool IsWritableSection(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"]\r\n") == std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One folder for the whole run, removed at exit.
  static const TFuzzFolder folder("inifile");
  const std::filesystem::path path = folder.Path() / "input.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The first byte picks a single-byte or a double-byte legacy code page.
  const int codePage = size > 0 && (data[0] & 1) ? 949 : 1252;

  std::u16string section = u"Fuzz";
  {
    TIniFile ini(path, codePage);
    for (const auto& name : ini.ReadSections()) {
      for (const auto& key : ini.ReadSection(name)) {
        if (!ini.ValueExists(name, key)) std::abort();
        (void)ini.ReadString(name, key, u"");
        (void)ini.ReadInteger(name, key, 0);
        (void)ini.ReadBool(name, key, false);
      }
    }
    const auto sections = ini.ReadSections();
    if (!sections.empty() && IsWritableSection(sections.front())) section = sections.front();
    ini.WriteString(section, u"FuzzKey", u"written value");
    ini.WriteInteger(u"Fuzz Numbers", u"n", -42);
    if (!ini.UpdateFile()) std::abort();
  }
  {
    const TIniFile ini(path, codePage);
    if (ini.ReadString(section, u"FuzzKey", u"") != u"written value") std::abort();
    if (ini.ReadInteger(u"fuzz numbers", u"N", 0) != -42) std::abort();
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
