// Web pages the board writes, opened in headless Chromium: the browser
// driver (tests/board/html5/browser, Node.js with playwright-core from the
// npm registry), the tools it needs, a run of one of its scripts with a
// configuration, and whether a probed pixel of the page's drawing is drawn.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace veltra::test {

inline std::filesystem::path BrowserFolder() {
  return FixtureDir().parent_path() / "board" / "html5" / "browser";
}

inline std::string ChromiumPath() {
  const QString found = QStandardPaths::findExecutable("chromium");
  return found.isEmpty() ? std::string() : found.toStdString();
}

// The tools the browser tests need that are missing here, by name; empty
// when all are there.
inline std::string MissingBrowserTools(std::initializer_list<const char*> extra = {}) {
  std::string missing;
  std::vector<const char*> tools{"chromium", "node", "npm"};
  tools.insert(tools.end(), extra.begin(), extra.end());
  for (const char* tool : tools)
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      missing += (missing.empty() ? "" : ", ") + std::string(tool);
  return missing;
}

// The browser driver from the npm registry, installed from the lock file
// when a fresh checkout has none; what went wrong, or empty.
inline std::string EnsureDriver() {
  const std::filesystem::path folder = BrowserFolder();
  if (std::filesystem::exists(folder / "node_modules" / "playwright-core" / "package.json") &&
      std::filesystem::exists(folder / "node_modules" / "jquery" / "package.json"))
    return {};
  QProcess npm;
  npm.setWorkingDirectory(QString::fromStdString(folder.string()));
  npm.setProcessChannelMode(QProcess::MergedChannels);
  npm.start("npm", {"ci", "--no-audit", "--no-fund"});
  if (!npm.waitForFinished(10 * 60 * 1000)) return "npm ci did not finish";
  if (npm.exitStatus() != QProcess::NormalExit || npm.exitCode() != 0)
    return "npm ci failed: " + npm.readAll().toStdString();
  return {};
}

// Runs a script of the driver with the configuration and gives what it
// printed; a failed test and an empty object when it did not finish in time
// or failed.
inline QJsonObject RunBrowserScript(const std::string& script, const QJsonObject& config, int timeoutMs) {
  const std::filesystem::path file = FreshDir("browser-config") / "config.json";
  WriteFile(file, QJsonDocument(config).toJson().toStdString());
  QProcess node;
  node.setWorkingDirectory(QString::fromStdString(BrowserFolder().string()));
  node.start("node", {QString::fromStdString((BrowserFolder() / script).string()),
                      QString::fromStdString(file.string())});
  if (!node.waitForFinished(timeoutMs)) {
    node.kill();
    node.waitForFinished();
    ADD_FAILURE() << "the browser did not finish";
    return {};
  }
  const QByteArray out = node.readAllStandardOutput();
  if (node.exitCode() != 0) {
    ADD_FAILURE() << script << " failed: " << node.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(out).object();
}

// A probed pixel (r, g, b, a) of the drawing layer holds ink.
inline bool Drawn(const std::array<int, 4>& px) {
  return px[3] > 128;
}

}  // namespace veltra::test
