// Byte-level pieces of the record files: little-endian integers and IEEE
// floats, the 80-bit x87 extended float, and the length-prefixed 8-bit short
// strings with their code-page text. Every record layout is read and written
// through these, field by field at its offset, so the files come out the same
// on any host byte order and compiler.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace veltra::rec {

// ---------------------------------------------------------------- integers

template <typename T>
[[nodiscard]] constexpr T GetLE(const uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
  return static_cast<T>(v);
}

template <typename T>
constexpr void PutLE(uint8_t* p, T value) {
  using U = std::make_unsigned_t<T>;
  const U v = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---------------------------------------------------------------- floats

// IEEE single and double, stored bit for bit (NaN payloads survive).
[[nodiscard]] inline float GetF32(const uint8_t* p) {
  return std::bit_cast<float>(GetLE<uint32_t>(p));
}
inline void PutF32(uint8_t* p, float v) {
  PutLE<uint32_t>(p, std::bit_cast<uint32_t>(v));
}
[[nodiscard]] inline double GetF64(const uint8_t* p) {
  return std::bit_cast<double>(GetLE<uint64_t>(p));
}
inline void PutF64(uint8_t* p, double v) {
  PutLE<uint64_t>(p, std::bit_cast<uint64_t>(v));
}

// The x87 extended format: 64-bit mantissa with an explicit integer bit,
// then 15 bits of exponent biased by 16383 and the sign bit.
constexpr std::size_t kExtendedSize = 10;

// Nearest double, halves to even; values beyond the double range become
// infinities or signed zeros, NaNs stay NaN. Works without a host extended
// type.
[[nodiscard]] double DecodeExtended(const uint8_t* p);
// Exact: every double has an extended form.
void EncodeExtended(uint8_t* p, double value);

// ---------------------------------------------------------------- short strings

// A short string of N characters takes N + 1 bytes: the length (0..N), then
// the 8-bit text, zero-filled after it. A length byte above N (a damaged
// file) is read as N.
[[nodiscard]] std::string GetShortString(const uint8_t* p, std::size_t maxLen);
// Writes at most maxLen bytes of `bytes`; the rest of the field is zeroed.
void PutShortString(uint8_t* p, std::size_t maxLen, std::string_view bytes);

// Text to the 8-bit bytes of a short string in the code page, cut to at most
// maxLen bytes without splitting a double-byte character.
[[nodiscard]] std::string ShortStringFromText(std::u16string_view text, std::size_t maxLen, int codePage);
[[nodiscard]] std::u16string TextFromShortString(std::string_view bytes, int codePage);

}  // namespace veltra::rec
