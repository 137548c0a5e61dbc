#include "shared/uTrace.h"

#include <cstdio>
#include <string>

#include "platform/CodePage.h"

namespace veltra {

void WriteTrace(std::u16string_view text) {
  // One write per line, so lines of several threads do not interleave.
  const std::string line = "Veltra: " + platform::Utf16ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace veltra
