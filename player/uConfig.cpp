#include "player/uConfig.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "player/uPub.h"

namespace veltra::player {

std::filesystem::path PlayerSettingsFolder() { return platform::DocumentsFolder() / "VeltraPlayer"; }

void LoadPlayerConfig(const std::filesystem::path& settingsFolder) {
  std::error_code ec;
  // The documents folder itself may be missing on a new account.
  std::filesystem::create_directories(settingsFolder, ec);
  const platform::TIniFile ini(settingsFolder / "Config.ini");
  UsePlayPos = ini.ReadBool(u"Config", u"UsePlayPos", true);
  JumpTime = ini.ReadInteger(u"Config", u"JumpTime", 10);
  CtrlJumpTime = ini.ReadInteger(u"Config", u"CtrlJumpTime", 60);
  ShiftJumpTime = ini.ReadInteger(u"Config", u"ShiftJumpTime", 300);
  UseShortKey = ini.ReadBool(u"Config", u"UseShortKey", true);
  UseAutoUpdate = ini.ReadBool(u"Config", u"UseAutoUpdate", true);
  UseDefaultServer = ini.ReadBool(u"UpdateServer", u"UseDefaultServer", true);
  ServerIndex = ini.ReadInteger(u"UpdateServer", u"ServerIndex", 0);
  Language = ini.ReadInteger(u"Option", u"Language", 0);
}

bool SavePlayerConfig(const std::filesystem::path& settingsFolder) {
  platform::TIniFile ini(settingsFolder / "Config.ini");
  ini.WriteBool(u"Config", u"UsePlayPos", UsePlayPos);
  ini.WriteInteger(u"Config", u"JumpTime", JumpTime);
  ini.WriteInteger(u"Config", u"CtrlJumpTime", CtrlJumpTime);
  ini.WriteInteger(u"Config", u"ShiftJumpTime", ShiftJumpTime);
  ini.WriteBool(u"Config", u"UseShortKey", UseShortKey);
  ini.WriteBool(u"Config", u"UseAutoUpdate", UseAutoUpdate);
  ini.WriteBool(u"UpdateServer", u"UseDefaultServer", UseDefaultServer);
  ini.WriteInteger(u"UpdateServer", u"ServerIndex", ServerIndex);
  ini.WriteInteger(u"Option", u"Language", Language);
  return ini.UpdateFile();
}

}  // namespace veltra::player
