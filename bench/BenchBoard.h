// A shown board with a page of a fixed size whatever the screen of the
// machine is, its settings in folders of its own and its dialogs answered by
// the script: what the board benchmarks measure on.
#pragma once

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"

namespace veltra::bench {

class TBenchBoard {
 public:
  TBenchBoard(const std::string& name, int width, int height) {
    const auto root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "settings");
    std::filesystem::create_directories(root / "program");
    ResetGlobals();
    platform::TDialogScript::Begin();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{root / "settings", root / "program"});
    board->show();
    board->setGeometry(0, 0, width, height);
    board->PageView().CreateMemBitmaps();
    board->PageView().SetBGScale(1.0);
  }
  ~TBenchBoard() {
    board.reset();
    platform::TDialogScript::End();
  }
  TBenchBoard(const TBenchBoard&) = delete;
  TBenchBoard& operator=(const TBenchBoard&) = delete;

  // A mouse event on the page, as the pointer sends it.
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), QPointF(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(board->Widgets().pb, &event);
  }

  std::unique_ptr<TfrmCanvas> board;
};

}  // namespace veltra::bench
