#include <cstring>

#include "board/publish/Publish.h"
#include "board/uMainBlock.h"

int main(int argc, char** argv) {
  // Publishing runs without any window: a lesson made ready for a web server.
  if (argc >= 2 && std::strcmp(argv[1], "--publish") == 0) return veltra::publish::RunPublishCommand(argc, argv);
  return veltra::RunBoard(argc, argv);
}
