#pragma once
// The `battle` command line: one executable for every way of running the game.
namespace app {
/// Runs the command line; returns the process exit status (2 for bad arguments or input files).
int RunCli(int argc, char** argv);
}  // namespace app
