// The 80-bit extended float and the code-page short strings of the record
// files, against byte tables written out by hand.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "shared/RecordCodec.h"
#include "shared/uEvent_43.h"

namespace veltra {
namespace {

using Bytes10 = std::array<uint8_t, 10>;

std::string Hex(const uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
    s += ' ';
  }
  return s;
}

struct ExtendedCase {
  double Value;
  Bytes10 Extended;
};

// Doubles and their extended form; every double has an exact one.
const ExtendedCase kExtendedCases[] = {
    {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
    {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}},
    {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {-1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}},
    {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
    {0.75, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFE, 0x3F}},
    {1e-300, {0x00, 0xC8, 0x9A, 0xC7, 0x17, 0xFE, 0x70, 0xAB, 0x1A, 0x3C}},
    {1e300, {0x00, 0xE0, 0xAC, 0x03, 0x40, 0xE4, 0x21, 0xBF, 0xE3, 0x43}},
    {std::numeric_limits<double>::max(), {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
    // the smallest subnormal double is a normal extended number
    {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
    // media positions as the recording clock stamps them
    {12.345, {0x00, 0x88, 0xEB, 0x51, 0xB8, 0x1E, 0x85, 0xC5, 0x02, 0x40}},
    {3600.25, {0, 0, 0, 0, 0, 0, 0x04, 0xE1, 0x0A, 0x40}},
    {0.01, {0x00, 0xD8, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xA3, 0xF8, 0x3F}},
};

TEST(ExtendedFloat, EncodesAndDecodesTheTable) {
  for (const ExtendedCase& c : kExtendedCases) {
    Bytes10 out{};
    rec::EncodeExtended(out.data(), c.Value);
    EXPECT_EQ(Hex(out.data(), 10), Hex(c.Extended.data(), 10)) << c.Value;
    const double back = rec::DecodeExtended(c.Extended.data());
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(c.Value)) << c.Value;
  }
}

struct DecodeCase {
  const char* What;
  Bytes10 Extended;
  double Expected;
};

// Extended values a double cannot hold exactly go to the nearest double,
// halves to even; beyond the range they become infinities or zeros.
const DecodeCase kDecodeCases[] = {
    {"0.1 as the old program stored it", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, 0.1},
    {"0.3 as the old program stored it", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0xFD, 0x3F}, 0.3},
    {"1 + half an ulp ties to even 1", {0x00, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
    {"1 + 3 half ulps ties up to even", {0x00, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0 + 2 * 0x1p-52},
    {"just above half an ulp rounds up", {0x01, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0 + 0x1p-52},
    {"largest extended overflows",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F},
     std::numeric_limits<double>::infinity()},
    {"negative overflow", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC4}, -std::numeric_limits<double>::infinity()},
    {"far below the subnormals", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}, 0.0},
    {"extended denormal", {0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00}, 0.0},
    {"infinity", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, std::numeric_limits<double>::infinity()},
    {"unnormal (integer bit clear) reads by its value", {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}, 0.5},
};

TEST(ExtendedFloat, DecodesToTheNearestDouble) {
  for (const DecodeCase& c : kDecodeCases) {
    const double v = rec::DecodeExtended(c.Extended.data());
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(c.Expected)) << c.What << ": " << v;
  }
  const Bytes10 nan = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  EXPECT_TRUE(std::isnan(rec::DecodeExtended(nan.data())));
  Bytes10 out{};
  rec::EncodeExtended(out.data(), std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(rec::DecodeExtended(out.data())));
}

// Where the host has the x87 type, it is an independent judge of the
// rounding over many random values, subnormal results included.
TEST(ExtendedFloat, AgreesWithTheHostExtendedType) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "no x87 extended type on this host";
  } else {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
      Bytes10 b{};
      const uint64_t mantissa = random() | (uint64_t{1} << 63);
      // exponents around the double range, its subnormal edge and 1.0
      const int exponents[] = {16383, 16383 - 1022, 16383 - 1074, 16383 + 1023, 16383 - 1080, 16383 + 1030};
      const int e = exponents[i % 6] + static_cast<int>(random() % 9) - 4;
      const uint16_t signExp = static_cast<uint16_t>(e | ((random() & 1) ? 0x8000 : 0));
      std::memcpy(b.data(), &mantissa, 8);  // little-endian host
      std::memcpy(b.data() + 8, &signExp, 2);
      long double host;
      std::memcpy(&host, b.data(), 10);
      const double expected = static_cast<double>(host);
      const double got = rec::DecodeExtended(b.data());
      ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << Hex(b.data(), 10);
    }
  }
}

// ---------------------------------------------------------------- short strings

constexpr int kKorean = 949;

TEST(ShortStringText, KoreanNameKeepsWholeCharactersAtTheLimit) {
  // 11 Hangul syllables take 22 bytes in code page 949: only 10 fit in 21.
  const std::u16string name = u"가나다라마바사아자차카";
  const std::string bytes = rec::ShortStringFromText(name, 21, kKorean);
  EXPECT_EQ(bytes, "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6\xB9\xD9\xBB\xE7\xBE\xC6\xC0\xDA\xC2\xF7");
  EXPECT_EQ(rec::TextFromShortString(bytes, kKorean), u"가나다라마바사아자차");
}

TEST(ShortStringText, MixedNameCutsBeforeADoubleByteCharacter) {
  // 20 ASCII bytes and a Hangul syllable: the syllable would end at byte 22.
  const std::u16string name = u"12345678901234567890가";
  EXPECT_EQ(rec::ShortStringFromText(name, 21, kKorean), "12345678901234567890");
  EXPECT_EQ(rec::ShortStringFromText(u"1234567890123456789가", 21, kKorean), "1234567890123456789\xB0\xA1");
}

TEST(ShortStringText, LatinNameIsCutToTheFieldLength) {
  const std::u16string name = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  EXPECT_EQ(rec::ShortStringFromText(name, 21, 1252), "ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(rec::ShortStringFromText(u"Café", 21, 1252), "Caf\xE9");
}

TEST(ShortStringText, KoreanNoteNameInAMasterRecord) {
  TEventMaster em;
  em.NoteName = u"가나다라마바사아자차카";
  em.Kind = TEventKind::ekNoteChange;
  const TEMInfo info = ToInfo(em, kKorean);
  const auto bytes = rec::EncodeRecord(info);
  EXPECT_EQ(bytes[18], 20);  // the length byte counts bytes
  EXPECT_EQ(std::string(bytes.begin() + 19, bytes.begin() + 39),
            "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6\xB9\xD9\xBB\xE7\xBE\xC6\xC0\xDA\xC2\xF7");
  EXPECT_EQ(bytes[39], 0);
  EXPECT_EQ(FromInfo(info, kKorean).NoteName, u"가나다라마바사아자차");
}

}  // namespace
}  // namespace veltra
