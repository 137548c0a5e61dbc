// The whole board program (board, floating menu and its rings) started as a
// teacher starts it, clicks on its shown windows, a run of the test inside a
// modal window the board opens, and pictures to put in folders.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"
#include "support/BoardProgram.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"

namespace veltra::test {

inline void SavePicture(const std::filesystem::path& file, QSize size, QColor color, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdU16String(file.u16string()), format)) << file;
}

}  // namespace veltra::test
