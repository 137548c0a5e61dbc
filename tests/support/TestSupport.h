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

}  // namespace veltra::test

void PrintTo(const QString& s, std::ostream* os);
