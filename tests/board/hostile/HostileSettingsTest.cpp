// Settings files edited by hand or damaged: pen widths, the eraser size and
// the player's jump times outside what the programs offer fall back to their
// defaults, as the drawing arithmetic, the 16-bit record fields and the
// arrow keys rely on them; values inside are taken as they stand.
#include <gtest/gtest.h>

#include <string>

#include "board/uSettings.h"
#include "player/uConfig.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

struct TSettingCase {
  const char* Value;
  int Expected;
};

TEST(HostileSettings, PenWidthsOutsideOneToTenAndOddEraserSizesFallBack) {
  const TSettingCase widths[] = {{"1", 1},   {"10", 10}, {"0", -1},          {"11", -1},
                                 {"-3", -1}, {"7", 7},   {"2147483647", -1}, {"-2147483648", -1}};
  const TSettingCase erasers[] = {{"10", 10}, {"20", 20}, {"30", 30},
                                  {"25", 30}, {"0", 30},  {"-2147483648", 30}};
  int n = 0;
  for (const TSettingCase& w : widths) {
    const auto folder = FreshDir("pens" + std::to_string(n++));
    WriteFile(folder / "Config.ini", std::string("[Pen]\r\nWidth=") + w.Value + "\r\nFPenWidth1=" + w.Value +
                                         "\r\nFPenWidth4=" + w.Value + "\r\n");
    TInfo info;
    std::vector<std::u16string> gallery;
    LoadConfig(folder, 1920, info, gallery);
    EXPECT_EQ(info.PenWidth, w.Expected < 0 ? 1 : w.Expected) << w.Value;
    EXPECT_EQ(info.FPenWidth1, w.Expected < 0 ? 1 : w.Expected) << w.Value;
    EXPECT_EQ(info.FPenWidth4, w.Expected < 0 ? 10 : w.Expected) << w.Value;
  }
  for (const TSettingCase& e : erasers) {
    const auto folder = FreshDir("eraser" + std::to_string(n++));
    WriteFile(folder / "Config.ini", std::string("[Pen]\r\nEraserSize=") + e.Value + "\r\n");
    TInfo info;
    std::vector<std::u16string> gallery;
    LoadConfig(folder, 1920, info, gallery);
    EXPECT_EQ(info.EraserSize, e.Expected) << e.Value;
  }
}

TEST(HostileSettings, JumpTimesTheDialogWouldRefuseFallBackToTheirDefaults) {
  const TSettingCase cases[] = {{"1", 1},    {"86400", 86400}, {"0", -1},
                                {"-60", -1}, {"86401", -1},    {"45", 45}};
  int n = 0;
  for (const TSettingCase& c : cases) {
    const auto folder = FreshDir("jumps" + std::to_string(n++));
    WriteFile(folder / "Config.ini", std::string("[Config]\r\nJumpTime=") + c.Value + "\r\nCtrlJumpTime=" +
                                         c.Value + "\r\nShiftJumpTime=" + c.Value + "\r\n");
    player::LoadPlayerConfig(folder);
    EXPECT_EQ(player::JumpTime, c.Expected < 0 ? 10 : c.Expected) << c.Value;
    EXPECT_EQ(player::CtrlJumpTime, c.Expected < 0 ? 60 : c.Expected) << c.Value;
    EXPECT_EQ(player::ShiftJumpTime, c.Expected < 0 ? 300 : c.Expected) << c.Value;
  }
}

}  // namespace
}  // namespace veltra::test
