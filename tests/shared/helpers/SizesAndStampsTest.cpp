// Fit sizes, file stamps, media-profile frame sizes and file versions.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <climits>

#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

// A picture of W by H, the box of MaxW by MaxH it has to fit into, and the expected size.
struct FitCase {
  int W, H, MaxW, MaxH, OutW, OutH;
};

class CalcFitSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(CalcFitSizeTest, FitsKeepingTheAspectRatio) {
  const FitCase c = GetParam();
  // Neither value is ever an expected result, so a side that CalcFitSize left unwritten shows up,
  // even in the cases that expect 0.
  int w = -7, h = -7;
  CalcFitSize(c.W, c.H, c.MaxW, c.MaxH, w, h);
  EXPECT_EQ(w, c.OutW) << c.W << "x" << c.H << " into " << c.MaxW << "x" << c.MaxH;
  EXPECT_EQ(h, c.OutH) << c.W << "x" << c.H << " into " << c.MaxW << "x" << c.MaxH;
}

// The tighter side sets the scale: 1920x1080 into 320x240 is limited by the width, 320 / 1920 =
// 1/6, and 1080 / 6 = 180. In the large cases 70000 * 65536 = 4587520000 no longer fits 32 bits.
// INT_MAX / 2 scaled to 40000 gives just under 20000 and must round up, not be cut to 19999. In
// the last case 3 * 1000 / INT_MAX rounds to 0, so one side may vanish while the other keeps its
// size.
INSTANTIATE_TEST_SUITE_P(Cases, CalcFitSizeTest,
                         ::testing::Values(
                             // fits already: unchanged
                             FitCase{200, 400, 300, 500, 200, 400}, FitCase{300, 500, 300, 500, 300, 500},
                             // too wide, too tall
                             FitCase{800, 600, 400, 400, 400, 300}, FitCase{600, 800, 400, 400, 300, 400},
                             FitCase{1920, 1080, 320, 240, 320, 180},
                             // halves go to the even neighbour: 5 * 1 / 2 = 2.5 -> 2, 7 * 1 / 2 = 3.5 -> 4
                             FitCase{5, 2, 10, 1, 2, 1}, FitCase{7, 2, 10, 1, 4, 1},
                             // an empty or negative picture has no size (no division by zero)
                             FitCase{0, 0, 400, 400, 0, 0}, FitCase{0, 300, 400, 400, 0, 0},
                             FitCase{300, 0, 400, 400, 0, 0}, FitCase{-20, 300, 400, 400, 0, 0},
                             // no room
                             FitCase{10, 10, 0, 5, 0, 0}, FitCase{10, 10, -4, 100, 0, 0},
                             // products beyond 32 bits stay exact
                             FitCase{70000, 70000, 65536, 65536, 65536, 65536},
                             FitCase{100000, 50000, 60000, 60000, 60000, 30000},
                             FitCase{INT_MAX, INT_MAX / 2, 40000, 40000, 40000, 20000},
                             FitCase{3, INT_MAX, INT_MAX, 1000, 0, 1000}));

struct StampCase {
  int year, month, day, hour, minute, second, msec;
  const char16_t* stamp;
};

class FileStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(FileStampTest, RunsTheZeroPaddedFieldsTogether) {
  const StampCase c = GetParam();
  const QDateTime t(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second, c.msec));
  EXPECT_EQ(DateTimeToFileStamp(t), std::u16string(c.stamp));
}

// The first case reads 12 03 05 14 07 09 045: two digits each for year, month, day, hour, minute
// and second, then three for the milliseconds, 15 characters in all. The year loses its century,
// so 2105 gives 05 just as 2005 would, and stamps sort by time only within one century.
INSTANTIATE_TEST_SUITE_P(Cases, FileStampTest,
                         ::testing::Values(StampCase{2012, 3, 5, 14, 7, 9, 45, u"120305140709045"},
                                           StampCase{2000, 1, 1, 0, 0, 0, 0, u"000101000000000"},
                                           StampCase{1999, 12, 31, 23, 59, 59, 999, u"991231235959999"},
                                           StampCase{2105, 7, 4, 9, 5, 3, 7, u"050704090503007"}));

// A media profile as the profile editor writes it: UTF-16 with a byte-order
// mark, an audio stream and, optionally, a video stream.
std::string ProfileBytes(bool withVideo, int width, int height) {
  QString xml = QStringLiteral(
      "<profile version=\"589824\" storageformat=\"1\" name=\"Test\" description=\"\">\r\n"
      " <streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" "
      "streamname=\"Audio Stream\" bitrate=\"32000\">\r\n"
      "  <wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\"><waveformatex wFormatTag=\"353\"/>"
      "</wmmediatype>\r\n"
      " </streamconfig>\r\n");
  // Without a video stream the width and height arguments are not used.
  if (withVideo) {
    // The placeholders %1 and %2 occur three times each, and one arg call replaces every
    // occurrence of its number. The source rectangle, target rectangle and bitmap size therefore
    // always agree in these profiles.
    xml += QStringLiteral(
               " <streamconfig majortype=\"{73646976-0000-0010-8000-00aa00389b71}\" streamnumber=\"2\" "
               "streamname=\"Video Stream\" bitrate=\"250000\">\r\n"
               "  <videomediaprops maxkeyframespacing=\"80000000\" quality=\"75\"/>\r\n"
               "  <wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\">\r\n"
               "   <videoinfoheader dwbitrate=\"250000\" dwbiterrorrate=\"0\" avgtimeperframe=\"666667\">\r\n"
               "    <rcsource left=\"0\" top=\"0\" right=\"%1\" bottom=\"%2\"/>\r\n"
               "    <rctarget left=\"0\" top=\"0\" right=\"%1\" bottom=\"%2\"/>\r\n"
               "    <bitmapinfoheader biwidth=\"%1\" biheight=\"%2\" biplanes=\"1\" bibitcount=\"24\"/>\r\n"
               "   </videoinfoheader>\r\n"
               "  </wmmediatype>\r\n"
               " </streamconfig>\r\n")
               .arg(width)
               .arg(height);
  }
  xml += QStringLiteral("</profile>\r\n");
  // FF FE marks little-endian UTF-16. The text below is copied in the machine's own byte order, so
  // the mark is right on a little-endian machine.
  std::string bytes = "\xFF\xFE";
  // size() counts 16-bit units, hence the doubling to bytes; the closing zero is not copied.
  bytes.append(reinterpret_cast<const char*>(xml.utf16()), static_cast<std::size_t>(xml.size()) * 2);
  return bytes;
}

TEST(ProfileVideoSize, TakesTheSourceRectangleOfTheVideoStream) {
  const auto file = test::FreshDir("profiles") / "Video 640.prx";
  test::WriteFile(file, ProfileBytes(true, 640, 480));
  int w = 0, h = 0;
  EXPECT_TRUE(GetProfileVideoSize(file, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(ProfileVideoSize, LeavesTheOutputsAloneWithoutAVideoStream) {
  const auto dir = test::FreshDir("profiles-none");
  test::WriteFile(dir / "Audio.prx", ProfileBytes(false, 0, 0));
  // The text stops in the middle of an attribute, so it is not well-formed XML. Missing.prx in the
  // loop is never written at all.
  test::WriteFile(dir / "Broken.prx", "<profile><streamconfig majortype=");
  for (const auto& file : {dir / "Audio.prx", dir / "Broken.prx", dir / "Missing.prx"}) {
    // Values that no profile here contains: a failed call has to leave both as they were, so
    // callers can set defaults beforehand.
    int w = 11, h = 22;
    EXPECT_FALSE(GetProfileVideoSize(file, w, h)) << file;
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 22);
  }
}

TEST(FileVersion, OurProgramsCarryTheBuildVersion) {
  // The old content shows that the output is replaced, not appended to.
  std::u16string own = u"stale";
  GetFileVersionStr(u"", own);
  // The version is written out here, so this line has to change together with the build version.
  EXPECT_EQ(own, u"4.3.0.23");

  // This test program links the shared units, as the board and the player do.
  std::u16string ofBinary;
  // Here the version is looked up in a program file on disk, and it has to match the one the
  // running code reports for itself.
  GetFileVersionStr(QCoreApplication::applicationFilePath().toStdU16String(), ofBinary);
  EXPECT_EQ(ofBinary, own);
}

TEST(FileVersion, OtherFilesHaveNone) {
  const auto dir = test::FreshDir("versions");
  // The mark's text without a version after it does not count either.
  test::WriteFile(dir / "plain.txt", "no version here; VeltraFileVersion=x.1");
  for (const auto& file : {dir / "plain.txt", dir / "missing.bin"}) {
    // On failure the output is emptied, unlike GetProfileVideoSize, which leaves its outputs
    // alone.
    std::u16string v = u"stale";
    GetFileVersionStr(file.u16string(), v);
    EXPECT_TRUE(v.empty()) << file;
  }
}

TEST(WindowsVersion, AnswersWin7SoThatTouchAndEndpointVolumeAreOn) {
  // The name and the id are fixed answers, and a change to one needs the matching change to the
  // other.
  EXPECT_EQ(GetWindowsVersionName(), u"Win7");
  EXPECT_EQ(GetWindowsVersionId(), 14);
  EXPECT_TRUE(IsWindows64());
}

}  // namespace
}  // namespace veltra
