// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzProject
#include "bench/fuzz/fuzz_project.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Project) { orvex::fuzz::replayCorpus("fuzz_project", orvexFuzzProject); }
