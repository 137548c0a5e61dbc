// "Virtual keyboard" from the board's Tools menu: a keyboard program that is
// missing, or that is there but will not start, is named in a message
// instead of the menu doing nothing; a keyboard that starts shows without
// a word.
#include "MessagesFixture.h"
#include "board/startup/BoardFixture.h"
#include "shared/uRunOsk.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

struct TKeyboardCase {
  const char* Name;
  const char* Script;  // the stand-in "onboard" on PATH; nullptr: none there
  int Message;         // the message the teacher gets; 0: none
};

class VirtualKeyboardMenu : public BoardTest, public ::testing::WithParamInterface<TKeyboardCase> {
 protected:
  void TearDown() override {
    CloseOsk();
    BoardTest::TearDown();
  }
};

TEST_P(VirtualKeyboardMenu, TellsTheTeacherWhenNoKeyboardComes) {
  const TKeyboardCase& c = GetParam();
  const fs::path bin = FreshDir("bin");
  if (c.Script) WriteScript(bin / "onboard", c.Script);
  SetIni(u"Option", u"ToolPos", u"1");  // the tool bar docked at the bottom, with its logo menu
  TfrmCanvas& b = Start();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpBottom);

  {
    // Only the stand-in's folder: an installed keyboard must not answer.
    TPathGuard path(bin.string());
    ClickBoardMenu(b, MenuItem(b, "mnuVk"), MenuItem(b, "mnuTools"));
  }

  const auto boxes = Boxes();
  if (c.Message == 0) {
    EXPECT_TRUE(boxes.empty()) << Utf8(boxes.front().Text);
    EXPECT_TRUE(IsOskRunning()) << "the keyboard shows";
    return;
  }
  ASSERT_EQ(boxes.size(), 1u) << "one message says why no keyboard came";
  EXPECT_EQ(boxes[0].Caption, u"Veltra");
  QString expected = QString::fromStdU16String(Lang(u"Messages", c.Message));
  expected.replace(QStringLiteral("%s"), QStringLiteral("onboard"));
  EXPECT_EQ(QString::fromStdU16String(boxes[0].Text), expected);
  EXPECT_NE(boxes[0].Text.find(u"\"onboard\""), std::u16string::npos) << "the program is named";
  EXPECT_FALSE(IsOskRunning());
}

INSTANTIATE_TEST_SUITE_P(Keyboards, VirtualKeyboardMenu,
                         ::testing::Values(TKeyboardCase{"NotInstalled", nullptr, 240},
                                           // Its interpreter is missing: the program is found but cannot run.
                                           TKeyboardCase{"WillNotStart",
                                                         "#!/nonexistent/veltra-shell\nexit 0\n", 241},
                                           TKeyboardCase{"Starts", "#!/bin/sh\nexec /bin/sleep 60\n", 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
