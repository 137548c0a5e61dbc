// TfrmFloatMain: the round floating tool window with its pop-up menu, the
// board's tool bar while the tool bar floats.
#pragma once

#include "board/uToolForm.h"

class QAction;
class QMenu;

namespace veltra {

class TfrmFloatMain : public TToolForm {
 public:
  explicit TfrmFloatMain(QWidget* owner = nullptr);

  static constexpr int kWidth = 212;
  static constexpr int kHeight = 212;

  QMenu* mnuMenu;
  QAction* mnuNew;
  QAction* mnuOpen;
  QAction* mnuSave;
  QAction* mnuSaveas;
  QAction* mnuSaveNote;
  QAction* mnuPrintNote;
  QAction* mnuTools;
  QAction* mnuSpotlight;
  QAction* mnuWarpScreen;
  QAction* mnuPosition;
  QAction* mnuBottom;
  QAction* mnuTop;
  QAction* mnuLeft;
  QAction* mnuRight;
  QAction* mnuFloating;
  QAction* mnuMultiUser;
  QAction* mnuConfig;
  QAction* N2;
  QAction* mnuSendFile;
  QAction* mnuLanguage;
  QAction* mnuGesture;
};

inline TfrmFloatMain* frmFloatMain = nullptr;

}  // namespace veltra
