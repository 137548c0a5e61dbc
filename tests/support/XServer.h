// Tests that need a real X server (window stacking, shaped windows, screen
// grabs) run themselves again as a child process on an Xvfb of their own,
// with or without a window manager. In the child the test body runs; in
// the parent the test only reports what the child did.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace veltra::test {

// True inside the child that runs on the private X server.
bool OnPrivateXServer();

struct TXServerOptions {
  QSize Screen{1280, 800};
  // A window manager to start on the display first ("openbox"); empty: none.
  QString WindowManager{};
  // The child draws through the OpenGL driver: Mesa's software renderer,
  // whose threads and compiler keep blocks of thread-local storage in the
  // driver's own libraries. The sanitizer runtime of this compiler may take
  // such a block for an older C library's and note a range beside it that
  // is no memory at all, which the leak check's tracer then reads and
  // dies on after the test has passed. Such a child leaves those blocks to
  // the thread-local storage the C library itself reports; the leak check
  // stays on for everything else it does.
  bool OpenGL = false;
};

// Runs the named test (Suite.Name) in a child on a fresh Xvfb and passes its
// verdict on: a failure with the child's output, or a skip when Xvfb (or the
// window manager asked for) is not installed. Call it from the test's own
// body when OnPrivateXServer() is false, then return.
void RunOnPrivateXServer(const QString& testName, const TXServerOptions& options = {});

}  // namespace veltra::test
