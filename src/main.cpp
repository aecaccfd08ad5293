/*
 * Hands the command line to mirvak::run and exits with its result.
 */
#include "app/run.h"

int main(int argc, char** argv) { return mirvak::run(argc, argv); }
