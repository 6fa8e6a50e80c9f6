// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzCliArgs
#include "bench/fuzz/fuzz_cli_args.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, CliArgs) { orvex::fuzz::replayCorpus("fuzz_cli_args", orvexFuzzCliArgs); }
