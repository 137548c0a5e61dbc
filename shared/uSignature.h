// TSignature: what a drawn object's look follows, folded into one number.
// While the number stays the same, what was kept of the object (its fills
// in a tile picture) still holds; any change to a field folded in changes
// it with all but certainty.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "shared/uEvent_43.h"

namespace veltra {

class TSignature {
 public:
  void Add(std::uint64_t v) {
    FHash = (FHash ^ v) * 0x9E3779B97F4A7C15ull;
    FHash ^= FHash >> 31;
  }
  void Add(float v) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
  void Add(const TMyPoint& p) {
    Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y));
  }
  void Add(const TMyRect& r) {
    Add(TMyPoint{r.X, r.Y});
    Add((static_cast<std::uint64_t>(r.Width) << 16) | r.Height);
  }
  void Add(const std::u16string& s) {
    Add(static_cast<std::uint64_t>(s.size()));
    for (char16_t c : s) Add(static_cast<std::uint64_t>(c));
  }
  void Add(const void* p) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
  [[nodiscard]] std::uint64_t Value() const { return FHash; }

 private:
  std::uint64_t FHash = 0x84222325CBF29CE4ull;
};

}  // namespace veltra
