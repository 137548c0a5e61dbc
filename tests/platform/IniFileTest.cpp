// TIniFile: reads with the Windows private-profile rules, writes that keep
// everything it does not change, the file's own encoding, and a replacement
// of the file that never leaves it half written.
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

// Writes the low byte first whatever the machine's own byte order: 한, U+D55C, becomes 5C D5. It
// adds no byte-order mark; EncodingCase supplies that separately.
std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Sorted because directory_iterator gives no fixed order. The tests compare the full list, so a
// forgotten temporary file shows up as an extra name.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One sample shared by the reading tests, so a new line also affects the lists expected in
// ListsSectionsAndKeysOnceInFileOrder. It mixes LF and CRLF and repeats both a key and a section
// in different case. The last literals are split because the "c" of "code" and the "e" after ß are
// hex digits and would be taken into the escape before them.
const char* const kReadSample =
    "; leading comment\n"
    "[General]\n"
    "Name = Board  \r\n"
    "Quoted=\"  padded  \"\n"
    "Single='x'\n"
    "Mismatched=\"abc'\n"
    "OneQuote=\"\n"
    "Empty=\n"
    "Blank=   \n"
    "Tab=\tvalue\t\n"
    "NoEquals line\n"
    ";Commented=1\n"
    "  ;Indented=1\n"
    "Dup=first\n"
    "dup=second\n"
    "Eq=a=b\n"
    "[general]\n"
    "Later=hidden\n"
    "Dup=third\n"
    "  [ Spaced Name ] trailing text\n"
    "  Key  =spaced\n"
    "[Numbers]\n"
    "Dec=42\n"
    "Neg=-17\n"
    "Plus=+5\n"
    "DollarHex=$1F\n"
    "ZeroXHex=0x1f\n"
    "UpperHex=0X1F\n"
    "NegHex=-$10\n"
    "AllOnes=$FFFFFFFF\n"
    "Max=2147483647\n"
    "Min=-2147483648\n"
    "Over=2147483648\n"
    "Under=-2147483649\n"
    "HexOver=$100000000\n"
    "Garbage=12abc\n"
    "Inner=1 2\n"
    "Word=true\n"
    "Float=1.5\n"
    "Empty=\n"
    "Quoted=\"7\"\n"
    "Zero=0\n"
    // [Ünïcode] and Größe=groß
    "[\xC3\x9Cn\xC3\xAF"
    "code]\n"
    "Gr\xC3\xB6\xC3\x9F"
    "e=gro\xC3\x9F\n";

class IniFileTest : public ::testing::Test {
 protected:
  // Returns the path so the call can stand directly in the TIniFile constructor. The bytes are
  // written as given, with no change to line ends or encoding.
  fs::path WriteSample(std::string_view bytes, const std::string& name = "test.ini") {
    const fs::path path = dir_ / name;
    test::WriteFile(path, bytes);
    return path;
  }

  // Named after the running test. For a parameterized test that name includes the case, so cases
  // do not share a folder and the checks for leftover files see just their own.
  fs::path dir_ = test::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

struct ReadCase {
  const char* name;
  std::u16string section;
  std::u16string key;
  std::u16string expected;
};

// Uses WithParamInterface because IniFileTest already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class IniFileRead : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniFileRead, ReadsWithPrivateProfileRules) {
  const TIniFile ini(WriteSample(kReadSample));
  // No value in the sample is "<default>", so getting it back proves the key was not found, unlike
  // an empty value, which comes back as "".
  EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, u"<default>"), GetParam().expected);
}

// Repeated sections are not merged: Later stands only in the second [general], so it is not found.
// DUP finds "first", ahead of "second" in the same section and "third" in the next. Quotes are
// removed after trimming, and just one matching pair, so the blanks inside "  padded  " survive,
// while "abc' and a single quote stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileRead,
    ::testing::Values(ReadCase{"TrimsBlanks", u"General", u"Name", u"Board"},
                      ReadCase{"NamesIgnoreCase", u"GENERAL", u"nAmE", u"Board"},
                      ReadCase{"AskedNamesAreTrimmed", u" General ", u" Name ", u"Board"},
                      ReadCase{"StripsOnePairOfDoubleQuotes", u"General", u"Quoted", u"  padded  "},
                      ReadCase{"StripsSingleQuotes", u"General", u"Single", u"x"},
                      ReadCase{"KeepsMismatchedQuotes", u"General", u"Mismatched", u"\"abc'"},
                      ReadCase{"KeepsALoneQuote", u"General", u"OneQuote", u"\""},
                      ReadCase{"EmptyValueIsEmptyNotDefault", u"General", u"Empty", u""},
                      ReadCase{"BlankValueIsEmpty", u"General", u"Blank", u""},
                      ReadCase{"TrimsTabs", u"General", u"Tab", u"value"},
                      ReadCase{"LineWithoutEqualsIsNoKey", u"General", u"NoEquals line", u"<default>"},
                      ReadCase{"CommentIsNoKey", u"General", u"Commented", u"<default>"},
                      ReadCase{"CommentWithSemicolonNameIsNoKey", u"General", u";Commented", u"<default>"},
                      ReadCase{"IndentedCommentIsNoKey", u"General", u"Indented", u"<default>"},
                      ReadCase{"FirstOfRepeatedKeysWins", u"General", u"DUP", u"first"},
                      ReadCase{"FirstOfRepeatedSectionsWins", u"General", u"Later", u"<default>"},
                      ReadCase{"ValueKeepsLaterEquals", u"General", u"Eq", u"a=b"},
                      ReadCase{"SectionNameTrimmedAndTextAfterBracketIgnored", u"spaced name", u"key",
                               u"spaced"},
                      ReadCase{"MissingKey", u"General", u"Nope", u"<default>"},
                      ReadCase{"MissingSection", u"Nope", u"Name", u"<default>"},
                      ReadCase{"NonAsciiNamesIgnoreCase", u"ÜNÏCODE", u"GRÖßE", u"groß"}),
    [](const auto& info) { return info.param.name; });

// The key also serves as the test name, so it must be unique and hold no blanks or signs.
struct IntegerCase {
  const char* key;
  int expected;  // the default is 99
};

class IniFileReadInteger : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IniFileReadInteger, ReadsNumbersAndGivesTheDefaultForAnythingElse) {
  const TIniFile ini(WriteSample(kReadSample));
  const std::string key = GetParam().key;
  // Copying the key char by char into UTF-16 works because these keys are ASCII.
  EXPECT_EQ(ini.ReadInteger(u"numbers", std::u16string(key.begin(), key.end()), 99), GetParam().expected);
}

// Hex digits fill 32 bits and are then read as signed, so $FFFFFFFF is -1, while $100000000 needs
// a 33rd bit and gives the default. Decimal numbers must fit int, so 2147483648 gives the default
// as well. $1F is 1*16+15, or 31. The minimum is written as -2147483647 - 1 because 2147483648 is
// no int literal. "7" in quotes counts, since the quotes are gone before the number is parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileReadInteger,
    ::testing::Values(IntegerCase{"Dec", 42}, IntegerCase{"Neg", -17}, IntegerCase{"Plus", 5},
                      IntegerCase{"DollarHex", 31}, IntegerCase{"ZeroXHex", 31}, IntegerCase{"UpperHex", 31},
                      IntegerCase{"NegHex", -16}, IntegerCase{"AllOnes", -1}, IntegerCase{"Max", 2147483647},
                      IntegerCase{"Min", -2147483647 - 1}, IntegerCase{"Over", 99}, IntegerCase{"Under", 99},
                      IntegerCase{"HexOver", 99}, IntegerCase{"Garbage", 99}, IntegerCase{"Inner", 99},
                      IntegerCase{"Word", 99}, IntegerCase{"Float", 99}, IntegerCase{"Empty", 99},
                      IntegerCase{"Quoted", 7}, IntegerCase{"Zero", 0}, IntegerCase{"Missing", 99}),
    [](const auto& info) { return std::string(info.param.key); });

// The sign comes before the prefix, so -$10 is a number and $-1 is not. Blanks are refused here,
// because trimming is the job of the code that reads the value.
TEST(ParseIniInteger, RefusesSignsAndPrefixesWithoutDigits) {
  for (std::u16string_view text :
       {u"", u"-", u"+", u"$", u"0x", u"-$", u" 1", u"1 ", u"--1", u"$-1", u"0x$1"}) {
    int value = 123;
    EXPECT_FALSE(ParseIniInteger(text, value)) << std::string(text.begin(), text.end());
    // On failure the output must be left alone, so a caller can preset it with a default.
    EXPECT_EQ(value, 123);
  }
}

// Where the value is no number, the default decides. The word "true" is such a value: asked with a
// default of false, it reads as false.
TEST_F(IniFileTest, ReadsBooleansAsNonZeroIntegers) {
  const TIniFile ini(WriteSample(kReadSample));
  EXPECT_FALSE(ini.ReadBool(u"Numbers", u"Zero", true));
  EXPECT_TRUE(ini.ReadBool(u"Numbers", u"Dec", false));
  EXPECT_TRUE(ini.ReadBool(u"Numbers", u"Neg", false));
  EXPECT_TRUE(ini.ReadBool(u"Numbers", u"Empty", true));
  EXPECT_FALSE(ini.ReadBool(u"Numbers", u"Word", false));
  EXPECT_TRUE(ini.ReadBool(u"Numbers", u"Missing", true));
}

TEST_F(IniFileTest, ListsSectionsAndKeysOnceInFileOrder) {
  const TIniFile ini(WriteSample(kReadSample));
  // [general] is the same section as [General] and is not listed again; the first spelling is the
  // one reported.
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::u16string>{u"General", u"Spaced Name", u"Numbers", u"Ünïcode"}));
  // Later is absent because it belongs to the repeated section, and Dup appears once. The line
  // without an equals sign and the comments are no keys, while Empty and Blank are.
  EXPECT_EQ(ini.ReadSection(u"general"),
            (std::vector<std::u16string>{u"Name", u"Quoted", u"Single", u"Mismatched", u"OneQuote", u"Empty",
                                         u"Blank", u"Tab", u"Dup", u"Eq"}));
  EXPECT_TRUE(ini.ReadSection(u"missing").empty());
  EXPECT_TRUE(ini.SectionExists(u"NUMBERS"));
  EXPECT_FALSE(ini.SectionExists(u"Nope"));
  EXPECT_TRUE(ini.ValueExists(u"General", u"empty"));
  EXPECT_FALSE(ini.ValueExists(u"General", u"Later"));
  EXPECT_FALSE(ini.ValueExists(u"General", u"Commented"));
}

// A folder at the path exists but cannot be read as a file, and it must behave like a missing
// file, not throw.
TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty) {
  const TIniFile missing(dir_ / "missing.ini");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_EQ(missing.ReadString(u"A", u"b", u"d"), u"d");
  fs::create_directory(dir_ / "folder.ini");
  const TIniFile folder(dir_ / "folder.ini");
  EXPECT_TRUE(folder.ReadSections().empty());
}

// The change is a function so that one test body can serve writes, deletions and several calls in
// a row.
struct WriteCase {
  const char* name;
  std::string before;
  std::function<void(TIniFile&)> change;
  std::string after;
};

class IniFileWrite : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

// UpdateFile is called explicitly so its result can be checked. The object is gone before the file
// is compared, so anything its destructor wrote would show up too.
TEST_P(IniFileWrite, ChangesOnlyWhatIsWritten) {
  const fs::path path = WriteSample(GetParam().before);
  {
    TIniFile ini(path);
    GetParam().change(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(test::ReadFile(path), GetParam().after);
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"test.ini"}) << "no temporary file is left behind";
}

// A changed file is written with CRLF on every line, even the untouched ones, and ends with a line
// break. A new key goes after the last key of its section, so c=3 lands between a=1 and "; about
// A". Erasing [X] stops before the blank line and comment that lead into [B]. A CR and an LF each
// become one blank, which is why "x\r\n[Evil]" turns into "x  [Evil]" with two.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileWrite,
    ::testing::Values(
        WriteCase{"ReplacesValueKeepingKeySpellingCommentsAndOrder",
                  "; top\n[Main]\n  KeyA = old\nOther=1\n\n[Unknown]\nx=y\n",
                  [](TIniFile& f) { f.WriteString(u"main", u"keya", u"new"); },
                  "; top\r\n[Main]\r\nKeyA=new\r\nOther=1\r\n\r\n[Unknown]\r\nx=y\r\n"},
        WriteCase{"AddsMissingKeyAfterTheLastKeyOfItsSection", "[A]\na=1\n; about A\n\n[B]\nb=2",
                  [](TIniFile& f) { f.WriteString(u"A", u"c", u"3"); },
                  "[A]\r\na=1\r\nc=3\r\n; about A\r\n\r\n[B]\r\nb=2\r\n"},
        WriteCase{"AddsKeyRightAfterTheHeaderOfAnEmptySection", "[A]\n[B]\nb=1\n",
                  [](TIniFile& f) { f.WriteString(u"a", u"k", u"v"); }, "[A]\r\nk=v\r\n[B]\r\nb=1\r\n"},
        WriteCase{"AppendsMissingSectionAfterABlankLine", "[A]\r\na=1\r\n",
                  [](TIniFile& f) { f.WriteString(u"New", u"k", u"v"); },
                  "[A]\r\na=1\r\n\r\n[New]\r\nk=v\r\n"},
        WriteCase{"AppendsWithoutDoublingABlankLine", "[A]\na=1\n\n",
                  [](TIniFile& f) { f.WriteString(u"New", u"k", u"v"); },
                  "[A]\r\na=1\r\n\r\n[New]\r\nk=v\r\n"},
        WriteCase{"StartsAnEmptyFile", "", [](TIniFile& f) { f.WriteString(u"S", u"k", u"v"); },
                  "[S]\r\nk=v\r\n"},
        WriteCase{"WritesTheFirstOfRepeatedSectionsAndKeys", "[A]\nk=1\nk=2\n[a]\nk=3\n",
                  [](TIniFile& f) { f.WriteString(u"A", u"K", u"9"); },
                  "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        WriteCase{"WritesTheValueAsItIs", "",
                  [](TIniFile& f) {
                    // The value is written without added quotes. Read back, it would lose the
                    // outer blanks and then the quotes, leaving just the word.
                    f.WriteString(u"S", u"k", u"  \"spaced\"  ");
                    f.WriteInteger(u"S", u"i", -5);
                    f.WriteBool(u"S", u"t", true);
                    f.WriteBool(u"S", u"f", false);
                  },
                  "[S]\r\nk=  \"spaced\"  \r\ni=-5\r\nt=1\r\nf=0\r\n"},
        WriteCase{"DeletesEveryLineOfTheKeyInTheFirstSection", "[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n",
                  [](TIniFile& f) { f.DeleteKey(u"a", u"k"); }, "[A]\r\nx=2\r\n[B]\r\nk=4\r\n"},
        WriteCase{"ErasesEverySectionOfTheNameKeepingTheNextSectionsComment",
                  "[A]\na=1\n[X]\nx=1\n\n; about B\n[B]\nb=1\n[x]\ny=2\n",
                  [](TIniFile& f) { f.EraseSection(u"x"); }, "[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=1\r\n"},
        WriteCase{"LineBreaksInAValueBecomeBlanks", "[A]\n",
                  [](TIniFile& f) { f.WriteString(u"A", u"k", u"x\r\n[Evil]\ny=1"); },
                  "[A]\r\nk=x  [Evil] y=1\r\n"},
        WriteCase{"RefusesNamesThatWouldReadBackAsOtherLines", "[A]\nk=1\n",
                  [](TIniFile& f) {
                    // The line would be "a=b=1", which reads back as key "a" with the value "b=1".
                    // The names after it would read back as a comment, a section header or no key
                    // at all.
                    f.WriteString(u"A", u"a=b", u"1");
                    f.WriteString(u"A", u";c", u"1");
                    f.WriteString(u"A", u"[d", u"1");
                    f.WriteString(u"A", u"  ", u"1");
                    // A section name ends at the first closing bracket, so this one would read
                    // back as "x".
                    f.WriteString(u"x]y", u"k", u"1");
                    f.WriteString(u"", u"k", u"1");
                    f.WriteString(u"A", u"k\nz", u"1");
                    // Because nothing changes, the expected text keeps its plain LF; a rewrite
                    // would have turned it into CRLF.
                    f.WriteString(u"A", u"K", u"1");  // the same value: nothing changes
                  },
                  "[A]\nk=1\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(IniFileTest, ReadsBackWhatItWrote) {
  const fs::path path = WriteSample("[A]\n");
  {
    TIniFile ini(path);
    ini.WriteString(u"A", u"text", u"日本語 = ok");
    ini.WriteInteger(u"b", u"n", -2147483647 - 1);
    ini.WriteBool(u"b", u"flag", true);
    // This key goes into [A], ahead of the real [b]. If the line breaks were kept, an earlier [b]
    // with n=1 would appear, and since the first section wins, n would read as 1.
    ini.WriteString(u"A", u"inject", u"x\n[b]\nn=1");
    ASSERT_TRUE(ini.UpdateFile());
  }
  // A new object reads from the disk, so the checks do not see values still held in memory.
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(u"a", u"TEXT", u""), u"日本語 = ok");
  EXPECT_EQ(ini.ReadInteger(u"B", u"n", 0), -2147483647 - 1);
  EXPECT_TRUE(ini.ReadBool(u"B", u"flag", false));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"A", u"b"}));
}

// The temporary TIniFile dies at the end of its statement, with no call to UpdateFile, and the
// file did not exist before.
TEST_F(IniFileTest, DestructorWritesPendingChanges) {
  const fs::path path = dir_ / "new.ini";
  { TIniFile(path).WriteString(u"S", u"k", u"v"); }
  EXPECT_EQ(test::ReadFile(path), "[S]\r\nk=v\r\n");
}

// The file has LF line ends, so any rewrite would be visible as CRLF. Removing a section or key
// that is not there does not count as a change, and UpdateFile reports success when there is
// nothing to write.
TEST_F(IniFileTest, UnchangedFileIsNotRewritten) {
  const fs::path path = WriteSample("[A]\nk=1\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(u"A", u"k", 0), 1);
  ini.EraseSection(u"missing");
  ini.DeleteKey(u"A", u"missing");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(test::ReadFile(path), "[A]\nk=1\n");
}

struct EncodingCase {
  const char* name;
  std::string prefix;                                      // the byte-order mark
  std::function<std::string(std::u16string_view)> encode;  // the text after it
};

class IniFileEncoding : public IniFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// The prefix is expected again in front of the new text: a mark that was there stays, and a UTF-8
// file without one does not gain one. The added value mixes Japanese and the euro sign, so the new
// text has to go through the file's encoding as well.
TEST_P(IniFileEncoding, ReadsAndWritesBackInTheFilesEncoding) {
  const auto& c = GetParam();
  const fs::path path = WriteSample(c.prefix + c.encode(u"[Sprache]\r\nName=한국어\r\n"));
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"sprache", u"name", u""), u"한국어");
    ini.WriteString(u"Sprache", u"Neu", u"日本 €");
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(test::ReadFile(path), c.prefix + c.encode(u"[Sprache]\r\nName=한국어\r\nNeu=日本 €\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniFileEncoding,
                         ::testing::Values(EncodingCase{"Utf16LeWithBom", "\xFF\xFE", Utf16LeBytes},
                                           EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF", Utf16ToUtf8},
                                           EncodingCase{"Utf8WithoutBom", "", Utf16ToUtf8}),
                         [](const auto& info) { return info.param.name; });

TEST_F(IniFileTest, DecodesAFileWithoutBomInTheLegacyCodePage) {
  // "[Lang]\r\nTitle=한국어" in code page 949: not valid UTF-8.
  const std::string korean = "[Lang]\r\nTitle=\xC7\xD1\xB1\xB9\xBE\xEE\r\n";
  const fs::path path = WriteSample(korean);
  // The code page passed in matters just because these bytes are not valid UTF-8. Without it the
  // same bytes are read as 1252, as the next check shows.
  EXPECT_EQ(TIniFile(path, 949).ReadString(u"Lang", u"Title", u""), u"한국어");
  EXPECT_EQ(TIniFile(path).ReadString(u"Lang", u"Title", u""),
            FromCodePage("\xC7\xD1\xB1\xB9\xBE\xEE", 1252));

  {
    TIniFile ini(path, 949);
    ini.WriteString(u"Lang", u"Name", u"조선");
    ASSERT_TRUE(ini.UpdateFile());
  }
  // The old bytes must come back unchanged in front, with no mark added, since 949 can hold the
  // new value too.
  EXPECT_EQ(test::ReadFile(path), korean + ToCodePage(u"Name=조선", 949) + "\r\n")
      << "what the code page holds stays in the code page";
}

TEST_F(IniFileTest, ALegacyFileTakesUtf8WithBomRatherThanLoseCharacters) {
  const fs::path path = WriteSample("[Lang]\r\nTitle=\xC7\xD1\xB1\xB9\xBE\xEE\r\n");
  {
    TIniFile ini(path, 949);
    ini.WriteString(u"Lang", u"Thai", u"ก");  // not in code page 949
    ASSERT_TRUE(ini.UpdateFile());
  }
  // Writing in 949 would have turned ก into '?'. Instead the whole file moves to UTF-8, the old
  // title included, and the mark makes it read correctly even when 949 is passed again.
  EXPECT_EQ(test::ReadFile(path), "\xEF\xBB\xBF" + Utf16ToUtf8(u"[Lang]\r\nTitle=한국어\r\nThai=ก\r\n"));
  const TIniFile ini(path, 949);
  EXPECT_EQ(ini.ReadString(u"Lang", u"Thai", u""), u"ก");
}

TEST_F(IniFileTest, ALegacyFileWhoseBytesWouldReadAsUtf8TakesUtf8WithBom) {
  // Code page 1252: "caf\xE9" is what makes the file legacy; "\xC3\xA9" alone
  // would read back as UTF-8 "é" instead of "Ã©".
  const fs::path path = WriteSample("[A]\r\nk=caf\xE9\r\nx=\xC3\xA9\r\n");
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"A", u"x", u""), u"Ã©");
    // Removes the one byte that is not valid UTF-8. What remains could be read either way, so from
    // here on the file needs a mark to keep its meaning.
    ini.DeleteKey(u"A", u"k");
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(TIniFile(path).ReadString(u"A", u"x", u""), u"Ã©");
  EXPECT_EQ(test::ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
}

// Saving does not create missing folders. The value can still be read from the object afterwards,
// so a failed save does not drop it.
TEST_F(IniFileTest, FailedUpdateLeavesNoTraceWhenTheFolderIsMissing) {
  TIniFile ini(dir_ / "missing" / "x.ini");
  ini.WriteString(u"S", u"k", u"v");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"v") << "the change stays pending";
}

TEST_F(IniFileTest, FailedReplacementRemovesItsTemporaryFile) {
  // A folder at the file's name: the temporary file is written, the rename fails.
  const fs::path target = dir_ / "config.ini";
  // The file inside shows that the folder was not cleared away to make room for the new file.
  test::WriteFile(target / "inside.txt", "kept");
  TIniFile ini(target);
  ini.WriteString(u"S", u"k", u"v");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"config.ini"});
  EXPECT_EQ(test::ReadFile(target / "inside.txt"), "kept");
}

TEST_F(IniFileTest, FailedUpdateInAReadOnlyFolderLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path path = WriteSample("[A]\nk=old\n");
  TIniFile ini(path);
  ini.WriteString(u"A", u"k", u"new");
  // Without write permission on the folder no temporary file can be created there. The file's own
  // mode is not touched, so a fallback that wrote straight into it would be caught.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  const bool updated = ini.UpdateFile();
  // The permission comes back before any check that follows, so the folder can be cleaned up even
  // if one fails.
  chmod(dir_.c_str(), 0755);
  EXPECT_FALSE(updated);
  EXPECT_EQ(test::ReadFile(path), "[A]\nk=old\n");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFileTest, AnOversizedFileIsNeverOverwritten) {
  // Far larger than any INI file: taken for something else, and kept.
  const fs::path huge = dir_ / "huge.ini";
  test::WriteFile(huge, "[A]\nk=1\n");
  // Extends the file to 1 GiB; the added part reads as zeros. The valid [A] section is still at
  // the start, yet the file must be treated as empty.
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  {
    // The scope makes the destructor run with the change still pending, so the size check
    // afterwards covers that path as well as UpdateFile.
    TIniFile ini(huge);
    EXPECT_FALSE(ini.SectionExists(u"A"));
    ini.WriteString(u"B", u"x", u"1");
    EXPECT_FALSE(ini.UpdateFile());
  }
  EXPECT_EQ(fs::file_size(huge), std::uintmax_t{1} << 30);
}

TEST_F(IniFileTest, AFileWithoutReadPermissionIsNeverOverwritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  const fs::path path = WriteSample("[A]\nk=secret\n");
  // Mode 0200 allows writing but not reading, so opening the file to write would succeed. The
  // refusal has to come from the failed read; otherwise the contents would be replaced by the new
  // section alone.
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"A", u"k", u"d"), u"d");
    ini.WriteString(u"B", u"x", u"1");
    EXPECT_FALSE(ini.UpdateFile());
  }
  // Read permission is needed again for the comparison below.
  chmod(path.c_str(), 0600);
  EXPECT_EQ(test::ReadFile(path), "[A]\nk=secret\n");
}

TEST_F(IniFileTest, ReplacementKeepsTheFilesModeAndALinkToIt) {
  const fs::path real = WriteSample("[A]\nk=1\n", "real.ini");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const fs::path link = dir_ / "link.ini";
  // The target is relative and so is resolved from the link's own folder, not from the working
  // directory.
  fs::create_symlink("real.ini", link);
  {
    TIniFile ini(link);
    ini.WriteString(u"A", u"k", u"2");
    ASSERT_TRUE(ini.UpdateFile());
  }
  // Renaming a new file onto the link's path would replace the link with a plain file and leave
  // real.ini at its old value.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(real), "[A]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  // The replacement is a new file with a mode of its own, so 0640 has to be carried over from the
  // old one.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace veltra::platform
