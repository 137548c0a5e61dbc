// Fuzzes the kind of a file told from its first bytes: any bytes give an
// answer without reading past them, and a project or a lesson is named only
// by a ZIP local header whose 7-byte member name is the board's header.
#include <cstdint>
#include <cstring>
#include <span>

#include "FuzzSupport.h"
#include "shared/uDocumentKind.h"

using veltra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const veltra::TDocumentKind kind = veltra::DocumentKindOfHead(std::span(data, size));
  if (kind == veltra::TDocumentKind::dkNone) return 0;
  Check(size >= veltra::kDocumentKindBytes);
  Check(std::memcmp(data, "PK\x03\x04", 4) == 0);
  Check(data[26] == 7 && data[27] == 0);
  Check(std::memcmp(data + 30, kind == veltra::TDocumentKind::dkProject ? "VLP.dat" : "VLT.dat", 7) == 0);
  return 0;
}
