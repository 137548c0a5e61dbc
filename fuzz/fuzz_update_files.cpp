// Fuzzes what an update server sends: the server-list file read for every
// language section it may hold, the "ServerList.dat" made from it read back
// line by line, and the upgrade file's version text.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/IniFile.h"
#include "shared/uUpdateCheck.h"

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFolder folder("update_files");
  const auto list = folder.Path() / "Veltra4Server.inf";
  const auto dat = folder.Path() / "ServerList.dat";
  veltra::fuzz::WriteBytes(list, data, size);
  for (const char16_t* section : {u"ENU", u"KOR", u"ESN"}) {
    const auto lines = veltra::ServerListLines(list, section);
    Check(lines.size() <= 1000);
    Check(veltra::StoreServerList(dat, lines, 1252));
    Check(std::filesystem::exists(dat) == !lines.empty());
    for (int i = 0; i < static_cast<int>(lines.size()) + 1; ++i) {
      const auto server = veltra::ServerOfLine(dat, i, 1252);
      if (server) Check(!server->empty() && server->front() != u' ');
    }
  }
  const veltra::platform::TIniFile ini(list);
  const std::u16string version = ini.ReadString(u"Update", u"NewVersion", u"");
  if (veltra::ParseVersion(version)) Check(!veltra::IsNewerVersion(version, version));
  Check(!veltra::IsNewerVersion(version, u""));
  return 0;
}
