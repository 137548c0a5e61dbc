// TSettingsCommand: the board's settings command. It runs the settings
// dialog (TfrmConfig, config/uConfig.h) on a copy of the settings record and,
// on OK, applies what changed from the old record to the new one to the
// running board: the upload items, the tool bar's position, the width
// buttons, and the page pictures when the page's look changed. The record
// reaches Config.ini at exit. The board forwards mnuConfigClick, which both
// menus call it by.
#pragma once

namespace veltra {

class TfrmCanvas;
struct TInfo;

class TSettingsCommand {
 public:
  explicit TSettingsCommand(TfrmCanvas& Board);
  TSettingsCommand(const TSettingsCommand&) = delete;
  TSettingsCommand& operator=(const TSettingsCommand&) = delete;

  void mnuConfigClick();
  void ApplySettings(const TInfo& Before, const TInfo& After);

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
