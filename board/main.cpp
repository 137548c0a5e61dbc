#include "board/uMainBlock.h"

int main(int argc, char** argv) { return veltra::RunBoard(argc, argv); }
