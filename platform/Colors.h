// Colour values of the drawing layer and the one conversion between them.
//
// Settings, records and the pens' PenColor hold Windows colour values
// (0x00BBGGRR: red in the low byte). Bitmaps, pens and brushes of the drawing
// layer take ARGB values (0xAARRGGBB: alpha in the high byte, then red, green,
// blue). Every Windows colour becomes an ARGB value here and nowhere else.
#pragma once

#include <cstdint>

namespace veltra::platform {

// ARGB, alpha in the high byte; the colour of a TBitmap32 pixel, a pen or a brush.
using TColor32 = std::uint32_t;
// A Windows colour value: red in the low byte, then green, then blue; the high byte is ignored.
using TWinColor = std::uint32_t;

constexpr std::uint8_t GetRValue(TWinColor c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GetGValue(TWinColor c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t GetBValue(TWinColor c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

constexpr TColor32 MakeARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (TColor32{a} << 24) | (TColor32{r} << 16) | (TColor32{g} << 8) | TColor32{b};
}

// The ARGB colour of a Windows colour value at the given alpha.
constexpr TColor32 ColorRefToARGB(TWinColor colorRef, std::uint8_t alpha) {
  return MakeARGB(alpha, GetRValue(colorRef), GetGValue(colorRef), GetBValue(colorRef));
}

constexpr std::uint8_t AlphaOf(TColor32 c) {
  return static_cast<std::uint8_t>(c >> 24);
}
constexpr std::uint8_t RedOf(TColor32 c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
constexpr std::uint8_t GreenOf(TColor32 c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(TColor32 c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}

}  // namespace veltra::platform
