// A program that starts a screen recording through the encoder library, as
// the board does, and ends without stopping it: the library's own end must
// complete the file. A process of its own rather than a fork of the test, so
// that it ends as a program ends, with no threads of another process copied
// into it.
//
//   RecordingLeftRunningPeer <library> <file> <milliseconds>
//
// Exit code 0 when the recording ran for that long, 3 when it did not start.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <library> <file> <milliseconds>\n", argv[0]);
    return 2;
  }
  // The library stays loaded to the program's end, as it does in the board.
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 2;
  }
  const auto startEnc = reinterpret_cast<int (*)(const char*, int)>(::dlsym(library, "StartEnc"));
  if (!startEnc || startEnc(argv[2], 0) != 1) return 3;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
  return 0;
}
