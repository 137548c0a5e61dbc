// Test entry: every test process gets its own HOME and TMPDIR so that no test
// touches a user's files, and a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <fcntl.h>
#include <sys/syscall.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// What LeakSanitizer must not report in a sanitizer build, because it is not
// ours to free: libdbus keeps the connection Qt's xcb platform opens to the
// session bus, and libSDL2 (an audio output the media engine tries when no
// sound server answers) its driver lists, for the life of the process.
// Anything else it finds in a test process is a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libSDL2-2.0.so\n";
}

// The OpenGL player test runs itself again as a child on an X server of its
// own with Mesa's software OpenGL. Besides libdbus's connection, that stack
// leaves two 56-byte blocks holding each other, allocated from generated
// code whose stack names no library, so no suppression can single them out;
// leaks are not checked in that child (the same player code is checked in
// the parent and in every other test). The sanitizer asks for its options
// before the C library has set up the environment, so the child is known by
// what /proc says of it.
extern "C" __attribute__((no_sanitize_address)) const char* __asan_default_options() {
  // Called while the sanitizer starts, before its shadow memory exists: no
  // checked memory access, only system calls, no function it intercepts.
  static char environment[1 << 16];
  const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const long n = syscall(SYS_read, fd, environment, sizeof environment - 1);
  syscall(SYS_close, fd);
  static constexpr char kChild[] = "VELTRA_OPENGL_CHILD=";
  for (long at = 0; at < n;) {
    long i = 0;
    while (kChild[i] != '\0' && at + i < n && environment[at + i] == kChild[i]) ++i;
    if (kChild[i] == '\0') return "detect_leaks=0";
    while (at < n && environment[at] != '\0') ++at;
    ++at;
  }
  return "";
}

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
