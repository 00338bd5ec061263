/*
 * Hands the command line to RunCli and exits with its result.
 */
#include "app/Cli.h"

int main(int argc, char** argv) { return app::RunCli(argc, argv); }
