// The player's helper routines: work folders and their list, media times,
// the descriptor scrambler, the system's version name.
#include "platform/CodePage.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace veltra;
using namespace veltra::player;
using namespace veltra::test;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty data folder and sets the player's global folders from it. The globals
// outlive a test, so they are reset both before and after it. InitTempPath has to succeed first,
// as the tests build their paths on TempFolder.
class PlayerWorkFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerGlobals();
    data = FreshDir("player-data");
    AppDataFolder = data.u16string() + u"/";
    ASSERT_TRUE(InitTempPath());
  }
  void TearDown() override { ResetPlayerGlobals(); }

  // Reads the list in binary, so that getline removes the LF and leaves the CR to be checked:
  // "x\r\n" arrives as "x\r" and is returned as "x". A list that does not exist also gives no
  // lines.
  std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    std::ifstream in(data / "WorkFolder.dat", std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      EXPECT_TRUE(!l.empty() && l.back() == '\r') << "lines end with CR LF";
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    return lines;
  }

  fs::path data;
};

TEST_F(PlayerWorkFolders, EachOpenGetsAFreshPlayFolderAndTheListRemembersAll) {
  CreateWorkFolder();
  // WorkFolder is a global that the next CreateWorkFolder overwrites, so the path is copied now.
  const fs::path first(WorkFolder);
  ASSERT_TRUE(fs::is_directory(first));
  // A file inside makes the folder non-empty, so removing it takes a delete that includes the
  // contents.
  WriteFile(first / "VLT.dat", "x");
  WriteFile(fs::path(CacheFolder) / "note.jpg", "x");
  CreateWorkFolder();
  const fs::path second(WorkFolder);
  EXPECT_FALSE(fs::exists(first)) << "the previous play folder is gone";
  EXPECT_TRUE(fs::is_directory(second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_empty(fs::path(CacheFolder))) << "the caches start empty";
  // For a path that ends in a slash, parent_path only drops the slash: "/t/x/" gives "/t/x", whose
  // filename is "x".
  EXPECT_EQ(fs::path(CacheFolder).parent_path().filename(), "$tmp_VeltraPlayer4Cache");
  EXPECT_EQ(fs::path(CacheFolder2).parent_path().filename(), "$tmp_VeltraPlayer4Cache2");

  // Everything lies below the private temporary folder.
  const fs::path temp = fs::path(TempFolder).parent_path();
  EXPECT_EQ(second.parent_path().parent_path(), temp);

  const auto lines = ListLines();
  // The first folder is still listed although it is already deleted. The next start therefore has
  // to cope with names that no longer exist.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first.parent_path().filename().string());
  EXPECT_EQ(lines[1], second.parent_path().filename().string());
  for (const auto& l : lines) EXPECT_TRUE(IsWorkFolderName(platform::Utf8ToUtf16(l))) << l;
}

TEST_F(PlayerWorkFolders, TheNextStartRemovesTheListedFoldersAndEmptiesTheList) {
  CreateWorkFolder();
  const fs::path first(WorkFolder);
  CreateWorkFolder();
  const fs::path second(WorkFolder);
  WriteFile(second / "EM_0.dat", "x");
  // A listed folder that is already gone is skipped.
  DeleteOldWorkFolders();
  EXPECT_FALSE(fs::exists(second));
  // ListLines returns nothing for a missing file as well, so the file's existence is checked
  // separately: the list is emptied, not removed.
  EXPECT_TRUE(fs::exists(data / "WorkFolder.dat"));
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(PlayerWorkFolders, LinesThatDoNotNameAPlayFolderAreNeverDeleted) {
  const fs::path temp = fs::path(TempFolder).parent_path();
  const fs::path victim = temp / "keep-me";
  const fs::path lookalike = temp / "$tmp_VeltraPlayer4Cache";
  const fs::path lower = temp / "${0a1b2c3d-0000-0000-0000-000000000000}";
  for (const auto& f : {victim, lookalike, lower}) fs::create_directories(f);
  // The first three lines all lead to keep-me: by plain name, by a way out of the folder and back,
  // and by absolute path. Then come a cache folder's name, an identifier in lower case, an empty
  // line and a lone "$".
  WriteFile(data / "WorkFolder.dat",
            "keep-me\r\n../" + temp.filename().string() + "/keep-me\r\n" + victim.string() +
                "\r\n$tmp_VeltraPlayer4Cache\r\n${0a1b2c3d-0000-0000-0000-000000000000}\r\n\r\n$\r\n");
  DeleteOldWorkFolders();
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_TRUE(fs::exists(lower)) << "play folders are named in upper case";
  // Refused lines leave the list too, so they are not met again at the next start.
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(PlayerWorkFolders, AListThatCannotBeWrittenFailsTheOpen) {
  // The folder "missing" is never created, so the list has no place to be written. A play folder
  // absent from the list would be unknown to DeleteOldWorkFolders.
  AppDataFolder = (data / "missing").u16string() + u"/";
  EXPECT_THROW(CreateWorkFolder(), std::runtime_error);
}

TEST_F(PlayerWorkFolders, ClearCacheFolder2DeletesFilesAndLeavesFolders) {
  CreateWorkFolder();
  const fs::path cache(CacheFolder2);
  WriteFile(cache / "a.jpg", "x");
  WriteFile(cache / "b.jpg", "x");
  fs::create_directories(cache / "sub");
  WriteFile(cache / "sub" / "c.jpg", "x");
  ClearCacheFolder2();
  EXPECT_FALSE(fs::exists(cache / "a.jpg"));
  EXPECT_FALSE(fs::exists(cache / "b.jpg"));
  EXPECT_TRUE(fs::exists(cache / "sub" / "c.jpg"));
}

// The form is "$" and a braced identifier in upper case. The refused names lack the "$", are one
// digit short (11 instead of 12 in the last group), or hold a slash or dots, which could turn a
// name into a path.
TEST(PlayerWorkFolderName, AcceptsOnlyTheFormThePlayerWrites) {
  EXPECT_TRUE(IsWorkFolderName(u"${0A1B2C3D-4E5F-6789-ABCD-EF0123456789}"));
  EXPECT_FALSE(IsWorkFolderName(u"{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}"));
  EXPECT_FALSE(IsWorkFolderName(u"${0A1B2C3D-4E5F-6789-ABCD-EF012345678}"));
  EXPECT_FALSE(IsWorkFolderName(u"${0A1B2C3D/4E5F-6789-ABCD-EF0123456789}"));
  EXPECT_FALSE(IsWorkFolderName(u"${..1B2C3D-4E5F-6789-ABCD-EF0123456789}"));
  EXPECT_FALSE(IsWorkFolderName(u""));
}

TEST(PlayerMediaTime, ShowsHoursMinutesAndSeconds) {
  struct Case {
    double Seconds;
    const char16_t* Text;
  };
  // Fractions are dropped: 3725.9 is 1 hour, 2 minutes and 5.9 seconds and shows 1:02:05. Whole
  // days are dropped too, so 90000 seconds, or 25 hours, show 1:00:00. A time within a tiny step
  // of the next second counts as that second: 59.99999996 becomes 0:01:00, but 59.9996 stays at
  // 59, so the rounding is finer than a millisecond. Negative times show zero.
  for (const auto& c : {Case{0, u"0:00:00"}, Case{3725.9, u"1:02:05"}, Case{90000, u"1:00:00"},
                        Case{59.9996, u"0:00:59"}, Case{59.99999996, u"0:01:00"}, Case{-1, u"0:00:00"},
                        Case{36000, u"10:00:00"}})
    EXPECT_EQ(MediaTimeToStr(c.Seconds), c.Text) << c.Seconds;
}

TEST(PlayerDescriptorText, HexDigitsBecomeBytes) {
  // Two digits make one byte, so "41" gives "A" and the odd digit at the end is ignored.
  EXPECT_EQ(HexToBytes("414"), std::optional<std::string>("A"));
  EXPECT_EQ(HexToBytes(""), std::optional<std::string>(""));
  // The length 3 is given because the first byte is zero and would otherwise end the string at
  // once.
  EXPECT_EQ(HexToBytes("00ff7F"), std::optional<std::string>(std::string("\x00\xff\x7f", 3)));
  EXPECT_EQ(HexToBytes("4G"), std::nullopt);
  EXPECT_EQ(HexToBytes("$41"), std::nullopt);
}

TEST(PlayerDescriptorText, DescramblingUndoesTheScrambler) {
  EXPECT_EQ(DescrambleText("", 1234), std::optional<std::string>(""));
  const std::string address = "http://127.0.0.1/contents/Lesson 1.vlt";
  for (std::uint16_t key : {0, 1, 0x1234, 0xFFFF}) {
    const std::string hex = ScrambleText(address, key);
    EXPECT_EQ(hex.size(), 2 * address.size());
    EXPECT_NE(HexToBytes(hex), std::optional<std::string>(address)) << "the text is scrambled";
    EXPECT_EQ(DescrambleText(hex, key), std::optional<std::string>(address));
    // The cast keeps the neighbouring key within 16 bits: after 0xFFFF comes 0.
    EXPECT_NE(DescrambleText(hex, static_cast<std::uint16_t>(key + 1)), std::optional<std::string>(address));
  }
  EXPECT_EQ(DescrambleText("zz", 1), std::nullopt);
}

TEST(PlayerOSVersion, NamesTheWindowsVersions) {
  struct Case {
    std::uint32_t Platform, Major, Minor, Build;
    const char16_t* ServicePack;
    const char16_t* Name;
  };
  // Service pack letters count with or without blanks around them, as " B " shows. For 4.90 the
  // build decides: 0x045A0BB8, whose low word is 3000, is Windows Me, while 3001 is unknown. On
  // platform 2, versions 6.1 and 6.2 share one name, and 10.0 has none.
  for (const auto& c : {Case{0, 3, 1, 0, u"", u"Windows 3.1"}, Case{1, 4, 0, 950, u" B ", u"Windows 95 OSR 2"},
                        Case{1, 4, 0, 950, u"", u"Windows 95"}, Case{1, 4, 10, 1998, u" A", u"Windows 98 SE"},
                        Case{1, 4, 10, 1998, u"", u"Windows 98"}, Case{1, 4, 90, 0x045A0BB8, u"", u"Windows Me"},
                        Case{1, 4, 90, 3001, u"", u"Unknown"}, Case{1, 4, 3, 0, u"", u"Windows 9x"},
                        Case{2, 3, 51, 0, u"", u"Windows NT 3.5"}, Case{2, 4, 0, 0, u"", u"Windows NT 4"},
                        Case{2, 5, 0, 0, u"", u"Windows 2000"}, Case{2, 5, 1, 0, u"", u"Windows XP"},
                        Case{2, 5, 2, 0, u"", u"Windows NT"}, Case{2, 6, 1, 7601, u"", u"Vista"},
                        Case{2, 6, 2, 9200, u"", u"Vista"}, Case{2, 10, 0, 0, u"", u"Unknown"},
                        Case{3, 6, 0, 0, u"", u"Unknown"}})
    EXPECT_EQ(OSVersionNameOf(OSVersionKindOf(c.Platform, c.Major, c.Minor, c.Build, c.ServicePack)), c.Name);
  // This system takes the endpoint volume of the newer systems.
  EXPECT_EQ(GetOSVersionName(), u"Vista");
}

TEST(PlayerLanguageNames, MapTheSettingsBoxToLanguageIds) {
  // ASSERT stops the test here on a shorter table, as the lines below would read past its end.
  // They tie ids to positions, so an entry inserted or moved further up shows.
  ASSERT_EQ(LanguageNames.size(), 25u);
  EXPECT_EQ(LanguageNames[0].Id, 1042);
  EXPECT_EQ(LanguageNames[1].Name, u"English");
  EXPECT_EQ(LanguageNames[20].Id, 2068);
  EXPECT_EQ(LanguageNames[24].Id, 1048);
}

}  // namespace
