// Names of the older records on their way to the file system.
#include "shared/uEvent.h"

#include "shared/RecordCodec.h"

namespace veltra {

bool IsPlainRecordName(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return false;
  return true;
}

std::optional<std::u16string> PlainFileName(std::string_view bytes, int codePage) {
  std::u16string text = rec::TextFromShortString(bytes, codePage);
  if (!IsPlainRecordName(text)) return std::nullopt;
  return text;
}

}  // namespace veltra
