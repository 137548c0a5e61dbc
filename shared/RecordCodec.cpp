// The 80-bit extended float and the short-string text of the record files.
#include "shared/RecordCodec.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace veltra::rec {

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleFraction = (uint64_t{1} << 52) - 1;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

double FromBits(bool negative, uint64_t magnitude) {
  return std::bit_cast<double>((negative ? kTopBit : 0) | magnitude);
}

}  // namespace

double DecodeExtended(const uint8_t* p) {
  uint64_t mantissa = GetLE<uint64_t>(p);
  const uint16_t signExp = GetLE<uint16_t>(p + 8);
  const bool negative = (signExp & 0x8000) != 0;
  const int exponent = signExp & 0x7fff;
  constexpr uint64_t kInfinityBits = uint64_t{0x7ff} << 52;

  if (exponent == 0x7fff) {
    const uint64_t fraction = mantissa & ~kTopBit;
    if (fraction == 0) return FromBits(negative, kInfinityBits);
    // Keep the top of the payload; the quiet bit makes sure it stays a NaN.
    return FromBits(negative, kInfinityBits | (uint64_t{1} << 51) | ((fraction >> 11) & kDoubleFraction));
  }
  if (mantissa == 0) return FromBits(negative, 0);

  // value = mantissa * 2^scale; a zero exponent field is the denormal range,
  // which shares the exponent of the smallest normal number.
  int scale = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63;
  const int leadingZeros = std::countl_zero(mantissa);
  mantissa <<= leadingZeros;
  scale -= leadingZeros;
  int unbiased = scale + 63;  // exponent of the leading one bit
  if (unbiased > kDoubleBias) return FromBits(negative, kInfinityBits);

  // Keep 53 bits for a normal double, fewer for a subnormal one, and round
  // what is dropped to nearest, halves to even.
  const int minNormal = 1 - kDoubleBias;
  const int drop = unbiased >= minNormal ? 11 : 11 + (minNormal - unbiased);
  if (drop > 64) return FromBits(negative, 0);
  uint64_t kept;
  bool roundUp;
  if (drop == 64) {
    kept = 0;
    roundUp = mantissa > kTopBit;
  } else {
    kept = mantissa >> drop;
    const uint64_t rest = mantissa & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    roundUp = rest > half || (rest == half && (kept & 1) != 0);
  }
  if (roundUp) ++kept;

  if (unbiased >= minNormal) {
    if (kept == (uint64_t{1} << 53)) {
      kept >>= 1;
      ++unbiased;
      if (unbiased > kDoubleBias) return FromBits(negative, kInfinityBits);
    }
    return FromBits(negative,
                    (static_cast<uint64_t>(unbiased + kDoubleBias) << 52) | (kept & kDoubleFraction));
  }
  // A subnormal that rounds up to 2^52 becomes the smallest normal by itself.
  return FromBits(negative, kept);
}

void EncodeExtended(uint8_t* p, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & kDoubleFraction;
  uint64_t mantissa = 0;
  int signExp = 0;
  if (exponent == 0x7ff) {
    signExp = 0x7fff;
    mantissa = kTopBit | (fraction << 11);  // a NaN keeps a non-zero fraction
  } else if (exponent == 0) {
    if (fraction != 0) {  // subnormal double: normal in the wider exponent range
      const int top = 63 - std::countl_zero(fraction);
      mantissa = fraction << (63 - top);
      signExp = top - 1074 + kExtendedBias;
    }
  } else {
    mantissa = kTopBit | (fraction << 11);
    signExp = exponent - kDoubleBias + kExtendedBias;
  }
  if (negative) signExp |= 0x8000;
  PutLE<uint64_t>(p, mantissa);
  PutLE<uint16_t>(p + 8, static_cast<uint16_t>(signExp));
}

std::string GetShortString(const uint8_t* p, std::size_t maxLen) {
  const std::size_t len = std::min<std::size_t>(p[0], maxLen);
  return std::string(reinterpret_cast<const char*>(p + 1), len);
}

void PutShortString(uint8_t* p, std::size_t maxLen, std::string_view bytes) {
  const std::size_t len = std::min(bytes.size(), maxLen);
  p[0] = static_cast<uint8_t>(len);
  if (len > 0) std::memcpy(p + 1, bytes.data(), len);
  std::memset(p + 1 + len, 0, maxLen - len);
}

std::string ShortStringFromText(std::u16string_view text, std::size_t maxLen, int codePage) {
  std::string whole = platform::ToCodePage(text, codePage);
  if (whole.size() <= maxLen) return whole;
  // Too long: add whole characters while they fit, so that a double-byte
  // character is never cut in half.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      units = 2;
    const std::string piece = platform::ToCodePage(text.substr(i, units), codePage);
    if (out.size() + piece.size() > maxLen) break;
    out += piece;
    i += units;
  }
  return out;
}

std::u16string TextFromShortString(std::string_view bytes, int codePage) {
  return platform::FromCodePage(bytes, codePage);
}

}  // namespace veltra::rec
