// The version the programs report. Its form "4.3.c.d" (d at least 23, at most
// ten characters) is relied on: the project loader classifies files by it.
#pragma once

#include <string>

namespace veltra::platform {

struct TFileVersion {
  int Major = 0, Minor = 0, Release = 0, Build = 0;
};

TFileVersion ProgramVersion();
// "%d.%d.%d.%d" of ProgramVersion().
std::u16string ProgramVersionString();

}  // namespace veltra::platform
