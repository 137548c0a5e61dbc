// Helpers every test program shares: a private home and temporary folder per
// test process, paths of the build's programs and fixtures, and printing of
// Qt strings in assertion messages.
#pragma once

#include <QString>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace veltra::test {

// The folder this test process uses as HOME; TMPDIR lies inside it.
std::filesystem::path HomeDir();
std::filesystem::path TempDir();

// A fresh, empty folder under the test's temporary folder.
std::filesystem::path FreshDir(const std::string& name);

// Where the build put the programs (and the resources beside them).
std::filesystem::path BinDir();
std::filesystem::path FixtureDir();

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// Runs the Qt event loop until pred() is true or the time is up.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// True where the set-up installed every tool the tests use and a sound
// server can run (VELTRA_REQUIRE_TOOLS=1, set by `make test` and so by CI;
// or a CI variable): there a missing tool is a fault of the machine, not a
// reason to skip.
bool ToolsRequired();

}  // namespace veltra::test

// Ends the test for want of a tool, a sound server or the like: a skip on a
// developer's machine, a failure where ToolsRequired() says they are there.
// The message follows as with GTEST_SKIP(): VELTRA_MISSING("xdotool is not installed").
#define VELTRA_MISSING(message)            \
  do {                                     \
    if (::veltra::test::ToolsRequired()) { \
      GTEST_FAIL() << message;             \
    } else {                               \
      GTEST_SKIP() << message;             \
    }                                      \
  } while (false)

void PrintTo(const QString& s, std::ostream* os);
