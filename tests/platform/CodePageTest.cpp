// Code page conversion: characteristic text of each code page converts to the
// bytes Windows writes and back; what a code page cannot hold becomes '?', and
// bytes it does not define become U+FFFD.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veltra::platform {
namespace {

// The same pair is checked in both directions, so text must hold nothing the code page loses. A
// character that turns into '?' belongs in LossyCase instead.
struct RoundTripCase {
  int codePage;
  std::u16string text;
  std::string bytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The two expectations are independent: decoding starts from the expected bytes, not from what
// ToCodePage returned, so two errors that cancel each other out still show.
TEST_P(CodePageRoundTrip, EncodesToWindowsBytesAndDecodesBack) {
  const auto& c = GetParam();
  EXPECT_EQ(ToCodePage(c.text, c.codePage), c.bytes);
  EXPECT_EQ(FromCodePage(c.bytes, c.codePage), c.text);
}

// 936 and 950 share the text 中文 but expect different bytes, so a mix-up of the two tables fails.
// In the 1252 case the bytes 0x80 and 0x96 stand where Latin-1 has control characters, so a plain
// Latin-1 conversion fails too. The test name is built from the code page number alone, as in
// CP949. GoogleTest needs unique names, so a second case for a number already listed needs another
// naming scheme.
INSTANTIATE_TEST_SUITE_P(
    CharacteristicTexts, CodePageRoundTrip,
    ::testing::Values(RoundTripCase{949, u"한국어 ok", "\xC7\xD1\xB1\xB9\xBE\xEE ok"},
                      RoundTripCase{932, u"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
                      RoundTripCase{936, u"中文", "\xD6\xD0\xCE\xC4"},
                      RoundTripCase{950, u"中文", "\xA4\xA4\xA4\xE5"},
                      RoundTripCase{1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
                      RoundTripCase{1250, u"Zażółć", "Za\xBF\xF3\xB3\xE6"},
                      RoundTripCase{1256, u"مرحبا", "\xE3\xD1\xCD\xC8\xC7"},
                      RoundTripCase{1257, u"ąčęėįšųūž", "\xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE"},
                      // Letters 1258 holds as one byte each (others it splits
                      // into a letter and a combining mark).
                      RoundTripCase{1258, u"đư", "\xF0\xFD"}, RoundTripCase{1253, u"Ω", "\xD9"},
                      RoundTripCase{1254, u"ğş", "\xF0\xFE"},
                      RoundTripCase{1255, u"שלום", "\xF9\xEC\xE5\xED"}, RoundTripCase{874, u"ก", "\xA1"},
                      RoundTripCase{1252, u"5 € – café", "5 \x80 \x96 caf\xE9"}),
    [](const auto& info) { return "CP" + std::to_string(info.param.codePage); });

// These cases are encoded but not decoded, since a '?' no longer tells which character it stood
// for. The name becomes part of the test name, so it may hold just letters, digits and
// underscores.
struct LossyCase {
  const char* name;
  int codePage;
  std::u16string text;
  std::string bytes;
};

class CodePageUnmappable : public ::testing::TestWithParam<LossyCase> {};

// The count goes by character, not by UTF-16 unit: U+1F600 takes two char16_t values, yet "a",
// emoji, "b" must give the three bytes "a?b".
TEST_P(CodePageUnmappable, BecomesOneQuestionMarkPerCharacter) {
  EXPECT_EQ(ToCodePage(GetParam().text, GetParam().codePage), GetParam().bytes);
}

// The lone surrogate is joined on as a char16_t because C++ does not allow a universal character
// name for a surrogate. It must cost one '?' and leave the following "y" alone. In the last case €
// is byte 0x80 of code page 1250, so the '?' comes from 中 and not from the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Characters, CodePageUnmappable,
    ::testing::Values(LossyCase{"KoreanIn1252", 1252, u"A한국B", "A??B"},
                      LossyCase{"JapaneseIn1251", 1251, u"Я日本", "\xDF??"},
                      LossyCase{"SurrogatePairIsOneCharacter", 1252, u"a\U0001F600b", "a?b"},
                      LossyCase{"LoneSurrogate", 949, std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y"},
                      LossyCase{"AtTheEnd", 1250, u"ok€中", "ok\x80?"}),
    [](const auto& info) { return info.param.name; });

// Bytes here are decoded one way, since U+FFFD does not lead back to the bytes it replaced.
struct InvalidBytesCase {
  const char* name;
  int codePage;
  std::string bytes;
  std::u16string text;
};

class CodePageInvalidBytes : public ::testing::TestWithParam<InvalidBytesCase> {};

// A bad byte must neither end the conversion nor swallow its neighbours. In 932, 0x81 opens a
// two-byte character, but a space cannot be its second byte, so 0x81 alone becomes U+FFFD and both
// the space and the "x" survive.
TEST_P(CodePageInvalidBytes, BecomeReplacementCharacterAndDecodingGoesOn) {
  EXPECT_EQ(FromCodePage(GetParam().bytes, GetParam().codePage), GetParam().text);
}

// The literal "A\x81" "B" is split because a hex escape runs on through every hex digit, and B is
// one. In the 949 case C7 D1 is 한, and the B1 left over at the end is a first byte without its
// second, which gives a single U+FFFD.
INSTANTIATE_TEST_SUITE_P(Bytes, CodePageInvalidBytes,
                         ::testing::Values(InvalidBytesCase{"UndefinedIn1252", 1252,
                                                            "A\x81"
                                                            "B",
                                                            u"A\uFFFDB"},
                                           InvalidBytesCase{"BadTrailByteIn932", 932, "\x81 x", u"\uFFFD x"},
                                           InvalidBytesCase{"TruncatedAtEndIn949", 949, "\xC7\xD1\xB1",
                                                            u"한\uFFFD"},
                                           InvalidBytesCase{"Empty", 949, "", u""}),
                         [](const auto& info) { return info.param.name; });

// The number must be tolerated in both directions. 0x80 is the euro sign's byte in 1252, so a
// fallback to ASCII or Latin-1 would fail here.
TEST(CodePage, UnknownCodePageFallsBackToTheDefault) {
  EXPECT_EQ(ToCodePage(u"€", 99999), "\x80");
  EXPECT_EQ(FromCodePage("\x80", 99999), u"€");
}

// Threads 1 and 3 use 949 while 0 and 2 use 1251, so two threads share a code page while others
// work in a different one. This would show conversion state that is shared without protection.
TEST(CodePage, ConvertsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // The lambda copies t, because the loop goes on changing it while the threads run. The counter
  // is captured by reference and has to outlive the threads, which the joins below ensure.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&failures, t] {
      const int cp = t % 2 ? 949 : 1251;
      const std::u16string text = t % 2 ? u"한국어" : u"Привет";
      for (int i = 0; i < 500; ++i)
        if (FromCodePage(ToCodePage(text, cp), cp) != text) ++failures;
    });
  // Joining comes before the count is read, so it is final. It is also required: destroying a
  // std::thread that is still joinable ends the process.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

struct LanguageCase {
  int languageId;
  int codePage;
};

class CodePageForLanguageTable : public ::testing::TestWithParam<LanguageCase> {};

// The whole id counts, not just the primary language in its low ten bits. 3098 is 0x0C1A and 2074
// is 0x081A; both have 0x1A there, yet the first maps to 1251 and the second to 1250.
TEST_P(CodePageForLanguageTable, MapsLanguageToWindowsCodePage) {
  EXPECT_EQ(CodePageForLanguage(GetParam().languageId), GetParam().codePage);
}

// Ids are written in hex or decimal, but the test names use decimal, so 0x0412 runs as Id1042. The
// last case, id 0, stands for no particular language and must give 1252.
INSTANTIATE_TEST_SUITE_P(Languages, CodePageForLanguageTable,
                         ::testing::Values(LanguageCase{0x0412, 949},   // Korean
                                           LanguageCase{0x0411, 932},   // Japanese
                                           LanguageCase{2052, 936},     // Chinese (PRC)
                                           LanguageCase{4100, 936},     // Chinese (Singapore)
                                           LanguageCase{1028, 950},     // Chinese (Taiwan)
                                           LanguageCase{3076, 950},     // Chinese (Hong Kong)
                                           LanguageCase{5124, 950},     // Chinese (Macao)
                                           LanguageCase{0x0419, 1251},  // Russian
                                           LanguageCase{0x0422, 1251},  // Ukrainian
                                           LanguageCase{0x042F, 1251},  // Macedonian
                                           LanguageCase{0x043F, 1251},  // Kazakh
                                           LanguageCase{3098, 1251},    // Serbian, Cyrillic
                                           LanguageCase{2074, 1250},    // Serbian, Latin
                                           LanguageCase{0x041A, 1250},  // Croatian
                                           LanguageCase{0x0415, 1250},  // Polish
                                           LanguageCase{0x0405, 1250},  // Czech
                                           LanguageCase{0x040E, 1250},  // Hungarian
                                           LanguageCase{0x0401, 1256},  // Arabic (Saudi Arabia)
                                           LanguageCase{0x0C01, 1256},  // Arabic (Egypt)
                                           LanguageCase{0x0429, 1256},  // Farsi
                                           LanguageCase{0x0427, 1257},  // Lithuanian
                                           LanguageCase{0x0425, 1257},  // Estonian
                                           LanguageCase{0x042A, 1258},  // Vietnamese
                                           LanguageCase{0x0408, 1253},  // Greek
                                           LanguageCase{0x041F, 1254},  // Turkish
                                           LanguageCase{0x042C, 1254},  // Azeri (Latin)
                                           LanguageCase{0x040D, 1255},  // Hebrew
                                           LanguageCase{0x041E, 874},   // Thai
                                           LanguageCase{0x0409, 1252},  // English (United States)
                                           LanguageCase{0x0407, 1252},  // German
                                           LanguageCase{0x040C, 1252},  // French
                                           LanguageCase{0, 1252}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.languageId); });

// The active code page outlives a single call, so the first expectation holds only if no earlier
// test in the same process left another value behind.
TEST(CodePage, ActiveCodePageStartsAtTheDefaultAndFollowsTheSetting) {
  EXPECT_EQ(ActiveCodePage(), kDefaultCodePage);
  SetActiveCodePage(949);
  EXPECT_EQ(ActiveCodePage(), 949);
  // Puts the default back for later tests. The checks above are EXPECT and not ASSERT, so this
  // line is reached even when one of them fails.
  SetActiveCodePage(kDefaultCodePage);
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

// Strict means that ill-formed input is not repaired into the character it resembles: C0 AF must
// not become "/".
TEST_P(Utf8Decoding, DecodesStrictly) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The number of U+FFFD follows how far a sequence was valid. E2 82 is a proper start of a
// three-byte character, so it gives one replacement when "x" interrupts it, and F0 9F 98 at the
// end gives one as well. In ED A0 80 the second byte is already impossible after ED, so the three
// bytes are replaced one by one; the same rule gives two for C0 AF and four for F4 90 80 80.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Utf8Decoding,
    ::testing::Values(Utf8Case{"Ascii", "abc", u"abc"},
                      Utf8Case{"TwoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", u"é€"},
                      Utf8Case{"SurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"LoneContinuationByte",
                               "a\x80"
                               "b",
                               u"a\uFFFDb"},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"TruncatedSequence",
                               "\xE2\x82"
                               "x",
                               u"\uFFFDx"},
                      Utf8Case{"TruncatedAtEnd", "x\xF0\x9F\x98", u"x\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(Utf16ToUtf8, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"é€\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // Covers both kinds of half pair: a low surrogate with no high one before it, and a high
  // surrogate as the very last unit, where looking for its partner must not run past the end. Each
  // becomes EF BF BD, the UTF-8 form of U+FFFD, not the '?' that ToCodePage uses.
  const std::u16string lone = std::u16string(u"a") + char16_t(0xDC00) + u"b" + char16_t(0xD83D);
  EXPECT_EQ(Utf16ToUtf8(lone),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace veltra::platform
