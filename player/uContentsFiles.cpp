#include "player/uContentsFiles.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/CodePage.h"
#include "shared/RecordStorage.h"

namespace veltra::player {

std::vector<std::u16string> ReadTextList(const std::filesystem::path& file, int codePage) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EStreamError("Cannot open file " + file.string());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EStreamError("Cannot read file " + file.string());
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(platform::FromCodePage(line, codePage));
    start = end + 1;
  }
  return lines;
}

}  // namespace veltra::player
