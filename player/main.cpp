/*
 * Passes the command line to RunPlayer, whose result becomes the exit status.
 */
#include "player/uMainBlock.h"

int main(int argc, char** argv) { return veltra::player::RunPlayer(argc, argv); }
