// The frames other processes send to the process bus.
#include "platform/ProcessBus.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto request = veltra::platform::DecodeBusRequest(bytes)) {
    // What decodes must encode back to the same bytes.
    const QByteArray again = veltra::platform::EncodeBusRequest(*request);
    if (again != bytes) __builtin_trap();
  }
  return 0;
}
