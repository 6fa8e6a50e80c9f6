// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzRun
#include "bench/fuzz/fuzz_run.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Run) { orvex::fuzz::replayCorpus("fuzz_run", orvexFuzzRun); }
