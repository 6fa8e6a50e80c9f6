// The compile command and the dispatch live in the program's main file.
#define main orvexCliMain
#include "cli/main.cpp"
#undef main

#include "bench/fuzz/cli_args/cli_parsers.h"

int orvex::fuzz::parseCompileArguments(int argc, char* argv[]) {
  Options options;
  return parseCompileArgs(argc, argv, options).value_or(0);
}
