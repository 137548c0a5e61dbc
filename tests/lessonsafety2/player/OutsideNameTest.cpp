// Texts from outside become paths and names through one checked routine:
// what no file name can bear (a lone UTF-16 surrogate), what would leave
// the folder, control characters and over-long names are refused with
// their fault, never thrown; and the player started by a web page with a
// descriptor whose file name holds a lone surrogate tells so and lives on.
#include <QTest>

#include "WebLaunchFixture.h"
#include "board/canvas/PageNames.h"
#include "platform/Dialogs.h"
#include "shared/uEvent.h"
#include "shared/uOutsideName.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* Name;
  std::u16string Text;
  TNameFault Plain;  // as a plain file name
  TNameFault Path;   // as a path
};

const std::u16string kLoneHigh = std::u16string(u"lesson") + char16_t(0xD83D) + u".vlt";
const std::u16string kLoneLow = std::u16string(u"a") + char16_t(0xDC00);
const std::u16string kSwapped = std::u16string(u"x") + char16_t(0xDE00) + char16_t(0xD83D) + u".vlt";
const std::u16string kPair =
    std::u16string(u"les") + char16_t(0xD83D) + char16_t(0xDE00) + u".vlt";  // an emoji

TEST(OutsideName, EachTextIsTakenOrRefusedWithItsFault) {
  const NameCase cases[] = {
      {"plain", u"Lesson 1 (copy).vlt", TNameFault::None, TNameFault::None},
      {"dots inside", u"..lesson.vlt", TNameFault::None, TNameFault::None},
      {"emoji", kPair, TNameFault::None, TNameFault::None},
      {"Korean", u"수업.vlt", TNameFault::None, TNameFault::None},
      {"lone high surrogate", kLoneHigh, TNameFault::NotText, TNameFault::NotText},
      {"lone low surrogate", kLoneLow, TNameFault::NotText, TNameFault::NotText},
      {"pair the wrong way round", kSwapped, TNameFault::NotText, TNameFault::NotText},
      {"empty", u"", TNameFault::Empty, TNameFault::Empty},
      {"dot", u".", TNameFault::Empty, TNameFault::None},
      {"parent", u"..", TNameFault::Parent, TNameFault::None},
      {"climbing", u"../../.bashrc", TNameFault::Separator, TNameFault::None},
      {"absolute", u"/tmp/x.vlt", TNameFault::Separator, TNameFault::None},
      {"backslash", u"..\\x.vlt", TNameFault::Separator, TNameFault::None},
      {"drive", u"C:x.vlt", TNameFault::Separator, TNameFault::None},
      {"new line", u"a\nb.vlt", TNameFault::Control, TNameFault::Control},
      {"NUL", std::u16string(u"a\0b", 3), TNameFault::Control, TNameFault::Control},
      {"255 bytes", std::u16string(255, u'a'), TNameFault::None, TNameFault::None},
      {"256 bytes", std::u16string(256, u'a'), TNameFault::TooLong, TNameFault::TooLong},
      // 86 characters of three bytes each: 258 bytes on disk.
      {"long in UTF-8", std::u16string(86, u'수'), TNameFault::TooLong, TNameFault::TooLong},
      {"long path", u"/" + std::u16string(4100, u'a'), TNameFault::Separator, TNameFault::TooLong},
  };
  for (const NameCase& c : cases) {
    const TOutsideName plain = PlainNameFromOutside(c.Text);
    EXPECT_EQ(plain.Fault, c.Plain) << c.Name;
    EXPECT_EQ(plain.Ok(), plain.Fault == TNameFault::None) << c.Name;
    EXPECT_EQ(PathFromOutside(c.Text).Fault, c.Path) << c.Name;
    if (plain.Ok()) {
      // The name stays in the folder it is joined to, under its own text.
      const fs::path joined = (fs::path("/tmp/folder") / plain.Path).lexically_normal();
      EXPECT_EQ(joined.parent_path(), fs::path("/tmp/folder")) << c.Name;
      EXPECT_EQ(PathText(plain.Path), c.Text) << c.Name;
    } else {
      EXPECT_TRUE(plain.Path.empty()) << c.Name;
      EXPECT_FALSE(NameFaultText(plain.Fault).empty()) << c.Name;
    }
    // The players's and the board's name checks, and the record names of
    // both, are this one check.
    EXPECT_EQ(player::IsPlainFileName(c.Text), plain.Ok()) << c.Name;
    EXPECT_EQ(IsPlainFileName(c.Text), plain.Ok()) << c.Name;
    if (c.Text.find(u"..") == std::u16string::npos) {
      EXPECT_EQ(IsPlainRecordName(c.Text), plain.Ok()) << c.Name;
    }
  }
  // A path's text never throws, whatever bytes the path holds.
  EXPECT_EQ(PathText(fs::path(std::string("a\xFF"
                                          "b"))),
            std::u16string(u"a\uFFFDb"));
}

TEST(OutsideName, ADescriptorWhoseFileNameHoldsALoneSurrogateIsRefused) {
  for (const std::u16string& name : {kLoneHigh, kLoneLow, kSwapped}) {
    const std::string bytes = player::WriteDescriptor16(
        player::TDescriptor{u"", u"http://media.example/a.wma", u"https://lessons.example/l.vlt", name});
    const auto r = player::ReadDescriptor(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 1252);
    EXPECT_EQ(r.Problem, player::TDescriptorProblem::Name);
  }
  const std::string emoji = player::WriteDescriptor16(
      player::TDescriptor{u"", u"http://media.example/a.wma", u"https://lessons.example/l.vlt", kPair});
  EXPECT_EQ(player::ReadDescriptor(
                std::span(reinterpret_cast<const std::uint8_t*>(emoji.data()), emoji.size()), 1252)
                .Problem,
            player::TDescriptorProblem::None);
}

using CraftedDescriptor = WebLaunchTest;

// The player is started with the crafted descriptor, as a browser starts it
// for a page that handed the file out: the user is told the link cannot be
// used, nothing is fetched, and the player stays up to open a good lesson.
TEST_F(CraftedDescriptor, ALoneSurrogateInItsFileNameIsToldAndThePlayerLivesOn) {
  THttpTestServer server([](int fd, const THttpRequest&, const std::atomic<bool>&) {
    SendAll(fd, THttpTestServer::Answer(404, ""));
  });
  const fs::path vlx = downloads / "crafted.VLX";
  WriteFile(vlx, player::WriteDescriptor16(player::TDescriptor{
                     u"", u"http://127.0.0.1/m.wma",
                     QString::fromStdString(server.Url("/l.vlt")).toStdU16String(), kLoneHigh}));
  auto& w = Start(vlx);
  ASSERT_TRUE(WaitUntil([&] { return Told(119); }, 20000)) << "the refusal was not told";
  EXPECT_EQ(server.RequestCount(), 0) << "nothing is fetched for a refused link";
  EXPECT_FALSE(fs::exists(vlx)) << "the descriptor is used once";
  EXPECT_TRUE(player::ContentsFile.empty());

  // The player is still there and opens a lesson from its own window.
  const fs::path lesson = PackContents("after-crafted.vlt", Contents43(BoardHeader{}, SampleWma()));
  platform::TDialogScript::AnswerFileDialog(lesson.u16string());
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return player::ContentsFile == lesson.u16string(); }, 20000));
}

// A name handed over by a second start (or on the command line) that no
// file can bear is told as a file that cannot be found; no exception ends
// the player.
TEST_F(CraftedDescriptor, ANameNoFileCanBearIsToldNotThrown) {
  const std::u16string name = (downloads / "x").u16string() + char16_t(0xDC01) + u".VLX";
  auto& w = Start(name);
  ASSERT_TRUE(WaitUntil([&] { return MessagesShown() > 0; }, 20000));
  QString text = player::QLang(u"Messages", 103);
  text.replace(QStringLiteral("%s"), QString::fromStdU16String(name));
  EXPECT_EQ(platform::TDialogScript::Shown().back().Text, text.toStdU16String());

  // The same name handed over to the running player is left alone.
  std::u16string block = name;
  block.push_back(u'\0');
  platform::COPYDATASTRUCT cds;
  cds.dwData = player::kHandOverData;
  cds.cbData = static_cast<std::uint32_t>(block.size() * 2);
  cds.lpData = block.data();
  EXPECT_EQ(platform::SendCopyData(w.Handle(), 0, cds), 1);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(player::ContentsFile.empty());
}

}  // namespace
}  // namespace veltra::test
