// Test entry: every test process gets its own HOME and TMPDIR so that no test
// touches a user's files, and a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <dlfcn.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "support/XServer.h"

// What LeakSanitizer must not report in a sanitizer build, because it is not
// ours to free: libdbus keeps the connection Qt's xcb platform opens to the
// session bus, and libSDL2 (an audio output the media engine tries when no
// sound server answers) its driver lists, for the life of the process.
// Anything else it finds in a test process is a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libSDL2-2.0.so\n";
}

// Tests on a private X server draw with Mesa's software OpenGL. Mesa unloads
// that driver when the display closes, and the blocks its globals still hold
// then look leaked to LeakSanitizer, with stacks into a library that is gone,
// so no suppression could name them. In a sanitizer build the child keeps
// the driver loaded for its whole life: those blocks stay reachable and the
// leak check goes on covering everything else the child does.
namespace {

void KeepSoftwareOpenGLDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
  if (!veltra::test::OnPrivateXServer()) return;
  std::vector<std::string> folders;
  if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH")) {
    std::string_view rest(paths);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      folders.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  folders.insert(folders.end(), {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"});
  for (const auto& folder : folders) {
    const std::string driver = folder + "/swrast_dri.so";
    if (dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) return;
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  std::string pattern = (std::filesystem::temp_directory_path() / "veltra-test-XXXXXX").string();
  const char* home = mkdtemp(pattern.data());
  if (!home) return 2;
  const std::filesystem::path homeDir(home);
  std::filesystem::create_directories(homeDir / "tmp");
  std::filesystem::create_directories(homeDir / "runtime");
  std::filesystem::permissions(homeDir / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  setenv("HOME", home, 1);
  setenv("TMPDIR", (homeDir / "tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (homeDir / "runtime").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CACHE_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");

  KeepSoftwareOpenGLDriverLoaded();

  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    result = RUN_ALL_TESTS();
  }
  if (!std::getenv("VELTRA_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(homeDir, ec);
  }
  return result;
}
