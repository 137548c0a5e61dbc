// Media profiles: our own profile files, profiles as the profile editor
// writes them (UTF-16, null-terminated), and damaged or foreign files.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>

#include "platform/MediaProfile.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

// One row is one profile file with the values its text must yield; a change to such a file needs
// the same change in its row.
struct ShippedProfile {
  const char* folder;
  const char* file;
  int sampleRate;
  int channels;
  std::int64_t audioBitRate;
  int width;  // 0: audio only
  int height;
  // Audio and video rates are separate and add up to the rate in the file name: for "300K", 32000
  // + 268000 = 300000.
  std::int64_t videoBitRate;
};

class ShippedProfileTest : public ::testing::TestWithParam<ShippedProfile> {};

TEST_P(ShippedProfileTest, ReadsTheStreams) {
  const ShippedProfile& c = GetParam();
  const fs::path file = test::BinDir() / c.folder / c.file;
  const TProfileReadResult read = ReadMediaProfile(file);
  ASSERT_TRUE(read.Ok()) << file << ": " << read.Error;
  // The name stated inside the profile must equal the file name without its extension, so renaming
  // a file means editing its text too.
  EXPECT_EQ(read.Profile.Name, fs::path(c.file).stem().u16string());

  // Stops the test before an empty optional is dereferenced below.
  ASSERT_TRUE(read.Profile.Audio.has_value());
  EXPECT_EQ(read.Profile.Audio->FormatTag, kWaveFormatWMAudio2);
  EXPECT_EQ(read.Profile.Audio->SampleRate, c.sampleRate);
  EXPECT_EQ(read.Profile.Audio->Channels, c.channels);
  EXPECT_EQ(read.Profile.Audio->BitRate, c.audioBitRate);

  // In an audio-only row the video stream must be absent, not present with size 0, and the size
  // reader must likewise return nothing. The return skips the video checks, which would
  // dereference the empty optional.
  if (c.width == 0) {
    EXPECT_FALSE(read.Profile.Video.has_value());
    EXPECT_FALSE(ReadProfileVideoSize(file).has_value());
    return;
  }
  ASSERT_TRUE(read.Profile.Video.has_value());
  const TProfileVideoStream& video = *read.Profile.Video;
  EXPECT_EQ(video.Width, c.width);
  EXPECT_EQ(video.Height, c.height);
  // Counted in units of 100 nanoseconds: 10,000,000 / 666,667 is about 15 frames a second.
  EXPECT_EQ(video.AvgTimePerFrame, 666667);
  EXPECT_EQ(video.BitRate, c.videoBitRate);
  EXPECT_EQ(video.FourCC, "WMV2");
  EXPECT_EQ(video.MaxKeyFrameSpacing, 80000000);
  EXPECT_EQ(video.Quality, 75);
  // The size reader opens the file by itself and must agree with the full read above.
  const auto size = ReadProfileVideoSize(file);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->Width, c.width);
  EXPECT_EQ(size->Height, c.height);
}

// The first of each folder is the settings' default profile.
INSTANTIATE_TEST_SUITE_P(
    Resources, ShippedProfileTest,
    ::testing::Values(
        ShippedProfile{"Audio Profiles", "Profile 32K Stereo.prx", 32000, 2, 32000, 0, 0, 0},
        ShippedProfile{"Audio Profiles", "Profile 64K Stereo.prx", 44100, 2, 64000, 0, 0, 0},
        ShippedProfile{"Audio Profiles", "Profile 24K Mono.prx", 22050, 1, 24000, 0, 0, 0},
        ShippedProfile{"Video Profiles", "Profile 320x240 300K.prx", 32000, 2, 32000, 320, 240, 268000},
        ShippedProfile{"Video Profiles", "Profile 160x120 100K.prx", 22050, 1, 24000, 160, 120, 76000},
        ShippedProfile{"Video Profiles", "Profile 640x480 700K.prx", 44100, 2, 64000, 640, 480, 636000}));

// As the profile editor saves: UTF-16 with a byte-order mark, a closing null
// character, the codec's own spelling of names, a newer video codec.
std::string EditorProfile(const QString& xml) {
  // This is the little-endian mark. The text after it is copied in the machine's own byte order,
  // so the two match on a little-endian machine.
  std::string bytes = "\xFF\xFE";
  // size() counts 16-bit units, hence the factor 2. The length is passed explicitly because every
  // ASCII character here has a zero byte, which would end a C string early.
  bytes.append(reinterpret_cast<const char*>(xml.utf16()), static_cast<std::size_t>(xml.size()) * 2);
  bytes.append(2, '\0');
  return bytes;
}

// The two streams spell elements, attributes and GUID digits in different case, so matching must
// ignore case. The video stream also states two sizes, 352 x 288 and 704 x 576, to show which one
// wins.
const QString kEditorXml = QStringLiteral(
    "<profile version=\"589824\" storageformat=\"1\" name=\"Kamera \u00fcbung\" description=\"Hand "
    "made\">\r\n"
    " <streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" "
    "bitrate=\"48000\">\r\n"
    "  <wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">\r\n"
    "   <WAVEFORMATEX WFORMATTAG=\"353\" NCHANNELS=\"1\" NSAMPLESPERSEC=\"44100\" "
    "NAVGBYTESPERSEC=\"6000\"/>\r\n"
    "  </wmmediatype>\r\n"
    " </streamconfig>\r\n"
    " <StreamConfig MajorType=\"{73646976-0000-0010-8000-00aa00389b71}\" StreamNumber=\"2\" "
    "Bitrate=\"500000\">\r\n"
    "  <wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\">\r\n"
    "   <videoinfoheader dwbitrate=\"500000\" avgtimeperframe=\"333667\">\r\n"
    "    <rcsource left=\"0\" top=\"0\" right=\"352\" bottom=\"288\"/>\r\n"
    "    <bitmapinfoheader biwidth=\"704\" biheight=\"576\"/>\r\n"
    "   </videoinfoheader>\r\n"
    "  </wmmediatype>\r\n"
    " </StreamConfig>\r\n"
    "</profile>\r\n");

TEST(MediaProfile, ReadsTheProfileEditorsUtf16Text) {
  const TProfileReadResult read = ParseMediaProfile(EditorProfile(kEditorXml));
  ASSERT_TRUE(read.Ok()) << read.Error;
  EXPECT_EQ(read.Profile.Name, u"Kamera \u00fcbung");
  EXPECT_EQ(read.Profile.Description, u"Hand made");
  ASSERT_TRUE(read.Profile.Audio);
  EXPECT_EQ(read.Profile.Audio->Channels, 1);
  EXPECT_EQ(read.Profile.Audio->SampleRate, 44100);
  EXPECT_EQ(read.Profile.Audio->BitRate, 48000) << "the stream's bit rate, not the wave format's";
  ASSERT_TRUE(read.Profile.Video);
  // The source rectangle decides, not the bitmap header.
  EXPECT_EQ(read.Profile.Video->Width, 352);
  EXPECT_EQ(read.Profile.Video->Height, 288);
  EXPECT_EQ(read.Profile.Video->AvgTimePerFrame, 333667);
  // The code comes from the first part of the subtype GUID, 33564D57, read from its lowest byte
  // up: 57 4D 56 33 are the ASCII letters W, M, V, 3.
  EXPECT_EQ(read.Profile.Video->FourCC, "WMV3");
  // The text states no quality, and -1 marks that, as distinct from a stated 0.
  EXPECT_EQ(read.Profile.Video->Quality, -1);

  // The same text as UTF-8 from a file.
  const fs::path file = test::FreshDir("profile-utf8") / "Hand.prx";
  // toUtf8 writes no byte-order mark, so the reader has to recognise this encoding without one.
  const QByteArray utf8 = kEditorXml.toUtf8();
  test::WriteFile(file, std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  const TProfileReadResult fromFile = ReadMediaProfile(file);
  ASSERT_TRUE(fromFile.Ok()) << fromFile.Error;
  EXPECT_EQ(fromFile.Profile.Video->Width, 352);
  EXPECT_EQ(fromFile.Profile.Audio->SampleRate, 44100);
}

TEST(MediaProfile, TakesTheLastStreamOfAKindAndTheBitmapSizeWithoutASourceRectangle) {
  // The first video stream differs from the second in every value, so any mixture would show. The
  // second has no source rectangle and must not inherit 640 x 480 from the first.
  const std::string xml =
      "<profile name=\"two\">"
      "<streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" bitrate=\"1\">"
      "<videoinfoheader avgtimeperframe=\"400000\"><rcsource right=\"640\" bottom=\"480\"/></videoinfoheader>"
      "</streamconfig>"
      "<streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" bitrate=\"2\">"
      "<videoinfoheader avgtimeperframe=\"666667\"><bitmapinfoheader biwidth=\"176\" biheight=\"-144\"/>"
      "</videoinfoheader></streamconfig>"
      "<streamconfig majortype=\"{73636D64-0000-0010-8000-00AA00389B71}\" bitrate=\"3\"/>"
      "</profile>";
  const TProfileReadResult read = ParseMediaProfile(xml);
  ASSERT_TRUE(read.Ok()) << read.Error;
  ASSERT_TRUE(read.Profile.Video);
  EXPECT_EQ(read.Profile.Video->BitRate, 2);
  EXPECT_EQ(read.Profile.Video->Width, 176);
  // The height is stated as -144; in a bitmap header the sign only tells the order of the rows, so
  // the size is its absolute value.
  EXPECT_EQ(read.Profile.Video->Height, 144);
  EXPECT_EQ(read.Profile.Video->AvgTimePerFrame, 666667);
  EXPECT_FALSE(read.Profile.Audio) << "a script stream is no audio stream";
}

TEST(MediaProfile, ADamagedProfileIsAnErrorButKeepsWhatItStated) {
  // The text breaks off inside a tag, after the source rectangle is complete, so the size is
  // already known when the parser fails.
  const std::string xml =
      "<profile name=\"cut\"><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\">"
      "<videoinfoheader avgtimeperframe=\"666667\"><rcsource right=\"320\" bottom=\"240\"/><rctarget ri";
  const fs::path file = test::FreshDir("profile-cut") / "Cut.prx";
  test::WriteFile(file, xml);
  const TProfileReadResult read = ReadMediaProfile(file);
  // A failed result can still carry a partly filled profile, so callers have to test Ok() and not
  // the presence of a stream.
  EXPECT_FALSE(read.Ok());
  ASSERT_TRUE(read.Profile.Video);
  EXPECT_EQ(read.Profile.Video->Width, 320);
  // The size reader goes by what could be read: it returns the size although the same file is an
  // error for the full read.
  const auto size = ReadProfileVideoSize(file);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->Height, 240);
}

TEST(MediaProfile, RejectsWhatIsNoProfile) {
  const fs::path dir = test::FreshDir("profile-bad");
  // Each entry must fail both ways, as a profile and as a source of a video size. They range from
  // well-formed XML with another root element to a bit rate that is no number and a width of
  // 99999999999, beyond the 2147483647 a 32-bit int holds.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Other.prx", "<settings><streamconfig/></settings>"},
      {"Empty.prx", ""},
      {"Text.prx", "just some text"},
      {"Broken.prx", "<profile><streamconfig majortype="},
      {"Number.prx",
       "<profile><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" "
       "bitrate=\"fast\"/></profile>"},
      {"Size.prx",
       "<profile><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\"><videoinfoheader>"
       "<rcsource right=\"99999999999\" bottom=\"1\"/></videoinfoheader></streamconfig></profile>"},
  };
  for (const auto& c : cases) {
    test::WriteFile(dir / c.name, c.bytes);
    const TProfileReadResult read = ReadMediaProfile(dir / c.name);
    EXPECT_FALSE(read.Ok()) << c.name;
    EXPECT_FALSE(ReadProfileVideoSize(dir / c.name).has_value()) << c.name;
  }
  // A path that cannot be read as a file must come back as a failed result too, just like bad
  // contents.
  EXPECT_FALSE(ReadMediaProfile(dir / "Missing.prx").Ok());
  EXPECT_FALSE(ReadMediaProfile(dir).Ok()) << "a folder";
  EXPECT_FALSE(ReadProfileVideoSize(dir / "Missing.prx").has_value());
}

}  // namespace
}  // namespace veltra::platform
