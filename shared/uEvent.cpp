// Names of the older records on their way to the file system.
#include "shared/uEvent.h"

#include "shared/RecordCodec.h"
#include "shared/uOutsideName.h"

namespace veltra {

bool IsPlainRecordName(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  return IsPlainOutsideName(name);
}

std::optional<std::u16string> PlainFileName(std::string_view bytes, int codePage) {
  std::u16string text = rec::TextFromShortString(bytes, codePage);
  if (!IsPlainRecordName(text)) return std::nullopt;
  return text;
}

}  // namespace veltra
