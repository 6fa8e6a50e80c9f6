/*
 * Compiles the simulate command whole, so its real parser is called.
 */
#include "cli/simulate_command.cpp"

#include "bench/fuzz/cli_args/cli_parsers.h"

int orvex::fuzz::parseSimulateArguments(int argc, char* argv[]) {
  cli::Options options;
  // No status means the arguments were accepted, so 0.
  return cli::parseArgs(argc, argv, options).value_or(0);
}
