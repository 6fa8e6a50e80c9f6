// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzCp932
#include "bench/fuzz/fuzz_cp932.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Cp932) { orvex::fuzz::replayCorpus("fuzz_cp932", orvexFuzzCp932); }
