/*
 * Turns the build's version macros into a number struct and a UTF-16 string, and stops the build
 * when they break the form that the file formats and the project loader rely on.
 */
#include "platform/Version.h"

#include "veltra_version.h"

#include <string>

namespace veltra::platform {

static_assert(VELTRA_VERSION_MAJOR == 4 && VELTRA_VERSION_MINOR == 3, "the file formats are version 4.3");
static_assert(VELTRA_VERSION_TWEAK >= 23, "the project loader needs a build number of at least 23");
static_assert(sizeof(VELTRA_VERSION_STRING) - 1 <= 10, "the version field holds at most 10 characters");

TFileVersion ProgramVersion() {
  return {VELTRA_VERSION_MAJOR, VELTRA_VERSION_MINOR, VELTRA_VERSION_PATCH, VELTRA_VERSION_TWEAK};
}

std::u16string ProgramVersionString() {
  const std::string s = VELTRA_VERSION_STRING;
  return std::u16string(s.begin(), s.end());
}

}  // namespace veltra::platform
