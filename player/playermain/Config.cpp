// The settings button of the bar (and F5): the settings dialog filled from
// the settings, run modally, and its controls taken back when it is closed
// with its close button. The settings reach "Config.ini" when the window
// closes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <fstream>
#include <string>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "player/uConfig.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"

namespace veltra::player {

namespace {

// The display names of "ServerList.dat" (lines of server and name, separated
// by ";"), one entry a line so that an entry's index is its line: the
// server choice is a line number of that file.
QStringList ServerDisplayNames(const std::filesystem::path& file) {
  QStringList names;
  std::ifstream in(file, std::ios::binary);
  if (!in) return names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QStringList pieces;
    for (const QString& piece :
         QString::fromStdU16String(platform::FromCodePage(line, platform::ActiveCodePage())).split(u';')) {
      qsizetype start = 0;
      while (start < piece.size() && piece[start].isSpace()) ++start;
      if (start < piece.size()) pieces << piece.mid(start);
    }
    names << (pieces.size() > 1 ? pieces[1] : QString());
  }
  return names;
}

}  // namespace

void TfrmPlayerMain::btnConfigClick() {
  // 1.
  TfrmConfig dlg(this, FEnvironment.ProgramFolder);
  SetFormFont(&dlg);
  // 2.
  dlg.chkUsePlayPos->setChecked(UsePlayPos);
  dlg.edtJumpTime->setText(QString::number(JumpTime));
  dlg.edtCtrlJumpTime->setText(QString::number(CtrlJumpTime));
  dlg.edtShiftJumpTime->setText(QString::number(ShiftJumpTime));
  dlg.chkUseShortkey->setChecked(UseShortKey);
  dlg.chkUseAutoUpgrade->setChecked(UseAutoUpdate);
  dlg.rbDefaultServer->setChecked(UseDefaultServer);
  dlg.rbOtherServer->setChecked(!UseDefaultServer);
  // 3.
  dlg.cbServerList->addItems(ServerDisplayNames(FEnvironment.ProgramFolder / "ServerList.dat"));
  // 4.
  const int serverIndex = ServerIndex == -1 ? 0 : ServerIndex;
  dlg.cbServerList->setCurrentIndex(serverIndex >= 0 && serverIndex < dlg.cbServerList->count() ? serverIndex
                                                                                                : -1);
  // 5. The box shows the language in use, not one picked for the next start.
  dlg.SelectLanguage(LanguageID);
  // 6.
  dlg.HideUpdateGroups();
  // 7. The dialog refuses to close with a jump text that is no time, so
  //    only a text changed behind its back can fail here; that setting then
  //    keeps its value.
  if (platform::ExecDialog(dlg) != platform::IDOK) return;
  UsePlayPos = dlg.chkUsePlayPos->isChecked();
  if (const auto t = JumpTimeFromText(dlg.edtJumpTime->text().toStdU16String(), 10)) JumpTime = *t;
  if (const auto t = JumpTimeFromText(dlg.edtCtrlJumpTime->text().toStdU16String(), 60)) CtrlJumpTime = *t;
  if (const auto t = JumpTimeFromText(dlg.edtShiftJumpTime->text().toStdU16String(), 300)) ShiftJumpTime = *t;
  UseShortKey = dlg.chkUseShortkey->isChecked();
  UseAutoUpdate = dlg.chkUseAutoUpgrade->isChecked();
  UseDefaultServer = dlg.rbDefaultServer->isChecked();
  ServerIndex = dlg.cbServerList->currentIndex();
  // A dialog closed by its update button asks for the update it found; the
  // player never looks for one, so there is nothing to start.
}

}  // namespace veltra::player
