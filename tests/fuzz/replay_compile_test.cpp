// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzCompile
#include "bench/fuzz/fuzz_compile.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Compile) { orvex::fuzz::replayCorpus("fuzz_compile", orvexFuzzCompile); }
