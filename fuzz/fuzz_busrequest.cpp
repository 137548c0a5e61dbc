// The frames other processes send to the process bus.
#include "platform/ProcessBus.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto request = veltra::platform::DecodeBusRequest(bytes)) {
    // A decoded request encodes to a frame that decodes to the same request.
    const QByteArray canonical = veltra::platform::EncodeBusRequest(*request);
    const auto again = veltra::platform::DecodeBusRequest(canonical);
    if (!again || veltra::platform::EncodeBusRequest(*again) != canonical) __builtin_trap();
  }
  return 0;
}
