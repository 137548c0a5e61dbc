// "Upload contents" is offered only where Config.ini names a contents server
// (an address and a port), in the floating disc's menu and in the docked
// bar's menu alike, since no window lets a teacher enter one; where it is
// offered it opens the upload window.
#include "BoardPolish.h"
#include "board/upload/uSendContents.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

struct TServerCase {
  const char* Name;
  const char* ServerIP;  // nullptr: not in the file
  const char* ServerPort;
  bool Offered;
};

struct TMenuCase {
  const char* Name;
  const char* ToolPos;  // the menu's bar: 5 the floating disc, 1 docked at the bottom
};

class UploadItems : public BoardPolishTest,
                    public ::testing::WithParamInterface<std::tuple<TServerCase, TMenuCase>> {};

TEST_P(UploadItems, AreInTheMenuOnlyWhereAServerIsSet) {
  const auto& [server, menuCase] = GetParam();
  if (server.ServerIP) SetIni(u"Upload", u"ServerIP", QString::fromLatin1(server.ServerIP).toStdU16String());
  if (server.ServerPort)
    SetIni(u"Upload", u"ServerPort", QString::fromLatin1(server.ServerPort).toStdU16String());
  SetIni(u"Option", u"ToolPos", QString::fromLatin1(menuCase.ToolPos).toStdU16String());
  TfrmCanvas& b = Launch();
  QMenu* menu = OpenMenu(b);
  ASSERT_NE(menu, nullptr);
  const bool disc = menu == FloatMainOf(b)->mnuMenu;
  ASSERT_EQ(disc, std::string(menuCase.ToolPos) == "5");
  QAction* upload = disc ? FloatMainOf(b)->mnuSendFile : MenuItem(b, "mnuSendFile");
  // What the open menu shows: the item has a row there, or none.
  EXPECT_EQ(!menu->actionGeometry(upload).isEmpty(), server.Offered);
  EXPECT_EQ(upload->isVisible(), server.Offered);
  // No separator is left doubled where the item is away.
  QAction* previous = nullptr;
  for (QAction* a : menu->actions()) {
    if (!a->isVisible()) continue;
    if (previous) {
      EXPECT_FALSE(previous->isSeparator() && a->isSeparator()) << "two separators in a row";
    }
    previous = a;
  }
  if (!server.Offered) {
    menu->close();
    return;
  }
  // Offered: it leads to the upload window.
  ClickMenuItem(menu, upload);
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().Text, Lang(u"Upload", 2200)) << "the upload window did not open";
}

INSTANTIATE_TEST_SUITE_P(
    ServersAndMenus, UploadItems,
    ::testing::Combine(::testing::Values(TServerCase{"NoServer", nullptr, nullptr, false},
                                         TServerCase{"AnAddressWithoutAPort", "192.0.2.7", nullptr, false},
                                         TServerCase{"AnAddressAndAPort", "192.0.2.7", "9000", true}),
                       ::testing::Values(TMenuCase{"FloatingDisc", "5"}, TMenuCase{"DockedBar", "1"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + "In" + std::get<1>(info.param).Name;
    });

}  // namespace
}  // namespace veltra::test
