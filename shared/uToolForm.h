// TToolForm: the common shape of the tool windows and dialogs of both programs: a
// top-level widget that other windows find by its class name and reach with
// window messages. Each form keeps its own contents; this holds only what
// every one of them needs.
#pragma once

#include "platform/Messages.h"

#include <QWidget>

namespace veltra {

class TToolForm : public QWidget, public platform::TMessageWindow {
 public:
  TToolForm(std::u16string className, QWidget* owner, Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint)
      : QWidget(owner, flags), platform::TMessageWindow(std::move(className), this) {}

  int Tag = 0;

  // Hides the window, as Close does for the board's tool windows.
  void Close() { close(); }
};

}  // namespace veltra
